// The PIFOC operations against a type-1 board simulator on a real
// pseudo-terminal, serial time on the line clock and the library's pauses
// on a virtual clock: leakage measurement, compensation gain, the
// diagnostic log, level and mode changes, the set-up, conditioning and the
// compensation deglitch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "errors/err_codes.h"
#include "platform/clock.h"
#include "ramps/ramp_set.h"
#include "ramps/set/pifoc.h"
#include "ramps/set/pifoc_state.h"
#include "seriallink/board_fixture.h"
#include "sim/board/board_pifoc.h"
#include "support/test_support.h"
#include "tests/ramps/pifoc_support.h"
#include "tests/ramps/ramp_slot_support.h"
#include "util/app_hooks.h"

namespace {

using kelm::sim::BoardRequest;
using kelm::sim::PifocAdcReading;
using kelm::sim::PifocScanCurrents;
using kelm::sim::PifocScript;
using testing_support::CaptureMessages;

// Virtual wall-clock start. It reappears as the update time in the saved info file.
constexpr int64_t kWallStart = 1'300'000'000;
// The "b" ramp's offset, used as the "b" level.
constexpr int32_t kBOffset = 30000;
constexpr int32_t kUOffset = 20000;
constexpr int32_t kRamps = 4;
// The diagnostic log's header, each line ending in CR LF as written to the file.
constexpr const char* kHeader =
    "#--------------------------------------------------------------------------\r\n"
    "# Since  Leakage Meas Scan  First    Mid    Last    Gain    Date     Time  \r\n"
    "# Start  Current      Len  Current Current Current                         \r\n"
    "# (secs)   (uA)       (um)   (uA)    (uA)    (uA)                          \r\n"
    "#------- ------- ---- ---- ------- ------- ------- ------ -------- --------\r\n";
// The scan fields of a log line when no scan was read.
constexpr const char* kZeroScan = "   0  0.0000  0.0000  0.0000 0.0000";

// The abort query's answers: abort from call `abort_at` (1 the first) on.
int32_t g_abort_calls = 0;
// 0 never aborts; n aborts from the n-th call on.
int32_t g_abort_at = 0;
// The argument is ignored, and every call is counted so tests can check how often the library
// asks.
int32_t abort_query(int32_t) {
    ++g_abort_calls;
    return g_abort_at > 0 && g_abort_calls >= g_abort_at ? 1 : 0;
}

std::vector<int32_t> g_progress;
void record_progress(int32_t remaining) { g_progress.push_back(remaining); }

// A type-1 board simulator with a PIFOC script, four ramps, a virtual clock and a diagnostic
// folder. The clock member precedes its scope guard, so the clock exists before it is installed.
class PifocOnBoard : public ::testing::Test, public board_test::BoardFixture {
protected:
    PifocOnBoard() : BoardFixture(1) {}

    void SetUp() override {
        open();
        si->systemType = 5;  // PIFOC level through the board-1 command
        si->instrBdVersion = 5;
        si->instr.pifocMode = 1;
        si->pifocInfo = &info;
        // Every byte of the slot table is set to 0xFF before any ramp is loaded.
        std::memset(si->ramps.slotTable, 0xFF, sizeof si->ramps.slotTable);
        si->ramps.set = set_;
        si->ramps.count = kRamps;
        si->ramps.inUse = -1;
        // A "u" ramp before the first "b" ramp (not looked at), the "b"
        // ramp of 10.2 um with compensation, a "u" ramp of 25 um, another.
        make(0, 'u', 111, 50.0f);
        make(1, 'b', kBOffset, 10.2f);
        make(2, 'u', kUOffset, 25.0f);
        make(3, 'u', 5, 60.0f);
        set_[1].hdr.compFilter = 3;
        set_[1].hdr.compGain = 2;
        set_[1].hdr.adcMid = 50000;
        set_[1].hdr.leakage = 1000;
        set_[1].hdr.scanCal = 2.0f;
        set_[1].sortKey = 10.0;
        g_abort_calls = g_abort_at = 0;
        g_progress.clear();
        // Only the abort hook is set; the other two are null.
        u_app_hooks_set({abort_query, nullptr, nullptr});
        // Clearing requests after the set-up means tests see only their own traffic.
        sim.clear_requests();
    }
    void TearDown() override {
        // The hooks and pointers into fixture members are dropped before the link closes.
        u_app_hooks_reset();
        si->ramps.set = nullptr;
        si->ramps.count = 0;
        si->pifocInfo = nullptr;
        close();
    }

