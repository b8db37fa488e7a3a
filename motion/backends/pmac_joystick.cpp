// The joysticks of the PMAC board: switched per axis or for every axis
// through action 9 and checked per motor afterwards, a process-wide queue
// of changes executed at once, and the function-key display that shows
// who drives the stage.
#include <array>
#include <cstdio>

#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "motion/backends/pmac_backend.h"
#include "motion/backends/pmac_common.h"
#include "motion/mc_backend.h"
#include "motion/mc_model.h"
#include "motion/mc_ops.h"
#include "motion/mc_pmac.h"
#include "motion/pmac_label.h"
#include "motion/pmac_vars.h"

namespace {

namespace id = kelm::pmac_id;
using kelm::pmac_failed;

// Action number for every joystick change: pmac_motor_action uses it for single-axis and all-axes
// switches, and execute_queue uses it for a queued batch.
constexpr int32_t kActionJoystick = 9;
// Bits 0 to 5 all set. switch_joy stores this in joyMask when every axis is switched on, whether
// or not each of those axes has a motor.
constexpr uint8_t kAllAxesMask = 63;
// Display text for when every axis is switched off. mc_fkey_label_pmac lays it out to the label
// width before sending it.
constexpr char kHostControl[] = "************* HOST CONTROL ************************** HOST CONTROL *************";

// The motors queued for a joystick change; process-wide, as the board's
// joystick is.
struct JoyQueue {
    // A set bit marks a motor with a pending change. pmac_motor_bit fills it per axis, and
    // execute_queue reads bit m-1 as motor m.
    uint32_t motors = 0;
    // For each bit set in motors, a set bit here means switch on and a clear bit means switch off.
    // The whole word is written to kJoyBits on execution.
    uint32_t enables = 0;
};
// Global, so every McInfo shares this one queue. Only mc_queue_joystick_pmac fills or empties it.
JoyQueue g_queue;

// The axis whose motor is `motor`; -1 when none has it.
int32_t axis_of_motor(const McInfo* info, int32_t motor) {
    // Axes without a motor are skipped, so their motorNum is never compared. The first matching
    // axis wins.
    for (int32_t i = 0; i < MC_MAX_AXES; ++i) {
        if (kelm::pmac_has_motor(info, i) && info->axes[i].motorNum == motor) return i;
    }
    return -1;
}

// Checks motor 51 of `motor`: 2 or 3 when `on`, 0 or 1 otherwise. `who`
// names the caller in the read failure's line.
int32_t check_motor(McInfo* info, int32_t motor, bool on, const char* who) {
    int32_t state = 0;
    const int32_t axis = axis_of_motor(info, motor);
    // The axis lookup above only chooses the wording of the messages. The board read does not
    // depend on it.
    const int32_t err = mc_pmac_get_motor_var_long(info, id::kJoyState, motor, &state);
    const char* verb = on ? "enable" : "disable";
    if (err != NO_ERROR) {
        if (axis >= 0) {
            gl_msg_print("%s() failed getting joystick state for %c - %s\n", who, info->axes[axis].label,
                         err_name(err));
        } else {
            gl_msg_print("%s() failed getting joystick state for motor #%d - %s\n", who, motor, err_name(err));
        }
        return err;
    }
    // Example: on with state 3 gives true == true and succeeds. Off with state 1 gives false ==
    // false and succeeds. Off with state 2 is a mismatch, prints a message and returns
    // ERR_MC_JOYSTICK_ENABLE.
    if ((state == 2 || state == 3) == on) return NO_ERROR;
    if (axis >= 0) gl_msg_print("Axis %c failed to %s joystick\n", info->axes[axis].label, verb);
    else gl_msg_print("Motor #%d failed to %s joystick\n", motor, verb);
    return ERR_MC_JOYSTICK_ENABLE;
}

// Sends the label text, or 80 blanks without one.
void send_labels(McInfo* info, const char* labels) {
    // The zero-initialized array is filled with spaces and re-terminated, so the blank text is
    // exactly kPmacLabelWidth characters.
    std::array<char, kelm::kPmacLabelWidth + 1> blanks{};
    blanks.fill(' ');
    blanks.back() = '\0';
    mc_fkey_label_pmac(info, labels != nullptr ? labels : blanks.data());
}

// Shared body of enable and disable. It validates the axis, writes the joystick bits, runs the
// action, checks each affected motor, and only then updates joyOn, rawPos, joyMask and the
// display. Any failure is printed once under the caller's name.
int32_t switch_joy(McInfo* info, int32_t axis, bool on) {
    const char* who = on ? "mc_enable_joy" : "mc_disable_joy";
    int32_t err = kelm::pmac_axis_check(info, axis, true);
    const bool all = axis == MC_ALL_AXES;
    // A single axis already in the wanted state causes no board traffic; only its joyMask bit is
    // resynced. Example: axis 2 with joyOn 1 and on true ORs 4 into joyMask and returns.
    if (err == NO_ERROR && !all && (info->axes[axis].joyOn != 0) == on) {
        const auto bit = static_cast<uint8_t>(1u << axis);
        info->joyMask = static_cast<uint8_t>(on ? info->joyMask | bit : info->joyMask & ~bit);
        return NO_ERROR;
    }
    // On writes the motor bits to kJoyBits and off writes 0. kJoyConcerned gets the same bits
    // either way, naming the motors affected.
    const int32_t bits = err == NO_ERROR ? kelm::pmac_motor_bits(info, axis) : 0;
    if (err == NO_ERROR) {
        err = kelm::pmac_motor_action(info, mc_pmac_put_joy_var_long, id::kJoyBits, on ? bits : 0, id::kJoyConcerned,
                                      bits, kActionJoystick, ERR_MC_JOYSTICK_ENABLE);
    }
    // The mask holds the one axis, or every axis with a motor. A single axis without a motor
    // leaves the mask at 0, so nothing is checked or stored for it.
    uint8_t mask = 0;
    for (int32_t i = 0; i < MC_MAX_AXES && err == NO_ERROR; ++i) {
        if ((!all && i != axis) || !kelm::pmac_has_motor(info, i)) continue;
        mask = static_cast<uint8_t>(mask | (1u << i));
    }
    int32_t first = NO_ERROR;
    // Every masked motor is checked even after one fails, so each failure prints its own line.
    // first keeps the first failure.
    for (int32_t i = 0; i < MC_MAX_AXES && err == NO_ERROR; ++i) {
        if ((mask & (1u << i)) == 0) continue;
        const int32_t e = check_motor(info, info->axes[i].motorNum, on, who);
        if (first == NO_ERROR) first = e;
    }
    if (err == NO_ERROR) err = first;
    if (err != NO_ERROR) {
        gl_msg_print("%s() failed - %s\n", who, err_name(err));
        return err;
    }
    // State changes only after every check has passed. Switching on discards the axis's cached raw
    // position.
    for (int32_t i = 0; i < MC_MAX_AXES; ++i) {
        if ((mask & (1u << i)) == 0) continue;
        info->axes[i].joyOn = on ? 1 : 0;
        if (on) info->axes[i].rawPos = MC_RAW_POS_NA;
    }
    if (all) info->joyMask = on ? kAllAxesMask : 0;
    else info->joyMask = static_cast<uint8_t>(on ? info->joyMask | mask : info->joyMask & ~mask);
    // Switching on shows the function-key labels, or blanks when there are none. Switching off one
    // axis leaves the display untouched.
    if (on) send_labels(info, mc_fkey_labels());
    else if (all) mc_fkey_label_pmac(info, kHostControl);
    return NO_ERROR;
}

// Executes the queue: joystick 0 and 1, action 9, every queued motor
// checked; the first problem is the result.
int32_t execute_queue(McInfo* info, const JoyQueue& q) {
    // The board writes happen in order, kJoyBits, then kJoyConcerned, then the action; each runs
    // only if the previous one succeeded.
    int32_t err = mc_pmac_put_joy_var_long(info, id::kJoyBits, static_cast<int32_t>(q.enables));
    if (err == NO_ERROR) err = mc_pmac_put_joy_var_long(info, id::kJoyConcerned, static_cast<int32_t>(q.motors));
    if (err == NO_ERROR) err = mc_pmac_run_action(info, kActionJoystick, 0, 1, kelm::kPmacActionMs);
    // Unlike switch_joy, this loop stops at the first motor that fails its check, so later queued
    // motors go unchecked.
    for (int32_t m = 1; m <= MC_MAX_AXES && err == NO_ERROR; ++m) {
        const uint32_t bit = 1u << (m - 1);
        if ((q.motors & bit) == 0) continue;
        const int32_t e = check_motor(info, m, (q.enables & bit) != 0, "mc_queue_joystick");
        if (e != NO_ERROR) err = e;
    }
    if (err == NO_ERROR) {
        // Each axis maps through its motor bit. Axes without a motor give bit 0, which never
        // matches q.motors.
        for (int32_t i = 0; i < MC_MAX_AXES; ++i) {
            const uint32_t bit = kelm::pmac_motor_bit(info, i);
            if ((q.motors & bit) == 0 || bit == 0) continue;
            info->axes[i].joyOn = (q.enables & bit) != 0 ? 1 : 0;
        }
    }
    return err;
}

}  // namespace

