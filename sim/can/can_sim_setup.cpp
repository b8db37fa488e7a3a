/*
 * Reads the simulator's set-up text into statements and writes one statement back as a line.
 * parse_can_setup cuts the text into lines and each line into words, and statement chooses the
 * action by the first word and checks every argument with the small parsers above it. The first
 * bad line stops parsing, and a config or error with no bridge earlier in the text counts as bad.
 * setup_line runs the other way, through a visitor with one writer per action type.
 */
#include "sim/can/can_sim_setup.h"

#include <charconv>
#include <cstdio>

namespace can_sim {

namespace {

constexpr uint32_t kNodeCount = 128;  // node IDs 0..127
// Between words; a carriage return too, so a file with CR LF line ends reads the same.
constexpr std::string_view kBlanks = " \t\r";

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t at = 0;
    while (at < line.size()) {
        const size_t start = line.find_first_not_of(kBlanks, at);
        if (start == std::string_view::npos) break;
        const size_t end = std::min(line.find_first_of(kBlanks, start), line.size());
        out.push_back(line.substr(start, end - start));
        at = end;
    }
    return out;
}

// A whole word as a decimal number of type T (within T's range), or in base 16.
template <typename T>
bool number(std::string_view word, T& out, int base = 10) {
    // from_chars refuses a leading '+', a "0x" prefix and, for an unsigned T, a '-', and it
    // reports a value outside T as an error, so "256" fails for uint8_t; the end check refuses
    // trailing characters such as "12a".
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out, base);
    return !word.empty() && ec == std::errc() && end == word.data() + word.size();
}

// Parts of `word` separated by `separator`; exactly `count` of them.
bool split(std::string_view word, char separator, size_t count, std::vector<std::string_view>& parts) {
    // Empty parts are kept, so "1..2.3" gives four parts, one of them empty, which number then
    // refuses; "1.2.3" gives three and fails the count.
    parts.clear();
    for (;;) {
        const size_t at = word.find(separator);
        parts.push_back(word.substr(0, at));
        if (at == std::string_view::npos) break;
        word.remove_prefix(at + 1);
    }
    return parts.size() == count;
}

bool ip_address(std::string_view word, std::array<uint8_t, 4>& ip) {
    std::vector<std::string_view> parts;
    if (!split(word, '.', 4, parts)) return false;
    for (size_t i = 0; i < 4; ++i) {
        if (!number(parts[i], ip[i])) return false;
    }
    return true;
}

bool mac_address(std::string_view word, std::array<uint8_t, 6>& mac) {
    std::vector<std::string_view> parts;
    if (!split(word, ':', 6, parts)) return false;
    for (size_t i = 0; i < 6; ++i) {
        // The length check refuses "A" and "00A" although from_chars would read them; hex digits
        // may be upper or lower case.
        if (parts[i].size() != 2 || !number(parts[i], mac[i], 16)) return false;
    }
    return true;
}

bool firmware(std::string_view word, SetupBridge& b) {
    std::vector<std::string_view> parts;
    return split(word, '.', 2, parts) && number(parts[0], b.fwMajor) && number(parts[1], b.fwMinor);
}

// 200 fits uint8_t but is refused, because node IDs stop at 127.
bool node_id(std::string_view word, uint8_t& id) { return number(word, id) && id < kNodeCount; }

bool flag(std::string_view word, bool& out) {
    if (word != "0" && word != "1") return false;
    out = word == "1";
    return true;
}

