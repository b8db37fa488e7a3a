// Kind 6: the Z axis encoder of the motion controller, through the motion
// operations table. The row prints the control's own lines for its
// failures (no controller, no Z axis, find-home and get_ipos errors).
#pragma once

#include <cstdint>

#include "posinstr/pi_driver_ops.h"

struct SystemInfo;

// Homes the Z axis when its home type is 5 (any other type needs nothing).
int32_t pi_zencoder_init(SystemInfo* si);

// The Z axis's position in millimetres: its count through the axis's
// conversion (inches) times 25.4.
int32_t pi_zencoder_read(SystemInfo* si, double* millimetres);

// The row of kind 6.
const PiDriverOps& pi_zencoder_ops();
