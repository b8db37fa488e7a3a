// An instrument in slot 0 on a simulated serial board: serial time on a
// line clock, the library's pauses on a virtual clock whose calendar starts
// at a known second, local time fixed to UTC, an empty ramps folder of its
// own, and the messages captured.
// The board's EEPROM holds the record's identity, so the switch-on's
// comparison passes unless a test changes one side.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "calibration/sb_release.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "instrument/inst_serial_common.h"
#include "platform/clock.h"
#include "platform/line_clock.h"
#include "seriallink/uz_link.h"
#include "sim/board/board_simulator.h"
#include "support/test_support.h"
#include "util/dev_table.h"
#include "util/dirs.h"

namespace family_test {

using Names = std::vector<std::string>;

inline Names operator+(Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What the common start sends.
inline const Names kStartCommands{"SYSERR",          "EE_SYSTEM_READ", "EE_CAMERA_READ",  "EE_LIGHT_READ",
                                  "EE_INSTRBD_READ", "EE_SERIAL_READ", "EE_SYSDATE_READ", "SW_VERSION"};

// A Wezen system type with a PIFOC.
inline constexpr int32_t kBellatrix = 7;

// Local time is UTC for the test's lifetime.
class UtcZone {
public:
    UtcZone() : tz_("TZ", "UTC0") { tzset(); }
    ~UtcZone() { tzset(); }
    UtcZone(const UtcZone&) = delete;
    UtcZone& operator=(const UtcZone&) = delete;

private:
    testing_support::ScopedEnv tz_;
};

// 2 Jan 1980 02:03:55 UTC.
inline constexpr std::time_t kWallStart = 315626635;

// An empty ramps folder for the test's lifetime; the board's ramps are
// cleared whatever it holds.
class RampsDir {
public:
    RampsDir() { kelm::reset_dirs_for_test(); }
    ~RampsDir() { kelm::reset_dirs_for_test(); }
    RampsDir(const RampsDir&) = delete;
    RampsDir& operator=(const RampsDir&) = delete;
    std::string file(const std::string& name) const { return dir_.file(name); }
    const std::string& path() const { return dir_.path(); }
    // What the ramp set prints when the folder holds no ramps.
    std::string no_ramps_lines() const {
        return "Ramp directory: " + dir_.path() + "\nChecking all files in ramp directory\nNo usable ramp data\nrr_get_ramp_info: ERR_NO_RAMP_INFO\n";
    }

private:
    testing_support::TempDir dir_;
    testing_support::ScopedEnv env_{"TQ_RAMPS_DIR", dir_.path().c_str()};
    testing_support::ScopedEnv keep_{"KEEP_RAMPS_LOADED_IN_INSTR", nullptr};
};

// A configuration folder of its own (TQ_CONFIG_DIR) for the test's
// lifetime: where Rigel's bad-pixel table is looked for.
class ConfigDir {
public:
    ConfigDir() { kelm::reset_dirs_for_test(); }
    ~ConfigDir() { kelm::reset_dirs_for_test(); }
    ConfigDir(const ConfigDir&) = delete;
    ConfigDir& operator=(const ConfigDir&) = delete;
    const std::string& path() const { return dir_.path(); }

private:
    testing_support::TempDir dir_;
    testing_support::ScopedEnv env_{"TQ_CONFIG_DIR", dir_.path().c_str()};
};

class SerialFamily {
public:
    explicit SerialFamily(int32_t board, int32_t system = 0) : sim(board) {
        EXPECT_EQ(dev_init_cntrl(false), NO_ERROR);
        si = &gl_sys_info[0];
        sb_release(si);
        si->instrBdType = board;
        si->systemType = system;
        si->calFilePath.set("test.cal");  // read from a calibration file: the ramp set needs one
        si->instrComm.set(sim.device_path());
        eeprom_matches_record();
    }
    ~SerialFamily() {
        if (sb_handle_is_open(si->link.boardPort)) (void)ur_closeUZ(&si->link.boardPort);
        sb_release(si);
    }
    SerialFamily(const SerialFamily&) = delete;
    SerialFamily& operator=(const SerialFamily&) = delete;

    // The board's EEPROM identity set to what the record says.
    void eeprom_matches_record() {
        const auto u8 = [](int32_t v) { return static_cast<uint8_t>(v); };
        const auto serial = static_cast<uint32_t>(si->serialNumber);
        const auto build = static_cast<uint16_t>(si->buildCode);
        sim.with_state([&](kelm::sim::BoardState& s) {
            s.set_value("EE_SYSTEM", {u8(si->systemType)});
            s.set_value("EE_INSTRBD", {u8(si->instrBdType)});
            s.set_value("EE_CAMERA", {u8(si->cameraType)});
            s.set_value("EE_LIGHT", {u8(si->lightType)});
            s.set_value("EE_SERIAL", {u8(serial >> 24), u8(serial >> 16), u8(serial >> 8), u8(serial)});
            s.set_value("EE_SYSDATE", {u8(build >> 8), u8(build)});
        });
    }
    void value(const std::string& name, std::vector<uint8_t> bytes) {
        sim.with_state([&](kelm::sim::BoardState& s) { s.set_value(name, std::move(bytes)); });
    }

    // The commands the board received, by name, since the last clear.
    std::vector<std::string> sent() {
        std::vector<std::string> out;
        for (const auto& r : sim.requests()) out.push_back(r.base);
        return out;
    }

    // The parameter bytes of each `base` command received.
    std::vector<std::vector<uint8_t>> params(const std::string& base) {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& r : sim.requests()) {
            if (r.base == base) out.push_back(r.params);
        }
        return out;
    }

    // "<what> at <seconds> <calendar text>\n" for the clock's time now.
    std::string time_line(const char* what) {
        const auto now = static_cast<int64_t>(clock.wall_time());
        char text[kInstCalendarTextSize];
        inst_calendar_text(now, text);
        return std::string(what) + " at " + std::to_string(now) + " " + text + "\n";
    }

    // The device table's polling thread may still wait on the clock when a
    // test ends: the line clock and the virtual clock outlive the board.
    plat::ScopedLineClock line_time;
    plat::VirtualClock clock{kWallStart};
    plat::ScopedClock use_clock{clock};
    UtcZone zone;
    RampsDir ramps;
    kelm::sim::BoardSimulator sim;
    SystemInfo* si = nullptr;
    testing_support::CaptureMessages messages;
};

}  // namespace family_test
