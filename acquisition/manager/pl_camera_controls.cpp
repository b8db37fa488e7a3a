// The camera's gain, shutter and exposure, and the board-6 exposure code.
#include <algorithm>
#include <cmath>

#include "acquisition/manager/acq_calls.h"
#include "acquisition/manager/acq_manager.h"
#include "acquisition/manager/camera_choices.h"
#include "calibration/system_traits.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "seriallink/uz_ops.h"

using namespace kelm::acquisition;

namespace {

// The acquisition's slot.
SystemInfo* acq_slot() { return &gl_sys_info[0]; }

// Read from the acquisition's slot on every call, so the gain and shutter calls below see the
// current state. When it is 0 they return NO_ERROR without opening the library or touching the
// camera.
bool instrument_on() { return acq_slot()->instr.instrOn != 0; }

// The exposure limit L of system type 21's cameras.
int32_t exposure_limit() { return acq_slot()->cameraType == 18 ? 800 : 532; }

}  // namespace

// The library use is held for the whole write. A refused write is logged with the requested value,
// and the code failure_code() gives is returned.
int32_t pl_set_gain(double gain) {
    if (!instrument_on()) return NO_ERROR;
    const AcqDllUse dll;
    if (!dll) return ERR_ACQ_DEVICE_CLOSE;
    if (!device_set(dll, "CHAB_GAIN", gain)) {
        msg_stamped("%s: error setting camera gain value = %g\n", "pl_set_gain", gain);
        return failure_code();
    }
    return NO_ERROR;
}

int32_t pl_set_shutter(double value) {
    // The shutter is written only while the primary camera is live. While the secondary camera is
    // live, or the instrument is off, the call succeeds without a write.
    if (!instrument_on() || fields_of(acq_slot()).livePrimary == 0) return NO_ERROR;
    const AcqDllUse dll;
    if (!dll) return ERR_ACQ_DEVICE_CLOSE;
    if (!device_set(dll, "MAN SHUTTER", value)) {
        msg_stamped("%s: error setting shutter value = %g\n", "pl_set_shutter", value);
        return failure_code();
    }
    return NO_ERROR;
}

int32_t pl_get_shutter(double* value) {
    *value = 0;
    if (!instrument_on()) return NO_ERROR;
    const AcqDllUse dll;
    if (!dll) return ERR_ACQ_DEVICE_CLOSE;
    const Figure shutter = mode_query(dll, "MAN SHUTTER");
    if (!shutter) {
        msg_stamped("%s: error getting shutter value\n", "pl_get_shutter");
        return failure_code();
    }
    *value = *shutter;
    return NO_ERROR;
}

int32_t pl_set_exposure(int32_t exposure) {
    if (!system_has(acq_slot()->systemType, kLightByExposure)) return ERR_WRONG_SYSTEM_TYPE;
    const int32_t limit = exposure_limit();
    // Exposure runs opposite to the shutter: shutter = limit - exposure, never below 2. With
    // camera type 18 (limit 800), exposure 300 gives shutter 500. Exposure 799 would give 1 and is
    // raised to 2. Any failure of the shutter write becomes ERR_HW_FAIL.
    if (exposure < 2 || exposure > limit) return ERR_PARAM_OUT_OF_RANGE;
    return pl_set_shutter(std::max(limit - exposure, 2)) == NO_ERROR ? NO_ERROR : ERR_HW_FAIL;
}

int32_t pl_get_exposure(int32_t* exposure) {
    if (!system_has(acq_slot()->systemType, kLightByExposure)) return ERR_WRONG_SYSTEM_TYPE;
    double shutter = 0;
    if (pl_get_shutter(&shutter) != NO_ERROR) return ERR_HW_FAIL;
    // The inverse of pl_set_exposure: with limit 532, a shutter of 232.4 rounds to 232 and gives
    // exposure 300. Because the write clamps to 2, reading back after exposure limit-1 gives
    // limit-2.
    const double value = exposure_limit() - std::round(shutter);
    // A shutter beyond any exposure is a failing camera, not a number to wrap.
    if (!(std::fabs(value) < 2147483647.0)) return ERR_HW_FAIL;
    *exposure = static_cast<int32_t>(value);
    return NO_ERROR;
}

int32_t pl_send_exposure(SystemInfo* si, double seconds) {
    // Only board 6 takes an exposure code; other boards return NO_ERROR untouched. The code goes
    // out before the shutter state is set to 1, and a failed output skips setting the state.
    if (si->instrBdType != CAL_BOARD_DENEB) return NO_ERROR;
    if (const int32_t rc = uz_shutter_output(si, exposure_code(seconds)); rc != NO_ERROR) return rc;
    return uz_shutter_state(si, 1);
}
