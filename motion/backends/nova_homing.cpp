// Homing on the serial controller: the controller's own find-home, the Z
// axis's homing against its limit signal for focus drives that need it,
// and several axes in a row.
#include <array>
#include <cfloat>
#include <cstdint>
#include <limits>

#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "motion/backends/nova_backend.h"
#include "motion/backends/nova_common.h"
#include "motion/backends/nova_link.h"
#include "motion/mc_ccl.h"
#include "motion/mc_model.h"
#include "motion/mc_wait.h"
#include "seriallink/sio.h"
#include "seriallink/sio_exchange.h"
#include "util/app_hooks.h"
#include "util/pause.h"

namespace {

constexpr int32_t kFindHomeReads = 100;
constexpr int32_t kFindHomePauseMs = 500;
constexpr int32_t kZPollPauseMs = 1000;
// Status and error values of the Z search: it keeps polling while the status is kStatusMoving and
// accepts only a stop with axis error kErrorLimitSignal.
constexpr int32_t kStatusMoving = 1;
constexpr int32_t kStatusStopped = 3;
constexpr int32_t kErrorLimitSignal = 18;
// The count of the Z axis's search move: as far as the controller goes.
constexpr int32_t kZSearchCount = 0xFFFFFF;
// The counter's middle, from which the search distance is counted.
constexpr double kZCounterMiddle = 0x7FFFFF;
constexpr double kMmPerInch = 25.4;

// How the Z axis of a focus drive homes, by its PZT identifier.
struct ZHoming {
    int16_t homeType;      // the home type it needs; -1: any
    bool typeRequired;     // another home type: ERR_MC_INVALID_CONFIG (else a plain find-home)
    double distance;       // search distance when none is configured
    // Sign multiplied into the counter offset by z_counter: -1 puts the counter below
    // kZCounterMiddle, +1 above.
    int32_t direction;
    // Most status polls z_search makes before giving up; at kZPollPauseMs each, 120 polls wait
    // about 120 s plus the status exchanges.
    int32_t pollLimit;
};

// One drive family: up to five inclusive identifier ranges sharing one homing description.
struct ZRow {
    std::array<std::array<int32_t, 2>, 5> ids;  // identifier ranges; {0, 0}: unused
    ZHoming homing;
};

constexpr std::array<ZRow, 4> kZRows{{
    {{{{50000, 52999}, {501000, 529999}}}, {MC_HOME_TYPE_AUTO, true, 56.584576, -1, 120}},
    {{{{59000, 59999}, {591000, 599999}, {73000, 73999}, {731000, 739999}, {71000, 71999}}},
     {MC_HOME_TYPE_AUTO, true, 50.0, +1, 120}},
    {{{{680000, 689999}}}, {-1, false, 150.0, -1, 120}},
    {{{{65000, 65999}, {651000, 659999}}}, {1, false, 812.7616, +1, 200}},
}};

// Returns the homing of the first row with a range holding pzt_id, ranges ending in 0 skipped;
// e.g. 51000 falls in {50000, 52999} of the first row, and an identifier in no range gives
// nullptr, meaning a plain find-home.
const ZHoming* z_homing_of(int32_t pzt_id) {
    for (const ZRow& row : kZRows) {
        for (const auto& range : row.ids) {
            if (range[1] != 0 && pzt_id >= range[0] && pzt_id <= range[1]) return &row.homing;
        }
    }
    return nullptr;
}

// Waits MC_ABORT_STOP_MS after the stop so it takes effect before the caller returns or goes on.
void stop_and_settle(McInfo* info, int32_t axis) {
    mc_stop_nova(info, axis);
    u_pause_ms(MC_ABORT_STOP_MS);
}

// Reads the "FH" reply of `axis`: its found flag, after the abort query
// and a pause per read that timed out.
int32_t wait_found(McInfo* info, int32_t axis, uint16_t* found) {
    // Only timeouts repeat the read; any other read error ends the wait at once. With a 500 ms
    // step after each of the first 99 timeouts, the wait lasts at least 49.5 s plus the reads' own
    // timeouts.
    for (int32_t attempt = 1;; ++attempt) {
        char reply[MC_NOVA_LINE_MAX];
        int32_t err = mc_nova_read_line(info, reply, MC_NOVA_READ_EXPECTED, "FH", &info->state);
        if (err == NO_ERROR) {
            std::array<uint16_t, 2> got{};
            if (!kelm::nova_decode_u16(reply, "FH", got)) return ERR_MC_RECV_FAILED;
            // A reply for another axis means the exchange is out of step: pending input is cleared
            // and ERR_MC_MISC returned with its own message, so the caller does not log it again.
            if (got[0] != axis) {
                sio_clear_buffer(info->handle);
                gl_msg_print("mc_find_home_nova failed\n");
                return ERR_MC_MISC;
            }
            *found = got[1];
            return NO_ERROR;
        }
        if (err != ERR_MC_RECV_TIMEOUT) return err;
        // On the last timed-out read the axis is stopped, so no search move is left running when
        // the failure is reported.
        if (attempt == kFindHomeReads) {
            stop_and_settle(info, axis);
            return ERR_MC_CANT_FIND_HOME;
        }
        // Any error from mc_wait_step ends the wait here without stopping the axis.
        err = mc_wait_step(info, kFindHomePauseMs, axis);
        if (err != NO_ERROR) return err;
    }
}

// The Z counter value for a search of `distance` in `direction`;
// ERR_MC_INVALID_CONFIG when it does not fit 32 bits.
int32_t z_counter(const McInfo* info, int32_t z, double distance, int32_t direction, int32_t* counter) {
    // Counts per unit are divided by 25.4 to give counts per millimetre, so distance is in
    // millimetres; e.g. 25400 counts per unit gives 1000 per mm, and distance 50 with direction +1
    // gives 8388607 + 50000 = 8438607.
    const double per_mm = mc_counts_per_unit(info, z) / kMmPerInch;
    const double value = kZCounterMiddle + direction * distance * per_mm;
    // The negated range test also rejects NaN.
    if (!(value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())) {
        return ERR_MC_INVALID_CONFIG;
    }
    *counter = static_cast<int32_t>(value);
    return NO_ERROR;
}

// The search move and its end: the limit signal, then "ZH" with the
// counter. ERR_MC_CANT_FIND_Z_HOME for every end but success and abort.
int32_t z_search(McInfo* info, int32_t z, const ZHoming& how, int32_t counter) {
    const char* who = "mc_z_home_nova";
    // The search move always uses the positive count kZSearchCount; the homing's direction enters
    // only the ZH counter. Any failure to start is reported as ERR_MC_CANT_FIND_Z_HOME.
    int32_t err = mc_set_mode_nova(info, z, MC_MODE_RELATIVE);
    if (err == NO_ERROR) err = kelm::nova_exchange(info, kelm::nova_text("%2s %hu %d", "MV", static_cast<uint16_t>(z), kZSearchCount));
    if (err != NO_ERROR) return ERR_MC_CANT_FIND_Z_HOME;
    info->axes[z].moving = 1;
    int32_t status = kStatusMoving;
    // The status starts as kStatusMoving so at least one poll happens; each loop waits
    // kZPollPauseMs before reading the status, and reaching how.pollLimit polls is a timeout.
    for (int32_t polls = 0; status == kStatusMoving; ++polls) {
        if (polls == how.pollLimit) {
            gl_msg_print("%s: timeout\n", who);
            return ERR_MC_CANT_FIND_Z_HOME;
        }
        err = mc_wait_step(info, kZPollPauseMs, z);
        // Only an abort from the wait is passed on; other wait results do not end the loop.
        if (err == ERR_PELLAGOR_ABORTED) return err;
        if (mc_get_status_nova(info, z, &status) != NO_ERROR) return ERR_MC_CANT_FIND_Z_HOME;
    }
    int32_t axis_error = 0;
    // The move must end as kStatusStopped with axis error kErrorLimitSignal; any other status or a
    // failed error read fails the search.
    if (status != kStatusStopped || mc_get_error_nova(info, z, &axis_error) != NO_ERROR) return ERR_MC_CANT_FIND_Z_HOME;
    if (axis_error != kErrorLimitSignal) {
        gl_msg_print("%s: mcErr != MC_ERR_LIMIT_SIGNAL\n", who);
        return ERR_MC_CANT_FIND_Z_HOME;
    }
    char reply[MC_NOVA_LINE_MAX];
    std::array<uint16_t, 1> result{};
    // ZH carries the counter from z_counter; the first number of its reply must be 0 for success.
    err = kelm::nova_exchange(info, kelm::nova_text("%2s %d", "ZH", counter), "ZH", reply);
    if (err == NO_ERROR && !kelm::nova_decode_u16(reply, "ZH", result)) err = ERR_MC_RECV_FAILED;
    if (err != NO_ERROR) return ERR_MC_CANT_FIND_Z_HOME;
    if (result[0] != 0) {
        gl_msg_print("%s: mcErr != MC_ERR_NO_ERROR\n", who);
        return ERR_MC_CANT_FIND_Z_HOME;
    }
    return NO_ERROR;
}

// The search with joysticks and position reports off around it, restored
// on every path.
int32_t z_home_bracketed(McInfo* info, int32_t z, const ZHoming& how, int32_t counter) {
    // The joystick goes off for every axis (mask 0) and reports off for the search; pops run in
    // reverse order, and if the report push fails only the joystick is restored.
    int32_t err = mc_push_joystick(info, 0);
    if (err != NO_ERROR) return err;
    err = mc_push_pos_report(info, 0);
    if (err == NO_ERROR) {
        err = z_search(info, z, how, counter);
        // Only a failed search is stopped here; an abort returns without a stop, while moving is
        // cleared on every end.
        if (err == ERR_MC_CANT_FIND_Z_HOME) stop_and_settle(info, z);
        info->axes[z].moving = 0;
        mc_pop_pos_report(info);
    }
    mc_pop_joystick(info);
    return err;
}

}  // namespace

