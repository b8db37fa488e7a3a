// The wave monitor's tuning limits, the check of a tuning request and the
// request a ramp's gain makes, per group of system types; and the ramp set
// prepared for the monitor with its ramp descriptions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "calibration/sb_release.h"
#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "errors/err_codes.h"
#include "ramps/ramp_set.h"
#include "seriallink/wm_status.h"
#include "support/test_support.h"

namespace {

using testing_support::CaptureMessages;

// Infinity is the maximum rate the defaults group reports, so any finite rate passes the fast-rate
// check there.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The groups of system types the limits tell apart.
enum class Group { defaults, configured, calibrated, uncalibrated };

// Gives the label used in SCOPED_TRACE for a request case. The trailing "?" is reached only by a
// value outside the four enumerators.
const char* name_of(Group g) {
    switch (g) {
        case Group::defaults: return "defaults";
        case Group::configured: return "configured";
        case Group::calibrated: return "calibrated monitor";
        case Group::uncalibrated: return "uncalibrated monitor";
    }
    return "?";
}

// Slot 0 as an instrument of `type`, configured rate 100 to 5000 and range
// 0 to 1e6; its monitor, where calibrated, allows rate 200 to 3000 and
// range up to 5000. The grab mode 2 runs at 30 frames a second.
class WaveMonitorTuning : public ::testing::Test {
protected:
    // sb_release runs on slot 0 here and again in TearDown, so each test starts and ends with the
    // slot released whatever the test before it left.
    void SetUp() override {
        si = &gl_sys_info[0];
        sb_release(si);
    }
    void TearDown() override {
        // The ramp set points into a std::vector the test owns and frees itself, so the pointer is
        // cleared first and sb_release never receives it.
        si->ramps.set = nullptr;  // the test's own
        sb_release(si);
    }

    // Writes both layers the limits come from: the configured tuning limits and the monitor's own.
    // It also selects grab mode 2 at 30 frames a second, so a request's rate is range * 30 /
    // buckets; 1000 over 30 buckets gives 1000.
    void instrument(int32_t type, bool calibrated) {
        si->systemType = type;
        si->wmTuneRate[0] = 100;
        si->wmTuneRate[1] = 5000;
        si->wmTuneRange[0] = 0;
        si->wmTuneRange[1] = 1e6;
        si->wm.wmCalibrated = calibrated ? 1 : 0;
        si->wm.wmMonRate[0] = 200;
        si->wm.wmMonRate[1] = 3000;
        si->wm.wmMonRange[0] = 0;
        si->wm.wmMonRange[1] = 5000;
        si->acq.grabMode = 2;
        si->acq.modeRate[2] = 30;
    }

    // Picks one system type per group: type 1 gives the defaults, 32 the configured limits, and 19
    // and 30 the calibrated and uncalibrated monitor. Per the limits table, the calibrated flag
    // only changes the result for 19 and 30.
    void instrument(Group g) {
        switch (g) {
            case Group::defaults: instrument(1, true); break;
            case Group::configured: instrument(32, false); break;
            case Group::calibrated: instrument(19, true); break;
            case Group::uncalibrated: instrument(30, false); break;
        }
    }

