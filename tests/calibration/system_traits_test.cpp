// Every list of system types the instrument documentation gives, against
// the column of the table that answers it: the set of types with the fact
// must be exactly the list.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "calibration/system_traits.h"

namespace {

using Types = std::set<int32_t>;

// Asks system_traits for every type from 0 through kSystemTypeMax inclusive and keeps those the
// predicate accepts. The result is an ordered set, so the comparison with a documented list
// ignores order and duplicates. For example, a predicate true only for rows 30 and 23 yields {23,
// 30}, and one that no row meets yields the empty set.
Types types_where(const std::function<bool(const SystemTraits&)>& has) {
    Types found;
    for (int32_t t = 0; t <= kSystemTypeMax; ++t) {
        if (has(system_traits(t))) found.insert(t);
    }
    return found;
}

// A row counts when its facts bitmask shares any bit with the mask. With the single-fact constants
// used below, this means the row has that fact; a mask of several bits would accept a row having
// any one of them.
Types with(uint64_t fact) {
    return types_where([fact](const SystemTraits& r) { return (r.facts & fact) != 0; });
}

// Pairs one documented list with the set the table produces. The found sets are all computed while
// the array below is built, before any comparison runs.
struct Column {
    const char* what;
    Types listed;  // as documented
    Types found;   // as the table has it
};

TEST(SystemTraits, EveryDocumentedListMatchesItsColumn) {
    // These three helpers select rows whose enum field equals the given value exactly, so each
    // value of that field gets its own column.
    const auto family = [](CanFamily f) { return types_where([f](const SystemTraits& r) { return r.canFamily == f; }); };
    const auto ramps = [](CanRampNode n) { return types_where([n](const SystemTraits& r) { return r.canRamps == n; }); };
    const auto brush = [](DualBrushMotor d) {
        return types_where([d](const SystemTraits& r) { return r.dualBrushMotor == d; });
    };
    // A type counts as being on CAN when canFamily is anything but none. The two wave-monitor
    // columns use this to split the kWaveMonitor types {19, 27, 30, 32, 33} into {30, 32, 33} and
    // {19, 27}.
    const auto on_can = [](const SystemTraits& r) { return r.canFamily != CanFamily::none; };
    // Some lists are unions of others, which ties the enum values together. For example, the
    // non-Vega CAN list {11, 13, 22, 28, 29, 31, 34, 35} is castor_mimosa {11, 13, 22, 28, 31, 34}
    // plus acrux_shaula {29, 35}. Likewise, "PIFOC line required" is "PIFOC information needed"
    // plus type 16.
    const Column columns[] = {
        {"Castor/Mimosa start-up, bridge ramp generator, PIFOC indication 1", {11, 13, 22, 28, 31, 34},
         family(CanFamily::castor_mimosa)},
        {"Acrux/Shaula start-up", {29, 35}, family(CanFamily::acrux_shaula)},
        {"Vega start-up", {23, 25, 26, 30, 32, 33}, family(CanFamily::vega)},
        {"CAN without the Vega families", {11, 13, 22, 28, 29, 31, 34, 35},
         types_where([](const SystemTraits& r) { return r.canFamily != CanFamily::none && r.canFamily != CanFamily::vega; })},
        {"bridge ramp operations", {11, 13, 22, 28, 31, 34}, ramps(CanRampNode::bridge)},
        {"PZT ramp node, PIFOC indication 2", {23, 25, 26, 29, 35}, ramps(CanRampNode::pzt)},
        {"dual brush motor always", {11, 13}, brush(DualBrushMotor::always)},
        {"dual brush motor when configured, coarse light steps", {22, 28, 29, 31, 34, 35},
         brush(DualBrushMotor::optional)},
        {"automatic light control, automatic light modes, ND wheel", {23, 25, 26, 30, 32, 33}, with(kNdWheel)},
        {"sleep mode", {23, 25, 30, 32}, with(kSleepMode)},
        {"alignment view", {23, 25, 30, 32, 33}, with(kAlignmentView)},
        {"ring/spot setting", {23, 30, 33}, with(kRingSpot)},
        {"ring/spot motor status polled", {23, 30, 32}, with(kRingSpotStatusPolled)},
        {"wave monitor status and limits", {19, 27, 30, 32, 33}, with(kWaveMonitor)},
        {"wave monitor on CAN", {30, 32, 33},
         types_where([&](const SystemTraits& r) { return on_can(r) && (r.facts & kWaveMonitor) != 0; })},
        {"wave monitor on the serial boards, no Vega switch-on", {19, 27},
         types_where([&](const SystemTraits& r) { return !on_can(r) && (r.facts & kWaveMonitor) != 0; })},
        {"wave monitor link and OPD required", {19, 30}, with(kWaveMonitorOpd)},
        {"SysGain required, ramp header word 188 = 0", {27, 32, 33}, with(kSystemGain)},
        {"PIFOC information needed by the ramp set", {5, 7, 11, 13, 20, 22, 28, 31, 34}, with(kPifocRequired)},
        {"PIFOC line required", {5, 7, 11, 13, 16, 20, 22, 28, 31, 34}, with(kPifocLineRequired)},
        {"PIFOC line always written", {5, 7, 11, 13, 16, 20}, with(kPifocLineWritten)},
        {"no PZT serial number", {5, 11}, with(kNoPztSerial)},
        {"ramp direction +1", {22, 28, 31, 34}, with(kRampRisingPositive)},
        {"InvertData required", {14, 16, 17}, with(kInvertDataRequired)},
        {"SysMag written", {14, 16, 17, 21}, with(kSysMagWritten)},
        {"LLC target required", {23, 25, 26, 30, 33}, with(kLlcTargetRequired)},
        {"LLC Target written", {4, 8, 18, 19, 23, 25, 26, 27, 30, 32, 33}, with(kLlcTargetWritten)},
        {"LLC range 0..65535 on CAN", {11, 13, 22, 28, 29, 34, 35}, with(kLlcRange16Bit)},
        {"Z homed by the focus drive", {5, 6, 7, 11, 12, 13, 22, 28, 29, 31, 34, 35}, with(kZHomedByDrive)},
        {"smart Z homing by z_home", {4, 5, 6, 7, 11, 12, 13, 19, 20, 21, 22, 23, 27, 28, 29, 30, 31, 32, 33, 34, 35},
         with(kZHomeCommand)},
        {"smart Z homing by find_home", {17}, with(kZHomeFindHome)},
        {"triple-PZT and large-aperture requirements cleared", {32, 33}, with(kClearsPztRequirements)},
        {"no bad-pixel table at the CAN switch-on", {32, 33}, with(kNoSwitchOnBadPixels)},
        {"zoom position codes read at the CAN switch-on", {22, 31}, with(kZoomCodesAtSwitchOn)},
        {"illumination diode", {30, 32}, with(kIlluminationDiode)},
        {"PZT ramps in half frames", {25}, with(kHalfFramePztRamps)},
        {"auxiliary motor", {26}, with(kAuxMotor)},
        {"board-5 light instrument", {17}, with(kLightInstrument)},
        {"light through the exposure", {21}, with(kLightByExposure)},
        {"one wavelength", {21}, with(kSingleWavelength)},
        {"CUSTOM camera in its first modes", {24, 25}, with(kCustomCameraSingleMode)},
        {"fine light-level steps", {22, 28, 29, 31, 34, 35}, with(kFineLightSteps)},
        {"PIFOC operations of board 1", {5, 7, 11, 13, 20},
         types_where([](const SystemTraits& r) { return r.pifocOps == PifocOps::board1; })},
        {"PIFOC operations of board 7", {16},
         types_where([](const SystemTraits& r) { return r.pifocOps == PifocOps::board7; })},
        {"pifocMode 1", {5, 7, 11, 13, 20}, types_where([](const SystemTraits& r) { return r.pifocMode == 1; })},
        {"pifocMode 2", {6, 12}, types_where([](const SystemTraits& r) { return r.pifocMode == 2; })},
        {"expansion board read", {5, 6, 7, 11, 12, 13, 20},
         types_where([](const SystemTraits& r) { return r.pifocMode != 0; })},
        {"PDO events: dual brush motor", {11, 13, 22, 29, 31, 35}, with(kPdoBrushMotor)},
        {"PDO events: wands", {23, 25, 26, 30, 32, 33}, with(kPdoWand)},
        {"PDO events: ND wheel", {23, 25, 26, 30, 32, 33}, with(kPdoNdWheel)},
        {"PDO events: ring/spot", {23, 25, 30, 32, 33}, with(kPdoRingSpot)},
        {"PDO events: focus", {23, 30, 32, 33}, with(kPdoFocus)},
    };
    // Each column is checked with EXPECT rather than ASSERT, so a single run reports every column
    // that disagrees.
    for (const Column& c : columns) {
        // Two unequal sets do not say which fact they came from, so each failure is labelled with
        // the column's description.
        SCOPED_TRACE(c.what);
        // Set equality fails on a missing type and on an extra one alike. Giving a fact to a row
        // that is not in its list therefore breaks this test as surely as dropping one.
        EXPECT_EQ(c.found, c.listed);
    }
}

TEST(SystemTraits, RowsByNumberAndOutsideTheTable) {
    EXPECT_STREQ(system_traits(23).name, "VegaCan");
    EXPECT_STREQ(system_traits(35).name, "Shaula");
    // Lookups below 0, just past kSystemTypeMax, and at 99 all give a row with type 0 and no
    // facts, so callers can pass any number.
    EXPECT_EQ(system_traits(-1).type, 0);
    EXPECT_EQ(system_traits(kSystemTypeMax + 1).type, 0);
    EXPECT_EQ(system_traits(99).facts, 0u);
    // system_has agrees with the sleep-mode column: type 30 is in {23, 25, 30, 32} and type 26 is
    // not.
    EXPECT_TRUE(system_has(30, kSleepMode));
    EXPECT_FALSE(system_has(26, kSleepMode));
}

}  // namespace
