// The encoder-interface readout (kind 7) through the simulator of
// "SEIDrv32.DLL": the binding and its flag, the open's modes and failures
// with the library's close, reads, reset and zero, the unbinding with
// reads on other threads, and the control's readings zeroed at start.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "calibration/sb_release.h"
#include "calibration/sb_reset.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "posinstr/drivers/pi_usded2.h"
#include "posinstr/pi_dmi_ctrl.h"
#include "posinstr/seidrv_api.h"
#include "sim/shlib/sim_library.h"
#include "support/test_support.h"

namespace {

using testing_support::CaptureMessages;

// The value a failed position read leaves in its output, as the checks after a read without the
// binding and after a read fault expect.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Each case runs the driver against the simulator loaded under kSeiDrvName. The parameter
// "USDED2_3" ends in the digit 3, and that 3 is the first argument of InitializeSEI and of the ED2
// calls in the expected logs.
class Usded2 : public ::testing::Test {
protected:
    void SetUp() override {
        // If the simulator library did not load, the case stops here with its error text, before
        // any driver call.
        ASSERT_TRUE(sim_.is_open()) << sim_.error().text;
        sim_.reset();
        // mark_ returns to 0 together with the simulator's reset, so the next calls() reads the
        // log from its start.
        mark_ = 0;
        pi_usded2_unbind();  // every case starts without the bound flag
        sb_resetCal(si_.get());
        si_->posInstrType = PI_KIND_USDED2;
        si_->posInstrArg[0].set("USDED2_3");
        messages_.clear();
    }
    void TearDown() override {
        // Calibration is released before the unbinding, and the unbinding means the next case
        // starts without the bound flag even if this one bound it.
        sb_release(si_.get());
        pi_usded2_unbind();
    }
    // The calls the simulator received since the last look.
    std::string calls() {
        // calls() returns only the log text after mark_ and then moves mark_ to the end. A bare
        // calls() therefore drops everything logged so far. mark_ must never pass the log's
        // length, because std::string::substr throws std::out_of_range when it does.
        const std::string log = sim_.call_log();
        const std::string out = log.substr(mark_);
        mark_ = log.size();
        return out;
    }
    // A failed ASSERT inside this void helper ends only the helper, not the case that called it.
    void preset(const char* key, const char* value) { ASSERT_TRUE(sim_.preset(key, value)) << key; }

