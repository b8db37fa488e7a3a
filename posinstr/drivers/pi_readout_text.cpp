/*
 * Turns the serial readouts' reply lines and the CAN drive's device words into numbers. The
 * Heidenhain and Metronics parsers scan from the front of a reply and take the first number they
 * meet. The node ID and scale parsers instead require the trimmed word to be nothing but the
 * number. All numbers except the node ID go through kelm::scan_decimal, whose result is the count
 * of characters it used, with 0 meaning that no number was found.
 */
#include "posinstr/drivers/pi_readout_text.h"

#include <charconv>
#include <cmath>
#include <string>

#include "util/decimal.h"

namespace {

constexpr double kMmPerInch = 25.4;
constexpr uint8_t kLastNode = 127;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool heid_parse_reply(std::string_view text, double* value) {
    // A copy is needed because the blanks after the sign are overwritten in place; "-  1.5"
    // becomes "-001.5" and scans as -1.5.
    std::string t(text);
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        // Only spaces become zeros, not tabs, and the loop stops at the first other character.
        for (size_t i = 1; i < t.size() && t[i] == ' '; ++i) t[i] = '0';
    }
    std::string_view rest(t);
    while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
    double v = 0.0;
    if (kelm::scan_decimal(rest, v) == 0) return false;
    *value = v;
    return true;
}

MetronicsReply metronics_parse_reply(std::string_view text) {
    MetronicsReply r;
    if (text.empty()) return r;
    // The unit is chosen from the whole text before scanning, so "in" anywhere, even after the
    // number, selects inches: "1.000 in" gives 25.4.
    const double unit = text.find("in") != std::string_view::npos ? kMmPerInch : 1.0;
    double sign = 1.0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c >= 0x80) {
            r.scan = MetronicsScan::nonAscii;
            r.badChar = c;
            return r;
        }
        // Any '-' seen before the first digit or '.' makes the result negative, even when other
        // text separates it from the number; the scan itself starts past it.
        if (c == '-') sign = -1.0;
        if (!is_digit(text[i]) && c != '.') continue;
        double v = 0.0;
        // Only the first digit or '.' is tried; if no number starts there, the result is
        // invalidNumber and later characters are not scanned.
        if (kelm::scan_decimal(text.substr(i), v) == 0) {
            r.scan = MetronicsScan::invalidNumber;
            return r;
        }
        r.scan = MetronicsScan::ok;
        r.value = v * unit * sign;
        return r;
    }
    r.scan = MetronicsScan::unexpected;
    return r;
}

StepnetWord stepnet_parse_node_id(std::string_view text, uint8_t* node) {
    if (text.empty()) return StepnetWord::missing;
    const std::string_view t = trimmed(text);
    unsigned v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // "12abc" fails the end check, "0" and "128" fail the range check, and a word of blanks only
    // is empty after trimming.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || v < 1 || v > kLastNode)
        return StepnetWord::invalid;
    *node = static_cast<uint8_t>(v);
    return StepnetWord::ok;
}

StepnetWord stepnet_parse_scale(std::string_view text, double* scale) {
    if (text.empty()) return StepnetWord::missing;
    const std::string_view t = trimmed(text);
    double v = 0.0;
    const size_t used = kelm::scan_decimal(t, v);
    // Every count is multiplied by the scale, so a zero or non-finite factor is refused here
    // rather than giving meaningless readings.
    if (t.empty() || used != t.size() || !std::isfinite(v) || v == 0.0) return StepnetWord::invalid;
    *scale = v;
    return StepnetWord::ok;
}
