// The serial port layer against the echo simulator on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <string_view>
#include <thread>

#include "errors/err_codes.h"
#include "platform/line_clock.h"
#include "platform/serial_device.h"
#include "seriallink/sio.h"
#include "seriallink/sio_exchange.h"
#include "seriallink/sio_port.h"
#include "sim/serial/serial_simulator.h"
#include "support/test_support.h"

namespace {

using kelm::sim::EchoDevice;
using kelm::sim::SerialSimulator;
using testing_support::CaptureMessages;

// Serial time runs on a line clock, so every time-out and every pause of
// the simulator takes exactly its length, whatever the machine's load.
constexpr sio_timeouts_t k_quick{20, 0, 500, 0, 1000};

class SioEcho : public ::testing::Test {
protected:
    // The simulator is a member built before SetUp, so its device path is ready to open here.
    void SetUp() override {
        ASSERT_EQ(sio_open(sim.device_path().c_str(), &port), NO_ERROR);
        ASSERT_EQ(sio_init(port, nullptr), NO_ERROR);
        ASSERT_EQ(sio_set_timeouts(port, &k_quick), NO_ERROR);
        port_copy_ = port;
    }
    void TearDown() override {
        // A test that closed the port itself leaves it at SIO_INVALID_HANDLE and skips this check.
        if (port != SIO_INVALID_HANDLE) {
            EXPECT_EQ(sio_close(&port), NO_ERROR);
        }
    }

    // Reads `count` bytes; returns the bytes and the serial time taken.
    std::string read(int32_t count, int32_t& result, uint64_t& elapsed_ms) {
        std::string buf(static_cast<size_t>(count), '\0');
        int32_t got = -1;
        // plat::serial_time_ms runs on the line clock, so the elapsed time is exact and the tests
        // can compare it with ==.
        const uint64_t start = plat::serial_time_ms();
        result = sio_read_data(port, buf.data(), count, &got);
        elapsed_ms = plat::serial_time_ms() - start;
        // Only the `got` bytes that arrived are kept; a timed-out read returns what came before
        // the time-out.
        buf.resize(static_cast<size_t>(got));
        return buf;
    }

    // The configuration the layer gave the device (a pseudo-terminal keeps
    // no framing of its own to look at).
    plat::SerialConfig config() {
        plat::SerialConfig c;
        // Looks up the layer's record for the handle; the expectation fails if the handle is
        // unknown or get_config does not return 0.
        auto p = kelm::sio_detail::find_port(port);
        EXPECT_TRUE(p && p->device->get_config(c) == 0);
        return c;
    }

    void send(std::string_view text) {
        int32_t sent = -1;
        ASSERT_EQ(sio_send_data(port, text.data(), static_cast<int32_t>(text.size()), &sent), 0);
        EXPECT_EQ(sent, static_cast<int32_t>(text.size()));
    }

