// Homing through the wrapper library: the backend's own loop over the
// library's primitive calls (find home, status, home state), and the home
// states read back.
#include <vector>

#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "motion/backends/pxx_backend.h"
#include "motion/backends/pxx_common.h"
#include "motion/mc_model.h"
#include "motion/mc_pxx.h"
#include "motion/mc_wait.h"
#include "util/pause.h"

namespace {

using kelm::pxx_status;

// Each poll waits 500 ms, so 100 polls allow about 50 s of waiting and 240 polls about 120 s.
constexpr int32_t kPollMs = 500;
constexpr int32_t kPollLimit = 100;
constexpr int32_t kPollLimitZ = 240;  // the focus axis travels further
// This is the status value treated as still moving; any other value counts as idle.
constexpr int32_t kStatusMoving = 1;
constexpr const char* kHomingName = "mc_home_multiple_axes_pxx";

// A listed axis with the user zero it keeps across the homing.
struct Homed {
    int32_t axis;
    bool keep_user_zero;
    float user_zero;  // u
    float position;   // p: the position without the user zero
};

// Step 1: every listed axis (0..5; others cannot be homed here) must be
// active with a library node.
int32_t prepare(McInfo* info, const int32_t* axes, int32_t count, std::vector<Homed>* homed) {
    for (int32_t k = 0; k < count; ++k) {
        const int32_t axis = axes[k];
        // Axes outside 0..5 are skipped silently, but a listed axis the library does not serve
        // fails the whole call before anything moves.
        if (axis < 0 || axis >= kelm::kPxxAxes) continue;
        if (!kelm::pxx_served(info, axis)) return ERR_MC_AXIS_INACTIVE;
        McAxis& a = info->axes[axis];
        Homed h{axis, false, 0, 0};
        // The user zero is kept only for an auto-homing axis whose home was found and whose user
        // zero is set.
        if (a.homeType == MC_HOME_TYPE_AUTO && a.homeFound != 0 && a.userZeroSet != 0) {
            float pos = 0;
            if (const int32_t err = mc_get_pos(info, axis, &pos); err != NO_ERROR) return err;
            h = Homed{axis, true, a.userZero, pos + a.userZero};
        }
        // homeFound is cleared as each axis is prepared, so axes before a failing one are already
        // marked unhomed. A duplicate entry sees the flag cleared and never keeps the user zero.
        a.homeFound = 0;
        homed->push_back(h);
    }
    return NO_ERROR;
}

// Step 4: reads the listed axes' status until one moves, then waits; ends
// when none moves or at the poll limit.
int32_t poll(const MwiFunctions& lib, McInfo* info, const std::vector<Homed>& homed, int32_t limit) {
    bool moving = true;
    // Every scan is followed by a wait, including the scan that finds nothing moving.
    for (int32_t polls = 0; moving && polls < limit; ++polls) {
        moving = false;
        for (const Homed& h : homed) {
            int32_t status = 0;
            const int32_t err = pxx_status(lib.GetAxisStatus_MWI(info->handle, h.axis, &status));
            if (err != NO_ERROR) return err;
            if (status == kStatusMoving) {
                moving = true;
                break;
            }
        }
        if (const int32_t err = mc_wait_step(info, kPollMs); err != NO_ERROR) return err;
    }
    if (!moving) return NO_ERROR;
    // At the limit, with an axis still moving, all axes are stopped and given MC_ABORT_STOP_MS to
    // halt before the failure is returned.
    mc_stop_pxx(info, MC_ALL_AXES);
    u_pause_ms(MC_ABORT_STOP_MS);
    return ERR_MC_CANT_FIND_HOME;
}

// Step 5: every listed axis is asked; the first failure is the answer.
int32_t check_homes(const MwiFunctions& lib, McInfo* info, const std::vector<Homed>& homed) {
    int32_t result = NO_ERROR;
    // Every axis is checked so that each failure gets its own line, while the first failure is the
    // one returned.
    for (const Homed& h : homed) {
        const char label = info->axes[h.axis].label;
        uint8_t found = 0;
        int32_t err = pxx_status(lib.GetHomeState_MWI(info->handle, h.axis, &found));
        if (err != NO_ERROR) {
            gl_msg_print("mc_home_multiple_axes_pxx() failed getting home state for %c - %s\n", label, err_name(err));
            gl_msg_print("mc_home_multiple_axes_pxx() error string: %s\n", kelm::pxx_error_text(&lib, info));
        } else if (found == 0) {
            gl_msg_print("mc_home_multiple_axes_pxx() failed to home axis %c\n", label);
            err = ERR_MC_CANT_FIND_HOME;
        }
        if (result == NO_ERROR) result = err;
    }
    return result;
}

// Steps 3 to 6, with the joysticks off.
int32_t run_homing(const MwiFunctions& lib, McInfo* info, const std::vector<Homed>& homed, int32_t limit) {
    for (const Homed& h : homed) {
        // All starts are issued before polling so the axes home together. A failed start returns
        // without stopping the axes already started; home_axes then calls Stop_MWI.
        if (const int32_t err = pxx_status(lib.FindHome_MWI(info->handle, h.axis)); err != NO_ERROR) return err;
    }
    if (const int32_t err = poll(lib, info, homed, limit); err != NO_ERROR) return err;
    if (const int32_t err = check_homes(lib, info, homed); err != NO_ERROR) return err;
    for (const Homed& h : homed) {
        McAxis& a = info->axes[h.axis];
        a.homeFound = 1;
        if (a.homeType == MC_HOME_TYPE_AUTO) mc_release_corrections(&a);
        // Example: user zero 2 and mc_get_pos 3 give position 5, so the new user zero is 2 - 5 =
        // -3.
        if (h.keep_user_zero) a.userZero = h.user_zero - h.position;
    }
    return NO_ERROR;
}

void error_string_line(const MwiFunctions* lib, const McInfo* info) {
    gl_msg_print("mc_home_multiple_axes_pxx() error string: %s\n", kelm::pxx_error_text(lib, info));
}

// Steps 2 to 7: the homing between the joysticks switched off and on.
int32_t home_listed(const MwiFunctions& lib, McInfo* info, const std::vector<Homed>& homed) {
    bool z_listed = false;
    // A listed Z axis selects the longer poll limit.
    for (const Homed& h : homed) z_listed = z_listed || h.axis == info->z_axis;
    // If disabling the joysticks fails, nothing is homed and enable is never called.
    if (const int32_t err = mc_disable_joystick_pxx(info, MC_ALL_AXES); err != NO_ERROR) {
        gl_msg_print("mc_home_multiple_axes_pxx: error executing mc_disable_joystick\n");
        error_string_line(&lib, info);
        return err;
    }
    int32_t err = run_homing(lib, info, homed, z_listed ? kPollLimitZ : kPollLimit);
    // This runs whatever the homing returned, so the joysticks come back on after a failure as
    // well.
    if (const int32_t joy = mc_enable_joystick_pxx(info, MC_ALL_AXES); joy != NO_ERROR) {
        gl_msg_print("mc_home_multiple_axes_pxx: error executing mc_enable_joystick\n");
        error_string_line(&lib, info);
        // The homing's own failure comes first.
        if (err == NO_ERROR) err = joy;
    }
    return err;
}

int32_t home_axes(const char* name, McInfo* info, const int32_t* axes, int32_t count) {
    const MwiFunctions* lib = nullptr;
    int32_t err = kelm::pxx_begin(info, &lib);
    if (err != NO_ERROR) return kelm::pxx_end(name, info, lib, err);
    std::vector<Homed> homed;
    // A negative count, or a positive count with no list, is a parameter error.
    if (count < 0 || (count > 0 && axes == nullptr)) err = ERR_INVALID_PARAM;
    if (err == NO_ERROR) err = prepare(info, axes, count, &homed);
    // With nothing to home (count 0, or only axes outside 0..5), the call succeeds without
    // touching the joysticks.
    if (err == NO_ERROR && !homed.empty()) err = home_listed(*lib, info, homed);
    if (err != NO_ERROR) {
        // Every failure after the readiness check, parameter errors included, is logged and
        // followed by a stop of all axes. The stop's own result is ignored.
        kelm::pxx_end(name, info, lib, err);
        lib->Stop_MWI(info->handle);
    }
    return err;
}

}  // namespace

