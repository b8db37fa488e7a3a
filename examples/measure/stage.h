// The stage step of the instrument program.
#pragma once

#include "kelm/calibration/system_info.h"

// Where the calibration file names a motion controller (MotionCtrl): sets
// it up, homes X and Y, moves them and reads their positions back; where
// it names a position instrument (PosInstr): reads it. Prints each step;
// false after printing the first failure. An instrument with neither has
// nothing to do here.
bool move_stage(SystemInfo* si);
