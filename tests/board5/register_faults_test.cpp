// Failing register accesses at each step of the board-5 register layer, and
// initialisations that fail and are followed by one that succeeds.
#include <cerrno>
#include <functional>

#include "board5_fixture.h"

namespace board5_test {
namespace {

// The faults follow the order of the writes in antaresHwInit: open, clear of offset 0, clear of
// offset 1, the second and third writes to offset 1 (stack and ground clears), the second write to
// offset 0 (over-current clear), then the DAC high byte at 15 and the light low byte at 12. Each
// failure must print exactly its one line, return NOT_INIT, close the board and reset the handle
// to −1.
TEST_F(Board5, AFailedInitialisationClosesTheBoardAndTheNextOneSucceeds) {
    const struct {
        const char* line;
        std::function<void(kelm::sim::Board5Model&)> fault;
    } steps[] = {
        {"antaresHwInit: rtio_open failed\n", [](auto& m) { m.refuse_open(ENOENT); }},
        {"antaresHwInit: motorControl init failed\n", [](auto& m) { m.fail_access(RegAccess::write, 0, 1, EIO); }},
        {"antaresHwInit: rampControl init failed\n", [](auto& m) { m.fail_access(RegAccess::write, 1, 1, EIO); }},
        {"antaresHwInit: antaresClearStackFault failed\n",
         [](auto& m) { m.fail_access(RegAccess::write, 1, 2, EIO); }},
        {"antaresHwInit: antaresClearGroundFault failed\n",
         [](auto& m) { m.fail_access(RegAccess::write, 1, 3, EIO); }},
        {"antaresHwInit: antaresZoomClearOC failed\n", [](auto& m) { m.fail_access(RegAccess::write, 0, 2, EIO); }},
        {"antaresHwInit: antaresWritePztDac failed\n", [](auto& m) { m.fail_access(RegAccess::write, 15, 1, EIO); }},
        {"antaresHwInit: antaresWriteLLC failed\n", [](auto& m) { m.fail_access(RegAccess::write, 12, 1, EIO); }},
    };
    for (const auto& step : steps) {
        step.fault(model_);
        // The layer prints its failure lines to stdout, so stdout is captured to compare them.
        testing::internal::CaptureStdout();
        EXPECT_EQ(antaresHwInit(), ANTARES_NOT_INIT) << step.line;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), step.line);
        EXPECT_FALSE(model_.board()->is_open()) << step.line;
        const AntaresState s = antares_state_snapshot();
        EXPECT_FALSE(s.initialised) << step.line;
        EXPECT_EQ(s.handle, -1) << step.line;
        int32_t v = 0;
        EXPECT_EQ(antaresReadBoardType(&v), ANTARES_NOT_INIT);
        // The rows have no init() call. This successful init and the antaresHwDone after it hand
        // the next row a closed board.
        EXPECT_EQ(antaresHwInit(), ANTARES_OK) << step.line;  // the board opens again
        EXPECT_EQ(antaresHwDone(), ANTARES_OK);
    }
}

// In every case shutdown returns NOT_INIT, yet it still closes the board and clears initialised.
// The failures are the first bit-off write to offset 1, the light's high byte at 13, and the close
// itself.
TEST_F(Board5, AShutdownClosesTheBoardOnEveryPath) {
    const struct {
        const char* line;
        std::function<void(kelm::sim::Board5Model&)> fault;
    } cases[] = {
        {"antaresHwDone: antaresPztPower(0) failed\n", [](auto& m) { m.fail_access(RegAccess::write, 1, 1, EIO); }},
        {"antaresHwDone: antaresWriteLLC(0) failed\n", [](auto& m) { m.fail_access(RegAccess::write, 13, 1, EIO); }},
        {"antaresHwDone: rtio_close failed\n", [](auto& m) { m.board()->fail_close(EIO); }},
    };
    for (const auto& c : cases) {
        init();
        c.fault(model_);
        testing::internal::CaptureStdout();
        EXPECT_EQ(antaresHwDone(), ANTARES_NOT_INIT) << c.line;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        EXPECT_FALSE(model_.board()->is_open()) << c.line;
        EXPECT_FALSE(antares_state_snapshot().initialised);
        EXPECT_EQ(antaresHwInit(), ANTARES_OK) << c.line;
    }
}

