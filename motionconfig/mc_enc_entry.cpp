// One entry of the encoder conversion table from the text after
// "ENC_TABLE": the conversion type, X or Y for the parallel types, then
// (option, value) pairs.
#include <array>
#include <string>
#include <string_view>

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "motionconfig/mc_config.h"
#include "motionconfig/mc_config_values.h"

using namespace kelm::mcfg;

namespace {

// Each enumerator is the option's bit position in the applies, required and given masks, and also
// its index into kOptionNames.
enum Option : uint32_t { ADDR, SUM, SIGNED, SHIFT, BIAS, SIZE, SCALE, MAX_CHANGE, FILTER, OPTION_COUNT };

constexpr std::array<const char*, OPTION_COUNT> kOptionNames{"ADDR", "SUM",   "SIGNED",     "SHIFT", "BIAS",
                                                              "SIZE", "SCALE", "MAX_CHANGE", "FILTER"};

constexpr uint32_t bit(Option o) { return 1U << o; }

// words is copied to entry->words. Options outside applies are read and skipped, and options in
// required must appear on the line.
struct EncType {
    const char* word;
    uint32_t words;
    uint32_t applies;   // options that apply
    uint32_t required;  // options that must be given, in option order
};

// Indexed by type code; entry 0 unused.
constexpr uint32_t kAll = bit(ADDR);
// Each type's position is the code stored in entry->type and switched on by first_word. Entry 0
// has an empty word and is never matched, since lookup starts at 1. Every type accepts ADDR, and
// each type accepts at most one of BIAS, SIZE, SCALE and MAX_CHANGE, the options that write word2.
constexpr std::array<EncType, 10> kTypes{{
    {"", 0, 0, 0},
    {"1/T", 1, kAll | bit(SUM), 0},
    {"PARALLEL_BIT", 1, kAll | bit(SUM), 0},
    {"INCREMENTAL", 1, kAll | bit(SUM), 0},
    {"ADC_REGISTER", 1, kAll | bit(SUM) | bit(SIGNED), 0},
    {"INTEGRATED_ANALOG", 2, kAll | bit(SIGNED) | bit(BIAS), bit(BIAS)},
    {"PARALLEL_POS", 2, kAll | bit(SUM) | bit(SHIFT) | bit(SIZE), bit(ADDR) | bit(SIZE)},
    {"FILTERED_PARALLEL_POS", 3, kAll | bit(SUM) | bit(SHIFT) | bit(SIZE) | bit(FILTER),
     bit(ADDR) | bit(SIZE) | bit(FILTER)},
    {"TIME_BASED", 2, kAll | bit(SUM) | bit(SCALE), bit(ADDR) | bit(SCALE)},
    {"EXPONENTIAL", 3, kAll | bit(MAX_CHANGE) | bit(FILTER), bit(ADDR) | bit(MAX_CHANGE) | bit(FILTER)},
}};

// The required options name in the order the message lists them.
constexpr std::array<Option, OPTION_COUNT> kRequiredOrder{ADDR, BIAS, SIZE, SCALE, MAX_CHANGE, FILTER,
                                                           SUM,  SIGNED, SHIFT};

std::string upper(std::string_view word) {
    char buffer[128];
    upper_copy(word, buffer, sizeof buffer);
    return buffer;
}

// Computes the default first word from the type and entry number n. Types 4 and 5 take entries in
// pairs: n 3 gives pair 8 and n 4 gives 9, so type 4 entry 3 starts at 0x10C00E.
uint32_t first_word(uint32_t type, uint32_t n, bool x_side) {
    const uint32_t pair = 8 * ((n - 1) / 2) + (n - 1) % 2;
    switch (type) {
        // For types 1 to 3 the word grows by 8 per entry: type 1 entry 1 gives 0xC000. Types 6 and
        // 7 depend only on the side, and type 9 falls to the default.
        case 1: return 0xBFF8 + 8 * n;
        case 2: return 0x80BFF8 + 8 * n;
        case 3: return 0xC0BFF8 + 8 * n;
        case 4: return 0x10C006 + pair;
        case 5: return 0x50C006 + pair;
        case 6: return x_side ? 0x600000 : 0x200000;
        case 7: return x_side ? 0x700000 : 0x300000;
        case 8: return 0x400000;
        default: return 0xD00000;
    }
}

// The flag is cleared before it is set, so a zero value removes a flag set by the first word or by
// an earlier option.
void set_flag(uint32_t* word, uint32_t flag, int64_t value) {
    *word &= ~flag;
    if (value != 0) *word |= flag;
}

// Applies one given option's value.
int32_t apply_option(EncTableEntry* e, Option o, std::string_view name, std::string_view text) {
    int64_t value = 0;
    if (o == ADDR) {
        // ADDR accepts hex with 0x and octal with a leading 0 as well as decimal, and is limited
        // to 16 bits.
        if (!parse_prefixed(text, &value) || value < 0 || value > 65535) {
            gl_msg_print("Expected an Unsigned 16-Bit integer value for %s\n", upper(name).c_str());
            return ERR_CORRUPT_DATA_FILE;
        }
        // Only the low 16 bits are replaced, and the upper part from first_word is kept: type 6 on
        // X with ADDR 0x10 gives 0x600010.
        e->word1 = (e->word1 & ~0xFFFFU) | static_cast<uint32_t>(value);
        return NO_ERROR;
    }
    if (!parse_prefixed(text, &value) || value < INT32_MIN || value > INT32_MAX) return ERR_CORRUPT_DATA_FILE;
    switch (o) {
        case SUM: set_flag(&e->word1, MC_ENC_SUM_BIT, value); break;
        case SIGNED:
        case SHIFT: set_flag(&e->word1, MC_ENC_SIGNED_BIT, value); break;
        case BIAS: e->word2 = static_cast<uint32_t>(value * 256); break;
        case SIZE:
            if (value < 1 || value > 24) {
                gl_msg_print("Invalid size value.\n");
                return ERR_PARAM_OUT_OF_RANGE;
            }
            // Builds a mask of the low value bits: SIZE 12 stores 0xFFF, and SIZE 24 stores
            // 0xFFFFFF.
            e->word2 = (1U << value) - 1;
            break;
        case SCALE:
        case MAX_CHANGE: e->word2 = static_cast<uint32_t>(value); break;
        case FILTER: e->word3 = static_cast<uint32_t>(value); break;
        default: break;
    }
    return NO_ERROR;
}

int32_t find_option(std::string_view word) {
    for (uint32_t i = 0; i < OPTION_COUNT; ++i) {
        if (same_word(word, kOptionNames[i])) return static_cast<int32_t>(i);
    }
    return -1;
}

}  // namespace

