// Reads the text of an ASCII data file held whole in memory (mapped), as a
// text-mode stream would deliver it (a CR right before an LF is dropped),
// with the value blocks going through the block parser (value_parser.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "datafile/value_parser.h"

namespace kelm::datafile {

class TextSource {
public:
    // `data` holds `size` bytes followed by at least 64 zero bytes.
    TextSource(const char* data, size_t size) : pos_(data), end_(data + size) {}

    enum class Line { Ok, End, TooLong, NoLineEnd };

    // Reads one line, its LF included, into `out` (NUL-terminated; the line
    // may itself hold NUL bytes, so use `length`). A line that does not fit
    // into `capacity` - 1 characters with its line end is TooLong and is
    // consumed whole; End means the text ended before the line's first
    // character, NoLineEnd that it ended within the line.
    Line read_line(char* out, size_t capacity, size_t& length);

    // Consumes at most `limit` characters, stopping after an LF.
    void skip_short_line(size_t limit);

    // Reads `count` values (see value_parser.h). False at the first
    // non-number, the end of the text or a value out of range.
    template <typename T>
    bool read_values(T* values, size_t count, ValueOrder order = ValueOrder::Native) {
        const char* next = parse_values(pos_, count, values, order);
        if (next == nullptr || next > end_) return false;
        pos_ = next;
        return true;
    }

    const char* position() const { return pos_; }
    const char* end() const { return end_; }

private:
    int get_translated();  // next character with CR LF read as LF, or -1

    const char* pos_;
    const char* end_;
};

}  // namespace kelm::datafile
