/*
 * Reads the motion controller's Z axis as a position instrument. find_z finds the controller and
 * axis for both operations and prints its failure with the calling step's name. Init homes the
 * axis when its home type asks for it, and read converts its count to millimetres. The row has no
 * open or close.
 */
#include "posinstr/drivers/pi_zencoder.h"

#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "motion/mc_info.h"
#include "motion/mc_model.h"
#include "motion/mc_ops.h"

namespace {

constexpr double kMillimetresPerInch = 25.4;

// The controller and its Z axis, or the error with the step's line.
int32_t find_z(SystemInfo* si, const char* context, McInfo** mc, int32_t* axis) {
    *mc = si != nullptr ? si->motionCtrlInfo : nullptr;
    // A null SystemInfo and one without a motion controller both give ERR_MC_NOT_AVAIL.
    if (*mc == nullptr) {
        gl_msg_print("pi_dmiCtrl::%s - No active motion controller\n", context);
        return ERR_MC_NOT_AVAIL;
    }
    // A z_axis index at or beyond MC_MAX_AXES means no Z axis is configured.
    if ((*mc)->z_axis >= MC_MAX_AXES) {
        gl_msg_print("pi_dmiCtrl::%s - No Z axis\n", context);
        return ERR_MC_NO_ACTIVE_ZENCODER;
    }
    *axis = (*mc)->z_axis;
    return NO_ERROR;
}

}  // namespace

int32_t pi_zencoder_init(SystemInfo* si) {
    McInfo* mc = nullptr;
    int32_t z = 0;
    int32_t err = find_z(si, "initZEncoder", &mc, &z);
    if (err != NO_ERROR) return err;
    // Only auto-homing axes are homed; every other home type succeeds at once.
    if (mc->axes[z].homeType != MC_HOME_TYPE_AUTO) return NO_ERROR;
    err = gl_mc_ops.find_home(mc, z);
    if (err == NO_ERROR) return NO_ERROR;
    gl_msg_print("pi_dmiCtrl::initZEncoder - Error calling mc_find_home: %s\n", err_name(err));
    // Any find_home error becomes ERR_POS_INSTR_INIT, while the read passes get_ipos errors back
    // unchanged.
    return ERR_POS_INSTR_INIT;
}

int32_t pi_zencoder_read(SystemInfo* si, double* millimetres) {
    McInfo* mc = nullptr;
    int32_t z = 0;
    int32_t err = find_z(si, "readPosZEncoder", &mc, &z);
    if (err != NO_ERROR) return err;
    int32_t counts = 0;
    err = gl_mc_ops.get_ipos(mc, z, &counts);
    if (err != NO_ERROR) {
        gl_msg_print("pi_dmiCtrl::readPosZEncoder - Error calling mc_get_ipos: %s\n", err_name(err));
        return err;
    }
    *millimetres = mc_counts_to_pos(mc, z, counts) * kMillimetresPerInch;
    return NO_ERROR;
}

namespace {

const PiDriverOps kZEncoderOps = {
    nullptr,
    [](SystemInfo* si, uint8_t, int32_t*) { return pi_zencoder_init(si); },
    [](SystemInfo* si, double, PiReading* out) { return pi_zencoder_read(si, &out->value); },
    nullptr,
};

}  // namespace

const PiDriverOps& pi_zencoder_ops() { return kZEncoderOps; }
