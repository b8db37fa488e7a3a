// Timing figures of a loaded ramp: when the scan crosses the ramp's offset,
// how far the focus has travelled by then, how long the ramp plays and in
// which sense the focus moves.
#pragma once

#include <cstdint>

#include "kelm/ramps/ramp_set.h"

// Sets `ramp->timeToOffset`: seconds from the first camera frame to the
// first point of the trigger window that reaches the offset (rising ramps:
// at or above it; falling: at or below), interpolated between that point
// and the one before. `point_rate_khz` is the rate the points are played
// at. ERR_NO_RAMP_INFO without ramp or points, ERR_INVALID_PARAM for a PMI
// ramp or a rate or camera rate that is not positive, ERR_CORRUPT_RAMP_FILE
// when the trigger window does not lie within the points or the ramp never
// crosses its offset.
int32_t rr_calc_time_til_offset_crossing(rr_ramp_t* ramp, double point_rate_khz);

// `*distance` = timeToOffset × rampSlope × cameraRate / 1000 (micrometres)
// for an SWLI or BTW ramp. ERR_NO_RAMP_INFO without ramp, ERR_INVALID_PARAM
// for another type or without `distance`.
int32_t rr_get_offset_distance(const rr_ramp_t* ramp, double* distance);

// Playing time in milliseconds: nPoints / sampleClkFreq, times
// (updateRate + 1) for ramps of board types 3 and 6, rounded, at least 1.
int32_t rr_ramp_duration_ms(const rr_ramp_hdr_t& hdr);

// 1 when the focus moves in the positive sense during the scan, else 2:
// positive on system types 22, 28, 31 and 34, turned by a PIFOC polarity of
// -1 and by a falling ramp.
int32_t rr_ramp_direction(int32_t system_type, int32_t pifoc_polarity, int32_t ramp_rising);
