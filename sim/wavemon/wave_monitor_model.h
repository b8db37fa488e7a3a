// A simulated wave monitor: text commands up to a carriage return, binary
// answers. Written from the wave monitor link as the library expects it:
//   "LO?"      status word (4 bytes, bit 15 = laser on) + ACK
//   "LO=1/0"   ACK; the laser bit follows after `laserPolls` status polls
//   "MS?"      nine 32-bit values (36 bytes) + ACK
//   "CC?"      the CC block: 40 bytes when bit 0 of its first word (the
//              flag word) is set, else that word alone (4 bytes) + ACK
//   "CL=n"     ACK, n kept;  "SS=x" ACK, x kept
//   "RR=a,b"   two 32-bit values (`rr`, or a and b when not preset) + ACK
//   "BK?"      a counted block: item count (4 bytes), count × itemSize
//              bytes, ACK: the test command of counted answers
// Anything else is answered with NAK. Values are little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/serial/device_model.h"

namespace kelm::sim {

inline constexpr uint8_t kWmAck = 0x06;
inline constexpr uint8_t kWmNak = 0x15;
inline constexpr uint32_t kWmLaserNever = UINT32_MAX;

struct WaveMonitorState {
    bool laserOn = false;
    bool laserWanted = false;
    uint32_t laserPolls = 2;       // status polls before the laser bit follows LO= (kWmLaserNever: never)
    uint32_t laserPollsLeft = 0;
    uint32_t statusOtherBits = 0;  // status bits besides bit 15
    std::array<int32_t, 9> ms{};
    std::array<uint8_t, 40> cc{};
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
