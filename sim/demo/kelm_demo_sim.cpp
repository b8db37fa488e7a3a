// Simulator of "KelmDemo.dll": four units, each with a counter that grows by
// one per read. Presets: "counter" (the value the next read of any unit
// returns). Faults: the injected code is the status the export returns.

#include <array>
#include <charconv>

#include "sim/demo/kelm_demo_api.h"
#include "sim/shlib/sim_core.h"

namespace {

// Set by KDEMO_Open and cleared by KDEMO_Close; reads and closes need it set.
struct Unit {
    bool open = false;
};

// One counter is shared by all four units, so the first read after a reset returns 100 unless
// "counter" was preset.
struct DemoState {
    std::array<Unit, 4> units{};
    int32_t counter = 100;
};

DemoState g_state;

// Handles 1 to 4 map to units 0 to 3. A handle out of range, such as 0 or 5, or the handle of a
// closed unit gives null.
Unit* unit_of(int32_t handle) {
    if (handle < 1 || handle > static_cast<int32_t>(g_state.units.size())) return nullptr;
    Unit& u = g_state.units[static_cast<std::size_t>(handle - 1)];
    return u.open ? &u : nullptr;
}

}  // namespace

namespace kelm_sim {

SimCore& core() {
    static SimCore& c = make_leaked_core({KELM_DEMO_EXPORTS(KELM_SIM_EXPORT_NAME)});
    return c;
}

void reset_state() { g_state = DemoState{}; }

// Only the key "counter" is known. The whole value must be a decimal int32; otherwise the result
// is -1 and the counter stays unchanged.
int32_t preset(std::string_view key, std::string_view value) {
    if (key != "counter") return -1;
    int32_t v = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (ec != std::errc() || end != value.data() + value.size()) return -1;
    g_state.counter = v;
    return 0;
}

}  // namespace kelm_sim

int32_t KDEMO_Open(int32_t unit, int32_t* handle) {
    auto lock = kelm_sim::core().lock();
    kelm_sim::core().log("KDEMO_Open(%d)", unit);
    // The fault is taken before the arguments are checked, so an injected status is returned even
    // for a bad unit, and the state stays unchanged.
    if (auto fault = kelm_sim::core().take_fault("KDEMO_Open")) return *fault;
    if (unit < 0 || unit >= static_cast<int32_t>(g_state.units.size()) || handle == nullptr) return KDEMO_ERR_UNIT;
    g_state.units[static_cast<std::size_t>(unit)].open = true;
    *handle = unit + 1;
    return KDEMO_OK;
}

int32_t KDEMO_Read(int32_t handle, int32_t* value) {
    auto lock = kelm_sim::core().lock();
    kelm_sim::core().log("KDEMO_Read(%d)", handle);
    if (auto fault = kelm_sim::core().take_fault("KDEMO_Read")) return *fault;
    if (unit_of(handle) == nullptr || value == nullptr) return KDEMO_ERR_HANDLE;
    *value = g_state.counter++;
    return KDEMO_OK;
}

int32_t KDEMO_Close(int32_t handle) {
    auto lock = kelm_sim::core().lock();
    kelm_sim::core().log("KDEMO_Close(%d)", handle);
    if (auto fault = kelm_sim::core().take_fault("KDEMO_Close")) return *fault;
    Unit* u = unit_of(handle);
    // A second close of the same handle finds the unit closed and returns KDEMO_ERR_HANDLE.
    if (u == nullptr) return KDEMO_ERR_HANDLE;
    u->open = false;
    return KDEMO_OK;
}