    SystemInfo* si = nullptr;
};

TEST_F(WaveMonitorTuning, LimitsPerGroupOfSystemTypes) {
    struct Case {
        int32_t type;
        bool calibrated;
        wm_tune_limits_t limits;
    };
    // Each row is type, calibrated flag, and the expected minimum and maximum rate, then the
    // minimum and maximum range.
    const Case cases[] = {
        {0, true, {0, kInf, 0, 1.5e11}},       // no wave monitor: the defaults
        {17, false, {0, kInf, 0, 1.5e11}},
        {27, true, {100, 5000, 0, 1e6}},       // the configured limits, calibrated or not
        {32, false, {100, 5000, 0, 1e6}},
        {33, true, {100, 5000, 0, 1e6}},
        {19, true, {200, 3000, 0, 5000}},      // narrowed by the monitor
        {30, true, {200, 3000, 0, 5000}},
        {19, false, {0, 0, 0, 0}},             // all 0 while the monitor is not calibrated
        {30, false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        instrument(c.type, c.calibrated);
        // Every field is preset to -1, so a field the call leaves unwritten fails its comparison.
        wm_tune_limits_t limits{-1, -1, -1, -1};
        ASSERT_EQ(wm_get_tune_limits(si, &limits), NO_ERROR);
        EXPECT_EQ(limits.minRate, c.limits.minRate);
        EXPECT_EQ(limits.maxRate, c.limits.maxRate);
        EXPECT_EQ(limits.minRange, c.limits.minRange);
        EXPECT_EQ(limits.maxRange, c.limits.maxRange);
    }
    // The monitor narrows in both directions; the configured minimum range
    // stays when above 0.
    instrument(30, true);
    // Each configured limit now lies inside the monitor's: 250 is above 200, 2500 below 3000, and
    // 4000 below 5000. The result is the tighter bound on each side. The configured minimum range
    // 10 wins over the monitor's 0.
    si->wmTuneRate[0] = 250;
    si->wmTuneRate[1] = 2500;
    si->wmTuneRange[0] = 10;
    si->wmTuneRange[1] = 4000;
    wm_tune_limits_t limits{};
    ASSERT_EQ(wm_get_tune_limits(si, &limits), NO_ERROR);
    EXPECT_EQ(limits.minRate, 250);
    EXPECT_EQ(limits.maxRate, 2500);
    EXPECT_EQ(limits.minRange, 10);
    EXPECT_EQ(limits.maxRange, 4000);

    // Either pointer being null is rejected before anything is read or written.
    EXPECT_EQ(wm_get_tune_limits(nullptr, &limits), ERR_INVALID_PARAM);
    EXPECT_EQ(wm_get_tune_limits(si, nullptr), ERR_INVALID_PARAM);
}

// One tuning request checked against one group's limits. `message` is empty when the call must
// print nothing.
struct RequestCase {
    Group group;
    double range;
    int32_t buckets;
    int32_t result;
    const char* message;  // after "wm_verify_ramp_in_limits: "
};

// At 30 frames a second, rate = range / (buckets / 30).
const RequestCase kRequests[] = {
    // Defaults: rate 0 to +infinity, range 0 to 1.5e11.
    {Group::defaults, 1000, 30, NO_ERROR, ""},  // rate 1000
    {Group::defaults, 1000, 3800, NO_ERROR, ""},
    {Group::defaults, 1000, 3801, ERR_WM_NUM_BUCKETS_TOO_LARGE, "req_buckets = 3801 is too big\n"},
    {Group::defaults, 1.5e11 + 0.0005, 30, NO_ERROR, ""},  // within 0.001 of the maximum
    {Group::defaults, 1.5e11 + 0.002, 30, ERR_WM_TUNE_RANGE_TOO_LARGE, "req_range = 1.5e+11 too large\n"},
    {Group::defaults, 1000, 0, ERR_WM_TUNE_RANGE_TOO_LARGE, "req_rate = inf too fast\n"},
    {Group::defaults, 0, 0, ERR_WM_TUNE_RANGE_TOO_LARGE, "req_rate = inf too fast\n"},
    {Group::defaults, 0, 30, ERR_WM_TUNE_RATE_TOO_SLOW, "req_rate = 0 is too slow\n"},
    {Group::defaults, 0.0005, 30, ERR_WM_TUNE_RATE_TOO_SLOW, "req_rate = 0.0005 is too slow\n"},
    // Configured: rate 100 to 5000, range 0 to 1e6.
    {Group::configured, 1000, 30, NO_ERROR, ""},
    {Group::configured, 2e6, 30, ERR_WM_TUNE_RANGE_TOO_LARGE, "req_range = 2e+06 too large\n"},
    {Group::configured, 6000, 30, ERR_WM_TUNE_RANGE_TOO_LARGE, "req_rate = 6000 too fast\n"},
    {Group::configured, 5000.0005, 30, NO_ERROR, ""},  // within 0.001 of the fastest
    {Group::configured, 5000.002, 30, ERR_WM_TUNE_RANGE_TOO_LARGE, "req_rate = 5000 too fast\n"},
    {Group::configured, 50, 30, ERR_WM_TUNE_RATE_TOO_SLOW, "req_rate = 50 is too slow\n"},
    {Group::configured, 100.0004, 30, ERR_WM_TUNE_RATE_TOO_SLOW, "req_rate = 100 is too slow\n"},
    {Group::configured, 100.002, 30, NO_ERROR, ""},
    // Too fast is told before too many buckets, too many buckets before too slow.
    {Group::configured, 700000, 3801, ERR_WM_TUNE_RANGE_TOO_LARGE, "req_rate = 5524.86 too fast\n"},
    // Calibrated monitor: rate 200 to 3000, range 0 to 5000.
    {Group::calibrated, 1000, 30, NO_ERROR, ""},
    {Group::calibrated, 6000, 3000, ERR_WM_TUNE_RANGE_TOO_LARGE, "req_range = 6000 too large\n"},
    {Group::calibrated, 4000, 30, ERR_WM_TUNE_RANGE_TOO_LARGE, "req_rate = 4000 too fast\n"},
    {Group::calibrated, 150, 30, ERR_WM_TUNE_RATE_TOO_SLOW, "req_rate = 150 is too slow\n"},
    {Group::calibrated, 4000, 3801, ERR_WM_NUM_BUCKETS_TOO_LARGE, "req_buckets = 3801 is too big\n"},
    // Uncalibrated monitor: every limit 0, so anything above 0.001 is too large.
    {Group::uncalibrated, 0.002, 30, ERR_WM_TUNE_RANGE_TOO_LARGE, "req_range = 0.002 too large\n"},
    {Group::uncalibrated, 1000, 30, ERR_WM_TUNE_RANGE_TOO_LARGE, "req_range = 1000 too large\n"},
    {Group::uncalibrated, 0.001, 30, NO_ERROR, ""},
    {Group::uncalibrated, 0, 30, ERR_WM_TUNE_RATE_TOO_SLOW, "req_rate = 0 is too slow\n"},
};

// Each case sets up its group afresh, so no limits carry over from the previous row.
TEST_F(WaveMonitorTuning, RequestsAgainstTheLimitsOfEachGroup) {
    for (const RequestCase& c : kRequests) {
        SCOPED_TRACE(std::string(name_of(c.group)) + ": range " + std::to_string(c.range) + " over " +
                     std::to_string(c.buckets));
        instrument(c.group);
        // The request carries only range and buckets. The rate is derived inside the check from
        // the grab mode's frame rate. For example, 700000 over 3801 buckets at 30 fps is 700000 /
        // 126.7 = 5524.86, which is too fast for the configured maximum of 5000.
        const wm_tune_request_t request{c.range, c.buckets};
        // Messages printed while `messages` is in scope are collected instead of shown. A new
        // capture per case keeps one row's output out of the next.
        CaptureMessages messages;
        EXPECT_EQ(wm_verify_ramp_in_limits(si, &request), c.result);
        // An empty expected message means no output at all, not even the function-name prefix.
        EXPECT_EQ(messages.text(), *c.message == '\0' ? "" : std::string("wm_verify_ramp_in_limits: ") + c.message);
    }
}

// Checks how the grab mode's entry in the frame-rate table enters the rate, and how the mode index
// is validated.
TEST_F(WaveMonitorTuning, FrameRateOfTheGrabMode) {
    instrument(Group::defaults);
    const wm_tune_request_t request{1000, 30};
    {
        // A frame rate of 0 makes every rate 0: too slow.
        si->acq.modeRate[2] = 0;
        // 1000 over 30 buckets at 0 fps gives rate 0, which is below the defaults' minimum of 0
        // plus its tolerance.
        CaptureMessages messages;
        EXPECT_EQ(wm_verify_ramp_in_limits(si, &request), ERR_WM_TUNE_RATE_TOO_SLOW);
        EXPECT_EQ(messages.text(), "wm_verify_ramp_in_limits: req_rate = 0 is too slow\n");
    }
    si->acq.modeRate[2] = 30;
    // The last valid table index at 60 fps shows the whole table is usable. With fast, 1000 over 2
    // buckets gives 1000 / (2/60) = 30000, which is finite and so within the defaults.
    si->acq.modeRate[kAcqMaxModes - 1] = 60;
    si->acq.grabMode = kAcqMaxModes - 1;
    const wm_tune_request_t fast{1000, 2};
    {
        CaptureMessages messages;
        EXPECT_EQ(wm_verify_ramp_in_limits(si, &fast), NO_ERROR) << "the last mode of the table";
    }
    // A grab mode outside the table is refused before a rate is read there.
    for (const uint8_t mode : {uint8_t{kAcqMaxModes}, uint8_t{255}}) {
        SCOPED_TRACE(int{mode});
        si->acq.grabMode = mode;
        CaptureMessages messages;
        EXPECT_EQ(wm_verify_ramp_in_limits(si, &request), ERR_INVALID_PARAM);
        EXPECT_EQ(messages.text(),
                  "wm_verify_ramp_in_limits: grabMode = " + std::to_string(mode) + " outside the mode table\n");
    }
    // The range is checked first, before the grab mode matters.
    const wm_tune_request_t huge{2e11, 30};
    CaptureMessages messages;
    EXPECT_EQ(wm_verify_ramp_in_limits(si, &huge), ERR_WM_TUNE_RANGE_TOO_LARGE);
    EXPECT_EQ(messages.text(), "wm_verify_ramp_in_limits: req_range = 2e+11 too large\n");
    // Null checks come last. si is still valid here, so only the null argument can cause the
    // error.
    EXPECT_EQ(wm_verify_ramp_in_limits(nullptr, &request), ERR_INVALID_PARAM);
    EXPECT_EQ(wm_verify_ramp_in_limits(si, nullptr), ERR_INVALID_PARAM);
}

// A set of three ramps owned by the test, with distinct contents.
std::vector<rr_ramp_t> three_ramps() {
    // Each ramp is filled with its own byte (0x40, 0x41, 0x42), so a whole-array byte compare
    // shows any write. The pointer is nulled. instrSlot 0xFF differs from every index the marking
    // writes. nBuckets 100+i lets the ramp in use be identified from request.buckets.
    std::vector<rr_ramp_t> set(3);
    for (size_t i = 0; i < set.size(); ++i) {
        std::memset(&set[i], static_cast<int>(0x40 + i), sizeof set[i]);
        set[i].points = nullptr;
        set[i].instrSlot = 0xFF;
        set[i].hdr.nBuckets = static_cast<int32_t>(100 + i);
    }
    return set;
}

TEST_F(WaveMonitorTuning, RequestFromTheGainOfTheRampInUse) {
    std::vector<rr_ramp_t> set = three_ramps();
    si->ramps.set = set.data();
    si->ramps.count = 3;
    si->ramps.inUse = 1;
    si->wmSysGain = 2.5f;
    wm_tune_request_t request{};
    // Ramp 1 is in use, so buckets comes from its header (101). Range is gain times the third
    // argument, scaled by 1e6: 2.5 * 10 = 25 gives 2.5e7, which truncates back to 25 when divided
    // by 1e6.
    ASSERT_EQ(wm_make_tune_request(si, &request, 10), NO_ERROR);
    EXPECT_EQ(request.range, 2.5e7);
    EXPECT_EQ(static_cast<int32_t>(request.range / 1e6), 25) << "sent as 25";
    EXPECT_EQ(request.buckets, 101);

    // The product is taken in single precision before the scaling.
    si->wmSysGain = 0.1f;
    // 3 * 0.1f is rounded to float before it is widened. The two expectations tell that apart from
    // widening 0.1f first, because the two products differ in their low bits.
    ASSERT_EQ(wm_make_tune_request(si, &request, 3), NO_ERROR);
    EXPECT_EQ(request.range, double{3 * 0.1f} * 1e6);
    EXPECT_NE(request.range, 3 * double{0.1f} * 1e6);

    // No ramp in use: the request is zero-filled and the answer says so.
    for (const int32_t inUse : {-1, 3, 100}) {
        SCOPED_TRACE(inUse);
        si->ramps.inUse = inUse;
        request = {7.0, 7};
        EXPECT_EQ(wm_make_tune_request(si, &request, 10), ERR_NO_RAMP_INFO);
        EXPECT_EQ(request.range, 0.0);
        EXPECT_EQ(request.buckets, 0);
    }
    // A valid index with no set is also refused, and buckets is still zeroed.
    si->ramps.inUse = 0;
    si->ramps.set = nullptr;
    request = {7.0, 7};
    EXPECT_EQ(wm_make_tune_request(si, &request, 10), ERR_NO_RAMP_INFO) << "no set";
    EXPECT_EQ(request.buckets, 0);
    EXPECT_EQ(wm_make_tune_request(nullptr, &request, 10), ERR_INVALID_PARAM);
    EXPECT_EQ(wm_make_tune_request(si, nullptr, 10), ERR_INVALID_PARAM);
}

// Reads the 4-byte word at a byte offset from the ramp header. memcpy avoids any alignment
// requirement at that offset.
int32_t word_at(const rr_ramp_t& ramp, size_t offset) {
    int32_t v = 0;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&ramp.hdr) + offset, sizeof v);
    return v;
}

