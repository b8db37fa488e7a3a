#include "convert/mapinfo/bad_value.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <limits>
#include <string_view>

#include "platform/file.h"
#include "platform/file_owner.h"

namespace mapinfo {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::optional<std::string> read_all(const char* path) {
    const plat::FileOwner file(plat::open_regular_file(path, "rb"));
    if (!file) return std::nullopt;
    std::string bytes;
    std::array<char, 65536> chunk;
    for (size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0;) bytes.append(chunk.data(), got);
    return bytes;
}

// Walks through the file's text, counting lines.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    // The current line; at the end of a file that ends with a line end, the
    // last line.
    int line() const { return pos_ == text_.size() && text_.ends_with('\n') ? line_ - 1 : line_; }

    // The rest of the current line, line end excluded; moves past it.
    std::string_view take_line() {
        const size_t end = std::min(text_.find('\n', pos_), text_.size());
        const std::string_view rest = text_.substr(pos_, end - pos_);
        pos_ = end;
        if (pos_ < text_.size()) {
            ++pos_;
            ++line_;
        }
        return rest;
    }

    // The next whitespace-separated token; empty at the end.
    std::string_view take_token() {
        for (; pos_ < text_.size() && is_blank(text_[pos_]); ++pos_)
            if (text_[pos_] == '\n') ++line_;
        const size_t start = pos_;
        while (pos_ < text_.size() && !is_blank(text_[pos_])) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    // Moves past blanks and line ends, then past the line reached: a
    // separator line.
    void skip_separator() {
        for (; pos_ < text_.size() && is_blank(text_[pos_]); ++pos_)
            if (text_[pos_] == '\n') ++line_;
        take_line();
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
};

// Reads whitespace-separated 16-bit numbers of a header line.
template <size_t N>
std::optional<std::array<int64_t, N>> header_numbers(std::string_view line) {
    std::array<int64_t, N> values{};
    Cursor cursor(line);
    for (int64_t& v : values) {
        const std::string_view token = cursor.take_token();
        int16_t n = 0;
        const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), n);
        if (token.empty() || ec != std::errc{} || end != token.data() + token.size()) return std::nullopt;
        v = n;
    }
    return values;
}

// A value as the reader takes it: an optional sign and digits, within the
// block's range ("-0" is 0).
bool is_value(std::string_view token, int64_t low, int64_t high) {
    if (token.size() > 1 && token[0] == '+' && token[1] != '-') token.remove_prefix(1);
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    return !token.empty() && ec == std::errc{} && end == token.data() + token.size() && value >= low && value <= high;
}

std::optional<BadValue> check_block(Cursor& cursor, const char* block, int64_t count, int64_t low, int64_t high) {
    for (int64_t i = 1; i <= count; ++i) {
        const std::string_view token = cursor.take_token();
        if (!is_value(token, low, high)) return BadValue{cursor.line(), std::string(token), block, i, count};
    }
    return std::nullopt;
}

}  // namespace

std::optional<BadValue> find_bad_value(const char* path) {
    const std::optional<std::string> bytes = read_all(path);
    if (!bytes) return std::nullopt;
    Cursor cursor(*bytes);
    const bool format1 = cursor.take_line().starts_with("Kelm ASCII Data File - Format 1");
    cursor.take_line();  // line 2
    const auto intens = header_numbers<6>(cursor.take_line());
    const auto phase = header_numbers<4>(cursor.take_line());
    if (!intens || !phase) return std::nullopt;
    for (int line = 5; line <= (format1 ? 13 : 14); ++line) cursor.take_line();
    // Counts as the reader forms them: none for a product of 0 or less.
    const int64_t intens_count = (*intens)[4] * (*intens)[2] * (*intens)[3];
    const int64_t phase_count = (*phase)[2] * (*phase)[3];
    cursor.skip_separator();
    if (intens_count > 0) {
        if (auto bad = check_block(cursor, "intensity", intens_count, 0, std::numeric_limits<uint16_t>::max()))
            return bad;
    }
    cursor.skip_separator();
    if (phase_count > 0) {
        return check_block(cursor, "phase", phase_count, std::numeric_limits<int32_t>::min(),
                           std::numeric_limits<int32_t>::max());
    }
    return std::nullopt;
}

}  // namespace mapinfo
