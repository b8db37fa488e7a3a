// The PIFOC information file, the ageing model and the diagnostic log's
// switches, on a configuration folder of the test's own.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "errors/err_codes.h"
#include "platform/clock.h"
#include "ramps/set/pifoc.h"
#include "support/test_support.h"
#include "tests/ramps/pifoc_support.h"

namespace {

using pifoc_test::PifocFolder;
using testing_support::CaptureMessages;

// The virtual clock's calendar time: 1 300 000 000 s and on.
constexpr int64_t kNow = 1'300'000'000;

// Limits the size of files this process writes for a scope; a write beyond
// it fails (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    // Ignores SIGXFSZ before lowering the limit, so no write in between can raise the signal. Only
    // the soft limit (rlim_cur) changes and the hard limit is copied from the current one, which
    // lets the destructor raise the soft limit back up.
    explicit FileSizeLimit(rlim_t bytes) {
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Puts the saved limit back before the saved handler, so the signal is only handled the old
    // way again once writes are no longer cut short.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    // Zeroed until getrlimit fills it in the constructor.
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

// Members are built in the order declared. The virtual clock is installed through scoped_ for the
// whole test, so "now" in every check is kNow, as the messages show. folder resets the
// library-wide PIFOC values and gives a fresh configuration folder. si is destroyed first, before
// info, which it points at.
class PifocFile : public ::testing::Test {
protected:
    // Board type 1 is one the PIFOC calls accept (MissingFileAndRefusals shows type 8 refused).
    // Every call then works on the fixture's own info.
    void SetUp() override {
        si->instrBdType = 1;
        si->pifocInfo = &info;
    }

    plat::VirtualClock clock_{kNow};
    plat::ScopedClock scoped_{clock_};
    PifocFolder folder;
    // typical_pifoc gives id 4711, so the file paths end in ".4711", and state -1.
    PifocInfo info = pifoc_test::typical_pifoc();
    std::unique_ptr<SystemInfo> si = std::make_unique<SystemInfo>();
};

TEST_F(PifocFile, LoadingTable) {
    const std::string path = folder.info_path();
    const struct {
        const char* what;
        const char* text;
        int32_t result;
        std::string messages;
    } cases[] = {
        {"good with comments", "# PIFOC\n\n  \t\n1000 1300000000 -2000000\n", NO_ERROR,
         "Pifoc info file is " + path + "\nte = 1000  t1 = 1300000000  leakage = -2000000 (-0.895861 uA)\n"},
        {"leakage absent is 0", "5 10\n", NO_ERROR,
         "Pifoc info file is " + path + "\nte = 5  t1 = 10  leakage = 0 (0 uA)\n"},
        {"tabs and CR LF", "7\t9\t-1\r\n", NO_ERROR,
         "Pifoc info file is " + path + "\nte = 7  t1 = 9  leakage = -1 (-4.47931e-07 uA)\n"},
        {"empty", "# only a comment\n\n", ERR_CANT_READ_FILE, "qv_load_pifoc_info: empty file " + path + "\n"},
        {"second value missing", "# c\n1000\n", ERR_CANT_READ_FILE,
         "qv_load_pifoc_info: error in file " + path + "\nLine 2:\n1000\n"},
        {"first not a number", "x 10 0\n", ERR_CANT_READ_FILE,
         "qv_load_pifoc_info: error in file " + path + "\nLine 1:\nx 10 0\n"},
        {"third not a number", "5 10 y\n", ERR_CANT_READ_FILE,
         "qv_load_pifoc_info: error in file " + path + "\nLine 1:\n5 10 y\n"},
        {"leakage beyond 32 bits", "5 10 -3000000000\n", ERR_CANT_READ_FILE,
         "qv_load_pifoc_info: error in file " + path + "\nLine 1:\n5 10 -3000000000\n"},
        {"time beyond 64 bits", "5 99999999999999999999\n", ERR_CANT_READ_FILE,
         "qv_load_pifoc_info: error in file " + path + "\nLine 1:\n5 99999999999999999999\n"},
        {"update before effTime", "5 3\n", ERR_PARAM_OUT_OF_RANGE,
         "Pifoc info file is " + path + "\nte = 5  t1 = 3  leakage = 0 (0 uA)\n"
         "qv_load_pifoc_info: unreasonable te or t1 value\nte  = 5\nt1  = 3\nnow = 1300000000\n"},
        {"effTime below 1", "0 10\n", ERR_PARAM_OUT_OF_RANGE,
         "Pifoc info file is " + path + "\nte = 0  t1 = 10  leakage = 0 (0 uA)\n"
         "qv_load_pifoc_info: unreasonable te or t1 value\nte  = 0\nt1  = 10\nnow = 1300000000\n"},
        {"update in the future", "5 1300000001\n", ERR_PARAM_OUT_OF_RANGE,
         "Pifoc info file is " + path + "\nte = 5  t1 = 1300000001  leakage = 0 (0 uA)\n"
         "qv_load_pifoc_info: unreasonable te or t1 value\nte  = 5\nt1  = 1300000001\nnow = 1300000000\n"},
        {"leakage out of range", "5 10 -40000000\n", ERR_PARAM_OUT_OF_RANGE,
         "Pifoc info file is " + path + "\nte = 5  t1 = 10  leakage = -40000000 (-17.9172 uA)\n"
         "qv_load_pifoc_info: leakage = -17.9172 uA is out of range [-14,0]\n"},
        {"positive leakage", "5 10 3000\n", ERR_PARAM_OUT_OF_RANGE,
         "Pifoc info file is " + path + "\nte = 5  t1 = 10  leakage = 3000 (0.00134379 uA)\n"
         "qv_load_pifoc_info: leakage = 0.00134379 uA is out of range [-14,0]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write_info(c.text);
        // A sentinel: a failed load must leave it at 77, which shows nothing was stored.
        info.run.effTime = 77;
        // A new capture for each case keeps its messages apart from the last one's.
        CaptureMessages messages;
        EXPECT_EQ(qv_load_pifoc_info(si.get()), c.result);
        EXPECT_EQ(messages.text(), c.messages);
        if (c.result != NO_ERROR) {
            EXPECT_EQ(info.run.effTime, 77) << "nothing stored";
        }
    }
    // A last good load checks the stored values themselves: -2000000 counts × 4.479e-7 µA ≈
    // -0.8959 µA.
    folder.write_info("1000 1300000000 -2000000\n");
    ASSERT_EQ(qv_load_pifoc_info(si.get()), NO_ERROR);
    EXPECT_EQ(info.run.effTime, 1000);
    EXPECT_EQ(info.run.updateTime, 1'300'000'000);
    EXPECT_NEAR(info.run.leakage * QV_PIFOC_UA_PER_COUNT, -0.8959, 1e-4);
}

// The folder exists but no info file was written, so opening fails. With board type 8, the file
// and time calls answer ERR_INVALID_PARAM and the hardware calls answer ERR_WRONG_INSTR_BOARD.
// With no PifocInfo, load and init refuse, while the time gain and leakage update succeed as
// no-ops.
TEST_F(PifocFile, MissingFileAndRefusals) {
    CaptureMessages messages;
    EXPECT_EQ(qv_load_pifoc_info(si.get()), ERR_CANT_OPEN_FILE);
    EXPECT_EQ(messages.text(), "Cannot open pifoc info file " + folder.info_path() + "\n");
    si->instrBdType = 8;
    // Starts at 1 so that the 0 checked later proves the call wrote it.
    double gain = 1;
    EXPECT_EQ(qv_load_pifoc_info(si.get()), ERR_INVALID_PARAM);
    EXPECT_EQ(qv_save_pifoc_info(si.get()), ERR_INVALID_PARAM);
    EXPECT_EQ(qv_update_eff_time(si.get(), 0), ERR_INVALID_PARAM);
    EXPECT_EQ(qv_calc_pifoc_time_gain(si.get(), &gain), ERR_INVALID_PARAM);
    EXPECT_EQ(qv_report_eff_time(si.get()), ERR_INVALID_PARAM);
    EXPECT_EQ(qv_log_pifoc_diagnostic(si.get(), "x\n"), ERR_INVALID_PARAM);
    EXPECT_EQ(qv_init_pifoc(si.get()), ERR_WRONG_INSTR_BOARD);
    EXPECT_EQ(qv_update_pifoc_leakage(si.get(), 1), ERR_WRONG_INSTR_BOARD);
    EXPECT_EQ(qv_get_pifoc_comp_gain(si.get(), &gain), ERR_WRONG_INSTR_BOARD);
    EXPECT_EQ(qv_set_pifoc_level(si.get(), 1, 0), ERR_WRONG_INSTR_BOARD);
    EXPECT_EQ(qv_set_pifoc_mode(si.get(), 1, 1), ERR_WRONG_INSTR_BOARD);
    EXPECT_EQ(qv_cook_pifoc(si.get(), nullptr), ERR_WRONG_INSTR_BOARD);
    EXPECT_EQ(qv_cook_pifoc_by_ramp(si.get(), 1, nullptr), ERR_WRONG_INSTR_BOARD);
    EXPECT_EQ(qv_pifoc_comp_deglitch(si.get(), nullptr), ERR_WRONG_INSTR_BOARD);
    si->instrBdType = 1;
    si->pifocInfo = nullptr;
    EXPECT_EQ(qv_load_pifoc_info(si.get()), ERR_INVALID_PARAM);
    EXPECT_EQ(qv_calc_pifoc_time_gain(si.get(), &gain), NO_ERROR) << "nothing to do without a PIFOC";
    EXPECT_EQ(gain, 0);
    EXPECT_EQ(qv_update_pifoc_leakage(si.get(), 1), NO_ERROR);
    EXPECT_EQ(qv_init_pifoc(si.get()), ERR_INVALID_PARAM);
}

TEST_F(PifocFile, SaveLoadRoundTripAndAFailedSaveKeepsTheOldFile) {
    info.run.effTime = 1'234'567'890;
    info.run.updateTime = 1'299'999'999;
    info.run.leakage = -2000000;
    ASSERT_EQ(qv_save_pifoc_info(si.get()), NO_ERROR);
    EXPECT_EQ(folder.info(), "1234567890 1299999999 -2000000\r\n");
    info.run = {};
    ASSERT_EQ(qv_load_pifoc_info(si.get()), NO_ERROR);
    EXPECT_EQ(info.run.effTime, 1'234'567'890);
    EXPECT_EQ(info.run.updateTime, 1'299'999'999);
    EXPECT_EQ(info.run.leakage, -2000000);

    // A write that fails (the file size limit stops it): the old file
    // stays as it was.
    info.run.effTime = 5;
    {
        // The saved line is 32 bytes, so an 8-byte limit makes the write fail partway. The message
        // still reads "cannot create" while the code is ERR_CANT_WRITE_FILE.
        FileSizeLimit limit(8);
        CaptureMessages messages;
        EXPECT_EQ(qv_save_pifoc_info(si.get()), ERR_CANT_WRITE_FILE);
        EXPECT_NE(messages.text().find("qv_save_pifoc_info: cannot create " + folder.info_path() + "\n"),
                  std::string::npos)
            << messages.text();
    }
    EXPECT_EQ(folder.info(), "1234567890 1299999999 -2000000\r\n");
    // Only the info file is left in the ramps folder, so the failed save leaves nothing behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path() + "/ramps"),
                            std::filesystem::directory_iterator{}),
              1)
        << "no temporary file left";

    // A folder that does not exist: nothing can be created.
    std::filesystem::remove_all(folder.path() + "/ramps");
    // With the ramps folder gone, the save fails earlier and returns ERR_CANT_CREATE_FILE rather
    // than ERR_CANT_WRITE_FILE.
    CaptureMessages messages;
    EXPECT_EQ(qv_save_pifoc_info(si.get()), ERR_CANT_CREATE_FILE);
    EXPECT_NE(messages.text().find("qv_save_pifoc_info: cannot create " + folder.info_path() + "\n"),
              std::string::npos);
}

// State 1 adds the elapsed time to te: 1000 + (5600 − 5000) = 1600. State -1 with beta above 0
// relaxes te: 1e8 / (1e8 / 1e6 + 100) = 1e8 / 200 = 500000. With beta at or below 0, te drops by
// the elapsed time: 1000 − 300 = 700. Results below 1 are held at 1. Failing cases change neither
// te nor updateTime.
TEST_F(PifocFile, AgeingModel) {
    const struct {
        const char* what;
        double scale, beta;
        int32_t state;
        int64_t effTime, updateTime, time;
        int32_t result;
        int64_t effAfter, updateAfter;
    } cases[] = {
        {"same time: nothing", 0.928655, 0.0144, 1, 1000, 5000, 5000, NO_ERROR, 1000, 5000},
        {"driven: time counts", 0.928655, 0.0144, 1, 1000, 5000, 5600, NO_ERROR, 1600, 5600},
        // Resting relaxes te to 1e8 / (1e8 / te + dt) for any scale.
        {"resting, beta above 0", 0.928655, 0.0144, -1, 1'000'000, 0, 100, NO_ERROR, 500'000, 100},
        {"resting, other scale", 1.1, 0.0144, -1, 1'000'000, 0, 100, NO_ERROR, 500'000, 100},
        {"resting, long", 1.0, 0.02, -1, 1'000'000, 0, 900'000'000, NO_ERROR, 0 + 1, 900'000'000},
        {"resting, beta 0", 1.0, 0.0, -1, 1000, 0, 300, NO_ERROR, 700, 300},
        {"resting, beta below 0", 1.0, -0.01, -1, 1000, 0, 300, NO_ERROR, 700, 300},
        {"resting below 1 keeps 1", 1.0, 0.0, -1, 100, 0, 300, NO_ERROR, 1, 300},
        // Intermediates that overflow to infinity are never converted.
        {"beta overflowing s + 8b", 1.0, 1e308, -1, 1000, 0, 300, ERR_INVALID_PARAM, 1000, 0},
        {"scale overflowing s + 8b", 1.7e308, 1e307, -1, 1000, 0, 300, ERR_INVALID_PARAM, 1000, 0},
        {"infinite beta", 1.0, HUGE_VAL, -1, 1000, 0, 300, ERR_INVALID_PARAM, 1000, 0},
        {"power beyond 64 bits", 1.0, 1e-3, -1, 1, 0, 1, NO_ERROR, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        info.scale = c.scale;
        info.beta = c.beta;
        info.run.state = c.state;
        info.run.effTime = c.effTime;
        info.run.updateTime = c.updateTime;
        // Every case is checked for te and updateTime after the call, so a failing case must also
        // leave both as they were.
        EXPECT_EQ(qv_update_eff_time(si.get(), c.time), c.result);
        // u is truncated, so te may come out a little above 1e8 / (u + dt).
        EXPECT_NEAR(static_cast<double>(info.run.effTime), static_cast<double>(c.effAfter),
                    std::max(1.0, 0.01 * static_cast<double>(c.effAfter)));
        EXPECT_EQ(info.run.updateTime, c.updateAfter);
    }
    // Time 0 means now.
    info.run.state = 1;
    info.run.effTime = 10;
    info.run.updateTime = kNow - 20;
    info.scale = 0.928655;
    info.beta = 0.0144;
    ASSERT_EQ(qv_update_eff_time(si.get(), 0), NO_ERROR);
    EXPECT_EQ(info.run.effTime, 30);
    EXPECT_EQ(info.run.updateTime, kNow);
}

// The table fits gain = scale + beta × log10(te): 0.928655 + 0.0144 × 6 = 1.015055 at te = 1e6. A
// negative beta still gives scale, so the gain never falls below scale. The accepted range
// [0.8,1.15] includes both ends. Out of range, the gain is set to 0 (not left at -1) and the error
// names the value.
TEST_F(PifocFile, TimeGainAndItsLimits) {
    const struct {
        double scale, beta;
        int64_t effTime;
        int32_t result;
        double gain;
    } cases[] = {
        {0.928655, 0.0144, 1, NO_ERROR, 0.928655},
        {0.928655, 0.0144, 1'000'000, NO_ERROR, 1.015055},
        {0.928655, -0.0144, 1'000'000, NO_ERROR, 0.928655},  // at least scale
        {0.9, 0.05, 1'000'000, ERR_PIFOC_GAIN, 0},           // 1.2
        {0.7, 0.0, 10, ERR_PIFOC_GAIN, 0},
        {0.8, 0.0, 10, NO_ERROR, 0.8},
        {1.15, 0.0, 10, NO_ERROR, 1.15},
    };
    for (const auto& c : cases) {
        info.scale = c.scale;
        info.beta = c.beta;
        info.run.effTime = c.effTime;
        // Starts at -1 so that every case proves the call wrote gain, including the failures that
        // must write 0.
        double gain = -1;
        CaptureMessages messages;
        EXPECT_EQ(qv_calc_pifoc_time_gain(si.get(), &gain), c.result) << c.scale << " " << c.beta;
        EXPECT_NEAR(gain, c.gain, 1e-9);
        if (c.result != NO_ERROR) {
            EXPECT_NE(messages.text().find("qv_calc_pifoc_time_gain: gain = "), std::string::npos);
            EXPECT_NE(messages.text().find(" is out of range [0.8,1.15]\n"), std::string::npos);
        }
    }
}

// The report splits te into days and zero-padded hh:mm:ss and then repeats the total. 3 days
// 05:07:09 is 259200 + 18000 + 420 + 9 = 277629 s.
TEST_F(PifocFile, ReportText) {
    const struct {
        int64_t effTime;
        const char* text;
    } cases[] = {
        {1, "Pifoc effective time on: 0 days, 00:00:01 (1 secs)\n"},
        {3 * 86400 + 5 * 3600 + 7 * 60 + 9, "Pifoc effective time on: 3 days, 05:07:09 (277629 secs)\n"},
        {86399, "Pifoc effective time on: 0 days, 23:59:59 (86399 secs)\n"},
    };
    for (const auto& c : cases) {
        info.run.effTime = c.effTime;
        CaptureMessages messages;
        EXPECT_EQ(qv_report_eff_time(si.get()), NO_ERROR);
        EXPECT_EQ(messages.text(), c.text);
    }
}

}  // namespace
