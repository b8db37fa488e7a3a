// The VEX interferometers' decoders of device data: the serial
// interferometer's reply lines (kind 2) and the two-channel board's
// capture values (kinds 8 and 10). The input: byte 0 splits it, the first
// part (up to byte 0's value) is reply lines separated by line feeds, the
// rest is a capture: the number delivered, the caller's array length, the
// refractive index (8 bytes), then 32-bit counts.
#include <charconv>
#include <cmath>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "posinstr/drivers/vex501_values.h"
#include "posinstr/drivers/vex_reply.h"

namespace {

using kelm::fuzz::expect;

bool blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The reply against the digits it holds, read another way.
void check_reply(std::string_view line) {
    int32_t value = 12345;
    const bool ok = vex_parse_reply(line, &value);
    std::size_t at = 0;
    while (at < line.size() && blank(line[at])) ++at;
    const bool signed_ = at < line.size() && (line[at] == '+' || line[at] == '-');
    const std::size_t digits = at + (signed_ ? 1 : 0);
    std::string text = signed_ && line[at] == '-' ? "-" : "";
    for (std::size_t i = digits; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) text += line[i];
    int32_t expected = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), expected);
    const bool fits = ec == std::errc() && end == text.data() + text.size();
    expect(ok == fits, "a reply is taken exactly when its number fits 32 bits");
    if (ok) expect(value == expected, "the number is the reply's digits", value);
    if (!ok) expect(value == 12345, "a refused reply leaves the value");
    const int32_t status = vex_status_of(value);
    expect(status >= 0 && status <= 7, "the status query never yields 8 or 9", status);
}

void check_capture(std::span<const uint8_t> bytes) {
    if (bytes.size() < 10) return;
    const std::size_t delivered = bytes[0];
    std::vector<double> values(bytes[1] % 32, 0.5);
    double index = 0;
    std::memcpy(&index, bytes.data() + 2, sizeof index);
    std::vector<int32_t> counts((bytes.size() - 10) / 4);
    if (!counts.empty()) std::memcpy(counts.data(), bytes.data() + 10, counts.size() * 4);
    const std::size_t n = vex501_capture_to_mm(counts, delivered, index, values);
    expect(n <= delivered && n <= counts.size() && n <= values.size(), "no more values than each side holds");
    expect(n == delivered || n == counts.size() || n == values.size(), "as many as all three allow");
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i >= n) {
            expect(values[i] == 0.5, "values beyond the converted ones stay");
        } else if (std::isfinite(index) && index >= 1e-3) {
            expect(std::isfinite(values[i]), "a count at a real index is a finite length");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kelm::fuzz::quiet();
    if (size < 1) return 0;
    const std::span<const uint8_t> bytes(data, size);
    const std::size_t split = std::min<std::size_t>(bytes[0], size - 1);
    std::string_view replies(reinterpret_cast<const char*>(data + 1), split);
    while (!replies.empty()) {
        const std::size_t lf = replies.find('\n');
        check_reply(replies.substr(0, std::min(lf, kVexReplyMax)));
        if (lf == std::string_view::npos) break;
        replies.remove_prefix(lf + 1);
    }
    check_capture(bytes.subspan(1 + split));
    return 0;
}
