// The Vega supply check: the board's supplies, the drive voltage, then the
// PZT or the large-aperture drive, with a reset of a tripped drive.
#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "instrument/inst_serial_common.h"
#include "instrument/vega.h"
#include "seriallink/uz_board_error.h"
#include "seriallink/uz_ops.h"

namespace {

// The drive-voltage check answers this when the attenuator is out of the
// beam: a warning, not a fault, unless the check is strict.
constexpr uint8_t kAttenuatorOut = 20;

// Bit i of the large-aperture status: a trip of output i + 1.
constexpr const char* kTripOutputs[] = {" #1", " #2", " #3"};

// The PZT check; with `recover` a stack or ground fault switches the power
// on again, and that call's result stands.
int32_t check_pzt(SystemInfo* info, bool recover) {
    if (info->pztPwr < 0) return NO_ERROR;
    uint8_t status = 0;
    if (const int32_t err = uz_pzt_chk(info, &status); err != NO_ERROR) return err;
    const int32_t fault = uz_board_error(status, CAL_BOARD_VEGA, true);
    if (recover && inst_is_pzt_fault(fault)) return uz_pzt_power(info, 1);
    return fault;
}

int32_t check_large_aperture(SystemInfo* info) {
    uint8_t status = 0;
    if (const int32_t err = uz_pzt3(info, &status); err != NO_ERROR) return err;
    if (status == 0) {
        gl_msg_print("Large Aperture PZT Not Connected\n");
        return ERR_INST_POWER;
    }
    if (const int32_t err = uz_pzt3_pwrchk(info, &status); err != NO_ERROR) return err;
    if (status == 0) {
        gl_msg_print("Large Aperture PZT Switch Not On\n");
        return ERR_INST_POWER;
    }
    if (const int32_t err = uz_pzt3_status(info, &status); err != NO_ERROR) return err;
    if (status == 0) return NO_ERROR;
    gl_msg_print("Large Aperture PZT Overcurrent Trip");
    for (unsigned bit = 0; bit < 3; ++bit) {
        if ((status & (1u << bit)) != 0) gl_msg_print("%s", kTripOutputs[bit]);
    }
    gl_msg_print("\n");
    return ERR_PZT_TRIP;
}

int32_t check(SystemInfo* info, bool largeApCheck, bool strict, bool recover) {
    if (const int32_t err = vega_check_supplies(info, strict); err != NO_ERROR) return err;
    return largeApCheck ? check_large_aperture(info) : check_pzt(info, recover);
}

}  // namespace

int32_t vega_check_supplies(SystemInfo* info, bool strict) {
    if (const int32_t err = inst_supply_check(info); err != NO_ERROR) return err;
    uint8_t drive = 0;
    if (const int32_t err = uz_dd_voltchk(info, &drive); err != NO_ERROR) return err;
    if (drive == 0) return NO_ERROR;
    const int32_t fault = uz_board_error(drive, CAL_BOARD_VEGA, true);
    return drive == kAttenuatorOut && !strict ? NO_ERROR : fault;
}

int32_t vega_power_check(SystemInfo* info, bool largeApCheck, bool strict, bool recover) {
    const int32_t result = check(info, largeApCheck, strict, recover);
    if (!recover || result != ERR_PZT_TRIP) return result;
    // A tripped drive is reset, but the check still fails: what tripped it
    // may trip it again.
    (void)(largeApCheck ? uz_pzt3_reset(info) : uz_pzt_power(info, 1));
    return ERR_HW_FAIL;
}
