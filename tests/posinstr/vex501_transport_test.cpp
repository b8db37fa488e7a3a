// What each transport of the two-channel VEX board adds: kind 8 needs the
// CAN instrument board and returns the node's SDO failures; kind 10 needs
// the wrapper controller's connection, maps the library's statuses, refreshes
// the home states after a reset and never trusts a delivered count beyond
// what it asked for.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "motion/mc_model.h"
#include "motion/mc_pxx.h"
#include "vex501_fixtures.h"

namespace {

// --- kind 8 ---

class Vex501CanOnly : public Vex501Can {};

// instrBdType 3 is refused with ERR_WRONG_INSTR_BOARD, and the handle stays closed. A null
// SystemInfo gets its own error, and both are logged with "Error opening VEX501".
TEST_F(Vex501CanOnly, NeedsTheCanInstrumentBoard) {
    info()->instrBdType = 3;
    EXPECT_EQ(open(), ERR_WRONG_INSTR_BOARD);
    EXPECT_EQ(messages(), "Error opening VEX501: ERR_WRONG_INSTR_BOARD\n");
    EXPECT_EQ(info()->posInstr.piHandle, kSysInfoClosedHandle);
    clear_messages();
    EXPECT_EQ(pi_vex501_open(nullptr), ERR_SYS_INFO_NOT_AVAIL);
    EXPECT_EQ(messages(), "Error opening VEX501: ERR_SYS_INFO_NOT_AVAIL\n");
}

// Each value is four bytes, read as a signed big-endian count. 00 00 01 00 is 256, and FF FF FF 00
// is −256.
TEST_F(Vex501CanOnly, CaptureValuesAreBigEndianSignedCounts) {
    ASSERT_EQ(open(), NO_ERROR);
    sim_.set_value(48, 0x2002, 3, 2, 4);
    sim_.set_object(48, 0x2002, 4, {0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x00});
    double values[2] = {};
    ASSERT_EQ(capture(1.0, values, 2), NO_ERROR) << messages();
    EXPECT_DOUBLE_EQ(values[0], board_mm(256));
    EXPECT_DOUBLE_EQ(values[1], board_mm(-256));
}

// With this preset the reset does not end in time: init(1) returns ERR_HW_FAIL after
// can_dmi_reset's report.
TEST_F(Vex501CanOnly, AResetThatNeverEndsFailsTheInit) {
    ASSERT_EQ(open(), NO_ERROR);
    ASSERT_TRUE(sim_.preset("node48.reset_reads", "50"));
    EXPECT_EQ(init(1), ERR_HW_FAIL);
    EXPECT_NE(messages().find("can_dmi_reset: not ready after"), std::string::npos) << messages();
    EXPECT_TRUE(messages().ends_with("T pi_vex501_init: Error initializing VEX501: ERR_HW_FAIL\n")) << messages();
}

// Each row arms an abort on one SDO export after skip transfers have gone through. Whichever step
// meets the abort, the call returns ERR_CAN_SDO_DMI_ERROR.
TEST_F(Vex501CanOnly, SdoAbortsComeBackUnchanged) {
    ASSERT_EQ(open(), NO_ERROR);
    status(kBoardReady);
    double value = 1;
    std::vector<double> values(4);
    struct Case {
        const char* name;
        const char* exportName;
        uint32_t skip;  // transfers that go through first
        std::function<int32_t()> call;
    };
    const Case cases[] = {
        {"read count", "CAN_SDORead", 0, [&] { return read(1.0, &value); }},
        {"read status", "CAN_SDORead", 1, [&] { return read(1.0, &value); }},
        {"init status", "CAN_SDORead", 0, [&] { return init(0); }},
        {"init reset", "CAN_SDOWrite", 0, [&] { return init(1); }},
        {"preset channel 1", "CAN_SDOWrite", 0, [&] { return init(2); }},
        {"preset channel 2", "CAN_SDOWrite", 1, [&] { return init(2); }},
        {"capture length", "CAN_SDORead", 1, [&] { return capture(1.0, values.data(), 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(sim_.sdo_abort_later(c.exportName, c.skip, 0x0800000A), 0);
        EXPECT_EQ(c.call(), ERR_CAN_SDO_DMI_ERROR);
        // This disarms the abort, so the next row starts with no fault pending.
        sim_.sdo_abort(c.exportName, 0, 0);
        clear_messages();
    }
}

// --- kind 10 ---

class PxxVex501Only : public PxxVex501 {};

// Without a motion controller, the open fails with ERR_MC_NOT_AVAIL. A controller whose ops report
// another kind fails with ERR_MC_WRONG_MC.
TEST_F(PxxVex501Only, NeedsTheWrapperController) {
    McInfo* mc = sys_.motionCtrlInfo;
    sys_.motionCtrlInfo = nullptr;
    EXPECT_EQ(open(), ERR_MC_NOT_AVAIL);
    EXPECT_EQ(messages(), "Error opening PXX VEX501: ERR_MC_NOT_AVAIL\n");
    clear_messages();
    // Another controller's operations in force.
    sys_.motionCtrlInfo = mc;
    const McOps saved = gl_mc_ops;
    gl_mc_ops.get_kind = [](McInfo*) { return MC_KIND_PMAC; };
    EXPECT_EQ(open(), ERR_MC_WRONG_MC);
    // The ops are restored straight after the one call, so later steps and TearDown use the
    // wrapper's ops again.
    gl_mc_ops = saved;
    EXPECT_EQ(messages(), "Error opening PXX VEX501: ERR_MC_WRONG_MC\n");
    EXPECT_EQ(info()->posInstr.piHandle, kSysInfoClosedHandle);
}

// A handle that differs from the controller's fails with ERR_POS_INSTR_COMM. It closes piHandle
// and calls nothing in the library. With the connection closed, capture fills +inf, and init and
// open are refused with the same "motion not available" message.
TEST_F(PxxVex501Only, AClosedOrReplacedConnectionIsNeverUsed) {
    ASSERT_EQ(open(), NO_ERROR);
    status(kBoardReady);
    calls();
    const std::string no_motion = "Cannot open PXX VEX501, PXX motion not available\n";
    // A handle the controller no longer has.
    info()->posInstr.piHandle = open_handle() + 1;
    double value = 1;
    EXPECT_EQ(read(1.0, &value), ERR_POS_INSTR_COMM);
    EXPECT_EQ(messages(), no_motion);
    EXPECT_EQ(info()->posInstr.piHandle, kSysInfoClosedHandle) << "the control opens again";
    EXPECT_EQ(calls(), "");
    // The connection closed.
    clear_messages();
    ASSERT_EQ(open(), NO_ERROR);
    ASSERT_EQ(mc_close_comm_pxx(&sys_, sys_.motionCtrlInfo), NO_ERROR);
    calls();
    std::vector<double> values(2);
    EXPECT_EQ(capture(1.0, values.data(), 2), ERR_POS_INSTR_COMM);
    EXPECT_EQ(values, std::vector<double>(2, kNoValue));
    info()->posInstr.piHandle = 5;
    EXPECT_EQ(init(1), ERR_POS_INSTR_COMM);
    EXPECT_EQ(messages(), no_motion + no_motion +
                              "T pi_pxx_vex501_init: Error initializing PXX VEX501: ERR_POS_INSTR_COMM\n");
    EXPECT_EQ(calls(), "");
    clear_messages();
    // The open refuses it the same way.
    EXPECT_EQ(open(), ERR_POS_INSTR_COMM);
    EXPECT_EQ(messages(), no_motion + "Error opening PXX VEX501: ERR_POS_INSTR_COMM\n");
    EXPECT_EQ(info()->posInstr.piHandle, kSysInfoClosedHandle);
    // Open again, so that the release takes the controller out of the device table.
    ASSERT_EQ(gl_mc_ops.open_comm(&sys_, sys_.motionCtrlInfo, config_.c_str(), 0), NO_ERROR);
}

// The partial simulator lacks the DMI group. The open still succeeds, but read and init return
// ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION with the version notice.
TEST_F(PxxVex501Only, ALibraryWithoutTheDmiGroupGivesTheVersionNotice) {
    sb_release(&sys_);  // the full library's controller leaves the device table
    use_simulator("mwi_part_closed_loop");
    ASSERT_NE(ready(), nullptr);
    sys_.posInstrType = kKind;
    sys_.posInstrArg[0].set("13");
    ASSERT_EQ(open(), NO_ERROR);
    const std::string notice =
        "Support for motion DLL controlled DMI position instrument requires v1.5.1.17780 or later of the motion DLL\n";
    double value = 1;
    EXPECT_EQ(read(1.0, &value), ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION);
    EXPECT_EQ(messages(), notice);
    clear_messages();
    EXPECT_EQ(init(2), ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION);
    EXPECT_EQ(messages(), notice + "T pi_pxx_vex501_init: Error initializing PXX VEX501: "
                                   "ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION\n");
}

// The simulator is told to deliver 1000 more values than asked for. The driver asks for the
// reported size, 3, converts only those three values and leaves the other three places +inf.
TEST_F(PxxVex501Only, MoreDeliveredThanRequestedConvertsNoMore) {
    ASSERT_EQ(open(), NO_ERROR);
    status(kBoardReady);
    capture_counts({256, 512, 768});
    preset("dmi_extra_delivered", "1000");
    std::vector<double> values(6, 1.5);
    ASSERT_EQ(capture(1.0, values.data(), 6), NO_ERROR) << messages();
    EXPECT_EQ(values, (std::vector<double>{board_mm(256), board_mm(512), board_mm(768), kNoValue, kNoValue, kNoValue}));
    EXPECT_TRUE(calls().ends_with("GetDmiCaptureBufferSize_MWI()\nGetDmiCaptureBuffer_MWI(3)\n"));
}

// init(0) does not reset, so the home states keep their values. init(1) resets, reads the status,
// reads all six home states (clearing homeFound) and only then presets.
TEST_F(PxxVex501Only, HomeStatesAreReadAgainAfterAReset) {
    McInfo* mc = sys_.motionCtrlInfo;
    ASSERT_EQ(open(), NO_ERROR);
    status(kBoardReady);
    for (int32_t a = 0; a < 6; ++a) mc->axes[a].homeFound = 1;
    calls();
    ASSERT_EQ(init(0), NO_ERROR) << messages();
    EXPECT_EQ(calls(), "GetDmiStatus_MWI()\nSetDmiPreset_MWI(1, 0)\nSetDmiPreset_MWI(2, 0)\n");
    EXPECT_EQ(mc->axes[2].homeFound, 1) << "no reset, no refresh";
    ASSERT_EQ(init(1), NO_ERROR) << messages();
    std::string homes;
    for (int32_t a = 0; a < 6; ++a) homes += "GetHomeState_MWI(" + std::to_string(a) + ")\n";
    EXPECT_EQ(calls(), "DmiReset_MWI()\nGetDmiStatus_MWI()\n" + homes + "SetDmiPreset_MWI(1, 0)\nSetDmiPreset_MWI(2, 0)\n");
    for (int32_t a = 0; a < 6; ++a) EXPECT_EQ(mc->axes[a].homeFound, 0) << a;
    // Its failure ends the init before the presets.
    sim_->inject_fault("GetHomeState_MWI", 276, 1);
    count(1, 9);
    // A failed home state read returns ERR_CAN_NODE_NOT_AVAIL and ends init before any preset, so
    // channel 1 keeps its 9.
    EXPECT_EQ(init(1), ERR_CAN_NODE_NOT_AVAIL);
    EXPECT_EQ(count_of(1), 9);
}

// A fault armed on each DMI export comes back from the driver as ERR_MC_KILL_SWITCH. The call that
// follows it succeeds.
TEST_F(PxxVex501Only, AnArmedFaultOnEachDmiExportComesBack) {
    ASSERT_EQ(open(), NO_ERROR);
    status(kBoardReady);
    capture_counts({1, 2});
    double value = 1;
    std::vector<double> values(2);
    struct Case {
        const char* exportName;
        std::function<int32_t()> call;
    };
    const Case cases[] = {
        {"GetDmiStatus_MWI", [&] { return read(1.0, &value); }},
        {"GetDmiPosition_MWI", [&] { return read(1.0, &value); }},
        {"DmiReset_MWI", [&] { return init(1); }},
        {"SetDmiPreset_MWI", [&] { return init(2); }},
        {"GetDmiCaptureBufferSize_MWI", [&] { return capture(1.0, values.data(), 2); }},
        {"GetDmiCaptureBuffer_MWI", [&] { return capture(1.0, values.data(), 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exportName);
        ASSERT_TRUE(sim_->inject_fault(c.exportName, 21, 1));
        EXPECT_EQ(c.call(), ERR_MC_KILL_SWITCH);
        // Once: the next call goes through.
        EXPECT_EQ(c.call(), NO_ERROR) << messages();
        clear_messages();
    }
}

}  // namespace
