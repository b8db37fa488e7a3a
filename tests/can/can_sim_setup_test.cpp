// The CAN bridge simulator's set-up file: each statement read from its line
// and written back the same, each bad line refused with its number and why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/can/can_sim_setup.h"

namespace {

using namespace can_sim;

// One statement the reader must accept. text is the input, action is the parsed result, and
// written is the canonical form. written can differ from text in letter case and spacing, or by
// filling in the default 1.12 version.
struct GoodLine {
    const char* text;
    SetupAction action;
    const char* written;  // the line as setup_line writes it
};

TEST(CanSimSetup, ReadsEachStatementAndWritesItBack) {
    const GoodLine cases[] = {
        {"bridge 10.1.2.3 00:50:C2:01:02:03 1.12", SetupBridge{{10, 1, 2, 3}, {0, 0x50, 0xC2, 1, 2, 3}, 1, 12},
         "bridge 10.1.2.3 00:50:C2:01:02:03 1.12"},
        {"bridge 255.0.0.1 ff:1a:2b:3c:4d:5e", SetupBridge{{255, 0, 0, 1}, {0xFF, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, 1, 12},
         "bridge 255.0.0.1 FF:1A:2B:3C:4D:5E 1.12"},
        {"bridge 1.2.3.4 00:00:00:00:00:01 3.7", SetupBridge{{1, 2, 3, 4}, {0, 0, 0, 0, 0, 1}, 3, 7},
         "bridge 1.2.3.4 00:00:00:00:00:01 3.7"},
        {"config 5 500", SetupConfig{5, 500}, "config 5 500"},
        {"error 9 3", SetupError{9, 3}, "error 9 3"},
        {"error 7 -1", SetupError{7, -1}, "error 7 -1"},
        {"family 23", SetupFamily{23}, "family 23"},
        {"family -4", SetupFamily{-4}, "family -4"},  // refused by the simulator, not the reader
        {"model 64 motor", SetupModel{64, "motor"}, "model 64 motor"},
        {"node 127 0 1 -1", SetupNode{127, false, true, -1}, "node 127 0 1 -1"},
        {"node 0 1 0 4", SetupNode{0, true, false, 4}, "node 0 1 0 4"},
        {"preset node64.home_reads 3", SetupPreset{"node64.home_reads", "3"}, "preset node64.home_reads 3"},
        {"fail CAN_ResetBridge 0 -1 2", SetupFail{"CAN_ResetBridge", 0, -1, 2}, "fail CAN_ResetBridge 0 -1 2"},
        {"\t family   22 \r", SetupFamily{22}, "family 22"},  // blanks, tabs and a CR LF line end
    };
    // After a bridge, as a bridge's configuration and error need one.
    const std::string bridge = "bridge 1.2.3.4 00:00:00:00:00:01\n";
    for (const GoodLine& c : cases) {
        SCOPED_TRACE(c.text);
        // error starts as "stale" so the check below proves that a successful parse clears it.
        std::string error = "stale";
        const auto read = parse_can_setup(bridge + c.text, error);
        ASSERT_TRUE(read.has_value()) << error;
        EXPECT_EQ(error, "");
        ASSERT_EQ(read->size(), 2u);
        EXPECT_EQ(read->back().line, 2);
        EXPECT_EQ(read->back().action, c.action);
        // The written form must parse back to the same action. This round trip also covers inputs
        // that were not canonical, such as lower-case MAC digits.
        EXPECT_EQ(setup_line(c.action), c.written);
        const auto again = parse_can_setup(bridge + setup_line(c.action), error);
        ASSERT_TRUE(again.has_value()) << error;
        EXPECT_EQ(again->back().action, c.action);
    }
}

TEST(CanSimSetup, RefusesABadLineByItsNumber) {
    // The cases show the rules. Each IP octet and each firmware part runs from 0 to 255. A MAC is
    // six two-digit hex pairs joined by colons. A node is at most 127. resets is -1 or more.
    // Statement names are case-sensitive. A family number too large for its integer is refused.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"bridge 10.1.2.3", "line 1: bridge <a.b.c.d> <hh:hh:hh:hh:hh:hh> [<major>.<minor>]"},
        {"bridge 10.1.2.3 00:50:C2:01:02:03 1.12 x", "line 1: bridge <a.b.c.d>"},
        {"bridge 10.1.2 00:50:C2:01:02:03", "line 1: bad IP address"},
        {"bridge 10.1.2.3.4 00:50:C2:01:02:03", "line 1: bad IP address"},
        {"bridge 10.1.2.256 00:50:C2:01:02:03", "line 1: bad IP address"},
        {"bridge 10.1..3 00:50:C2:01:02:03", "line 1: bad IP address"},
        {"bridge 10.1.2.-3 00:50:C2:01:02:03", "line 1: bad IP address"},
        {"bridge 10.1.2.3 00:50:C2:01:02", "line 1: bad MAC address"},
        {"bridge 10.1.2.3 00:50:C2:01:02:3", "line 1: bad MAC address"},
        {"bridge 10.1.2.3 00:50:C2:01:02:003", "line 1: bad MAC address"},
        {"bridge 10.1.2.3 00:50:G2:01:02:03", "line 1: bad MAC address"},
        {"bridge 10.1.2.3 00-50-C2-01-02-03", "line 1: bad MAC address"},
        {"bridge 10.1.2.3 00:50:C2:01:02:03 1", "line 1: bad firmware version"},
        {"bridge 10.1.2.3 00:50:C2:01:02:03 1.256", "line 1: bad firmware version"},
        {"config 5 500", "line 1: no bridge before it"},
        {"# no bridge\nerror 9 1", "line 2: no bridge before it"},
        {"bridge 1.2.3.4 00:00:00:00:00:01\nconfig 128 500", "line 2: config <node> <bit rate>"},
        {"bridge 1.2.3.4 00:00:00:00:00:01\nconfig 5 -500", "line 2: config <node> <bit rate>"},
        {"bridge 1.2.3.4 00:00:00:00:00:01\nerror 9 -2", "line 2: error <number> <resets, -1 never>"},
        {"bridge 1.2.3.4 00:00:00:00:00:01\nerror 9", "line 2: error <number> <resets, -1 never>"},
        {"family", "line 1: family <system type>"},
        {"family 2x", "line 1: family <system type>"},
        {"family 99999999999", "line 1: family <system type>"},
        {"model 64", "line 1: model <node> <model>"},
        {"model 200 motor", "line 1: model <node> <model>"},
        {"node 64 1 1", "line 1: node <node> <present 0/1>"},
        {"node 64 2 1 0", "line 1: node <node> <present 0/1>"},
        {"node 64 1 1 -2", "line 1: node <node> <present 0/1>"},
        {"preset node64.home_reads", "line 1: preset <key> <value>"},
        {"fail CAN_ResetBridge 0 -1", "line 1: fail <export> <skip> <status> <count>"},
        {"fail CAN_ResetBridge -1 -1 1", "line 1: fail <export> <skip> <status> <count>"},
        {"Family 23", "line 1: unknown statement"},
        {"\n\n  \nbridges 1", "line 4: unknown statement"},
    };
    // A bad input must produce no value and an error that starts with "line N: " plus the message.
    // starts_with allows longer text after it; the extra-word case, for example, is matched only
    // by its "bridge <a.b.c.d>" prefix.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(parse_can_setup(c.text, error).has_value());
        EXPECT_TRUE(error.starts_with(c.error)) << error;
    }
}

// A whole file: comments and blank lines skipped, statements in order with
// their line numbers; an empty file is an empty set-up.
TEST(CanSimSetup, ReadsAWholeFileInOrder) {
    const std::string text =
        "# the instrument\n"
        "\n"
        "bridge 192.168.10.23 00:1A:2B:3C:4D:23 1.12\r\n"
        "   # indented comment\n"
        "error 5 2\n"
        "family 23\n"
        "node 64 1 1 3";
    std::string error;
    const auto read = parse_can_setup(text, error);
    ASSERT_TRUE(read.has_value()) << error;
    const std::vector<SetupStatement> expected = {
        {3, SetupBridge{{192, 168, 10, 23}, {0, 0x1A, 0x2B, 0x3C, 0x4D, 0x23}, 1, 12}},
        {5, SetupError{5, 2}},
        {6, SetupFamily{23}},
        {7, SetupNode{64, true, true, 3}},
    };
    EXPECT_EQ(*read, expected);
    // Empty text is a success that holds no statements, not a failure.
    const auto none = parse_can_setup("", error);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
}

}  // namespace