// Each row fails one access at a named step and expects ANTARES_ACCESS_FAILED, which the entry
// point prints as 512. The five power-on writes to offset 1 are, in order, 0x08, 0x20, 0x40, 0x44
// and 0x54. The "status A" row fails the last of the six flag reads.
TEST_F(Board5, AFailedRegisterAccessAtEachStepGives512) {
    // There are two points so that the second word's low byte, at offset 18, is written and can
    // fail partway through the load.
    const uint16_t points[2] = {1, 2};
    const struct {
        const char* what;
        RegAccess access;
        uint32_t offset, nth;
        std::function<int32_t()> call;
    } cases[] = {
        {"zoom drive bits", RegAccess::write, 0, 1, [] { return antaresZoomCtrl(1); }},
        {"zoom status read", RegAccess::read, 0, 2, [] { return antaresZoomCtrl(1); }},
        {"shutter", RegAccess::write, 0, 1, [] { return antaresShutter(1); }},
        {"stack clear", RegAccess::write, 1, 1, [] { return antaresClearStackFault(); }},
        {"PZT power: stack clear", RegAccess::write, 1, 1, [] { return antaresPztPower(1); }},
        {"PZT power: ground clear", RegAccess::write, 1, 2, [] { return antaresPztPower(1); }},
        {"PZT power: high voltage", RegAccess::write, 1, 3, [] { return antaresPztPower(1); }},
        {"PZT power: bit 2", RegAccess::write, 1, 4, [] { return antaresPztPower(1); }},
        {"PZT power: bit 4", RegAccess::write, 1, 5, [] { return antaresPztPower(1); }},
        {"DAC low byte", RegAccess::write, 14, 1, [] { return antaresWritePztDac(5); }},
        {"DAC high byte", RegAccess::write, 15, 1, [] { return antaresWritePztDac(5); }},
        {"light high byte", RegAccess::write, 13, 1, [] { return antaresWriteLLC(5); }},
        {"ramp page high byte", RegAccess::write, 11, 1, [&] { return antaresRampLoad(0, 1.0, 2, 0, points); }},
        {"ramp word low byte", RegAccess::write, 18, 1, [&] { return antaresRampLoad(0, 1.0, 2, 0, points); }},
        {"ramp flags: status A", RegAccess::read, 0, 2, [] {
             uint16_t f = 0;
             return antaresReadRampFlags(&f);
         }},
        {"board versions", RegAccess::read, 12, 1, [] {
             int32_t a = 0, b = 0;
             return antaresReadBoardVersions(&a, &b);
         }},
    };
    for (const auto& c : cases) {
        // Each row starts from a fresh init(), so each armed fault meets the call's own accesses.
        init();
        model_.fail_access(c.access, c.offset, c.nth, EIO);
        EXPECT_EQ(c.call(), ANTARES_ACCESS_FAILED) << c.what;
    }
}

// The ramp start: each of its writes, its flag reads and its pulse.
TEST_F(Board5, AFailedAccessInARampStartGives512AndNoPulse) {
    // The rows fail each of the six address and rate writes, the first read of offset 1, the
    // second read of offset 0, and the pulse (the first write to offset 1 after arming). In every
    // case no ramp starts and the DAC code stays known. This shows the code is marked unknown only
    // after a successful pulse.
    const struct {
        RegAccess access;
        uint32_t offset, nth;
    } cases[] = {
        {RegAccess::write, 2, 1}, {RegAccess::write, 3, 1}, {RegAccess::write, 6, 1}, {RegAccess::write, 7, 1},
        {RegAccess::write, 8, 1}, {RegAccess::write, 9, 1}, {RegAccess::read, 1, 1},  {RegAccess::read, 0, 2},
        {RegAccess::write, 1, 1},
    };
    for (const auto& c : cases) {
        init();
        ASSERT_EQ(antaresPztPower(1), ANTARES_OK);
        const uint16_t point = 0;
        ASSERT_EQ(antaresRampLoad(0, 1.0, 1, 0, &point), ANTARES_OK);
        model_.fail_access(c.access, c.offset, c.nth, EIO);
        EXPECT_EQ(antaresRampStart(0), ANTARES_ACCESS_FAILED) << c.offset;
        EXPECT_EQ(model_.state().rampStarts, 0) << c.offset;
        EXPECT_TRUE(antares_state_snapshot().pztDacValid) << c.offset;
    }
    init();
    ASSERT_EQ(antaresPztPower(1), ANTARES_OK);
    const uint16_t point = 0;
    ASSERT_EQ(antaresRampLoad(0, 1.0, 1, 0, &point), ANTARES_OK);
    model_.fail_access(RegAccess::write, 1, 1, EIO);
    // The entry point turns the layer's failure into ERR_HW_FAIL and prints the layer's code.
    EXPECT_EQ(antares_ramp_start(info_.get(), 0), ERR_HW_FAIL);
    EXPECT_NE(messages_.text().find("antares_ramp_start: antaresRampStart returned 512\n"), std::string::npos);
}

// After a ramp the DAC code is unknown, so antaresRampPztDac reads back the address (offset 5,
// then 4) and then the word (16, then 17). A failure at any of these reads writes no DAC code.
TEST_F(Board5, AFailedDacReadAfterARampWritesNothing) {
    init();
    ASSERT_EQ(antaresPztPower(1), ANTARES_OK);
    const uint16_t point = 300;
    ASSERT_EQ(antaresRampLoad(0, 1.0, 1, 0, &point), ANTARES_OK);
    ASSERT_EQ(antaresRampStart(0), ANTARES_OK);
    for (const uint32_t offset : {5u, 4u, 16u, 17u}) {  // address high, low; word low, high
        model_.fail_access(RegAccess::read, offset, 1, EIO);
        const size_t before = model_.dac_writes().size();
        EXPECT_EQ(antaresRampPztDac(ANTARES_DAC_CODE_REST), ANTARES_ACCESS_FAILED) << offset;
        EXPECT_EQ(antaresPztPower(0), ANTARES_OK) << offset;  // the next one works
        // For point p the DAC reads back as p − 7692, as in the running-ramp test. Walking from
        // 300 − 7692 down to −8192 inclusive gives this count.
        EXPECT_EQ(dac_writes_since(before).size(), size_t(300 - 7692 + 8192 + 1)) << offset;
        ASSERT_EQ(antaresPztPower(1), ANTARES_OK);
        // Power and the ramp are restored, so the next offset again finds the DAC code unknown.
        ASSERT_EQ(antaresRampStart(0), ANTARES_OK);
    }
}

}  // namespace
}  // namespace board5_test
