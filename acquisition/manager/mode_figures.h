// The grabber's figures of a mode as the acquisition fields keep them: one
// pure function per group of fields, so every division is guarded and no
// figure is converted into a field it does not fit. A figure is absent when
// the grabber did not deliver it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace kelm::acquisition {

using Figure = std::optional<double>;

// Asks the grabber for one named figure of the current mode, camera or device.
using FigureQuery = std::function<Figure(const char* name)>;

// A sub-sampling factor: 1 when not delivered, not finite or not positive.
double data_scale(Figure scale);

// Full image size divided by the data scales, truncated. ERR_ACQ_INVALID_MODE
// when a result is not finite or does not fit 16 bits; an absent size is 0.
int32_t image_size(Figure maxWidth, Figure maxHeight, Figure xScale, Figure yScale, int16_t* width,
                   int16_t* height);

// What one mode of the primary camera records.
struct ModeFields {
    double rate = 0;          // frames per second; 0 when not delivered
    int16_t width = 0;
    int16_t height = 0;
    int32_t integration = 0;  // milliseconds
    int32_t bytes = 1;        // per pixel
    int32_t bits = 8;         // per pixel
};

// Reads the mode's figures through `query` ("DATA RATE", "MAX USER WIDTH",
// "MAX USER HEIGHT", "X DATA SCALE", "Y DATA SCALE", "DATA RESOLUTION",
// "MEAS INTEGRATION PERIOD") and converts them: bits 8 when not delivered
// or not positive; integration the measured one when delivered, else
// 1000 / rate (0 for a rate of 0). ERR_ACQ_INVALID_MODE for a figure that
// is not finite or a result that does not fit its field; NO_ERROR otherwise.
int32_t mode_fields(const FigureQuery& query, ModeFields* fields);

// The line period and twice the field period, truncated.
// ERR_ACQ_INVALID_MODE when one is not finite or does not fit 32 bits; an
// absent period is 0.
int32_t mode_periods(Figure horz, Figure vert, int32_t* horzPeriod, int32_t* vertPeriod);

// A count (frame buffers, display type, display size) as a field of
// `bits` bits (16 or 32): truncated, 0 when absent, not finite or too large.
int32_t count_field(Figure value, int32_t bits);

}  // namespace kelm::acquisition
