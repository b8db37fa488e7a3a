// The 80-character text of the board's function-key display, pure over
// the label text: two 40-character halves, each line centred in its half.
#pragma once

#include <span>
#include <string_view>

namespace kelm {

// Characters of the display.
inline constexpr size_t kPmacLabelWidth = 80;
inline constexpr size_t kPmacLabelHalf = 40;

// Lays `text` out on the display. A text of exactly 80 characters is
// copied unchanged. Otherwise a line end splits it into two lines; a single
// line longer than 40 characters is trimmed of blanks and, still too long,
// split at the first blank from its middle on (the middle counted from 1),
// else at the last blank before it. Each line is centred in its half, the
// odd blank on its right; a line longer than 40 keeps its first 40.
void pmac_layout_label(std::string_view text, std::span<char, kPmacLabelWidth> out);

}  // namespace kelm
