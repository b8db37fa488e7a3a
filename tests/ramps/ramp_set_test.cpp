// Building an instrument's ramp set from ramp files in a temporary ramps
// folder: the configuration-file path, the directory scan, external
// profile ramps, the summary and the refusals. Board types 5 and 8 keep
// their ramps away from the serial board, so no board is needed here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "calibration/cal_subrecords.h"
#include "errors/err_codes.h"
#include "ramps/ramp_cfg.h"
#include "ramps/ramp_set.h"
#include "ramps/ramp_set_support.h"
#include "ramps/set/ramp_loader.h"
#include "support/test_support.h"

namespace {

using namespace ramp_set_test;
using testing_support::CaptureMessages;
using testing_support::ScopedEnv;

// Each test gets its own temporary ramps folder and a heap SystemInfo built as a board-5
// instrument. rr_get_ramp_info fills si->ramps, and the helpers below read it back.
class RampSet : public ::testing::Test {
protected:
    // make_instrument leaves rampConfigFile empty. A test that sets no configuration name
    // therefore sends the loader straight to the directory scan.
    void SetUp() override { make_instrument(*si, 5); }
    // si goes to sb_release here, before the unique_ptr deletes it, because members are destroyed
    // only after TearDown returns.
    void TearDown() override { sb_release(si.get()); }

    // Collects the names in set order, so one comparison checks both which ramps were taken and
    // the order the loader left them in.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (int32_t i = 0; i < si->ramps.count; ++i) out.emplace_back(si->ramps.set[i].name);
        return out;
    }
    const rr_ramp_t& ramp(int32_t i) const { return si->ramps.set[i]; }
    // This is the loader's first line. It is built from u_ramps_dir(), which follows the
    // TQ_RAMPS_DIR the folder sets, so it names the temporary folder.
    std::string dir_line() const { return "Ramp directory: " + std::string(u_ramps_dir()) + "\n"; }

    // folder is declared before si, so si is destroyed first and the environment variable and
    // temporary folder outlive it.
    RampsFolder folder;
    std::unique_ptr<SystemInfo> si = std::make_unique<SystemInfo>();
};

// Rebuilds the closing summary block with each count right-aligned in three places: summary(4, 2,
// 2, 3, 0, 1) starts "Ramp data sets:\n    4 Total\n". The 256-byte buffer holds all seven lines
// with room to spare.
std::string summary(int total, int loaded, int derived, int swli, int btw, int pmi) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "Ramp data sets:\n  %3d Total\n  %3d Loaded\n  %3d Derived\n  %3d SWLI\n  %3d BTW\n  %3d PMI\n", total,
                  loaded, derived, swli, btw, pmi);
    return text;
}

// Files completed with the serial number, a missing file that leaves
// nothing to derive from, two derivations from one file, a PMI ramp; the
// set keeps the file's order.
TEST_F(RampSet, ConfigurationFileSet) {
    // "d10.b*" in the configuration is completed with the PIFOC serial to "d10.b777", and "p5.a*"
    // is completed with the PZT serial to "p5.a12345".
    folder.write("d10.b777", RampSpec{});
    folder.write("p5.a12345", pmi_spec());
    RampSpec half;
    half.scanLen = 5;
    // Six entries give four ramps. The two "+" lines after d10 derive from it, and the second
    // takes scanLen 5 from `half` in place of the file's 10. "nothere.b777" fails to open, and the
    // "+" after it has nothing to derive from even though d10 loaded earlier. So 2 loaded + 2
    // derived = 4, with 3 SWLI and 1 PMI.
    folder.write_cfg({entry_of("d10.b*", RampSpec{}), entry_of("+", RampSpec{}), entry_of("+", half),
                      entry_of("nothere.b777", RampSpec{}), entry_of("+", half), entry_of("p5.a*", pmi_spec())});
    si->rampConfigFile.set("rampcfg.txt");
    CaptureMessages messages;
    ASSERT_EQ(rr_get_ramp_info(si.get()), NO_ERROR) << messages.text();
    EXPECT_EQ(messages.text(),
              dir_line() + "Reading ramp config file \"rampcfg.txt\"\n"
                           "Loaded ramp file \"d10.b777\"\n"
                           "Ramp config error reading ramp data file \"nothere.b777\": ERR_CANT_OPEN_FILE\n"
                           "Ramp config error: no loaded ramp data from which to derive config ramp 5\n"
                           "Loaded ramp file \"p5.a12345\"\n" +
                  summary(4, 2, 2, 3, 0, 1));
    // A derived ramp is named "+" plus the configuration name it comes from, not the completed
    // file name.
    EXPECT_EQ(names(), (std::vector<std::string>{"d10.b*", "+d10.b*", "+d10.b*", "p5.a*"}));
    EXPECT_TRUE(si->ramps.fromConfigFile);
    EXPECT_EQ(si->ramps.pmiCount, 1);
    // IDs run 1 to 4 by place in the finished set. Every ramp, derived ones included, has its own
    // points and no instrument slot (0xFF).
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ramp(i).hdr.rampID, i + 1);
        EXPECT_EQ(ramp(i).instrSlot, 0xFF);
        EXPECT_NE(ramp(i).points, nullptr);
    }
    EXPECT_EQ(ramp(1).hdr.scanLen, 10.0f);
    EXPECT_EQ(ramp(2).hdr.scanLen, 5.0f);
    // The PMI ramp takes its gain from the header's rampGainDflt (1000) and its sort key from
    // nBuckets / 100 = 5 / 100.
    EXPECT_EQ(ramp(3).gain, 1000);
    EXPECT_DOUBLE_EQ(ramp(3).sortKey, 0.05);
    // Loading fills no slot, so every slotTable entry stays 0xFF.
    for (uint8_t id : si->ramps.slotTable) EXPECT_EQ(id, 0xFF);
}