int32_t mc_find_home_nova(McInfo* info, int32_t axis) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR && (axis < 0 || axis >= kelm::kNovaAxes)) err = ERR_MC_INVALID_AXIS;
    if (err == NO_ERROR && info->axes[axis].active == 0) err = ERR_MC_AXIS_INACTIVE;
    if (err == NO_ERROR && info->axes[axis].joyOn != 0) err = mc_disable_joy_nova(info, axis);
    if (err != NO_ERROR) return kelm::nova_end("mc_find_home_nova() failed - ", err);
    McAxis& a = info->axes[axis];
    // A user zero of an axis homed at set-up stays where it was on the stage.
    bool keep_user_zero = false;
    float user_zero = 0;
    float position = 0;
    if (a.homeType == MC_HOME_TYPE_AUTO && a.homeFound != 0 && a.userZeroSet != 0 &&
        mc_get_pos(info, axis, &position) == NO_ERROR) {
        keep_user_zero = true;
        user_zero = a.userZero;
        position += a.userZero;
    }
    // Cleared before the command so any failure below leaves the axis marked not homed.
    a.homeFound = 0;
    uint16_t found = 0;
    {
        // The port is held from sending FH until its reply is read, so no other exchange takes
        // that reply.
        kelm::SioExchange hold(info->handle);
        err = kelm::nova_exchange(info, kelm::nova_text("%2s %hu ", "FH", static_cast<uint16_t>(axis)));
        if (err == NO_ERROR) err = wait_found(info, axis, &found);
    }
    // A found flag of 0 means the controller did not find home.
    if (err == NO_ERROR && found == 0) err = ERR_MC_CANT_FIND_HOME;
    if (err != NO_ERROR) {
        // ERR_MC_MISC was already reported by wait_found and returns without the failure line.
        if (err == ERR_MC_MISC) return err;
        return kelm::nova_end("mc_find_home_nova() failed - ", err);
    }
    a.homeFound = 1;
    // The new userZero is the old one minus position: old userZero 2 and read position 5 give 2 -
    // (5 + 2) = -5.
    if (keep_user_zero) a.userZero = user_zero - position;
    // Only auto-homed axes have their corrections released after a find-home.
    if (a.homeType == MC_HOME_TYPE_AUTO) mc_release_corrections(&a);
    return NO_ERROR;
}

