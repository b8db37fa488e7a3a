// Saving the loaded ramp set as a configuration file: the file reads back
// into the entries the set was loaded from, and loads the same set again.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "calibration/cal_subrecords.h"
#include "errors/err_codes.h"
#include "ramps/ramp_cfg.h"
#include "ramps/ramp_set.h"
#include "ramps/ramp_set_support.h"
#include "ramps/set/ramp_set_ops.h"
#include "support/test_support.h"
#include "util/memhooks.h"

namespace {

using namespace ramp_set_test;
using testing_support::CaptureMessages;

// The returned array is copied into a vector and released with gl_mem_free, so callers hold no
// allocated memory. A failed read is only a non-fatal expectation, and the copy then uses whatever
// pointer and count the call left behind.
std::vector<rr_ramp_cfg_t> read_cfg(const std::string& path) {
    rr_ramp_cfg_t* entries = nullptr;
    int32_t count = 0;
    EXPECT_EQ(rr_read_ramp_cfg_file(path.c_str(), &entries, &count), NO_ERROR);
    std::vector<rr_ramp_cfg_t> out(entries, entries + count);
    gl_mem_free(entries);
    return out;
}

// Fields are compared one by one rather than with memcmp, so padding and bytes after a name's
// terminator cannot cause a mismatch. The ASSERT on size returns from this helper only, before any
// out-of-range index. SCOPED_TRACE tags each failure with its entry index.
void expect_same_entries(const std::vector<rr_ramp_cfg_t>& got, const std::vector<rr_ramp_cfg_t>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(got[i].fileName, want[i].fileName);
        EXPECT_EQ(got[i].rampType, want[i].rampType);
        EXPECT_EQ(got[i].wavelenSelect, want[i].wavelenSelect);
        EXPECT_EQ(got[i].scanLen, want[i].scanLen);
        EXPECT_EQ(got[i].cameraRate, want[i].cameraRate);
        EXPECT_EQ(got[i].cameraInterlace, want[i].cameraInterlace);
        EXPECT_EQ(got[i].grabSkip, want[i].grabSkip);
        EXPECT_EQ(got[i].fringesPerFrame, want[i].fringesPerFrame);
        EXPECT_EQ(got[i].rampSlope, want[i].rampSlope);
        EXPECT_EQ(got[i].objMag, want[i].objMag);
        EXPECT_EQ(got[i].scanCal, want[i].scanCal);
        EXPECT_EQ(got[i].hide, want[i].hide);
    }
}

// Each test gets a fresh folder and SystemInfo. TearDown hands the SystemInfo to sb_release before
// the unique_ptr deletes it.
class RampCfgSave : public ::testing::Test {
protected:
    void TearDown() override { sb_release(si.get()); }
    RampsFolder folder;
    std::unique_ptr<SystemInfo> si = std::make_unique<SystemInfo>();
};

