/*
 * Runs after a calibration file has been read and never reads the file itself; it only reads or
 * changes SystemInfo. cal_check_complete tests SystemInfo and the CalGiven bits in a fixed order
 * and returns the code of the first missing setting. cal_derive_llc_ranges fills light-level
 * ranges the file left out. cal_correct_accessories clears motorized parts the board cannot drive.
 * sb_has_dual_brush_motor_board answers from the system traits and the stored flag.
 */
#include "calibration/cal_read_checks.h"

#include <initializer_list>

#include "calibration/cal_names.h"
#include "calibration/cal_read_error.h"
#include "calibration/setting_table.h"
#include "calibration/system_traits.h"
#include "errors/err_codes.h"
#include "errors/msg.h"

namespace {

bool one_of(int32_t value, std::initializer_list<int32_t> set) {
    for (int32_t v : set) {
        if (v == value) return true;
    }
    return false;
}

// Prints through the reader's error printer and yields the incomplete-file code, so each check can
// return it directly.
int32_t incomplete(const char* message) {
    cal_read_error("%s", message);
    return ERR_SB_CALFILE_INCOMPLETE;
}

void set_range(uint16_t (&range)[2], uint16_t lo, uint16_t hi) {
    range[0] = lo;
    range[1] = hi;
}

}  // namespace

// Order decides which message a file with several gaps gets; checks that only print a notice fall
// through to the next one.
int32_t cal_check_complete(const SystemInfo& si, uint16_t given, int32_t light_values) {
    const int32_t board = si.instrBdType;
    const int32_t system = si.systemType;
    const bool comm = (given & CAL_GIVEN_COMM) != 0;
    if (system == 0) return incomplete("Missing system type info.");
    if ((given & CAL_GIVEN_VERSION) == 0) return incomplete("Missing frame grabber and instrument board Version info.");
    // Boards 0, 5, 8 and 9 skip this check; CAN is tested on its own just below, with its
    // MAC-address message, against the same CAL_GIVEN_COMM bit.
    if (!one_of(board, {0, 5, 8, 9}) && !comm) return incomplete("Missing InstrComm info.");
    if (system_has(system, kInvertDataRequired) && (given & CAL_GIVEN_INVERT_DATA) == 0) {
        return incomplete("Missing InvertData info.");
    }
    if (board == CAL_BOARD_CAN && !comm) return incomplete("Missing MAC Address for CAN bus.");
    if (system == 16 && si.motionCtrl[0].empty()) gl_msg_print("Missing MotionCtrl info.\n");
    if (system_has(system, kWaveMonitorOpd)) {
        if ((given & CAL_GIVEN_WM_LINK) == 0) {
            gl_msg_print("Calibration file missing wave monitor comm info\n");
            return ERR_SB_CALFILE_INCOMPLETE;
        }
        if ((given & CAL_GIVEN_OPD) == 0) {
            gl_msg_print("Calibration file missing wave monitor OPD info\n");
            return ERR_SB_CALFILE_INCOMPLETE;
        }
    }
    if (system_has(system, kSystemGain) && (given & CAL_GIVEN_SYS_GAIN) == 0) {
        gl_msg_print("Calibration file missing system gain.\n");
    }
    // Giving bad pixels both ways at once makes the file invalid, not incomplete.
    if ((given & CAL_GIVEN_BPIX_FILE) != 0 && (given & CAL_GIVEN_BAD_PIXELS) != 0) {
        cal_read_error("Bad Camera pixels specified twice using: camera bad or bpixels and camera bpix");
        return ERR_SB_CALFILE_INVALID;
    }
    if ((given & CAL_GIVEN_LLC_TARGET) == 0 && (board == CAL_BOARD_VEGA || system_has(system, kLlcTargetRequired))) {
        return incomplete("Missing LLCTarget info.");
    }
    if (si.frameGrabberType != 0 && si.cameraType == 0) return incomplete("Missing Camera Type info.");
    if ((board == CAL_BOARD_WEZEN || board == CAL_BOARD_ANTARES) && light_values == 0) {
        return incomplete("Missing Light info.");
    }
    if (system_has(system, kPifocLineRequired) && (given & CAL_GIVEN_PIFOC) == 0) {
        return incomplete("Missing PIFOC info.");
    }
    return NO_ERROR;
}

void cal_derive_llc_ranges(SystemInfo& si, int32_t llc_pairs) {
    // `none` means the file gave no LLC Range pairs, and most boards default the first range only
    // then; the not-needed board without light-by-exposure always gets [10, 159].
    const bool none = llc_pairs == 0;
    // Light-by-exposure systems get [2, 800] with camera type 18 and [2, 532] otherwise, replacing
    // any range the file gave.
    auto fomalhaut_range = [&si] { set_range(si.llcRange, 2, si.cameraType == 18 ? 800 : 532); };
    switch (si.instrBdType) {
        case CAL_BOARD_VEGA:
        case CAL_BOARD_DENEB:
            if (none) set_range(si.llcRange, 10, 159);
            break;
        case CAL_BOARD_ANTARES:
            if (system_has(si.systemType, kLightByExposure)) {
                fomalhaut_range();
            } else if (none) {
                set_range(si.llcRange, 0, 4095);
            }
            break;
        case CAL_BOARD_NOTNEEDED:
            if (system_has(si.systemType, kLightByExposure)) {
                fomalhaut_range();
            } else {
                set_range(si.llcRange, 10, 159);
            }
            break;
        case CAL_BOARD_FTP:
            if (none) set_range(si.llcRange, 0, 3685);
            break;
        case CAL_BOARD_WEZEN:
            if (none) set_range(si.llcRange, 0, 4095);
            // The second range is defaulted unless the file gave two pairs.
            if (llc_pairs < 2) set_range(si.llcRange2, 0, 100);
            break;
        case CAL_BOARD_CAN:
            if (none) set_range(si.llcRange, 0, 65535);
            if (llc_pairs < 2) set_range(si.llcRange2, 0, 65535);
            break;
        default: break;
    }
}

void cal_correct_accessories(SystemInfo& si) {
    // A zoom value of 2 is cleared on every board except CAN.
    if (si.instrBdType != CAL_BOARD_CAN && si.zoom == 2) {
        cal_read_error("This instrument cannot have a motorized zoom.");
        si.zoom = 0;
    }
    // On a CAN board of system type 22 or 31 without the dual-brush-motor flag, a turret is
    // cleared with turret2 set to 1, and any zoom is cleared.
    if (si.instrBdType == CAL_BOARD_CAN && (si.systemType == 22 || si.systemType == 31) && si.dualBrushMotor == 0) {
        if (si.turret != 0) {
            cal_read_error("This instrument cannot have a motorized turret, no dual brush motor board.");
            si.turret = 0;
            si.turret2 = 1;
        }
        if (si.zoom != 0) {
            cal_read_error("This instrument cannot have a motorized zoom, no dual brush motor board.");
            si.zoom = 0;
        }
    }
}

bool sb_has_dual_brush_motor_board(const SystemInfo& si) {
    if (si.instrBdType != CAL_BOARD_CAN) return false;
    switch (system_traits(si.systemType).dualBrushMotor) {
        case DualBrushMotor::always: return true;
        case DualBrushMotor::optional: return si.dualBrushMotor != 0;
        case DualBrushMotor::none: return false;
    }
    return false;
}
