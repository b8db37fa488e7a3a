// The wave monitor link end to end against the wave monitor simulator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "platform/clock.h"
#include "platform/line_clock.h"
#include "platform/serial_device.h"
#include "seriallink/wm_comm.h"
#include "sim/serial/model_simulator.h"
#include "sim/wavemon/wave_monitor_model.h"
#include "support/test_support.h"
#include "util/app_hooks.h"

namespace {

using kelm::sim::ReplyFault;
using SimWaveMonitor = kelm::sim::WaveMonitorState;  // not the record's WaveMonitorState
using testing_support::CaptureMessages;

// Fixture for the wave monitor link. Members are built in order: the line clock, then the
// simulator, then the port and an empty answer shared by the reads of one test.
class WaveMonitor : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(wm_comm_open_fd(&port, sim.device_path().c_str()), NO_ERROR); }
    void TearDown() override {
        wm_comm_close(&port);
        // Frees the answer that reads reuse within a test. A read that failed has already released
        // it.
        vec_u8_free(&answer);
    }
    // The lines the monitor received.
    std::vector<std::string> commands() {
        std::vector<std::string> out;
        sim.with_state([&](SimWaveMonitor& s) { out = s.commands; });
        return out;
    }
    // The line of a failed read after the time stamp.
    static std::string after_stamp(const std::string& text) {
        // Drops the time stamp before the function name. Text without the name is returned whole.
        const auto at = text.find("wm_comm_read");
        return at == std::string::npos ? text : text.substr(at);
    }

    // Serial time on a line clock: silent devices cost no real time.
    plat::ScopedLineClock line_time;
    kelm::sim::ModelSimulator<kelm::sim::WaveMonitorModel> sim;
    sio_handle_t port = SIO_INVALID_HANDLE;
    vec_u8 answer{};
};

TEST_F(WaveMonitor, OpensAt115200WithoutFlowControl) {
    const auto line = sim.serial().line_state();
    EXPECT_EQ(line.baud, 115200u);
    EXPECT_FALSE(line.xon_xoff);
    sio_handle_t other = SIO_INVALID_HANDLE;
    CaptureMessages messages;
    // A failed open reports the path and the error name, and leaves the handle invalid.
    EXPECT_EQ(wm_comm_open_fd(&other, "/nonexistent/tty"), ERR_WM_COMM);
    EXPECT_EQ(messages.text(),
              "wm_comm_open_fd: error initializing device /nonexistent/tty: ERR_CANT_OPEN_SERIAL\n");
    EXPECT_EQ(other, SIO_INVALID_HANDLE);
}

TEST_F(WaveMonitor, CommandsGoOutWithTheirTerminatorAndNumberFormats) {
    EXPECT_EQ(wm_cl_set(&port, 0.5), NO_ERROR);
    EXPECT_EQ(wm_ss_set(&port, 1.25), NO_ERROR);
    int32_t rr[2] = {};
    EXPECT_EQ(wm_rr_set(&port, 12, -3, rr), NO_ERROR);
    EXPECT_EQ(rr[0], 12);
    EXPECT_EQ(rr[1], -3);
    // 0.5 is sent as the integer 5000000, that is scaled by 1e7. SS uses six decimals. RR is sent
    // as given and echoed into rr. Each command ends in a carriage return.
    EXPECT_EQ(sim.serial().received(), "CL=5000000\rSS=1.250000\rRR=12,-3\r");
    EXPECT_EQ(wm_comm_write(nullptr, "LO?"), NO_ERROR) << "without a record nothing is sent";
}

TEST_F(WaveMonitor, EachAnswerKindIsRead) {
    sim.with_state([](SimWaveMonitor& s) {
        // The values run from 100*i - 5: i=0 gives -5 and i=8 gives 795.
        for (int i = 0; i < 9; ++i) s.ms[static_cast<size_t>(i)] = 100 * i - 5;
        s.cc[0] = 1;
        s.cc[39] = 0x77;
        s.block.assign(24, 0xAB);
        s.blockItemSize = 8;
    });
    int32_t ms[9] = {};
    ASSERT_EQ(wm_ms_read(&port, ms), NO_ERROR);
    EXPECT_EQ(ms[0], -5);
    EXPECT_EQ(ms[8], 795);
    // With `true` the trailing ACK is kept, so the answer holds 40 + 1 bytes.
    ASSERT_EQ(wm_cc_read(&port, &answer, true), NO_ERROR);
    ASSERT_EQ(answer.count, 41u) << "40 bytes and the ACK";
    EXPECT_EQ(answer.data[39], 0x77);
    // A counted answer: count 3, items of 8 bytes, respLen 0: 4 + 24 + 1 bytes.
    ASSERT_EQ(wm_comm_write_rd(&port, "BK?", &answer, 0, 8, WM_RESP_SIZE_READ_ACK, 0), NO_ERROR);
    ASSERT_EQ(answer.count, 29u);
    int32_t n = 0;
    std::memcpy(&n, answer.data, 4);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(answer.data[27], 0xAB);
    EXPECT_EQ(answer.data[28], WM_ACK);
    // Kind 2 reads exactly respLen bytes and no acknowledgement.
    ASSERT_EQ(wm_comm_write_rd(&port, "LO?", &answer, 4, 0, WM_RESP_READ, 0), NO_ERROR);
    EXPECT_EQ(answer.count, 4u);
    // Kind WM_RESP_ACK reads the single byte that the previous kind-2 read left unread.
    ASSERT_EQ(wm_comm_read(&port, &answer, 0, 0, WM_RESP_ACK, 0), NO_ERROR) << "the ACK is still on the line";
    EXPECT_EQ(answer.data[0], WM_ACK);
}