// Entries the instrument cannot take are skipped with their messages.
TEST_F(RampSet, ConfigurationEntriesTheInstrumentRefuses) {
    folder.write("d10.b777", RampSpec{});
    // cameraRate 30 against the file's 25 makes the first entry inconsistent with its file, so it
    // is refused.
    RampSpec other = RampSpec{};
    other.cameraRate = 30;
    RampSpec btw;
    btw.type = RR_RAMP_BTW;
    // Entry 1 fails on cameraRate, and entry 2 names an external profile that a board-5 instrument
    // cannot take. Entry 3 loads, and entry 4 derives a BTW ramp from it.
    folder.write_cfg({entry_of("d10.b777", other), entry_of("extprofile1.bp", RampSpec{}),
                      entry_of("d10.b777", RampSpec{}), entry_of("+", btw)});
    si->rampConfigFile.set("rampcfg.txt");
    CaptureMessages messages;
    ASSERT_EQ(rr_get_ramp_info(si.get()), NO_ERROR) << messages.text();
    EXPECT_NE(messages.text().find("Error: mismatched cameraRate\n"
                                   "Ramp config error: values not consistent with ramp data file \"d10.b777\"\n"
                                   "Ramp config error: ramp 2 \"extprofile1.bp\" is invalid for this instrument\n"),
              std::string::npos)
        << messages.text();
    EXPECT_EQ(names(), (std::vector<std::string>{"d10.b777", "+d10.b777"}));
    // The derived ramp takes its type from the configuration entry, not from the SWLI file it
    // derives from.
    EXPECT_EQ(ramp(1).hdr.rampType, RR_RAMP_BTW);
    EXPECT_EQ(ramp(1).hdr.rampID, 2) << "an entry's place is reused after a rejected one";

    // Without a PIFOC the SWLI lines are refused, without a PZT the PMI ones.
    folder.write("p5.a12345", pmi_spec());
    folder.write_cfg({entry_of("d10.b777", RampSpec{}), entry_of("p5.a12345", pmi_spec())});
    // Removing the PIFOC refuses the SWLI entry (ramp 1) while the PMI entry still loads.
    sb_discard_pifoc_info(*si);
    messages.clear();
    ASSERT_EQ(rr_get_ramp_info(si.get()), NO_ERROR);
    EXPECT_NE(messages.text().find("Ramp config error: ramp 1 can only be used with a PIFOC\n"), std::string::npos);
    EXPECT_EQ(names(), (std::vector<std::string>{"p5.a12345"}));
    // make_instrument restores the PIFOC but clears rampConfigFile, so the name must be set again.
    make_instrument(*si, 5);
    si->rampConfigFile.set("rampcfg.txt");
    si->systemType = 11;  // no PZT
    messages.clear();
    ASSERT_EQ(rr_get_ramp_info(si.get()), NO_ERROR);
    EXPECT_NE(messages.text().find("Ramp config error: ramp 2 can only be used with a PZT\n"), std::string::npos);
    EXPECT_EQ(names(), (std::vector<std::string>{"d10.b777"}));
}

