// The text of a virtual instrument's world, shared by the simulators that
// play it: the world file kelm-virtual writes, and the state file the board
// simulator keeps. Both are lines of "key value" with "#" comments; a key
// not known, or a value that is not a number in range, is passed over and
// its default holds, so a reader never fails.
//
//   world file:  state <path>              the state file (the rest of the line)
//                phase_step_degrees <deg>  the phase shift between frames of a ramp
//                modulation <0..1>         the fringe contrast at best focus
//   state file:  light_percent <0..100>    the light level last set
//                ramp_starts <n>           ramp starts seen so far
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelm::sim {

struct WorldSetup {
    std::string statePath;           // empty: none named
    double phaseStepDegrees = 90.0;  // finite
    double modulation = 0.7;         // 0 to 1
};

struct WorldState {
    double lightPercent = 100.0;  // 0 to 100
    uint32_t rampStarts = 0;
};

WorldSetup parse_world(std::string_view text);
WorldState parse_world_state(std::string_view text);

// The state file's text, which parse_world_state reads back (the light to
// 0.01 %).
std::string world_state_text(const WorldState& state);
// The world file's text, which parse_world reads back.
std::string world_text(const WorldSetup& setup);

}  // namespace kelm::sim
