// CAN closed-loop axes: an axis of the serial controller whose position a
// CAN servo amplifier regulates against the CAN interferometer (node 48).
// Every amplifier transfer is one SDO transfer on the caller's thread.
//
// Amplifier nodes: X 16, Y 18, Z 20, pitch 22, roll 24 (axis indices 0..5
// only). The operations that take an axis first check its can_closed_loop
// flag: clear, they print "<name>: mci->axis[axis].can_closed_loop ==
// FALSE" and fail with ERR_INTERNAL_TQ. The interferometer is reached
// through McInfo::sysInfo, so the CAN instrument must be switched on (the
// bridge connected) before the controller is set up.
#pragma once

#include <cstdint>

struct McInfo;
struct SystemInfo;

/// Amplifier node id of the X axis.
inline constexpr uint8_t MC_CCL_NODE_X = 16;
/// Amplifier node id of the Y axis.
inline constexpr uint8_t MC_CCL_NODE_Y = 18;
/// Amplifier node id of the Z axis (the node every loop operation addresses).
inline constexpr uint8_t MC_CCL_NODE_Z = 20;
/// Amplifier node id of the pitch axis.
inline constexpr uint8_t MC_CCL_NODE_PITCH = 22;
/// Amplifier node id of the roll axis.
inline constexpr uint8_t MC_CCL_NODE_ROLL = 24;

// Seconds a stopped axis settles before its following error is judged.
inline constexpr int64_t MC_CCL_SETTLE_SECONDS = 5;

// The amplifier node of `axis` (X, Y, Z, pitch, roll compared in that
// order); ERR_MC_INVALID_AXIS for an index above 5 or another axis.
int32_t mc_ccl_node_of_axis(const McInfo* info, int32_t axis, uint8_t* node);

// Closed-loop set-up of an axis, run by mc_init: resets an interferometer
// that needs it (ERR_MC_CAN_CLOSED_LOOP_DMI_INIT when it still does), clears
// an amplifier fault (ERR_MC_CAN_CLOSED_LOOP_AMP_INIT when it stays) and
// switches the loop on.
int32_t mc_ccl_init(McInfo* info, int32_t axis);

// Reads the amplifier's statusword (bit 3 fault, bit 10 target reached)
// and status register (bit 19 fault) and keeps both, with the time of the
// reading, in the axis entry. Either output may be null.
int32_t mc_ccl_get_amplifier_status(McInfo* info, int32_t axis, uint32_t* statusWord, uint32_t* statusReg);

// Whether the amplifier is free of faults. A fault clears the axis's
// home-OK mark; with `reset` 1 the amplifier is reset and read again after
// 2000 ms. `ok` (may be null) is written only on success.
int32_t mc_ccl_check_amplifier(McInfo* info, int32_t axis, int32_t reset, uint8_t* ok);

// Resets the amplifier: the controlword with bit 7 clear, then set, then
// the actual position 0.
int32_t mc_ccl_reset_amplifier(McInfo* info, int32_t axis);

// The amplifier's position window.
int32_t mc_ccl_get_amplifier_position_window(McInfo* info, int32_t axis, int32_t* window);
// The amplifier's following error.
int32_t mc_ccl_get_amplifier_position_error(McInfo* info, int32_t axis, int32_t* error);

// Whether the external closed loop is on (`on` 1) or off. The axis's flag
// is checked, but the loop is the Z axis's: the Z amplifier is addressed
// whatever the axis.
int32_t mc_ccl_get_closed_loop(McInfo* info, int32_t axis, uint8_t* on);
// Switches the external closed loop on (non-zero) or off; the Z amplifier
// is addressed whatever the axis (see mc_ccl_get_closed_loop).
int32_t mc_ccl_set_closed_loop(McInfo* info, int32_t axis, uint8_t on);

// Switches the Z axis's closed loop of an installation with
// zExternalClosedLoop, a controller, a Z axis and a closed-loop Z;
// ERR_INTERNAL_TQ with a line naming what is missing otherwise.
int32_t mc_ccl_set_z_closed_loop(SystemInfo* sip, uint8_t on);

// Flag 1: resets the interferometer's home-required state and, when that
// succeeds, marks the axis's home OK. Any other flag clears the mark.
int32_t mc_ccl_set_home_ok(McInfo* info, int32_t axis, uint8_t flag);
// 1 while the axis's home-OK mark stands and the interferometer reports no
// home required; a home required clears the mark. `ok` starts at 0 and
// stays 0 when the interferometer cannot be read.
int32_t mc_ccl_get_home_ok(McInfo* info, int32_t axis, uint8_t* ok);

// The settle check of a stopped closed-loop axis. `settleStart` (seconds,
// kept by the caller, 0 at the start of each wait) is set by the first
// call. Once more than MC_CCL_SETTLE_SECONDS have passed the loop is
// switched off, the following error compared with twice the position
// window, and the loop switched on again: `done` 1, or
// ERR_MC_CAN_CLOSED_LOOP_TIMEOUT. Before that `done` is 0 with success.
int32_t mc_ccl_check_in_position(McInfo* info, int32_t axis, int64_t* settleStart, uint8_t* done);