// Only the names the scan accepts: one letter, then the serial number.
TEST(RampScanNames, ExtensionFilter) {
    // An accepted name ends in a dot, exactly one character, then exactly one of the two serials.
    // "x.7777" passes as '7' plus "777", while "x.777" and "x.b" fail. Only the last dot counts,
    // so "a.b.c777" passes and "a.b777.c" fails. Trailing characters, signs, spaces, hidden names,
    // another serial and an overlong digit run are all refused.
    const struct {
        const char* name;
        bool taken;
    } cases[] = {
        {"d10s81c25.b777", true}, {"x.q777", true},    {"x.7777", true},     {"p.a12345", true},
        {".hidden.b777", false},  {"x.b777a", false},  {"x.b778", false},    {"x.b", false},
        {"x.777", false},         {"noext", false},    {"x.b+777", false},   {"x.b 777", false},
        {"a.b.c777", true},       {"a.b777.c", false}, {"x.b99999999999999999999", false},
    };
    // 777 is the PIFOC serial and 12345 the PZT serial, as make_instrument sets them.
    for (const auto& c : cases) EXPECT_EQ(rr_scan_name_matches(c.name, 777, 12345), c.taken) << c.name;
    // With both serials -1, no extension can match.
    EXPECT_FALSE(rr_scan_name_matches("x.b1", -1, -1)) << "no drive, no file";
}

// A scanned set is ordered by sort key: PMI buckets / 100, BTW scan length,
// SWLI scan length - 64 x slope / 1000.
TEST_F(RampSet, DirectoryScanIsSorted) {
    // Eight files give four ramps. "e.b778" has another serial and ".hidden.b777" is hidden, so
    // both are skipped without a message. The 90-letter name passes the 81-character limit and
    // "f.b777" is not a ramp file, so both are reported.
    RampSpec longer;
    longer.scanLen = 20;
    RampSpec btw;
    btw.type = RR_RAMP_BTW;
    btw.scanLen = 5;
    RampSpec other = RampSpec{};
    other.serial = 778;
    folder.write("a20.b777", longer);
    folder.write("b10.b777", RampSpec{});
    folder.write("c5.c777", btw);
    folder.write("d.a12345", pmi_spec());
    folder.write("e.b778", other);
    folder.write(".hidden.b777", RampSpec{});
    folder.write(std::string(90, 'l') + ".b777", RampSpec{});
    testing_support::write_file(folder.file("f.b777"), "not a ramp");
    // The named configuration file does not exist, so the loader says so and falls back to the
    // scan.
    si->rampConfigFile.set("rampcfg.txt");  // not there
    CaptureMessages messages;
    ASSERT_EQ(rr_get_ramp_info(si.get()), NO_ERROR) << messages.text();
    EXPECT_EQ(messages.text(),
              dir_line() + "Cannot access ramp config file \"rampcfg.txt\"\n"
                           "Checking all files in ramp directory\n"
                           "Ramp file name \"" +
                  std::string(90, 'l') +
                  ".b777\" is too long (limit is 81 characters), file ignored\n"
                  "Loaded ramp file \"a20.b777\"\n"
                  "Loaded ramp file \"b10.b777\"\n"
                  "Loaded ramp file \"c5.c777\"\n"
                  "Loaded ramp file \"d.a12345\"\n"
                  "Error reading ramp data file \"f.b777\": ERR_NOT_A_RAMP_FILE\n" +
                  summary(4, 4, 0, 2, 1, 1));
    // The sort keys give this order: d.a12345 is 5 / 100 = 0.05, b10 is 10 - 64 x 81 / 1000 =
    // 4.816, c5 (BTW) is 5, and a20 is 20 - 5.184 = 14.816.
    EXPECT_EQ(names(), (std::vector<std::string>{"d.a12345", "b10.b777", "c5.c777", "a20.b777"}));
    EXPECT_FALSE(si->ramps.fromConfigFile);
    // IDs follow the listing, before the set is ordered.
    EXPECT_EQ(ramp(0).hdr.rampID, 4);
    EXPECT_EQ(ramp(1).hdr.rampID, 2);
    EXPECT_DOUBLE_EQ(ramp(1).sortKey, 10 - 64 * 81 / 1000.0);
    EXPECT_DOUBLE_EQ(ramp(2).sortKey, 5);
}

// Writes 255 files, r000 to r254. The scan keeps the first 254, warns once and never mentions
// r254.b777 at all.
TEST_F(RampSet, DirectoryScanTakesAtMost254Names) {
    for (int i = 0; i < 255; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "r%03d.b777", i);
        folder.write(name, RampSpec{});
    }
    CaptureMessages messages;
    ASSERT_EQ(rr_get_ramp_info(si.get()), NO_ERROR);
    EXPECT_NE(messages.text().find("Warning: too many ramp files (limit is 254), some files ignored\n"),
              std::string::npos);
    EXPECT_EQ(messages.text().find("r254.b777"), std::string::npos);
    ASSERT_EQ(si->ramps.count, 254);
    EXPECT_STREQ(ramp(253).name, "r253.b777");
}

