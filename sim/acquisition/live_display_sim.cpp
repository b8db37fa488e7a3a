// Simulator of the frame grabber's live-display library: the five exports
// of acquisition/live_display_api.h, each logged and remembered. Presets:
// none. A fault injected into an export makes it return 0.
#include <string>

#include "acquisition/live_display_api.h"
#include "sim/shlib/sim_core.h"

namespace {

// Logs a call; false when an injected fault makes it fail.
bool accept(const char* name, const std::string& argument) {
    kelm_sim::core().log("%s(%s)", name, argument.c_str());
    return !kelm_sim::core().take_fault(name).has_value();
}

}  // namespace

namespace kelm_sim {

SimCore& core() {
    static SimCore& c = make_leaked_core({KELM_LIVE_DISPLAY_EXPORTS(KELM_SIM_EXPORT_NAME)});
    return c;
}

void reset_state() {}

int32_t preset(std::string_view, std::string_view) { return -1; }

}  // namespace kelm_sim

int32_t SetLDNFringes(double fringes) {
    auto lock = kelm_sim::core().lock();
    return accept("SetLDNFringes", std::to_string(fringes)) ? 1 : 0;
}

int32_t SetLDPhaseRes(int32_t resolution) {
    auto lock = kelm_sim::core().lock();
    return accept("SetLDPhaseRes", std::to_string(resolution)) ? 1 : 0;
}

int32_t SetLDKelmScale(double scale) {
    auto lock = kelm_sim::core().lock();
    return accept("SetLDKelmScale", std::to_string(scale)) ? 1 : 0;
}

int32_t SetLDMinArea(int32_t pixels) {
    auto lock = kelm_sim::core().lock();
    return accept("SetLDMinArea", std::to_string(pixels)) ? 1 : 0;
}

#ifndef LIVE_DISPLAY_SIM_WITHOUT_RUN_COMMAND
int32_t RunLDCommand(int32_t command) {
    auto lock = kelm_sim::core().lock();
    return accept("RunLDCommand", std::to_string(command)) ? 1 : 0;
}
#endif
