/*
 * Builds kelm-sim-device's serial devices for the stage and light from command-line words.
 * make_stage_device picks a model by the kind and the argument count. It wraps a ModelSimulator of
 * that model in a ModelDevice, which the caller holds as a SerialDevice exposing only its device
 * path. For the nova kind, the controller's state is also preset with the configuration name and
 * version before the device is returned. A wrong kind, count or number gives null.
 */
#include "sim/virtual/stage_device_kinds.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "sim/lightinstr/light_instrument_model.h"
#include "sim/motion/nova_controller_model.h"
#include "sim/posinstr/readout_models.h"
#include "sim/posinstr/vex_model.h"
#include "sim/serial/model_simulator.h"

namespace kelm::virt {

namespace {

// Owns one ModelSimulator, built together with the device; its device_path is what path() hands
// out.
template <typename Model>
class ModelDevice final : public SerialDevice {
public:
    const std::string& path() const override { return sim_.device_path(); }
    // Non-const access to the simulator, so that a model's state can be preset after construction.
    sim::ModelSimulator<Model>& sim() { return sim_; }

private:
    sim::ModelSimulator<Model> sim_;
};

template <typename Model>
std::unique_ptr<SerialDevice> plain() {
    return std::make_unique<ModelDevice<Model>>();
}

// Accepts only a whole unsigned 16-bit number: "12" gives 12, while "12a", "-1", "" or "70000"
// give nullopt, because from_chars reports trailing text, no digits or out of range.
std::optional<uint16_t> number16(std::string_view text) {
    uint16_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

// A controller that reports the configuration the application's file names
// and finds each home at once: a virtual stage has no travel to cover, and
// the library's find-home already pauses between its reads.
std::unique_ptr<SerialDevice> nova(std::string_view name, std::string_view major, std::string_view minor) {
    const auto a = number16(major);
    const auto b = number16(minor);
    // An empty name or a version that is not a 16-bit number rejects the device before any
    // simulator is made.
    if (name.empty() || !a || !b) return nullptr;
    auto device = std::make_unique<ModelDevice<sim::NovaControllerModel>>();
    device->sim().with_state([&](sim::NovaControllerState& s) {
        s.configName = std::string(name);
        s.configMajor = *a;
        s.configMinor = *b;
        s.findHomeDelayMs = 0;
    });
    return device;
}

}  // namespace

bool stage_device_kind(std::string_view kind) {
    // Lists the kinds make_stage_device handles; a kind listed here with the wrong arguments still
    // gives null there.
    return kind == "nova" || kind == "vex" || kind == "heid" || kind == "metronics" || kind == "light";
}

std::unique_ptr<SerialDevice> make_stage_device(std::span<char* const> arguments) {
    // The count includes the kind itself, so "nova Cfg 1 2" has count 4.
    if (arguments.empty()) return nullptr;
    const std::string_view kind = arguments[0];
    const std::size_t count = arguments.size();
    if (kind == "nova" && count == 4) return nova(arguments[1], arguments[2], arguments[3]);
    if (kind == "vex" && count == 1) return plain<sim::VexModel>();
    if (kind == "heid" && count == 1) return plain<sim::HeidModel>();
    if (kind == "metronics" && count == 1) return plain<sim::MetronicsModel>();
    // The variant must be exactly "1" or "2"; "light 3" or "light" alone fall through to null.
    if (kind == "light" && count == 2 && std::string_view(arguments[1]) == "1")
        return plain<sim::LightInstrumentModel1>();
    if (kind == "light" && count == 2 && std::string_view(arguments[1]) == "2")
        return plain<sim::LightInstrumentModel2>();
    return nullptr;
}

}  // namespace kelm::virt
