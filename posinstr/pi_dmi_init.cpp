// pi_dmiCtrl_initDmi: open, initialise and zero the position instrument.
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "posinstr/pi_dmi_ctrl.h"
#include "posinstr/pi_kind_table.h"
#include "posinstr/pi_release.h"

namespace {

int32_t open_device(SystemInfo& si, const PiKind& kind, uint8_t flag) {
    const PiKindTraits& k = *kind.traits;
    // A kind without an open, or a slot whose handle is already open, skips the open and keeps the
    // handle.
    if (!k.hasOpen || sb_handle_is_open(si.posInstr.piHandle)) return NO_ERROR;
    const int32_t err = kind.ops->open(&si, k.flagToOpen ? flag : 0);
    if (err == NO_ERROR) return NO_ERROR;
    if (k.openFailed != nullptr) gl_msg_print(k.openFailed, err_name(err));
    // A kind's openError, when set, replaces the driver's error in the result; the message still
    // names the driver's error.
    return k.openError != NO_ERROR ? k.openError : err;
}

int32_t init_device(SystemInfo& si, const PiKind& kind, uint8_t flag) {
    const PiKindTraits& k = *kind.traits;
    if (!k.hasInit) return NO_ERROR;
    int32_t status = 0;
    const int32_t err = kind.ops->init(&si, k.flagToInit ? flag : 0, &status);
    if (err != NO_ERROR) {
        if (k.initFailed != nullptr) gl_msg_print(k.initFailed, err_name(err));
        return err;
    }
    // Only kinds with an init-status message treat a non-zero status word as a failure; the others
    // ignore it.
    if (k.initStatusFailed != nullptr && status != 0) {
        gl_msg_print(k.initStatusFailed, status);
        return ERR_POS_INSTR_READ;
    }
    return NO_ERROR;
}

int32_t init_dmi(SystemInfo* info, uint8_t flag) {
    const PiKind kind = pi_kind_of(info);
    if (kind.ops == nullptr) return ERR_NO_ACTIVE_DMI_FOR_INSTR;
    int32_t err = open_device(*info, kind, flag);
    if (err == NO_ERROR) err = init_device(*info, kind, flag);
    if (err != NO_ERROR) return err;

    PosInstrState& pi = info->posInstr;
    pi.piLastCount = 0;
    pi.piPosition = 0.0;
    pi.piZeroOffset = 0.0;
    pi.piCheckJump = 1;
    // Update subtracts the still-zero offset, so the first reading becomes the offset and the
    // position restarts at 0.
    if (kind.traits->zeroedAtStart) {
        err = pi_dmiCtrl_update(info);
        if (err != NO_ERROR) return err;
        pi.piZeroOffset = pi.piPosition;
        pi.piPosition = 0.0;
    }
    // piReady is set only after every step succeeds, so readPos repeats the whole initialisation
    // after a failure.
    pi.piReady = 1;
    return NO_ERROR;
}

}  // namespace

int32_t pi_dmiCtrl_initDmi(SystemInfo* info, uint8_t flag) {
    // The hook is registered before any open, so a slot opened here is closed when it is released.
    pi_register_release_hook();
    const int32_t err = init_dmi(info, flag);
    if (err != NO_ERROR) gl_msg_print("pi_dmiCtrl_initDmi: %s\n", err_name(err));
    return err;
}
