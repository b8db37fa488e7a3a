// The Wezen family (board type 1): PIFOC instruments (system types with
// the PIFOC ageing model), other focus drives and instruments without one.
#pragma once

#include <cstdint>

#include "instrument/wezen_turret.h"

struct SystemInfo;

// The board's motor that turns the objective turret.
inline constexpr uint8_t kWezenTurretMotor = 0;

// A PIFOC system type without pifocInfo: "No pifoc info", before anything
// else. Common start; the focus drive's type, power and level; the
// expansion board; the supply check with recovery; zoom and turret
// reports; the +200 V supply (ERR_INST_POWER without the failure line);
// the ramp set; the PIFOC set-up; the light at 25 %; the time line. A
// failure prints "wezen_inst_on failed: <error>"; the port stays open.
int32_t wezen_inst_on(SystemInfo* info);

// Light to 0 %, the PIFOC's ageing brought up to date and saved, its
// level to 0, PZT power off, the reports off, the time line. The port
// stays open. Each error is returned at once.
int32_t wezen_inst_off(SystemInfo* info);

// The PZT check (with `recover` a stack or ground fault switches the PZT
// power on again, the PIFOC at level 0 meanwhile; the fault is returned),
// then the board's supplies.
int32_t wezen_power_check(SystemInfo* info, bool recover);