// The ramps as they should be after marking: slot i, words 188 and 192.
std::vector<rr_ramp_t> marked(std::vector<rr_ramp_t> set, int32_t word188) {
    for (size_t i = 0; i < set.size(); ++i) {
        set[i].instrSlot = static_cast<uint8_t>(i);
        const int32_t one = 1;
        std::memcpy(set[i].hdr.reserved188, &word188, 4);
        std::memcpy(set[i].hdr.reserved188 + 4, &one, 4);
    }
    return set;
}

// Compares raw bytes of the whole array, so a write to any field of any ramp shows up, not just
// the ones checked by name.
bool same_bytes(const std::vector<rr_ramp_t>& a, const rr_ramp_t* b, size_t count) {
    return a.size() == count && std::memcmp(a.data(), b, count * sizeof(rr_ramp_t)) == 0;
}

// Runs one type below and one above the valid range too. Types not in either set below must be
// refused without touching the ramps.
TEST_F(WaveMonitorTuning, RampSetMarkedForEverySystemType) {
    const std::set<int32_t> keepsSlotWord = {27, 32, 33};  // header word 188 = 0
    const std::set<int32_t> describes = {19, 30};
    for (int32_t type = -1; type <= kSystemTypeMax + 1; ++type) {
        SCOPED_TRACE(type);
        const std::vector<rr_ramp_t> original = three_ramps();
        std::vector<rr_ramp_t> set = original;
        si->systemType = type;
        si->ramps.set = set.data();
        si->ramps.count = 3;
        // Bit 30 set in the calibration kind. For types 19 and 30 the next test shows this yields
        // two descriptions.
        si->wm.wmCalKind = static_cast<int32_t>(0x40000000u);
        si->wm.wmRampDescCount = 0;
        CaptureMessages messages;
        const int32_t result = wm_init_ramp_info(si);
        EXPECT_EQ(si->ramps.set, set.data()) << "the set stays in place";
        EXPECT_EQ(si->ramps.count, 3);
        // Any type outside {27, 32, 33, 19, 30} is an error. The ramps stay byte-identical and no
        // descriptions are installed.
        if (!keepsSlotWord.contains(type) && !describes.contains(type)) {
            EXPECT_EQ(result, ERR_UNKNOWN);
            EXPECT_EQ(messages.text(), "wm_init_ramp_info: invalid system type\n");
            EXPECT_TRUE(same_bytes(original, set.data(), 3)) << "nothing marked";
            EXPECT_EQ(wm_ramp_description_count(si), 0);
            continue;
        }
        EXPECT_EQ(result, NO_ERROR);
        EXPECT_EQ(messages.text(), "");
        // Types 27, 32 and 33 get 0 in word 188, while 19 and 30 get 1. Every marked type gets 1
        // in word 192 and its slot index in instrSlot.
        const int32_t word188 = keepsSlotWord.contains(type) ? 0 : 1;
        EXPECT_EQ(word_at(set[2], 188), word188);
        EXPECT_EQ(word_at(set[2], 192), 1);
        EXPECT_EQ(set[2].instrSlot, 2);
        EXPECT_TRUE(same_bytes(marked(original, word188), set.data(), 3)) << "only the marks change";
        EXPECT_EQ(wm_ramp_description_count(si), describes.contains(type) ? 2 : 0);
    }
}

