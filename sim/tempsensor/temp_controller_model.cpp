/*
 * Turns the serial byte stream into requests and answers them from a shared state. receive appends
 * the bytes to pending_ and takes whole requests off its front until one is incomplete. Each
 * request is found by its EOT and four-character address, then handled as a write when STX follows
 * the address, and as a read otherwise. The fault counters in the state are used up one per
 * request, and every accepted write and read is recorded for tests to inspect.
 */
#include "sim/tempsensor/temp_controller_model.h"

namespace kelm::sim {

namespace {

constexpr std::string_view k_address = "0011";

}  // namespace

uint8_t TempControllerModel::bcc(std::string_view text) {
    uint8_t x = 0;
    // Example: for "AB", 0x41 ^ 0x42 = 0x03, and XOR with ETX (3) gives 0x00.
    for (char c : text) x ^= static_cast<uint8_t>(c);
    return static_cast<uint8_t>(x ^ static_cast<uint8_t>(kTcEtx));
}

void TempControllerModel::receive(std::span<const uint8_t> bytes, DeviceOutput& out) {
    pending_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Repeats because one chunk of bytes can hold several requests.
    while (take_request(out)) {
    }
}

bool TempControllerModel::take_request(DeviceOutput& out) {
    // Bytes before an EOT belong to no request.
    const std::size_t eot = pending_.find(kTcEot);
    // With no EOT, every buffered byte is discarded. Bytes after an EOT are kept, even when they
    // form only part of a request.
    if (eot == std::string::npos) {
        pending_.clear();
        return false;
    }
    pending_.erase(0, eot);
    // At least the EOT, the address and one more byte are needed to tell a write from a read;
    // otherwise the request waits for more bytes.
    if (pending_.size() < 1 + k_address.size() + 1) return false;
    const bool ours = pending_.compare(1, k_address.size(), k_address) == 0;
    const std::size_t body = 1 + k_address.size();
    TempControllerState& s = state_;

    if (pending_[body] == kTcStx) {
        const std::size_t etx = pending_.find(kTcEtx, body + 1);
        // The BCC byte after ETX must also have arrived.
        if (etx == std::string::npos || pending_.size() < etx + 2) return false;
        const std::string text = pending_.substr(body + 1, etx - body - 1);
        const uint8_t sent = static_cast<uint8_t>(pending_[etx + 1]);
        pending_.erase(0, etx + 2);
        // A request for another address is consumed whole and gets no reply.
        if (!ours) return true;
        // Fewer than two characters cannot hold a mnemonic, so such a write is refused like one
        // with a bad BCC.
        if (sent != bcc(text) || text.size() < 2) {
            ++s.badRequests;
            out.reply(text, std::string(1, kTcNak));
            return true;
        }
        s.writes.push_back(text);
        if (s.nakWrites > 0) {
            --s.nakWrites;
            out.reply(text, std::string(1, kTcNak));
            return true;
        }
        // Example: "IM0002." stores "0002." under "IM". A later write to the same mnemonic
        // replaces it.
        s.values[text.substr(0, 2)] = text.substr(2);
        out.reply(text, std::string(1, kTcAck));
        return true;
    }

    if (pending_.size() < body + 3) return false;
    const std::string mnemonic = pending_.substr(body, 2);
    // The three bytes after the address are consumed even when the third one is not ENQ.
    const bool framed = pending_[body + 2] == kTcEnq;
    pending_.erase(0, body + 3);
    if (!ours) return true;
    if (!framed) {
        ++s.badRequests;
        out.reply(mnemonic + "?", std::string(1, kTcNak));
        return true;
    }
    s.reads.push_back(mnemonic);
    std::string value;
    if (mnemonic == "EE") {
        value = s.errorStatus;
    } else if (auto it = s.values.find(mnemonic); it != s.values.end()) {
        value = it->second;
    } else {
        // An unknown mnemonic is answered with a single EOT, with no frame around it.
        out.reply(mnemonic + "?", std::string(1, kTcEot));
        return true;
    }
    std::string named = mnemonic;
    if (s.wrongEcho > 0) {
        --s.wrongEcho;
        // The answer never names the mnemonic that was read: "XX" becomes "YY", and any other
        // mnemonic becomes "XX".
        named = mnemonic == "XX" ? "YY" : "XX";
    }
    const std::string text = named + value;
    std::string reply(1, kTcStx);
    reply += text;
    reply.push_back(kTcEtx);
    reply.push_back(static_cast<char>(bcc(text)));
    out.reply(mnemonic + "?", std::move(reply));
    return true;
}

}  // namespace kelm::sim
