// Homing on the PMAC board: the listed motors taken off the joystick,
// action 14 with the motors to home, polls until they have all ended, and
// up to three looks at which motors found home.
#include <array>

#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "motion/backends/pmac_backend.h"
#include "motion/backends/pmac_common.h"
#include "motion/mc_model.h"
#include "motion/mc_ops.h"
#include "motion/mc_pmac.h"
#include "motion/mc_wait.h"
#include "motion/mc_zero.h"
#include "motion/pmac_vars.h"
#include "util/pause.h"

namespace {

namespace id = kelm::pmac_id;

// The action that starts homing, with the motors to home first written to kHomeBits.
constexpr int32_t kActionHome = 14;
constexpr int32_t kPollMs = 500;
// Polls are kPollMs apart, so 100 polls give about 50 s and 240 give about 120 s when the z axis
// is listed.
constexpr int32_t kPollLimit = 100;
constexpr int32_t kPollLimitZ = 240;

// A user zero carried across homing. Both values are taken before homing: `zero` is the old user
// zero.
struct UserZero {
    bool kept = false;
    float zero = 0;
    float position = 0;  // without the user zero
};

// Polls general 20 until every requested motor has ended; each pause is a
// motion wait step, which stops every axis on abort.
int32_t wait_homing(McInfo* info, uint32_t request, int32_t limit) {
    // Each pass reads the ended bits and kResult; a kill-switch code ends the wait at once, before
    // the ended bits are checked.
    for (int32_t polls = 0;;) {
        int32_t ended = 0;
        int32_t controller_error = 0;
        int32_t err = mc_pmac_get_general_var_long(info, id::kHomeEndedBits, &ended);
        if (err == NO_ERROR) err = mc_pmac_get_general_var_long(info, id::kResult, &controller_error);
        if (err != NO_ERROR) return err;
        if (controller_error == MC_ERR_KILL_SWITCH) return ERR_MC_KILL_SWITCH;
        // Only requested bits count. Example: request 0x5 with ended 0x7 succeeds.
        if ((static_cast<uint32_t>(ended) & request) == request) return NO_ERROR;
        // Counted before the pause: with a limit of 100, the 100th unfinished read stops every
        // axis, pauses MC_ABORT_STOP_MS and fails.
        if (++polls >= limit) {
            mc_stop_pmac(info, MC_ALL_AXES);
            u_pause_ms(MC_ABORT_STOP_MS);
            return ERR_MC_CANT_FIND_HOME;
        }
        // An error from the wait step, such as an abort, ends homing with that error.
        if ((err = mc_wait_step(info, kPollMs)) != NO_ERROR) return err;
    }
}

void log_try(int32_t n, uint32_t request, uint32_t homed) {
    gl_msg_print("mc_find_home_pmac after try #%d: find_home_bits 0x%08X, home_ok_bits 0x%08X\n", n, request, homed);
}

// The third look: the motors' statuses logged, then each motor's own home
// flag (read once more when 0).
uint32_t homed_per_motor(McInfo* info, uint32_t request, uint8_t listed) {
    // Zero-initialised so a failed status or error read still logs defined values.
    std::array<int32_t, MC_MAX_AXES> status{};
    std::array<int32_t, MC_MAX_AXES> error{};
    if (mc_get_status_pmac(info, MC_ALL_AXES, status.data()) != NO_ERROR) {
        gl_msg_print("mc_find_home_pmac failed to get the status of the motors\n");
    }
    if (mc_get_error_pmac(info, MC_ALL_AXES, error.data()) != NO_ERROR) {
        gl_msg_print("mc_find_home_pmac failed to get the error of the motors\n");
    }
    uint32_t homed = 0;
    for (int32_t i = 0; i < MC_MAX_AXES; ++i) {
        // `listed` holds axis bits (bit i is axis i) and `request` holds motor bits; flags are
        // read for listed axes and the result is masked to the requested motors.
        if ((listed & (1u << i)) == 0) continue;
        const auto at = static_cast<size_t>(i);
        gl_msg_print("\tAxis %c status: %s\n", info->axes[i].label, mc_status_name(status[at], error[at]));
        const int32_t motor = info->axes[i].motorNum;
        int32_t found = 0;
        // If the first read fails, `found` stays 0 and there is no retry, so the motor counts as
        // not homed.
        if (mc_pmac_get_motor_var_long(info, id::kHomeFound, motor, &found) == NO_ERROR && found == 0) {
            mc_pmac_get_motor_var_long(info, id::kHomeFound, motor, &found);
        }
        if (found != 0) homed |= kelm::pmac_motor_bit(info, i);
    }
    return homed & request;
}

// Step 4: which requested motors found home, up to three looks.
int32_t check_homed(McInfo* info, uint32_t request, uint8_t listed) {
    int32_t homed = 0;
    int32_t err = mc_pmac_get_general_var_long(info, id::kHomedBits, &homed);
    if (err != NO_ERROR) return err;
    auto bits = static_cast<uint32_t>(homed);
    // First look: the board's combined homed bits.
    if ((bits & request) == request) return NO_ERROR;
    log_try(1, request, bits);
    // The second look reads the same variable again, after the first result has been logged.
    if ((err = mc_pmac_get_general_var_long(info, id::kHomedBits, &homed)) != NO_ERROR) return err;
    bits = static_cast<uint32_t>(homed);
    if ((bits & request) == request) return NO_ERROR;
    log_try(2, request, bits);
    // The third look replaces the combined bits with each motor's own flag.
    bits = homed_per_motor(info, request, listed);
    log_try(3, request, bits);
    if ((bits & request) == request) return NO_ERROR;
    gl_msg_print("mc_find_home_pmac failed: find_home_bits 0x%08X, home_ok_bits 0x%08X\n", request, bits);
    return ERR_MC_CANT_FIND_HOME;
}

// Queues the listed axes back on the joystick and executes the queue.
int32_t joysticks_back(McInfo* info, uint8_t off) {
    int32_t err = NO_ERROR;
    for (int32_t i = 0; i < MC_MAX_AXES; ++i) {
        if ((off & (1u << i)) == 0) continue;
        if (const int32_t e = mc_queue_joystick_pmac(info, i, MC_JOY_QUEUE_ON); e != NO_ERROR) {
            gl_msg_print("mc_home_multiple_axes_pmac: error queuing joysticks, axis %d\n", i);
            if (err == NO_ERROR) err = e;
        }
    }
    if (const int32_t e = mc_queue_joystick_pmac(info, 0, MC_JOY_QUEUE_EXECUTE); e != NO_ERROR) {
        gl_msg_print("mc_home_multiple_axes_pmac: error executing queue_joystick\n");
        if (err == NO_ERROR) err = e;
    }
    return err;
}

}  // namespace

