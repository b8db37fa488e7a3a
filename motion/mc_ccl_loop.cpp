// The external closed loop (object 0x21D6 of the Z amplifier) and the
// settle check of a stopped closed-loop axis.
#include <cmath>
#include <cstdlib>

#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "motion/mc_ccl.h"
#include "motion/mc_ccl_transfer.h"
#include "motion/mc_info.h"
#include "platform/clock.h"

namespace {

constexpr uint32_t kLoopOn = 1u << 1;

// The refusal of mc_ccl_set_z_closed_loop: its line and ERR_INTERNAL_TQ.
int32_t refuse(const char* line) {
    gl_msg_print("%s\n", line);
    return ERR_INTERNAL_TQ;
}

// Whether the following error lies within twice the window. In 64 bits: a
// window near 2^31 doubles past 32 bits, and the magnitude of -2^31 has no
// 32-bit value.
bool within_window(int32_t window, int32_t error) {
    const auto limit = static_cast<int64_t>(std::trunc(2.0 * window + 0.5));
    return std::llabs(static_cast<int64_t>(error)) <= limit;
}

// Steps 4 and 5 of the settle check, the loop being off.
int32_t judge_position(McInfo* info, int32_t axis, uint8_t* done) {
    int32_t window = 0;
    int32_t error = 0;
    int32_t err = mc_ccl_get_amplifier_position_window(info, axis, &window);
    if (err == NO_ERROR) err = mc_ccl_get_amplifier_position_error(info, axis, &error);
    if (err == NO_ERROR && !within_window(window, error)) err = ERR_MC_CAN_CLOSED_LOOP_TIMEOUT;
    if (err == NO_ERROR && done != nullptr) *done = 1;
    return err;
}

}  // namespace

int32_t mc_ccl_get_closed_loop(McInfo* info, int32_t axis, uint8_t* on) {
    static constexpr const char* kName = "mc_ccl_get_closed_loop";
    if (const int32_t err = ccl_check_flag(info, axis, kName); err != NO_ERROR) return err;
    uint32_t value = 0;
    if (const int32_t err = ccl_read(MC_CCL_NODE_Z, CCL_EXTERNAL_LOOP, 2, &value, kName); err != NO_ERROR) return err;
    if (on != nullptr) *on = (value & kLoopOn) != 0 ? 1 : 0;
    return NO_ERROR;
}

int32_t mc_ccl_set_closed_loop(McInfo* info, int32_t axis, uint8_t on) {
    static constexpr const char* kName = "mc_ccl_set_closed_loop";
    if (const int32_t err = ccl_check_flag(info, axis, kName); err != NO_ERROR) return err;
    return ccl_write(MC_CCL_NODE_Z, CCL_EXTERNAL_LOOP, on != 0 ? kLoopOn : 0, 2, kName);
}

int32_t mc_ccl_set_z_closed_loop(SystemInfo* sip, uint8_t on) {
    if (sip == nullptr) return ERR_INVALID_PARAM;
    if (sip->zExternalClosedLoop == 0) return refuse("sip->zExternalClosedLoop == FALSE");
    McInfo* mci = sip->motionCtrlInfo;
    if (mci == nullptr) return refuse("sip->motionCtrlInfo == NULL");
    // An index beyond the table is as good as none.
    if (mci->z_axis == MC_AXIS_NOT_FOUND || mci->z_axis >= MC_MAX_AXES) {
        return refuse("mci->z_axis == MC_AXIS_NOT_FOUND");
    }
    if (mci->axes[mci->z_axis].can_closed_loop == 0) return refuse("mci->axis[mci->z_axis].can_closed_loop == FALSE");
    const int32_t err = mc_ccl_set_closed_loop(mci, mci->z_axis, on);
    if (err != NO_ERROR) gl_msg_print("%s: %s\n", "mc_ccl_set_z_closed_loop", err_name(err));
    return err;
}

int32_t mc_ccl_check_in_position(McInfo* info, int32_t axis, int64_t* settleStart, uint8_t* done) {
    if (settleStart == nullptr) return ERR_INVALID_PARAM;
    if (done != nullptr) *done = 0;
    const auto now = static_cast<int64_t>(plat::clock().wall_time());
    if (*settleStart == 0) {
        *settleStart = now;
        return NO_ERROR;
    }
    if (now - *settleStart <= MC_CCL_SETTLE_SECONDS) return NO_ERROR;
    // The following error is judged with the loop off; the loop goes back on
    // whatever the judgement.
    if (const int32_t err = mc_ccl_set_closed_loop(info, axis, 0); err != NO_ERROR) return err;
    const int32_t err = judge_position(info, axis, done);
    mc_ccl_set_closed_loop(info, axis, 1);
    return err;
}
