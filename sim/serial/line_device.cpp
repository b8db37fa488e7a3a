/*
 * Splits received bytes into terminated requests, optionally echoing them, and passes each
 * complete one to answer, replying under its name with the terminator and trailer stripped.
 */
#include "sim/serial/device_model.h"

namespace kelm::sim {

void LineDevice::receive(std::span<const uint8_t> bytes, DeviceOutput& out) {
    const std::string_view chunk(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (echo_) out.send(std::string(chunk));
    pending_.append(chunk);
    for (;;) {
        if (terminator_.empty()) return;
        const std::size_t at = pending_.find(terminator_);
        if (at == std::string::npos) return;
        // With terminator "\r" and trailer_ 2, "ID\rAB" ends at 5, so a request waits until both
        // trailing bytes arrive.
        const std::size_t end = at + terminator_.size() + trailer_;
        if (pending_.size() < end) return;
        const std::string line = pending_.substr(0, end);
        pending_.erase(0, end);
        std::string reply = answer(line, out);
        out.reply(request_name(line), std::move(reply));
    }
}

std::string LineDevice::request_name(std::string_view line) const {
    return std::string(line.substr(0, line.size() - terminator_.size() - trailer_));
}

}  // namespace kelm::sim
