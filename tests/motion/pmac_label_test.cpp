// The function-key display's layout, as a table of texts and the two
// centred lines each gives.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "motion/pmac_label.h"

namespace {

// Each case gives the input and, for each 40-column half of the display, the expected line and the
// blanks before it.
struct LabelCase {
    const char* name;
    std::string text;
    std::string first;   // the first half's line
    size_t firstPad;     // blanks before it
    std::string second;  // the second half's line
    size_t secondPad;
};

// Puts the line at column pad of 40 blanks: "F1 Home" at 16 leaves 17 blanks on the right, the 33
// spare split with the odd one right.
std::string half(const std::string& line, size_t pad) {
    std::string h(40, ' ');
    h.replace(pad, line.size(), line);
    return h;
}

TEST(PmacLabel, LayoutTable) {
    // Fifty characters split at the blank at index 29, the first at or after the 25th, so the
    // first line is 29 long with pad 5 (11 spare, odd one right) and the 20 Cs get pad 10.
    const std::string fifty = std::string(20, 'A') + " " + std::string(8, 'B') + " " + std::string(20, 'C');
    const LabelCase cases[] = {
        {"line end", "F1 Home\nF2 Stop", "F1 Home", 16, "F2 Stop", 16},
        {"line end after a return, long second line", "ab\r\n" + std::string(50, 'Z'), "ab", 19, std::string(40, 'Z'),
         0},
        {"50 characters split from the 25th on", fifty, fifty.substr(0, 29), 5, std::string(20, 'C'), 10},
        {"no blank after the middle", std::string(10, 'X') + " " + std::string(40, 'Y'), std::string(10, 'X'), 15,
         std::string(40, 'Y'), 0},
        {"a 60-character word", std::string(60, 'W'), std::string(40, 'W'), 0, "", 0},
        {"trimmed to 40 or less", "   " + std::string(38, 'T') + "   ", std::string(38, 'T'), 1, "", 0},
        {"short, odd blank on the right", "Run", "Run", 18, "", 0},
        {"empty", "", "", 0, "", 0},
    };
    for (const LabelCase& c : cases) {
        std::array<char, kelm::kPmacLabelWidth> out{};
        kelm::pmac_layout_label(c.text, out);
        const std::string expected = half(c.first, c.firstPad) + half(c.second, c.secondPad);
        EXPECT_EQ(std::string(out.begin(), out.end()), expected) << c.name;
    }
}

TEST(PmacLabel, EightyCharactersUnchanged) {
    std::string text;
    // Eight 9-character groups make 72; resize adds eight zero characters to reach 80, and an
    // input of the full width comes back byte for byte, line ends included.
    for (int i = 0; i < 8; ++i) text += "0123456 \n";
    text.resize(80);
    std::array<char, kelm::kPmacLabelWidth> out{};
    kelm::pmac_layout_label(text, out);
    EXPECT_EQ(std::string(out.begin(), out.end()), text);
}

}  // namespace
