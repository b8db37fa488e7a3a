// The serial readouts of position instruments, written from what they
// answer: a Heidenhain encoder display, asked by the byte 0x02, and a
// Metronics readout, asked by the line "KEY 1\n". Each answers one line:
//   Heidenhain: the sign, then the position in mm right-aligned in 9
//               characters with 4 decimals ("+  12.3450"), then the line end;
//   Metronics:  the position with 4 decimals and its unit ("-0.5000 mm",
//               "1.0000 in"), then the line end.
// Replies are named "read" for faults aimed at them.
#pragma once

#include <cstdint>
#include <string>

#include "sim/serial/device_model.h"

namespace kelm::sim {

// What a readout does instead of a good reply.
enum class ReadoutFault {
    none,
    silence,     // no reply
    noLineEnd,   // 100 characters without a line end
    emptyLine,   // the line end alone
    nonAscii,    // a byte above 0x7F ahead of the reading
    noNumber,    // "ERROR" and the line end
    late,        // the reply after lateMs
};

struct ReadoutState {
    double positionMm = 0.0;
    bool inches = false;              // Metronics: the reading in inches
    std::string lineEnd = "\r\n";
    std::string text;                 // not empty: sent instead of the formatted reading
    ReadoutFault fault = ReadoutFault::none;
    uint32_t faultReplies = 0;        // replies the fault spoils (0: every one)
    uint32_t lateMs = 5000;
    uint32_t requests = 0;            // requests answered or spoilt
    uint32_t strayRequests = 0;       // lines that were no request
};

class ReadoutModel : public LineDevice {
public:
    ReadoutState& state() { return state_; }

protected:
    ReadoutModel(std::string request, bool metronics);
    std::string answer(std::string_view line, DeviceOutput& out) override;
    std::string request_name(std::string_view) const override { return "read"; }

private:
    std::string reading() const;
    std::string request_;
    bool metronics_;
    ReadoutState state_;
};

class HeidModel final : public ReadoutModel {
public:
    HeidModel() : ReadoutModel("\x02", false) {}
};

class MetronicsModel final : public ReadoutModel {
public:
    MetronicsModel() : ReadoutModel("KEY 1\n", true) {}
};

}  // namespace kelm::sim
