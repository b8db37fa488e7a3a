/*
 * Lays a label out on the 80-character display. The text is split into at most two lines: at its
 * first line end, or, for one long line, at a blank near its middle. pmac_layout_label then
 * centres each line in its 40-character half through centre, which writes into a buffer already
 * filled with blanks.
 */
#include "motion/pmac_label.h"

#include <algorithm>

namespace kelm {
namespace {

constexpr std::string_view kBlanks = " \t";

// An all-blank or empty text gives an empty view; otherwise the span from the first to the last
// character that is neither space nor tab.
std::string_view trim(std::string_view s) {
    const size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// Centres `line` (cut to 40) in the half that starts at `half`.
void centre(std::string_view line, std::span<char, kPmacLabelWidth> out, size_t half) {
    line = line.substr(0, kPmacLabelHalf);
    // For a 7-character line, left is (40 - 7) / 2 = 16, so 16 blanks precede it and the remaining
    // 17 follow it.
    const size_t left = (kPmacLabelHalf - line.size()) / 2;
    std::copy(line.begin(), line.end(), out.begin() + static_cast<std::ptrdiff_t>(half + left));
}

}  // namespace

void pmac_layout_label(std::string_view text, std::span<char, kPmacLabelWidth> out) {
    // Only an exact 80 bypasses the blank fill and the splitting, so any line end or tab inside
    // such a text reaches the display as it is.
    if (text.size() == kPmacLabelWidth) {
        std::copy(text.begin(), text.end(), out.begin());
        return;
    }
    std::fill(out.begin(), out.end(), ' ');
    std::string_view first = text;
    std::string_view second;
    if (const size_t end = text.find('\n'); end != std::string_view::npos) {
        first = text.substr(0, end);
        // A CRLF line end leaves no stray CR on the first line; the second line stops at its own
        // next CR or LF, and anything after that is dropped.
        if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
        second = text.substr(end + 1);
        second = second.substr(0, second.find_first_of("\r\n"));
    } else if (text.size() > kPmacLabelHalf) {
        first = trim(text);
        if (first.size() > kPmacLabelHalf) {
            // For a trimmed line of 50 characters this is index 24. The search runs forward from
            // there for a blank, then backward if none is found.
            const size_t middle = first.size() / 2 - 1;  // the middle character, counted from 1
            size_t blank = first.find(' ', middle);
            if (blank == std::string_view::npos) blank = first.rfind(' ', middle);
            // A line with no blank at all is not split; centre then keeps its first 40 characters
            // and the rest is lost.
            if (blank != std::string_view::npos) {
                second = first.substr(blank + 1);
                first = first.substr(0, blank);
            }
        }
    }
    centre(first, out, 0);
    centre(second, out, kPmacLabelHalf);
}

}  // namespace kelm
