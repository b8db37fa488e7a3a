// A scripted motion backend for the model tests: every slot records its
// call ("name arg arg") and returns the error scripted for its name; the
// state a real controller keeps (joystick mask, report state, homes,
// positions) changes as a controller's would.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "motion/mc_info.h"
#include "motion/mc_ops.h"

struct FakeController {
    std::vector<std::string> calls;
    std::map<std::string, int32_t> fail;  // slot name -> error it returns
    int32_t controllerError = 0;
    std::string configName = "bench";
    uint16_t configMajor = 1;
    uint16_t configMinor = 2;
    uint16_t fwMajor = 2;
    uint16_t fwMinor = 3;
    int32_t ipos[MC_MAX_AXES] = {};
    uint8_t homeState[MC_MAX_AXES] = {};
    uint8_t zSupportsClosedLoop = 1;
    int32_t axisCount = 6;
    intptr_t openHandle = 4242;
    std::vector<int32_t> queued;  // axes whose joystick state is queued to flip
    // Axis statuses of get_status: each read takes the front of an axis's
    // script, the last entry stays; an empty script reads 2 (stopped).
    std::deque<int32_t> status[MC_MAX_AXES];
    int32_t controllerStatus = 0;  // get_status of the controller (9)
    int32_t axisError[MC_MAX_AXES] = {};  // get_error of an axis
    uint8_t ampFault[MC_MAX_AXES] = {};  // get_external_closed_loop_amp_fault

    // The calls recorded since the last take, then forgets them.
    std::vector<std::string> take();
};

// The controller behind the fake operations.
FakeController& fake();
// A fresh controller; registers the fake as the backend of every kind and
// puts the reset entries in force.
void fake_reset();
// Removes the fake from every kind.
void fake_unregister();
// The fake's operations table.
const McOps& fake_ops();