    // Each ramp gets its own three points and takes 2600 ms, which the cook-by-ramp test turns
    // into three progress steps.
    void make(int32_t i, char polar, int32_t offset, float scanLen) {
        rr_ramp_t& r = set_[i];
        ramp_slot_test::plain_ramp(r, i, 20 + i);
        r.hdr.polar = polar;
        r.hdr.offset = offset;
        r.hdr.scanLen = scanLen;
        r.hdr.nPoints = 3;
        r.points = points_[i];
        r.durationMs = 2600;
    }

    // Compensation on, the PIFOC powered and resting at the "b" level for
    // more than a minute.
    void ready_for_leakage() {
        si->link.boardHasPifocComp = 1;
        si->link.pifocPowered = 1;
        // The level time is 61 s back; the leakage test shows that 60 s is not long enough.
        info.run.level = info.run.bOffset = kBOffset;
        info.run.levelTime = kelm::pifoc_clock_seconds() - 61;
    }

    // Readings: one discarded, then ten around `mean`.
    void script_leakage(int32_t discarded, std::vector<int32_t> ten) {
        script.push_reading({0, discarded});
        for (int32_t v : ten) script.push_reading({0, v});
    }

    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const BoardRequest& r : sim.requests()) out.push_back(r.base);
        return out;
    }
    // Only the 16-bit level of each PIFOC_LEVEL request, in order.
    std::vector<uint16_t> levels() {
        std::vector<uint16_t> out;
        for (const BoardRequest& r : sim.requests()) {
            if (r.base == "PIFOC_LEVEL") out.push_back(r.u16(0));
        }
        return out;
    }

    std::string date_now() { return date_of(clock_.wall_time()); }
    // Local time in the log's date format, so expected lines match what the library writes.
    static std::string date_of(std::time_t t) {
        std::tm tm{};
        localtime_r(&t, &tm);
        char text[32];
        std::strftime(text, sizeof text, "%m/%d/%y %H:%M:%S", &tm);
        return text;
    }
    uint64_t now_ms() { return clock_.monotonic_us() / 1000; }

    plat::VirtualClock clock_{kWallStart};
    plat::ScopedClock scoped_{clock_};
    pifoc_test::PifocFolder folder;
    PifocInfo info = pifoc_test::typical_pifoc();
    PifocScript script{sim};
    rr_ramp_t set_[kRamps]{};
    uint16_t points_[kRamps][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
};

TEST_F(PifocOnBoard, LeakageMeasurementPacketsPauseAndMean) {
    ready_for_leakage();
    script_leakage(999, {-2000000, -2000001, -2000002, -2000003, -2000004, -2000005, -2000006, -2000007, -2000008,
                         -2000009});
    kelm::pifoc_note_setup(kelm::pifoc_clock_seconds());
    const uint64_t start = now_ms();
    ASSERT_EQ(qv_update_pifoc_leakage(si, 0), NO_ERROR);
    // The virtual clock measures only the library's pauses, here 360 ms.
    EXPECT_EQ(now_ms() - start, 360u) << "the ADC's settling pause";
    EXPECT_EQ(script.adc_sets(), (std::vector<std::vector<uint8_t>>{{1, 2, 1, 0x02, 0x71}, {0, 2, 1, 0x02, 0x71}}));
    // One reading is discarded, and ten are averaged.
    EXPECT_EQ(script.adc_reads(), 11u);
    std::vector<std::string> expected{"PC_ADC_SET", "PC_ADC_READ", "PC_ADC_SET"};
    expected.insert(expected.end(), 10, "PC_ADC_READ");
    EXPECT_EQ(names(), expected);
    for (const BoardRequest& r : sim.requests()) {
        if (r.base == "PC_ADC_READ") {
            EXPECT_EQ(r.params, std::vector<uint8_t>{0});
        }
    }
    // The mean of -2000000 … -2000009 is -2000004.5, truncated toward zero to -2000004.
    EXPECT_EQ(info.run.leakage, -2000004) << "the mean, truncated";
    // Logged at once without the flag: measured, zero scan part.
    EXPECT_EQ(folder.log(), "       0 -0.8959   1  " + std::string(kZeroScan) + " " + date_now() + "\r\n");
}

