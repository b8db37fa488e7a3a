// measure: what an instrument program does, run against a virtual
// instrument (kelm-virtual) or the real one alike. So far it switches the
// instrument on, reports its ramp set, sets and reads back the light level,
// moves the stage and reads its position (stage.cpp) and switches the
// instrument off; the measurement itself comes later.
//
//   kelm-virtual --family vega -- measure [calibration file]
//
// The calibration file (default "instrument.cal", the name kelm-virtual
// gives its copy) is found in the configuration folder (TQ_CONFIG_DIR).
// Prints each step; ends with 1 on the first failure, after switching off
// what it switched on.
#include <cstdio>

#include "kelm/acquisition/acq_library.h"
#include "kelm/acquisition/manager/acq_manager.h"
#include "kelm/calibration/sb_release.h"
#include "kelm/calibration/system_info.h"
#include "kelm/errors/err_name.h"
#include "kelm/instrument/sb_inst.h"
#include "kelm/light/llc.h"
#include "kelm/util/dev_table.h"
#include "stage.h"

namespace {

// Half the light range: a level every family's board takes.
constexpr float kLightPercent = 50.0f;

bool failed(const char* what, int32_t err) {
    if (err == 0) return false;
    std::printf("measure: %s failed: %s\n", what, err_name(err));
    return true;
}

// The steps between switching on and off.
bool with_instrument_on(SystemInfo* si) {
    std::printf("ramp set: %d ramps\n", si->ramps.count);
    if (failed("light level", ac_llc_set_percent(si, kLightPercent, 1))) return false;
    const uint16_t set = ac_llc_get(si);
    uint16_t level = 0;
    if (failed("light read-back", ac_llc_read(si, &level))) return false;
    float percent = 0.0f;
    if (failed("light percent", ac_llc_get_percent(si, &percent))) return false;
    // A drifting light may read back otherwise: reported, not a failure.
    std::printf("light level: set %u, read %u (%.0f %%), %s\n", set, level, percent,
                level == set ? "as set" : "differs");
    return move_stage(si);
}

}  // namespace

int main(int argc, char** argv) {
    const char* cal_file = argc > 1 ? argv[1] : "instrument.cal";
    SystemInfo* si = &gl_sys_info[0];
    // The frame grabber first: it reads the calibration file, and the
    // switch-on of some families sizes its work from the camera's image.
    if (failed("frame grabber", acq_mgrinit(0, cal_file))) return 1;
    std::printf("instrument: %s, board type %d\n", si->instrName.c_str(), si->instrBdType);
    bool ok = !failed("device table", dev_init_cntrl(false));
    if (ok) {
        ok = !failed("switch-on", sb_inst_on(si, 0));
        if (ok) {
            std::printf("switched on\n");
            ok = with_instrument_on(si);
            const bool off = !failed("switch-off", sb_inst_off(si));
            if (ok && off) std::printf("switched off\n");
            ok = ok && off;
        }
        dev_close_cntrl();
    }
    acq_mgrclose(si);
    sb_release(si);
    return ok ? 0 : 1;
}
