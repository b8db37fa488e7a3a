// The test side of a shared-library simulator: loads it by its vendor
// library's Windows name through the platform's dynamic loading (so the
// test reaches the very instance the library under test binds) and drives
// its control interface.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dynamic_library.h"

namespace kelm_sim {

class SimulatorLibrary {
public:
    // Loads `windows_name` ("KelmDemo.dll"); see is_open() and error().
    explicit SimulatorLibrary(std::string_view windows_name);

    bool is_open() const { return reset_ != nullptr; }
    const plat::LoadError& error() const { return error_; }
    const plat::DynamicLibrary& library() const { return library_; }

    void reset() const;
    bool preset(const char* key, const char* value) const;
    bool inject_fault(const char* export_name, int32_t fault, uint32_t count) const;
    std::string call_log() const;

private:
    plat::LoadError error_;  // before library_, which is opened filling it
    plat::DynamicLibrary library_;
    void (*reset_)() = nullptr;
    int32_t (*preset_)(const char*, const char*) = nullptr;
    int32_t (*inject_)(const char*, int32_t, uint32_t) = nullptr;
    uint64_t (*log_)(char*, uint64_t) = nullptr;
};

}  // namespace kelm_sim
