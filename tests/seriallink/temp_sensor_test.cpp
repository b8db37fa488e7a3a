// The temperature controller link end to end against its simulator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "errors/err_codes.h"
#include "platform/clock.h"
#include "platform/line_clock.h"
#include "platform/serial_device.h"
#include "seriallink/temp_comm.h"
#include "sim/serial/model_simulator.h"
#include "sim/tempsensor/temp_controller_model.h"
#include "support/test_support.h"

namespace {

using kelm::sim::ReplyFault;
using kelm::sim::TempControllerState;
using testing_support::CaptureMessages;

// Fixture for the temperature controller link. SetUp opens the port on the simulator's device and
// TearDown must close it with NO_ERROR. Members are built in declaration order, so the line clock
// is in place before the simulator starts and is destroyed after it.
class TempSensor : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(temp_comm_open(&port, sim.device_path().c_str()), NO_ERROR); }
    void TearDown() override { EXPECT_EQ(temp_comm_close(&port), NO_ERROR); }

    // Zeroes the whole buffer, then copies the text without a terminator and passes both the text
    // length and the buffer's capacity. Read kinds return their answer in the same buffer, which
    // is why tests inspect `buffer` afterwards. The text must fit in the 64 bytes.
    int32_t write(std::string text, int32_t kind = TEMP_WRITE_PARAM) {
        std::memset(buffer, 0, sizeof buffer);
        std::memcpy(buffer, text.data(), text.size());
        return temp_comm_write(port, buffer, static_cast<int32_t>(text.size()), kind, sizeof buffer);
    }

    // Serial time on a line clock: silent devices cost no real time.
    plat::ScopedLineClock line_time;
    kelm::sim::ModelSimulator<kelm::sim::TempControllerModel> sim;
    sio_handle_t port = SIO_INVALID_HANDLE;
    // Zero-filled before each write, so an answer shorter than 64 bytes stays NUL-terminated for
    // EXPECT_STREQ.
    char buffer[64] = {};
};

// Checks only the baud rate and that XON/XOFF flow control is off.
TEST_F(TempSensor, OpensAt9600EvenParitySevenBits) {
    EXPECT_EQ(sim.serial().line_state().baud, 9600u);
    EXPECT_FALSE(sim.serial().line_state().xon_xoff);
}

TEST_F(TempSensor, WriteSendsTheFramedTextWithItsBlockCheck) {
    ASSERT_EQ(write("IM0002."), NO_ERROR);
    // The whole frame is compared. The next line checks that the final byte is the model's own
    // block check of the text, so the link and the model compute it the same way.
    EXPECT_EQ(sim.serial().received(), std::string("\x04" "0011\x02" "IM0002.\x03\x2B"));
    EXPECT_EQ(kelm::sim::TempControllerModel::bcc("IM0002."), 0x2B);
}

TEST_F(TempSensor, ReadGivesTheValueAfterTheMnemonic) {
    // Seeds the simulator's parameter table. A read request carries the prefix, the mnemonic and
    // one terminator byte, with no block check.
    sim.with_state([](TempControllerState& s) { s.values["SP"] = "0250."; });
    ASSERT_EQ(write("SP", TEMP_READ_PARAM), NO_ERROR);
    EXPECT_STREQ(buffer, "0250.");
    EXPECT_EQ(sim.serial().received(), std::string("\x04" "0011SP\x05"));
}