// The configuration lists a wildcard name, a "+" entry and a PMI wildcard. The saved file must
// hold these same names, not the two concrete data file names the set was built from.
TEST_F(RampCfgSave, ReadsBackIntoTheSameEntries) {
    folder.write("d10.b777", RampSpec{});
    folder.write("p5.a12345", pmi_spec());
    RampSpec btw;
    btw.type = RR_RAMP_BTW;
    btw.scanLen = 5;
    btw.slope = 40.5f;
    btw.objMag = 50;
    btw.scanCal = 1.02f;
    rr_ramp_cfg_t derived_btw = entry_of("+", btw);
    // These two fields are set after entry_of, so they differ from the spec defaults and must
    // survive the round trip on their own.
    derived_btw.wavelenSelect = 3;
    derived_btw.hide = 1;
    rr_ramp_cfg_t pmi = entry_of("p5.a*", pmi_spec());
    pmi.hide = 1;
    const std::vector<rr_ramp_cfg_t> entries = {entry_of("d10.b*", RampSpec{}), derived_btw, pmi};
    folder.write_cfg(entries);
    make_instrument(*si, 5);
    si->rampConfigFile.set("rampcfg.txt");
    CaptureMessages messages;
    // Streaming the captured text makes a failed load show what the loader printed.
    ASSERT_EQ(rr_get_ramp_info(si.get()), NO_ERROR) << messages.text();
    ASSERT_EQ(si->ramps.count, 3);

    const std::string saved = folder.file("saved.txt");
    ASSERT_EQ(rr_save_ramp_cfg(si.get(), saved.c_str()), NO_ERROR);
    expect_same_entries(read_cfg(saved), entries);

    // The saved file builds the same set.
    std::vector<rr_ramp_t> first(si->ramps.set, si->ramps.set + 3);
    // The struct copies in first keep only the points pointer, so the point values are copied out
    // now, before the reload can replace the arrays. Each ramp's count comes from hdr.nPoints.
    std::vector<std::vector<uint16_t>> first_points;
    for (const rr_ramp_t& r : first) first_points.emplace_back(r.points, r.points + r.hdr.nPoints);
    si->rampConfigFile.set("saved.txt");
    ASSERT_EQ(rr_get_ramp_info(si.get()), NO_ERROR);
    ASSERT_EQ(si->ramps.count, 3);
    for (int32_t i = 0; i < 3; ++i) {
        const rr_ramp_t& again = si->ramps.set[i];
        EXPECT_STREQ(again.name, first[static_cast<size_t>(i)].name);
        // memcmp compares every byte of the header, padding included, so the rebuilt header must
        // match byte for byte.
        EXPECT_EQ(std::memcmp(&again.hdr, &first[static_cast<size_t>(i)].hdr, sizeof again.hdr), 0) << i;
        EXPECT_EQ(std::vector<uint16_t>(again.points, again.points + again.hdr.nPoints),
                  first_points[static_cast<size_t>(i)]);
        EXPECT_EQ(again.hide, first[static_cast<size_t>(i)].hide);
    }
}

// No data file is written for this name. The load still succeeds, and the save must write the name
// back unchanged.
TEST_F(RampCfgSave, ExternalProfilesKeepTheirNames) {
    make_instrument(*si, 8);
    si->pifocInfo->type = 2;
    const std::vector<rr_ramp_cfg_t> entries = {entry_of("extprofile40.bn", RampSpec{})};
    folder.write_cfg(entries);
    si->rampConfigFile.set("rampcfg.txt");
    CaptureMessages messages;
    ASSERT_EQ(rr_get_ramp_info(si.get()), NO_ERROR) << messages.text();
    const std::string saved = folder.file("saved.txt");
    ASSERT_EQ(rr_save_ramp_cfg(si.get(), saved.c_str()), NO_ERROR);
    expect_same_entries(read_cfg(saved), entries);
}

TEST_F(RampCfgSave, Refusals) {
    const std::string saved = folder.file("saved.txt");
    // The null check comes before the loaded-set check: a SystemInfo with no ramps loaded yet
    // gives ERR_NO_RAMP_INFO.
    EXPECT_EQ(rr_save_ramp_cfg(nullptr, saved.c_str()), ERR_SYS_INFO_NOT_AVAIL);
    EXPECT_EQ(rr_save_ramp_cfg(si.get(), saved.c_str()), ERR_NO_RAMP_INFO);

    // An 81-character scanned name fits a ramp but not a configuration line.
    const std::string long_name = std::string(76, 'n') + ".b777";
    folder.write(long_name, RampSpec{});
    make_instrument(*si, 5);
    CaptureMessages messages;
    ASSERT_EQ(rr_get_ramp_info(si.get()), NO_ERROR) << messages.text();
    ASSERT_EQ(si->ramps.count, 1);
    EXPECT_EQ(rr_save_ramp_cfg(si.get(), nullptr), ERR_INVALID_PARAM);
    messages.clear();
    EXPECT_EQ(rr_save_ramp_cfg(si.get(), saved.c_str()), ERR_INVALID_PARAM);
    EXPECT_EQ(messages.text(), "rr_save_ramp_cfg: ramp name \"" + long_name + "\" is longer than 80 characters\n");
    // A refused save must leave the file absent or empty.
    EXPECT_FALSE(testing_support::read_file(saved).size() > 0) << "nothing written";

    // Both 0 and 255 are refused as ramp counts. The real count is restored afterwards, so
    // TearDown releases the set with the count it was loaded with.
    const int32_t count = si->ramps.count;
    for (int32_t bad : {0, 255}) {
        si->ramps.count = bad;
        EXPECT_EQ(rr_save_ramp_cfg(si.get(), saved.c_str()), ERR_INVALID_RAMP_INDEX) << bad;
    }
    si->ramps.count = count;
}

}  // namespace
