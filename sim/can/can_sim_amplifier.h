// The servo amplifier node model of closed-loop stage axes.
#pragma once

#include "sim/can/can_sim_model.h"

namespace can_sim {

// Gives `n` the amplifier's objects and behaviour.
void amplifier(Node& n);

}  // namespace can_sim
