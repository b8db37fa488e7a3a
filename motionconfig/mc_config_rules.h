// The keywords whose line holds one integer: their width, accepted range
// and the field they set, kept as data. Keywords with other values are
// handled one by one in the parser.
#pragma once

#include <cstdint>
#include <span>

#include "motionconfig/mc_config.h"
#include "motionconfig/mc_config_values.h"

namespace kelm::mcfg {

// Whether a rule sets a field of the current axis or of the controller.
enum class Scope { Axis, Controller };

struct IntRule {
    McKeyword keyword;
    Scope scope;
    Width width;
    int64_t min;
    int64_t max;
    // Stores the checked value; `axis` is the current axis for axis rules.
    void (*store)(McConfig& config, int32_t axis, int64_t value);
};

// The table, sorted by keyword token.
std::span<const IntRule> int_rules();
// The rule of a keyword, or null.
const IntRule* find_int_rule(McKeyword keyword);

}  // namespace kelm::mcfg