TEST_F(TempSensor, FaultsOfTheAnswerAreReported) {
    sim.with_state([](TempControllerState& s) { s.values["SP"] = "0250."; });
    struct Case {
        const char* name;
        std::function<void()> inject;
        int32_t error;
        const char* message;
    };
    // Each case injects one fault into the first reply and gives the exact error code and captured
    // text expected. An empty message means that failure prints nothing.
    const Case cases[] = {
        {"wrong BCC", [&] { sim.serial().fault_nth_reply(1, ReplyFault::corrupt_last()); }, ERR_TEMP_SENSOR_CHECKSUM,
         "temp_comm_read: checksums mismatched: sent=214 calc=41\n"},
        {"wrong echo", [&] { sim.with_state([](TempControllerState& s) { s.wrongEcho = 1; }); }, ERR_TEMP_SENSOR_READ,
         ""},
        {"unknown mnemonic", [&] { sim.with_state([](TempControllerState& s) { s.values.erase("SP"); }); },
         ERR_TEMP_SENSOR_COMM, "temp_comm_read: received EOT, respType=2\n"},
        {"stray byte", [&] { sim.serial().fault_nth_reply(1, ReplyFault::replace("Z")); }, ERR_TEMP_SENSOR_COMM,
         "temp_comm_read: received unknown response character 0x5a\n"},
        {"cut answer", [&] { sim.serial().fault_nth_reply(1, ReplyFault::cut(3)); }, ERR_TEMP_SENSOR_READ,
         "temp_comm_read: sio_read_data failed: SP\n"},
        {"silence", [&] { sim.serial().fault_nth_reply(1, ReplyFault::silence()); }, ERR_TEMP_SENSOR_TIMEOUT,
         "temp_comm_read: timeout on first byte, respType=2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops bytes left on the port by the previous case's faulted reply, so they are not read
        // as this case's answer.
        sio_clear_buffer(port);
        c.inject();
        CaptureMessages messages;
        EXPECT_EQ(write("SP", TEMP_READ_PARAM), c.error);
        EXPECT_EQ(messages.text(), c.message);
        // Restores SP after every case, because the "unknown mnemonic" case erased it.
        sim.with_state([](TempControllerState& s) { s.values["SP"] = "0250."; });
    }
}

// A NAK to a write makes the link poll the error status with "EE" and print every byte of that
// reply.
TEST_F(TempSensor, NakIsFollowedByTheErrorStatusPoll) {
    sim.with_state([](TempControllerState& s) {
        s.nakWrites = 1;
        s.errorStatus = "07";
    });
    CaptureMessages messages;
    EXPECT_EQ(write("IM0002."), ERR_TEMP_SENSOR_COMM);
    EXPECT_EQ(messages.text(),
              "temp_comm_read: received NAK\nchar: 0x2\nchar: 0x45\nchar: 0x45\nchar: 0x30\nchar: 0x37\nchar: 0x3\n");
    EXPECT_NE(sim.serial().received().find(std::string("\x04" "0011EE\x05")), std::string::npos);
    // This write succeeds only if the status reply's trailing block-check byte was consumed and
    // not left to be misread.
    EXPECT_EQ(write("IM0002."), NO_ERROR) << "the block check of the status was drained";
}

TEST_F(TempSensor, TextsBeyondTheLimitAreRefusedBeforeSending) {
    const std::string text(256, 'A');
    char big[300] = {};
    std::memcpy(big, text.data(), text.size());
    // A 256-byte text, an unknown kind 3 and an invalid handle are all handled without sending.
    // The invalid handle returns NO_ERROR. The empty `received()` below proves nothing reached the
    // line.
    EXPECT_EQ(temp_comm_write(port, big, 256, TEMP_WRITE_PARAM, sizeof big), ERR_TEMP_SENSOR_COMM);
    EXPECT_EQ(temp_comm_write(port, big, 2, 3, sizeof big), ERR_TEMP_SENSOR_COMM) << "unknown kind";
    EXPECT_EQ(temp_comm_write(SIO_INVALID_HANDLE, big, 2, TEMP_WRITE_PARAM, sizeof big), NO_ERROR);
    EXPECT_EQ(sim.serial().received(), "");
    // A value longer than the caller's buffer is refused, not overrun.
    sim.with_state([](TempControllerState& s) { s.values["SP"] = std::string(20, '9'); });
    char small[8] = {'S', 'P'};
    // The capacity is 8 and the value is 20 characters, so the read fails with
    // ERR_TEMP_SENSOR_READ.
    EXPECT_EQ(temp_comm_write(port, small, 2, TEMP_READ_PARAM, sizeof small), ERR_TEMP_SENSOR_READ);
}

TEST_F(TempSensor, SetupWritesItsSequenceThenWaits) {
    // The virtual clock counts the setup's wait without sleeping: four writes, then exactly 5 s.
    plat::VirtualClock clock;
    plat::ScopedClock use(clock);
    ASSERT_EQ(temp_sensor_setup(port), NO_ERROR);
    std::vector<std::string> writes;
    sim.with_state([&](TempControllerState& s) { writes = s.writes; });
    EXPECT_EQ(writes, (std::vector<std::string>{"IM0002.", "QD0002.", "Q10000.", "IM0000."}));
    EXPECT_EQ(clock.elapsed_us(), 5'000'000u);

    sim.with_state([](TempControllerState& s) {
        s.writes.clear();
        // The simulator NAKs writes, so setup returns after its first write, which leaves one
        // write recorded.
        s.nakWrites = 2;
    });
    CaptureMessages messages;
    EXPECT_EQ(temp_sensor_setup(port), ERR_TEMP_SENSOR_COMM);
    sim.with_state([&](TempControllerState& s) { writes = s.writes; });
    EXPECT_EQ(writes.size(), 1u) << "stops at the first failure";
}

TEST_F(TempSensor, SilentControllerTimesOutAfterTenSeconds) {
    sim.serial().set_silent(true);
    CaptureMessages messages;
    const uint64_t start = plat::serial_time_ms();
    EXPECT_EQ(write("IM0002."), ERR_TEMP_SENSOR_TIMEOUT);
    // On the line clock, a silent device costs exactly 10000 ms of serial time. The message shows
    // respType=1 for a write, where a read showed 2.
    EXPECT_EQ(plat::serial_time_ms() - start, 10000u);
    EXPECT_EQ(messages.text(), "temp_comm_read: timeout on first byte, respType=1\n");
}

}  // namespace
