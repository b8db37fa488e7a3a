// The serial simulator framework, driven through the serial port layer:
// line-oriented devices, output on the device's own schedule, faults aimed
// at one reply, and waits on the receive log.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "errors/err_codes.h"
#include "platform/line_clock.h"
#include "seriallink/sio.h"
#include "sim/serial/serial_simulator.h"

namespace {

using kelm::sim::DeviceOutput;
using kelm::sim::LineDevice;
using kelm::sim::ReplyFault;
using kelm::sim::SerialSimulator;

// "ID?" answers "DEV1", "SET=x" stores x and answers "OK", "GO" answers
// "OK" and reports "DONE" 50 ms later; every tick sends "T<n>".
class TestDevice final : public LineDevice {
public:
    explicit TestDevice(bool echo = false) : LineDevice("\r", echo) {}

    void tick(DeviceOutput& out) override {
        std::string report = "T";
        report.append(std::to_string(++ticks_)).append("\r");
        out.send(std::move(report));
    }

private:
    std::string answer(std::string_view line, DeviceOutput& out) override {
        if (line == "ID?\r") return "DEV1\r";
        if (line.starts_with("SET=")) {
            value_ = std::string(line.substr(4, line.size() - 5));
            return "OK\r";
        }
        if (line == "GO\r") {
            out.send_later(50, "DONE\r");
            return "OK\r";
        }
        return "";
    }
    std::string value_;
    int ticks_ = 0;
};

// A device whose lines end in ETX and one block-check byte.
class BlockDevice final : public LineDevice {
public:
    BlockDevice() : LineDevice("\x03", false, 1) {}

private:
    std::string answer(std::string_view line, DeviceOutput&) override {
        std::string reply = "<";
        reply.append(line).append(">");
        return reply;
    }
};

class SimOverPort : public ::testing::Test {
protected:
    void open(std::unique_ptr<kelm::sim::DeviceModel> model) {
        sim = std::make_unique<SerialSimulator>(std::move(model));
        ASSERT_EQ(sio_open(sim->device_path().c_str(), &port), NO_ERROR);
        ASSERT_EQ(sio_init(port, nullptr, 0), NO_ERROR);
        const sio_timeouts_t t{0, 0, 2000, 0, 1000};
        ASSERT_EQ(sio_set_timeouts(port, &t), NO_ERROR);
    }
    void TearDown() override {
        if (port != SIO_INVALID_HANDLE) sio_close(&port);
    }
    void send(std::string_view text) {
        int32_t n = 0;
        ASSERT_EQ(sio_send_data(port, text.data(), static_cast<int32_t>(text.size()), &n), 0);
    }
    // Reads `count` bytes, waiting up to `total_ms`; what came.
    std::string read(int32_t count, uint32_t total_ms = 2000) {
        std::string buf(static_cast<size_t>(count), '\0');
        const sio_timeouts_t t{0, 0, total_ms, 0, 0};
        int32_t got = 0;
        sio_read_data_within(port, buf.data(), count, &got, &t);
        buf.resize(static_cast<size_t>(got));
        return buf;
    }

