// A simulated wave monitor: text commands up to a carriage return, binary
// answers. Written from the wave monitor link as the library expects it:
//   "LO?"      status word (4 bytes, bit 15 = laser on) + ACK
//   "LO=1/0"   ACK; the laser bit follows after `laserPolls` status polls
//   "MS?"      nine 32-bit values (36 bytes) + ACK; a status queued for the
//              answer (`msAnswers`) first sets words 3 to 6 and the flag
//              word 8, which later answers keep
//   "CC?"      `ccBytes` bytes of the calibration block `cc` + ACK: 40, the
//              block (ADC gains A-D, system gain, ADC offsets A-D, phase
//              offsets), or 4, the system gain alone (bytes 16-19)
//   "CL=n"     ACK, n kept;  "SS=x" ACK, x kept
//   "RR=a,b"   two 32-bit values (`rr`, or a and b when not preset) + ACK
//   "BK?"      a counted block: item count (4 bytes), count × itemSize
//              bytes, ACK: the test command of counted answers
// Anything else is answered with NAK. Values are little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "sim/serial/device_model.h"
#include "sim/serial/serial_simulator.h"

namespace kelm::sim {

inline constexpr uint8_t kWmAck = 0x06;
inline constexpr uint8_t kWmNak = 0x15;
inline constexpr uint32_t kWmLaserNever = UINT32_MAX;

// What one "MS?" answer reports in words 3 to 6 and the flag word 8.
struct WmStatusWords {
    float maxRange = 0;     // word 3: largest tuning range (millions)
    float minRate = 0;      // word 4: slowest tuning rate (millions)
    float maxRate = 0;      // word 5: fastest tuning rate (millions)
    uint32_t calAge = 0;    // word 6: seconds since the monitor's calibration
    uint32_t flags = 0;     // word 8: bit 0 calibrated, bits 28-31 the kind
};

// The calibration block "CC?" answers with.
struct WmCalBlock {
    std::array<float, 4> adcGain{};
    float sysGain = 0;
    std::array<uint16_t, 4> adcOffset{};
    std::array<float, 3> phaseOffset{};
};

// The 40 bytes of `block`, little-endian.
std::array<uint8_t, 40> wm_cal_bytes(const WmCalBlock& block);
// Sets words 3 to 6 and 8 of a status answer.
void wm_set_status_words(std::array<int32_t, 9>& ms, const WmStatusWords& words);
// A fault for an aimed reply: `dataBytes` zero bytes ended by NAK instead
// of ACK, as the monitor refuses a query.
ReplyFault wm_nak_reply(std::size_t dataBytes);

struct WaveMonitorState {
    bool laserOn = false;
    bool laserWanted = false;
    uint32_t laserPolls = 2;       // status polls before the laser bit follows LO= (kWmLaserNever: never)
    uint32_t laserPollsLeft = 0;
    uint32_t statusOtherBits = 0;  // status bits besides bit 15
    std::array<int32_t, 9> ms{};
    std::deque<WmStatusWords> msAnswers;  // the next "MS?" answers' words, one each
    std::array<uint8_t, 40> cc{};
    uint32_t ccBytes = 40;                // bytes of the "CC?" answer, set by the test: 40 or 4
    std::optional<std::array<int32_t, 2>> rr;
    std::vector<uint8_t> block;    // BK? items, itemSize bytes each
    uint32_t blockItemSize = 4;
    std::optional<int32_t> blockCount;  // announced count (default: items in `block`)
    std::string lastCl;
    std::string lastSs;
    std::vector<std::string> commands;  // every command line, without CR
};

class WaveMonitorModel final : public LineDevice {
public:
    WaveMonitorModel() : LineDevice("\r") {}
    WaveMonitorState& state() { return state_; }

private:
    std::string answer(std::string_view line, DeviceOutput& out) override;
    WaveMonitorState state_;
};

}  // namespace kelm::sim