// entry->entry must hold the entry number before the call. Once the type and side are accepted,
// type, words and all three words are overwritten.
int32_t mc_parse_enc_entry(EncTableEntry* entry, const char* text) {
    std::string_view line = text != nullptr ? text : "";
    // Everything from # on is a comment. A null text reads as an empty line and fails at the type
    // check below.
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    Values values(line);

    std::string_view type_word;
    if (!values.next(&type_word)) {
        gl_msg_print("Expected a value for %s.\n", "ENC_TABLE");
        return ERR_CORRUPT_DATA_FILE;
    }
    uint32_t type = 0;
    // The loop has no break, so every name is compared, case-insensitively.
    for (uint32_t t = 1; t < kTypes.size(); ++t) {
        if (same_word(type_word, kTypes[t].word)) type = t;
    }
    if (type == 0) {
        gl_msg_print("Invalid encoder type: %s\n", upper(type_word).c_str());
        return ERR_INVALID_PARAM;
    }
    const EncType& kind = kTypes[type];
    const uint32_t n = entry->entry;
    // PARALLEL_BIT is accepted only on odd entry numbers.
    if (type == 2 && n % 2 == 0) {
        gl_msg_print("%s must be on an ODD encoder.\n", kind.word);
        return ERR_CORRUPT_DATA_FILE;
    }
    bool x_side = true;
    if (type == 6 || type == 7) {
        std::string_view side;
        if (!values.next(&side) || !(same_word(side, "X") || same_word(side, "Y"))) {
            gl_msg_print("Expected an X or Y after %s.\n", kind.word);
            return ERR_CORRUPT_DATA_FILE;
        }
        x_side = same_word(side, "X");
    }
    entry->type = type;
    entry->words = kind.words;
    entry->word1 = first_word(type, n, x_side);
    entry->word2 = 0;
    entry->word3 = 0;

    uint32_t given = 0;
    std::string_view name;
    // Options come as name and value pairs. A name without a value is an error, even when the name
    // is unknown.
    while (values.next(&name)) {
        std::string_view value;
        if (!values.next(&value)) {
            gl_msg_print("Expected a value for %s.\n", upper(name).c_str());
            return ERR_CORRUPT_DATA_FILE;
        }
        const int32_t o = find_option(name);
        // Unknown names, and options that do not apply to this type, still consume their value
        // unchecked. A repeated option is applied again, so its last value wins.
        if (o < 0 || (kind.applies & bit(static_cast<Option>(o))) == 0) continue;  // read and ignored
        const int32_t err = apply_option(entry, static_cast<Option>(o), name, value);
        if (err != NO_ERROR) return err;
        given |= bit(static_cast<Option>(o));
    }
    // Missing names are joined with commas in kRequiredOrder: "ADDR, SIZE" for a PARALLEL_POS line
    // that gives neither.
    if (const uint32_t missing = kind.required & ~given) {
        std::string names;
        for (Option o : kRequiredOrder) {
            if ((missing & bit(o)) == 0) continue;
            if (!names.empty()) names += ", ";
            names += kOptionNames[o];
        }
        gl_msg_print("Missing required information for %s: %s\n", kind.word, names.c_str());
        return ERR_CORRUPT_DATA_FILE;
    }
    // Unless MC_ENC_SIGNED_BIT is set in word1, word2 of the two parallel position types keeps
    // only its low 19 bits: SIZE 24 gives 0xFFFFFF, which is stored as 0x7FFFF.
    if ((type == 6 || type == 7) && (entry->word1 & MC_ENC_SIGNED_BIT) == 0) entry->word2 &= 0x7FFFF;
    return NO_ERROR;
}
