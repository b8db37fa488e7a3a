// The StepNet drive node model of the CAN position readouts.
#pragma once

#include "sim/can/can_sim_model.h"

namespace can_sim {

// Gives `n` the drive's objects and behaviour.
void stepnet(Node& n);

}  // namespace can_sim
