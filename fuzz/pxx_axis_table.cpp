// The wrapper library's axis description over any values a library could
// report. The input: the axis index (byte 0 modulo 8), whether the label
// was read (byte 1 bit 0), the label (byte 2), the node ID and the home type
// (bytes 3-4 and 5-6, little-endian), then six doubles as raw bytes (pitch,
// travel zero, minimum and maximum, acceleration, velocity), and a seventh
// taken as a library position.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <span>

#include "fuzz_support.h"
#include "motion/backends/pxx_axis_table.h"

namespace {

int16_t le16(std::span<const uint8_t> bytes) { return static_cast<int16_t>(bytes[0] | bytes[1] << 8); }

double raw_double(std::span<const uint8_t> bytes) {
    double d = 0;
    std::memcpy(&d, bytes.data(), sizeof d);
    return d;
}

// A float field holds the report, saturated, never converted out of range.
bool float_field_ok(float field, double reported) {
    if (std::isnan(reported)) return std::isnan(field);
    if (reported >= FLT_MAX) return field == FLT_MAX;
    if (reported <= -FLT_MAX) return field == -FLT_MAX;
    return std::isfinite(field);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    if (size < 7 + 7 * sizeof(double)) return 0;
    const std::span<const uint8_t> bytes(data, size);
    const int32_t index = bytes[0] % MC_MAX_AXES;
    kelm::PxxAxisReport r;
    r.labelRead = (bytes[1] & 1) != 0;
    r.label = static_cast<char>(bytes[2]);
    r.nodeId = le16(bytes.subspan(3));
    r.homeType = le16(bytes.subspan(5));
    const auto reals = bytes.subspan(7);
    r.pitch = raw_double(reals.subspan(0));
    r.travelZero = raw_double(reals.subspan(8));
    r.travelMin = raw_double(reals.subspan(16));
    r.travelMax = raw_double(reals.subspan(24));
    r.acceleration = raw_double(reals.subspan(32));
    r.velocity = raw_double(reals.subspan(40));
    const double position = raw_double(reals.subspan(48));

    McAxis axis{};
    kelm::pxx_fill_axis(axis, index, r);
    if (!r.labelRead) {
        expect(axis.active == 0, "an axis without a label stays inactive");
        expect(axis.label == "123456789abcdefghijk"[index], "the fallback label");
    } else {
        expect(axis.active == 1 && axis.label == r.label, "a labelled axis is active with its label");
        expect(axis.steps == 1 && axis.microsteps == 1 && axis.velScale == kelm::kPxxVelocityScale, "fixed fields");
        expect(axis.accel >= 1, "acceleration within its field (at most 32767 by its type)", axis.accel);
        expect(axis.velocity >= 1 && axis.velocity <= 16383, "velocity within its field", axis.velocity);
        expect(axis.motorNum == (r.nodeId == -1 ? -1 : static_cast<int16_t>(r.nodeId + 1)), "motor number");
        expect(axis.homeType == r.homeType, "home type");
        expect(float_field_ok(axis.pitch, r.pitch) && float_field_ok(axis.zero, r.travelZero) &&
                   float_field_ok(axis.min, r.travelMin) && float_field_ok(axis.max, r.travelMax),
               "float fields saturate");
        // What set_accel and set_velocity send reads back as the same value.
        expect(kelm::pxx_accel_field(kelm::pxx_accel_to_library(axis.accel, axis.velScale), axis.velScale) ==
                   axis.accel,
               "acceleration round trip", axis.accel);
        expect(kelm::pxx_velocity_field(kelm::pxx_velocity_to_library(axis.velocity, axis.velScale),
                                        axis.velScale) == axis.velocity,
               "velocity round trip", axis.velocity);
    }
    const std::optional<int32_t> counts = kelm::pxx_counts_of(position);
    expect(counts.has_value() == (std::isfinite(position) && position != DBL_MAX && position > -2147483649.0 &&
                                  position < 2147483648.0),
           "a position counts when it fits 32 bits");
    if (counts) expect(*counts == static_cast<int64_t>(std::trunc(position)), "truncated counts", *counts);
    const std::optional<int32_t> move = kelm::pxx_move_counts(position, r.pitch);
    if (move) expect(std::fabs(position * r.pitch - *move) <= 0.5, "rounded move counts", *move);
    return 0;
}
