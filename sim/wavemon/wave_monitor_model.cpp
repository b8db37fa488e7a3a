/*
 * Plays a wave monitor on a serial line. answer takes one command line with its terminator and
 * logs the command in the state. It returns the reply bytes, data first and then an ack byte, or a
 * lone nak for an unknown or malformed command. Its behaviour comes from the shared
 * WaveMonitorState: laser delay, queued status words, calibration block and block data. The free
 * helpers build the 40-byte calibration block, patch the status words and make a nak reply of a
 * given data length.
 */
#include "sim/wavemon/wave_monitor_model.h"

#include <algorithm>
#include <bit>
#include <charconv>

namespace kelm::sim {

namespace {

// Little-endian: 0x12345678 goes out as the bytes 78 56 34 12.
void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
}

bool parse_int(std::string_view text, int32_t& v) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    return r.ec == std::errc{} && r.ptr == text.data() + text.size();
}

std::string ack(std::string reply) {
    reply.push_back(static_cast<char>(kWmAck));
    return reply;
}

// Writes the float's bit pattern little-endian, in the same byte order as put32.
void put_float(uint8_t* at, float v) {
    const auto bits = std::bit_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>((bits >> (8 * i)) & 0xFFu);
}

}  // namespace

// Layout: four ADC gains at bytes 0-15, system gain at 16-19, four 16-bit offsets low byte first
// at 20-27, three phase offsets at 28-39.
std::array<uint8_t, 40> wm_cal_bytes(const WmCalBlock& block) {
    std::array<uint8_t, 40> out{};
    for (size_t i = 0; i < 4; ++i) put_float(&out[4 * i], block.adcGain[i]);
    put_float(&out[16], block.sysGain);
    for (size_t i = 0; i < 4; ++i) {
        out[20 + 2 * i] = static_cast<uint8_t>(block.adcOffset[i] & 0xFFu);
        out[21 + 2 * i] = static_cast<uint8_t>(block.adcOffset[i] >> 8);
    }
    for (size_t i = 0; i < 3; ++i) put_float(&out[28 + 4 * i], block.phaseOffset[i]);
    return out;
}

// Only words 3-6 and 8 are overwritten; words 0-2 and 7 keep their values. The float words hold
// their raw bits.
void wm_set_status_words(std::array<int32_t, 9>& ms, const WmStatusWords& words) {
    ms[3] = std::bit_cast<int32_t>(words.maxRange);
    ms[4] = std::bit_cast<int32_t>(words.minRate);
    ms[5] = std::bit_cast<int32_t>(words.maxRate);
    ms[6] = static_cast<int32_t>(words.calAge);
    ms[8] = static_cast<int32_t>(words.flags);
}

// Zero data bytes followed by the nak, so the reply is as long as a good answer and can replace
// one.
ReplyFault wm_nak_reply(std::size_t dataBytes) {
    std::string reply(dataBytes, '\0');
    reply.push_back(static_cast<char>(kWmNak));
    return ReplyFault::replace(std::move(reply));
}

std::string WaveMonitorModel::answer(std::string_view line, DeviceOutput&) {
    WaveMonitorState& s = state_;
    // Drops the line's last character, the terminator, so commands compare and are logged without
    // it.
    const std::string_view cmd = line.substr(0, line.size() - 1);
    s.commands.emplace_back(cmd);
    std::string reply;
    if (cmd == "LO?") {
        // While the laser lags the wanted state, each poll counts down, and kWmLaserNever keeps it
        // from ever switching. With laserPolls 2 after LO=1, the first LO? counts down to 1 and
        // reports off; the second reaches 0 and reports on.
        if (s.laserOn != s.laserWanted && s.laserPollsLeft != kWmLaserNever) {
            if (s.laserPollsLeft > 0) --s.laserPollsLeft;
            if (s.laserPollsLeft == 0) s.laserOn = s.laserWanted;
        }
        // Bit 15 is set when the laser is on, OR'd into statusOtherBits.
        put32(reply, s.statusOtherBits | (s.laserOn ? 1u << 15 : 0u));
        return ack(reply);
    }
    if (cmd == "LO=1" || cmd == "LO=0") {
        s.laserWanted = cmd == "LO=1";
        s.laserPollsLeft = s.laserPolls;
        // With zero polls the change shows at once, on the next LO?.
        if (s.laserPolls == 0) s.laserOn = s.laserWanted;
        return std::string(1, static_cast<char>(kWmAck));
    }
    if (cmd == "MS?") {
        // Each MS? takes one queued answer; once the queue is empty, the last words set keep being
        // reported.
        if (!s.msAnswers.empty()) {
            wm_set_status_words(s.ms, s.msAnswers.front());
            s.msAnswers.pop_front();
        }
        for (int32_t v : s.ms) put32(reply, static_cast<uint32_t>(v));
        return ack(reply);
    }
    if (cmd == "CC?") {
        // The short answer is the system gain alone, bytes 16-19 of the block.
        const size_t from = s.ccBytes == 4 ? 16 : 0;
        // Capped by what lies after the start: with ccBytes 4 the reply is bytes 16-19; a count
        // above the block size gives the whole block.
        const size_t bytes = std::min<size_t>(s.ccBytes, s.cc.size() - from);
        reply.assign(reinterpret_cast<const char*>(s.cc.data()) + from, bytes);
        return ack(reply);
    }
    if (cmd.starts_with("CL=") || cmd.starts_with("SS=")) {
        (cmd[0] == 'C' ? s.lastCl : s.lastSs) = std::string(cmd.substr(3));
        return std::string(1, static_cast<char>(kWmAck));
    }
    if (cmd.starts_with("RR=")) {
        const std::string_view args = cmd.substr(3);
        const auto comma = args.find(',');
        int32_t a = 0;
        int32_t b = 0;
        if (comma == std::string_view::npos || !parse_int(args.substr(0, comma), a) ||
            !parse_int(args.substr(comma + 1), b)) {
            return std::string(1, static_cast<char>(kWmNak));
        }
        // A preset rr answer overrides the echoed pair; without one, RR=5,-7 replies with 5 and
        // -7.
        const auto values = s.rr.value_or(std::array<int32_t, 2>{a, b});
        put32(reply, static_cast<uint32_t>(values[0]));
        put32(reply, static_cast<uint32_t>(values[1]));
        return ack(reply);
    }
    if (cmd == "BK?") {
        // By default the count is the number of whole items in the block, e.g. 10 bytes of 4-byte
        // items gives 2, and an item size of 0 gives 0. A preset blockCount overrides it.
        const uint32_t items = s.blockItemSize == 0 ? 0 : static_cast<uint32_t>(s.block.size() / s.blockItemSize);
        put32(reply, static_cast<uint32_t>(s.blockCount.value_or(static_cast<int32_t>(items))));
        reply.append(reinterpret_cast<const char*>(s.block.data()), s.block.size());
        return ack(reply);
    }
    // An unknown command gets a lone nak with no data.
    return std::string(1, static_cast<char>(kWmNak));
}

}  // namespace kelm::sim
