// One step of a motion wait (a homing, the end of a move): every poll loop
// of the motion backends pauses through it, so each honours the
// application's abort query the same way.
#pragma once

#include <cstdint>

#include "kelm/motion/mc_info.h"


// How long the axes are given to stop after an abort.
inline constexpr int32_t MC_ABORT_STOP_MS = 250;

// Asks the application's abort query. On abort: stops `stop_axis`
// (MC_ALL_AXES: every axis) through the selected backend, pauses
// MC_ABORT_STOP_MS and returns ERR_PELLAGOR_ABORTED. Otherwise pauses
// `pause_ms` and returns NO_ERROR. Each pause sleeps on the replaceable
// clock and then calls the idle hook.
int32_t mc_wait_step(McInfo* info, int32_t pause_ms, int32_t stop_axis = MC_ALL_AXES);
