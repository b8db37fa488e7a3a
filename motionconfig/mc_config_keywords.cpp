/*
 * Maps configuration-file keywords to McKeyword tokens and back through one table built from
 * mc_config_keywords.inc, whose order gives each token its value.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>

#include "motionconfig/mc_config.h"

namespace {

constexpr std::array<const char*, MC_KW_COUNT> kKeywords{
#define MC_KEYWORD(id, text) text,
#include "motionconfig/mc_config_keywords.inc"
#undef MC_KEYWORD
};

}  // namespace

// Uppercases the word, then binary-searches the table, so the table must be sorted in strcmp
// order. For example, "axis" becomes "AXIS" and returns that entry's index. A null or unknown word
// gives MC_KW_NONE.
McKeyword mc_config_keyword(const char* word) {
    if (word == nullptr) return MC_KW_NONE;
    std::string upper(word);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto less = [](const char* a, const std::string& b) { return std::strcmp(a, b.c_str()) < 0; };
    const auto it = std::lower_bound(kKeywords.begin(), kKeywords.end(), upper, less);
    if (it == kKeywords.end() || upper != *it) return MC_KW_NONE;
    return static_cast<McKeyword>(it - kKeywords.begin());
}

const char* mc_config_keyword_name(int32_t token) {
    if (token < 0 || token >= MC_KW_COUNT) return nullptr;
    return kKeywords[static_cast<size_t>(token)];
}