    // The device's schedule and the reads' time-outs on one line clock.
    plat::ScopedLineClock line;
    std::unique_ptr<SerialSimulator> sim;
    sio_handle_t port = SIO_INVALID_HANDLE;
};

// The first chunk ends in a lone "I", which must wait for its terminator before it becomes a line,
// so the third answer comes only after "D?" and "\r" complete it.
TEST_F(SimOverPort, LineDeviceAnswersEachLineOnceWhateverTheChunks) {
    open(std::make_unique<TestDevice>());
    send("ID?\rSET=5\rI");
    // Only the two whole lines are answered: "DEV1\r" and "OK\r" make the 8 bytes.
    EXPECT_EQ(read(8), "DEV1\rOK\r");
    send("D?");
    // The 50 ms is line time, so the empty read shows only that "ID?" is still unfinished.
    EXPECT_EQ(read(1, 50), "") << "no answer before the terminator";
    send("\r");
    EXPECT_EQ(read(5), "DEV1\r");
    // Three answers: the first ID?, SET=5, and the ID? put together from three sends.
    EXPECT_EQ(sim->replies_sent(), 3u);
}

TEST_F(SimOverPort, EchoingDeviceSendsEveryByteBackBeforeItsAnswer) {
    open(std::make_unique<TestDevice>(true));
    send("ID?\r");
    // The four bytes of "ID?\r" come back first, then the five of the answer: 9 in all.
    EXPECT_EQ(read(9), "ID?\rDEV1\r");
}

TEST_F(SimOverPort, LinesMayEndInATerminatorAndABlockCheck) {
    open(std::make_unique<BlockDevice>());
    // Sends the ETX terminator without the block-check byte that must follow it.
    send(std::string("AB\x03", 3));
    EXPECT_EQ(read(1, 50), "") << "the block check is still to come";
    send("Z");
    // The reply wraps the whole line, ETX and the block check "Z" included.
    EXPECT_EQ(read(6), std::string("<AB\x03Z>", 6));
}

TEST_F(SimOverPort, FaultsHitOnlyTheReplyTheyAreAimedAt) {
    open(std::make_unique<TestDevice>());
    struct Case {
        const char* name;
        ReplyFault fault;
        std::string spoilt;  // what "ID?" gets instead of "DEV1\r"
    };
    const Case cases[] = {
        {"corrupt", ReplyFault::corrupt_last(), std::string("DEV1") + static_cast<char>(~'\r')},
        {"cut", ReplyFault::cut(2), "DE"},
        {"stray byte", ReplyFault::prepend("\x07"), "\x07" "DEV1\r"},
        {"replace", ReplyFault::replace("NAK\r"), "NAK\r"},
        {"silence", ReplyFault::silence(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass re-arms the fault, and each pass expects its own second reply to be hit, so
        // the count starts when this is called.
        sim->fault_nth_reply(2, c.fault);
        send("ID?\r");
        EXPECT_EQ(read(5), "DEV1\r") << "the first reply is untouched";
        send("ID?\r");
        // One byte more than the spoilt reply is asked for, so the read waits its full 500 ms and
        // shows that nothing follows. For silence it asks for one byte and gets none.
        EXPECT_EQ(read(static_cast<int32_t>(c.spoilt.size()) + 1, 500), c.spoilt);
        send("ID?\r");
        EXPECT_EQ(read(5), "DEV1\r") << "and so is the third";
    }

    // Silences the next two replies to SET lines; other lines are still answered.
    sim->fault_reply_to("SET", ReplyFault::silence(), 2);
    send("SET=1\rID?\rSET=2\rSET=3\r");
    // SET=1 and SET=2 get no reply, the ID? between them does, and SET=3 gets its "OK\r" again: 8
    // bytes.
    EXPECT_EQ(read(8), "DEV1\rOK\r") << "two SET replies dropped, the ID? between them answered";
    sim->fault_reply_to("ID?", ReplyFault::delay(300));
    const uint64_t asked = line.now_ms();
    send("ID?\r");
    // The 299 ms read ends one millisecond before the reply lands.
    EXPECT_EQ(read(5, 299), "") << "delayed beyond the read";
    EXPECT_EQ(read(5), "DEV1\r");
    // On the line clock the second read ends just as the reply arrives: 299 + 1 = 300 ms after the
    // ask.
    EXPECT_EQ(line.now_ms() - asked, 300u);
}

TEST_F(SimOverPort, DeviceSendsOnItsOwnSchedule) {
    open(std::make_unique<TestDevice>());
    send("GO\r");
    EXPECT_EQ(read(3), "OK\r");
    const uint64_t answered = line.now_ms();
    EXPECT_EQ(read(5), "DONE\r") << "the report follows on the device's own schedule";
    // The "DONE" report was scheduled 50 ms of line time after the "OK" went out.
    EXPECT_EQ(line.now_ms() - answered, 50u);

    // One tick outside any schedule; the counter starts the reports at "T1".
    sim->tick_now();
    EXPECT_EQ(read(3), "T1\r");
    const uint64_t started = line.now_ms();
    sim->start_ticks(5);
    EXPECT_EQ(read(9), "T2\rT3\rT4\r") << "a streaming device, in order";
    // Ticks at 5, 10 and 15 ms after the start bring T2, T3 and T4, so the read ends at 15 ms.
    EXPECT_EQ(line.now_ms() - started, 15u) << "one tick every 5 ms";
    sim->stop_ticks();
    EXPECT_EQ(read(256, 100), "") << "none once stopped";
}

TEST_F(SimOverPort, WaitsForAConditionOnTheReceiveLog) {
    open(std::make_unique<TestDevice>());
    send("SET=42\r");
    // The predicate sees everything the device has received so far; the last argument is the limit
    // in ms.
    EXPECT_TRUE(sim->wait_log([](std::string_view log) { return log.find("=42\r") != std::string_view::npos; }, 5000));
    EXPECT_TRUE(sim->wait_until([&] { return sim->replies_sent() == 1; }, 5000)) << "the model has answered";
    // Fails once its 20 ms limit passes without a match.
    EXPECT_FALSE(sim->wait_log([](std::string_view log) { return log.find("never") != std::string_view::npos; }, 20));
}

TEST_F(SimOverPort, AHungUpLineFailsEveryUseAtOnce) {
    open(std::make_unique<TestDevice>());
    send("ID?\r");
    EXPECT_EQ(read(5), "DEV1\r");
    sim->hang_up();
    EXPECT_TRUE(sim->hung_up());
    const uint64_t before = line.now_ms();
    // A read ends at once rather than looking again until its time-out;
    // on the line clock a read that kept looking would never end.
    std::string buf(5, '\0');
    const sio_timeouts_t t{0, 0, 2000, 0, 0};
    int32_t got = -1;
    // The read fails with 1 and no bytes, and waits no line time at all.
    EXPECT_EQ(sio_read_data_within(port, buf.data(), 5, &got, &t), 1);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(line.now_ms(), before) << "no time-out was waited for";
    int32_t sent = -1;
    EXPECT_EQ(sio_send_data(port, "ID?\r", 4, &sent), 1);
    EXPECT_EQ(sio_clear_buffer(port), 1);
    // Only the ID? sent before the hang-up reached the device; the later send and clear did not.
    EXPECT_EQ(sim->received(), "ID?\r") << "the device got nothing after the hang-up";
}

}  // namespace
