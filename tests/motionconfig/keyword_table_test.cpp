/*
 * Checks the configuration keyword vocabulary: its MC_KW_COUNT names are in strictly ascending
 * strcmp order, and every name maps back to its token in upper or lower case. Tokens out of range
 * give nullptr, and unknown, empty or null words give MC_KW_NONE. The integer rules are sorted and
 * unique by keyword, each is found by find_int_rule and each has min at most max. A final table
 * shows which axis letters mc_valid_axis_letter accepts and which it upper-cases.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "motionconfig/mc_config.h"
#include "motionconfig/mc_config_rules.h"

namespace {

TEST(McKeywordTable, HoldsTheVocabularySortedForItsBinarySearch) {
    ASSERT_EQ(MC_KW_COUNT, 146);
    for (int32_t t = 1; t < MC_KW_COUNT; ++t) {
        EXPECT_LT(std::strcmp(mc_config_keyword_name(t - 1), mc_config_keyword_name(t)), 0)
            << mc_config_keyword_name(t - 1) << " / " << mc_config_keyword_name(t);
    }
    // Every word finds its own token, whatever its case.
    for (int32_t t = 0; t < MC_KW_COUNT; ++t) {
        std::string word = mc_config_keyword_name(t);
        EXPECT_EQ(mc_config_keyword(word.c_str()), t) << word;
        // The cast to unsigned char keeps std::tolower defined for characters whose char value is
        // negative.
        for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(mc_config_keyword(word.c_str()), t) << word;
    }
}

TEST(McKeywordTable, EndsAndUnknownWords) {
    EXPECT_STREQ(mc_config_keyword_name(MC_KW_HASH), "#");
    EXPECT_STREQ(mc_config_keyword_name(MC_KW_Z_RANGE), "Z_RANGE");
    EXPECT_EQ(mc_config_keyword_name(-1), nullptr);
    EXPECT_EQ(mc_config_keyword_name(MC_KW_COUNT), nullptr);
    EXPECT_EQ(mc_config_keyword("AXES"), MC_KW_NONE);
    EXPECT_EQ(mc_config_keyword(""), MC_KW_NONE);
    EXPECT_EQ(mc_config_keyword("ZZZ"), MC_KW_NONE);
    EXPECT_EQ(mc_config_keyword(nullptr), MC_KW_NONE);
}

TEST(McKeywordTable, IntegerRulesAreSortedAndUnique) {
    const auto rules = kelm::mcfg::int_rules();
    for (size_t i = 1; i < rules.size(); ++i) EXPECT_LT(rules[i - 1].keyword, rules[i].keyword);
    for (const auto& r : rules) {
        EXPECT_EQ(kelm::mcfg::find_int_rule(r.keyword), &r);
        EXPECT_LE(r.min, r.max) << mc_config_keyword_name(r.keyword);
    }
}

TEST(McAxisLetter, AcceptsTheAxisLettersAndUpperCasesThem) {
    struct Case {
        char in;
        bool ok;
        char out;
    };
    // x, z and p are upper-cased, while a, b, r and A are accepted unchanged. q, a digit and NUL
    // are refused, and the letter is left as it was.
    const Case cases[] = {{'x', true, 'X'}, {'X', true, 'X'}, {'z', true, 'Z'}, {'p', true, 'P'},
                          {'a', true, 'a'}, {'b', true, 'b'}, {'r', true, 'r'}, {'A', true, 'A'},
                          {'q', false, 'q'}, {'1', false, '1'}, {'\0', false, '\0'}};
    for (const Case& c : cases) {
        char letter = c.in;
        EXPECT_EQ(mc_valid_axis_letter(&letter), c.ok) << c.in;
        EXPECT_EQ(letter, c.out) << c.in;
    }
}

}  // namespace