TEST_F(PifocOnBoard, LeakageRemarksAndWhenNothingIsMeasured) {
    ready_for_leakage();
    kelm::pifoc_note_setup(kelm::pifoc_clock_seconds());
    // Out of range: not stored, remarked.
    info.run.leakage = -7;
    // Ten readings of -40000000 average to -17.9172 uA, outside [-14,0].
    script_leakage(0, std::vector<int32_t>(10, -40000000));
    {
        CaptureMessages messages;
        EXPECT_EQ(qv_update_pifoc_leakage(si, 1), ERR_PIFOC_LEAKAGE);
        EXPECT_EQ(messages.text(), "qv_update_pifoc_leakage: leakage = -17.9172 uA is out of range [-14,0]\n");
    }
    // The out-of-range value is not stored; the old -7 stays.
    EXPECT_EQ(info.run.leakage, -7);
    // -7 counts shows as -0.0000 uA at four decimals.
    const std::string shown_old = "       0 -0.0000   1  ";
    std::string log = shown_old + kZeroScan + " " + date_now() + "\r\n### LEAKAGE IS OUT OF RANGE [-14,0] uA\r\n";
    EXPECT_EQ(folder.log(), log);

    // A board that refuses: the measurement's error, remarked.
    sim.nak_next(3);
    // Three refused packets make the measurement fail with the link's error, and the log gets the
    // invalid-measurement remark.
    EXPECT_EQ(qv_update_pifoc_leakage(si, 0), ERR_UZ_RECV_FAILED);
    log += "       0  0.0000   1  " + std::string(kZeroScan) + " " + date_now() + "\r\n### INVALID LEAKAGE MEASUREMENT\r\n";
    EXPECT_EQ(folder.log(), log);

    // A status byte: the board's error.
    script.push_reading({1, 0});
    EXPECT_NE(qv_update_pifoc_leakage(si, 0), NO_ERROR);
    // The search starts at the old log's end, so it finds the new remark only.
    EXPECT_NE(folder.log().find("### INVALID LEAKAGE MEASUREMENT\r\n", log.size()), std::string::npos);
    log = folder.log();

    // Not rested long enough: nothing sent; without the flag nothing logged.
    info.run.levelTime = kelm::pifoc_clock_seconds() - 60;
    sim.clear_requests();
    EXPECT_EQ(qv_update_pifoc_leakage(si, 0), NO_ERROR);
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_EQ(folder.log(), log);
    // With the flag the line waits for the gain.
    EXPECT_EQ(qv_update_pifoc_leakage(si, 1), NO_ERROR);
    EXPECT_EQ(folder.log(), log);
    // Unpowered, or off the "b" level: nothing measured either.
    info.run.levelTime = kelm::pifoc_clock_seconds() - 100;
    si->link.pifocPowered = 0;
    EXPECT_EQ(qv_update_pifoc_leakage(si, 0), NO_ERROR);
    si->link.pifocPowered = 1;
    info.run.level = kUOffset;
    EXPECT_EQ(qv_update_pifoc_leakage(si, 0), NO_ERROR);
    EXPECT_TRUE(sim.requests().empty());
    // A board without compensation: nothing at all.
    si->link.boardHasPifocComp = 0;
    info.run.level = kBOffset;
    EXPECT_EQ(qv_update_pifoc_leakage(si, 1), NO_ERROR);
    EXPECT_TRUE(sim.requests().empty());
}

