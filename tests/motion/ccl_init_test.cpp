// The closed-loop set-up of an axis: on its own, and run by mc_init for the
// closed-loop Z axis of a configuration file, with the tests' backend and
// the simulated amplifiers and interferometer.
#include "ccl_fixture.h"
#include "model_fixture.h"

namespace {

constexpr uint32_t kResetNeeded = 1u;

using CclInit = CclTest;

// With the amplifier's object 0x1002 preset non-zero, init must leave that object at 0 and write 2
// to 0x21D6, the value the slot tests read as a closed loop. It must take exactly two seconds of
// virtual time and print nothing.
TEST_F(CclInit, ClearsAFaultAndSwitchesTheLoopOn) {
    sim().set_value(20, 0x1002, 0, 0x80000, 4);
    ASSERT_EQ(mc_ccl_init(info_, kZ), NO_ERROR);
    EXPECT_EQ(sim().value(20, 0x21D6, 0), 2u);
    EXPECT_EQ(sim().value(20, 0x1002, 0), 0u);
    // An exact total, so a change to any pause or poll in init shows up here.
    EXPECT_EQ(clock_.elapsed_us(), 2'000'000u);
    // An interferometer without a pending reset is left alone.
    EXPECT_EQ(sim().log().find("CAN_SDOWrite(48"), std::string::npos);
    EXPECT_EQ(messages_.text(), "");
}

TEST_F(CclInit, ResetsAnInterferometerThatNeedsIt) {
    struct Case {
        const char* name;
        bool sticky;
        int32_t result;
    };
    // The two passes differ only in whether the simulated reset takes effect. Each pass restarts
    // the bench and clears the messages before arming its own case.
    for (const Case& c : {Case{"reset clears", false, NO_ERROR},
                          Case{"still needs a reset", true, ERR_MC_CAN_CLOSED_LOOP_DMI_INIT}}) {
        SCOPED_TRACE(c.name);
        bench_.start();
        sim().set_value(CAN_NODE_ID_DMI, 0x1002, 0, kResetNeeded, 4);
        // With the preset at 1, the pending reset survives the reset attempt, which init reports
        // as ERR_MC_CAN_CLOSED_LOOP_DMI_INIT.
        sim().preset("node48.reset_sticky", c.sticky ? "1" : "0");
        messages_.clear();
        // The virtual clock runs on across passes, so the duration is measured from this point.
        const uint64_t before = clock_.elapsed_us();
        EXPECT_EQ(mc_ccl_init(info_, kZ), c.result);
        // Both cases see 0x8000 written to the interferometer's object 0x2100. Whether the reset
        // then clears changes only what follows.
        EXPECT_EQ(sim().value(CAN_NODE_ID_DMI, 0x2100, 0), 0x8000u);
        // Three 50 ms polls of the reset, then the 1000 ms pause.
        EXPECT_EQ(clock_.elapsed_us() - before, 1'150'000u);
        // Only a ready interferometer goes on to the amplifier.
        EXPECT_EQ(sim().log().find("CAN_SDORead(20, 0x6041") != std::string::npos, !c.sticky);
        // Only the failing pass prints a line, made of mc_ccl_init's name and the error's name.
        EXPECT_EQ(messages_.text(), c.sticky ? "mc_ccl_init failed: ERR_MC_CAN_CLOSED_LOOP_DMI_INIT\n" : "");
    }
}

// An amplifier status of 0x0408 that stays after the reset makes init fail before the loop write,
// so 0x21D6 keeps 0 and cclHomeOk reads 0.
TEST_F(CclInit, AmplifierStayingInFaultFails) {
    sim().set_value(20, 0x6041, 0, 0x0408, 2);
    sim().preset("node20.fault_sticky", "1");
    EXPECT_EQ(mc_ccl_init(info_, kZ), ERR_MC_CAN_CLOSED_LOOP_AMP_INIT);
    EXPECT_EQ(messages_.text(), "mc_ccl_init failed: ERR_MC_CAN_CLOSED_LOOP_AMP_INIT\n");
    EXPECT_EQ(info_->axes[kZ].cclHomeOk, 0);
    EXPECT_EQ(sim().value(20, 0x21D6, 0), 0u);
}

// mc_init on a CAN installation whose configuration closes the Z axis.
class CclMcInit : public McModelTest {
protected:
    // The base set-up runs first. Then the bench starts, the board type becomes CAN, and the
    // configuration file is written as the stage configuration with CAN_CLOSED_LOOP 1 appended.
    void SetUp() override {
        McModelTest::SetUp();
        bench_.start();
        sys_.instrBdType = CAN_INSTR_BOARD;
        testing_support::write_file(config_path_, std::string(kStageConfig) + "CAN_CLOSED_LOOP 1\n");
        sys_.motionCtrlInfo = mc_alloc_info();
    }
    // Runs mc_init on the file written in SetUp, with the info block from mc_alloc_info already
    // placed in sys_.
    int32_t init() { return mc_init(&sys_, config_path_.c_str(), "/dev/ttyS0", 0, 0); }

