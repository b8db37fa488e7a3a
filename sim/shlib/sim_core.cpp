/*
 * Implements the call log and per-export fault counters shared by the shared-library simulators,
 * plus the four exported control calls. Each control call takes the core's lock before working on
 * the core or on the simulator's own reset_state and preset hooks, so control calls never overlap
 * exports that hold the lock.
 */
#include "sim/shlib/sim_core.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "sim/shlib/sim_control.h"

namespace kelm_sim {

SimCore::SimCore(std::initializer_list<std::string_view> exports) {
    // Every listed export starts with no fault armed, a remaining count of 0.
    for (std::string_view name : exports) faults_.emplace(std::string(name), Fault{});
}

SimCore& make_leaked_core(std::initializer_list<std::string_view> exports) { return *new SimCore(exports); }

void SimCore::log(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf returns the full length, so a 600-character line is kept as its first 511
    // characters.
    log_.append(line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1));
    log_ += '\n';
}

std::optional<int32_t> SimCore::take_fault(std::string_view export_name) {
    const auto it = faults_.find(std::string(export_name));
    // An unknown export or a used-up count gives nullopt, and the call then goes ahead normally.
    if (it == faults_.end() || it->second.remaining == 0) return std::nullopt;
    --it->second.remaining;
    return it->second.code;
}

int32_t SimCore::inject(std::string_view export_name, int32_t fault, uint32_t count) {
    const auto it = faults_.find(std::string(export_name));
    if (it == faults_.end()) return -1;
    // Replaces any earlier count; a count of 0 disarms the export.
    it->second = Fault{fault, count};
    return 0;
}

uint64_t SimCore::copy_log(char* buffer, uint64_t size) const {
    if (buffer != nullptr && size > 0) {
        // A 20-byte log with size 8 copies 7 bytes plus the NUL and still returns 20.
        const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(log_.size(), size - 1));
        std::memcpy(buffer, log_.data(), n);
        buffer[n] = '\0';
    }
    return log_.size();
}

void SimCore::clear() {
    log_.clear();
    // Export names stay, so faults can still be injected after a reset.
    for (auto& [name, fault] : faults_) fault = Fault{};
}

}  // namespace kelm_sim

// The control interface, the same in every simulator library.

void kelm_sim_reset(void) {
    auto lock = kelm_sim::core().lock();
    kelm_sim::core().clear();
    kelm_sim::reset_state();
}

int32_t kelm_sim_preset(const char* key, const char* value) {
    // Null arguments are rejected before the lock is taken.
    if (key == nullptr || value == nullptr) return -1;
    auto lock = kelm_sim::core().lock();
    return kelm_sim::preset(key, value);
}

int32_t kelm_sim_inject_fault(const char* export_name, int32_t fault, uint32_t count) {
    if (export_name == nullptr) return -1;
    auto lock = kelm_sim::core().lock();
    return kelm_sim::core().inject(export_name, fault, count);
}

uint64_t kelm_sim_call_log(char* buffer, uint64_t size) {
    auto lock = kelm_sim::core().lock();
    return kelm_sim::core().copy_log(buffer, size);
}
