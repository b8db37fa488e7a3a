// The objective turret of a Wezen instrument (board type 1).
#pragma once

#include <cstdint>

struct SystemInfo;

/// Turns the objective turret to `position` (1 to 5) and waits for it: up
/// to eight reads of its position, 250 ms apart, each pause followed by the
/// application's idle hook. On arrival the position is kept in
/// `instr.turretPos`. ERR_WRONG_INSTR_BOARD on any board but type 1,
/// ERR_INVALID_PARAM without a turret (`turret` 0 or less),
/// ERR_PARAM_OUT_OF_RANGE for another position, ERR_MOVE_TURRET when the
/// eighth read still finds it elsewhere; board errors are returned as they
/// come.
int32_t wezen_move_turret(SystemInfo* info, int32_t position);