int32_t mc_z_home_nova(McInfo* info, int32_t pzt_id) {
    const char* who = "mc_z_home_nova";
    int32_t err = mc_check_ready(info);
    const int32_t z = info != nullptr ? info->z_axis : 0;
    if (err == NO_ERROR && (z < 0 || z >= kelm::kNovaAxes)) err = ERR_MC_INVALID_AXIS;
    if (err == NO_ERROR && info->axes[z].active == 0) err = ERR_MC_AXIS_INACTIVE;
    // Axes on the external closed loop must report a good amplifier before homing; ok other than 1
    // is an amplifier fault.
    if (err == NO_ERROR && info->axes[z].can_closed_loop == 1) {
        uint8_t ok = 0;
        err = mc_ccl_check_amplifier(info, z, 0, &ok);
        if (err == NO_ERROR && ok != 1) err = ERR_MC_CAN_AMPLIFIER_FAULT;
    }
    if (err != NO_ERROR) {
        gl_msg_print("%s failed: %s\n", who, err_name(err));
        return err;
    }
    McAxis& a = info->axes[z];
    // Firmware of major version 1 or below always takes the plain find-home; otherwise the drive's
    // row in kZRows decides.
    const ZHoming* how = info->fwMajor <= 1 ? nullptr : z_homing_of(pzt_id);
    // A row with homeType -1 takes any configured home type; otherwise a mismatch is
    // ERR_MC_INVALID_CONFIG when typeRequired, or falls back to find-home, e.g. identifier 65500
    // on an axis of home type 2.
    if (how != nullptr && how->homeType >= 0 && a.homeType != how->homeType) {
        if (how->typeRequired) err = ERR_MC_INVALID_CONFIG;
        else how = nullptr;
    }
    // The fallback returns find-home's result and logging, and does not set the closed-loop home
    // flag.
    if (err == NO_ERROR && how == nullptr) return mc_find_home_nova(info, z);
    // A configured search distance wins; FLT_MAX marks none, and then the row's distance is used.
    const double distance = a.homeSearchDist != FLT_MAX ? a.homeSearchDist : how->distance;
    int32_t counter = 0;
    if (err == NO_ERROR) err = z_counter(info, z, distance, how->direction, &counter);
    if (err == NO_ERROR) err = z_home_bracketed(info, z, *how, counter);
    if (err != NO_ERROR) {
        gl_msg_print("%s failed: %s\n", who, err_name(err));
        return err;
    }
    a.homeFound = 1;
    // Unlike the find-home path, corrections are released here whatever the axis's home type.
    if (a.can_closed_loop == 1) mc_ccl_set_home_ok(info, z, 1);
    mc_release_corrections(&a);
    return NO_ERROR;
}

