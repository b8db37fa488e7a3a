// What a simulated instrument board keeps: ramp slots and the upload in
// progress, named values (EEPROM identity, supply readings, error bytes,
// software version, anything a *_SET command stores), I/O registers, and
// accessories that take a few polls to reach a new position.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelm::sim {

struct BoardRampSlot {
    bool loaded = false;
    uint8_t rampID = 0xFF;
    uint8_t polar = 0;
    uint16_t nPoints = 0;
    uint16_t offset = 0;
    uint16_t trigStartAddr = 0;
    uint16_t trigEndAddr = 0;
    uint16_t updateRate = 0;
    std::vector<uint16_t> points;
};

// A part that moves on command and reports its position: a move sets the
// target, and each poll after it counts down until the part gets there.
struct BoardAccessory {
    uint8_t position = 0;
    uint8_t target = 0;
    uint32_t pollsLeft = 0;
    uint32_t moves = 0;
};

// A board event: code and value byte.
struct BoardEvent {
    uint8_t code = 0;
    uint8_t value = 0;
};

// settlePolls for a part that never gets there.
inline constexpr uint32_t kNeverSettles = UINT32_MAX;

// What the board does with one RAMP_DATA request instead of its usual answer.
struct RampDataFault {
    enum class Kind : uint8_t { silent, nak, status };
    Kind kind = Kind::silent;  // silent, nak: the block is not taken
    uint8_t status = 0;        // status: the block is taken and this byte answered
};

struct BoardState {
    int32_t board = 0;

    std::vector<BoardRampSlot> slots;        // 12 on boards 1 and 7, 4 on 3 and 6
    std::optional<uint8_t> uploadSlot;       // RAMP_LOAD seen, RAMP_COMPLETE not yet
    BoardRampSlot upload;
    int32_t runningSlot = -1;                // slot of the last RAMP_START
    uint32_t rampStarts = 0;
    // Faults by the number of the RAMP_DATA request since the last
    // RAMP_LOAD (0 first; a resend counts as a request of its own).
    std::map<uint32_t, RampDataFault> rampDataFaults;
    uint32_t rampDataRequests = 0;
    uint32_t rampBusyPolls = 0;              // RAMP_IDLE answers busy this often after a start (kNeverSettles: always)
    uint32_t busyPollsLeft = 0;
    bool rampAborted = false;
    // A wave-monitor instrument's board: the monitor holds and plays the
    // ramps, so RAMP_START takes any slot of the board, loaded or not.
    bool monitorPlaysRamps = false;

    // Values by command name without the board prefix and "_SET"/"_READ":
    // "EE_SERIAL", "SYSERR", "POWER_CHK", "ADC_P12", "SW_VERSION", "LLC"...
    std::map<std::string, std::vector<uint8_t>, std::less<>> values;

    // Answers of a query taken in turn before its named value, for a board
    // whose answers change (a fault that clears, a supply that recovers):
    // "PZT_CHK" answers each scripted answer once, then its value again.
    std::map<std::string, std::deque<std::vector<uint8_t>>, std::less<>> scripts;

    std::array<uint8_t, 2048> io{};          // registers 4096 to 6143

    std::map<std::string, BoardAccessory, std::less<>> accessories;
    uint32_t settlePolls = 3;                // polls an accessory move takes (kNeverSettles: never ends)

    // Events a handler raises, sent after its answer (move reports).
    std::vector<BoardEvent> eventsAfterAnswer;

    void set_value(const std::string& name, std::vector<uint8_t> bytes) { values[name] = std::move(bytes); }
    void script(const std::string& name, std::deque<std::vector<uint8_t>> answers) {
        scripts[name] = std::move(answers);
    }
    uint8_t value_byte(const std::string& name) const {
        auto it = values.find(name);
        return it == values.end() || it->second.empty() ? 0 : it->second[0];
    }
};

}  // namespace kelm::sim
