/*
 * Splits calibration lines into words with their offsets, and compares words without regard to
 * case. A '#' starts a comment only at the start of a word: "a#b" is a single word.
 */
#include "sim/virtual/cal_words.h"

#include <cctype>

namespace kelm::virt {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

bool same_word(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Each char is cast to unsigned char because std::tolower is undefined for negative values
        // other than EOF.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::vector<Word> words_of(std::string_view line) {
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && blank(line[i])) ++i;
        if (i == line.size() || line[i] == '#') break;
        const std::size_t start = i;
        while (i < line.size() && !blank(line[i])) ++i;
        // Keeping the offset lets a caller replace a word in place without changing the spacing
        // around it.
        words.push_back({start, line.substr(start, i - start)});
    }
    return words;
}

}  // namespace kelm::virt
