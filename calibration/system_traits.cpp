/*
 * Holds one constant SystemTraits row for each system type from 0 to kSystemTypeMax, placed so
 * that a row's position in the array equals its type number, and hands rows out by reference from
 * system_traits; system_has in the header tests a row's facts bits through it. The rows are
 * compile-time constants with static storage, so a returned reference stays valid for the life of
 * the program. In the table, every castor_mimosa row plays its ramps on the bridge node, every
 * acrux_shaula row plays them on a PZT node, and every row with pifocMode 1 uses the board1 PIFOC
 * commands. To add a type, raise kSystemTypeMax and append a row whose first field is the new
 * number, with every column filled. The array is sized from kSystemTypeMax + 1, so a row left out
 * is value-initialized with type 0 and fails the check below the table.
 */
#include "calibration/system_traits.h"

#include <array>

namespace {

// clang-format off
constexpr std::array<SystemTraits, kSystemTypeMax + 1> kRows{{
    {0, "Unknown", CanFamily::none, CanRampNode::none, DualBrushMotor::none, PifocOps::none, 0,
     0},
    {1, "Hamal", CanFamily::none, CanRampNode::none, DualBrushMotor::none, PifocOps::none, 0,
     0},
    {2, "Alnair", CanFamily::none, CanRampNode::none, DualBrushMotor::none, PifocOps::none, 0,
     0},
    {3, "Alnitak", CanFamily::none, CanRampNode::none, DualBrushMotor::none, PifocOps::none, 0,
     0},
    {4, "Vega", CanFamily::none, CanRampNode::none, DualBrushMotor::none, PifocOps::none, 0,
     kLlcTargetWritten | kZHomeCommand},
    {5, "Mintaka", CanFamily::none, CanRampNode::none, DualBrushMotor::none, PifocOps::board1, 1,
     kPifocRequired | kPifocLineRequired | kPifocLineWritten | kNoPztSerial | kZHomedByDrive | kZHomeCommand},
    {6, "Merak", CanFamily::none, CanRampNode::none, DualBrushMotor::none, PifocOps::none, 2,
     kZHomedByDrive | kZHomeCommand},
    {7, "Bellatrix", CanFamily::none, CanRampNode::none, DualBrushMotor::none, PifocOps::board1, 1,
     kPifocRequired | kPifocLineRequired | kPifocLineWritten | kZHomedByDrive | kZHomeCommand},
    {8, "Sheratan", CanFamily::none, CanRampNode::none, DualBrushMotor::none, PifocOps::none, 0,
     kLlcTargetWritten},
    {9, "Zosma", CanFamily::none, CanRampNode::none, DualBrushMotor::none, PifocOps::none, 0,
     0},
    {10, "Menkar", CanFamily::none, CanRampNode::none, DualBrushMotor::none, PifocOps::none, 0,
     0},
    {11, "Algol", CanFamily::castor_mimosa, CanRampNode::bridge, DualBrushMotor::always, PifocOps::board1, 1,
     kPifocRequired | kPifocLineRequired | kPifocLineWritten | kNoPztSerial | kLlcRange16Bit | kZHomedByDrive | kZHomeCommand | kPdoBrushMotor},
    {12, "Mirach", CanFamily::none, CanRampNode::none, DualBrushMotor::none, PifocOps::none, 2,
     kZHomedByDrive | kZHomeCommand},
    {13, "Alpheratz", CanFamily::castor_mimosa, CanRampNode::bridge, DualBrushMotor::always, PifocOps::board1, 1,
     kPifocRequired | kPifocLineRequired | kPifocLineWritten | kLlcRange16Bit | kZHomedByDrive | kZHomeCommand | kPdoBrushMotor},
    {14, "Antares", CanFamily::none, CanRampNode::none, DualBrushMotor::none, PifocOps::none, 0,
     kInvertDataRequired | kSysMagWritten},
    {15, "Deneb", CanFamily::none, CanRampNode::none, DualBrushMotor::none, PifocOps::none, 0,
     0},
    {16, "FTP", CanFamily::none, CanRampNode::none, DualBrushMotor::none, PifocOps::board7, 0,
     kPifocLineRequired | kPifocLineWritten | kInvertDataRequired | kSysMagWritten},
    {17, "Kochab", CanFamily::none, CanRampNode::none, DualBrushMotor::none, PifocOps::none, 0,
     kInvertDataRequired | kSysMagWritten | kLightInstrument | kZHomeFindHome},
    {18, "Pollux", CanFamily::none, CanRampNode::none, DualBrushMotor::none, PifocOps::none, 0,
     kLlcTargetWritten},
    {19, "Rigel", CanFamily::none, CanRampNode::none, DualBrushMotor::none, PifocOps::none, 0,
     kWaveMonitor | kWaveMonitorOpd | kLlcTargetWritten | kZHomeCommand},
    {20, "Diphda", CanFamily::none, CanRampNode::none, DualBrushMotor::none, PifocOps::board1, 1,
     kPifocRequired | kPifocLineRequired | kPifocLineWritten | kZHomeCommand},
    {21, "Fomalhaut", CanFamily::none, CanRampNode::none, DualBrushMotor::none, PifocOps::none, 0,
     kSysMagWritten | kZHomeCommand | kLightByExposure | kSingleWavelength},
    {22, "Castor", CanFamily::castor_mimosa, CanRampNode::bridge, DualBrushMotor::optional, PifocOps::none, 0,
     kPifocRequired | kPifocLineRequired | kRampRisingPositive | kLlcRange16Bit | kZHomedByDrive | kZHomeCommand | kPdoBrushMotor | kFineLightSteps | kZoomCodesAtSwitchOn},
    {23, "VegaCan", CanFamily::vega, CanRampNode::pzt, DualBrushMotor::none, PifocOps::none, 0,
     kNdWheel | kSleepMode | kAlignmentView | kRingSpot | kRingSpotStatusPolled | kLlcTargetRequired | kLlcTargetWritten | kZHomeCommand | kPdoWand | kPdoNdWheel | kPdoRingSpot | kPdoFocus},
    {24, "Almach", CanFamily::none, CanRampNode::none, DualBrushMotor::none, PifocOps::none, 0,
     kCustomCameraSingleMode},
    {25, "Mirfak", CanFamily::vega, CanRampNode::pzt, DualBrushMotor::none, PifocOps::none, 0,
     kNdWheel | kSleepMode | kAlignmentView | kLlcTargetRequired | kLlcTargetWritten | kHalfFramePztRamps | kPdoWand | kPdoNdWheel | kPdoRingSpot | kCustomCameraSingleMode},
    {26, "PolluxCan", CanFamily::vega, CanRampNode::pzt, DualBrushMotor::none, PifocOps::none, 0,
     kNdWheel | kLlcTargetRequired | kLlcTargetWritten | kAuxMotor | kPdoWand | kPdoNdWheel},
    {27, "Lyra", CanFamily::none, CanRampNode::none, DualBrushMotor::none, PifocOps::none, 0,
     kWaveMonitor | kSystemGain | kLlcTargetWritten | kZHomeCommand},
    {28, "Hadar", CanFamily::castor_mimosa, CanRampNode::bridge, DualBrushMotor::optional, PifocOps::none, 0,
     kPifocRequired | kPifocLineRequired | kRampRisingPositive | kLlcRange16Bit | kZHomedByDrive | kZHomeCommand | kFineLightSteps},
    {29, "Acrux", CanFamily::acrux_shaula, CanRampNode::pzt, DualBrushMotor::optional, PifocOps::none, 0,
     kLlcRange16Bit | kZHomedByDrive | kZHomeCommand | kPdoBrushMotor | kFineLightSteps},
    {30, "Rigel_CAN", CanFamily::vega, CanRampNode::none, DualBrushMotor::none, PifocOps::none, 0,
     kNdWheel | kSleepMode | kAlignmentView | kRingSpot | kRingSpotStatusPolled | kWaveMonitor | kWaveMonitorOpd | kLlcTargetRequired | kLlcTargetWritten | kZHomeCommand | kIlluminationDiode | kPdoWand | kPdoNdWheel | kPdoRingSpot | kPdoFocus},
    {31, "Mimosa", CanFamily::castor_mimosa, CanRampNode::bridge, DualBrushMotor::optional, PifocOps::none, 0,
     kPifocRequired | kPifocLineRequired | kRampRisingPositive | kZHomedByDrive | kZHomeCommand | kPdoBrushMotor | kFineLightSteps | kZoomCodesAtSwitchOn},
    {32, "LyraCan", CanFamily::vega, CanRampNode::none, DualBrushMotor::none, PifocOps::none, 0,
     kNdWheel | kSleepMode | kAlignmentView | kRingSpotStatusPolled | kWaveMonitor | kSystemGain | kLlcTargetWritten | kZHomeCommand | kClearsPztRequirements | kIlluminationDiode | kPdoWand | kPdoNdWheel | kPdoRingSpot | kPdoFocus | kNoSwitchOnBadPixels},
    {33, "Deneb_CAN", CanFamily::vega, CanRampNode::none, DualBrushMotor::none, PifocOps::none, 0,
     kNdWheel | kAlignmentView | kRingSpot | kWaveMonitor | kSystemGain | kLlcTargetRequired | kLlcTargetWritten | kZHomeCommand | kClearsPztRequirements | kPdoWand | kPdoNdWheel | kPdoRingSpot | kPdoFocus | kNoSwitchOnBadPixels},
    {34, "Gacrux", CanFamily::castor_mimosa, CanRampNode::bridge, DualBrushMotor::optional, PifocOps::none, 0,
     kPifocRequired | kPifocLineRequired | kRampRisingPositive | kLlcRange16Bit | kZHomedByDrive | kZHomeCommand | kFineLightSteps},
    {35, "Shaula", CanFamily::acrux_shaula, CanRampNode::pzt, DualBrushMotor::optional, PifocOps::none, 0,
     kLlcRange16Bit | kZHomedByDrive | kZHomeCommand | kPdoBrushMotor | kFineLightSteps},
    {36, "special", CanFamily::none, CanRampNode::none, DualBrushMotor::none, PifocOps::none, 0,
     0},
}};
// clang-format on

static_assert([] {
    // Runs at compile time over indices 0 to kSystemTypeMax inclusive. The lambda is called at
    // once, so static_assert sees a constant bool and any mismatch stops the build.
    for (int32_t t = 0; t <= kSystemTypeMax; ++t) {
        // Each row's type field must equal its index, because system_traits picks a row by
        // indexing with the type number and never searches. For example, swapping the Mintaka and
        // Merak rows would put type 6 at index 5, so this returns false and the build fails.
        if (kRows[static_cast<size_t>(t)].type != t) return false;
    }
    // Reached only when all 37 rows sit at their own index.
    return true;
}());

}  // namespace

// Returns a reference into the static table rather than a copy, and the result is never null.
const SystemTraits& system_traits(int32_t systemType) {
    // A negative or too-large type, such as -1 or 37, falls back to row 0. That row's enum columns
    // are all none, its pifocMode is 0 and its facts are 0, so system_has answers false for every
    // fact and nothing indexes outside the array.
    if (systemType < 0 || systemType > kSystemTypeMax) return kRows[0];
    // The cast to size_t comes only after the range check, so a negative type can never wrap into
    // a huge index.
    return kRows[static_cast<size_t>(systemType)];
}
