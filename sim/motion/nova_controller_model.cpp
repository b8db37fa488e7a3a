/*
 * Answers checksummed ASCII command lines for a simulated motion controller, keeping all of its
 * state in state_. answer checks a frame's checksum, records it, applies queued NAKs and lead-in
 * lines, then hands the text to command, which dispatches on the two-letter code and returns an
 * ACK, followed by a report line for queries. line appends the checksum and line ending; report
 * also applies the one-shot faults of a swapped code and a corrupted checksum. Moves end by
 * counted RS reads rather than by time; only FH results and tick's position reports go out through
 * DeviceOutput apart from the reply.
 */
#include "sim/motion/nova_controller_model.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace kelm::sim {

namespace {

// An axis field of 6 addresses every axis at once in for_axes.
constexpr int32_t kWireAll = 6;
// A move of exactly this count on the Z axis is treated as a search and ends on status 3 with
// zSearchError.
constexpr int32_t kZSearchCount = 0xFFFFFF;
constexpr uint16_t kJoystickStatus = 6;

// The decimal fields after the two-letter code.
std::vector<long> fields(std::string_view text) {
    std::vector<long> out;
    // Skips the code and reads whitespace-separated longs until the first non-number, so "MV 2
    // -500" gives {2, -500}; text shorter than two characters gives none.
    std::istringstream in{std::string(text.substr(std::min<size_t>(2, text.size())))};
    long v = 0;
    while (in >> v) out.push_back(v);
    return out;
}

std::string ack() { return std::string(1, kNovaSimAck); }

}  // namespace

char NovaControllerModel::checksum(std::string_view text) {
    unsigned sum = 0;
    for (unsigned char c : text) sum += c;
    // Only the low six bits of the byte sum survive, then bit 6 is set, so the result is always
    // 0x40..0x7F; "RS" sums to 165, 165 & 0x3F is 0x25, and 0x25 | 0x40 gives 'e'.
    return static_cast<char>((sum % 256 & 0x3F) | 0x40);
}

std::string NovaControllerModel::line(std::string_view text, bool crlf) {
    std::string out(text);
    out.push_back(checksum(text));
    out += crlf ? "\r\n" : "\r";
    return out;
}

std::string NovaControllerModel::report(std::string text) {
    NovaControllerState& s = state_;
    if (!s.otherCode.empty()) {
        // The swapped code is applied before line, so the checksum is computed over the replaced
        // text and stays valid; otherCode is used for one report only.
        text.replace(0, 2, s.otherCode.substr(0, 2));
        s.otherCode.clear();
    }
    std::string out = line(text, s.crlf);
    if (s.wrongChecksum > 0) {
        --s.wrongChecksum;
        // The checksum sits right after the text; flipping bit 0 turns 'e' into 'd', and each
        // report consumes one of wrongChecksum.
        out[text.size()] = static_cast<char>(out[text.size()] ^ 0x01);
    }
    return out;
}

std::string NovaControllerModel::status_line(bool errors) {
    std::string text = errors ? "RE" : "RS";
    for (NovaSimAxis& a : state_.axes) {
        uint16_t value = errors ? a.error : a.status;
        // Only RS counts reads down: with moveReads 3, reads one to three report 1 and the third
        // switches the axis, so the fourth reports endStatus.
        if (!errors && a.readsLeft > 0 && --a.readsLeft == 0) {
            // This read still sees the move; the next one its end.
            a.status = a.endStatus;
            a.error = a.endError;
        }
        text += ' ';
        text += std::to_string(value);
    }
    text += ' ';
    text += std::to_string(errors ? state_.controllerError : state_.controllerStatus);
    return text;
}

std::string NovaControllerModel::positions_line() const {
    std::string text = "RP";
    for (const NovaSimAxis& a : state_.axes) {
        text += ' ';
        text += std::to_string(a.position);
    }
    return text;
}

void NovaControllerModel::tick(DeviceOutput& out) {
    // Sent through line, not report, so position reports never carry the swapped code or bad
    // checksum.
    if (state_.positionReports) out.send(line(positions_line(), state_.crlf));
}

std::string NovaControllerModel::answer(std::string_view received, DeviceOutput& out) {
    NovaControllerState& s = state_;
    // Assumes one trailing character; the checksum must be the frame's last character.
    std::string_view frame = received.substr(0, received.size() - 1);  // the line feed
    if (frame.empty() || checksum(frame.substr(0, frame.size() - 1)) != frame.back()) {
        ++s.badFrames;
        return std::string(1, kNovaSimNak);
    }
    const std::string_view text = frame.substr(0, frame.size() - 1);
    // Recorded before the nakNext check, so refused commands still appear in commands.
    s.commands.emplace_back(text);
    if (s.nakNext > 0) {
        --s.nakNext;
        return std::string(1, kNovaSimNak);
    }
    std::string ahead;
    if (!s.beforeAck.empty()) {
        // beforeAck is cleared here even when the command is then refused, so a NAK consumes it.
        ahead = line(s.beforeAck, s.crlf);
        s.beforeAck.clear();
    }
    const std::string reply = command(text, out);
    return reply.empty() || reply[0] == kNovaSimNak ? reply : ahead + reply;
}

