// A serial instrument board (type 1, 3, 6 or 7) as a serial device model.
// It frames, checks and answers packets from the board's own command tables
// (board_commands.h, never the library's): a request whose length byte is not the command's request
// length, whose checksum is wrong or whose code the board does not take is
// answered with a negative acknowledgement; a command whose response length
// is 0 with an acknowledgement; any other with its data answer.
//
// What a command does is a handler looked up by the command's name without
// the board prefix ("RAMP_LOAD"). Commands without a handler of their own
// keep named values: "X_SET" (or any acknowledged command "X") stores its
// parameters as value "X", and a query "X_READ" (or "X") answers the next
// of its scripted answers (BoardState::scripts) while there are any, then
// value "X", zero-padded. Later work adds commands with on().
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/board/board_commands.h"
#include "sim/board/board_state.h"
#include "sim/serial/device_model.h"

namespace kelm::sim {

// One request as the board decoded it.
struct BoardRequest {
    uint8_t code = 0;
    std::string base;              // name without prefix and "_CMD"; empty if unknown
    std::vector<uint8_t> params;   // between the code and the checksum
    std::vector<uint16_t> points;  // RAMP_DATA: the points that followed
    bool pointsSumOk = true;       // RAMP_DATA: their sum byte matched
    bool valid = false;            // length, checksum and code were right

    uint16_t u16(std::size_t at) const;
    uint32_t u32(std::size_t at) const;
    uint8_t u8(std::size_t at) const { return at < params.size() ? params[at] : 0; }
};

struct BoardReply {
    // raw: `values` is the whole body (first byte included), framed as it
    // is, whatever the command's answer length: for answers a board should
    // not give.
    enum class Kind { ack, nak, data, raw, none };
    Kind kind = Kind::ack;
    std::vector<uint8_t> values;  // data: the bytes after the echoed code

    static BoardReply ack() { return {Kind::ack, {}}; }
    static BoardReply nak() { return {Kind::nak, {}}; }
    static BoardReply none() { return {Kind::none, {}}; }
    static BoardReply data(std::vector<uint8_t> values) { return {Kind::data, std::move(values)}; }
    static BoardReply raw(std::vector<uint8_t> body) { return {Kind::raw, std::move(body)}; }
};

using BoardHandler = std::function<BoardReply(BoardState&, const BoardRequest&)>;

// Faults applied to the next answers; each count falls by one per answer
// it changes.
struct BoardFaults {
    uint32_t nak = 0;            // answer NAK without carrying out the command
    uint32_t badChecksum = 0;    // answer with a wrong checksum (command carried out)
    uint32_t wrongEcho = 0;      // data answers echo another code
    uint32_t badLength = 0;      // answer's length byte replaced by badLengthByte
    uint8_t badLengthByte = 0;
    std::vector<BoardEvent> eventsBeforeAnswer;  // sent ahead of the next answer
    // A board that hangs: it stops answering for good, from the first
    // request named `silentFrom` on (that one unanswered), or once it has
    // answered `silentAfter` more requests (0: not counted). What comes
    // after is still received and logged.
    std::string silentFrom;
    uint32_t silentAfter = 0;
    bool silent = false;  // set once it has stopped answering
};

class BoardModel final : public DeviceModel {
public:
    explicit BoardModel(int32_t board);

    // Each answer goes out as the reply to the command's name without the
    // board prefix ("RAMP_IDLE"; the code in decimal for an unknown one),
    // so serial faults can be aimed at it.
    void receive(std::span<const uint8_t> bytes, DeviceOutput& out) override;

    // Installs (or replaces) the handler of the command named `base`.
    void on(std::string_view base, BoardHandler handler);

    // Called after each request is carried out, before its answer goes
    // out, with what the board then holds: for a watcher that shows the
    // board's state outside the process (the simulated world's state file).
    void after_each_request(std::function<void(const BoardState&)> watcher) { watcher_ = std::move(watcher); }

    BoardState& state() { return state_; }
    BoardFaults& faults() { return faults_; }
    // Every request received, in order, valid or not.
    const std::vector<BoardRequest>& requests() const { return requests_; }
    void clear_requests() { requests_.clear(); }
    // Called with each request as it is received, before it is answered
    // (a call log kept outside the board).
    void on_request(std::function<void(const BoardRequest&)> observer) { observer_ = std::move(observer); }

    // [3][code][value][checksum]
    static std::string event_packet(BoardEvent event);

private:
    // Takes one whole request off the front of pending_; false while it is
    // still incomplete.
    bool take_request(BoardRequest& request);
    BoardReply carry_out(const BoardRequest& request);
    BoardReply stored_value(const BoardCommand& def, const BoardRequest& request);
    void send_answer(const BoardRequest& request, BoardReply answer, DeviceOutput& out);
    // Whether the board has stopped answering, counting `request` in.
    bool goes_silent(const BoardRequest& request);

    BoardState state_;
    BoardFaults faults_;
    std::vector<uint8_t> pending_;
    std::vector<BoardRequest> requests_;
    std::vector<std::pair<std::string, BoardHandler>> handlers_;
    std::function<void(const BoardRequest&)> observer_;
    std::function<void(const BoardState&)> watcher_;
};

// Installs the handlers of the standard commands (ramps, I/O registers,
// moving accessories); the constructor calls it.
void install_standard_board_handlers(BoardModel& model);
// Board 7's interferometer laser: READ_VEX_LOCKEDP answers value
// "READ_VEX_LOCKEDP" (1, locked, at start), READ_VEX_MEASERR value
// "READ_VEX_MEASERR" (0 at start), which RESET_VEX clears.
void install_vex_handlers(BoardModel& model);

}  // namespace kelm::sim
