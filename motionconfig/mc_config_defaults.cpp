/*
 * Fills a McConfig record with the values used when no configuration file has been read.
 * mc_config_defaults first value-initializes the whole record. It then calls axis_defaults once
 * for each of the MC_CFG_AXES axes to set the axis, motor, scaling, PID and compensation values.
 * Last it sets the controller-wide fields and fills the encoder table through
 * mc_enc_table_defaults.
 */
#include <cfloat>
#include <cstdio>

#include "motionconfig/mc_config.h"

namespace {

// The default labels, one per axis: the last two axes have none.
constexpr char kDefaultLabels[MC_CFG_AXES] = {'X', 'Y', 'Z', 'P', 'R', 'T', '\0', '\0'};

// Sets every default of axis i. i must be below MC_CFG_AXES, since it indexes kDefaultLabels and
// each per-axis array.
void axis_defaults(McConfig& c, int32_t i) {
    McAxisConfig& a = c.axes[i];
    a.flagsA = MC_HOME_DIR | MC_LIMIT_POL | (4U << MC_LIMIT_DELAY_SHIFT);
    a.flagsB = 0;
    a.homeType = 0;
    a.driveOn = 3;
    a.driveLow = 1;
    a.driveOff = 0;
    a.stickDead = 10;
    a.stickCross = 30;
    a.stickK = 3;
    a.manSsRate = 64;
    a.progSsRate = 64;
    a.fineRate = 64;
    a.avoidLo = 1;
    a.avoidHi = 1;
    a.mult = 16;
    a.homeLoc = 4000;
    a.backlash = 1000;
    a.limitLoc = 0;
    a.pdTime = 5;
    a.label = kDefaultLabels[i];
    a.version = 0;
    a.joystick = MC_NO_JOYSTICK;
    a.progRate = 8000;
    // Axis index 2 gets a programmed acceleration of 10 and every other axis gets 50.
    // m.progAccelFull copies whichever was chosen, so this line must run before that one.
    a.progAccel = i == 2 ? 10 : 50;
    a.manAccel = 10;
    a.stopAccel = 4;

    c.stepsPerRev[i] = 0;
    c.pitch[i] = 0;
    c.encStep[i] = 0;
    c.travelZero[i] = c.travelMin[i] = c.travelMax[i] = 0;
    c.canClosedLoop[i] = 0;
    c.homeLimitPos[i] = FLT_MAX;

    McMotorConfig& m = c.motors[i];
    m.avgCurr = 0;
    m.peakCurr = 0;
    m.microstep = 1;
    m.manRate = 0;
    m.motorFlags = 0;
    m.axisGroup = MC_NO_AXIS_GROUP;
    m.homeZero = 0;
    m.motorNum = 0;
    m.pmacBoard = 0;
    m.stageFlags = 0;
    m.followWarn = 1000;
    m.followError = 2000;
    m.encDecode = 8;
    m.encAxisNum = MC_NO_ENC_AXIS;
    m.gotDriver = 1;
    m.homeRate = 0;
    m.homeAccel = 0;
    m.pdPercent = 100;
    m.outputCtrl = (2U << MC_OUTPUT_MODE_SELECT_SHIFT) | (2U << MC_OUTPUT_INVERT_CTRL_SHIFT);
    m.deadbandGain = -16;
    m.deadbandSize = 32;
    m.cmdOutputAddr = MC_CMD_OUTPUT_ADDR_UNSET;
    m.phaseOffset1 = 0;
    m.phaseOffset2 = 0;
    m.commCycles = 0;
    m.encCtsPerCommCycle = 1000;
    m.commPhaseAngle = 120;
    m.powerOnPhasePosAddr = 0;
    m.commPosAddr = MC_COMM_POS_ADDR_UNSET;
    m.parkAirStage = 0;
    m.parkDelay = 150.0f;
    m.progRateFull = 8000;
    m.progAccelFull = a.progAccel;
    m.manAccelFull = 10;
    m.stopAccelFull = 4;
    m.manRateFull = 0;
    m.homeRateFull = 0;
    m.homeAccelFull = 0;

    c.pid[i] = PidVals{kCalDefaultPidSet, kCalDefaultPidSet};
    c.axisComp[i].clear();
}

}  // namespace

// Clears all MC_ENC_TABLE_SIZE entries, then numbers the first 16 from 1 to 16 with one word each.
// Only the first 8 get type 3 and a word1 that steps by 8: i = 3 gives 0xC0C000 + 24 = 0xC0C018.
// The table must hold at least 16 entries.
void mc_enc_table_defaults(EncTableEntry table[MC_ENC_TABLE_SIZE]) {
    for (int32_t i = 0; i < MC_ENC_TABLE_SIZE; ++i) table[i] = EncTableEntry{};
    for (uint32_t i = 0; i < 16; ++i) {
        EncTableEntry& e = table[i];
        e.entry = i + 1;
        e.words = 1;
        if (i < 8) {
            e.type = 3;
            e.word1 = 0xC0C000 + 8 * i;
        }
    }
}

void mc_config_defaults(McConfig* config) {
    McConfig& c = *config;
    // Resetting the whole record first means any field not set below starts value-initialized
    // rather than keeping what the caller passed in.
    c = McConfig{};
    for (int32_t i = 0; i < MC_CFG_AXES; ++i) axis_defaults(c, i);
    // Each three-element joystick array is filled with -1. The left one has only two elements and
    // is set on the next line.
    for (auto* joy : {c.hJoystick, c.vJoystick, c.rJoystick}) joy[0] = joy[1] = joy[2] = -1;
    c.lJoystick[0] = c.lJoystick[1] = -1;
    std::snprintf(c.configName, sizeof c.configName, "%s", "default");
    c.configMajor = 0;
    c.configMinor = 0;
    c.divisors[0] = 167;
    c.divisors[1] = 12;
    c.divisors[2] = 1;
    c.divisors[3] = 0;
    c.zRange = 4;
    c.maxPhaseFreq = 6527;
    c.clockFreq = 3U << 4;
    c.hwClockCtrl[0] = c.hwClockCtrl[1] = 2258;
    c.dacStrobe[0] = c.dacStrobe[1] = 0x7FFFC0;
    c.zStopDir = 1;
    mc_enc_table_defaults(c.encTable);
    c.inPosCount = 1;
    c.msFlags = 0;
    c.afScalar = 1;
    c.afAllowableError = 0;
    c.afEnabled = 0;
    c.parkStageEnabled = 0;
    c.afAverages = 1;
    c.afMaxDelta = 820;
}
