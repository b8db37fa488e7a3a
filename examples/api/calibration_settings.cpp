// calibration_settings: reads a system calibration file into slot 0 and
// prints a few of its settings.
//
//   calibration_settings file.cal
//
// Shows the calibration calls an application makes: sb_readCal fills one of
// the four SystemInfo slots (printing line-numbered messages for bad lines),
// the slot is read as a plain record, the name tables turn its small
// integers into the names the file uses, and sb_release frees what the slot
// owns.
#include <cstdio>

#include "kelm/calibration/cal_names.h"
#include "kelm/calibration/sb_read_cal.h"
#include "kelm/calibration/sb_release.h"
#include "kelm/calibration/system_info.h"
#include "kelm/errors/err_name.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: calibration_settings file.cal\n");
        return 1;
    }
    constexpr int32_t slot = 0;
    if (const int32_t err = sb_readCal(slot, argv[1]); err != 0) {
        std::fprintf(stderr, "calibration_settings: cannot read %s: %s\n", argv[1], err_name(err));
        sb_release(&gl_sys_info[slot]);
        return 2;
    }
    const SystemInfo& si = gl_sys_info[slot];
    std::printf("file:        %s\n", si.calFilePath.c_str());
    std::printf("instrument:  %s (unit %d)\n", si.instrName.c_str(), si.unit);
    std::printf("system type: %s\n", cal_name(kCalSystemTypes, si.systemType));
    std::printf("board:       %s (type %d) on %s\n", cal_name(kCalBoardTypes, si.instrBdType), si.instrBdType,
                si.instrComm.c_str());
    std::printf("camera:      %s\n", cal_name(kCalCameraTypes, si.cameraType));
    std::printf("light:       %s, %.1f nm\n", cal_name(kCalLightTypes, si.lightType), si.wavelength[0] * 1e9);
    std::printf("magnifications:");
    for (int32_t i = 0; i < si.magCount; ++i) std::printf(" %g", si.sysMag[i]);
    std::printf("\n");
    std::printf("position instrument: %s\n", cal_name(kCalPosInstruments, si.posInstrType));
    sb_release(&gl_sys_info[slot]);
    return 0;
}
