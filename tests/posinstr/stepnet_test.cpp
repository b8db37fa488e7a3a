// The StepNet drive readouts (kinds 12 and 11) end to end against the CAN
// bridge simulator's drive node: the device words, the open and close
// refusals, the init flags against a clean, a faulted and a sticky drive
// with the reset's pulse and waits, the reads of both kinds, the SDO
// failures naming their callers, and the control's readings.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "calibration/sb_release.h"
#include "calibration/sb_reset.h"
#include "calibration/system_info.h"
#include "can/can_dll.h"
#include "can/can_node_ids.h"
#include "errors/err_codes.h"
#include "platform/clock.h"
#include "posinstr/drivers/pi_stepnet.h"
#include "posinstr/pi_dmi_ctrl.h"
#include "support/test_support.h"
#include "tests/can/can_sim_client.h"

namespace {

using testing_support::CaptureMessages;

// Matches posInstrArg[0] "5" set in SetUp, and the first argument of every expected CAN_SDO line
// below.
constexpr uint8_t kNode = 5;
constexpr std::array<uint8_t, 4> kIp{10, 1, 2, 3};
constexpr uint32_t kFaulted = 0x80;
// Passed only to the kind 11 read; ReadsOfBothKinds divides its expected value by this index.
constexpr double kIndex = 1.0002714;

// The length check comes first, so compare never gets an offset below zero when tail is longer
// than text.
bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Each test gets a fresh simulator with one bridge and a stepnet model at node 5, a connected bus,
// and a reset slot of kind 12. A virtual clock is installed for the fixture's lifetime, so the
// driver's waits advance clock_ instead of sleeping, and InitFlags measures them.
class Stepnet : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim_.ready()) << sim_.lib().error().text;
        sim_.reset();
        sim_.add_bridge(kIp, {0, 0x50, 0xC2, 1, 2, 3}, 1, 12);
        ASSERT_EQ(sim_.add_model(kNode, "stepnet"), 0);
        const CanDll* dll = can_dll();
        ASSERT_NE(dll, nullptr);
        ASSERT_EQ(dll->CAN_Connect(can_ip_to_word(kIp.data())), CAN_STATUS_OK);
        sb_resetCal(si_.get());
        kind(PI_KIND_STEPNET);
        // Argument 0 is parsed as the node ID and argument 1 as the scale factor; see the messages
        // expected in the first test.
        si_->posInstrArg[0].set("5");
        si_->posInstrArg[1].set("0.001");
    }
    void TearDown() override { sb_release(si_.get()); }

    void kind(int32_t k) {
        si_->instrBdType = CAN_INSTR_BOARD;
        si_->posInstrType = k;
    }
    bool renishaw() const { return si_->posInstrType == PI_KIND_RENISHAW_STEPNET; }
    // The kind decides which driver entry is called. Only the kind 11 read takes kIndex.
    int32_t open() { return renishaw() ? pi_renishaw_stepnet_open(si_.get()) : pi_stepnet_open(si_.get()); }
    int32_t init(uint8_t flag) {
        return renishaw() ? pi_renishaw_stepnet_init(si_.get(), flag) : pi_stepnet_init(si_.get(), flag);
    }
    int32_t read(double* v) {
        return renishaw() ? pi_renishaw_stepnet_read_pos(si_.get(), kIndex, v) : pi_stepnet_read_pos(si_.get(), v);
    }
    // Writes the status as a 2-byte value at 0x2190 and the count as a 4-byte value at 0x2240. A
    // negative count is stored as its 32-bit two's-complement pattern, and ReadsOfBothKinds reads
    // -2000 back as -2.0.
    void drive(uint32_t status, bool sticky, int32_t count = 0) {
        sim_.set_value(kNode, 0x2190, 0, status, 2);
        sim_.set_value(kNode, 0x2240, 0, static_cast<uint32_t>(count), 4);
        ASSERT_TRUE(sim_.preset("node05.fault_sticky", sticky ? "1" : "0"));
    }
    // The SDO transfers logged since the last mark.
    std::string transfers() {
        // Only log lines starting with CAN_SDO after mark_ are kept, and mark_ then moves to the
        // log's end, so each call returns just the transfers made since the last call or mark().
        const std::string log = sim_.log();
        std::string out;
        size_t at = mark_;
        while (at < log.size()) {
            const size_t end = log.find('\n', at);
            const std::string line = log.substr(at, end - at);
            if (line.starts_with("CAN_SDO")) out += line + "\n";
            // When no newline remains, end is npos, so substr takes the rest of the log and the
            // loop ends. A final unterminated line still gets a "\n" appended.
            at = end == std::string::npos ? log.size() : end + 1;
        }
        mark_ = log.size();
        return out;
    }
    void mark() { mark_ = sim_.log().size(); }

    CanSim sim_;
    std::unique_ptr<SystemInfo> si_ = std::make_unique<SystemInfo>();
    plat::VirtualClock clock_;
    plat::ScopedClock use_{clock_};
    CaptureMessages messages_;
    size_t mark_ = 0;
};

