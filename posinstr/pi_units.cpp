#include "posinstr/pi_units.h"

#include <array>
#include <cstddef>

namespace {

constexpr std::array<double, PI_UNIT_LAST - PI_UNIT_FIRST + 1> kFactors = {
    1e10,                 // 11 ångström
    100.0,                // 12 centimetre
    3.280839895013123,    // 13 foot
    39.37007874015748,    // 14 inch
    1.0,                  // 15 metre
    39370078.74015748,    // 16 micro-inch
    1e6,                  // 17 micrometre
    1e6,                  // 18 micrometre (second code)
    1000.0,               // 19 millimetre
    39370.07874015748,    // 20 mil
    39370078740.15748,    // 21 nano-inch
    1e9,                  // 22 nanometre
    1.0,                  // 23 refused by the conversions
    6.32991528e-07,       // 24 laser wavelength, metres
    6.32991501e-07,       // 25 laser wavelength, metres
    0.0005,               // 26
};

}  // namespace

// A constant table: nothing to fill at run time, so any thread may read it.
double pi_unit_factor(int32_t code) {
    if (code < PI_UNIT_FIRST || code > PI_UNIT_LAST) return 0.0;
    return kFactors[static_cast<size_t>(code - PI_UNIT_FIRST)];
}
