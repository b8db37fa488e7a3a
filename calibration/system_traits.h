// The instrument facts that depend on the system type, one row per type
// (0 to 36), and the named instrument board types. Code asks the table
// (system_has(type, kSleepMode)) instead of comparing type numbers.
#pragma once

#include <cstdint>

#include "calibration/cal_names.h"  // the board types CAL_BOARD_NONE ... CAL_BOARD_NOTNEEDED

// The CAN family start-up an instrument runs.
enum class CanFamily : uint8_t { none, castor_mimosa, acrux_shaula, vega };
// The CAN node that plays its ramps: the bridge's ramp generator or a PZT ramp node.
enum class CanRampNode : uint8_t { none, bridge, pzt };
// Whether a CAN instrument has the dual brush motor node: always, or when configured.
enum class DualBrushMotor : uint8_t { none, always, optional };
// Whose command table the PIFOC operations of the serial boards use.
enum class PifocOps : uint8_t { none, board1, board7 };

// Yes-or-no facts, one bit each.
enum SystemFact : uint64_t {
    kNdWheel = 1u << 0,  // automatic light control on the ND wheel; automatic light modes
    kSleepMode = 1u << 1,  // the sleep-mode timer
    kAlignmentView = 1u << 2,  // the alignment-view state
    kRingSpot = 1u << 3,  // a ring/spot optic (the RingSpot setting)
    kRingSpotStatusPolled = 1u << 4,  // a ring/spot move polls the motor status
    kWaveMonitor = 1u << 5,  // a wave monitor (status, configured tuning limits, ramp marks)
    kWaveMonitorOpd = 1u << 6,  // the monitor's link and OPD must be configured; it has limits and ramp descriptions
    kSystemGain = 1u << 7,  // SysGain required; the wave monitor's ramps carry header word 188 = 0
    kPifocRequired = 1u << 8,  // PIFOC information required by the ramp set
    kPifocLineRequired = 1u << 9,  // the calibration file must have its PIFOC line
    kPifocLineWritten = 1u << 10,  // the calibration writer always writes the PIFOC line
    kNoPztSerial = 1u << 11,  // ramps are not matched by a PZT serial number
    kRampRisingPositive = 1u << 12,  // a rising ramp moves the focus in the positive sense
    kInvertDataRequired = 1u << 13,  // InvertData required
    kSysMagWritten = 1u << 14,  // SysMag always written
    kLlcTargetRequired = 1u << 15,  // an LLC target is required (else defaulted)
    kLlcTargetWritten = 1u << 16,  // LLC Target always written
    kLlcRange16Bit = 1u << 17,  // the light range of a CAN instrument is 0..65535
    kZHomedByDrive = 1u << 18,  // the Z axis is left to the focus drive when it homes itself
    kZHomeCommand = 1u << 19,  // smart Z homing uses the controller's z_home
    kClearsPztRequirements = 1u << 20,  // the CAN switch-on clears the triple-PZT and large-aperture requirements
    kIlluminationDiode = 1u << 21,  // an illumination diode follows the secondary camera
    kHalfFramePztRamps = 1u << 22,  // PZT ramps count half frames
    kAuxMotor = 1u << 23,  // an auxiliary motor node
    kLightInstrument = 1u << 24,  // light through the board-5 light instrument
    kLightByExposure = 1u << 25,  // light through the camera exposure
    kPdoBrushMotor = 1u << 26,  // PDO events of the dual brush motor (zoom, turret)
    kPdoWand = 1u << 27,  // PDO events of the wands
    kPdoNdWheel = 1u << 28,  // PDO events of the ND wheel
    kPdoRingSpot = 1u << 29,  // PDO events of the ring/spot optic
    kPdoFocus = 1u << 30,  // PDO events of the focus
    kSingleWavelength = 1u << 31,  // one light wavelength (655 nm), the others 0
    kCustomCameraSingleMode = 1ull << 32,  // a CUSTOM camera starts in its first modes, whatever it offers
    kFineLightSteps = 1ull << 33,  // light-level steps of 0.5 % (coarse) and 0.01 % (fine), not 1 % and 0.2 %
    kZHomeFindHome = 1ull << 34,  // smart Z homing runs the controller's find_home on Z
    kNoSwitchOnBadPixels = 1ull << 35,  // the CAN switch-on builds no camera bad-pixel table
    kZoomCodesAtSwitchOn = 1ull << 36,  // the CAN switch-on reads the zoom position codes
};

struct SystemTraits {
    int32_t type;
    const char* name;
    CanFamily canFamily;
    CanRampNode canRamps;
    DualBrushMotor dualBrushMotor;
    PifocOps pifocOps;
    int32_t pifocMode;  // the serial families' pifocMode: 1, 2, or 0 when they set none
    uint64_t facts;     // SystemFact bits
};

// The row of `systemType`; a type outside 0..36 gets the row of 0 (no facts).
const SystemTraits& system_traits(int32_t systemType);

inline bool system_has(int32_t systemType, SystemFact fact) { return (system_traits(systemType).facts & fact) != 0; }

// The largest system type with a row.
inline constexpr int32_t kSystemTypeMax = 36;
