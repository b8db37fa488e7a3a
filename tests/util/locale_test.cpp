// Every reader of real numbers reads the same values under a host program's
// comma-decimal locale as under "C". The locale is made for the test with
// localedef (numbers only), so the machine needs none installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "calibration/sb_read_cal.h"
#include "calibration/sb_release.h"
#include "calibration/sb_write_cal.h"
#include "datafile/ascii.h"
#include "datafile/matrix.h"
#include "datafile/pair_file.h"
#include "datafile/phase_stats.h"
#include "datafile/vector_holder.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "ramps/ramp_cfg.h"
#include "support/test_support.h"
#include "util/memhooks.h"
#include "util/real_text.h"
#include "util/scan.h"

namespace {

using testing_support::TempDir;

// Joins a file name onto the directory named by the KELM_EXAMPLES_DIR macro, so both locale runs
// read the same example files.
std::string example(const std::string& name) { return std::string(KELM_EXAMPLES_DIR) + "/" + name; }

// Values read from every kind of file, to compare between locales.
struct Readings {
    // Every real number read, in a fixed order: the scanned value, then the pairs, the calibration
    // values and the ramp fields. Vector equality therefore compares each reader's values position
    // by position.
    std::vector<double> values;
    std::string record;  // the data file's header record, byte for byte
};

// Runs each reader once under whatever LC_NUMERIC is in force and gathers what it returns. Two
// calls under different locales must give equal Readings. EXPECT_ rather than ASSERT_ lets one
// failing reader report while the rest still run.
Readings read_everything(const std::string& pair_path) {
    Readings r;
    double scanned = 0;
    // If the scanner followed the locale, a comma-decimal locale would stop it at the dot. The
    // test separately checks that values[0] is exactly 0.5.
    EXPECT_TRUE(u_scan_real("0.5 x", nullptr, "v", -1, 1, nullptr, nullptr, &scanned));
    r.values.push_back(scanned);

    vec_pair_f pairs{};
    EXPECT_EQ(u_read_pair_file(pair_path.c_str(), &pairs), NO_ERROR);
    for (uint32_t i = 0; i < pairs.count; ++i) {
        r.values.push_back(pairs.data[i].x);
        r.values.push_back(pairs.data[i].y);
    }
    // The pair vector is freed here so each call starts from an empty vec_pair_f.
    vec_pair_f_free(&pairs);

    datafile_ident ident{};
    datafile_record record{};
    phase_matrix phase{};
    EXPECT_EQ(datafile_read_ascii(example("sample.asc").c_str(), &ident, &record, nullptr, &phase), NO_ERROR);
    // The header record is kept as raw bytes, so comparing them checks every field at once,
    // whatever its type.
    r.record.assign(reinterpret_cast<const char*>(&record), sizeof record);
    phase_matrix_free(&phase);

    // sb_readCal fills slot 2 of gl_sys_info, the same index passed to it. The values are copied
    // out of that slot before sb_release releases it.
    SystemInfo& si = gl_sys_info[2];
    EXPECT_EQ(sb_readCal(2, example("cal/serial_pmi.cal").c_str()), NO_ERROR);
    r.values.insert(r.values.end(), {si.wavelength[0], si.scanCal[0], si.scanCal[1], si.nomMag[0], si.sysMag[0]});
    sb_release(&si);

    rr_ramp_cfg_t* entries = nullptr;
    int32_t count = 0;
    EXPECT_EQ(rr_read_ramp_cfg_file(example("ramps/ramps.cfg").c_str(), &entries, &count), NO_ERROR);
    for (int32_t i = 0; i < count; ++i) {
        r.values.insert(r.values.end(), {entries[i].scanLen, entries[i].cameraRate, entries[i].rampSlope,
                                         entries[i].objMag, entries[i].scanCal});
    }
    // The ramp entries come back through the out-pointer and are given back with gl_mem_free.
    gl_mem_free(entries);
    return r;
}

// The files every writer of text makes from what the readers give, in the
// order written; `tag` keeps the two runs' files apart.
std::vector<std::string> write_everything(const TempDir& dir, const std::string& pair_path, const std::string& tag) {
    std::vector<std::string> files;
    // Each name gets the tag in front, e.g. "comma-pairs.txt" and "c-pairs.txt", so the second run
    // does not overwrite the first run's files.
    const auto path = [&](const char* name) { return dir.file(tag + name); };

    vec_pair_f pairs{};
    EXPECT_EQ(u_read_pair_file(pair_path.c_str(), &pairs), NO_ERROR);
    EXPECT_EQ(u_write_pair_file(path("pairs.txt").c_str(), &pairs), NO_ERROR);
    vec_pair_f_free(&pairs);
    // Paths are pushed in writing order so the test can compare comma[i] with c[i].
    files.push_back(path("pairs.txt"));

    datafile_ident ident{};
    datafile_record record{};
    phase_matrix phase{};
    EXPECT_EQ(datafile_read_ascii(example("sample.asc").c_str(), &ident, &record, nullptr, &phase), NO_ERROR);
    EXPECT_EQ(datafile_write_ascii(path("data.asc").c_str(), &ident, &record, nullptr, &phase), NO_ERROR);
    // The phase points go to their own file from the same phase matrix, and the matrix is freed
    // only after both writes.
    EXPECT_EQ(datafile_write_phase_points(path("points.txt").c_str(), &phase), NO_ERROR);
    phase_matrix_free(&phase);
    files.push_back(path("data.asc"));
    files.push_back(path("points.txt"));

    EXPECT_EQ(sb_readCal(2, example("cal/serial_pmi.cal").c_str()), NO_ERROR);
    // sb_writeCal writes slot 2, filled by the read just before. The slot is then released, so the
    // other run starts from its own read.
    EXPECT_EQ(sb_writeCal(2, path("system.cal").c_str()), NO_ERROR);
    sb_release(&gl_sys_info[2]);
    files.push_back(path("system.cal"));

    rr_ramp_cfg_t* entries = nullptr;
    int32_t count = 0;
    EXPECT_EQ(rr_read_ramp_cfg_file(example("ramps/ramps.cfg").c_str(), &entries, &count), NO_ERROR);
    EXPECT_EQ(rr_write_ramp_cfg_file(path("ramps.cfg").c_str(), entries, count), NO_ERROR);
    gl_mem_free(entries);
    files.push_back(path("ramps.cfg"));
    return files;
}

// Fixture that builds a locale whose LC_NUMERIC uses ',' as decimal point and '.' as thousands
// separator. SetUp reads everything under "C", then switches LC_NUMERIC to that locale for the
// test body. TearDown puts "C" back.
class CommaLocale : public ::testing::Test {
protected:
    // The locale is built once per suite into the temporary directory. -c makes localedef write it
    // despite warnings. Its exit status is ignored here because SetUp skips the tests if the
    // locale cannot be loaded.
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        testing_support::write_file(dir_->file("comma.src"),
                                    "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\n"
                                    "grouping 3;3\nEND LC_NUMERIC\n");
        // The output is the locale directory xx_XX next to the source, built over plain ASCII. All
        // of localedef's output is thrown away.
        const std::string make = "localedef -c -i '" + dir_->file("comma.src") + "' -f ANSI_X3.4-1968 '" +
                                 dir_->file("xx_XX") + "' >/dev/null 2>&1";
        std::system(make.c_str());
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    void SetUp() override {
        // Reader messages are discarded during each test and sent back to stderr in TearDown.
        gl_msg_print = msg_discard;
        pair_path_ = dir_->file("pairs.txt");
        // Two pairs mixing a plain decimal, a signed exponent and an integer: 0.5 1.25 and -27.5
        // 3.
        testing_support::write_file(pair_path_, "0.5 1.25\n-2.75e1 3\n");
        // The baseline readings are taken before the comma locale is set.
        c_ = read_everything(pair_path_);
        // LOCPATH makes setlocale look for "xx_XX" in the temporary directory.
        testing_support::ScopedEnv where("LOCPATH", dir_->path().c_str());
        if (std::setlocale(LC_NUMERIC, "xx_XX") == nullptr) GTEST_SKIP() << "localedef could not make a locale";
        // strtod follows LC_NUMERIC, so under the comma locale it stops at the '.' and gives 0.0
        // from "0.5". This proves the locale really is in force before any reader runs.
        ASSERT_EQ(std::strtod("0.5", nullptr), 0.0) << "the comma locale is in force";
    }
    void TearDown() override {
        std::setlocale(LC_NUMERIC, "C");
        gl_msg_print = msg_to_stderr;
    }

