// The closed-loop home-OK mark, tied to the interferometer's home state,
// and the closed-loop set-up of an axis.
#include "can/can_node_ops.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "motion/mc_ccl.h"
#include "motion/mc_ccl_transfer.h"
#include "motion/mc_info.h"
#include "util/pause.h"

namespace {

constexpr uint32_t kDmiResetNeeded = 1u << 0;
constexpr int32_t kDmiResetSettleMs = 1000;

// Step 1 of the set-up: an interferometer that needs a reset gets one.
int32_t ready_interferometer(const SystemInfo* sip) {
    // Nothing happens unless the reset-needed bit is set; a failed first read returns its error.
    uint32_t status = 0;
    int32_t err = can_dmi_read_all_status(sip, &status);
    if (err != NO_ERROR || (status & kDmiResetNeeded) == 0) return err;
    if ((err = can_dmi_reset(sip)) != NO_ERROR) return err;
    // The interferometer gets 1000 ms after the reset before its status is read again.
    u_pause_ms(kDmiResetSettleMs);
    if ((err = can_dmi_read_all_status(sip, &status)) != NO_ERROR) return err;
    return (status & kDmiResetNeeded) != 0 ? ERR_MC_CAN_CLOSED_LOOP_DMI_INIT : NO_ERROR;
}

// The order is interferometer, then amplifier with a reset allowed, then the loop switched on; the
// first failure stops the rest.
int32_t init_steps(McInfo* info, int32_t axis) {
    if (info == nullptr) return ERR_MC_NOT_AVAIL;
    if (const int32_t err = ready_interferometer(info->sysInfo); err != NO_ERROR) return err;
    uint8_t ok = 0;
    if (const int32_t err = mc_ccl_check_amplifier(info, axis, 1, &ok); err != NO_ERROR) return err;
    if (ok == 0) return ERR_MC_CAN_CLOSED_LOOP_AMP_INIT;
    return mc_ccl_set_closed_loop(info, axis, 1);
}

}  // namespace

int32_t mc_ccl_set_home_ok(McInfo* info, int32_t axis, uint8_t flag) {
    static constexpr const char* kName = "mc_ccl_set_home_ok";
    if (const int32_t err = ccl_check_flag(info, axis, kName); err != NO_ERROR) return err;
    McAxis& a = info->axes[axis];
    // Any flag other than 1 clears the mark without talking to the interferometer, so once the
    // flag check has passed this path cannot fail.
    if (flag != 1) {
        a.cclHomeOk = 0;
        return NO_ERROR;
    }
    // The mark is set only after the interferometer's home-required state has been reset.
    const int32_t err = can_dmi_reset_home_required(info->sysInfo);
    if (err != NO_ERROR) {
        gl_msg_print("%s: %s\n", kName, err_name(err));
        return err;
    }
    a.cclHomeOk = 1;
    return NO_ERROR;
}

int32_t mc_ccl_get_home_ok(McInfo* info, int32_t axis, uint8_t* ok) {
    static constexpr const char* kName = "mc_ccl_get_home_ok";
    // `ok` is cleared up front, so every early return leaves it at 0.
    if (ok != nullptr) *ok = 0;
    if (const int32_t err = ccl_check_flag(info, axis, kName); err != NO_ERROR) return err;
    McAxis& a = info->axes[axis];
    if (a.cclHomeOk != 1) return NO_ERROR;
    uint32_t homeRequired = 1;
    if (const int32_t err = can_dmi_read_status_bit22(info->sysInfo, &homeRequired); err != NO_ERROR) {
        gl_msg_print("%s: %s\n", kName, err_name(err));
        return err;
    }
    // A required home clears the mark, so later calls answer 0 without reading the interferometer
    // until mc_ccl_set_home_ok with flag 1 succeeds.
    if (homeRequired != 0) {
        a.cclHomeOk = 0;
        return NO_ERROR;
    }
    if (ok != nullptr) *ok = 1;
    return NO_ERROR;
}

int32_t mc_ccl_init(McInfo* info, int32_t axis) {
    const int32_t err = init_steps(info, axis);
    // A failure in any step is printed once here with the error name.
    if (err != NO_ERROR) gl_msg_print("%s failed: %s\n", "mc_ccl_init", err_name(err));
    return err;
}
