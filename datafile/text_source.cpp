/*
 * Reads characters from the in-memory text, folding CR LF into LF, and splits them into lines or
 * skips short ones. The line readers and read_values share one position.
 */
#include "datafile/text_source.h"

namespace kelm::datafile {

int TextSource::get_translated() {
    if (pos_ == end_) return -1;
    const int c = static_cast<unsigned char>(*pos_++);
    // A lone CR, or one at the very end, is returned as itself.
    if (c == '\r' && pos_ != end_ && *pos_ == '\n') {
        ++pos_;
        return '\n';
    }
    return c;
}

TextSource::Line TextSource::read_line(char* out, size_t capacity, size_t& length) {
    length = 0;
    bool too_long = false;
    for (;;) {
        const int c = get_translated();
        if (c < 0) {
            out[length] = '\0';
            if (length == 0 && !too_long) return Line::End;
            return too_long ? Line::TooLong : Line::NoLineEnd;
        }
        // Keeps one byte for the NUL. Past that, characters are still consumed but dropped, so
        // capacity 4 holds "ab\n".
        if (length + 1 < capacity)
            out[length++] = static_cast<char>(c);
        else
            too_long = true;
        if (c == '\n') {
            out[length] = '\0';
            return too_long ? Line::TooLong : Line::Ok;
        }
    }
}

void TextSource::skip_short_line(size_t limit) {
    for (size_t n = 0; n < limit; ++n) {
        const int c = get_translated();
        if (c < 0 || c == '\n') return;
    }
}

}  // namespace kelm::datafile
