// Joysticks through the wrapper library: switched for one axis or all, and
// verified axis by axis, since the library may report success for an axis
// whose joystick did not follow.
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "motion/backends/pxx_backend.h"
#include "motion/backends/pxx_common.h"

namespace {

using kelm::pxx_status;

constexpr uint8_t kAllJoysticks = 0x3F;

// One direction of the joystick operations: its exports, messages and the
// state it leaves.
struct Direction {
    const char* name;
    bool on;
    int32_t (*all)(const MwiFunctions& lib, MWI_Handle h);
    int32_t (*one)(const MwiFunctions& lib, MWI_Handle h, int32_t axis);
    const char* query_failed;  // "%c - %s": label, error name
    const char* error_string;
    const char* not_followed;  // "%c": label
};

const Direction kEnable{
    "mc_enable_joystick_pxx",
    true,
    [](const MwiFunctions& lib, MWI_Handle h) { return lib.EnableJoystick_MWI(h); },
    [](const MwiFunctions& lib, MWI_Handle h, int32_t axis) { return lib.EnableAxisJoystick_MWI(h, axis); },
    "mc_enable_joy() failed getting joystick state for %c - %s\n",
    "mc_enable_joy() error string: %s\n",
    "Axis %c failed to enable joystick\n",
};

const Direction kDisable{
    "mc_disable_joystick_pxx",
    false,
    [](const MwiFunctions& lib, MWI_Handle h) { return lib.DisableJoystick_MWI(h); },
    [](const MwiFunctions& lib, MWI_Handle h, int32_t axis) { return lib.DisableAxisJoystick_MWI(h, axis); },
    "mc_disable_joy() failed getting joystick state for %c - %s\n",
    "mc_disable_joy() error string: %s\n",
    "Axis %c failed to disable joystick\n",
};

// Whether the library reports the axis's joystick in the wanted state.
int32_t verify_axis(const Direction& d, const MwiFunctions& lib, McInfo* info, int32_t axis) {
    const char label = info->axes[axis].label;
    uint8_t on = 0;
    const int32_t err = pxx_status(lib.GetIsJoystickEnabled_MWI(info->handle, axis, &on));
    if (err != NO_ERROR) {
        gl_msg_print(d.query_failed, label, err_name(err));
        gl_msg_print(d.error_string, kelm::pxx_error_text(&lib, info));
        return err;
    }
    if ((on != 0) != d.on) {
        gl_msg_print(d.not_followed, label);
        return ERR_MC_JOYSTICK_ENABLE;
    }
    return NO_ERROR;
}

void mark(McAxis& a, bool on) {
    a.joyOn = on ? 1 : 0;
    // Under the joystick the position is the operator's: no longer known.
    if (on) a.rawPos = MC_RAW_POS_NA;
}

int32_t switch_all(const Direction& d, const MwiFunctions& lib, McInfo* info) {
    int32_t err = pxx_status(d.all(lib, info->handle));
    if (err != NO_ERROR) return err;
    // Every axis is asked; the first error is the answer.
    for (int32_t i = 0; i < kelm::kPxxAxes; ++i) {
        if (info->axes[i].active == 0) continue;
        const int32_t axis_err = verify_axis(d, lib, info, i);
        if (err == NO_ERROR) err = axis_err;
    }
    if (err != NO_ERROR) return err;
    for (int32_t i = 0; i < kelm::kPxxAxes; ++i) {
        if (info->axes[i].active != 0) mark(info->axes[i], d.on);
    }
    info->joyMask = d.on ? kAllJoysticks : 0;
    return NO_ERROR;
}

int32_t switch_one(const Direction& d, const MwiFunctions& lib, McInfo* info, int32_t axis) {
    McAxis& a = info->axes[axis];
    const auto bit = static_cast<uint8_t>(1u << axis);
    if ((a.joyOn != 0) != d.on) {
        int32_t err = pxx_status(d.one(lib, info->handle, axis));
        if (err == NO_ERROR) err = verify_axis(d, lib, info, axis);
        if (err != NO_ERROR) return err;
        mark(a, d.on);
    }
    info->joyMask = d.on ? static_cast<uint8_t>(info->joyMask | bit) : static_cast<uint8_t>(info->joyMask & ~bit);
    return NO_ERROR;
}

int32_t switch_joysticks(const Direction& d, McInfo* info, int32_t axis) {
    const MwiFunctions* lib = nullptr;
    int32_t err = kelm::pxx_begin(info, &lib);
    if (err == NO_ERROR) {
        if (kelm::pxx_all_axes(axis)) err = switch_all(d, *lib, info);
        else if (axis >= 0 && axis < kelm::kPxxAxes) err = switch_one(d, *lib, info, axis);
        else err = ERR_MC_INVALID_AXIS;
    }
    return kelm::pxx_end(d.name, info, lib, err);
}

}  // namespace

int32_t mc_enable_joystick_pxx(McInfo* info, int32_t axis) { return switch_joysticks(kEnable, info, axis); }
int32_t mc_disable_joystick_pxx(McInfo* info, int32_t axis) { return switch_joysticks(kDisable, info, axis); }

int32_t mc_queue_joystick_pxx(McInfo* info, int32_t axis, int32_t code) {
    if (axis < 0 || axis >= kelm::kPxxAxes) return ERR_MC_INVALID_AXIS;
    switch (code) {
        case MC_JOY_QUEUE_ON: return mc_enable_joystick_pxx(info, axis);
        case MC_JOY_QUEUE_OFF: return mc_disable_joystick_pxx(info, axis);
        // Nothing is queued: each change was made at once.
        case MC_JOY_QUEUE_EXECUTE:
        case MC_JOY_QUEUE_CLEAR: return NO_ERROR;
        default: return ERR_PARAM_OUT_OF_RANGE;
    }
}
