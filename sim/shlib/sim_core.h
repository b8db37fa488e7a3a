// The shared part of a shared-library simulator: its call log and injected
// faults, behind one lock that also guards the simulator's own state. Built
// into each simulator library (never a library of its own), which defines
// the three functions at the end.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kelm_sim {

class SimCore {
public:
    // `exports`: the vendor exports faults may be injected into.
    SimCore(std::initializer_list<std::string_view> exports);
    SimCore(const SimCore&) = delete;
    SimCore& operator=(const SimCore&) = delete;

    // Guards the log, the faults and the simulator's own state; exports
    // hold it while they run.
    std::unique_lock<std::mutex> lock() { return std::unique_lock(mutex_); }

    // The following are called with lock() held.
    // Appends one printf-style line to the call log.
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The fault armed for the next call of `export_name`, consuming it.
    std::optional<int32_t> take_fault(std::string_view export_name);
    // See kelm_sim_inject_fault.
    int32_t inject(std::string_view export_name, int32_t fault, uint32_t count);
    uint64_t copy_log(char* buffer, uint64_t size) const;
    void clear();

private:
    struct Fault {
        int32_t code = 0;
        uint32_t remaining = 0;
    };
    std::mutex mutex_;
    std::string log_;
    std::unordered_map<std::string, Fault> faults_;
};

// The name of one export of a contract's list X(group, export): a
// simulator's fault list is {LIST(KELM_SIM_EXPORT_NAME)}.
#define KELM_SIM_EXPORT_NAME(group, name) #name,

// A simulator's core, made once and never destroyed: the simulator's own
// threads, and the library's threads while the process exits, may take its
// lock to the end. Each simulator's core() returns one:
//   static SimCore& c = make_leaked_core({KELM_..._EXPORTS(KELM_SIM_EXPORT_NAME)});
SimCore& make_leaked_core(std::initializer_list<std::string_view> exports);

// Defined by each simulator library.
SimCore& core();
// Resets the simulator's own state (lock() held).
void reset_state();
// Presets the simulator's own state (lock() held); 0 or -1.
int32_t preset(std::string_view key, std::string_view value);

}  // namespace kelm_sim
