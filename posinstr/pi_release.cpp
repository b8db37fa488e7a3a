/*
 * On release, closes a slot's open position instrument through its kind's row. The handle is
 * marked closed even without a close operation or when the close fails. The hook is registered
 * only once.
 */
#include "posinstr/pi_release.h"

#include "calibration/sb_release.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "posinstr/pi_driver_ops.h"

void pi_release_slot(SystemInfo& si) {
    PosInstrState& pi = si.posInstr;
    if (!sb_handle_is_open(pi.piHandle)) return;
    const PiDriverOps* row = pi_driver_row(si.posInstrType);
    if (row != nullptr && row->close != nullptr) {
        const int32_t err = row->close(&si);
        if (err != NO_ERROR) gl_msg_print("pi_release_slot: error closing the position instrument: %s\n", err_name(err));
    }
    pi.piHandle = kSysInfoClosedHandle;
}

void pi_register_release_hook() {
    // The function-local static makes only the first call register, even when calls run
    // concurrently.
    static const bool registered = sb_add_release_hook(pi_release_slot);
    (void)registered;
}