// "extprofileN.PD" on a CAN instrument with a digital piezo controller.
TEST_F(RampSet, ExternalProfileRamps) {
    // Board 8 with a PIFOC. No ramp files are written, yet two external profile ramps still load
    // from their configuration names.
    make_instrument(*si, 8);
    si->pifocInfo->type = 1;  // 15 controller slots
    // Entry 3's index 99 exceeds the 15 slots. Entries 4 to 6 fail on a missing index, a prefix
    // and a one-letter suffix. The "+" in entry 7 cannot derive from an external profile.
    folder.write_cfg({entry_of("extprofile3.bp", RampSpec{}), entry_of("extprofile12.an", RampSpec{}),
                      entry_of("extprofile99.bp", RampSpec{}), entry_of("extprofile.bp", RampSpec{}),
                      entry_of("myextprofile1.bp", RampSpec{}), entry_of("extprofile4.b", RampSpec{}),
                      entry_of("+", RampSpec{})});
    si->rampConfigFile.set("rampcfg.txt");
    CaptureMessages messages;
    ASSERT_EQ(rr_get_ramp_info(si.get()), NO_ERROR) << messages.text();
    EXPECT_EQ(messages.text(),
              dir_line() + "Reading ramp config file \"rampcfg.txt\"\n"
                           "Loaded ramp file \"extprofile3.bp\"\n"
                           "Loaded ramp file \"extprofile12.an\"\n"
                           "Ramp config error: ramp 3: External profile ramp index 99 is greater than maximum 15\n"
                           "Ramp config error: ramp 4: Invalid external profile ramp name extprofile.bp\n"
                           "Ramp config error: ramp 5: Invalid external profile ramp name myextprofile1.bp\n"
                           "Ramp config error: ramp 6: Invalid external profile ramp name extprofile4.b\n"
                           "Ramp config error: cannot derive config ramp 7 from ramp data file \"extprofile12.an\"\n" +
                  summary(2, 2, 0, 2, 0, 0));
    ASSERT_EQ(si->ramps.count, 2);
    const rr_ramp_t& up = ramp(0);
    // External profile ramps carry no points. The index in the name becomes both the rampID and
    // the instrument slot: 3 here, 12 for ramp 1.
    EXPECT_EQ(up.points, nullptr);
    EXPECT_EQ(up.hdr.rampID, 3);
    EXPECT_EQ(up.instrSlot, 3);
    EXPECT_EQ(up.hdr.sampleClkFreq, 5.0f);
    EXPECT_EQ(up.hdr.offset, 32768);
    EXPECT_EQ(up.hdr.polar, 'b');
    // Suffix ".bp" gives polar 'b' and a rising ramp (direction 2), while ".an" gives polar 'a'
    // and a falling one (direction 1).
    EXPECT_EQ(up.hdr.rampRising, 1);
    EXPECT_EQ(up.hdr.instrBdType, 8);
    EXPECT_EQ(up.hdr.nBuckets, 124);    // ceil(10 x 1000 / 81)
    EXPECT_EQ(up.hdr.nPoints, 24800);   // 124 / 25 x 5000
    // 124 buckets at camera rate 25 last 124 / 25 = 4.96 s.
    EXPECT_EQ(up.durationMs, 4960);
    // Half the scan length, 5, divided by slope 81 / 1000 gives about 61.73, and dividing by
    // camera rate 25 gives about 2.469.
    const double time = 10 / 2.0 / (81 / 1000.0) / 25;
    EXPECT_DOUBLE_EQ(up.timeToOffset, time);
    EXPECT_EQ(up.direction, 2);
    // The distance comes back to half the scan, 2.469 x 81 x 25 / 1000 = 5, and is negative for
    // this rising ramp.
    EXPECT_DOUBLE_EQ(up.offsetDistance, -time * 81 * 25 / 1000);
    EXPECT_EQ(ramp(1).hdr.rampRising, 0);
    EXPECT_EQ(ramp(1).hdr.polar, 'a');
    EXPECT_EQ(ramp(1).instrSlot, 12);
    EXPECT_EQ(ramp(1).direction, 1);
}

