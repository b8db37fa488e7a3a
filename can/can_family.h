// The start-up sequences of the CAN instrument families, run by the
// instrument switch-on once the bridge is connected and error-free.
#pragma once

#include <cstdint>

struct SystemInfo;
struct CanInfo;

// Types 11, 13, 22, 28, 31, 34.
int32_t can_castor_mimosa_on(SystemInfo* si, CanInfo* info);
// Types 29, 35.
int32_t can_acrux_or_shaula_on(SystemInfo* si, CanInfo* info);
// Types 23, 25, 26, 30, 32, 33.
int32_t can_vega_on(SystemInfo* si, CanInfo* info);

// The diffuser-disk velocity: diffDiskRate unless −1, else from the grab
// mode's frame rate and diffDiskFraction.
double can_diffuser_disk_velocity(const SystemInfo* si);
