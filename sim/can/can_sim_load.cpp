// The set-up a CAN bridge simulator starts with when the environment
// variable KELM_CAN_SCENARIO names a set-up file (can_sim_setup.h): read
// once, when the library is loaded, and applied through the control
// interface as a test would, so an application started under kelm-virtual
// finds a whole instrument. Each statement applied is logged ("set-up:
// <line>"); a file that cannot be read or applied is reported on standard
// error and leaves the simulator as a reset does: no bridge. A reset does
// not read it again (tests reset to start from nothing).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "sim/can/can_sim_api.h"
#include "sim/can/can_sim_model.h"
#include "sim/can/can_sim_setup.h"
#include "sim/shlib/sim_control.h"
#include "sim/shlib/sim_core.h"

namespace {

using namespace can_sim;

// Applies one statement; `bridge` is the index of the last bridge added.
// False when the control interface refuses it.
bool apply(const SetupAction& action, int32_t& bridge) {
    if (const auto* b = std::get_if<SetupBridge>(&action)) {
        bridge = kelm_sim_can_add_bridge(b->ip.data(), b->mac.data(), b->fwMajor, b->fwMinor);
        return bridge >= 0;
    }
    if (const auto* c = std::get_if<SetupConfig>(&action))
        return kelm_sim_can_set_bridge_config(bridge, c->node, c->bitRate) == 0;
    if (const auto* e = std::get_if<SetupError>(&action))
        return kelm_sim_can_set_bridge_error(bridge, e->number, e->resets) == 0;
    if (const auto* f = std::get_if<SetupFamily>(&action)) return kelm_sim_can_add_family(f->systemType) == 0;
    if (const auto* m = std::get_if<SetupModel>(&action)) return kelm_sim_can_add_model(m->node, m->model.c_str()) == 0;
    if (const auto* n = std::get_if<SetupNode>(&action))
        return kelm_sim_can_set_node(n->node, n->present ? 1 : 0, n->found ? 1 : 0, n->operationalAfter) == 0;
    if (const auto* p = std::get_if<SetupPreset>(&action)) return kelm_sim_preset(p->key.c_str(), p->value.c_str()) == 0;
    const auto& f = std::get<SetupFail>(action);
    return kelm_sim_can_fail_later(f.exportName.c_str(), f.skip, f.status, f.count) == 0;
}

// Drops what was applied (the model's state only: nothing is delivered
// before the application connects, and the delivery thread may not exist yet).
void refuse(const std::string& path, const std::string& why) {
    std::fprintf(stderr, "KelmCANopen simulator: %s: %s; the simulator starts without bridges\n", path.c_str(),
                 why.c_str());
    auto lock = kelm_sim::core().lock();
    state() = State{};
    kelm_sim::core().log("set-up refused: %s", why.c_str());
}

bool load_setup() {
    const char* variable = std::getenv("KELM_CAN_SCENARIO");
    if (variable == nullptr) return false;
    const std::string path = variable;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        refuse(path, "cannot be read");
        return false;
    }
    std::string error;
    const auto statements = parse_can_setup(text.str(), error);
    if (!statements) {
        refuse(path, error);
        return false;
    }
    int32_t bridge = -1;
    for (const SetupStatement& s : *statements) {
        const std::string line = setup_line(s.action);
        if (!apply(s.action, bridge)) {
            refuse(path, "line " + std::to_string(s.line) + ": refused: " + line);
            return false;
        }
        auto lock = kelm_sim::core().lock();
        kelm_sim::core().log("set-up: %s", line.c_str());
    }
    return true;
}

// At load, before the application's first call.
[[maybe_unused]] const bool g_loaded = load_setup();

}  // namespace