// One statement's words (the keyword first) into `action`; a message when
// they do not fit.
const char* statement(const std::vector<std::string_view>& w, SetupAction& action) {
    // w is never empty here, since the caller skips lines without words. action is written only
    // when every argument fits, so a non-null return leaves it as it was.
    const std::string_view key = w[0];
    const size_t n = w.size();
    if (key == "bridge") {
        SetupBridge b;
        // Without a firmware word the SetupBridge defaults (1.12) stay.
        if (n != 3 && n != 4) return "bridge <a.b.c.d> <hh:hh:hh:hh:hh:hh> [<major>.<minor>]";
        if (!ip_address(w[1], b.ip)) return "bad IP address";
        if (!mac_address(w[2], b.mac)) return "bad MAC address";
        if (n == 4 && !firmware(w[3], b)) return "bad firmware version";
        action = b;
    } else if (key == "config") {
        SetupConfig c;
        if (n != 3 || !node_id(w[1], c.node) || !number(w[2], c.bitRate)) return "config <node> <bit rate>";
        action = c;
    } else if (key == "error") {
        SetupError e;
        if (n != 3 || !number(w[1], e.number) || !number(w[2], e.resets) || e.resets < -1)
            return "error <number> <resets, -1 never>";
        action = e;
    } else if (key == "family") {
        SetupFamily f;
        if (n != 2 || !number(w[1], f.systemType)) return "family <system type>";
        action = f;
    } else if (key == "model") {
        SetupModel m;
        if (n != 3 || !node_id(w[1], m.node)) return "model <node> <model>";
        m.model = w[2];
        action = m;
    } else if (key == "node") {
        SetupNode d;
        if (n != 5 || !node_id(w[1], d.node) || !flag(w[2], d.present) || !flag(w[3], d.found) ||
            !number(w[4], d.operationalAfter) || d.operationalAfter < -1)
            return "node <node> <present 0/1> <found 0/1> <operational after, -1 never>";
        action = d;
    } else if (key == "preset") {
        if (n != 3) return "preset <key> <value>";
        action = SetupPreset{std::string(w[1]), std::string(w[2])};
    } else if (key == "fail") {
        SetupFail f;
        // w[1] exists only when there are five words, so the name is taken before the check and
        // left empty otherwise.
        f.exportName = n == 5 ? w[1] : std::string_view{};
        if (n != 5 || !number(w[2], f.skip) || !number(w[3], f.status) || !number(w[4], f.count))
            return "fail <export> <skip> <status> <count>";
        action = f;
    } else {
        return "unknown statement";
    }
    return nullptr;
}

// Two upper-case hex digits, so 10 gives "0A"; the buffer holds them and the terminator.
std::string hex2(uint8_t v) {
    char s[3];
    std::snprintf(s, sizeof s, "%02X", v);
    return s;
}

}  // namespace

std::optional<std::vector<SetupStatement>> parse_can_setup(std::string_view text, std::string& error) {
    std::vector<SetupStatement> out;
    bool bridge = false;
    // Counts every line, blank and comment ones too, so messages name the line as an editor shows
    // it.
    int number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without '\n' is still read, and a final '\n' ends the loop without an extra
        // empty line.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        const std::vector<std::string_view> w = words(line);
        // A comment is any line whose first word starts with '#', such as "#x" or "# x".
        if (w.empty() || w[0].starts_with('#')) continue;
        SetupStatement s{number, {}};
        const char* wrong = statement(w, s.action);
        // Only earlier lines count: a bridge further down does not make an earlier config valid.
        if (wrong == nullptr && !bridge && (std::holds_alternative<SetupConfig>(s.action) ||
                                            std::holds_alternative<SetupError>(s.action)))
            wrong = "no bridge before it";
        if (wrong != nullptr) {
            error = "line " + std::to_string(number) + ": " + wrong;
            return std::nullopt;
        }
        bridge = bridge || std::holds_alternative<SetupBridge>(s.action);
        out.push_back(std::move(s));
    }
    error.clear();
    return out;
}

std::string setup_line(const SetupAction& action) {
    struct Writer {
        std::string operator()(const SetupBridge& b) const {
            std::string s = "bridge";
            for (size_t i = 0; i < b.ip.size(); ++i) {
                s += i > 0 ? '.' : ' ';
                s += std::to_string(b.ip[i]);
            }
            for (size_t i = 0; i < b.mac.size(); ++i) {
                s += i > 0 ? ':' : ' ';
                s += hex2(b.mac[i]);
            }
            // The firmware is always written, even when it was defaulted, so a bridge read without
            // it is written with "1.12" and reads back equal.
            s += ' ';
            s += std::to_string(b.fwMajor);
            s += '.';
            s += std::to_string(b.fwMinor);
            return s;
        }
        std::string operator()(const SetupConfig& c) const {
            return "config " + std::to_string(c.node) + ' ' + std::to_string(c.bitRate);
        }
        std::string operator()(const SetupError& e) const {
            return "error " + std::to_string(e.number) + ' ' + std::to_string(e.resets);
        }
        std::string operator()(const SetupFamily& f) const { return "family " + std::to_string(f.systemType); }
        std::string operator()(const SetupModel& m) const { return "model " + std::to_string(m.node) + ' ' + m.model; }
        std::string operator()(const SetupNode& d) const {
            return "node " + std::to_string(d.node) + ' ' + (d.present ? '1' : '0') + ' ' + (d.found ? '1' : '0') +
                   ' ' + std::to_string(d.operationalAfter);
        }
        std::string operator()(const SetupPreset& p) const { return "preset " + p.key + ' ' + p.value; }
        std::string operator()(const SetupFail& f) const {
            return "fail " + f.exportName + ' ' + std::to_string(f.skip) + ' ' + std::to_string(f.status) + ' ' +
                   std::to_string(f.count);
        }
    };
    return std::visit(Writer{}, action);
}

}  // namespace can_sim
