/*
 * Turns the figures a grabber mode reports, optional doubles looked up by name, into checked
 * integer fields. Each conversion truncates toward zero and refuses non-finite or out-of-range
 * values with ERR_ACQ_INVALID_MODE. Outputs are written only after every check has passed, so a
 * failure leaves the caller's fields untouched. Absent figures count as 0, and scales count as 1
 * unless positive and finite.
 */
#include "acquisition/manager/mode_figures.h"

#include <cmath>
#include <limits>

#include "errors/err_codes.h"

namespace kelm::acquisition {

namespace {

// Truncates `v` into [lo, hi]; false when it is not finite or falls outside.
bool fits(double v, double lo, double hi, int64_t* out) {
    if (!std::isfinite(v)) return false;
    // Truncates toward zero, so -2.7 becomes -2. The range check comes after truncation, so
    // 32767.9 still fits int16_t.
    const double t = std::trunc(v);
    if (t < lo || t > hi) return false;
    *out = static_cast<int64_t>(t);
    return true;
}

bool fits16(double v, int16_t* out) {
    int64_t t = 0;
    if (!fits(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max(), &t)) return false;
    *out = static_cast<int16_t>(t);
    return true;
}

bool fits32(double v, int32_t* out) {
    int64_t t = 0;
    if (!fits(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), &t)) return false;
    *out = static_cast<int32_t>(t);
    return true;
}

}  // namespace

// A missing, non-finite, zero or negative scale gives 1, so it can always be divided by.
double data_scale(Figure scale) { return scale && std::isfinite(*scale) && *scale > 0 ? *scale : 1.0; }

int32_t image_size(Figure maxWidth, Figure maxHeight, Figure xScale, Figure yScale, int16_t* width,
                   int16_t* height) {
    int16_t w = 0;
    int16_t h = 0;
    // For example, a maximum width of 1280 with an X data scale of 2 gives 640; an absent width
    // gives 0.
    if (!fits16(maxWidth.value_or(0) / data_scale(xScale), &w)) return ERR_ACQ_INVALID_MODE;
    if (!fits16(maxHeight.value_or(0) / data_scale(yScale), &h)) return ERR_ACQ_INVALID_MODE;
    *width = w;
    *height = h;
    return NO_ERROR;
}

int32_t mode_fields(const FigureQuery& query, ModeFields* fields) {
    ModeFields f;
    const Figure rate = query("DATA RATE");
    if (rate && !std::isfinite(*rate)) return ERR_ACQ_INVALID_MODE;
    // An absent rate becomes 0, which also stops the integration period from being derived below.
    f.rate = rate.value_or(0);
    const int32_t size = image_size(query("MAX USER WIDTH"), query("MAX USER HEIGHT"), query("X DATA SCALE"),
                                    query("Y DATA SCALE"), &f.width, &f.height);
    if (size != NO_ERROR) return size;

    const Figure resolution = query("DATA RESOLUTION");
    if (resolution && !std::isfinite(*resolution)) return ERR_ACQ_INVALID_MODE;
    if (resolution && *resolution > 0) {
        // Bits of a pixel the bytes per pixel can still count.
        if (!fits32(*resolution, &f.bits) || f.bits > std::numeric_limits<int32_t>::max() - 7)
            return ERR_ACQ_INVALID_MODE;
        // A resolution such as 0.5 truncates to 0 bits and is counted as 8.
        if (f.bits < 1) f.bits = 8;  // a fraction of a bit
    }
    // Rounds bits up to whole bytes: 12 bits gives 2 and 8 bits gives 1. The guard above keeps
    // bits + 7 from overflowing.
    f.bytes = (f.bits + 7) / 8;

    if (const Figure measured = query("MEAS INTEGRATION PERIOD")) {
        if (!fits32(*measured, &f.integration)) return ERR_ACQ_INVALID_MODE;
    } else if (f.rate != 0) {
        if (!fits32(1000.0 / f.rate, &f.integration)) return ERR_ACQ_INVALID_MODE;
    }
    *fields = f;
    return NO_ERROR;
}

int32_t mode_periods(Figure horz, Figure vert, int32_t* horzPeriod, int32_t* vertPeriod) {
    int32_t h = 0;
    int32_t v = 0;
    // The vertical figure is doubled before truncation, so 16.6 gives 33.
    if (!fits32(horz.value_or(0), &h) || !fits32(2.0 * vert.value_or(0), &v)) return ERR_ACQ_INVALID_MODE;
    *horzPeriod = h;
    *vertPeriod = v;
    return NO_ERROR;
}

int32_t count_field(Figure value, int32_t bits) {
    int64_t t = 0;
    // A `bits` of 16 selects the int16_t range and any other value the int32_t range. An absent or
    // out-of-range figure gives 0 instead of an error.
    const double hi = bits == 16 ? std::numeric_limits<int16_t>::max() : std::numeric_limits<int32_t>::max();
    const double lo = bits == 16 ? std::numeric_limits<int16_t>::min() : std::numeric_limits<int32_t>::min();
    return value && fits(*value, lo, hi, &t) ? static_cast<int32_t>(t) : 0;
}

}  // namespace kelm::acquisition