int32_t mc_home_multiple_axes_pmac(McInfo* info, const int32_t* axes, int32_t count, int32_t) {
    int32_t err = mc_check_ready(info);
    // A negative count is invalid. A count of 0 still runs the home action with an empty request,
    // which succeeds at once.
    if (err == NO_ERROR && (axes == nullptr || count < 0)) err = ERR_INVALID_PARAM;
    uint8_t listed = 0;
    uint32_t request = 0;
    int32_t limit = kPollLimit;
    std::array<UserZero, MC_MAX_AXES> zeros{};
    bool queued = false;
    for (int32_t n = 0; n < count && err == NO_ERROR; ++n) {
        const int32_t axis = axes[n];
        // Out-of-range entries are skipped silently, not rejected.
        if (axis < 0 || axis >= MC_MAX_AXES) continue;
        if (!kelm::pmac_has_motor(info, axis)) {
            err = ERR_MC_AXIS_INACTIVE;
            break;
        }
        // A failed queue is only logged; homing goes on.
        if (mc_queue_joystick_pmac(info, axis, MC_JOY_QUEUE_OFF) != NO_ERROR) {
            gl_msg_print("mc_home_multiple_axes_pmac: error queuing joysticks, axis %d\n", axis);
        }
        queued = true;
        McAxis& a = info->axes[axis];
        UserZero& z = zeros[static_cast<size_t>(axis)];
        // The user zero is kept only for auto-homed axes with a found home and a set user zero.
        // Adding userZero to the read position gives the position without it.
        if (a.homeType == MC_HOME_TYPE_AUTO && a.homeFound != 0 && a.userZeroSet != 0 &&
            mc_get_pos(info, axis, &z.position) == NO_ERROR) {
            z.kept = true;
            z.zero = a.userZero;
            z.position += a.userZero;
        }
        listed = static_cast<uint8_t>(listed | (1u << axis));
        request |= kelm::pmac_motor_bit(info, axis);
        // Cleared before homing, so any later failure leaves the axis marked not homed.
        a.homeFound = 0;
        // Any listed z axis raises the poll limit for the whole call.
        if (axis == info->z_axis) limit = kPollLimitZ;
    }
    bool executed = false;
    if (err == NO_ERROR) {
        executed = true;
        if ((err = mc_queue_joystick_pmac(info, 0, MC_JOY_QUEUE_EXECUTE)) != NO_ERROR) {
            gl_msg_print("mc_home_multiple_axes_pmac: error executing queue_joystick\n");
        }
    } else if (queued) {
        if (const int32_t e = mc_queue_joystick_pmac(info, 0, MC_JOY_QUEUE_CLEAR); e != NO_ERROR) {
            gl_msg_print("mc_push_joystick() failed clearing joystick queue - %s\n", err_name(e));
        }
    }
    if (err == NO_ERROR) err = mc_pmac_put_general_var_long(info, id::kHomeBits, static_cast<int32_t>(request));
    // Run without waiting on the busy word; wait_homing's polls judge when homing has ended.
    if (err == NO_ERROR) err = mc_pmac_run_action(info, kActionHome, 0, 0, kelm::kPmacActionMs);
    if (err == NO_ERROR) err = wait_homing(info, request, limit);
    if (err == NO_ERROR) err = check_homed(info, request, listed);
    if (err == NO_ERROR) {
        for (int32_t i = 0; i < MC_MAX_AXES; ++i) {
            if ((listed & (1u << i)) == 0) continue;
            McAxis& a = info->axes[i];
            a.homeFound = 1;
            if (a.homeType == MC_HOME_TYPE_AUTO) mc_release_corrections(&a);
            const UserZero& z = zeros[static_cast<size_t>(i)];
            // Example: an old zero of 2 and a position of 7 without it give a new user zero of -5.
            if (z.kept) a.userZero = z.zero - z.position;
        }
    }
    // After a kill switch the joysticks stay off. Otherwise they are restored even when homing
    // failed, and a restore error is returned only if homing itself succeeded.
    if (executed && err != ERR_MC_KILL_SWITCH) {
        const int32_t back = joysticks_back(info, listed);
        if (err == NO_ERROR) err = back;
    }
    if (err != NO_ERROR) gl_msg_print("mc_home_multiple_axes_pmac() failed - %s\n", err_name(err));
    return err;
}

int32_t mc_find_home_pmac(McInfo* info, int32_t axis) {
    // The parameter's address serves as a one-entry axis list.
    const int32_t err = mc_home_multiple_axes_pmac(info, &axis, 1, 0);
    if (err != NO_ERROR) gl_msg_print("mc_find_home_pmac failed: %s\n", err_name(err));
    return err;
}

int32_t mc_z_home_pmac(McInfo* info, int32_t) {
    // Axis 0 is used when the record is null, so z_axis is never read through a null pointer.
    const int32_t z = info != nullptr ? info->z_axis : 0;
    const int32_t err = mc_home_multiple_axes_pmac(info, &z, 1, 0);
    if (err != NO_ERROR) gl_msg_print("mc_z_home_pmac failed: %s\n", err_name(err));
    return err;
}
