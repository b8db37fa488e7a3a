/*
 * Loads the motion configuration file into McInfo. A heap-allocated McConfig is filled with
 * defaults and then parsed. Only after a successful parse are the name, version, options and the
 * settings of all eight axes copied into the record. A failed parse leaves everything but the
 * cleared firmware version untouched. Each axis also gets its run-time state reset: relative mode,
 * not homed, joystick and position reports on, and no user zero.
 */
#include "motion/mc_load_config.h"

#include <cfloat>
#include <cstring>
#include <memory>

#include "errors/err_codes.h"
#include "motion/mc_info.h"
#include "motionconfig/mc_config.h"

namespace {

void load_axis(const McConfig& c, int32_t i, McAxis& a) {
    const McAxisConfig& ac = c.axes[i];
    const McMotorConfig& m = c.motors[i];
    a.label = ac.label;
    // The active and limit-switch flags come from bits of flagsA and are stored as 0 or 1.
    a.active = (ac.flagsA & MC_GOT_AXIS) != 0 ? 1 : 0;
    a.steps = c.stepsPerRev[i];
    a.pitch = c.pitch[i];
    // mult becomes the velScale factor that mc_set_lin_velocity uses.
    a.velScale = static_cast<int16_t>(ac.mult);
    a.configWord1 = ac.version;
    a.limitSwitch = (ac.flagsA & MC_GOT_LIMITS) != 0 ? 1 : 0;
    a.homeType = ac.homeType;
    a.homeSearchDist = c.homeLimitPos[i];
    a.accel = static_cast<int16_t>(ac.progAccel);
    a.velocity = static_cast<int16_t>(ac.progRate);
    a.zero = c.travelZero[i];
    a.min = c.travelMin[i];
    a.max = c.travelMax[i];
    a.mode = 0;
    // With homeFound 0, mc_get_pos gives ERR_MC_NO_HOME for this axis until it is homed.
    a.homeFound = 0;
    // With joyOn 1, position reads are not cached in rawPos.
    a.joyOn = 1;
    a.posReportOn = 1;
    a.backlash = 0;
    a.userZero = 0;
    a.userZeroSet = 0;
    a.motorNum = static_cast<int16_t>(m.motorNum);
    a.configWord2 = static_cast<int16_t>(m.pmacBoard);
    a.microsteps = static_cast<int16_t>(m.microstep);
    // rawPos, moving and the correction tables are left as they were.
    a.can_closed_loop = c.canClosedLoop[i];
    // The closed-loop home flag starts at 1 after configuration.
    a.cclHomeOk = 1;
}

}  // namespace

int32_t mc_load_config(McInfo* info, const char* path) {
    if (info == nullptr) return ERR_MC_CONFIG;
    info->fwMajor = 0;
    info->fwMinor = 0;
    // The record is large (eight motor blocks, PID sets, the encoder table):
    // keep it off the stack.
    auto config = std::make_unique<McConfig>();
    mc_config_defaults(config.get());
    if (mc_parse_config(path, config.get()) != 0) return ERR_MC_CONFIG;
    std::memcpy(info->configName, config->configName, MC_CONFIG_NAME_SIZE);
    info->configMajor = config->configMajor;
    info->configMinor = config->configMinor;
    std::memcpy(info->options, config->options, sizeof info->options);
    for (int32_t i = 0; i < MC_MAX_AXES; ++i) load_axis(*config, i, info->axes[i]);
    return NO_ERROR;
}