    // scopedClock_ is constructed from clock_, and members are built in declaration order, so
    // clock_ exists first and is destroyed last.
    plat::VirtualClock clock_;
    plat::ScopedClock scopedClock_{clock_};
    CclBench bench_;
};

TEST_F(CclMcInit, TheClosedLoopAxisIsSetUpAndItsLoopIsOnAfterwards) {
    ASSERT_EQ(init(), NO_ERROR) << messages_.text();
    EXPECT_EQ(sys_.motionCtrlInfo->sysInfo, &sys_);
    // One transfer with node 48 comes before three with node 20: the interferometer is dealt with
    // before the amplifier.
    EXPECT_EQ(bench_.take_sdo_nodes(), (std::vector<int>{48, 20, 20, 20}));
    uint8_t on = 0;
    // Axis 2 is Z, and its loop reads back as on once mc_init is done.
    EXPECT_EQ(mc_ccl_get_closed_loop(sys_.motionCtrlInfo, 2, &on), NO_ERROR);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(sys_.motion.zSupportsExternalClosedLoop, 1);
}

TEST_F(CclMcInit, AnInterferometerStillNeedingAResetIsTolerated) {
    // The interferometer keeps needing a reset, yet mc_init returns NO_ERROR. mc_ccl_init's
    // failure line is printed, but mc_init prints none of its own.
    bench_.sim_.set_value(CAN_NODE_ID_DMI, 0x1002, 0, kResetNeeded, 4);
    bench_.sim_.preset("node48.reset_sticky", "1");
    EXPECT_EQ(init(), NO_ERROR) << messages_.text();
    EXPECT_NE(messages_.text().find("mc_ccl_init failed: ERR_MC_CAN_CLOSED_LOOP_DMI_INIT\n"), std::string::npos);
    EXPECT_EQ(messages_.text().find("mc_init failed"), std::string::npos);
}

TEST_F(CclMcInit, AnAmplifierStayingInFaultFailsTheInitialisation) {
    // An amplifier fault that stays is not tolerated: the same code comes back from mc_init, and
    // mc_init's line directly follows mc_ccl_init's.
    bench_.sim_.set_value(20, 0x1002, 0, 0x80000, 4);
    bench_.sim_.preset("node20.fault_sticky", "1");
    EXPECT_EQ(init(), ERR_MC_CAN_CLOSED_LOOP_AMP_INIT);
    EXPECT_NE(messages_.text().find("mc_ccl_init failed: ERR_MC_CAN_CLOSED_LOOP_AMP_INIT\n"
                                    "mc_init failed: ERR_MC_CAN_CLOSED_LOOP_AMP_INIT\n"),
              std::string::npos)
        << messages_.text();
    // The loop is never switched on, so 0x21D6 keeps 0.
    EXPECT_EQ(bench_.sim_.value(20, 0x21D6, 0), 0u);
}

}  // namespace
