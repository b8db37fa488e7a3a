// The wait for stop on closed-loop axes of a serial controller, against the
// CAN simulator's amplifier nodes (statuses from the scripted backend), and
// the Z loop switch written straight to node 20 without a controller.
#include "ccl_fixture.h"
#include "errors/err_name.h"
#include "fake_backend.h"
#include "motion/commands/mc_commands.h"
#include "motion/mc_ops.h"

namespace {

// Sets the controller kind to MC_KIND_NOVA and marks Z as moving while the scripted backend
// already returns status 2 for it. That leaves only the amplifier reads on node 20 to decide how
// each wait ends.
class CclWait : public CclTest {
protected:
    void SetUp() override {
        CclTest::SetUp();
        // The scripted backend is reset before gl_mc_ops points at it, so no script or call log
        // carries over from an earlier test.
        fake_reset();
        gl_mc_ops = fake_ops();
        info_->kind = MC_KIND_NOVA;
        info_->fwMajor = 3;
        // With a 500 ms poll, each extra statusword read adds 500'000 us to the virtual clock. The
        // first test's timing depends on this value.
        info_->pollMs = 500;
        info_->axes[kZ].moving = 1;
        fake().status[kZ] = {2};  // the controller has stopped the axis
    }
    void TearDown() override {
        fake_unregister();
        CclTest::TearDown();
    }
    // Statusword reads of node 20 since the last look.
    int statusword_reads() {
        int n = 0;
        // take_log empties the bench log, so each call counts only the reads since the previous
        // call. Only exact matches of the statusword read of node 20 count.
        for (const std::string& line : bench_.take_log()) n += line == "CAN_SDORead(20, 0x6041, 0, 2)" ? 1 : 0;
        return n;
    }
};

TEST_F(CclWait, TargetReachedEndsTheMove) {
    // With the preset at "2", target reached is not reported on the first two reads and is
    // reported on the third. Three reads span two poll intervals: 2 × 500 ms = 1'000'000 us.
    ASSERT_TRUE(sim().preset("node20.target_reads", "2"));
    const uint64_t start = clock_.elapsed_us();
    ASSERT_EQ(mc_wait_for_stop(info_, kZ), NO_ERROR) << messages_.text();
    EXPECT_EQ(statusword_reads(), 3) << "not reached, not reached, reached";
    EXPECT_EQ(clock_.elapsed_us() - start, 2 * 500'000u);
    EXPECT_EQ(info_->axes[kZ].moving, 0);
    EXPECT_EQ(info_->axes[kZ].cclHomeOk, 1);
}

TEST_F(CclWait, AnAmplifierFaultEndsTheWaitAndClearsHomeOk) {
    sim().preset("node20.fault_sticky", "1");
    // The fault is sticky, so this statusword value stays on every read. The wait ends after a
    // single read and one backend poll (controller status, then all axes).
    sim().set_value(20, 0x6041, 0, 0x0008, 2);
    EXPECT_EQ(mc_wait_for_stop(info_, MC_ALL_AXES), ERR_MC_CAN_AMPLIFIER_FAULT);
    EXPECT_EQ(info_->axes[kZ].cclHomeOk, 0);
    EXPECT_EQ(statusword_reads(), 1);
    EXPECT_EQ(fake().take(), (std::vector<std::string>{"get_status 9", "get_status 8"}));
}

// The window (0x6067) is 10, so the boundary is 2 × 10 = 20. A following value of 20 passes and 21
// times out. Target reached never comes (the preset is at a million reads), so only the settle
// check can end each wait.
TEST_F(CclWait, TheSettleCheckEndsTheWaitOrFailsIt) {
    struct Case {
        const char* name;
        uint32_t following;
        int32_t err;
    };
    const Case cases[] = {
        {"within twice the window", 20, NO_ERROR},
        {"beyond it", 21, ERR_MC_CAN_CLOSED_LOOP_TIMEOUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sim().preset("node20.target_reads", "1000000"));
        sim().set_value(20, 0x6067, 0, 10, 4);
        sim().set_value(20, 0x60F4, 0, c.following, 4);
        sim().set_value(20, 0x21D6, 0, 2, 2);
        // The first case clears moving when it succeeds, so the flag is set again before each
        // wait.
        info_->axes[kZ].moving = 1;
        const uint64_t start = clock_.elapsed_us();
        EXPECT_EQ(mc_wait_for_stop(info_, kZ), c.err);
        // The settle time starts at the wait's first look and must pass 5 s.
        EXPECT_GT(clock_.elapsed_us() - start, 5'000'000u);
        EXPECT_LE(clock_.elapsed_us() - start, 7'000'000u);
        const std::vector<std::string> log = bench_.take_log();
        // The last four log entries are the settle check. It writes 0 to 0x21D6, reads the window
        // and the following value, and then writes the 2 back.
        const std::vector<std::string> tail(log.end() - 4, log.end());
        EXPECT_EQ(tail,
                  (std::vector<std::string>{"CAN_SDOWrite(20, 0x21D6, 0, 2, 0x0)", "CAN_SDORead(20, 0x6067, 0, 4)",
                                            "CAN_SDORead(20, 0x60F4, 0, 4)", "CAN_SDOWrite(20, 0x21D6, 0, 2, 0x2)"}));
        // A timeout leaves the axis marked moving. Only a passed settle check clears it.
        EXPECT_EQ(info_->axes[kZ].moving, c.err == NO_ERROR ? 0 : 1);
    }
}

TEST_F(CclWait, OnlyTheSerialControllerAsksTheAmplifier) {
    // With the PMAC kind, the wait ends on the backend status alone and never reads node 20.
    info_->kind = MC_KIND_PMAC;
    ASSERT_EQ(mc_wait_for_stop(info_, kZ), NO_ERROR);
    EXPECT_EQ(statusword_reads(), 0);
}

TEST_F(CclWait, ZLoopWithoutAControllerWritesNode20) {
    // A null controller still reaches node 20. Enabling writes 2 to 0x21D6 and disabling writes 0.
    ASSERT_EQ(mc_set_z_external_closed_loop_enabled(nullptr, 1), NO_ERROR) << messages_.text();
    EXPECT_EQ(sim().value(20, 0x21D6, 0), 2u);
    ASSERT_EQ(mc_set_z_external_closed_loop_enabled(nullptr, 0), NO_ERROR);
    EXPECT_EQ(sim().value(20, 0x21D6, 0), 0u);
    EXPECT_EQ(bench_.take_log(),
              (std::vector<std::string>{"CAN_SDOWrite(20, 0x21D6, 0, 2, 0x2)", "CAN_SDOWrite(20, 0x21D6, 0, 2, 0x0)"}));
    // Once the simulator aborts SDO writes, enabling fails with ERR_CAN_SDO_CLM_ERROR, and the
    // message names the calling function.
    ASSERT_EQ(sim().sdo_abort("CAN_SDOWrite", CclBench::kAbort), 0);
    EXPECT_EQ(mc_set_z_external_closed_loop_enabled(nullptr, 1), ERR_CAN_SDO_CLM_ERROR);
    EXPECT_NE(messages_.text().find("called by mc_set_z_external_closed_loop_enabled: err=ERR_CAN_SDO_CLM_ERROR"),
              std::string::npos)
        << messages_.text();
}

}  // namespace
