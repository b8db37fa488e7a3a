// The motion controller model: set-up, initialisation and close, the
// readiness and firmware-feature checks, unit conversions, and the
// joystick and position-report stacks that programmed moves use.
#pragma once

#include <cstdint>

#include "kelm/motion/mc_info.h"

struct SystemInfo;

// --- set-up and close ---

// Builds the controller of `sys` from its MotionCtrl setting (configuration
// file, device word), runs mc_init, homes the axes of home type 5 and sets
// the focus zero. On failure the controller is closed, McInfo released and
// sys->motionCtrlInfo cleared.
int32_t mc_setup(SystemInfo* sys, int32_t flag);
// Initialises `sys->motionCtrlInfo` from the configuration file (or the
// wrapper library) and the device word, and opens the controller.
int32_t mc_init(SystemInfo* sys, const char* config_file, const char* device, int32_t flag1, int32_t flag2);
// Removes the controller from the device-control table, closes it and on
// success puts the reset entries back.
int32_t mc_close(SystemInfo* sys, McInfo* info);
// Closes the controller of `sys` (and its device-table entry), releases its
// McInfo and clears sys.motionCtrlInfo: the motion part of sb_release.
void mc_release_slot(SystemInfo& sys);

// --- checks ---

// ERR_MC_NOT_AVAIL without a record; ready without feature 5; otherwise by
// the controller state.
int32_t mc_check_ready(McInfo* info);
// Whether the controller's firmware supports `feature` (0..6); `arg` is the
// PZT identifier for feature 2.
bool mc_feature_supported(int32_t feature, const McInfo* info, int32_t arg);
// The PZT identifier of an installation (its PIFOC's identity), -1 without.
int32_t mc_pzt_id(const SystemInfo* sys);
/// Whether an axis of home type 5 counts as home type 1 for smart Z homing:
/// feature 2 holds and `pzt_id` lies in the first seven identifier ranges
/// of the focus drives that home Z themselves.
bool mc_home_type_5_counts_as_1(const McInfo* info, int32_t pzt_id);

// --- conversions ---

// Counts per user unit of an axis (per degree for the roll, pitch and T axes).
double mc_counts_per_unit(const McInfo* info, int32_t axis);
// The user-unit position of `counts` on `axis`; FLT_MAX when it cannot be
// converted.
float mc_counts_to_pos(const McInfo* info, int32_t axis, int32_t counts);
// Sets an axis's velocity in user units per second; `actual` gets the
// velocity the controller value gives.
int32_t mc_set_lin_velocity(McInfo* info, int32_t axis, float velocity, float* actual);
// Position of an axis, or of all eight (MC_ALL_AXES; `pos` holds eight).
int32_t mc_get_pos(McInfo* info, int32_t axis, float* pos);

// --- stacks ---

// Saves the joystick mask and applies `mask` (bit i: joystick on for axis
// i) through queue_joystick. ERR_NO_MEM when the stack cannot grow, or the
// controller's error.
int32_t mc_push_joystick(McInfo* info, uint8_t mask);
// Applies the mask saved last. ERR_INTERNAL_TQ for a stack index beyond its
// size, or the controller's error; an empty stack returns 0.
int32_t mc_pop_joystick(McInfo* info);
// Switches on the joystick of each axis whose entry of `on` is non-zero
// (all at once when every entry is). ERR_INVALID_PARAM without `on`, or
// the controller's error. Every stack operation gives ERR_MC_NOT_AVAIL
// without a record.
int32_t mc_restore_joystick(McInfo* info, const uint8_t on[MC_MAX_AXES]);
// Saves the position-report state and switches reports on or off.
// ERR_NO_MEM when the stack cannot grow, or the controller's error.
int32_t mc_push_pos_report(McInfo* info, uint8_t on);
// Re-applies the state saved last. ERR_INTERNAL_TQ for a stack index beyond
// its size, or the controller's error; an empty stack returns 0.
int32_t mc_pop_pos_report(McInfo* info);

// The bracket around a programmed move: a move that waits saves and clears
// the joysticks and position reports and restores them afterwards; one that
// does not wait switches them off without saving.
int32_t mc_move_bracket_begin(McInfo* info, bool wait);
// Restores what mc_move_bracket_begin saved (only for a waiting move).
int32_t mc_move_bracket_end(McInfo* info, bool wait);
