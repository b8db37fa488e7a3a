// The bridge primitives end to end on the bridge simulator: the search by
// MAC address with its retries on the virtual clock, the reset, the status
// checks in their order, and the library's version; and the pure match.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "can/can_bridge.h"
#include "can/can_bridges.h"
#include "errors/err_codes.h"
#include "support/test_support.h"
#include "tests/can/node_ops_fixture.h"

namespace {

using testing_support::CaptureMessages;

// SetUp stores kMac as the MAC being searched for, and the fixture's default bridge carries it.
// kOtherMac shares only the first three bytes, so a match that compared just a prefix would
// wrongly accept it.
constexpr std::array<uint8_t, 6> kMac{0, 0x50, 0xC2, 1, 2, 3};
constexpr std::array<uint8_t, 6> kOtherMac{0, 0x50, 0xC2, 9, 9, 9};

// Zero-initialises the entry so its other fields are defined, then copies 4 IP bytes and 6 MAC
// bytes into the fixed arrays.
CAN_BridgeEntry entry(std::array<uint8_t, 4> ip, std::array<uint8_t, 6> mac) {
    CAN_BridgeEntry e{};
    std::copy(ip.begin(), ip.end(), e.ip);
    std::copy(mac.begin(), mac.end(), e.mac);
    return e;
}

TEST(CanBridgeMatch, FirstEntryWithTheSameMacWhateverTheList) {
    const std::vector<CAN_BridgeEntry> list{entry({1, 1, 1, 1}, kOtherMac), entry({2, 2, 2, 2}, kMac),
                                            entry({3, 3, 3, 3}, kMac)};
    // count is how many leading entries of list are searched. With 0 or 1 entries (only kOtherMac)
    // the result is -1. With 2 or 3 it is index 1, because the third entry also holds kMac but
    // never wins over the second.
    const struct {
        size_t count;
        int32_t expected;
    } cases[] = {{0, -1}, {1, -1}, {2, 1}, {3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(can_match_bridge(std::span(list).first(c.count), kMac), c.expected);
    }
    // The last byte alone differs: no match.
    std::array<uint8_t, 6> near = kMac;
    // Flips the lowest bit of the last byte (0x03 becomes 0x02), so one differing bit must be
    // enough to reject.
    near[5] ^= 1;
    EXPECT_EQ(can_match_bridge(list, near), -1);
}

class CanBridge : public CanNodeFixture {
protected:
    // The base SetUp must run first. The log is then cleared so that enumerations() counts only
    // the calls the test itself causes.
    void SetUp() override {
        CanNodeFixture::SetUp();
        std::copy(kMac.begin(), kMac.end(), info_.macAddress);
        clear_log();
    }
    // How often the bridges were listed since clear_log().
    size_t enumerations() const {
        // Counts every occurrence of the call name in the log. Restarting the search at at + 1
        // counts each occurrence once and still finds back-to-back ones.
        const std::string log = log_since();
        size_t n = 0;
        for (size_t at = log.find("CAN_EnumerateBridges"); at != std::string::npos;
             at = log.find("CAN_EnumerateBridges", at + 1)) {
            ++n;
        }
        return n;
    }
    // True only when all four bytes are 255. SearchOutcomes expects exactly this after each failed
    // search.
    bool ip_unknown() const {
        return info_.ipAddress[0] == 255 && info_.ipAddress[1] == 255 && info_.ipAddress[2] == 255 &&
               info_.ipAddress[3] == 255;
    }
};

TEST_F(CanBridge, FoundAtOnceIsReportedWithItsAddresses) {
    // The virtual clock must not advance: a bridge found on the first listing costs one
    // enumeration and no retry pause.
    const uint64_t start = clock_.elapsed_us();
    CaptureMessages messages;
    EXPECT_EQ(find_bridge(&info_), NO_ERROR);
    // The MAC is printed as space-separated two-digit upper-case hex and the IP as dotted decimal,
    // each on its own line.
    EXPECT_EQ(messages.text(), "Found CAN bridge\nMAC address: 00 50 C2 01 02 03\nIP  address: 10.1.2.3\n");
    EXPECT_EQ(std::vector<uint8_t>(info_.ipAddress, info_.ipAddress + 4), std::vector<uint8_t>({10, 1, 2, 3}));
    EXPECT_EQ(enumerations(), 1u);
    EXPECT_EQ(clock_.elapsed_us(), start);
}

// An enumeration that fails or lists nothing ends the search at once; only
// "bridges, none matching" is tried again, 2000 ms later, up to three times.
TEST_F(CanBridge, SearchOutcomes) {
    struct Case {
        const char* name;
        void (*arrange)(const CanSim& sim);
        int32_t expected;
        const char* message;
        size_t enumerations;
        uint64_t pausedMs;
    };
    // Worked timing: "none matching" lists three times with a 2000 ms pause between listings,
    // giving 4000 ms with no pause after the last. "found at the third" presets the kMac bridge to
    // appear only from the third listing, which gives the same 3 enumerations and 4000 ms.
    const Case cases[] = {
        {"failing", [](const CanSim& sim) { sim.fail("CAN_EnumerateBridges", -1); }, ERR_CAN_FINDING_BRIDGE,
         "find_bridge: CAN_EnumerateBridges failed\n", 1, 0},
        {"none", [](const CanSim& sim) { sim.reset(); }, ERR_CAN_FINDING_BRIDGE,
         "find_bridge: CAN_EnumerateBridges found no CAN bridges\n", 1, 0},
        {"none matching",
         [](const CanSim& sim) {
             sim.reset();
             sim.add_bridge({10, 9, 9, 9}, kOtherMac);
         },
         ERR_CAN_MACADDRESS_ERROR, "CAN bridge with MAC address 00 50 C2 01 02 03 not found on network\n", 3, 4000},
        {"found at the third",
         [](const CanSim& sim) {
             sim.reset();
             sim.add_bridge({10, 9, 9, 9}, kOtherMac);
             sim.add_bridge({10, 1, 2, 3}, kMac);
             sim.preset("bridge1.listed_from", "3");
         },
         NO_ERROR, "IP  address: 10.1.2.3\n", 3, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the default bridge, which already matches, and arrange then breaks
        // the search. In "failing" that bridge is still present, yet the failed enumeration alone
        // ends the search.
        sim_.reset();
        sim_.add_bridge(kIp, kMac);
        c.arrange(sim_);
        clear_log();
        // Setting the IP to ones lets ip_unknown tell a search that wrote 255s from one that left
        // the address alone.
        for (uint8_t& b : info_.ipAddress) b = 1;
        const uint64_t start = clock_.elapsed_us();
        CaptureMessages messages;
        EXPECT_EQ(find_bridge(&info_), c.expected);
        // Containment rather than equality is checked, because a successful search also prints the
        // found and MAC lines before the IP line.
        EXPECT_NE(messages.text().find(c.message), std::string::npos) << messages.text();
        EXPECT_EQ(enumerations(), c.enumerations);
        // elapsed_us is in microseconds, so 4000 ms of pauses shows up as 4,000,000.
        EXPECT_EQ(clock_.elapsed_us() - start, c.pausedMs * 1000);
        // A failed search must leave the IP at all 255s; a successful one must have written the
        // bridge's address.
        EXPECT_EQ(ip_unknown(), c.expected != NO_ERROR);
    }
}

TEST_F(CanBridge, ResetReportsTheLibraryStatus) {
    // The first reset runs before connect() and must still succeed and reach the library.
    EXPECT_EQ(can_reset_bridge(si_.get()), NO_ERROR);
    EXPECT_NE(log_since().find("CAN_ResetBridge()"), std::string::npos);
    connect();
    // The timeout status appears in the message as -3 and is returned as ERR_HW_FAIL, not as a
    // CAN-specific code.
    sim_.fail("CAN_ResetBridge", CAN_STATUS_TIMEOUT);
    CaptureMessages messages;
    EXPECT_EQ(can_reset_bridge(si_.get()), ERR_HW_FAIL);
    EXPECT_EQ(messages.text(), "CAN_ResetBridge canErr -3\n");
    // With board type 3, both the reset and the status check return ERR_WRONG_INSTR_BOARD.
    si_->instrBdType = 3;
    EXPECT_EQ(can_reset_bridge(si_.get()), ERR_WRONG_INSTR_BOARD);
    EXPECT_EQ(can_check_bridge_status(si_.get()), ERR_WRONG_INSTR_BOARD);
}

// The bridge status byte first, then the fault byte of the PZT node the
// ramp multiplexer selects, each in its order; the first fault is reported.
TEST_F(CanBridge, StatusChecksInOrder) {
    struct Case {
        uint8_t status;
        bool pztPresent;
        int32_t rampMux;
        uint8_t pztFaults;  // written to the selected node; the other shows every fault
        int32_t expected;
        const char* message;
    };
    // Bridge status 0x00 reports the external 12 V fault, 0x0E the -12 V trip and 0x0A the +12 V
    // trip, while 0x08 is healthy. Without a PZT node even faults 0xFF pass, so the node is not
    // read. 0x7F sets bits 0x01 to 0x40 but yields only the channel A message, so the first fault
    // ends the check. 0x18 reports under-voltage while 0x08 and 0x80 alone pass.
    const Case cases[] = {
        {0x00, false, 0, 0, ERR_INST_POWER, "Bridge Status: External 12V power fault\n"},
        {0x08, false, 0, 0xFF, NO_ERROR, ""},
        {0x0E, true, 0, 0, ERR_INST_POWER, "Bridge Status: -12V power trip\n"},
        {0x0A, true, 0, 0, ERR_INST_POWER, "Bridge Status: +12V power trip\n"},
        {0x08, true, 0, 0, NO_ERROR, ""},
        {0x08, true, 0, 0x7F, ERR_INST_POWER, "Triple PZT node: Large aperture channel A fault\n"},
        {0x08, true, 1, 0x02, ERR_INST_POWER, "Triple PZT node: Large aperture channel B fault\n"},
        {0x08, true, 0, 0x04, ERR_INST_POWER, "Triple PZT node: Large aperture channel C fault\n"},
        {0x08, true, 1, 0x08, NO_ERROR, ""},
        {0x08, true, 0, 0x18, ERR_INST_POWER, "Triple PZT node: High voltage supply under-voltage fault\n"},
        {0x08, true, 1, 0x20, ERR_INST_POWER, "Triple PZT node: High voltage supply over-voltage fault\n"},
        {0x08, true, 0, 0x40, ERR_INST_POWER, "Triple PZT node: VSync lost\n"},
        {0x08, true, 1, 0x80, NO_ERROR, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << int{c.status} << " mux " << c.rampMux << " faults "
                                        << int{c.pztFaults});
        // Both node flags follow pztPresent together, so no case has one without the other.
        si_->can.hasTriplePzt = c.pztPresent ? 1 : 0;
        si_->can.hasLargeAp = c.pztPresent ? 1 : 0;
        si_->can.rampMux = c.rampMux;
        // Writes the status as a 1-byte value; the 0 result is asserted so that a rejected write
        // cannot pass as a status result.
        ASSERT_EQ(sim_.set_value(127, 0x2010, 1, c.status, 1), 0);
        // The selected node is 62 for rampMux 0 and 52 otherwise. The other node always reports
        // every fault, so the NO_ERROR cases would fail if the check read the wrong node.
        const uint8_t selected = c.rampMux == 0 ? 62 : 52;
        const uint8_t other = c.rampMux == 0 ? 52 : 62;
        // The fault byte goes into bits 24 to 31 of the 4-byte value.
        ASSERT_EQ(sim_.set_value(selected, 0x1002, 0, uint32_t{c.pztFaults} << 24, 4), 0);
        ASSERT_EQ(sim_.set_value(other, 0x1002, 0, 0xFFu << 24, 4), 0);
        CaptureMessages messages;
        EXPECT_EQ(can_check_bridge_status(si_.get()), c.expected);
        EXPECT_EQ(messages.text(), c.message);
    }
}

// The full simulator's file carries no version.
TEST_F(CanBridge, PlainLibraryHasVersionZero) {
    // Starting both at -1 proves that the call really writes the zeros.
    int32_t major = -1;
    int32_t minor = -1;
    EXPECT_EQ(can_get_dll_version(&major, &minor), NO_ERROR);
    EXPECT_EQ(major, 0);
    EXPECT_EQ(minor, 0);
}

}  // namespace