TEST_F(Stepnet, NodeIdAndScaleFactorAreParsedOnEveryUse) {
    struct Case {
        const char* node;
        const char* scale;
        std::string message;
    };
    const Case cases[] = {
        {"0", "1", "get_can_node_id_for_stepnet_device: posInstrDevice value \"0\" is not a valid CAN node ID\n"},
        {"abc", "1", "get_can_node_id_for_stepnet_device: posInstrDevice value \"abc\" is not a valid CAN node ID\n"},
        {"12abc", "1",
         "get_can_node_id_for_stepnet_device: posInstrDevice value \"12abc\" is not a valid CAN node ID\n"},
        {"128", "1", "get_can_node_id_for_stepnet_device: posInstrDevice value \"128\" is not a valid CAN node ID\n"},
        {"", "1", "get_can_node_id_for_stepnet_device: posInstrDevice value is NULL\n"},
        {"5", "0", "get_scale_factor_for_stepnet_device: posInstrConfig value \"0\" is not a valid scale factor\n"},
        {"5", "abc", "get_scale_factor_for_stepnet_device: posInstrConfig value \"abc\" is not a valid scale factor\n"},
        {"5", "", "get_scale_factor_for_stepnet_device: posInstrConfig value is NULL\n"},
    };
    // Every bad value is rejected with ERR_INVALID_PARAM before any bus traffic, and v keeps 7.0.
    // "0", "128" and "12abc" fail while "5" works, so the whole string must parse. An empty
    // argument is reported as NULL.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " / " + c.scale);
        si_->posInstrArg[0].set(c.node);
        si_->posInstrArg[1].set(c.scale);
        messages_.clear();
        mark();
        double v = 7.0;
        // The read parses both arguments itself, so a change to either takes effect on the next
        // read without reopening.
        EXPECT_EQ(pi_stepnet_read_pos(si_.get(), &v), ERR_INVALID_PARAM);
        EXPECT_EQ(v, 7.0);
        EXPECT_EQ(messages_.text(), c.message);
        EXPECT_EQ(transfers(), "") << "nothing reaches the bus";
    }
    // The open parses the node ID only, and says who failed.
    si_->posInstrArg[0].set("0");
    messages_.clear();
    EXPECT_EQ(pi_stepnet_open(si_.get()), ERR_INVALID_PARAM);
    EXPECT_TRUE(ends_with(messages_.text(), "pi_stepnet_open: ERR_INVALID_PARAM\n")) << messages_.text();
    EXPECT_EQ(si_->posInstr.piHandle, kSysInfoClosedHandle);
}

