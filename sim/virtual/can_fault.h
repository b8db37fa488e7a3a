// The CAN bridge faults of kelm-virtual's --can-fault: each is a few lines
// added to the instrument's CAN set-up file (KELM_CAN_SCENARIO), which the
// bridge simulator reads when the application loads it. They apply to the
// set-up's last bridge.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelm::virt {

// The set-up lines of a fault kind, or nothing for an unknown kind:
//   bridge-error=N      a pending bridge error (5) that N resets clear
//   bridge-error=never  one that no reset clears
//   reset-fails         a pending error, and the bridge's reset fails (-1)
std::optional<std::string> can_fault_lines(std::string_view kind);

// Adds the fault's lines to the set-up file the environment `env` names.
// False with a message when the instrument has no CAN set-up or the file
// cannot be written.
bool add_can_fault(const std::vector<std::pair<std::string, std::string>>& env, std::string_view kind,
                   std::string& error);

}  // namespace kelm::virt