TEST_F(PifocOnBoard, CompensationGainWithinAndAfterTheSetUpWindow) {
    ready_for_leakage();
    info.run.leakage = 0;
    si->ramps.inUse = 1;
    kelm::pifoc_note_setup(kelm::pifoc_clock_seconds());
    // (50000 - 1000) / 35000 = 1.4; currents 0.0448, 1.5678, 0.0896 uA.
    PifocScanCurrents currents;
    currents.first = 100000;
    currents.mid = 35000;
    currents.last = 200000;
    currents.words[0] = 7;
    script.push_currents(currents);
    script_leakage(0, std::vector<int32_t>(10, 0));
    // Flag 1 holds the line until qv_get_pifoc_comp_gain completes it.
    ASSERT_EQ(qv_update_pifoc_leakage(si, 1), NO_ERROR);
    EXPECT_EQ(folder.log(), "") << "the line waits for the gain";
    sim.clear_requests();
    double gain = 0;
    ASSERT_EQ(qv_get_pifoc_comp_gain(si, &gain), NO_ERROR);
    EXPECT_DOUBLE_EQ(gain, 0.7) << "1.4 divided by scanCal 2";
    // The gain call asks only for the scan's end and currents.
    EXPECT_EQ(names(), (std::vector<std::string>{"PC_RAMP_DONE", "PC_READ"}));
    const std::string first_line =
        "       0  0.0000   1    10  0.0448  0.0157  0.0896 1.4000 " + date_now() + "\r\n";
    EXPECT_EQ(folder.log(), first_line);

    // After 600 s the limit for grabSkip 0 is 1.3: refused.
    clock_.sleep_ms(601'000);
    CaptureMessages messages;
    EXPECT_EQ(qv_get_pifoc_comp_gain(si, &gain), ERR_PIFOC_GAIN);
    // A refused gain sets the output to 0, and its log line shows 601 s with a 0 in the measured
    // column.
    EXPECT_EQ(gain, 0);
    EXPECT_EQ(messages.text(), "qv_get_pifoc_comp_gain: gain = 1.4 is out of range [0.8,1.3]\n");
    EXPECT_EQ(folder.log(), first_line + "     601  0.0000   0    10  0.0448  0.0157  0.0896 1.4000 " + date_now() +
                                "\r\n### GAIN IS OUT OF RANGE [0.8,1.3]\r\n");

    // A divisor of 0 gives 9.9999; a ramp with grabSkip 3 allows up to 2.2.
    currents.mid = 0;
    script.push_currents(currents);
    EXPECT_EQ(qv_get_pifoc_comp_gain(si, &gain), ERR_PIFOC_GAIN);
    EXPECT_NE(folder.log().find(" 9.9999 "), std::string::npos);
    // (50000 - 1000) / 24500 = 2.0, and 2.0 over scanCal 2 gives 1.0.
    currents.mid = 24500;  // 2.0
    script.push_currents(currents);
    set_[1].hdr.grabSkip = 3;
    EXPECT_EQ(qv_get_pifoc_comp_gain(si, &gain), NO_ERROR);
    EXPECT_DOUBLE_EQ(gain, 1.0);

    // Refusals before anything is sent.
    sim.clear_requests();
    // Each refusal below happens before any request is sent, as the final check shows.
    set_[1].hdr.adcMid = 0;
    EXPECT_EQ(qv_get_pifoc_comp_gain(si, &gain), ERR_INVALID_PARAM);
    si->link.boardHasPifocComp = 0;
    EXPECT_EQ(qv_get_pifoc_comp_gain(si, &gain), ERR_INVALID_PARAM);
    si->link.boardHasPifocComp = 1;
    si->ramps.set = nullptr;
    EXPECT_EQ(qv_get_pifoc_comp_gain(si, &gain), ERR_NO_RAMP_INFO);
    si->ramps.set = set_;
    EXPECT_TRUE(sim.requests().empty());
}

TEST_F(PifocOnBoard, LogHeaderLimits) {
    const std::string path = folder.log_path();
    {
        // A limit of 0 disables the log: the call only prints a notice and creates no file.
        qv_set_pifoc_log_limit(0);
        CaptureMessages messages;
        EXPECT_EQ(qv_log_pifoc_diagnostic(si, nullptr), NO_ERROR);
        EXPECT_EQ(qv_log_pifoc_diagnostic(si, "line\n"), NO_ERROR);
        EXPECT_EQ(messages.text(), "Pifoc diagnostic log disabled\n");
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    {
        qv_set_pifoc_log_limit(-1);
        CaptureMessages messages;
        EXPECT_EQ(qv_log_pifoc_diagnostic(si, nullptr), NO_ERROR);
        EXPECT_EQ(messages.text(), "Pifoc diagnostic log file is " + path + "\n(size unlimited)\n");
        EXPECT_EQ(folder.log(), kHeader);
        // Each "### RESET\n" is stored with CR LF, 11 bytes.
        for (int i = 0; i < 20; ++i) qv_log_pifoc_diagnostic(si, "### RESET\n");
        EXPECT_EQ(folder.log().size(), std::string(kHeader).size() + 20 * 11);
    }
    std::filesystem::remove(path);
    {
        // Sixty lines of 14 stored bytes each far exceed 500. The check allows at most one line
        // past the limit, ending on the last line, with the header gone and the file starting at a
        // line boundary.
        qv_set_pifoc_log_limit(500);
        CaptureMessages messages;
        EXPECT_EQ(qv_log_pifoc_diagnostic(si, nullptr), NO_ERROR);
        EXPECT_EQ(messages.text(), "Pifoc diagnostic log file is " + path + "\n(size limited to 500 bytes)\n");
        for (int i = 0; i < 60; ++i) {
            const std::string line = "### line " + std::to_string(100 + i) + "\n";
            ASSERT_EQ(qv_log_pifoc_diagnostic(si, line.c_str()), NO_ERROR);
        }
        // Cut to about half of the limit at a line boundary, then appended.
        const std::string log = folder.log();
        EXPECT_LE(log.size(), 500u + 15u) << log;
        EXPECT_EQ(log.rfind("### line 159\r\n"), log.size() - 14);
        EXPECT_EQ(log.find("#---"), std::string::npos) << "the header was cut away";
        EXPECT_EQ(log.compare(0, 9, "### line "), 0);
    }
}

TEST_F(PifocOnBoard, LevelAndModeChanges) {
    const uint64_t start = now_ms();
    // The level change pauses 131 ms to settle, and levelTime is the moment it was sent.
    ASSERT_EQ(qv_set_pifoc_level(si, 1234, 1), NO_ERROR);
    EXPECT_EQ(now_ms() - start, 131u) << "settled";
    EXPECT_DOUBLE_EQ(info.run.levelTime, static_cast<double>(start) / 1000);
    EXPECT_EQ(levels(), std::vector<uint16_t>{1234});
    // 70000 does not fit the 16-bit level.
    EXPECT_EQ(qv_set_pifoc_level(si, 70000, 0), ERR_PARAM_OUT_OF_RANGE);

    info.run.bOffset = kBOffset;
    info.run.uOffset = kUOffset;
    info.run.level = kBOffset;
    info.run.state = 1;
    info.run.effTime = 100;
    // 50 s have passed since the last update. Each mode change below shows whether they are
    // credited.
    info.run.updateTime = kWallStart - 50;
    sim.clear_requests();
    // Leaving mode 1: level 0, power off, type, power on.
    ASSERT_EQ(qv_set_pifoc_mode(si, 2, 1), NO_ERROR);
    EXPECT_EQ(names(), (std::vector<std::string>{"PIFOC_LEVEL", "PZT_POWER", "PZT_TYPE", "PZT_POWER"}));
    EXPECT_EQ(levels(), std::vector<uint16_t>{0});
    // Power off, type 2, power on.
    EXPECT_EQ(sim.requests()[1].params, std::vector<uint8_t>{0});
    EXPECT_EQ(sim.requests()[2].params, std::vector<uint8_t>{2});
    EXPECT_EQ(sim.requests()[3].params, std::vector<uint8_t>{1});
    EXPECT_EQ(si->instr.pifocMode, 2);
    EXPECT_EQ(info.run.level, 0);
    EXPECT_EQ(info.run.state, -1);
    EXPECT_EQ(si->link.pifocPowered, 1);
    EXPECT_EQ(folder.info(), "") << "nothing saved outside mode 1";

    // Back to mode 1 with the "u" level: rest state, the interval credited
    // to it, the file saved.
    sim.clear_requests();
    // Entering mode 1 powers the new type up first and sets the "u" level last.
    ASSERT_EQ(qv_set_pifoc_mode(si, 1, 2), NO_ERROR);
    EXPECT_EQ(names(), (std::vector<std::string>{"PZT_POWER", "PZT_TYPE", "PZT_POWER", "PIFOC_LEVEL"}));
    EXPECT_EQ(levels(), std::vector<uint16_t>{kUOffset});
    EXPECT_EQ(info.run.levelKind, 2);
    EXPECT_EQ(info.run.state, -1);
    // Resting at the "u" level does not add the 50 s as driven time.
    EXPECT_NE(info.run.effTime, 150) << "resting, not driven";
    EXPECT_EQ(info.run.updateTime, kWallStart);

    // Mode 1 again with the "b" level: no power sequence, driven state;
    // the 50 s since are credited to it.
    info.run.effTime = 100;
    info.run.updateTime = kWallStart - 50;
    sim.clear_requests();
    ASSERT_EQ(qv_set_pifoc_mode(si, 1, 1), NO_ERROR);
    EXPECT_EQ(names(), std::vector<std::string>{"PIFOC_LEVEL"});
    EXPECT_EQ(info.run.state, 1);
    // At the "b" level the 50 s are added: 100 + 50 = 150, and the info file is saved.
    EXPECT_EQ(info.run.effTime, 150);
    EXPECT_EQ(folder.info(), "150 1300000000 0\r\n");

    // Board software 3 never switches the type.
    si->instrBdVersion = 3;
    sim.clear_requests();
    ASSERT_EQ(qv_set_pifoc_mode(si, 2, 0), NO_ERROR);
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_EQ(si->instr.pifocMode, 1);
}

TEST_F(PifocOnBoard, SetUpFromEachStart) {
    const struct {
        const char* what;
        const char* file;  // null: none
        bool comp;
        bool cook;
        int64_t effTime;
        // effTime 1 marks a fresh start; 0 means effTime only has to fall within [1,1000).
        int64_t updateTime;
    } cases[] = {
        {"no file, compensation, cooked", nullptr, true, true, 1, kWallStart},
        {"bad file, no compensation, cook skipped", "x y\n", false, false, 1, kWallStart},
        {"good file, compensation, cook skipped", "1000 1299999000 -2000000\n", true, false, 0, kWallStart},
        {"good file, no compensation, cooked", "1000 1299999000\n", false, true, 0, kWallStart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Globals are reset so each case is the process's first set-up.
        kelm::reset_pifoc_globals_for_test();
        qv_set_pifoc_cook_enabled(c.cook);
        std::filesystem::remove(folder.info_path());
        std::filesystem::remove(folder.log_path());
        if (c.file != nullptr) folder.write_info(c.file);
        info = pifoc_test::typical_pifoc();
        set_[1].hdr.compFilter = c.comp ? 3 : 0;
        set_[1].hdr.adcMid = 50000;
        set_[1].hdr.grabSkip = 0;
        // Version 6 keeps the deglitch out of these cases.
        si->instrBdVersion = 6;  // no deglitch here
        sim.clear_requests();
        const int64_t wall = clock_.wall_time();
        CaptureMessages messages;
        ASSERT_EQ(qv_init_pifoc(si), NO_ERROR) << messages.text();
        EXPECT_EQ(si->link.boardHasPifocComp, c.comp ? 1 : 0);
        EXPECT_EQ(info.run.ageingOff, 0);
        EXPECT_EQ(info.run.bOffset, kBOffset);
        EXPECT_EQ(info.run.uOffset, kUOffset) << "the \"u\" ramp after the first \"b\" ramp";
        EXPECT_EQ(info.run.levelKind, 1);
        EXPECT_EQ(info.run.level, kBOffset);
        EXPECT_EQ(info.run.state, 1);
        if (c.effTime != 0) {
            EXPECT_EQ(info.run.effTime, c.effTime) << "started afresh";
            EXPECT_EQ(info.run.updateTime, wall);
        } else {
            // A file with effTime 1000 saved 1000 s earlier comes back lower after the rest, but
            // not below 1.
            EXPECT_LT(info.run.effTime, 1000) << "rested since";
            EXPECT_GE(info.run.effTime, 1);
            EXPECT_EQ(info.run.updateTime, wall);
        }
        // The cook's 50000 and 10000, its return to the "b" level, then the set-up's own "b"
        // level.
        const std::vector<uint16_t> cook_levels{50000, 10000, kBOffset, kBOffset};
        EXPECT_EQ(levels(), c.cook ? cook_levels : std::vector<uint16_t>{kBOffset});
        EXPECT_EQ(info.run.cooked, c.cook ? 1 : 0);
        EXPECT_EQ(messages.text().find("qv_init_pifoc: skipped pifoc cook\n") != std::string::npos, !c.cook);
        if (c.comp) {
            const double ua = info.run.leakage * QV_PIFOC_UA_PER_COUNT;
            char first[64];
            // The first line is built in the log's own format, with 0 in the measured column.
            std::snprintf(first, sizeof first, "%8d %7.4f   %1d ", 0, ua, 0);
            EXPECT_EQ(folder.log(), std::string(kHeader) + first + " " + kZeroScan + " " + date_of(wall) + "\r\n");
        } else {
            EXPECT_FALSE(std::filesystem::exists(folder.log_path()));
        }
        // A second set-up in the process keeps effTime and logs a reset.
        const int64_t known = info.run.effTime;
        ASSERT_EQ(qv_init_pifoc(si), NO_ERROR);
        EXPECT_EQ(info.run.effTime, known);
        if (c.comp) {
            EXPECT_EQ(folder.log().substr(folder.log().size() - 11), "### RESET\r\n");
        }
    }
}

TEST_F(PifocOnBoard, SetUpRefusalsAndAgeingOff) {
    si->ramps.set = nullptr;
    EXPECT_EQ(qv_init_pifoc(si), ERR_NO_RAMP_INFO);
    si->ramps.set = set_;
    // Only "u" ramps before any "b" ramp: nothing found.
    set_[1].hdr.polar = 'x';
    EXPECT_EQ(qv_init_pifoc(si), ERR_NO_RAMP_INFO);
    set_[1].hdr.polar = 'b';
    // No compensation, scale 1 and beta 0: no ageing model, no file.
    set_[1].hdr.compFilter = 0;
    // No compensation, scale 1 and beta 0 switch the ageing model off: effTime stays 0.
    info.scale = 1.0;
    info.beta = 0;
    sim.clear_requests();
    ASSERT_EQ(qv_init_pifoc(si), NO_ERROR);
    EXPECT_EQ(info.run.ageingOff, 1);
    EXPECT_EQ(info.run.effTime, 0);
    EXPECT_EQ(levels(), std::vector<uint16_t>{kBOffset});
}

TEST_F(PifocOnBoard, CookProgressAndAbort) {
    info.run.level = kBOffset;
    const uint64_t start = now_ms();
    ASSERT_EQ(qv_cook_pifoc(si, record_progress), NO_ERROR);
    // Twelve one-second steps, reported counting down.
    EXPECT_EQ(g_progress, (std::vector<int32_t>{12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    // 12 s plus the 131 ms settle of the final level change.
    EXPECT_EQ(now_ms() - start, 12'131u) << "twelve seconds, then settling";
    EXPECT_EQ(levels(), (std::vector<uint16_t>{50000, 10000, kBOffset}));
    EXPECT_EQ(info.run.cooked, 1);
    // Six abort questions are asked in all, as the message explains.
    EXPECT_EQ(g_abort_calls, 3 + 3) << "asked from the third step and from the fifth";

    // Aborted at the first question: the level is restored.
    const struct {
        int32_t at;
        std::vector<int32_t> progress;
    } aborts[] = {{1, {12, 11, 10}}, {4, {12, 11, 10, 9, 8, 7, 6, 5, 4, 3}}};
    for (const auto& a : aborts) {
        info.run.cooked = 0;
        g_progress.clear();
        g_abort_calls = 0;
        g_abort_at = a.at;
        sim.clear_requests();
        EXPECT_EQ(qv_cook_pifoc(si, record_progress), ERR_PELLAGOR_ABORTED);
        EXPECT_EQ(g_progress, a.progress);
        EXPECT_EQ(levels().back(), kBOffset);
        EXPECT_EQ(info.run.cooked, 0);
    }
}

TEST_F(PifocOnBoard, CookByRampAndByLevels) {
    info.run.level = kBOffset;
    ASSERT_EQ(qv_cook_pifoc_by_ramp(si, 2, record_progress), NO_ERROR);
    // 2600 ms gives three steps, 2, 1, 0, for each of the two runs.
    EXPECT_EQ(g_progress, (std::vector<int32_t>{2, 1, 0, 2, 1, 0})) << "2.6 s: three steps";
    int32_t starts = 0, aborts = 0;
    for (const std::string& n : names()) {
        starts += n == "RAMP_START" ? 1 : 0;
        aborts += n == "RAMP_ABORT" ? 1 : 0;
    }
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(aborts, 2);
    // The 25-um ramp is the one driven, loaded into slot 0.
    EXPECT_EQ(set_[2].instrSlot, 0) << "the 25-um ramp was loaded";
    EXPECT_EQ(levels(), (std::vector<uint16_t>{kBOffset, kBOffset}));
    EXPECT_EQ(info.run.cooked, 1);

    // Aborted after the first step.
    g_abort_at = 1;
    g_progress.clear();
    EXPECT_EQ(qv_cook_pifoc_by_ramp(si, 2, record_progress), ERR_PELLAGOR_ABORTED);
    EXPECT_EQ(g_progress, std::vector<int32_t>{2});

    // Without a 25-um ramp: the levels alternate.
    g_abort_at = 0;
    // With no 25-um ramp, the cook alternates levels 40000 and 20000 twice, then returns to "b". A
    // null progress callback is accepted.
    set_[2].hdr.scanLen = 30;
    sim.clear_requests();
    ASSERT_EQ(qv_cook_pifoc_by_ramp(si, 2, nullptr), NO_ERROR);
    EXPECT_EQ(levels(), (std::vector<uint16_t>{40000, 20000, 40000, 20000, kBOffset}));
}

TEST_F(PifocOnBoard, DeglitchPath) {
    ready_for_leakage();
    info.run.leakage = 0;
    kelm::pifoc_note_setup(kelm::pifoc_clock_seconds());
    PifocScanCurrents currents;
    currents.mid = 35000;
    script.push_currents(currents);
    script_leakage(0, std::vector<int32_t>(10, -1000));
    ASSERT_EQ(qv_pifoc_comp_deglitch(si, nullptr), NO_ERROR);
    // The deglitch selects ramp 1, the "b" ramp.
    EXPECT_EQ(si->ramps.inUse, 1);
    EXPECT_EQ(script.comp_loads(), (std::vector<std::vector<uint8_t>>{{0, 0, 0, 2, 0, 0, 0, 3}}));
    std::vector<std::string> order;
    for (const std::string& n : names()) {
        // Only the first PC_ADC_SET is kept, so the order check ignores the measurement's later
        // setting.
        if (n == "RAMP_COMPLETE" || n == "RAMP_COMP_LOAD" || n == "RAMP_START" || n == "RAMP_ABORT" ||
            n == "PC_RAMP_DONE" || n == "PC_READ" ||
            (n == "PC_ADC_SET" && std::find(order.begin(), order.end(), n) == order.end())) {
            order.push_back(n);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"RAMP_COMPLETE", "PC_ADC_SET", "RAMP_COMP_LOAD", "RAMP_START",
                                               "RAMP_ABORT", "PC_RAMP_DONE", "PC_READ"}));
    // One log line: the leakage measured, the scan's gain.
    EXPECT_NE(folder.log().find("   1    10 "), std::string::npos) << folder.log();

    set_[1].hdr.compFilter = 0;
    EXPECT_EQ(qv_pifoc_comp_deglitch(si, nullptr), ERR_RAMP_NOT_COMP);
    // With the "b" ramp's scan length moved to 12, no ramp is found. This error is returned even
    // though compensation is also off.
    set_[1].hdr.scanLen = 12;
    EXPECT_EQ(qv_pifoc_comp_deglitch(si, nullptr), ERR_NO_RAMP_INFO);
}

TEST_F(PifocOnBoard, SetUpRunsTheDeglitchOnOlderBoards) {
    qv_set_pifoc_cook_enabled(false);
    PifocScanCurrents currents;
    currents.mid = 35000;
    script.push_currents(currents);
    si->instrBdVersion = 5;
    CaptureMessages messages;
    ASSERT_EQ(qv_init_pifoc(si), NO_ERROR);
    // Board version 5 runs the deglitch inside the set-up: one compensation load and one
    // ramp-done.
    int32_t comp_loads = static_cast<int32_t>(script.comp_loads().size());
    EXPECT_EQ(comp_loads, 1);
    EXPECT_EQ(script.ramp_dones(), 1u);
    // Deglitching off, or its error reported and passed over.
    qv_set_pifoc_deglitch_enabled(false);
    ASSERT_EQ(qv_init_pifoc(si), NO_ERROR);
    EXPECT_EQ(script.comp_loads().size(), 1u);
    qv_set_pifoc_deglitch_enabled(true);
    set_[1].hdr.adcMid = 0;
    messages.clear();
    // With adcMid 0 the deglitch fails, yet the set-up succeeds and only reports the error.
    ASSERT_EQ(qv_init_pifoc(si), NO_ERROR);
    EXPECT_NE(messages.text().find("qv_init_pifoc: qv_pifoc_comp_deglitch error: ERR_INVALID_PARAM\n"),
              std::string::npos)
        << messages.text();
}

}  // namespace
