// The board simulator's writer of the world's state file: the whole text
// goes to a temporary file in the same folder, which then replaces the
// state file, so that a reader sees the old state or the new one, never
// part of either.
#pragma once

#include <string>

#include "sim/world/world_text.h"

namespace kelm::sim {

// False when the state could not be written (the old file then stays).
bool write_world_state(const std::string& path, const WorldState& state);

}  // namespace kelm::sim