TEST_F(WaveMonitorTuning, MonitorRampDescriptionsByCalibrationKind) {
    struct Case {
        uint32_t kind;
        int32_t count;
        wm_ramp_desc_t second;
    };
    // 0xC0000000 has both bits 30 and 31 set and still gets bit 30's second description, so bit 30
    // is tested first. 0x00000000 and 0x30000000 have neither bit set, so only the first
    // description exists.
    const Case cases[] = {
        {0x40000000u, 2, {2, {1, 1}, 80, {19000, 4000, 1250}}},
        {0xC0000000u, 2, {2, {1, 1}, 80, {19000, 4000, 1250}}},  // bit 30 first
        {0x80000000u, 2, {2, {1, 1}, 240, {30000, 1000, 1.625}}},
        {0x00000000u, 1, {}},
        {0x30000000u, 1, {}},
    };
    for (const int32_t type : {19, 30}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(type) + " kind " + std::to_string(c.kind));
            si->systemType = type;
            si->wm.wmCalKind = static_cast<int32_t>(c.kind);
            // The descriptions depend only on type and calibration kind, not on whether a ramp set
            // is present.
            si->ramps.set = nullptr;  // no set: descriptions still installed
            si->ramps.count = 0;
            ASSERT_EQ(wm_init_ramp_info(si), NO_ERROR);
            ASSERT_EQ(wm_ramp_description_count(si), c.count);
            const wm_ramp_desc_t* first = wm_ramp_description(si, 0);
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->id, 1);
            EXPECT_EQ(first->flags[0], 1);
            EXPECT_EQ(first->flags[1], 1);
            EXPECT_EQ(first->buckets, 0);
            const wm_ramp_desc_t* second = wm_ramp_description(si, 1);
            // Index `count` and -1 are both out of range and give nullptr. `second` is fetched
            // before the count check, so with one description it must be nullptr as well.
            EXPECT_EQ(wm_ramp_description(si, c.count), nullptr);
            EXPECT_EQ(wm_ramp_description(si, -1), nullptr);
            if (c.count < 2) continue;
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(second->id, c.second.id);
            EXPECT_EQ(second->flags[0], 1);
            EXPECT_EQ(second->flags[1], 1);
            EXPECT_EQ(second->buckets, c.second.buckets);
            for (size_t i = 0; i < 3; ++i) EXPECT_EQ(second->values[i], c.second.values[i]) << i;
        }
    }
    // A type without descriptions clears those of before.
    si->systemType = 27;
    ASSERT_EQ(wm_init_ramp_info(si), NO_ERROR);
    EXPECT_EQ(wm_ramp_description_count(si), 0);
    EXPECT_EQ(wm_ramp_description(si, 0), nullptr);
    // A null slot is refused, and the count of a null slot reads as 0 rather than failing.
    EXPECT_EQ(wm_init_ramp_info(nullptr), ERR_INVALID_PARAM);
    EXPECT_EQ(wm_ramp_description_count(nullptr), 0);
}

}  // namespace