std::string NovaControllerModel::command(std::string_view text, DeviceOutput& out) {
    NovaControllerState& s = state_;
    const std::string code(text.substr(0, 2));
    const std::vector<long> f = fields(text);
    // A missing field reads as -1, which value below turns into 65535.
    auto arg = [&](size_t i) { return i < f.size() ? f[i] : -1; };
    // Each addressed axis (6: every axis) of the command's first field.
    auto for_axes = [&](auto&& apply) {
        const long axis = arg(0);
        // An axis outside 0..5 other than 6 matches nothing, and the command is still
        // acknowledged.
        for (int32_t i = 0; i < kNovaSimAxes; ++i) {
            if (axis == kWireAll || axis == i) apply(s.axes[static_cast<size_t>(i)]);
        }
    };
    const auto value = static_cast<uint16_t>(arg(1));
    if (code == "AA") for_axes([&](NovaSimAxis& a) { a.accel = value; });
    else if (code == "AR") for_axes([&](NovaSimAxis& a) { a.velocity = value; });
    else if (code == "AS") for_axes([&](NovaSimAxis& a) { a.ssRate = value; });
    else if (code == "MM") for_axes([&](NovaSimAxis& a) { a.mode = value; });
    else if (code == "AP") for_axes([&](NovaSimAxis& a) { a.posReport = value; });
    else if (code == "JE" || code == "JD") {
        const bool on = code == "JE";
        for_axes([&](NovaSimAxis& a) {
            a.joystick = on;
            // With joystickFollows unset the reported status stays as it was, unlike the joystick
            // flag.
            if (s.joystickFollows) a.status = on ? kJoystickStatus : kNovaSimStopped;
        });
    } else if (code == "PE" || code == "PD") {
        s.positionReports = code == "PE";
    } else if (code == "ST") {
        for_axes([&](NovaSimAxis& a) {
            // A move cut short keeps its current status rather than endStatus; only status 1
            // becomes stopped.
            a.readsLeft = 0;
            if (a.status == 1) a.status = kNovaSimStopped;
        });
    } else if (code == "MV") {
        const long axis = arg(0);
        // MV alone insists on exactly two fields and a real axis index.
        if (axis < 0 || axis >= kNovaSimAxes || f.size() != 2) return std::string(1, kNovaSimNak);
        NovaSimAxis& a = s.axes[static_cast<size_t>(axis)];
        const bool z_search = axis == s.zAxis && f[1] == kZSearchCount;
        a.status = 1;
        a.readsLeft = z_search ? s.zSearchReads : s.moveReads;
        a.endStatus = z_search ? 3 : kNovaSimStopped;
        a.endError = z_search ? s.zSearchError : 0;
        // The position jumps at once (absolute in mode 1, otherwise relative); a search or an axis
        // without a position keeps its value.
        if (!z_search && a.position != kNovaSimNoPosition) {
            a.position = a.mode == 1 ? static_cast<int32_t>(f[1]) : static_cast<int32_t>(a.position + f[1]);
        }
    } else if (code == "FH") {
        const long axis = arg(0);
        if (axis < 0 || axis >= kNovaSimAxes) return std::string(1, kNovaSimNak);
        switch (s.findHome) {
            case NovaFindHome::found_later:
                s.axes[static_cast<size_t>(axis)].homeFound = 1;
                s.axes[static_cast<size_t>(axis)].position = 0;
                // homeFound and position change now, before the delayed report arrives; the
                // command itself only returns the ACK.
                out.send_later(s.findHomeDelayMs, report("FH " + std::to_string(axis) + " 1 "));
                break;
            case NovaFindHome::not_found:
                out.send_later(s.findHomeDelayMs, report("FH " + std::to_string(axis) + " 0 "));
                break;
            case NovaFindHome::other_axis:
                out.send_later(s.findHomeDelayMs, report("FH " + std::to_string((axis + 1) % kNovaSimAxes) + " 1 "));
                break;
            case NovaFindHome::never: break;
        }
    } else if (code == "ZH") {
        s.zhCounters.push_back(static_cast<int32_t>(arg(0)));
        // Any non-zero zhAnswer leaves the Z axis untouched but is still reported.
        if (s.zhAnswer == 0 && s.zAxis >= 0 && s.zAxis < kNovaSimAxes) {
            NovaSimAxis& z = s.axes[static_cast<size_t>(s.zAxis)];
            z.homeFound = 1;
            z.status = kNovaSimStopped;
            z.error = 0;
        }
        return ack() + report("ZH " + std::to_string(s.zhAnswer) + " ");
    } else if (code == "RS" || code == "RE") {
        return ack() + report(status_line(code == "RE"));
    } else if (code == "RP") {
        return ack() + report(positions_line());
    } else if (code == "RR") {
        return ack() + report("RR " + std::to_string(s.fwMajor) + " " + std::to_string(s.fwMinor) + " ");
    } else if (code == "RC") {
        return ack() + report("RC " + s.configName + " " + std::to_string(s.configMajor) + " " +
                              std::to_string(s.configMinor) + " ");
    } else if (code == "HS" || code == "GC") {
        const long axis = arg(0);
        if (axis < 0 || axis >= kNovaSimAxes) return std::string(1, kNovaSimNak);
        const NovaSimAxis& a = s.axes[static_cast<size_t>(axis)];
        return ack() + report(code + " " + std::to_string(axis) + " " +
                              std::to_string(code == "HS" ? a.homeFound : a.config) + " ");
    } else if (code != "FE" && code != "FD" && code != "FK") {
        return std::string(1, kNovaSimNak);
    }
    return ack();
}

}  // namespace kelm::sim
