// The CAN bridge simulator's set-up file: what its control interface would
// preset, written down, so that a simulator loaded by an application (under
// kelm-virtual, from KELM_CAN_SCENARIO) starts as a whole instrument. A pure
// parser and writer; can_sim_load.cpp applies what they read.
//
//     # comment (a whole line; blank lines are skipped)
//     bridge <a.b.c.d> <hh:hh:hh:hh:hh:hh> [<major>.<minor>]
//                                   a bridge with its IP and MAC address and
//                                   firmware (1.12 when not given)
//     config <node> <bit rate>      the last bridge's active configuration
//     error <number> <resets>       a pending error of the last bridge that
//                                   `resets` resets clear (-1: never)
//     family <system type>          every node of that type, with its model
//     model <node> <model>          node <node> gets a model (kelm_sim_can_add_model)
//     node <node> <present> <found> <operational after>
//                                   as kelm_sim_can_set_node (0/1, 0/1, polls, -1 never)
//     preset <key> <value>          as kelm_sim_preset ("node64.home_reads", ...)
//     fail <export> <skip> <status> <count>
//                                   as kelm_sim_can_fail_later
// Words are separated by blanks, tabs (or carriage returns); numbers are decimal, the MAC
// address's bytes two hexadecimal digits each.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace can_sim {

struct SetupBridge {
    std::array<uint8_t, 4> ip{};
    std::array<uint8_t, 6> mac{};
    uint8_t fwMajor = 1;
    uint8_t fwMinor = 12;
    bool operator==(const SetupBridge&) const = default;
};
struct SetupConfig {
    uint8_t node = 0;
    uint32_t bitRate = 0;
    bool operator==(const SetupConfig&) const = default;
};
struct SetupError {
    uint32_t number = 0;
    int32_t resets = 0;
    bool operator==(const SetupError&) const = default;
};
struct SetupFamily {
    int32_t systemType = 0;
    bool operator==(const SetupFamily&) const = default;
};
struct SetupModel {
    uint8_t node = 0;
    std::string model;
    bool operator==(const SetupModel&) const = default;
};
struct SetupNode {
    uint8_t node = 0;
    bool present = true;
    bool found = true;
    int32_t operationalAfter = 0;
    bool operator==(const SetupNode&) const = default;
};
struct SetupPreset {
    std::string key;
    std::string value;
    bool operator==(const SetupPreset&) const = default;
};
struct SetupFail {
    std::string exportName;
    uint32_t skip = 0;
    int32_t status = 0;
    uint32_t count = 0;
    bool operator==(const SetupFail&) const = default;
};

using SetupAction =
    std::variant<SetupBridge, SetupConfig, SetupError, SetupFamily, SetupModel, SetupNode, SetupPreset, SetupFail>;

// One statement and the line it stands on (from 1), for messages.
struct SetupStatement {
    int line = 0;
    SetupAction action;
    bool operator==(const SetupStatement&) const = default;
};

// The statements of a set-up in their order, or nothing with "line N: what"
// in `error`. A `config` or `error` before any `bridge` is refused.
std::optional<std::vector<SetupStatement>> parse_can_setup(std::string_view text, std::string& error);

// One statement as a line of the set-up (without '\n'): parsed again it
// gives the same statement.
std::string setup_line(const SetupAction& action);

}  // namespace can_sim