    // Declared first, so the line clock is built before the simulator and destroyed after it.
    plat::ScopedLineClock line;
    SerialSimulator sim{std::make_unique<EchoDevice>()};
    sio_handle_t port = SIO_INVALID_HANDLE;
    // The handle as the fixture opened it, for threads that must not read
    // `port` while the test closes it.
    sio_handle_t port_copy_ = SIO_INVALID_HANDLE;
};

TEST_F(SioEcho, ExactCountsGoOutAndComeBack) {
    ASSERT_EQ(sio_xonxoff_off(port), NO_ERROR) << "XON and XOFF are data now";
    // The ten bytes hold a NUL, so the string is given its length.
    send(std::string("hello\r\n\x11\x13\x00\xff", 10));
    int32_t result = -1;
    uint64_t ms = 0;
    EXPECT_EQ(read(10, result, ms), std::string("hello\r\n\x11\x13\x00\xff", 10)) << "binary, untranslated";
    EXPECT_EQ(result, 0);
    // The simulator got every byte unchanged, so none was taken as flow control on the way out.
    EXPECT_EQ(sim.received(), std::string("hello\r\n\x11\x13\x00\xff", 10));
}

TEST_F(SioEcho, SilentPeerTimesOutAfterTheReadTotal) {
    sim.set_silent(true);
    send("abc");
    int32_t result = -1;
    uint64_t ms = 0;
    EXPECT_EQ(read(3, result, ms), "");
    EXPECT_EQ(result, 1);
    // Result 1 is the time-out, reached after the whole 500 ms read total of k_quick.
    EXPECT_EQ(ms, 500u);
}

TEST_F(SioEcho, SlowByteEndsTheReadAfterTheIntervalTimeout) {
    // Only the 20 ms interval limit applies; there is no read total.
    const sio_timeouts_t no_total{20, 0, 0, 0, 0};
    ASSERT_EQ(sio_set_timeouts(port, &no_total), NO_ERROR);
    sim.set_byte_gap_ms(21);  // just beyond the interval
    send("xyz");
    int32_t result = -1;
    uint64_t ms = 0;
    // Only "x": the read did not wait for the slow byte.
    EXPECT_EQ(read(3, result, ms), "x");
    EXPECT_EQ(result, 1);
    // The read ended after 20 ms with no second byte.
    EXPECT_EQ(ms, 20u);
    // Drains "y" and "z", which are still on their way, so the next read starts clean.
    EXPECT_EQ(sio_clear_buffer(port), 0) << "the rest of the slow reply";
    sim.set_byte_gap_ms(19);  // within the interval
    send("xyz");
    EXPECT_EQ(read(3, result, ms), "xyz");
    EXPECT_EQ(result, 0);
    // Bytes 19 ms apart: two gaps, 2 × 19 = 38 ms, each within the 20 ms interval.
    EXPECT_EQ(ms, 38u);
}

TEST_F(SioEcho, LateReplyWithinTheTotalIsRead) {
    sim.set_reply_delay_ms(499);
    send("late");
    int32_t result = -1;
    uint64_t ms = 0;
    EXPECT_EQ(read(4, result, ms), "late");
    EXPECT_EQ(result, 0);
    // 499 ms is within the 500 ms total, so the read succeeds just in time.
    EXPECT_EQ(ms, 499u);
}

TEST_F(SioEcho, CutAndCorruptRepliesReachTheReader) {
    sim.cut_replies(1, 2);
    send("abcd");
    int32_t result = -1;
    uint64_t ms = 0;
    EXPECT_EQ(read(4, result, ms), "ab");
    // A reply cut short leaves the read waiting for the rest, so it ends in a time-out.
    EXPECT_EQ(result, 1);
    sim.corrupt_replies(1);
    send("ab");
    // The last byte arrives with its bits inverted; the count is still complete, so the result is
    // 0.
    EXPECT_EQ(read(2, result, ms), std::string("a") + static_cast<char>(~'b'));
    EXPECT_EQ(result, 0);
}

TEST_F(SioEcho, BytesWaitingAreCountedAndClearBufferDrainsThem) {
    sim.send_unsolicited("12345");
    int32_t count = 0;
    ASSERT_EQ(sio_inq_count(port, &count), 0);
    // The count sees bytes the device sent unasked, with no read first.
    EXPECT_EQ(count, 5) << "counted as soon as they are sent";
    EXPECT_EQ(sio_clear_buffer(port), 0);
    EXPECT_EQ(sio_inq_count(port, &count), 0);
    EXPECT_EQ(count, 0);
    sio_timeouts_t kept{};
    ASSERT_EQ(sio_get_timeouts(port, &kept), NO_ERROR);
    // The clear changes the time-outs while it drains, and this shows they are put back.
    EXPECT_EQ(kept.read_total_constant, k_quick.read_total_constant) << "time-outs restored";
}

TEST_F(SioEcho, ClearBufferReturnsOnlyWhenTheLineIsQuiet) {
    // The device sends eight bytes 10 ms apart, well within the 100 ms of
    // quiet the drain waits for: the drain must outlast all of them.
    sim.set_byte_gap_ms(10);
    sim.send_later(0, "********");
    const sio_timeouts_t patient{0, 0, 5000, 0, 1000};
    char first = 0;
    int32_t got = 0;
    // Waits for the first star so the drain begins while the device is still sending.
    ASSERT_EQ(sio_read_data_within(port, &first, 1, &got, &patient), 0) << "the device has started";
    const uint64_t started = plat::serial_time_ms();
    EXPECT_EQ(sio_clear_buffer(port), 0);
    EXPECT_FALSE(sim.output_pending()) << "returned while the device was still sending";
    // The first star was already read; the other seven come 10 ms apart (70 ms), then the drain
    // waits 100 ms of quiet: 170 ms.
    EXPECT_EQ(plat::serial_time_ms() - started, 7u * 10u + 100u) << "the last byte, then 100 ms of quiet";
    int32_t count = -1;
    EXPECT_EQ(sio_inq_count(port, &count), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(SioEcho, ReadWithinItsOwnTimeoutsLeavesThePortsAlone) {
    sim.set_silent(true);
    send("abc");
    const sio_timeouts_t once{0, 0, 10, 0, 0};
    char buf[3];
    int32_t got = -1;
    EXPECT_EQ(sio_read_data_within(port, buf, 3, &got, &once), 1);
    EXPECT_EQ(got, 0);
    sio_timeouts_t kept{};
    ASSERT_EQ(sio_get_timeouts(port, &kept), NO_ERROR);
    // The 10 ms time-outs applied to that one read only; the port still has 500 ms.
    EXPECT_EQ(kept.read_total_constant, k_quick.read_total_constant);
    // A null set of time-outs fails with 1, as does an invalid handle.
    EXPECT_EQ(sio_read_data_within(port, buf, 3, &got, nullptr), 1);
    EXPECT_EQ(sio_read_data_within(SIO_INVALID_HANDLE, buf, 3, &got, &once), 1);
}

// Two threads exchange messages on one port, each holding the port for its
// exchange, while a third polls it as the device table does: every thread
// gets its own echo back.
TEST_F(SioEcho, TwoThreadsShareOnePortExchangeByExchange) {
    // A 100 ms interval and 5000 ms totals, so neither thread times out while the other holds the
    // port.
    const sio_timeouts_t patient{100, 0, 5000, 0, 5000};
    ASSERT_EQ(sio_set_timeouts(port, &patient), NO_ERROR);
    std::atomic<bool> done{false};
    auto talk = [&](char tag, int& mixed) {
        for (int i = 0; i < 40; ++i) {
            // Held for one send and its read, so the other thread cannot slip its bytes in
            // between.
            const kelm::SioExchange held(port);
            // The tag and digit tell each thread's messages apart, so an echo that went to the
            // wrong thread counts as mixed.
            const char message[3] = {tag, static_cast<char>('0' + i % 10), '!'};
            char answer[3] = {};
            int32_t n = 0;
            if (sio_send_data(port, message, 3, &n) != 0 || sio_read_data(port, answer, 3, &n) != 0 ||
                std::string_view(answer, 3) != std::string_view(message, 3)) {
                ++mixed;
            }
        }
    };
    int mixed_a = 0;
    int mixed_b = 0;
    // The poller looks once a millisecond of line time, and whenever the
    // line changes.
    std::thread poller([&] {
        while (!done) {
            int32_t count = 0;
            sio_inq_count(port, &count);
            (void)sio_has_input(port);
            // Pauses 1 ms of line time, or less when the predicate finds `done` set.
            line.clock().pause_ms(1, [&] { return done.load(); });
        }
    });
    // Every thread that uses the line takes part in its clock.
    std::thread a = plat::start_participant_thread([&] { talk('a', mixed_a); });
    std::thread b = plat::start_participant_thread([&] { talk('b', mixed_b); });
    {
        // The joins block outside the line clock; this guard is held across them so the other
        // threads' line time can move.
        const plat::LineOutsideWait joining;
        a.join();
        b.join();
        done = true;
        // Wakes the poller from its pause so it sees `done` at once.
        line.clock().notify();
        poller.join();
    }
    EXPECT_EQ(mixed_a, 0);
    EXPECT_EQ(mixed_b, 0);
    // Two threads × 40 exchanges × 3 bytes = 240 bytes.
    EXPECT_EQ(sim.received().size(), 240u);
}

// Closing waits for a read in progress on another thread; the closed
// handle stays dead, also once the port is opened again.
TEST_F(SioEcho, CloseWaitsForAReadInProgressAndTheOldHandleStaysDead) {
    sim.set_silent(true);
    const sio_timeouts_t slow{0, 0, 200, 0, 1000};
    ASSERT_EQ(sio_set_timeouts(port, &slow), NO_ERROR);
    std::atomic<int32_t> read_result{-1};
    std::thread reader = plat::start_participant_thread([&] {
        char buf[4];
        int32_t got = 0;
        // Reads through the copy, because the main thread resets `port` when it closes it.
        read_result = sio_read_data(port_copy_, buf, 4, &got);
    });
    const sio_handle_t old = port;
    {
        // The close waits for the reader, whose time-out needs the time to
        // move.
        const plat::LineOutsideWait closing;
        EXPECT_EQ(sio_close(&port), NO_ERROR);
        reader.join();
    }
    // With the peer silent, the read ends in failure either way.
    EXPECT_EQ(read_result.load(), 1) << "timed out, or found the port closed";
    ASSERT_EQ(sio_open(sim.device_path().c_str(), &port), NO_ERROR);
    // Opening again gives a new handle value, so the old one cannot be mistaken for it.
    EXPECT_NE(port, old);
    char byte = 'x';
    int32_t n = 0;
    sim.clear_received();
    EXPECT_EQ(sio_send_data(old, &byte, 1, &n), 1) << "the old handle does not reach the new port";
    EXPECT_EQ(sio_close(&port), NO_ERROR);
    // The old handle's send reached nothing.
    EXPECT_EQ(sim.received(), "");
}

TEST_F(SioEcho, SecondOpenOfTheSamePortIsRefused) {
    // Starts with a value other than SIO_INVALID_HANDLE, so the reset after the refused open
    // shows.
    sio_handle_t second = 12345;
    EXPECT_EQ(sio_open(sim.device_path().c_str(), &second), ERR_CANT_OPEN_SERIAL);
    EXPECT_EQ(second, SIO_INVALID_HANDLE);
    ASSERT_EQ(sio_close(&port), NO_ERROR);
    EXPECT_EQ(port, SIO_INVALID_HANDLE);
    ASSERT_EQ(sio_open(sim.device_path().c_str(), &second), NO_ERROR);
    EXPECT_EQ(sio_close(&second), NO_ERROR);
}

TEST_F(SioEcho, SettingsStringConfiguresTheLine) {
    // The fields are baud, data bits, a parity code and stop bits; parity code 0 gives no parity
    // and no parity check.
    ASSERT_EQ(sio_init(port, "38400,8,0,1"), NO_ERROR);
    auto line = sim.line_state();
    EXPECT_EQ(line.baud, 38400u);
    EXPECT_TRUE(line.xon_xoff);
    EXPECT_TRUE(line.raw);
    auto c = config();
    EXPECT_EQ(c.data_bits, 8);
    EXPECT_EQ(c.parity, plat::Parity::none);
    EXPECT_FALSE(c.parity_check);
    EXPECT_EQ(c.stop_bits, plat::StopBits::one);
    EXPECT_FALSE(c.cts_out_flow);
    EXPECT_EQ(c.xon_limit, 100);
    EXPECT_EQ(c.xoff_limit, 3996);
    EXPECT_EQ(c.dtr, plat::DtrControl::enable);

    // A parity code of 2 gives even parity with checking, and the last argument, 0, gives CTS flow
    // control instead of XON/XOFF.
    ASSERT_EQ(sio_init(port, "9600,7,2,1.5", 0), NO_ERROR);
    line = sim.line_state();
    EXPECT_EQ(line.baud, 9600u);
    EXPECT_FALSE(line.xon_xoff);
    c = config();
    EXPECT_EQ(c.data_bits, 7);
    EXPECT_EQ(c.parity, plat::Parity::even);
    EXPECT_TRUE(c.parity_check);
    EXPECT_EQ(c.stop_bits, plat::StopBits::one_and_half);
    EXPECT_TRUE(c.cts_out_flow) << "flow-control flag 0 means CTS flow control";
    EXPECT_TRUE(c.abort_on_error);
}

TEST_F(SioEcho, SingleSettersChangeOnlyTheirPart) {
    ASSERT_EQ(sio_set_baud(port, 115200), NO_ERROR);
    // A parity code of 1 gives odd parity, with checking.
    ASSERT_EQ(sio_set_parity(port, 1), NO_ERROR);
    ASSERT_EQ(sio_set_bytesize(port, 6), NO_ERROR);
    ASSERT_EQ(sio_xonxoff_off(port), NO_ERROR);
    EXPECT_EQ(sim.line_state().baud, 115200u);
    EXPECT_FALSE(sim.line_state().xon_xoff);
    const auto c = config();
    EXPECT_EQ(c.parity, plat::Parity::odd);
    EXPECT_TRUE(c.parity_check);
    EXPECT_EQ(c.data_bits, 6);
    EXPECT_EQ(sio_xonxoff_on(port), NO_ERROR);
    EXPECT_TRUE(sim.line_state().xon_xoff);
    // 12345 baud and 9 data bits are refused; the refused baud leaves 115200 in place.
    EXPECT_EQ(sio_set_baud(port, 12345), ERR_CANT_SET_SERIAL);
    EXPECT_EQ(sio_set_bytesize(port, 9), ERR_CANT_SET_SERIAL);
    EXPECT_EQ(sim.line_state().baud, 115200u);
}

TEST_F(SioEcho, ReadTimeoutInWholeSeconds) {
    ASSERT_EQ(sio_set_read_timeout(port, 10), NO_ERROR);
    int32_t seconds = 0;
    // The read time-out goes in and out in whole seconds; setting it changes no other time-out.
    EXPECT_EQ(sio_get_read_timeout(port, &seconds), NO_ERROR);
    EXPECT_EQ(seconds, 10);
    sio_timeouts_t t{};
    ASSERT_EQ(sio_get_timeouts(port, &t), NO_ERROR);
    EXPECT_EQ(t.read_interval, k_quick.read_interval) << "other time-outs kept";
}

TEST_F(SioEcho, FileOpenModeIsIgnoredAndDefaultsApplied) {
    ASSERT_EQ(sio_set_baud(port, 38400), NO_ERROR);
    CaptureMessages messages;
    // A file open mode is reported and ignored, and the defaults replace the 38400 set above.
    EXPECT_EQ(sio_init(port, "r+"), NO_ERROR);
    EXPECT_EQ(messages.text(), "Com Settings Parameter: r+ is ignored.\n");
    EXPECT_EQ(sim.line_state().baud, 9600u);
    sio_timeouts_t t{};
    ASSERT_EQ(sio_get_timeouts(port, &t), NO_ERROR);
    EXPECT_EQ(t.read_total_constant, 2000u);
    EXPECT_EQ(t.read_interval, 100u);
    EXPECT_EQ(t.write_total_constant, 1000u);
}

TEST_F(SioEcho, BadSettingsStringIsReportedAndChangesNothing) {
    CaptureMessages messages;
    // Two fields are too few. A parity letter instead of a number is out of range; both give the
    // same message.
    EXPECT_EQ(sio_init(port, "38400,8"), ERR_INVALID_PARAM);
    EXPECT_EQ(messages.text(), "Com Settings Parameter: 38400,8 is Invalid.\n");
    messages.clear();
    EXPECT_EQ(sio_init(port, "9600,8,N,1"), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(messages.text(), "Com Settings Parameter: 9600,8,N,1 is Invalid.\n");
}

TEST_F(SioEcho, PortNameBoundBySimulatorOpensIt) {
    ASSERT_EQ(sio_close(&port), NO_ERROR);
    // Lets the name open the simulator's device, as a real port name would.
    sim.bind_port_name("COM7");
    ASSERT_EQ(sio_open("COM7", &port), NO_ERROR);
    send("via COM7");
    // Waits up to 1000 ms until the device has 8 bytes.
    EXPECT_TRUE(sim.wait_received(8, 1000));
}

TEST(Sio, ClosedOrInvalidHandlesAreRefused) {
    CaptureMessages messages;
    sio_handle_t none = SIO_INVALID_HANDLE;
    int32_t n = 7;
    char byte = 0;
    EXPECT_EQ(sio_init(none, nullptr), ERR_SERIAL_NOT_OPEN);
    // With no settings string, the message names an empty one.
    EXPECT_EQ(messages.text(), "Com Settings Parameter:  is Invalid.\n");
    EXPECT_EQ(sio_set_baud(none, 9600), ERR_SERIAL_NOT_OPEN);
    EXPECT_EQ(sio_set_parity(none, 0), ERR_SERIAL_NOT_OPEN);
    EXPECT_EQ(sio_set_bytesize(none, 8), ERR_SERIAL_NOT_OPEN);
    EXPECT_EQ(sio_xonxoff_on(none), ERR_SERIAL_NOT_OPEN);
    EXPECT_EQ(sio_xonxoff_off(none), ERR_SERIAL_NOT_OPEN);
    EXPECT_EQ(sio_get_read_timeout(none, &n), ERR_SERIAL_NOT_OPEN);
    // The out-parameter is reset to 0 even though the call fails.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(sio_set_read_timeout(none, 1), ERR_SERIAL_NOT_OPEN);
    EXPECT_EQ(sio_clear_buffer(none), ERR_SERIAL_NOT_OPEN);
    EXPECT_EQ(sio_close(&none), ERR_SERIAL_NOT_OPEN);
    // The data calls report failure as 1, not as an error code.
    EXPECT_EQ(sio_send_data(none, &byte, 1, &n), 1);
    EXPECT_EQ(sio_read_data(none, &byte, 1, &n), 1);
    n = 7;
    EXPECT_EQ(sio_inq_count(none, &n), 1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(sio_inq_count(424242, &n), 1) << "a handle never issued";
}

TEST(Sio, MissingDeviceCannotBeOpenedAndAFileIsNoLine) {
    sio_handle_t h = 5;
    EXPECT_EQ(sio_open("/nonexistent/tty", &h), ERR_CANT_OPEN_SERIAL);
    EXPECT_EQ(h, SIO_INVALID_HANDLE);
    testing_support::TempDir dir;
    testing_support::write_file(dir.file("plain"), "x");
    // A plain file opens, but it cannot be set as a serial line; a handle is still issued, and it
    // must be closed.
    EXPECT_EQ(sio_open(dir.file("plain").c_str(), &h), ERR_CANT_SET_SERIAL);
    ASSERT_NE(h, SIO_INVALID_HANDLE) << "the handle stays open";
    CaptureMessages messages;
    // Reading back the line settings fails on the file, yet the close succeeds.
    EXPECT_EQ(sio_init(h, nullptr), ERR_CANT_GET_SERIAL);
    EXPECT_EQ(sio_close(&h), NO_ERROR);
}

}  // namespace
