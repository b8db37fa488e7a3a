// A simulated temperature controller, written from the controller protocol
// as the library uses it. Requests start with EOT and the address "0011":
//   write: STX, mnemonic and value, ETX, BCC  -> ACK (NAK: bad BCC)
//   read:  mnemonic, ENQ                      -> STX, mnemonic and value, ETX, BCC;
//                                                EOT for a mnemonic it does not know
// BCC: exclusive-or of the bytes after STX up to and including ETX. A
// request to another address gets no answer. "EE" reads the error status.
// Parameter values persist for the simulator's life. Replies are named for
// faults by the text written ("IM0002.") or the mnemonic read with "?"
// ("IM?").
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/serial/device_model.h"

namespace kelm::sim {

inline constexpr char kTcEot = 4;
inline constexpr char kTcStx = 2;
inline constexpr char kTcEtx = 3;
inline constexpr char kTcEnq = 5;
inline constexpr char kTcAck = 6;
inline constexpr char kTcNak = 21;

struct TempControllerState {
    std::map<std::string, std::string, std::less<>> values;  // by mnemonic
    std::string errorStatus = "0000";                        // the value of "EE"
    uint32_t nakWrites = 0;     // the next writes are refused with NAK
    uint32_t wrongEcho = 0;     // the next read answers name another mnemonic
    std::vector<std::string> writes;  // texts written, in order
    std::vector<std::string> reads;   // mnemonics read, in order
    uint32_t badRequests = 0;   // requests refused for their BCC or framing
};

class TempControllerModel final : public DeviceModel {
public:
    void receive(std::span<const uint8_t> bytes, DeviceOutput& out) override;
    TempControllerState& state() { return state_; }

    // The block check of `text` followed by ETX.
    static uint8_t bcc(std::string_view text);

private:
    // Handles one whole request at the front of pending_; false while it is
    // incomplete.
    bool take_request(DeviceOutput& out);
    TempControllerState state_;
    std::string pending_;
};

}  // namespace kelm::sim
