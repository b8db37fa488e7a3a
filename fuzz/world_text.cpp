// The simulated world's texts, as the grabber simulator reads them: the
// world file and the board's state file. Whatever the text, the reader
// gives values within their ranges (no frame can then leave its bits), and
// a state written back reads the same.
#include <cmath>
#include <string_view>

#include "fuzz_support.h"
#include "sim/world/fringe_frame.h"
#include "sim/world/world_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    using namespace kelm::sim;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const WorldSetup world = parse_world(text);
    expect(world.modulation >= 0 && world.modulation <= 1, "the modulation is 0 to 1");
    expect(std::isfinite(world.phaseStepDegrees), "the phase step is a number");
    expect(world.statePath.find('\n') == std::string::npos, "the state path is one line");
    const WorldState state = parse_world_state(text);
    expect(state.lightPercent >= 0 && state.lightPercent <= 100, "the light is 0 to 100 %");

    const WorldState again = parse_world_state(world_state_text(state));
    expect(again.rampStarts == state.rampStarts, "the ramp starts read back");
    expect(std::fabs(again.lightPercent - state.lightPercent) <= 0.005, "the light reads back to 0.01 %");

    for (int32_t bits : {8, 12, 16}) {
        const FringeFrame f = world_frame(world, state, 640, 480, bits, 7);
        for (int32_t at : {0, 1, 319, 639})
            expect(fringe_value(f, at, at % 480) <= (1u << bits) - 1u, "a pixel stays within its bits");
    }
    return 0;
}