int32_t mc_enable_joy_pmac(McInfo* info, int32_t axis) { return switch_joy(info, axis, true); }
int32_t mc_disable_joy_pmac(McInfo* info, int32_t axis) { return switch_joy(info, axis, false); }

// ON and OFF only record intent; an axis without a motor is accepted silently. Example: motor 3
// gives bit 4, so ON sets 4 in both words. A later OFF on the same axis clears it from enables
// only, so the last request for a motor wins.
int32_t mc_queue_joystick_pmac(McInfo* info, int32_t axis, int32_t code) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR) {
        switch (code) {
        case MC_JOY_QUEUE_ON:
        case MC_JOY_QUEUE_OFF:
            if (axis < 0 || axis >= MC_MAX_AXES) {
                err = ERR_MC_INVALID_AXIS;
            } else if (const uint32_t bit = kelm::pmac_motor_bit(info, axis); bit != 0) {
                g_queue.motors |= bit;
                if (code == MC_JOY_QUEUE_ON) g_queue.enables |= bit;
                else g_queue.enables &= ~bit;
            }
            break;
        case MC_JOY_QUEUE_EXECUTE: {
            const JoyQueue q = g_queue;
            g_queue = {};  // emptied whether the execution succeeds or not
            // An empty queue executes nothing and reports NO_ERROR.
            if (q.motors != 0) err = execute_queue(info, q);
            break;
        }
        case MC_JOY_QUEUE_CLEAR:
            g_queue = {};
            break;
        default:
            err = ERR_PARAM_OUT_OF_RANGE;
        }
    }
    return pmac_failed("mc_queue_joystick_pmac", err);
}

