// The amplifier operations end to end: the node of each axis, the flag
// check, status, faults with and without reset, and the reset's transfers.
#include <functional>

#include "ccl_fixture.h"
#include "util/app_hooks.h"

namespace {

using AxisOp = std::function<int32_t(McInfo*, int32_t)>;

// The name is used both in SCOPED_TRACE and, in the flag test, as the prefix of the expected
// message, so it must be the function that prints the message rather than the one called.
struct NamedOp {
    const char* name;
    AxisOp call;
    bool zLoop;  // addresses the Z amplifier whatever the axis
};

// The list is built once as a function-local static, and each test copies it before appending, so
// the entries added by one test never reach another.
const std::vector<NamedOp>& amplifier_ops() {
    static const std::vector<NamedOp> ops{
        {"mc_ccl_get_amplifier_status",
         [](McInfo* i, int32_t a) { uint32_t w = 0, r = 0; return mc_ccl_get_amplifier_status(i, a, &w, &r); }, false},
        {"mc_ccl_reset_amplifier", [](McInfo* i, int32_t a) { return mc_ccl_reset_amplifier(i, a); }, false},
        {"mc_ccl_get_amplifier_position_window",
         [](McInfo* i, int32_t a) { int32_t v = 0; return mc_ccl_get_amplifier_position_window(i, a, &v); }, false},
        {"mc_ccl_get_amplifier_position_error",
         [](McInfo* i, int32_t a) { int32_t v = 0; return mc_ccl_get_amplifier_position_error(i, a, &v); }, false},
        {"mc_ccl_get_closed_loop", [](McInfo* i, int32_t a) { uint8_t v = 0; return mc_ccl_get_closed_loop(i, a, &v); },
         true},
        {"mc_ccl_set_closed_loop", [](McInfo* i, int32_t a) { return mc_ccl_set_closed_loop(i, a, 1); }, true},
    };
    return ops;
}

using CclAmplifier = CclTest;

TEST_F(CclAmplifier, EachOperationAddressesTheNodeOfItsAxis) {
    // X, Y, Z, pitch, roll; an axis of another label; indices 6 and 7.
    const int kNodes[MC_MAX_AXES] = {16, 18, 20, 22, 24, 0, 0, 0};
    std::vector<NamedOp> ops = amplifier_ops();
    ops.push_back({"mc_ccl_check_amplifier",
                   [](McInfo* i, int32_t a) { uint8_t ok = 0; return mc_ccl_check_amplifier(i, a, 1, &ok); }, false});
    for (const NamedOp& op : ops) {
        for (int32_t axis = 0; axis < MC_MAX_AXES; ++axis) {
            SCOPED_TRACE(std::string(op.name) + " axis " + std::to_string(axis));
            // Z-loop operations expect node 20 on every axis, even 5 to 7. The others follow
            // kNodes, where 0 means no amplifier and an ERR_MC_INVALID_AXIS result; for example,
            // reset on axis 5 expects no transfer, while get_closed_loop on axis 5 expects node
            // 20.
            const int node = op.zLoop ? 20 : kNodes[axis];
            EXPECT_EQ(op.call(info_, axis), node != 0 ? NO_ERROR : ERR_MC_INVALID_AXIS);
            // take_sdo_nodes moves the log mark, so each operation and axis pair sees only its own
            // transfers.
            const std::vector<int> nodes = bench_.take_sdo_nodes();
            if (node == 0) {
                EXPECT_TRUE(nodes.empty());
            } else {
                ASSERT_FALSE(nodes.empty());
                // Every transfer of one call must go to the same node, whether the call makes one
                // transfer or several.
                EXPECT_EQ(nodes, std::vector<int>(nodes.size(), node));
            }
        }
    }
    // Refused axes, too, print nothing.
    EXPECT_EQ(messages_.text(), "");
    uint8_t node = 0;
    EXPECT_EQ(mc_ccl_node_of_axis(info_, -1, &node), ERR_MC_INVALID_AXIS);
    EXPECT_EQ(mc_ccl_node_of_axis(nullptr, kX, &node), ERR_MC_NOT_AVAIL);
}

// Clearing can_closed_loop must turn every operation away with ERR_INTERNAL_TQ and a message
// naming the function, before any SDO transfer.
TEST_F(CclAmplifier, ClearFlagRefusesEveryOperationWithoutATransfer) {
    std::vector<NamedOp> ops = amplifier_ops();
    ops.push_back({"mc_ccl_set_home_ok", [](McInfo* i, int32_t a) { return mc_ccl_set_home_ok(i, a, 1); }, false});
    ops.push_back({"mc_ccl_get_home_ok",
                   [](McInfo* i, int32_t a) { uint8_t ok = 0; return mc_ccl_get_home_ok(i, a, &ok); }, false});
    // These meet the check through the operations they call.
    ops.push_back({"mc_ccl_get_amplifier_status",
                   [](McInfo* i, int32_t a) { uint8_t ok = 0; return mc_ccl_check_amplifier(i, a, 1, &ok); }, false});
    ops.push_back({"mc_ccl_set_closed_loop",
                   [this](McInfo* i, int32_t a) {
                       int64_t start = now() - 6;
                       uint8_t done = 0;
                       return mc_ccl_check_in_position(i, a, &start, &done);
                   },
                   false});
    // X, the Z-loop axis and the last table index; the flag is cleared on each and never restored
    // within the test.
    for (int32_t axis : {kX, kZ, 7}) {
        info_->axes[axis].can_closed_loop = 0;
        for (const NamedOp& op : ops) {
            SCOPED_TRACE(std::string(op.name) + " axis " + std::to_string(axis));
            // Clearing per operation makes the message comparison cover only this call.
            messages_.clear();
            EXPECT_EQ(op.call(info_, axis), ERR_INTERNAL_TQ);
            EXPECT_EQ(messages_.text(), std::string(op.name) + ": mci->axis[axis].can_closed_loop == FALSE\n");
            EXPECT_TRUE(bench_.take_sdo_nodes().empty());
        }
    }
    // The refused set_home_ok(…, 1) and get_home_ok leave X's mark at the 1 that SetUp gave it.
    EXPECT_EQ(info_->axes[kX].cclHomeOk, 1);
    // Beyond the axis table nothing is read.
    EXPECT_EQ(mc_ccl_get_amplifier_status(info_, 8, nullptr, nullptr), ERR_MC_INVALID_AXIS);
    EXPECT_EQ(mc_ccl_set_closed_loop(info_, -1, 1), ERR_MC_INVALID_AXIS);
    EXPECT_EQ(mc_ccl_get_home_ok(nullptr, kZ, nullptr), ERR_MC_NOT_AVAIL);
}

TEST_F(CclAmplifier, StatusIsKeptWithTheTimeOfTheReading) {
    // 42 s of virtual time; the kept time below ends in 42, so ampStatusTime is in seconds of the
    // virtual wall clock.
    clock_.advance_us(42'000'000);
    // Node 20 is Z's amplifier: the statusword at 0x6041 is 2 bytes and the register at 0x1002 is
    // 4 bytes.
    sim().set_value(20, 0x6041, 0, 0xFFFF, 2);
    sim().set_value(20, 0x1002, 0, 0x80080001, 4);
    uint32_t word = 0;
    uint32_t reg = 0;
    ASSERT_EQ(mc_ccl_get_amplifier_status(info_, kZ, &word, &reg), NO_ERROR);
    EXPECT_EQ(word, 0xFFFFu);  // two bytes into a zeroed 32-bit value
    EXPECT_EQ(reg, 0x80080001u);
    const McAxis& z = info_->axes[kZ];
    EXPECT_EQ(z.ampStatusWord, 0xFFFFu);
    EXPECT_EQ(z.ampStatusReg, 0x80080001u);
    EXPECT_EQ(z.ampStatusTime, 1'300'000'042);
    // The statusword is read before the register, each once.
    EXPECT_EQ(bench_.take_log(), (std::vector<std::string>{"CAN_SDORead(20, 0x6041, 0, 2)",
                                                           "CAN_SDORead(20, 0x1002, 0, 4)"}));
}

TEST_F(CclAmplifier, TargetReachedCanComeAfterSomeStatusReads) {
    // The simulated node 16 reports target reached only after two status reads.
    ASSERT_TRUE(sim().preset("node16.target_reads", "2"));
    std::vector<uint32_t> reached;
    for (int i = 0; i < 4; ++i) {
        uint32_t word = 0;
        ASSERT_EQ(mc_ccl_get_amplifier_status(info_, kX, &word, nullptr), NO_ERROR);
        // Bit 10 of the statusword is the one the preset turns on from the third read.
        reached.push_back(word >> 10 & 1);
    }
    EXPECT_EQ(reached, (std::vector<uint32_t>{0, 0, 1, 1}));
}

TEST_F(CclAmplifier, PositionReadsAreSigned) {
    // Node 22 is pitch; 0xFFFFFFF6 read as int32 is -10, and 0x80000000 is INT32_MIN.
    sim().set_value(22, 0x6067, 0, 0xFFFFFFF6, 4);
    sim().set_value(22, 0x60F4, 0, 0x80000000, 4);
    int32_t window = 0;
    int32_t error = 0;
    EXPECT_EQ(mc_ccl_get_amplifier_position_window(info_, kPitch, &window), NO_ERROR);
    EXPECT_EQ(mc_ccl_get_amplifier_position_error(info_, kPitch, &error), NO_ERROR);
    EXPECT_EQ(window, -10);
    EXPECT_EQ(error, INT32_MIN);
}

TEST_F(CclAmplifier, ResetWritesTheControlwordWithBit7ClearThenSetThenZeroesThePosition) {
    // With 0x8F preset, the expected writes are 0x8F with bit 7 cleared (0x0F), then 0x8F, then 0
    // to 0x6063.
    sim().set_value(18, 0x6040, 0, 0x008F, 2);
    sim().set_value(18, 0x6063, 0, 1234, 4);
    ASSERT_EQ(mc_ccl_reset_amplifier(info_, kY), NO_ERROR);
    EXPECT_EQ(bench_.take_log(), (std::vector<std::string>{
                                     "CAN_SDORead(18, 0x6040, 0, 2)",
                                     "CAN_SDOWrite(18, 0x6040, 0, 2, 0xF)",
                                     "CAN_SDOWrite(18, 0x6040, 0, 2, 0x8F)",
                                     "CAN_SDOWrite(18, 0x6063, 0, 4, 0x0)",
                                 }));
    EXPECT_EQ(sim().value(18, 0x6063, 0), 0u);
}

// The idle hook captures nothing, so it counts through this global.
int g_idle_calls = 0;

TEST_F(CclAmplifier, FaultsClearTheHomeMarkAndAResetClearsThemUnlessSticky) {
    struct Case {
        const char* name;
        uint16_t index;     // where the fault shows
        uint32_t value;
        uint32_t size;
        int32_t reset;
        bool sticky;
        uint8_t ok;
        bool resets;        // the reset's transfers were made
    };
    // 0x0408 holds statusword bit 3 (0x8), and 0xFFF7FFFF holds every register bit except 19; with
    // reset 1 the fault is cleared unless the simulator keeps it sticky.
    const Case cases[] = {
        {"statusword bit 3, no reset", 0x6041, 0x0408, 2, 0, false, 0, false},
        {"register bit 19, no reset", 0x1002, 0x80000, 4, 0, false, 0, false},
        {"statusword bit 3, reset clears", 0x6041, 0x0408, 2, 1, false, 1, true},
        {"register bit 19, reset clears", 0x1002, 0x80000, 4, 1, false, 1, true},
        {"statusword bit 3, sticky", 0x6041, 0x0408, 2, 1, true, 0, true},
        {"register bit 19, sticky", 0x1002, 0x80000, 4, 1, true, 0, true},
        {"other bits are no fault", 0x1002, 0xFFF7FFFF, 4, 1, false, 1, false},
    };
    u_app_hooks_set({nullptr, nullptr, [] { ++g_idle_calls; }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts a fresh simulator, so values preset by the previous case are gone and
        // the log holds only this case.
        bench_.start();
        sim().preset("node20.fault_sticky", c.sticky ? "1" : "0");
        sim().set_value(20, c.index, 0, c.value, c.size);
        info_->axes[kZ].cclHomeOk = 1;
        g_idle_calls = 0;
        const uint64_t before = clock_.elapsed_us();
        // 7 is no answer the call gives, so an output left unwritten would show.
        uint8_t ok = 7;
        EXPECT_EQ(mc_ccl_check_amplifier(info_, kZ, c.reset, &ok), NO_ERROR);
        EXPECT_EQ(ok, c.ok);
        // Only the last case carries no fault, and in every other case the mark is cleared even
        // when the reset then succeeds.
        const bool fault = c.value != 0xFFF7FFFF;
        EXPECT_EQ(info_->axes[kZ].cclHomeOk, fault ? 0 : 1);
        const std::string log = sim().log();
        EXPECT_EQ(log.find("CAN_SDOWrite(20, 0x6040") != std::string::npos, c.resets);
        // The reset is followed by 2000 ms and the idle hook, then a second reading.
        EXPECT_EQ(clock_.elapsed_us() - before, c.resets ? 2'000'000u : 0u);
        EXPECT_EQ(g_idle_calls, c.resets ? 1 : 0);
    }
    // Removes the counting hook so later tests run without it.
    u_app_hooks_reset();
    EXPECT_EQ(messages_.text(), "");
}

TEST_F(CclAmplifier, FaultIsNotWrittenWithoutAnOutputOrOnFailure) {
    sim().set_value(16, 0x6041, 0, 0x0408, 2);
    // A null output is accepted and the fault still clears the mark.
    EXPECT_EQ(mc_ccl_check_amplifier(info_, kX, 0, nullptr), NO_ERROR);
    EXPECT_EQ(info_->axes[kX].cclHomeOk, 0);
    uint8_t ok = 7;
    // With the read failing, the call returns ERR_CAN_TIMEOUT and leaves ok untouched at 7.
    sim().fail_later("CAN_SDORead", 1, CAN_STATUS_TIMEOUT);
    EXPECT_EQ(mc_ccl_check_amplifier(info_, kX, 0, &ok), ERR_CAN_TIMEOUT);
    EXPECT_EQ(ok, 7);
}

}  // namespace
