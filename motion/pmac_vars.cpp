/*
 * Maps a map and identifier to a board variable by scanning a fixed row table. One identifier may
 * have several rows with disjoint version ranges, and the first row whose range holds the board
 * version is used. For the motor maps, 100 times the motor number is added to the row's number.
 * The lookup tells apart an identifier that no row names from one whose rows all miss the version.
 */
#include "motion/pmac_vars.h"

#include <span>

#include "errors/err_codes.h"

namespace kelm {
namespace {

using enum PmacMap;
constexpr PmacType L = PmacType::long_value;
constexpr PmacType D = PmacType::double_value;
constexpr PmacType T = PmacType::text;

// One row: the variable of `id` for boards from version `from` up to, not
// including, `until` (0.0: no upper end). A motor row's number is
// 100 x motor + `number`.
struct Row {
    PmacMap map;
    // Identifiers are unique only within a map: id 1 is P31 in the action map but P27 in the
    // general map.
    int16_t id;
    char letter;
    uint16_t number;
    PmacType type;
    PmacVersion from;
    PmacVersion until;
};

// Both are 0.0. As a lower bound it admits every version; as an upper bound, within reads 0.0 as
// having no end.
constexpr PmacVersion kAny{0, 0};
constexpr PmacVersion kNone{0, 0};

// Interrupt identifier 8 has three rows covering 2.0 to 2.4, 2.4 to 3.0, and 3.0 onward. A board
// below 2.0 matches none and gets ERR_MC_WRONG_VERSION.
constexpr Row kRows[] = {
    {action, 0, 'P', 30, L, kAny, kNone},
    {action, 1, 'P', 31, L, kAny, kNone},
    {action, 3, 'P', 950, L, kAny, kNone},
    {action, 4, 'P', 951, L, kAny, kNone},
    {action, 5, 'P', 952, L, kAny, kNone},
    {action, 6, 'P', 953, L, kAny, kNone},
    {general, 1, 'P', 27, L, kAny, kNone},
    {general, 2, 'P', 12, L, kAny, kNone},
    {general, 19, 'P', 21, L, kAny, kNone},
    {general, 20, 'P', 22, L, kAny, kNone},
    {general, 21, 'P', 23, L, kAny, kNone},
    {general, 25, 'P', 28, L, kAny, kNone},
    {general, 26, 'P', 29, L, kAny, kNone},
    {general, 33, 'P', 1, L, kAny, kNone},
    {general, 34, 'P', 2, L, kAny, kNone},
    {general, 48, 'I', 64, L, kAny, kNone},
    {general, 56, 'P', 73, L, {2, 2}, kNone},
    {general, 57, 'P', 74, L, {2, 2}, kNone},
    {general, 58, 'P', 87, L, kAny, kNone},
    {general, 59, 'P', 93, L, kAny, kNone},
    {general, 60, 'P', 86, L, {3, 0}, kNone},
    {general, 63, 'M', 987, L, {3, 2}, kNone},
    {interrupt, 2, 'P', 995, L, kAny, kNone},
    {interrupt, 3, 'P', 996, L, kAny, kNone},
    {interrupt, 6, 'P', 975, L, kAny, kNone},
    {interrupt, 7, 'P', 976, L, kAny, kNone},
    {interrupt, 8, 'M', 113, L, {2, 0}, {2, 4}},
    {interrupt, 8, 'M', 513, L, {2, 4}, {3, 0}},
    {interrupt, 8, 'M', 813, L, {3, 0}, kNone},
    {interrupt, 9, 'M', 1002, L, {2, 0}, kNone},
    {joystick, 0, 'P', 71, L, kAny, kNone},
    {joystick, 1, 'P', 72, L, kAny, kNone},
    {configuration, 0, 'P', 3, T, kAny, kNone},
    {configuration, 1, 'P', 4, T, kAny, kNone},
    {configuration, 2, 'P', 5, T, kAny, kNone},
    {configuration, 3, 'P', 6, T, kAny, kNone},
    {configuration, 4, 'P', 7, L, kAny, kNone},
    {configuration, 5, 'P', 8, L, kAny, kNone},
    {configuration, 15, 'M', 1008, L, {3, 0}, kNone},
    {motor, 14, 'M', 45, L, kAny, kNone},
    {motor, 25, 'I', 25, L, kAny, kNone},
    {motor, 42, 'I', 16, D, kAny, kNone},
    {motor, 43, 'I', 17, D, kAny, kNone},
    {motor, 50, 'P', 50, D, kAny, kNone},
    {motor, 51, 'P', 51, L, kAny, kNone},
    {motor, 52, 'P', 52, L, kAny, kNone},
    {motor, 58, 'P', 58, L, kAny, kNone},
    {motor, 59, 'P', 59, L, kAny, kNone},
    {motor, 62, 'P', 62, L, kAny, kNone},
    {motor, 63, 'P', 63, L, kAny, kNone},
    {motor, 67, 'P', 67, D, kAny, kNone},
    {motor, 68, 'P', 68, L, kAny, kNone},
    {motor, 118, 'M', 97, L, {2, 2}, kNone},
    {motor_config, 1, 'P', 1, L, kAny, kNone},
    {motor_config, 49, 'P', 82, L, {1, 0}, kNone},
};

bool at_least(PmacVersion v, PmacVersion from) {
    // Compares major first, then minor. Examples: 2.4 against 2.2 is true, 3.0 against 2.4 is
    // true, and 1.9 against 2.0 is false.
    return v.major != from.major ? v.major > from.major : v.minor >= from.minor;
}

bool within(PmacVersion v, const Row& r) {
    // The lower bound is inclusive and the upper bound exclusive, so 2.4 falls in the second
    // interrupt-8 row, not the first.
    const bool open_ended = r.until.major == 0 && r.until.minor == 0;
    return at_least(v, r.from) && (open_ended || !at_least(v, r.until));
}

bool per_motor(PmacMap map) { return map == motor || map == motor_config; }

}  // namespace

int32_t pmac_map_variable(PmacMap map, int32_t id, int32_t motor_number, PmacVersion version, PmacVariable* out) {
    bool known = false;
    for (const Row& r : kRows) {
        if (r.map != map || r.id != id) continue;
        known = true;
        if (!within(version, r)) continue;
        uint32_t number = r.number;
        if (per_motor(map)) {
            // The motor number is checked only once a row matches the version, so an unknown
            // identifier with a bad motor still gets ERR_MC_VAR_NOT_DEFINED.
            if (motor_number < 1 || motor_number > 8) return ERR_PARAM_OUT_OF_RANGE;
            // Example: kAxisStatus has base 59, so motor 3 gives P359; kParkOptions has base 82,
            // so motor 2 gives P282.
            number += 100u * static_cast<uint32_t>(motor_number);
        }
        *out = {r.letter, number, r.type};
        return NO_ERROR;
    }
    return known ? ERR_MC_WRONG_VERSION : ERR_MC_VAR_NOT_DEFINED;
}

bool pmac_variable_exists(PmacMap map, int32_t id, PmacVersion version) {
    PmacVariable v;
    return pmac_map_variable(map, id, 1, version, &v) == NO_ERROR;
}

}  // namespace kelm
