/*
 * Turns the bytes the port delivers into requests, then logs, checks and answers each one.
 * receive() buffers bytes in pending_ and take_request() cuts whole packets off its front.
 * goes_silent() and the NAK fault may suppress or replace an answer; otherwise carry_out() runs
 * the named handler or falls back to stored_value(). send_answer() frames the reply, with queued
 * events before and after it. The BoardFaults counts fall as answers use them up.
 */
#include "sim/board/board_model.h"

#include <algorithm>
#include <array>


namespace kelm::sim {

namespace {

constexpr std::size_t k_max_ramp_block = 512;

std::string_view without_suffix(std::string_view name, std::string_view suffix) {
    if (name.ends_with(suffix)) name.remove_suffix(suffix.size());
    return name;
}

// When given, `at` receives the offset in `out` where this frame starts, so a fault can later
// overwrite its length byte.
void append_framed(std::span<const uint8_t> body, std::string& out, std::size_t* at = nullptr) {
    if (at != nullptr) *at = out.size();
    out += board_frame(body);
}

}  // namespace

uint16_t BoardRequest::u16(std::size_t at) const {
    return at + 2 <= params.size() ? board_u16(params.data() + at) : 0;
}

uint32_t BoardRequest::u32(std::size_t at) const {
    return at + 4 <= params.size() ? board_u32(params.data() + at) : 0;
}

BoardModel::BoardModel(int32_t board) {
    state_.board = board;
    install_standard_board_handlers(*this);
}

// A handler for a name already present replaces the old one in place, so each name has at most one
// entry and lookups scan in order.
void BoardModel::on(std::string_view base, BoardHandler handler) {
    for (auto& [name, h] : handlers_) {
        if (name == base) {
            h = std::move(handler);
            return;
        }
    }
    handlers_.emplace_back(std::string(base), std::move(handler));
}

std::string BoardModel::event_packet(BoardEvent event) {
    std::string out;
    const uint8_t body[] = {event.code, event.value};
    append_framed(body, out);
    return out;
}

// A packet is [length][code][params...][checksum], and length counts the bytes after itself. For
// length 4 the packet spans 5 bytes, the checked body is the code plus two params, and the
// checksum is pending_[4]. A malformed but complete packet is still consumed and returned as
// invalid, so it gets a NAK.
bool BoardModel::take_request(BoardRequest& request) {
    request = BoardRequest{};
    if (pending_.empty()) return false;
    const std::size_t length = pending_[0];
    // The dropped byte still comes back as a request (code 0, invalid), so it is logged and
    // answered with a NAK.
    if (length == 0) {  // no packet starts with 0: drop the byte
        pending_.erase(pending_.begin());
        return true;
    }
    // Nothing is consumed here, so the same bytes are parsed again once more arrive.
    if (pending_.size() < 1 + length) return false;
    request.code = pending_[1];
    const BoardCommand* def = board_command(state_.board, request.code);
    const auto body = std::span<const uint8_t>(pending_).subspan(1, length - 1);
    request.valid = def != nullptr && !def->name.empty() && def->request != 0 && def->request == length &&
                    board_sum(body) == pending_[length];
    if (def != nullptr) request.base = std::string(def->name);
    if (length >= 2) request.params.assign(pending_.begin() + 2, pending_.begin() + static_cast<long>(length));
    std::size_t consumed = 1 + length;

    // RAMP_DATA: the points and their sum follow the count packet.
    if (request.valid && request.base == "RAMP_DATA") {
        const std::size_t count = request.u16(0);
        // An out-of-range count consumes only the count packet, and any point bytes behind it are
        // then read as packets of their own.
        if (count == 0 || count > k_max_ramp_block) {
            request.valid = false;
        } else {
            // For count 3 this needs six point bytes and one sum byte after the count packet.
            // Returning false before the erase means the count packet itself is parsed again next
            // time.
            const std::size_t total = consumed + 2 * count + 1;
            if (pending_.size() < total) return false;
            const auto data = std::span<const uint8_t>(pending_).subspan(consumed, 2 * count);
            for (std::size_t i = 0; i < count; ++i) request.points.push_back(board_u16(&data[2 * i]));
            request.pointsSumOk = board_sum(data) == pending_[total - 1];
            consumed = total;
        }
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(consumed));
    return true;
}

// Commands with no answer bytes store their params under the name minus "_SET" and are
// acknowledged. Queries strip "_READ" and answer the next scripted entry, removing it, before
// falling back to the stored value. With no stored value they answer an empty one, which
// send_answer pads with zeros.
BoardReply BoardModel::stored_value(const BoardCommand& def, const BoardRequest& request) {
    const std::string_view base = def.name;
    if (def.answer == 0) {
        state_.values[std::string(without_suffix(base, "_SET"))] = request.params;
        return BoardReply::ack();
    }
    const std::string_view name = without_suffix(base, "_READ");
    if (auto script = state_.scripts.find(name); script != state_.scripts.end() && !script->second.empty()) {
        std::vector<uint8_t> next = std::move(script->second.front());
        script->second.pop_front();
        return BoardReply::data(std::move(next));
    }
    auto it = state_.values.find(name);
    return BoardReply::data(it != state_.values.end() ? it->second : std::vector<uint8_t>{});
}

// Invalid requests never reach a handler, and a valid one always has a command definition, so the
// dereference below holds. A handler matched by exact base name wins over the stored-value
// fallback.
BoardReply BoardModel::carry_out(const BoardRequest& request) {
    if (!request.valid) return BoardReply::nak();
    for (auto& [name, handler] : handlers_) {
        if (name == request.base) return handler(state_, request);
    }
    return stored_value(*board_command(state_.board, request.code), request);
}

// A none answer returns before anything is sent, so both queued event lists wait for the next
// answer. Data answers echo the code and are cut or zero-padded to the command's answer length
// minus 2; answer length 6 gives four value bytes. The checksum and length faults apply to every
// kind, the echo fault only to data.
void BoardModel::send_answer(const BoardRequest& request, BoardReply answer, DeviceOutput& out) {
    if (answer.kind == BoardReply::Kind::none) return;
    for (const BoardEvent& e : faults_.eventsBeforeAnswer) out.send(event_packet(e));
    faults_.eventsBeforeAnswer.clear();

    std::vector<uint8_t> body;
    switch (answer.kind) {
        case BoardReply::Kind::ack: body = {kBoardAck}; break;
        case BoardReply::Kind::nak: body = {kBoardNak}; break;
        case BoardReply::Kind::raw: body = std::move(answer.values); break;
        default: {
            const BoardCommand* def = board_command(state_.board, request.code);
            uint8_t echo = request.code;
            if (faults_.wrongEcho > 0) {
                --faults_.wrongEcho;
                echo = static_cast<uint8_t>(request.code + 1);
            }
            body.push_back(echo);
            answer.values.resize(def->answer >= 2 ? def->answer - 2u : 0u, 0);
            body.insert(body.end(), answer.values.begin(), answer.values.end());
            break;
        }
    }
    std::string reply;
    std::size_t at = 0;
    append_framed(body, reply, &at);
    if (faults_.badChecksum > 0) {
        --faults_.badChecksum;
        reply.back() = static_cast<char>(~static_cast<uint8_t>(reply.back()));
    }
    if (faults_.badLength > 0) {
        --faults_.badLength;
        reply[at] = static_cast<char>(faults_.badLengthByte);
    }
    out.reply(request.base.empty() ? std::to_string(request.code) : request.base, std::move(reply));
    // Reports the command caused (a move that ended) follow its answer.
    for (const BoardEvent& e : state_.eventsAfterAnswer) out.send(event_packet(e));
    state_.eventsAfterAnswer.clear();
}

// A request named silentFrom goes unanswered itself, and because silent stays set, every later
// request is only logged.
bool BoardModel::goes_silent(const BoardRequest& request) {
    if (faults_.silent) return true;
    if (!faults_.silentFrom.empty() && request.base == faults_.silentFrom) return faults_.silent = true;
    // The last request counted is still answered; silence starts after it.
    if (faults_.silentAfter > 0 && --faults_.silentAfter == 0) faults_.silent = true;
    return false;
}

// Each request is logged and passed to the observer even while the board is silent, and a silent
// board leaves the NAK count untouched. The NAK fault takes precedence over carrying the command
// out.
void BoardModel::receive(std::span<const uint8_t> bytes, DeviceOutput& out) {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    BoardRequest request;
    while (take_request(request)) {
        requests_.push_back(request);
        if (observer_) observer_(request);
        if (goes_silent(request)) continue;
        BoardReply answer;
        if (faults_.nak > 0) {
            --faults_.nak;
            answer = BoardReply::nak();
        } else {
            answer = carry_out(request);
        }
        // Before the answer: whoever has the answer finds what the watcher keeps up to date.
        if (watcher_) watcher_(state_);
        send_answer(request, std::move(answer), out);
    }
}

}  // namespace kelm::sim
