// The words of a calibration file's lines as kelm-virtual's scanners see
// them: blank-separated, '#' starting a comment, keywords in any case.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace kelm::virt {

// Whether two words are the same but for case.
bool same_word(std::string_view a, std::string_view b);

// One word of a line and where it starts.
struct Word {
    std::size_t at;
    std::string_view text;
};

// The words of one line up to its comment.
std::vector<Word> words_of(std::string_view line);

// Calls `f` with each line of `text` (without its '\n') and whether a '\n' ended it.
template <typename F>
void for_each_line(std::string_view text, F&& f) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        f(text.substr(0, end), end != std::string_view::npos);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
}

}  // namespace kelm::virt