// The flag argument is not used.
int32_t mc_home_multiple_axes_pxx(McInfo* info, const int32_t* axes, int32_t count, int32_t) {
    return home_axes(kHomingName, info, axes, count);
}

// One axis is homed as a one-item list that points at the parameter.
int32_t mc_find_home_pxx(McInfo* info, int32_t axis) { return home_axes("mc_find_home_pxx", info, &axis, 1); }

int32_t mc_z_home_pxx(McInfo* info, int32_t) {
    // Without a Z axis there is nothing to home: say so rather than succeed.
    if (info != nullptr && info->z_axis >= kelm::kPxxAxes) {
        return kelm::pxx_end("mc_z_home_pxx", info, mwi(), ERR_MC_INVALID_AXIS);
    }
    // A null info reaches home_axes with axis 0 and is left to its readiness check.
    const int32_t axis = info != nullptr ? info->z_axis : 0;
    return home_axes("mc_z_home_pxx", info, &axis, 1);
}

int32_t mc_home_state_pxx(McInfo* info, int32_t axis, uint8_t* found) {
    const MwiFunctions* lib = nullptr;
    int32_t err = kelm::pxx_begin(info, &lib);
    if (err == NO_ERROR && (axis < 0 || axis >= kelm::kPxxAxes)) err = ERR_MC_INVALID_AXIS;
    // The active test comes after the range test, so the index is known to be inside the table.
    if (err == NO_ERROR && info->axes[axis].active == 0) err = ERR_MC_AXIS_INACTIVE;
    if (err == NO_ERROR) {
        uint8_t flag = 0;
        // An active axis without a node reports 0 and has its home flag cleared.
        if (kelm::pxx_served(info, axis)) err = pxx_status(lib->GetHomeState_MWI(info->handle, axis, &flag));
        if (err == NO_ERROR) {
            info->axes[axis].homeFound = flag;
            if (found != nullptr) *found = flag;
        }
    }
    return kelm::pxx_end("mc_home_state_pxx", info, lib, err);
}

int32_t mc_update_home_states_pxx(McInfo* info) {
    const MwiFunctions* lib = nullptr;
    int32_t err = kelm::pxx_begin(info, &lib);
    // Unlike mc_home_state_pxx, axes the library does not serve, inactive ones included, get
    // homeFound 0. The loop stops at the first failed read.
    for (int32_t i = 0; i < kelm::kPxxAxes && err == NO_ERROR; ++i) {
        uint8_t flag = 0;
        if (kelm::pxx_served(info, i)) err = pxx_status(lib->GetHomeState_MWI(info->handle, i, &flag));
        if (err == NO_ERROR) info->axes[i].homeFound = flag;
    }
    return kelm::pxx_end("mc_update_home_states_pxx", info, lib, err);
}