    kelm_sim::SimulatorLibrary sim_{kSeiDrvName};
    std::unique_ptr<SystemInfo> si_ = std::make_unique<SystemInfo>();
    CaptureMessages messages_;
    size_t mark_ = 0;
};

// Before any open has bound the library, pos, reset, zero and unbind all return
// ERR_USDED2_LIB_NOT_LOADED. pos still writes +inf to its output, and not one call reaches the
// simulator.
TEST_F(Usded2, WithoutTheBindingEveryCallButOpenFails) {
    double v = 0.0;
    EXPECT_EQ(pi_usded2_pos(si_.get(), &v), ERR_USDED2_LIB_NOT_LOADED);
    EXPECT_EQ(v, kInf);
    EXPECT_EQ(pi_usded2_reset(), ERR_USDED2_LIB_NOT_LOADED);
    EXPECT_EQ(pi_usded2_zero(si_.get()), ERR_USDED2_LIB_NOT_LOADED);
    EXPECT_EQ(pi_usded2_unbind(), ERR_USDED2_LIB_NOT_LOADED);
    EXPECT_EQ(calls(), "");
}

// Flags 0 and 2 go straight to InitializeSEI(3, 44). Flag 1 first asks IsInitialized, calls
// ResetSEI only when the library is already initialised, and then initialises with 4 as the second
// argument. Every row checks the open with IsInitialized, then closes, which returns piHandle to
// kSysInfoClosedHandle.
TEST_F(Usded2, OpenModesAndTheResetFirst) {
    struct Case {
        uint8_t flag;
        const char* initialized;
        std::string calls;
    };
    const Case cases[] = {
        {0, "0", "InitializeSEI(3, 44)\nIsInitialized()\n"},
        {0, "1", "InitializeSEI(3, 44)\nIsInitialized()\n"},
        {1, "0", "IsInitialized()\nInitializeSEI(3, 4)\nIsInitialized()\n"},
        {1, "1", "IsInitialized()\nResetSEI()\nInitializeSEI(3, 4)\nIsInitialized()\n"},
        {2, "1", "InitializeSEI(3, 44)\nIsInitialized()\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flag) + " initialised " + c.initialized);
        preset("initialized", c.initialized);
        // This drops the log entries made before the open, so the comparison after the open sees
        // only the open's calls.
        calls();
        EXPECT_EQ(pi_usded2_open(si_.get(), c.flag), NO_ERROR) << messages_.text();
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(si_->posInstr.piHandle, 1);
        EXPECT_EQ(pi_usded2_close(si_.get()), NO_ERROR);
        EXPECT_EQ(calls(), "CloseSEI()\n");
        EXPECT_EQ(si_->posInstr.piHandle, kSysInfoClosedHandle);
    }
    EXPECT_EQ(messages_.text(), "");
}

// Every failure leaves the handle closed and ends with CloseSEI, even the "no digit" row, which
// fails before any library call. The messages differ in form: the parameter message ends in
// "\r\n", the InitializeSEI and IsInitialized messages end in "\n", and the reset message has no
// line end.
TEST_F(Usded2, OpenFailuresCallTheLibrarysClose) {
    struct Case {
        const char* name;
        std::function<void()> arm;
        uint8_t flag;
        int32_t error;
        std::string message;
        std::string calls;
    };
    const Case cases[] = {
        {"no digit", [&] { si_->posInstrArg[0].set("USDED2_"); }, 0, ERR_INVALID_PARAM,
         "\"USDED2_\" does not end with a digit\r\n", "CloseSEI()\n"},
        {"InitializeSEI", [&] { sim_.inject_fault("InitializeSEI", 5, 1); }, 0, ERR_POS_INSTR_COMM,
         "InitializeSEI() failed\n", "InitializeSEI(3, 44)\nCloseSEI()\n"},
        {"IsInitialized", [&] { preset("stays_uninitialized", "1"); }, 0, ERR_POS_INSTR_COMM,
         "IsInitialized() returned NOT INITIALIZED\n", "InitializeSEI(3, 44)\nIsInitialized()\nCloseSEI()\n"},
        {"ResetSEI", [&] {
             preset("initialized", "1");
             sim_.inject_fault("ResetSEI", 5, 1);
         },
         1, ERR_POS_INSTR_COMM, "pi_usded2_reset() failed", "IsInitialized()\nResetSEI()\nCloseSEI()\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from a fresh simulator and the good parameter, because earlier rows
        // change both. arm() runs before calls(), so calls made while arming are not in the
        // comparison.
        sim_.reset();
        mark_ = 0;
        si_->posInstrArg[0].set("USDED2_3");
        c.arm();
        calls();
        messages_.clear();
        EXPECT_EQ(pi_usded2_open(si_.get(), c.flag), c.error);
        EXPECT_EQ(messages_.text(), c.message);
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(si_->posInstr.piHandle, kSysInfoClosedHandle);
    }
    // A kind other than USDED2 is refused with ERR_INVALID_PARAM, and a null SystemInfo with
    // ERR_SYS_INFO_NOT_AVAIL.
    si_->posInstrType = PI_KIND_HEID;
    EXPECT_EQ(pi_usded2_open(si_.get(), 0), ERR_INVALID_PARAM);
    EXPECT_EQ(pi_usded2_open(nullptr, 0), ERR_SYS_INFO_NOT_AVAIL);
}

// After zero, reads are taken from the position at the zero. 12.5 is zeroed to 0.0, and a later
// 13.25 then reads 13.25 − 12.5 = 0.75.
TEST_F(Usded2, ReadResetZeroAndTheirFaults) {
    ASSERT_EQ(pi_usded2_open(si_.get(), 0), NO_ERROR);
    preset("position.3", "12.5");
    double v = 0.0;
    EXPECT_EQ(pi_usded2_pos(si_.get(), &v), NO_ERROR);
    EXPECT_EQ(v, 12.5);
    EXPECT_EQ(pi_usded2_zero(si_.get()), NO_ERROR);
    EXPECT_EQ(pi_usded2_pos(si_.get(), &v), NO_ERROR);
    EXPECT_EQ(v, 0.0);
    preset("position.3", "13.25");
    EXPECT_EQ(pi_usded2_pos(si_.get(), &v), NO_ERROR);
    EXPECT_EQ(v, 0.75);
    calls();

    // Arms a failure of the read export only. The failed read writes +inf, just as a read without
    // the binding does.
    sim_.inject_fault("ED2GetPosition1", 5, 1);
    EXPECT_EQ(pi_usded2_pos(si_.get(), &v), ERR_POS_INSTR_COMM);
    EXPECT_EQ(v, kInf);
    sim_.inject_fault("ED2SetOrigin", 5, 1);
    EXPECT_EQ(pi_usded2_zero(si_.get()), ERR_POS_INSTR_COMM);
    sim_.inject_fault("CloseSEI", 5, 1);
    EXPECT_EQ(pi_usded2_close(si_.get()), ERR_POS_INSTR_COMM);
    // Messages are appended with no separator. The failing close returns ERR_POS_INSTR_COMM but
    // adds no message of its own.
    EXPECT_EQ(messages_.text(), "pi_usded2_pos() failedpi_usded2_zero() failed");
    EXPECT_EQ(calls(), "ED2GetPosition1(3)\nED2SetOrigin(3)\nCloseSEI()\n");

    // Reset needs only the binding, not an open handle, so it still succeeds after the close.
    EXPECT_EQ(pi_usded2_reset(), NO_ERROR);
    sim_.inject_fault("ResetSEI", 5, 1);
    messages_.clear();
    EXPECT_EQ(pi_usded2_reset(), ERR_POS_INSTR_COMM);
    EXPECT_EQ(messages_.text(), "pi_usded2_reset() failed");
}

// Unbinding an open driver makes every later call, a second unbind included, return
// ERR_USDED2_LIB_NOT_LOADED until an open binds the library again.
TEST_F(Usded2, UnbindingAndALaterOpen) {
    ASSERT_EQ(pi_usded2_open(si_.get(), 0), NO_ERROR);
    preset("position", "4.0");
    EXPECT_EQ(pi_usded2_unbind(), NO_ERROR);
    double v = 0.0;
    EXPECT_EQ(pi_usded2_pos(si_.get(), &v), ERR_USDED2_LIB_NOT_LOADED);
    EXPECT_EQ(pi_usded2_zero(si_.get()), ERR_USDED2_LIB_NOT_LOADED);
    EXPECT_EQ(pi_usded2_reset(), ERR_USDED2_LIB_NOT_LOADED);
    EXPECT_EQ(pi_usded2_unbind(), ERR_USDED2_LIB_NOT_LOADED);
    // Bound again without loading anew: the library's state is still there.
    EXPECT_EQ(pi_usded2_open(si_.get(), 0), NO_ERROR);
    EXPECT_EQ(pi_usded2_pos(si_.get(), &v), NO_ERROR);
    EXPECT_EQ(v, 4.0);
}

// Two reader threads, each with its own SystemInfo, keep calling pos while the main thread unbinds
// and reopens 200 times. Any result other than success or ERR_USDED2_LIB_NOT_LOADED counts as
// unexpected.
TEST_F(Usded2, ReadsOnOtherThreadsWhileUnbinding) {
    ASSERT_EQ(pi_usded2_open(si_.get(), 0), NO_ERROR);
    std::atomic<bool> stop{false};
    std::atomic<int32_t> unexpected{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 2; ++i) {
        readers.emplace_back([&] {
            auto si = std::make_unique<SystemInfo>();
            si->posInstrType = PI_KIND_USDED2;
            si->posInstrArg[0].set("X1");
            while (!stop.load()) {
                double v = 0.0;
                const int32_t err = pi_usded2_pos(si.get(), &v);
                // The counter is atomic because both readers may increment it at the same time.
                if (err != NO_ERROR && err != ERR_USDED2_LIB_NOT_LOADED) ++unexpected;
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(pi_usded2_unbind(), NO_ERROR);
        ASSERT_EQ(pi_usded2_open(si_.get(), 0), NO_ERROR);
    }
    // Stopping the readers and joining them before the final check means no increment can arrive
    // after the count is read.
    stop = true;
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(unexpected.load(), 0);
}

// The control's first readPos opens the driver and stores the reading, 20.0, as piZeroOffset, so
// that reading comes back as 0. A later 18.5 then gives 18.5 − 20.0 = −1.5 mm, which is −1500 in
// micrometres.
TEST_F(Usded2, TheControlZeroesAtStart) {
    preset("position", "20.0");
    double v = 1.0;
    ASSERT_EQ(pi_dmiCtrl_readPos(si_.get(), PI_UNIT_MILLIMETRE, &v), NO_ERROR) << messages_.text();
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(si_->posInstr.piZeroOffset, 20.0);
    preset("position", "18.5");
    ASSERT_EQ(pi_dmiCtrl_readPos(si_.get(), PI_UNIT_MICROMETRE, &v), NO_ERROR);
    EXPECT_DOUBLE_EQ(v, -1500.0);

    sim_.inject_fault("ED2GetPosition1", 5, 1);
    messages_.clear();
    EXPECT_EQ(pi_dmiCtrl_readPos(si_.get(), PI_UNIT_MILLIMETRE, &v), ERR_POS_INSTR_COMM);
    // A result of 0 from find means the text begins with the driver's message, followed directly
    // by the control's.
    EXPECT_EQ(messages_.text().find("pi_usded2_pos() failedpi_dmiCtrl::readPosUsded2 - Error calling "
                                    "pi_usded2_pos: ERR_POS_INSTR_COMM\n"),
              0u)
        << messages_.text();

    // A failing open reaches the control as ERR_CANT_ACCESS_USDED2.
    sb_release(si_.get());
    // Releasing and resetting the calibration returns the control to an unopened state, so the
    // next readPos goes through the open again.
    sb_resetCal(si_.get());
    si_->posInstrType = PI_KIND_USDED2;
    si_->posInstrArg[0].set("USDED2_3");
    sim_.inject_fault("InitializeSEI", 5, 1);
    messages_.clear();
    EXPECT_EQ(pi_dmiCtrl_readPos(si_.get(), PI_UNIT_MILLIMETRE, &v), ERR_CANT_ACCESS_USDED2);
    EXPECT_EQ(messages_.text().find("InitializeSEI() failed\npi_dmiCtrl::initUsded2 - Error calling pi_usded2_open: "
                                    "ERR_POS_INSTR_COMM\npi_dmiCtrl_initDmi: ERR_CANT_ACCESS_USDED2\n"),
              0u)
        << messages_.text();
}

}  // namespace
