/*
 * Loads the simulator library and looks up its four control exports; each wrapper below turns a
 * missing export into a no-op, false or an empty string. The call log is read by asking its length
 * first, then asking again with a larger buffer for as long as the log has grown past it.
 */
#include "sim/shlib/sim_library.h"

#include "sim/shlib/sim_control.h"

namespace kelm_sim {

SimulatorLibrary::SimulatorLibrary(std::string_view windows_name)
    : library_(plat::DynamicLibrary::open(windows_name, &error_)) {
    if (!library_.is_open()) return;
    auto reset = library_.function<decltype(kelm_sim_reset)>("kelm_sim_reset", &error_);
    auto preset = library_.function<decltype(kelm_sim_preset)>("kelm_sim_preset", &error_);
    auto inject = library_.function<decltype(kelm_sim_inject_fault)>("kelm_sim_inject_fault", &error_);
    auto log = library_.function<decltype(kelm_sim_call_log)>("kelm_sim_call_log", &error_);
    // If any export is missing, none of the four pointers is set, so is_open() stays false rather
    // than half-open.
    if (reset == nullptr || preset == nullptr || inject == nullptr || log == nullptr) return;
    reset_ = reset;
    preset_ = preset;
    inject_ = inject;
    log_ = log;
}

void SimulatorLibrary::reset() const {
    if (reset_ != nullptr) reset_();
}

bool SimulatorLibrary::preset(const char* key, const char* value) const {
    return preset_ != nullptr && preset_(key, value) == 0;
}

bool SimulatorLibrary::inject_fault(const char* export_name, int32_t fault, uint32_t count) const {
    return inject_ != nullptr && inject_(export_name, fault, count) == 0;
}

std::string SimulatorLibrary::call_log() const {
    if (log_ == nullptr) return {};
    // The log may grow between the two calls: ask again until it fits.
    std::string text;
    uint64_t needed = log_(nullptr, 0);
    for (;;) {
        // The extra byte leaves room past the reported length. A result above `needed` means the
        // log grew since it was last measured: the buffer is enlarged to the new length and the
        // call is repeated.
        text.resize(static_cast<std::size_t>(needed) + 1);
        const uint64_t now = log_(text.data(), text.size());
        if (now <= needed) {
            text.resize(static_cast<std::size_t>(now));
            return text;
        }
        needed = now;
    }
}

}  // namespace kelm_sim