int32_t mc_home_multiple_axes_nova(McInfo* info, const int32_t* axes, int32_t count, int32_t flag) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR && (axes == nullptr || count < 0)) err = ERR_INVALID_PARAM;
    if (err != NO_ERROR) return kelm::nova_end("mc_home_multiple_axes_nova() failed - ", err);
    // Bit mask of the listed axes in 0..5; e.g. axes {0, 2} give 0x05.
    uint8_t listed = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (axes[i] >= 0 && axes[i] < kelm::kNovaAxes) listed = static_cast<uint8_t>(listed | (1u << axes[i]));
    }
    // Listed axes lose their joystick while the others keep theirs: joyMask 0x3F with listed 0x05
    // pushes 0x3A.
    err = mc_push_joystick(info, static_cast<uint8_t>(info->joyMask & ~listed));
    if (err != NO_ERROR) return err;
    err = mc_push_pos_report(info, 0);
    if (err == NO_ERROR) {
        for (int32_t i = 0; i < count && err == NO_ERROR; ++i) {
            // The abort is checked between axes, never before the first one.
            if (i > 0 && u_app_abort_requested()) {
                err = ERR_PELLAGOR_ABORTED;
                break;
            }
            const int32_t axis = axes[i];
            if (axis < 0 || axis >= kelm::kNovaAxes) continue;
            const McAxis& a = info->axes[axis];
            // Inactive axes and axes of home type 0 are skipped silently, like numbers out of
            // range.
            if (a.active == 0 || a.homeType == 0) continue;
            // The Z axis uses the drive homing with flag as its PZT identifier; the loop stops at
            // the first failing axis and returns its error.
            err = axis == info->z_axis ? mc_z_home_nova(info, flag) : mc_find_home_nova(info, axis);
        }
        mc_pop_pos_report(info);
    }
    mc_pop_joystick(info);
    return err;
}
