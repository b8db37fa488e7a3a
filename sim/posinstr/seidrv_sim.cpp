// Simulator of "SEIDrv32.DLL", the encoder interface of the US Digital
// readout, written from its contract (posinstr/seidrv_api.h): one interface
// with an initialised flag and a mode, and per device a position in mm and
// an origin it is read against.
//
// Presets (kelm_sim_preset): "position" (mm, of every device, before the
// origin), "position.N" (of device N), "initialized" (0 or 1),
// "stays_uninitialized" (1: InitializeSEI succeeds but IsInitialized stays 0).
// Faults: the injected code is what the export returns (IsInitialized:
// the code as its answer).
// Built with SEIDRV_SIM_WITHOUT_SET_POSITION2 it lacks ED2SetPosition2.
#include <array>
#include <charconv>
#include <string>

#include "posinstr/seidrv_api.h"
#include "sim/shlib/sim_core.h"

namespace {

// The exports answer 2 for a device outside 0 to 9 or a null position pointer, and 3 for a device
// call before initialisation.
constexpr int32_t kDevices = 10;
constexpr int32_t kErrDevice = 2;
constexpr int32_t kErrNotInitialized = 3;

// position is the raw reading; the driver reads position minus origin.
struct Device {
    std::array<double, 2> position{};  // mm, per channel
    std::array<double, 2> origin{};
};

// A single state serves the whole library; the exports use it under core().lock(), and
// reset_state() replaces it with defaults.
struct SeiState {
    bool initialized = false;
    bool staysUninitialized = false;
    int32_t mode = -1;
    int32_t device = -1;  // the device initialised
    std::array<Device, kDevices> devices{};
};

SeiState g_state;

Device* device_of(int32_t device) {
    if (device < 0 || device >= kDevices) return nullptr;
    return &g_state.devices[static_cast<size_t>(device)];
}

// The whole text must be a number: "1.5" parses, but "1.5 mm" fails.
bool parse(std::string_view text, double& v) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size();
}

int32_t get_position(int32_t device, size_t channel, double* position) {
    Device* d = device_of(device);
    // The device and pointer are checked before initialisation, so a bad device answers 2 even
    // when uninitialised.
    if (d == nullptr || position == nullptr) return kErrDevice;
    if (!g_state.initialized) return kErrNotInitialized;
    *position = d->position[channel] - d->origin[channel];
    return 0;
}

int32_t set_position(int32_t device, size_t channel, double position) {
    Device* d = device_of(device);
    if (d == nullptr) return kErrDevice;
    if (!g_state.initialized) return kErrNotInitialized;
    // The raw value is stored so that a later read gives back position: setting 3 with an origin
    // of 2 stores 5.
    d->position[channel] = position + d->origin[channel];
    return 0;
}

}  // namespace

namespace kelm_sim {

SimCore& core() {
    // The core is built on the first call and kept in a function-local static.
    static SimCore& c = make_leaked_core({KELM_SEIDRV_EXPORTS(KELM_SIM_EXPORT_NAME)});
    return c;
}

void reset_state() { g_state = SeiState{}; }

int32_t preset(std::string_view key, std::string_view value) {
    double v = 0.0;
    // The value is parsed before the key is examined, so an unparsable value answers -1 whatever
    // the key.
    if (!parse(value, v)) return -1;
    if (key == "position") {
        // This sets channel 0's raw position and leaves the origins alone, so reads give the value
        // minus any origin already set.
        for (Device& d : g_state.devices) d.position[0] = v;
        return 0;
    }
    // A size of 10 allows one digit: "position.7" sets device 7, and a non-digit such as
    // "position.x" gives an index outside 0 to 9, which answers -1.
    if (key.starts_with("position.") && key.size() == 10) {
        Device* d = device_of(key.back() - '0');
        if (d == nullptr) return -1;
        d->position[0] = v;
        return 0;
    }
    if (key == "initialized") {
        g_state.initialized = v != 0.0;
        return 0;
    }
    if (key == "stays_uninitialized") {
        g_state.staysUninitialized = v != 0.0;
        // The next InitializeSEI() then returns 0 but leaves initialized false.
        return 0;
    }
    return -1;
}

}  // namespace kelm_sim

using kelm_sim::core;

int32_t InitializeSEI(int32_t device, int32_t mode) {
    auto lock = core().lock();
    core().log("InitializeSEI(%d, %d)", device, mode);
    // The injected fault is taken before any check, so the export returns it with the state
    // unchanged.
    if (auto fault = core().take_fault(__func__)) return *fault;
    if (device_of(device) == nullptr) return kErrDevice;
    g_state.mode = mode;
    g_state.device = device;
    g_state.initialized = !g_state.staysUninitialized;
    return 0;
}

int32_t IsInitialized(void) {
    auto lock = core().lock();
    core().log("IsInitialized()");
    if (auto fault = core().take_fault(__func__)) return *fault;
    // An injected fault is returned in place of the 0 or 1 answer, so a fault of 1 reads as
    // initialised.
    return g_state.initialized ? 1 : 0;
}

int32_t CloseSEI(void) {
    auto lock = core().lock();
    core().log("CloseSEI()");
    if (auto fault = core().take_fault(__func__)) return *fault;
    // Mode and device are kept; ResetSEI() also sets the mode back to -1.
    g_state.initialized = false;
    return 0;
}

int32_t ResetSEI(void) {
    auto lock = core().lock();
    core().log("ResetSEI()");
    if (auto fault = core().take_fault(__func__)) return *fault;
    g_state.initialized = false;
    g_state.mode = -1;
    return 0;
}

int32_t ED2SetOrigin(int32_t device) {
    auto lock = core().lock();
    core().log("ED2SetOrigin(%d)", device);
    if (auto fault = core().take_fault(__func__)) return *fault;
    Device* d = device_of(device);
    if (d == nullptr) return kErrDevice;
    if (!g_state.initialized) return kErrNotInitialized;
    // Both channels are copied, so both read 0 right after.
    d->origin = d->position;
    return 0;
}

int32_t ED2GetPosition1(int32_t device, double* position) {
    auto lock = core().lock();
    core().log("ED2GetPosition1(%d)", device);
    if (auto fault = core().take_fault(__func__)) return *fault;
    return get_position(device, 0, position);
}

int32_t ED2GetPosition2(int32_t device, double* position) {
    auto lock = core().lock();
    core().log("ED2GetPosition2(%d)", device);
    if (auto fault = core().take_fault(__func__)) return *fault;
    return get_position(device, 1, position);
}

int32_t ED2SetPosition1(int32_t device, double position) {
    auto lock = core().lock();
    core().log("ED2SetPosition1(%d, %g)", device, position);
    if (auto fault = core().take_fault(__func__)) return *fault;
    return set_position(device, 0, position);
}

#ifndef SEIDRV_SIM_WITHOUT_SET_POSITION2
// This is compiled only when SEIDRV_SIM_WITHOUT_SET_POSITION2 is not defined.
int32_t ED2SetPosition2(int32_t device, double position) {
    auto lock = core().lock();
    core().log("ED2SetPosition2(%d, %g)", device, position);
    if (auto fault = core().take_fault(__func__)) return *fault;
    return set_position(device, 1, position);
}
#endif
