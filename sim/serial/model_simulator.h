// A serial simulator together with its device model, for devices whose
// tests reach the model's state: the state is read and preset with the
// simulator's thread held off, faults are the serial simulator's.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "sim/serial/serial_simulator.h"

namespace kelm::sim {

template <typename Model>
class ModelSimulator {
public:
    ModelSimulator() : ModelSimulator(std::make_unique<Model>()) {}

    SerialSimulator& serial() { return serial_; }
    const std::string& device_path() const { return serial_.device_path(); }

    // Runs `f` on the model's state.
    template <typename F>
    void with_state(F&& f) {
        serial_.with_model([&](DeviceModel&) { f(model_->state()); });
    }

private:
    explicit ModelSimulator(std::unique_ptr<Model> model) : model_(model.get()), serial_(std::move(model)) {}
    Model* model_;  // owned by serial_
    SerialSimulator serial_;
};

}  // namespace kelm::sim