TEST_F(WaveMonitor, FailedReadsReportAndReleaseTheAnswer) {
    struct Case {
        const char* name;
        const char* command;
        int32_t respLen;
        int32_t kind;
        ReplyFault fault;
        int32_t error;
        std::string detail;
    };
    // The detail follows the error name in the link's message. "respLen 0" uses a zero delay as a
    // fault that changes nothing. "silent" adds no detail.
    const Case cases[] = {
        {"NAK", "LO=1", 0, WM_RESP_ACK, ReplyFault::replace("\x15"), ERR_WM_NAK, ": WM_RESP_ACK: received NAK"},
        {"stray A", "LO=1", 0, WM_RESP_ACK, ReplyFault::replace("A"), ERR_WM_READ,
         ": WM_RESP_ACK: invalid response 0x41, expected ACK or NAK"},
        {"kind 3 NAK", "LO?", 4, WM_RESP_READ_ACK, ReplyFault::corrupt_last(), ERR_WM_READ,
         ": WM_RESP_READ_ACK: invalid response 0xF9, expected ACK or NAK"},
        {"kind 3 cut", "LO?", 4, WM_RESP_READ_ACK, ReplyFault::cut(3), ERR_WM_READ,
         ": WM_RESP_READ_ACK: sio_read_data failed reading response char 4 of 5"},
        {"respLen 0", "LO?", 0, WM_RESP_READ, ReplyFault::delay(0), ERR_WM_READ, ": WM_RESP_READ: invalid respLen = 0"},
        {"silent", "LO?", 4, WM_RESP_READ_ACK, ReplyFault::silence(), ERR_WM_TIMEOUT, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops bytes left by the previous case's faulted reply.
        wm_flush_inp(&port);
        sim.serial().fault_nth_reply(1, c.fault);
        CaptureMessages messages;
        EXPECT_EQ(wm_comm_write_rd(&port, c.command, &answer, c.respLen, 0, c.kind, 0), c.error);
        // Every failure frees the answer, so its data is null.
        EXPECT_EQ(answer.data, nullptr) << "released";
        // Only the first line is compared after the stamp. The second message, from
        // wm_comm_write_rd, names the command and the error.
        const std::string first_line = messages.text().substr(0, messages.text().find('\n') + 1);
        EXPECT_EQ(after_stamp(first_line), std::string("wm_comm_read: ") + err_name(c.error) + c.detail + "\n");
        EXPECT_NE(messages.text().find(std::string("wm_comm_write_rd: error reading response to command \"") +
                                       c.command + "\": " + err_name(c.error) + "\n"),
                  std::string::npos);
    }
}

// Each byte after the first has the port's read time-out (2 s) of its own:
// the inter-byte limit (100 ms) never applies inside an answer. On the line
// clock a pause of 1999 ms is always within it.
TEST_F(WaveMonitor, EachLaterByteHasThePortsReadTimeout) {
    sim.with_state([](SimWaveMonitor& s) {
        s.statusOtherBits = 0x00A50003;
        s.block.assign(4, 0x5C);
    });
    uint32_t status = 0;
    // Two bytes arrive, then the reply pauses for 1999 ms, which is just under the 2 s port
    // time-out.
    sim.serial().fault_nth_reply(1, ReplyFault::stall(2, 1999));
    EXPECT_EQ(wm_laser_status(&port, &status), NO_ERROR) << "an answer that stalls for 1999 ms after two bytes";
    EXPECT_EQ(status, 0x00A50003u);

    // From here every reply spaces its bytes 1999 ms apart.
    sim.serial().set_byte_gap_ms(1999);
    status = 0;
    EXPECT_EQ(wm_laser_status(&port, &status), NO_ERROR) << "bytes 1999 ms apart";
    EXPECT_EQ(status, 0x00A50003u);
    ASSERT_EQ(wm_comm_write_rd(&port, "BK?", &answer, 0, 4, WM_RESP_SIZE_READ_ACK, 0), NO_ERROR)
        << "a counted answer, bytes 1999 ms apart";
    // The counted answer is a 4-byte count, 4 bytes of items and the ACK: 9 bytes.
    ASSERT_EQ(answer.count, 9u);
    EXPECT_EQ(answer.data[7], 0x5C);
    EXPECT_EQ(answer.data[8], WM_ACK);
}

// A cut answer fails at its first missing byte, after that byte's own wait.
TEST_F(WaveMonitor, CutAnswerFailsAtItsFirstMissingByte) {
    sim.serial().fault_nth_reply(1, ReplyFault::cut(2));
    CaptureMessages messages;
    const uint64_t start = plat::serial_time_ms();
    EXPECT_EQ(wm_comm_write_rd(&port, "LO?", &answer, 4, 0, WM_RESP_READ_ACK, 0), ERR_WM_READ);
    // The answer needs 4 bytes and an ACK, 5 in all. After 2 bytes, the third waits the full 2000
    // ms and then fails.
    EXPECT_EQ(plat::serial_time_ms() - start, 2000u) << "the port's read time-out, not its inter-byte limit";
    EXPECT_EQ(answer.data, nullptr);
    EXPECT_NE(messages.text().find("wm_comm_read: ERR_WM_READ: WM_RESP_READ_ACK: sio_read_data failed reading "
                                   "response char 3 of 5\n"),
              std::string::npos)
        << messages.text();
}

TEST_F(WaveMonitor, CountedAnswerTooLargeIsRefusedBeforeAllocating) {
    // Tries a negative count and a count whose size at 8 bytes per item does not fit in 32 bits.
    // Both must fail with nothing allocated.
    for (int32_t count : {-1, 0x7FFFFFFF}) {
        SCOPED_TRACE(count);
        wm_flush_inp(&port);
        sim.with_state([&](SimWaveMonitor& s) { s.blockCount = count; });
        CaptureMessages messages;
        EXPECT_EQ(wm_comm_write_rd(&port, "BK?", &answer, 0, 8, WM_RESP_SIZE_READ_ACK, 0), ERR_WM_READ);
        EXPECT_EQ(answer.data, nullptr);
    }
}

TEST_F(WaveMonitor, FirstByteWaitsTenSecondsByDefault) {
    sim.serial().set_silent(true);
    CaptureMessages messages;
    const uint64_t start = plat::serial_time_ms();
    EXPECT_EQ(wm_comm_write_rd(&port, "LO?", &answer, 4, 0, WM_RESP_READ_ACK, 0), ERR_WM_TIMEOUT);
    // The first byte waits 10 s, although the port's own read time-out is 2 s and stays unchanged.
    EXPECT_EQ(plat::serial_time_ms() - start, 10000u);
    int32_t seconds = 0;
    ASSERT_EQ(sio_get_read_timeout(port, &seconds), NO_ERROR);
    EXPECT_EQ(seconds, 2) << "the port's own time-out untouched";
}

TEST_F(WaveMonitor, LaserWaitSucceedsTimesOutOrIsAborted) {
    plat::VirtualClock clock;
    plat::ScopedClock use(clock);
    sim.with_state([](SimWaveMonitor& s) { s.laserPolls = 3; });
    EXPECT_EQ(wm_set_laser_with_wait(&port, 1), NO_ERROR);
    // The simulator turns the laser after three polls, so three one-second checks take 3 s on the
    // virtual clock.
    EXPECT_EQ(clock.elapsed_us(), 3'000'000u) << "three checks, a second apart";

    sim.with_state([](SimWaveMonitor& s) { s.laserPolls = kelm::sim::kWmLaserNever; });
    {
        CaptureMessages messages;
        // The laser never switches, so the wait gives up with a time-out after its checks.
        EXPECT_EQ(wm_set_laser_with_wait(&port, 0), ERR_WM_LASER_CONTROL_TIMEOUT);
        EXPECT_EQ(messages.text(), "wm_set_laser_with_wait: timeout waiting for laser to switch OFF\n");
    }
    // A hook that returns 1 aborts the wait. The hooks are reset at once so later tests are
    // unaffected.
    u_app_hooks_set({[](int32_t) { return int32_t{1}; }, nullptr, nullptr});
    EXPECT_EQ(wm_set_laser_with_wait(&port, 0), ERR_PELLAGOR_ABORTED);
    u_app_hooks_reset();
    int lo_queries = 0;
    for (const auto& c : commands()) lo_queries += c == "LO?" ? 1 : 0;
    // Three polls for the first wait, ten for the time-out, and one before the abort.
    EXPECT_EQ(lo_queries, 3 + 10 + 1);
}

}  // namespace
