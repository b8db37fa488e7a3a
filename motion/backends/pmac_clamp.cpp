// Clamping the stage on the PMAC board: action 24 with the motors to
// clamp, then each concerned axis's park state checked where it can be
// clamped.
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

constexpr int32_t kActionClamp = 24;
constexpr int32_t kCanClamp = 0x400;   // park options
constexpr int32_t kNotClamped = 2;     // park state

// The park state of `axis` after a clamp (`clamp`) or an unclamp. `done`:
// the board has no park options, which ends the check with success.
int32_t check_park(McInfo* info, int32_t axis, bool clamp, bool* done) {
    const McAxis& a = info->axes[axis];
    int32_t options = 0;
    int32_t err = mc_pmac_get_motor_config_var_long(info, id::kParkOptions, a.motorNum, &options);
    if (err == ERR_MC_WRONG_VERSION) {
        *done = true;
        return NO_ERROR;
    }
    if (err != NO_ERROR) {
        gl_msg_print("mc_clamp_stage() failed getting park enable for %c - %s\n", a.label, err_name(err));
        return err;
    }
    if ((options & kCanClamp) == 0) return NO_ERROR;
    int32_t park = 0;
    if ((err = mc_pmac_get_motor_var_long(info, id::kParkState, a.motorNum, &park)) != NO_ERROR) {
        gl_msg_print("mc_clamp_stage() failed getting park stage for %c - %s\n", a.label, err_name(err));
        return err;
    }
    if (((park & kNotClamped) == 0) == clamp) return NO_ERROR;
    gl_msg_print(clamp ? "Axis %c failed to clamp\n" : "Axis %c failed to unclamp\n", a.label);
    return ERR_MC_CLAMP_STAGE;
}

int32_t clamp(McInfo* info, int32_t axis, bool on) {
    int32_t err = kelm::pmac_axis_check(info, axis, true);
    const bool all = axis == MC_ALL_AXES;
    const int32_t bits = err == NO_ERROR ? kelm::pmac_motor_bits(info, axis) : 0;
    if (err == NO_ERROR) {
        err = kelm::pmac_motor_action(info, mc_pmac_put_general_var_long, id::kClampBits, on ? bits : 0,
                                      id::kClampConcerned, bits, kActionClamp, ERR_MC_CLAMP_STAGE);
    }
    bool done = false;
    for (int32_t i = 0; i < MC_MAX_AXES && err == NO_ERROR && !done; ++i) {
        if ((all || i == axis) && kelm::pmac_has_motor(info, i)) err = check_park(info, i, on, &done);
    }
    if (err != NO_ERROR) gl_msg_print("mc_clamp_stage() failed - %s\n", err_name(err));
    return err;
}

}  // namespace

int32_t mc_clamp_stage_pmac(McInfo* info, int32_t axis) { return clamp(info, axis, true); }
int32_t mc_unclamp_stage_pmac(McInfo* info, int32_t axis) { return clamp(info, axis, false); }
