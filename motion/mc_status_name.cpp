/*
 * Turns an axis status, and for status 5 its axis error, into a long name for reports. Status 5 is
 * looked up in the error table, 255 has its own name, and any other status outside 0..7 falls back
 * to entry 0. Because status 5 is handled first, the null entry is never returned.
 */
#include <array>
#include <cstddef>

#include "motion/mc_zero.h"

namespace {

// Long names of statuses 0..7; status 5 is named by the axis error.
constexpr std::array<const char*, 8> kStatusNames{
    "bad status value",   "Axis is moving",   "Axis is not moving",          "Axis not moving error",
    "Axis unavailable",   nullptr,            "Axis under joystick control", "Kill switch",
};

struct InvalidMove {
    int32_t error;
    const char* name;
};

// Searched in order; an error not listed here gives "Invalid axis move: no error ?".
constexpr std::array<InvalidMove, 4> kInvalidMoves{{
    {12, "Invalid axis move: axis busy"},
    {17, "Invalid axis move: no home"},
    {22, "Invalid axis move: joystick enabled"},
    {23, "Invalid axis move: move too large"},
}};

constexpr int32_t kInvalidMoveStatus = 5;
constexpr int32_t kUnknownStatus = 255;

}  // namespace

const char* mc_status_name(int32_t status, int32_t error) {
    if (status == kInvalidMoveStatus) {
        for (const InvalidMove& m : kInvalidMoves) {
            if (m.error == error) return m.name;
        }
        return "Invalid axis move: no error ?";
    }
    if (status == kUnknownStatus) return "unknown status value";
    // The range test comes before the cast, so -1 or 9 both give entry 0 instead of reading past
    // the array.
    if (status < 0 || status >= static_cast<int32_t>(kStatusNames.size())) return kStatusNames[0];
    return kStatusNames[static_cast<size_t>(status)];
}