TEST_F(Stepnet, OpenAndCloseRefusals) {
    for (const int32_t k : {PI_KIND_STEPNET, PI_KIND_RENISHAW_STEPNET}) {
        const std::string open_name = k == PI_KIND_STEPNET ? "pi_stepnet_open" : "pi_renishaw_stepnet_open";
        const std::string close_name = k == PI_KIND_STEPNET ? "pi_stepnet_close" : "pi_renishaw_stepnet_close";
        SCOPED_TRACE(open_name);
        kind(k);
        messages_.clear();
        auto* const open_fn = k == PI_KIND_STEPNET ? pi_stepnet_open : pi_renishaw_stepnet_open;
        auto* const close_fn = k == PI_KIND_STEPNET ? pi_stepnet_close : pi_renishaw_stepnet_close;
        // The three refusals come in this order, each with its own logged line: null slot, wrong
        // board type, then a slot whose kind is not the one this open serves. The handle stays
        // closed throughout.
        EXPECT_EQ(open_fn(nullptr), ERR_SYS_INFO_NOT_AVAIL);
        // Any value other than CAN_INSTR_BOARD; the test only needs the board check to fail.
        si_->instrBdType = 3;
        EXPECT_EQ(open_fn(si_.get()), ERR_WRONG_INSTR_BOARD);
        // Swaps to the other kind, so the slot disagrees with the open being called.
        kind(k == PI_KIND_STEPNET ? PI_KIND_RENISHAW_STEPNET : PI_KIND_STEPNET);
        EXPECT_EQ(open_fn(si_.get()), ERR_INVALID_PARAM);
        EXPECT_EQ(messages_.text(), open_name + ": ERR_SYS_INFO_NOT_AVAIL\n" + open_name +
                                        ": ERR_WRONG_INSTR_BOARD\n" + open_name + ": ERR_INVALID_PARAM\n");
        EXPECT_EQ(si_->posInstr.piHandle, kSysInfoClosedHandle);
        messages_.clear();
        // Only the first close logs a line; the close of a null slot returns its error without
        // logging anything.
        EXPECT_EQ(close_fn(si_.get()), ERR_INVALID_PARAM);
        EXPECT_EQ(close_fn(nullptr), ERR_SYS_INFO_NOT_AVAIL);
        EXPECT_EQ(messages_.text(), close_name + ": ERR_INVALID_PARAM\n");

        kind(k);
        EXPECT_EQ(open(), NO_ERROR);
        // A successful open stores handle 1, and a successful close puts back
        // kSysInfoClosedHandle.
        EXPECT_EQ(si_->posInstr.piHandle, 1);
        EXPECT_EQ(close_fn(si_.get()), NO_ERROR);
        EXPECT_EQ(si_->posInstr.piHandle, kSysInfoClosedHandle);
        EXPECT_EQ(init(0), ERR_NO_POSITION_INSTR) << "a closed drive";
    }
}

// Flag 0 reads the status first and resets only when it is nonzero, so 0x20 triggers a reset just
// as kFaulted does. Flag 1 resets without looking, then checks the status. Flags 2 and 7 skip both
// and only zero the count. A sticky fault survives the reset, so init fails before the zeroing
// write and the count stays 1234.
TEST_F(Stepnet, InitFlagsAgainstCleanFaultedAndStickyDrives) {
    const std::string status = "CAN_SDORead(5, 0x2190, 0, 2)\n";
    // A reset is one read of 0x2194 followed by writes of 5 and then 1, and costs 1.1 s of virtual
    // time.
    const std::string reset =
        "CAN_SDORead(5, 0x2194, 0, 2)\nCAN_SDOWrite(5, 0x2194, 0, 2, 0x5)\nCAN_SDOWrite(5, 0x2194, 0, 2, 0x1)\n";
    const std::string zero = "CAN_SDOWrite(5, 0x2240, 0, 4, 0x0)\n";
    struct Case {
        uint8_t flag;
        uint32_t status;
        bool sticky;
        int32_t error;
        std::string transfers;
        int32_t resets;
    };
    const Case cases[] = {
        {0, 0, false, NO_ERROR, status + zero, 0},
        {0, kFaulted, false, NO_ERROR, status + reset + status + zero, 1},
        {0, 0x20, false, NO_ERROR, status + reset + status + zero, 1},
        {0, kFaulted, true, ERR_POS_INSTR_INIT, status + reset + status, 1},
        {1, 0, false, NO_ERROR, reset + status + zero, 1},
        {1, kFaulted, false, NO_ERROR, reset + status + zero, 1},
        {1, kFaulted, true, ERR_POS_INSTR_INIT, reset + status, 1},
        {2, kFaulted, true, NO_ERROR, zero, 0},
        {7, 0, false, NO_ERROR, zero, 0},
    };
    for (const int32_t k : {PI_KIND_STEPNET, PI_KIND_RENISHAW_STEPNET}) {
        kind(k);
        const std::string name = k == PI_KIND_STEPNET ? "pi_stepnet_init" : "pi_renishaw_stepnet_init";
        for (const Case& c : cases) {
            SCOPED_TRACE(name + " flag " + std::to_string(c.flag) + " status " + std::to_string(c.status) +
                         (c.sticky ? " sticky" : ""));
            // The simulator is rebuilt for every case, so a sticky preset or count from one case
            // cannot reach the next.
            sim_.reset();
            sim_.add_bridge(kIp, {0, 0x50, 0xC2, 1, 2, 3}, 1, 12);
            ASSERT_EQ(sim_.add_model(kNode, "stepnet"), 0);
            ASSERT_EQ(can_dll()->CAN_Connect(can_ip_to_word(kIp.data())), CAN_STATUS_OK);
            drive(c.status, c.sticky, 1234);
            ASSERT_EQ(open(), NO_ERROR);
            mark();
            messages_.clear();
            const uint64_t start = clock_.elapsed_us();
            EXPECT_EQ(init(c.flag), c.error);
            EXPECT_EQ(transfers(), c.transfers);
            EXPECT_EQ(clock_.elapsed_us() - start, c.resets * 1'100'000u) << "100 ms pulse, 1000 ms settling";
            if (c.error == NO_ERROR) {
                EXPECT_EQ(messages_.text(), "");
                EXPECT_EQ(sim_.value(kNode, 0x2240, 0), 0u);
            } else {
                EXPECT_TRUE(ends_with(messages_.text(), " " + name + ": Error initializing: ERR_POS_INSTR_INIT\n"))
                    << messages_.text();
                EXPECT_EQ(sim_.value(kNode, 0x2240, 0), 1234u);
            }
        }
    }
}

