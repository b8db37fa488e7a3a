// The tilt zeros: roll and pitch user zeros at their positions, set to
// given values, or cleared.
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "motion/commands/mc_cmd_support.h"
#include "motion/commands/mc_commands.h"
#include "motion/mc_model.h"

namespace kelm::mc_cmd {
namespace {

struct TiltAxis {
    uint16_t index;
    const char* no_home;
    const char* inactive;
};

// An absent axis passes. The home type is checked before active, so an inactive axis with home
// type 0 reports ERR_MC_SET_ZERO. An axis not yet homed fails silently with ERR_MC_AXIS_NOT_HOMED.
int32_t check_tilt_axis(McInfo* info, const TiltAxis& t) {
    const McAxis* a = axis_at(info, t.index);
    if (a == nullptr) return NO_ERROR;
    if (a->homeType == 0) {
        gl_msg_print("%s", t.no_home);
        return ERR_MC_SET_ZERO;
    }
    if (a->active == 0) {
        gl_msg_print("%s", t.inactive);
        return ERR_MC_AXIS_INACTIVE;
    }
    return a->homeFound == 0 ? ERR_MC_AXIS_NOT_HOMED : NO_ERROR;
}

// At least one of roll and pitch must exist. Every check on both runs before any zero is set, so a
// failing pitch check leaves roll unchanged.
int32_t tilt_zero_steps(McInfo* info) {
    int32_t err = mc_check_ready(info);
    if (err != NO_ERROR) return err;
    const TiltAxis axes[2] = {
        {info->roll_axis, "mc_set_tilt_zero: Roll axis does not have a home\n",
         "mc_set_tilt_zero: Roll axis is inactive\n"},
        {info->pitch_axis, "mc_set_tilt_zero: Pitch axis does not have a home\n",
         "mc_set_tilt_zero: Pitch axis is inactive\n"},
    };
    // Only when both are absent does this fail. One missing tilt axis is skipped.
    if (axis_at(info, axes[0].index) == nullptr && axis_at(info, axes[1].index) == nullptr) return ERR_MC_INVALID_AXIS;
    for (const TiltAxis& t : axes) {
        if ((err = check_tilt_axis(info, t)) != NO_ERROR) return err;
    }
    // Roll is zeroed before pitch. If pitch fails, roll keeps its new zero.
    for (const TiltAxis& t : axes) {
        if (axis_at(info, t.index) == nullptr) continue;
        if ((err = mc_zero_at_position(info, t.index)) != NO_ERROR) return err;
    }
    return NO_ERROR;
}

// The checks of the tilt-zero pair, each on both axes before the next.
int32_t check_both(McInfo* info, const char* who) {
    const McAxis* axes[2] = {axis_at(info, info->roll_axis), axis_at(info, info->pitch_axis)};
    if (axes[0] == nullptr || axes[1] == nullptr) {
        gl_msg_print("%s: The Roll and/or Pitch axis does not exist\n", who);
        return ERR_MC_INVALID_AXIS;
    }
    if (axes[0]->active == 0 || axes[1]->active == 0) {
        gl_msg_print("%s: The Roll and/or Pitch axis does is not active\n", who);
        return ERR_MC_AXIS_INACTIVE;
    }
    return NO_ERROR;
}

}  // namespace
}  // namespace kelm::mc_cmd

using namespace kelm::mc_cmd;

int32_t mc_set_tilt_zero(McInfo* info) {
    const int32_t err = tilt_zero_steps(info);
    if (err != NO_ERROR) gl_msg_print("mc_set_tilt_zero failed: %s\n", err_name(err));
    return err;
}

// There is no mc_check_ready here, and a null info returns ERR_MC_NOT_AVAIL without a message.
// Pitch receives first and roll receives second.
int32_t mc_set_tilt_zero_to(McInfo* info, float first, float second) {
    if (info == nullptr) return ERR_MC_NOT_AVAIL;
    const char* who = "mc_set_tilt_zero_to";
    int32_t err = check_both(info, who);
    if (err != NO_ERROR) return err;
    const McAxis& roll = info->axes[info->roll_axis];
    const McAxis& pitch = info->axes[info->pitch_axis];
    // Home type is checked on both axes before either homed flag.
    if (roll.homeType == 0 || pitch.homeType == 0) {
        gl_msg_print("%s: The Roll and/or Pitch axis does not have a home\n", who);
        return ERR_MC_NO_HOME;
    }
    if (roll.homeFound == 0 || pitch.homeFound == 0) {
        gl_msg_print("%s: The Roll and/or Pitch axis has not been homed\n", who);
        return ERR_MC_AXIS_NOT_HOMED;
    }
    // If the pitch zero fails, roll is left unchanged.
    err = mc_set_user_zero(info, info->pitch_axis, first);
    return err != NO_ERROR ? err : mc_set_user_zero(info, info->roll_axis, second);
}

// Pitch is cleared before roll. A failure prints no line beyond check_both's message.
int32_t mc_unset_tilt_zero(McInfo* info) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR) err = check_both(info, "mc_unset_tilt_zero");
    if (err == NO_ERROR) err = mc_unset_user_zero(info, info->pitch_axis);
    if (err == NO_ERROR) err = mc_unset_user_zero(info, info->roll_axis);
    return err;
}