    // Shared by the whole suite; it holds the locale and every file written.
    static TempDir* dir_;
    std::string pair_path_;
    // The readings taken under "C", compared against in the test.
    Readings c_;
};
TempDir* CommaLocale::dir_ = nullptr;

TEST_F(CommaLocale, EveryReaderReadsTheSameValues) {
    const Readings comma = read_everything(pair_path_);
    // The scanned value is also checked against the literal, so a baseline that was itself misread
    // cannot pass.
    EXPECT_EQ(c_.values[0], 0.5);
    EXPECT_EQ(comma.values, c_.values);
    EXPECT_EQ(comma.record, c_.record) << "the data file's header reads alike";
}

// A host's comma locale never reaches a file: every writer makes the same
// bytes under it as under "C".
TEST_F(CommaLocale, EveryWriterWritesTheSameBytes) {
    // The first set is written under the comma locale SetUp left in force; the second set under
    // "C".
    const std::vector<std::string> comma = write_everything(*dir_, pair_path_, "comma-");
    std::setlocale(LC_NUMERIC, "C");
    const std::vector<std::string> c = write_everything(*dir_, pair_path_, "c-");
    ASSERT_EQ(comma.size(), c.size());
    for (size_t i = 0; i < c.size(); ++i) {
        const std::string a = testing_support::read_file(comma[i]);
        const std::string b = testing_support::read_file(c[i]);
        // at is the index of the first differing byte, or the shorter file's length when one file
        // is a prefix of the other. substr then shows up to 20 bytes from there in each file.
        const size_t at = static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
        EXPECT_TRUE(a == b) << c[i] << " differs from byte " << at << ": \"" << a.substr(at, 20) << "\" for \""
                        << b.substr(at, 20) << "\"";
    }
}

// kelm::text_to_double reads the C syntax under the comma locale. Each case gives the text, the
// value expected and how far end must move. For example, "  -2.5e3x" uses 8 characters (two blanks
// plus "-2.5e3"). "0x" and "1e" use only their first character. "0,5" stops at the comma. A text
// with no number leaves end at the start.
TEST_F(CommaLocale, RealTextFollowsTheCSyntax) {
    struct Case {
        const char* text;
        double value;
        size_t used;
    };
    for (const Case c : {Case{"0.5", 0.5, 3}, Case{"  -2.5e3x", -2500.0, 8}, Case{"+.25", 0.25, 4},
                         Case{"inf", INFINITY, 3}, Case{"-Infinity", -INFINITY, 9}, Case{"0x1p3", 8.0, 5},
                         Case{"0x", 0.0, 1}, Case{"1e", 1.0, 1}, Case{"0,5", 0.0, 1}, Case{"abc", 0.0, 0},
                         Case{"--1", 0.0, 0}, Case{"", 0.0, 0}}) {
        char* end = nullptr;
        // errno is cleared before each case to show that none of them sets it.
        errno = 0;
        EXPECT_EQ(kelm::text_to_double(c.text, &end), c.value) << c.text;
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.used) << c.text;
        EXPECT_EQ(errno, 0) << c.text;
    }
    char* end = nullptr;
    EXPECT_TRUE(std::isnan(kelm::text_to_double("nan", &end)));
    // An exponent too large gives plus or minus HUGE_VAL and sets ERANGE, yet the whole text is
    // still consumed.
    for (const char* huge : {"1e999", "-1e999"}) {
        errno = 0;
        EXPECT_EQ(std::fabs(kelm::text_to_double(huge, &end)), HUGE_VAL) << huge;
        EXPECT_EQ(errno, ERANGE);
        EXPECT_EQ(*end, '\0');
    }
    // Without an exponent the digits alone tell overflow from underflow.
    const std::string tiny = "0." + std::string(400, '0') + "1";
    const std::string huge = "1" + std::string(400, '0');
    errno = 0;
    // "0." followed by 400 zeros and a 1 is 1e-401, below any double. It reads as 0.0 with ERANGE,
    // and the full text is used.
    EXPECT_EQ(kelm::text_to_double(tiny.c_str(), &end), 0.0);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(*end, '\0');
    errno = 0;
    // A 1 followed by 400 zeros is 1e400, so with a minus sign in front it overflows to -HUGE_VAL.
    EXPECT_EQ(kelm::text_to_double(("-" + huge).c_str(), &end), -HUGE_VAL);
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
    // The float reader underflows the same way, and "0.1" must equal the literal 0.1f.
    EXPECT_EQ(kelm::text_to_float("1e-999", &end), 0.0f);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(kelm::text_to_float("0.1", &end), 0.1f);
}

}  // namespace