// Kind 12 multiplies the count by the scale factor: -2000 × 0.001 = -2.0. It reads the status
// before the position.
TEST_F(Stepnet, ReadsOfBothKinds) {
    drive(0, false, -2000);
    double v = 0.0;
    ASSERT_EQ(read(&v), NO_ERROR);
    EXPECT_DOUBLE_EQ(v, -2.0);
    EXPECT_EQ(transfers(), "CAN_SDORead(5, 0x2190, 0, 2)\nCAN_SDORead(5, 0x2240, 0, 4)\n");

    kind(PI_KIND_RENISHAW_STEPNET);
    // Kind 11 ignores argument 1 and scales by kIndex: 2 × (6.32992e-07 / kIndex) × 6400 / 64 ×
    // 1000.
    si_->posInstrArg[1].clear();  // not used by kind 11
    drive(0, false, 6400);
    ASSERT_EQ(read(&v), NO_ERROR);
    EXPECT_DOUBLE_EQ(v, 2.0 * (6.32992e-07 / kIndex) * 6400 / 64.0 * 1000.0);

    // For both kinds, a faulted status stops the read after the status transfer. It returns
    // ERR_POS_INSTR_READ and leaves v at 3.0.
    for (const int32_t k : {PI_KIND_STEPNET, PI_KIND_RENISHAW_STEPNET}) {
        kind(k);
        si_->posInstrArg[1].set("0.001");
        drive(kFaulted, false, 10);
        v = 3.0;
        mark();
        EXPECT_EQ(read(&v), ERR_POS_INSTR_READ);
        EXPECT_EQ(v, 3.0);
        EXPECT_EQ(transfers(), "CAN_SDORead(5, 0x2190, 0, 2)\n") << "no position read from a faulted drive";
    }
}

