// Stopping on the PMAC board: the coordinate system of the axis or every
// motor, a homing in progress cancelled for the stopped motors, and the
// board's stop actions.
#include <cstdio>

#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "motion/backends/pmac_backend.h"
#include "motion/backends/pmac_common.h"
#include "motion/mc_model.h"
#include "motion/mc_pmac.h"
#include "motion/pmac_vars.h"

namespace {

namespace id = kelm::pmac_id;
using kelm::pmac_failed;

constexpr int32_t kActionHoming = 11;
constexpr int32_t kActionStopHoming = 5;
constexpr int32_t kActionStop = 6;
constexpr int32_t kHomingFlag = 0x20000;  // in motor 25
constexpr int32_t kBusyHoming = 0x800;    // in the busy word
// Sent as the command when every motor stops, or when the axis's coordinate system is 0.
constexpr char kStopAll[] = "\x01";

// Clears the homing flag of motor 25 of `axis`.
int32_t clear_homing_flag(McInfo* info, int32_t axis) {
    // Read-modify-write keeps every other bit of the flag word.
    const int32_t motor = info->axes[axis].motorNum;
    int32_t flags = 0;
    int32_t err = mc_pmac_get_motor_var_long(info, id::kFlagWord, motor, &flags);
    if (err == NO_ERROR) err = mc_pmac_put_motor_var_long(info, id::kFlagWord, motor, flags & ~kHomingFlag);
    return err;
}

// Cancels the homing of the stopped motors; when every motor being homed
// is stopped, the homing action itself ends through action 5.
int32_t cancel_homing(McInfo* info, int32_t axis) {
    // For all axes, stop_bits stays equal to homing, so the ended bits become the homing set and
    // action 5 always runs. For one axis, its bit is ORed into the ended bits. Example: homing 6,
    // already ended 2, stopping bit 4 gives 6, which equals homing and ends the homing.
    int32_t homing = 0;
    int32_t err = mc_pmac_get_general_var_long(info, id::kHomeBits, &homing);
    int32_t stop_bits = homing;
    if (err == NO_ERROR && axis == MC_ALL_AXES) {
        for (int32_t i = 0; i < MC_MAX_AXES && err == NO_ERROR; ++i) {
            const uint32_t bit = kelm::pmac_motor_bit(info, i);
            if (bit != 0 && info->axes[i].limitSwitch != 0 && (static_cast<uint32_t>(homing) & bit) != 0) {
                err = clear_homing_flag(info, i);
            }
        }
    } else if (err == NO_ERROR) {
        if (info->axes[axis].limitSwitch != 0) err = clear_homing_flag(info, axis);
        if (err == NO_ERROR) err = mc_pmac_get_general_var_long(info, id::kHomeEndedBits, &stop_bits);
        stop_bits = static_cast<int32_t>(static_cast<uint32_t>(stop_bits) | kelm::pmac_motor_bit(info, axis));
    }
    if (err == NO_ERROR) err = mc_pmac_put_general_var_long(info, id::kHomeEndedBits, stop_bits);
    if (err != NO_ERROR) return err;
    // The homing bit of the busy word and the action number are cleared before action 5 runs.
    if (stop_bits == homing) {
        int32_t busy = 0;
        int32_t e = mc_pmac_get_action_var_long(info, id::kActionBusy, &busy);
        if (e == NO_ERROR) e = mc_pmac_put_action_var_long(info, id::kActionBusy, busy & ~kBusyHoming);
        if (e == NO_ERROR) e = mc_pmac_put_action_var_long(info, id::kActionNumber, 0);
        if (e == NO_ERROR) e = mc_pmac_run_action(info, kActionStopHoming, 0, 1, kelm::kPmacActionMs);
        if (e != NO_ERROR) return e;
    }
    // Action 6 runs on every path that gets this far.
    return mc_pmac_run_action(info, kActionStop, 0, 0, kelm::kPmacActionMs);
}

}  // namespace

int32_t mc_stop_pmac(McInfo* info, int32_t axis) {
    int32_t err = kelm::pmac_axis_check(info, axis, true);
    int32_t cs = 0;
    int32_t cs_err = NO_ERROR;
    // A failed coordinate-system read widens the stop to every axis rather than failing.
    if (err == NO_ERROR && axis != MC_ALL_AXES &&
        (cs_err = mc_pmac_get_motor_var_long(info, id::kCoordSystem, info->axes[axis].motorNum, &cs)) != NO_ERROR) {
        gl_msg_print("mc_stop_pmac() warning - Failed to get C.S. for axis %c.  Stopping all axes.  Error: %s\n",
                     info->axes[axis].label, err_name(cs_err));
        axis = MC_ALL_AXES;
        cs = 0;
    }
    if (err == NO_ERROR) {
        char command[32];
        // Coordinate system 0 is treated like all axes. Example: cs 2 gives "&2 A", which fits
        // easily in 32 bytes.
        if (axis == MC_ALL_AXES || cs == 0) std::snprintf(command, sizeof command, "%s", kStopAll);
        else std::snprintf(command, sizeof command, "&%d A", cs);
        err = mc_pmac_command(info, command);
    }
    int32_t action = 0;
    // The current action is read after the stop command. Homing goes through cancel_homing with
    // the possibly widened axis; any other action gets action 6 only.
    if (err == NO_ERROR) err = mc_pmac_get_action_var_long(info, id::kActionNumber, &action);
    if (err == NO_ERROR) {
        err = action == kActionHoming ? cancel_homing(info, axis)
                                      : mc_pmac_run_action(info, kActionStop, 0, 0, kelm::kPmacActionMs);
    }
    return pmac_failed("mc_stop_pmac", err);
}