// Rejects null text. Sends nothing, yet succeeds, while the controller reports MC_ERR_KILL_SWITCH.
// Otherwise the text is laid out to the fixed label width and wrapped in a DISPLAY command.
int32_t mc_fkey_label_pmac(McInfo* info, const char* text) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR && text == nullptr) err = ERR_INVALID_PARAM;
    int32_t controller_error = 0;
    if (err == NO_ERROR) err = mc_get_error_pmac(info, MC_CONTROLLER, &controller_error);
    // This early success return skips pmac_failed.
    if (err == NO_ERROR && controller_error == MC_ERR_KILL_SWITCH) return NO_ERROR;
    if (err == NO_ERROR) {
        std::array<char, kelm::kPmacLabelWidth> layout{};
        kelm::pmac_layout_label(text, layout);
        std::array<char, kelm::kPmacLabelWidth + 16> command{};
        // %.*s bounds the copy by width, so the layout needs no terminator. The quotes, the
        // DISPLAY word, its space and the NUL take 11 of the 16 spare bytes.
        const auto width = static_cast<int>(layout.size());
        std::snprintf(command.data(), command.size(), "DISPLAY \"%.*s\"", width, layout.data());
        err = mc_pmac_command(info, command.data());
    }
    return pmac_failed("mc_fkey_label_pmac", err);
}