TEST_F(Stepnet, SdoFailuresNameTheirCallers) {
    struct Case {
        int32_t kind;
        const char* exportName;
        uint32_t skip;
        std::function<int32_t()> op;
        std::string line;
    };
    double v = 0.0;
    const auto readOp = [&] { return read(&v); };
    const auto init1 = [&] { return init(1); };
    const auto init2 = [&] { return init(2); };
    // skip is how many matching calls go through before the abort. With skip 0 on a read,
    // get_status fails; with skip 1, the status read passes and get_position fails. Kind 11's
    // reset fails on its second write, kind 12's on its first.
    const Case cases[] = {
        {PI_KIND_STEPNET, "CAN_SDORead", 0, readOp, "can_sdo_read2 called by get_status: "},
        {PI_KIND_STEPNET, "CAN_SDORead", 1, readOp, "can_sdo_read2 called by get_position: "},
        {PI_KIND_STEPNET, "CAN_SDORead", 0, init1, "can_sdo_read2 called by reset_stepnet: "},
        {PI_KIND_STEPNET, "CAN_SDOWrite", 0, init1, "can_sdo_write2 called by reset_stepnet: "},
        {PI_KIND_STEPNET, "CAN_SDOWrite", 0, init2, "can_sdo_write2 called by set_position: "},
        {PI_KIND_RENISHAW_STEPNET, "CAN_SDORead", 0, readOp, "can_sdo_read2 called by get_renishaw_status: "},
        {PI_KIND_RENISHAW_STEPNET, "CAN_SDORead", 1, readOp, "can_sdo_read2 called by get_renishaw_position: "},
        {PI_KIND_RENISHAW_STEPNET, "CAN_SDORead", 0, init1, "can_sdo_read2 called by reset_renishaw: "},
        {PI_KIND_RENISHAW_STEPNET, "CAN_SDOWrite", 1, init1, "can_sdo_write2 called by reset_renishaw: "},
        {PI_KIND_RENISHAW_STEPNET, "CAN_SDOWrite", 0, init2, "can_sdo_write2 called by set_renishaw_position: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        kind(c.kind);
        drive(0, false, 1);
        ASSERT_EQ(open(), NO_ERROR);
        ASSERT_EQ(sim_.sdo_abort_later(c.exportName, c.skip, 0x06020000), 0);
        messages_.clear();
        EXPECT_EQ(c.op(), ERR_CAN_SDO_DMI_ERROR);
        // The logged line names the helper and its caller, and prints the abort code as eight hex
        // digits.
        EXPECT_NE(messages_.text().find(c.line + "err=ERR_CAN_SDO_DMI_ERROR, result=0, abortcode=06020000\n"),
                  std::string::npos)
            << messages_.text();
    }
}

// The control opens and inits the drive on first use. Init clears the fault and zeroes the count,
// so 500 reads back as 0 and the handle becomes 1. A later raw count of 1500 × 0.001 gives 1.5 mm,
// and piZeroOffset stays 0.
TEST_F(Stepnet, TheControlReadsBothKinds) {
    drive(kFaulted, false, 500);
    double v = 1.0;
    ASSERT_EQ(pi_dmiCtrl_readPos(si_.get(), PI_UNIT_MILLIMETRE, &v), NO_ERROR) << messages_.text();
    EXPECT_EQ(v, 0.0) << "the init cleared the fault and set the count to 0";
    EXPECT_EQ(si_->posInstr.piHandle, 1);
    sim_.set_value(kNode, 0x2240, 0, 1500, 4);
    ASSERT_EQ(pi_dmiCtrl_readPos(si_.get(), PI_UNIT_MILLIMETRE, &v), NO_ERROR);
    EXPECT_DOUBLE_EQ(v, 1.5);
    EXPECT_EQ(si_->posInstr.piZeroOffset, 0.0);

    sim_.set_value(kNode, 0x2190, 0, kFaulted, 2);
    messages_.clear();
    EXPECT_EQ(pi_dmiCtrl_readPos(si_.get(), PI_UNIT_MILLIMETRE, &v), ERR_POS_INSTR_READ);
    // The control's error line must come first in the captured text, at position 0.
    EXPECT_EQ(messages_.text().find("pi_dmiCtrl::readStepnet - Error calling pi_stepnet_read_pos: ERR_POS_INSTR_READ\n"),
              0u)
        << messages_.text();

    // A fresh slot of kind 11. Argument 1 is left at its reset default, since this kind does not
    // use it.
    sb_release(si_.get());
    sb_resetCal(si_.get());
    kind(PI_KIND_RENISHAW_STEPNET);
    si_->posInstrArg[0].set("5");
    drive(0, false, 99);
    ASSERT_EQ(pi_dmiCtrl_readPos(si_.get(), PI_UNIT_MILLIMETRE, &v), NO_ERROR) << messages_.text();
    EXPECT_EQ(v, 0.0);
    sim_.set_value(kNode, 0x2240, 0, 64, 4);
    // 64 counts give 2 × 6.32992e-07 / piIndex × 1000 mm, which is × 1e9 in nanometres. Here the
    // control uses the slot's piIndex, not kIndex.
    ASSERT_EQ(pi_dmiCtrl_readPos(si_.get(), PI_UNIT_NANOMETRE, &v), NO_ERROR);
    EXPECT_NEAR(v, 2.0 * 6.32992e-07 / si_->posInstr.piIndex * 1e9, 1e-6);
}

}  // namespace