// A single BTW file (".c777") found by the scan is counted under BTW and under none of the other
// types.
TEST_F(RampSet, SummaryCountsBtwRamps) {
    RampSpec btw;
    btw.type = RR_RAMP_BTW;
    folder.write("w.c777", btw);
    CaptureMessages messages;
    ASSERT_EQ(rr_get_ramp_info(si.get()), NO_ERROR);
    EXPECT_NE(messages.text().find(summary(1, 1, 0, 0, 1, 0)), std::string::npos) << messages.text();
}

// Refusals that end the loader, and a failed load leaves no ramps.
TEST_F(RampSet, FailuresLeaveAnEmptySet) {
    // A first good load gives the set one ramp, so the later failures are seen emptying a set that
    // was filled.
    folder.write("d10.b777", RampSpec{});
    CaptureMessages messages;
    ASSERT_EQ(rr_get_ramp_info(si.get()), NO_ERROR);
    ASSERT_EQ(si->ramps.count, 1);

    // This ramp falls and never reaches its offset: every point is 40000 + i, always above 32768,
    // so no crossing can be timed. The whole load then fails even though d10.b777 is still good.
    RampSpec stuck;
    stuck.rising = false;
    stuck.reachesOffset = false;
    folder.write("e10.b777", stuck);
    messages.clear();
    EXPECT_EQ(rr_get_ramp_info(si.get()), ERR_CORRUPT_RAMP_FILE);
    EXPECT_NE(messages.text().find("rr_calc_time_til_offset_crossing failed: ERR_CORRUPT_RAMP_FILE\n"
                                   "rr_get_ramp_info: ERR_CORRUPT_RAMP_FILE\n"),
              std::string::npos)
        << messages.text();
    EXPECT_EQ(si->ramps.set, nullptr);
    EXPECT_EQ(si->ramps.count, 0);
    EXPECT_EQ(si->ramps.pmiCount, 0);

    // A configuration file without an acceptable line fails the load.
    testing_support::write_file(folder.file("rampcfg.txt"), "# nothing\n");
    si->rampConfigFile.set("rampcfg.txt");
    EXPECT_EQ(rr_get_ramp_info(si.get()), ERR_CORRUPT_RAMP_CFG_FILE);
    EXPECT_EQ(si->ramps.count, 0);
    EXPECT_FALSE(si->ramps.fromConfigFile);

    // Nothing usable at all.
    si->rampConfigFile.clear();
    std::remove(folder.file("d10.b777").c_str());
    std::remove(folder.file("e10.b777").c_str());
    messages.clear();
    EXPECT_EQ(rr_get_ramp_info(si.get()), ERR_NO_RAMP_INFO);
    EXPECT_NE(messages.text().find("No usable ramp data\nrr_get_ramp_info: ERR_NO_RAMP_INFO\n"), std::string::npos);
}

TEST_F(RampSet, InstrumentRefusals) {
    CaptureMessages messages;
    // A null instrument is refused with a message naming the loader, and an empty calibration path
    // is refused with the same code.
    EXPECT_EQ(rr_get_ramp_info(nullptr), ERR_SYS_INFO_NOT_AVAIL);
    EXPECT_EQ(messages.text(), "rr_get_ramp_info: ERR_SYS_INFO_NOT_AVAIL\n");
    si->calFilePath.clear();
    EXPECT_EQ(rr_get_ramp_info(si.get()), ERR_SYS_INFO_NOT_AVAIL);
    make_instrument(*si, 5);
    sb_discard_pifoc_info(*si);
    // The PIFOC is gone and the folder holds no files, so these refusals come from the system type
    // alone.
    for (int32_t type : {5, 7, 11, 13, 20, 22, 28, 31, 34}) {
        si->systemType = type;
        EXPECT_EQ(rr_get_ramp_info(si.get()), ERR_WRONG_SYSTEM_TYPE) << type;
    }
}

// "KEEP_RAMPS_LOADED_IN_INSTR" is reported by name whatever its value.
TEST_F(RampSet, ReportsTheKeepVariable) {
    folder.write("d10.b777", RampSpec{});
    // An empty value still counts. rfind(..., 0) == 0 requires the report to be the very first
    // message, ahead of the directory line.
    ScopedEnv keep("KEEP_RAMPS_LOADED_IN_INSTR", "");
    CaptureMessages messages;
    ASSERT_EQ(rr_get_ramp_info(si.get()), NO_ERROR);
    EXPECT_EQ(messages.text().rfind("Found env var KEEP_RAMPS_LOADED_IN_INSTR\n", 0), 0u) << messages.text();
}

}  // namespace
