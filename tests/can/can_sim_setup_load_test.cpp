// The CAN bridge simulator loaded with KELM_CAN_SCENARIO naming a set-up
// file starts as that set-up says, before any control call: a program of
// its own, as the file is read once, when the library is loaded.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/env.h"
#include "support/test_support.h"
#include "tests/can/can_sim_client.h"

namespace {

TEST(CanSimSetupLoad, TheSimulatorStartsAsTheFileSays) {
    testing_support::TempDir dir;
    const std::string file = dir.file("can.txt");
    testing_support::write_file(file,
                                "# a bridge that wants another configuration and two resets\n"
                                "bridge 10.1.2.3 00:50:c2:01:02:03 1.11\n"
                                "config 5 500\n"
                                "error 9 2\n"
                                "bridge 10.9.9.9 00:50:C2:09:09:09\n"
                                "family 26\n"
                                "model 48 dmi\n"
                                "node 66 0 1 0\n"
                                "preset bridge1.listed_from 2\n"
                                "fail CAN_Connect 1 -3 1\n");
    plat::set_env("KELM_CAN_SCENARIO", file.c_str());
    CanSim sim;  // the first load in this program
    ASSERT_TRUE(sim.ready()) << sim.lib().error().text;

    const std::string log = sim.log();
    EXPECT_NE(log.find("set-up: bridge 10.1.2.3 00:50:C2:01:02:03 1.11\n"
                       "set-up: config 5 500\n"
                       "set-up: error 9 2\n"
                       "set-up: bridge 10.9.9.9 00:50:C2:09:09:09 1.12\n"
                       "set-up: family 26\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(sim.bridge_config(0), (std::pair<uint8_t, uint32_t>{5, 500}));
    EXPECT_EQ(sim.bridge_config(1), (std::pair<uint8_t, uint32_t>{127, 1000}));
    EXPECT_EQ(sim.connected_bridge(), -1);
    // The family's nodes with their objects, and the DMI added.
    for (uint8_t node : {127, 62, 72, 70, 64, 48}) {
        SCOPED_TRACE(static_cast<int>(node));
        EXPECT_EQ(sim.object(node, 0x1018, 2).size(), 4u);
    }

    // The bridges as the network lists them: the second from the second list on.
    using Enumerate = decltype(CAN_EnumerateBridges);
    Enumerate* enumerate = sim.lib().library().function<Enumerate>("CAN_EnumerateBridges");
    ASSERT_NE(enumerate, nullptr);
    std::array<CAN_BridgeEntry, 4> entries{};
    EXPECT_EQ(enumerate(entries.data(), static_cast<int32_t>(entries.size())), 1);
    EXPECT_EQ(entries[0].mac[5], 3);
    EXPECT_EQ(enumerate(entries.data(), static_cast<int32_t>(entries.size())), 2);
    EXPECT_EQ(entries[1].mac[5], 9);

    // The pending error: two resets clear it; the second connect fails.
    using LastError = decltype(CAN_GetLastBridgeError);
    using Reset = decltype(CAN_ResetBridge);
    using Connect = decltype(CAN_Connect);
    auto* lastError = sim.lib().library().function<LastError>("CAN_GetLastBridgeError");
    auto* reset = sim.lib().library().function<Reset>("CAN_ResetBridge");
    auto* connect = sim.lib().library().function<Connect>("CAN_Connect");
    ASSERT_TRUE(lastError && reset && connect);
    const uint32_t ip = can_ip_to_word(entries[0].ip);
    EXPECT_EQ(connect(ip), CAN_STATUS_OK);
    uint32_t error = 0;
    EXPECT_EQ(lastError(&error), CAN_STATUS_OK);
    EXPECT_EQ(error, 9u);
    EXPECT_EQ(reset(), CAN_STATUS_OK);
    EXPECT_EQ(connect(ip), -3);
    EXPECT_EQ(connect(ip), CAN_STATUS_OK);
    EXPECT_EQ(reset(), CAN_STATUS_OK);
    EXPECT_EQ(connect(ip), CAN_STATUS_OK);
    EXPECT_EQ(lastError(&error), CAN_STATUS_OK);
    EXPECT_EQ(error, 0u);

    // Node 66 of the family made absent.
    using Nodes = decltype(CAN_EnumerateNodes);
    auto* nodes = sim.lib().library().function<Nodes>("CAN_EnumerateNodes");
    ASSERT_NE(nodes, nullptr);
    std::array<uint8_t, CAN_NODE_COUNT> states{};
    EXPECT_EQ(nodes(states.data()), CAN_STATUS_OK);
    EXPECT_EQ(states[64], CAN_NODE_STATE_OK);
    EXPECT_EQ(states[48], CAN_NODE_STATE_OK);
    EXPECT_NE(states[66], CAN_NODE_STATE_OK);
}

}  // namespace
