// The closed-loop home-OK mark against the interferometer's home state, and
// switching the Z axis's loop from the installation.
#include <functional>

#include "ccl_fixture.h"

namespace {

using CclHome = CclTest;

// Bit 22 of the interferometer's register 0x1002 is the home-required state.
constexpr uint32_t kHomeRequired = 1u << 22;

// ok starts at 7 so that an output left unwritten shows; the call's error comes back through err.
uint8_t home_ok(McInfo* info, int32_t axis, int32_t* err) {
    uint8_t ok = 7;
    *err = mc_ccl_get_home_ok(info, axis, &ok);
    return ok;
}

TEST_F(CclHome, SettingResetsTheHomeRequiredStateThenTheMarkHolds) {
    // The register holds home required plus bit 0; setting writes 0x40 to node 48's 0x2100, which
    // must clear only bit 22.
    sim().set_value(CAN_NODE_ID_DMI, 0x1002, 0, kHomeRequired | 1u, 4);
    info_->axes[kZ].cclHomeOk = 0;
    ASSERT_EQ(mc_ccl_set_home_ok(info_, kZ, 1), NO_ERROR);
    EXPECT_EQ(info_->axes[kZ].cclHomeOk, 1);
    EXPECT_EQ(bench_.take_log(), std::vector<std::string>{"CAN_SDOWrite(48, 0x2100, 0, 2, 0x40)"});
    // Bit 22 is clear now (bit 0 stays).
    EXPECT_EQ(sim().value(CAN_NODE_ID_DMI, 0x1002, 0), 1u);
    int32_t err = 0;
    // With the mark held, the answer comes from one read of 0x1002.
    EXPECT_EQ(home_ok(info_, kZ, &err), 1);
    EXPECT_EQ(err, NO_ERROR);
    EXPECT_EQ(bench_.take_log(), std::vector<std::string>{"CAN_SDORead(48, 0x1002, 0, 4)"});
    EXPECT_EQ(messages_.text(), "");
}

TEST_F(CclHome, HomeRequiredLosesTheMark) {
    sim().set_value(CAN_NODE_ID_DMI, 0x1002, 0, kHomeRequired, 4);
    int32_t err = 0;
    EXPECT_EQ(home_ok(info_, kX, &err), 0);
    EXPECT_EQ(err, NO_ERROR);
    EXPECT_EQ(info_->axes[kX].cclHomeOk, 0);
    bench_.take_log();
    // Without the mark nothing is read.
    sim().set_value(CAN_NODE_ID_DMI, 0x1002, 0, 0, 4);
    // The register is clear now, but without the mark the answer stays 0 and no read is made.
    EXPECT_EQ(home_ok(info_, kX, &err), 0);
    EXPECT_EQ(err, NO_ERROR);
    EXPECT_TRUE(bench_.take_sdo_nodes().empty());
}

TEST_F(CclHome, FailingReadReportsZeroAndKeepsTheMark) {
    sim().sdo_abort("CAN_SDORead", CclBench::kAbort);
    int32_t err = 0;
    // An aborted read writes 0 rather than leaving 7, and returns the DMI error while the mark
    // stays 1.
    EXPECT_EQ(home_ok(info_, kY, &err), 0);
    EXPECT_EQ(err, ERR_CAN_SDO_DMI_ERROR);
    EXPECT_EQ(info_->axes[kY].cclHomeOk, 1);
    EXPECT_NE(messages_.text().find("mc_ccl_get_home_ok: ERR_CAN_SDO_DMI_ERROR\n"), std::string::npos);
}

TEST_F(CclHome, AnyOtherFlagClearsTheMarkWithoutATransfer) {
    // Only flag 1 sets the mark, so 0, 2 and 255 each clear it.
    for (uint8_t flag : {0, 2, 255}) {
        info_->axes[kZ].cclHomeOk = 1;
        EXPECT_EQ(mc_ccl_set_home_ok(info_, kZ, flag), NO_ERROR);
        EXPECT_EQ(info_->axes[kZ].cclHomeOk, 0);
    }
    EXPECT_TRUE(bench_.take_sdo_nodes().empty());
    // A failing reset leaves the mark clear.
    sim().sdo_abort("CAN_SDOWrite", CclBench::kAbort);
    // An aborted write returns the DMI error, and the mark stays at the 0 the loop left.
    EXPECT_EQ(mc_ccl_set_home_ok(info_, kZ, 1), ERR_CAN_SDO_DMI_ERROR);
    EXPECT_EQ(info_->axes[kZ].cclHomeOk, 0);
}

TEST_F(CclHome, ZLoopOfTheInstallationRefusesWhatIsMissing) {
    struct Case {
        const char* line;
        std::function<void(SystemInfo&, McInfo&)> spoil;
    };
    // Each case spoils one precondition; a z_axis of MC_AXIS_NOT_FOUND and one of 8, past the
    // table, print the same line.
    const Case cases[] = {
        {"sip->zExternalClosedLoop == FALSE\n", [](SystemInfo& s, McInfo&) { s.zExternalClosedLoop = 0; }},
        {"sip->motionCtrlInfo == NULL\n", [](SystemInfo& s, McInfo&) { s.motionCtrlInfo = nullptr; }},
        {"mci->z_axis == MC_AXIS_NOT_FOUND\n", [](SystemInfo&, McInfo& m) { m.z_axis = MC_AXIS_NOT_FOUND; }},
        {"mci->z_axis == MC_AXIS_NOT_FOUND\n", [](SystemInfo&, McInfo& m) { m.z_axis = 8; }},
        {"mci->axis[mci->z_axis].can_closed_loop == FALSE\n",
         [](SystemInfo&, McInfo& m) { m.axes[m.z_axis].can_closed_loop = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The record is copied before spoiling and restored afterwards, with the two SystemInfo
        // fields, so each case meets an otherwise intact installation.
        McInfo saved = *info_;
        c.spoil(si_, *info_);
        messages_.clear();
        EXPECT_EQ(mc_ccl_set_z_closed_loop(&si_, 1), ERR_INTERNAL_TQ);
        EXPECT_EQ(messages_.text(), c.line);
        EXPECT_TRUE(bench_.take_sdo_nodes().empty());
        *info_ = saved;
        si_.zExternalClosedLoop = 1;
        si_.motionCtrlInfo = info_;
    }
    EXPECT_EQ(mc_ccl_set_z_closed_loop(&si_, 1), NO_ERROR);
    // Switching on writes 2 to Z's 0x21D6, and switching off writes 0.
    EXPECT_EQ(sim().value(20, 0x21D6, 0), 2u);
    uint8_t on = 0;
    EXPECT_EQ(mc_ccl_get_closed_loop(info_, kX, &on), NO_ERROR);  // the Z loop, read through X
    EXPECT_EQ(on, 1);
    EXPECT_EQ(mc_ccl_set_z_closed_loop(&si_, 0), NO_ERROR);
    EXPECT_EQ(sim().value(20, 0x21D6, 0), 0u);
    EXPECT_EQ(mc_ccl_get_closed_loop(info_, kRoll, &on), NO_ERROR);
    EXPECT_EQ(on, 0);
    // A null installation gives ERR_INVALID_PARAM instead of the ERR_INTERNAL_TQ of the spoiled
    // fields.
    EXPECT_EQ(mc_ccl_set_z_closed_loop(nullptr, 1), ERR_INVALID_PARAM);
}

}  // namespace
