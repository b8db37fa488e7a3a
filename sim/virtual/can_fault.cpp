/*
 * Turns a --can-fault kind into bridge set-up lines and appends them to the file that
 * KELM_CAN_SCENARIO names in the given environment list. Every kind begins with an "error" line
 * carrying the pending error number. Exactly three forms are accepted, and any other kind is
 * rejected before any file is touched.
 */
#include "sim/virtual/can_fault.h"

#include <charconv>
#include <fstream>

namespace kelm::virt {

namespace {

// The bridge error number the faults leave pending: any non-zero number
// asks the switch-on for resets.
constexpr std::string_view kBridgeError = "5";

}  // namespace

std::optional<std::string> can_fault_lines(std::string_view kind) {
    const std::string error = "error " + std::string(kBridgeError) + " ";
    // This kind is matched before the numeric form, which would otherwise reject "never" as an
    // unknown kind.
    if (kind == "bridge-error=never") return error + "-1\n";
    if (kind == "reset-fails") return error + "1\nfail CAN_ResetBridge 0 -1 1\n";
    constexpr std::string_view kResets = "bridge-error=";
    if (!kind.starts_with(kResets)) return std::nullopt;
    const std::string_view count = kind.substr(kResets.size());
    int resets = 0;
    const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), resets);
    // Example: "bridge-error=3" gives "error 5 3\n". "bridge-error=", "=0", "=-2" and "=3x" are
    // rejected.
    if (count.empty() || ec != std::errc() || end != count.data() + count.size() || resets < 1) return std::nullopt;
    return error + std::to_string(resets) + "\n";
}

bool add_can_fault(const std::vector<std::pair<std::string, std::string>>& env, std::string_view kind,
                   std::string& error) {
    const std::optional<std::string> lines = can_fault_lines(kind);
    if (!lines) {
        error = "unknown CAN fault \"" + std::string(kind) + "\"";
        return false;
    }
    for (const auto& [name, value] : env) {
        if (name != "KELM_CAN_SCENARIO") continue;
        // Append mode keeps the set-up's existing lines. Only the first KELM_CAN_SCENARIO entry is
        // used.
        std::ofstream setup(value, std::ios::binary | std::ios::app);
        setup << "# --can-fault " << kind << "\n" << *lines;
        setup.close();
        // The stream is checked after close, so a write failure that shows up only when the buffer
        // is flushed is still reported.
        if (!setup) error = "cannot write " + value;
        return static_cast<bool>(setup);
    }
    error = "--can-fault " + std::string(kind) + ": the instrument has no CAN bridge set-up (can.txt)";
    return false;
}

}  // namespace kelm::virt
