// The instrument board link end to end: set-up and shut-down of the port,
// resends, time-outs, receive errors and board events, against the board
// simulator on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "board_fixture.h"
#include "seriallink/uz_cmd.h"
#include "seriallink/uz_event.h"
#include "seriallink/uz_packet.h"
#include "seriallink/uz_timing.h"
#include "sim/board/board_model.h"
#include "support/test_support.h"

namespace {

using board_test::board_name;
using board_test::k_boards;
using board_test::PerBoard;
using kelm::sim::BoardEvent;
using testing_support::CaptureMessages;
using testing_support::TempDir;

// --- set-up and shut-down ---

using BoardSetup = PerBoard;

TEST_P(BoardSetup, InitOpensTheLineAt38400WithoutFlowControlAndRegistersIt) {
    const auto line = sim.serial().line_state();
    // The line runs at 38400 baud, in raw mode, without software flow control.
    EXPECT_EQ(line.baud, 38400u);
    EXPECT_FALSE(line.xon_xoff) << "XON and XOFF are packet bytes on this line";
    EXPECT_TRUE(line.raw);
    // Init also registers the port in the device table, and the instrument can then be found again
    // from the handle.
    EXPECT_TRUE(dev_is_registered(si->link.boardPort));
    EXPECT_EQ(ur_instrument_of(si->link.boardPort), si);
}

TEST_P(BoardSetup, CloseUnregistersClosesAndMarksThePort) {
    const sio_handle_t port = si->link.boardPort;
    // Closing sets the instrument's handle to SIO_INVALID_HANDLE and removes the registration, so
    // a second close finds no port and returns ERR_INVALID_PARAM.
    ASSERT_EQ(ur_closeUZ(&si->link.boardPort), NO_ERROR);
    EXPECT_EQ(si->link.boardPort, SIO_INVALID_HANDLE);
    EXPECT_FALSE(dev_is_registered(port));
    EXPECT_EQ(ur_closeUZ(&si->link.boardPort), ERR_INVALID_PARAM) << "no open port any more";
}

TEST_P(BoardSetup, CloseStillClosesWhenUnregisteringFails) {
    // Removing the registration first makes ur_closeUZ's own unregister step fail; the close still
    // goes ahead and returns that error.
    ASSERT_EQ(dev_remove_device(si->link.boardPort), NO_ERROR);
    CaptureMessages messages;
    EXPECT_EQ(ur_closeUZ(&si->link.boardPort), ERR_PARAM_OUT_OF_RANGE) << "the table's error is returned";
    EXPECT_EQ(si->link.boardPort, SIO_INVALID_HANDLE);
    // Closed for real: the exclusive lock is gone, so the line opens again.
    sio_handle_t again = SIO_INVALID_HANDLE;
    ASSERT_EQ(sio_open(sim.device_path().c_str(), &again), NO_ERROR);
    EXPECT_EQ(sio_close(&again), NO_ERROR);
}

TEST_P(BoardSetup, ReleasingTheSlotClosesAndUnregistersItsPort) {
    const sio_handle_t port = si->link.boardPort;
    // Releasing the slot sets the handle to kSysInfoClosedHandle rather than SIO_INVALID_HANDLE,
    // and it also clears the registration and the lookup from port to instrument.
    sb_release(si);
    EXPECT_EQ(si->link.boardPort, kSysInfoClosedHandle);
    EXPECT_FALSE(dev_is_registered(port));
    EXPECT_EQ(ur_instrument_of(port), nullptr);
    sio_handle_t again = SIO_INVALID_HANDLE;
    ASSERT_EQ(sio_open(sim.device_path().c_str(), &again), NO_ERROR) << "the line is free again";
    EXPECT_EQ(sio_close(&again), NO_ERROR);
}

// The bytes of one event packet as the board sends it.
int32_t event_size(BoardEvent event) {
    return static_cast<int32_t>(kelm::sim::BoardModel::event_packet(event).size());
}

// Waits until the port holds `size` bytes, a second of line time at most.
bool wait_until_queued(sio_handle_t port, int32_t size) {
    int32_t queued = 0;
    // Stops as soon as enough bytes are queued; 1000 tries of 1 ms of line time give the
    // one-second bound.
    for (int tries = 0; tries < 1000 && queued < size; ++tries) {
        sio_inq_count(port, &queued);
        if (queued < size) plat::line_clock()->pause_ms(1, [] { return false; });
    }
    return queued >= size;
}

TEST(BoardPortLookup, ClosedHandlesFindNoInstrument) {
    // Runs outside any fixture, so no slot may have an open port; the handles tried then find no
    // instrument, and their command name falls back to "INVALID_PARAM".
    for (const SystemInfo& slot : gl_sys_info) ASSERT_FALSE(sb_handle_is_open(slot.link.boardPort));
    for (const sio_handle_t handle : {sio_handle_t{0}, SIO_INVALID_HANDLE, sio_handle_t{-7}}) {
        EXPECT_EQ(ur_instrument_of(handle), nullptr) << handle;
        EXPECT_STREQ(ur_cmd_str(handle, 1), "INVALID_PARAM") << handle;
    }
}

TEST_P(BoardSetup, ClearDrainsWhatTheBoardSentUnasked) {
    sim.send_event({155, 1});
    sim.send_event({155, 1});
    // Waits for both unsolicited events to arrive before clearing, so the clear cannot run ahead
    // of bytes still in transit.
    ASSERT_TRUE(wait_until_queued(si->link.boardPort, 2 * event_size({155, 1})));
    ASSERT_EQ(ur_clearUZ(si->link.boardPort), NO_ERROR);
    int32_t pending = -1;
    ASSERT_EQ(sio_inq_count(si->link.boardPort, &pending), 0);
    EXPECT_EQ(pending, 0);
}

INSTANTIATE_TEST_SUITE_P(AllBoards, BoardSetup, ::testing::ValuesIn(k_boards), board_name);

class BoardInitFailure : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(dev_init_cntrl(false), NO_ERROR);
        // Uses slot 1, separate from slot 0 used by the fixture, and releases it around each test.
        si = &gl_sys_info[1];
        sb_release(si);
        si->instrBdType = 3;
    }
    void TearDown() override { sb_release(si); }

    // ur_initUZ's result and message for the port `name`.
    std::string init(const std::string& name) {
        si->instrComm.set(name);
        CaptureMessages messages;
        // Every init failure is reported as ERR_UZ_COMM and leaves no open port; the inner error
        // appears only in the printed message.
        EXPECT_EQ(ur_initUZ(si), ERR_UZ_COMM);
        EXPECT_FALSE(sb_handle_is_open(si->link.boardPort)) << "no port kept";
        return messages.text();
    }

    SystemInfo* si = nullptr;
};

TEST_F(BoardInitFailure, EachFailureNamesThePortAndTheError) {
    kelm::sim::BoardSimulator board(3);
    // Board type 2 is not a serial board, so init fails with ERR_WRONG_INSTR_BOARD even though a
    // board-3 simulator is listening.
    si->instrBdType = 2;
    EXPECT_EQ(init(board.device_path()),
              "ur_initUZ: error initializing " + board.device_path() + ": ERR_WRONG_INSTR_BOARD\n");
    si->instrBdType = 3;
    EXPECT_EQ(init("/nonexistent/tty"), "ur_initUZ: error initializing /nonexistent/tty: ERR_CANT_OPEN_SERIAL\n");

    // A file is no line: it opens, then is refused and closed again.
    TempDir dir;
    testing_support::write_file(dir.file("notatty"), "");
    // A regular file opens, but its line settings cannot be set, which gives ERR_CANT_SET_SERIAL.
    EXPECT_EQ(init(dir.file("notatty")),
              "ur_initUZ: error initializing " + dir.file("notatty") + ": ERR_CANT_SET_SERIAL\n");
    sio_handle_t again = SIO_INVALID_HANDLE;
    // The reopen succeeding shows that the failed init closed the file instead of keeping it
    // locked.
    EXPECT_NE(sio_open(dir.file("notatty").c_str(), &again), ERR_CANT_OPEN_SERIAL) << "the failed init closed it";
    sio_close(&again);
}

// --- resends ---

using BoardResend = PerBoard;

// An acknowledged command without parameters, present on every board.
constexpr std::string_view k_ack_cmd = "RESET_UART";
// A query present on every board.
constexpr std::string_view k_query = "EE_CAMERA_READ";

TEST_P(BoardResend, NakAndChecksumErrorsAreSentAgainUpToThreeTimes) {
    const uz_cmd_def_t& reset = cmd(k_ack_cmd);
    struct Case {
        const char* fault;
        uint32_t count;
        int32_t result;
        int32_t sends;
    };
    // Each fault is followed by one more send, up to three sends in all: one NAK costs 2 sends,
    // two cost 3, and three use up every send and fail.
    for (const Case c : {Case{"nak", 1, NO_ERROR, 2}, Case{"nak", 2, NO_ERROR, 3}, Case{"nak", 3, ERR_UZ_RECV_FAILED, 3},
                         Case{"checksum", 2, NO_ERROR, 3}, Case{"checksum", 3, ERR_UZ_RECV_FAILED, 3}}) {
        SCOPED_TRACE(std::string(c.fault) + " x" + std::to_string(c.count));
        sim.clear_requests();
        if (std::string_view(c.fault) == "nak") sim.nak_next(c.count);
        else sim.bad_checksum_next(c.count);
        CaptureMessages messages;
        EXPECT_EQ(uz_cmd(si, reset.code, reset.reqLen), c.result);
        EXPECT_EQ(count_of(reset.code), c.sends);
        if (c.result != NO_ERROR) {
            // A failed exchange prints the command's name through ur_writeUZ.
            EXPECT_NE(messages.text().find(std::string("ur_writeUZ failed: cmd=") + reset.name + "\n"), std::string::npos)
                << messages.text();
        }
        if (std::string_view(c.fault) == "checksum") {
            EXPECT_NE(messages.text().find("ur_readUZ: checksum err recv "), std::string::npos);
        }
    }
}

TEST_P(BoardResend, OtherFailuresAreNotSentAgain) {
    const uz_cmd_def_t& query = cmd(k_query);
    uint8_t answer[UZ_MAX_ANSWER] = {};
    {
        // A wrong echo, meaning the answer's code is one more than the query's, fails at once with
        // a single send and logs both codes.
        sim.wrong_echo_next(1);
        CaptureMessages messages;
        EXPECT_EQ(uz_query(si, query.code, answer, query.reqLen), ERR_UZ_RECV_FAILED);
        EXPECT_NE(messages.text().find("ur_writeUZ: recvd invalid resp  wanted " + std::to_string(query.code) +
                                       "  got " + std::to_string(query.code + 1) + "\n"),
                  std::string::npos)
            << messages.text();
        EXPECT_EQ(count_of(query.code), 1);
    }
    {
        sim.clear_requests();
        sim.serial().set_silent(true);
        CaptureMessages messages;
        // A silent board times out without a resend; respType in the message is 2 for a query,
        // against 1 for an acknowledged command and 3 for an event read.
        EXPECT_EQ(uz_query(si, query.code, answer, query.reqLen), ERR_UZ_RECV_TIMEOUT);
        EXPECT_EQ(count_of(query.code), 1);
        EXPECT_NE(messages.text().find("ur_readUZ: timed out on first byte, respType=2\n"), std::string::npos);
        sim.serial().set_silent(false);
    }
}

// The board checks each request: a wrong checksum, a length byte that is
// not the command's, or a code it does not take are answered with a NAK
// (so the link sends again, three times in all).
TEST_P(BoardResend, BoardRefusesMalformedRequests) {
    const uz_cmd_def_t& reset = cmd(k_ack_cmd);
    // The table size is one past the last code on each board (59 on board 1, whose last code is
    // 58), so it is a code that the board does not take.
    const uint8_t unknown = static_cast<uint8_t>(uz_command_table(GetParam()).size());
    struct Case {
        const char* what;
        std::vector<uint8_t> packet;
    };
    // Each case breaks one part of a RESET_UART frame: a checksum that is off by one, a length
    // byte of 3 with one zero parameter, and a code outside the table.
    for (const Case& c : {Case{"checksum", {2, reset.code, static_cast<uint8_t>(reset.code + 1)}},
                          Case{"length", {3, reset.code, 0, reset.code}}, Case{"code", {2, unknown, unknown}}}) {
        SCOPED_TRACE(c.what);
        sim.clear_requests();
        std::vector<uint8_t> packet = c.packet;
        // Pads the buffer to UZ_MAX_ANSWER bytes, while the length passed to ur_writeUZ stays the
        // packet's own.
        packet.resize(UZ_MAX_ANSWER);
        CaptureMessages messages;
        EXPECT_EQ(ur_writeUZ(si->link.boardPort, static_cast<int32_t>(c.packet.size()), packet.data(), false, true),
                  ERR_UZ_RECV_FAILED);
        const auto requests = sim.requests();
        ASSERT_EQ(requests.size(), 3u);
        for (const auto& r : requests) EXPECT_FALSE(r.valid);
    }
    // A correct request right after the refused ones is taken as valid, so the board keeps no
    // state from them.
    EXPECT_EQ(uz_cmd(si, reset.code, reset.reqLen), NO_ERROR);
    EXPECT_TRUE(sim.requests().back().valid);
}

INSTANTIATE_TEST_SUITE_P(AllBoards, BoardResend, ::testing::ValuesIn(k_boards), board_name);

// --- time-outs and receive errors ---

using BoardReceive = PerBoard;

TEST_P(BoardReceive, SilentBoardTimesOutOnTheFirstByteAndTheTimeoutsAreRestored) {
    const uz_cmd_def_t& reset = cmd(k_ack_cmd);
    sim.serial().set_silent(true);
    CaptureMessages messages;
    const uint64_t start = plat::serial_time_ms();
    EXPECT_EQ(uz_cmd(si, reset.code, reset.reqLen), ERR_UZ_RECV_TIMEOUT);
    // On the line clock the wait is exactly the first-byte time-out, with no slack.
    EXPECT_EQ(plat::serial_time_ms() - start, UZ_FIRST_BYTE_TIMEOUT_MS) << "waited the first-byte time-out";
    EXPECT_EQ(messages.text(), std::string("ur_readUZ: timed out on first byte, respType=1\nur_writeUZ failed: cmd=") +
                                   reset.name + "\n");
    sio_timeouts_t now{};
    ASSERT_EQ(sio_get_timeouts(si->link.boardPort, &now), NO_ERROR);
    // The link sets its own time-out for the exchange and puts the port's default back afterwards.
    EXPECT_EQ(now.read_total_constant, SIO_DEFAULT_TIMEOUTS.read_total_constant) << "the port's own time-out untouched";
}

TEST_P(BoardReceive, AnswerCutShortTimesOutWithinTheAnswer) {
    const uz_cmd_def_t& query = cmd(k_query);
    uint8_t answer[UZ_MAX_ANSWER] = {};
    // The board sends the length byte and the echoed code and then stops, so the read times out
    // partway through the answer, after one send.
    sim.serial().cut_replies(1, 2);  // length byte and echoed code only
    CaptureMessages messages;
    EXPECT_EQ(uz_query(si, query.code, answer, query.reqLen), ERR_UZ_RECV_TIMEOUT);
    EXPECT_NE(messages.text().find("ur_readUZ: sio_read_data failed\n"), std::string::npos);
    EXPECT_EQ(count_of(query.code), 1);
}

TEST_P(BoardReceive, SlowButSteadyAnswerIsReceived) {
    const uz_cmd_def_t& query = cmd(k_query);
    uint8_t answer[UZ_MAX_ANSWER] = {};
    sim.with_state([](auto& s) { s.set_value("EE_CAMERA", {7}); });
    // The reply delay is longer than the byte gap but shorter than the first-byte wait; the
    // following gap of 99 ms stays below the port's 100 ms.
    sim.serial().set_reply_delay_ms(300);  // later than the port's byte gap, within the first-byte wait
    sim.serial().set_byte_gap_ms(99);      // just within the port's 100 ms between bytes
    EXPECT_EQ(uz_query(si, query.code, answer, query.reqLen), NO_ERROR);
    EXPECT_EQ(answer[1], 7);
}

// A length byte of 0 or of 128 and above is no answer: it fails, is not
// sent again, and the rest of the bad packet is drained so that the next
// exchange works.
TEST_P(BoardReceive, BadLengthByteIsAReceiveErrorAndTheLineIsDrained) {
    const uz_cmd_def_t& reset = cmd(k_ack_cmd);
    // Covers 0 and values from 128 up, including the top value 255.
    for (uint8_t bad : {uint8_t{0}, uint8_t{128}, uint8_t{200}, uint8_t{255}}) {
        SCOPED_TRACE(static_cast<int>(bad));
        sim.clear_requests();
        sim.bad_length_next(1, bad);
        CaptureMessages messages;
        EXPECT_EQ(uz_cmd(si, reset.code, reset.reqLen), ERR_UZ_RECV_FAILED);
        // Fails after one send; the following command succeeding shows that the rest of the bad
        // packet was drained.
        EXPECT_EQ(count_of(reset.code), 1);
        EXPECT_EQ(uz_cmd(si, reset.code, reset.reqLen), NO_ERROR) << "the next exchange starts clean";
    }
}

TEST_P(BoardReceive, WrongButValidLengthIsCaughtBeforeTheCallerSeesIt) {
    // A length byte one too large: the board sends fewer bytes than it
    // announced, so the read runs out within the answer.
    const uz_cmd_def_t& query = cmd(k_query);
    uint8_t answer[UZ_MAX_ANSWER] = {};
    // Announcing one byte more than the board sends makes the read run out inside the answer.
    sim.bad_length_next(1, static_cast<uint8_t>(query.respLen + 1));
    EXPECT_EQ(uz_query(si, query.code, answer, query.reqLen), ERR_UZ_RECV_TIMEOUT);
    // Clears the line so the second half of the test starts with nothing queued.
    ur_clearUZ(si->link.boardPort);

    // A well-formed answer longer than the command's: refused, and nothing
    // reaches the caller's buffer past the command's answer length.
    sim.with_model([&](kelm::sim::BoardModel& m) {
        // Replaces the query's handler with a well-formed 40-byte body, which the link reports as
        // an answer length of 41.
        m.on(uz_command_base(query), [code = query.code](auto&, const auto&) {
            std::vector<uint8_t> body(40, 0x55);
            body[0] = code;
            return kelm::sim::BoardReply::raw(std::move(body));
        });
    });
    uint8_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), 0xAA);
    CaptureMessages messages;
    EXPECT_EQ(uz_query(si, query.code, buffer, query.reqLen), ERR_UZ_RECV_FAILED);
    EXPECT_NE(messages.text().find("ur_writeUZ: answer length 41, expected " + std::to_string(query.respLen)),
              std::string::npos)
        << messages.text();
    // Every byte in the caller's buffer is still 0xAA, so none of the refused answer was copied.
    for (uint8_t b : buffer) EXPECT_EQ(b, 0xAA);
}

// Two threads command one board at once, a third waits for board events
// meanwhile: each exchange holds the port, so every thread gets the answer
// to its own command.
TEST_P(BoardReceive, ThreadsSharingTheBoardEachGetTheirOwnAnswers) {
    const uz_cmd_def_t& camera = cmd(k_query);
    const uz_cmd_def_t& version = cmd("SW_VERSION");
    sim.with_state([](auto& s) {
        s.set_value("EE_CAMERA", {7});
        s.set_value("SW_VERSION", {21});
    });
    // Each query checks the echoed code as well as the value, so an answer delivered to the wrong
    // thread counts as wrong.
    auto ask = [&](const uz_cmd_def_t& def, uint8_t expected, int& wrong) {
        for (int i = 0; i < 25; ++i) {
            uint8_t answer[UZ_MAX_ANSWER] = {};
            if (uz_query(si, def.code, answer, def.reqLen) != NO_ERROR || answer[0] != def.code ||
                answer[1] != expected) {
                ++wrong;
            }
        }
    };
    int wrong_camera = 0;
    int wrong_version = 0;
    // Every thread that uses the line takes part in its clock.
    std::thread a = plat::start_participant_thread([&] { ask(camera, 7, wrong_camera); });
    std::thread b = plat::start_participant_thread([&] { ask(version, 21, wrong_version); });
    {
        // Both joins run inside a LineOutsideWait scope while the participant threads are still
        // using the line.
        const plat::LineOutsideWait joining;
        a.join();
        b.join();
    }
    EXPECT_EQ(wrong_camera, 0);
    EXPECT_EQ(wrong_version, 0);
    // 25 queries from each of the two threads give 50 requests, so no query was sent twice.
    EXPECT_EQ(count_of(camera.code) + count_of(version.code), 50) << "no command sent twice";
}

TEST_P(BoardReceive, ReadWithoutInstrumentOrSerialBoardIsRefused) {
    uint8_t buffer[UZ_MAX_ANSWER];
    int32_t count = -1;
    // An unknown port finds no instrument, and the count is still set to 0.
    EXPECT_EQ(ur_readUZ(12345, buffer, UZ_RESP_ACK, &count), ERR_SYS_INFO_NOT_AVAIL);
    EXPECT_EQ(count, 0);
    si->instrBdType = 5;
    EXPECT_EQ(ur_readUZ(si->link.boardPort, buffer, UZ_RESP_ACK, &count), ERR_WRONG_INSTR_BOARD);
    si->instrBdType = sim.board();
}

TEST_P(BoardReceive, SendFailureIsNotRetried) {
    const uz_cmd_def_t& reset = cmd(k_ack_cmd);
    // Two bytes, the length and the code; the remaining bytes start at 0.
    uint8_t packet[8] = {2, reset.code};
    const sio_handle_t open_port = si->link.boardPort;
    // The instrument is pointed at a handle that is not open, so the lookup succeeds but the send
    // fails, and the send is not retried.
    si->link.boardPort = 987654;  // the instrument's port, but not open
    CaptureMessages messages;
    EXPECT_EQ(ur_writeUZ(987654, 2, packet, false, false), ERR_UZ_SEND_FAILED);
    // Puts the real handle back before checking, so that teardown closes the open port.
    si->link.boardPort = open_port;
    EXPECT_EQ(messages.text(),
              std::string("ur_writeUZ: sio_send_data failed  i=0  len=3\nur_writeUZ failed: cmd=") + reset.name + "\n");
}

// Nothing is sent on a port that no instrument owns or whose instrument has
// no serial board: the device there is not a board.
TEST_P(BoardReceive, NothingIsSentToAPortWithoutASerialBoard) {
    const uz_cmd_def_t& reset = cmd(k_ack_cmd);
    uint8_t packet[8] = {2, reset.code};
    sim.serial().clear_received();
    CaptureMessages messages;
    // Board types 0, 2, 4, 5 and 8 are all refused before sending.
    for (int32_t board : {0, 2, 4, 5, 8}) {
        si->instrBdType = board;
        EXPECT_EQ(ur_writeUZ(si->link.boardPort, 2, packet, false, false), ERR_WRONG_INSTR_BOARD) << board;
    }
    si->instrBdType = sim.board();
    EXPECT_EQ(ur_writeUZ(12345, 2, packet, false, false), ERR_SYS_INFO_NOT_AVAIL);
    // No byte reaches the simulator within 100 ms, so none of the refused writes sent anything.
    EXPECT_FALSE(sim.serial().wait_received(1, 100)) << sim.serial().received();
    // The same write goes through once the board type is a serial one again.
    EXPECT_EQ(ur_writeUZ(si->link.boardPort, 2, packet, false, false), NO_ERROR);
}

// An answer of only a checksum byte is a receive error whatever the byte
// holds: it is not a checksum error, so it is not sent again.
TEST_P(BoardReceive, AnswerOfOnlyAChecksumIsAReceiveError) {
    const uz_cmd_def_t& reset = cmd(k_ack_cmd);
    sim.with_model([&](kelm::sim::BoardModel& m) {
        // An empty body gives an answer that holds only its checksum byte.
        m.on(uz_command_base(reset), [](auto&, const auto&) { return kelm::sim::BoardReply::raw({}); });
    });
    for (bool bad_sum : {false, true}) {
        SCOPED_TRACE(bad_sum ? "nonzero checksum byte" : "zero checksum byte");
        sim.clear_requests();
        // Also corrupts that checksum byte; the result is the same receive failure after a single
        // send.
        if (bad_sum) sim.bad_checksum_next(1);
        EXPECT_EQ(uz_cmd(si, reset.code, reset.reqLen), ERR_UZ_RECV_FAILED);
        EXPECT_EQ(count_of(reset.code), 1);
    }
}

// After a bad length byte the drain gives up after at most one answer's
// time even when the board keeps sending: 31 bytes 40 ms apart (1.2 s)
// against a drain of at most UZ_DRAIN_LIMIT_MS, all in line time.
TEST_P(BoardReceive, DrainAfterABadLengthByteIsBounded) {
    const uz_cmd_def_t& query = cmd(k_query);
    sim.with_model([&](kelm::sim::BoardModel& m) {
        // The 30-byte body plus its checksum gives 31 bytes; 40 ms apart they take about 1.2 s.
        m.on(uz_command_base(query), [](auto&, const auto&) { return kelm::sim::BoardReply::raw(std::vector<uint8_t>(30, 7)); });
    });
    sim.bad_length_next(1, 200);
    sim.serial().set_byte_gap_ms(40);
    // Marks where this answer's bytes begin in the simulator's list of send times.
    const std::size_t sent_before = sim.serial().sent_byte_times().size();
    uint8_t answer[UZ_MAX_ANSWER] = {};
    EXPECT_EQ(uz_query(si, query.code, answer, query.reqLen), ERR_UZ_RECV_FAILED);
    const uint64_t returned = plat::serial_time_ms();
    // Collect the rest of the answer: the board goes on sending after the
    // call came back.
    uint8_t rest[64];
    int32_t got = 0;
    const sio_timeouts_t collect{300, 0, 5000, 0, 1000};
    // Reads what the board keeps sending after the call returns; `got` is compared below with the
    // bytes sent after the return.
    sio_read_data_within(si->link.boardPort, rest, static_cast<int32_t>(sizeof rest), &got, &collect);
    const std::vector<uint64_t> times = sim.serial().sent_byte_times();
    ASSERT_GT(times.size(), sent_before + 30) << "the whole bad answer went out";
    const uint64_t length_byte_at = times[sent_before];
    // The call must return within UZ_DRAIN_LIMIT_MS of the bad length byte, even though the board
    // is still sending.
    EXPECT_LE(returned - length_byte_at, UZ_DRAIN_LIMIT_MS) << "the drain's own bound";
    EXPECT_GT(times.back(), returned + 1000) << "the board was still sending long after";
    const auto later = std::count_if(times.begin(), times.end(), [&](uint64_t t) { return t > returned; });
    EXPECT_GE(got, static_cast<int32_t>(later)) << "what came after the drain is still there to read";
    sim.serial().set_byte_gap_ms(0);
}

INSTANTIATE_TEST_SUITE_P(AllBoards, BoardReceive, ::testing::ValuesIn(k_boards), board_name);

// --- board events ---

using BoardEvents = PerBoard;

// An interrupting event code of each board.
uint8_t interrupting_event(int32_t board) { return board == 1 ? 156 : 135; }

TEST_P(BoardEvents, UpToTwoEventsBeforeTheAnswerAreSkipped) {
    const uz_cmd_def_t& reset = cmd(k_ack_cmd);
    const uz_cmd_def_t& query = cmd(k_query);
    const BoardEvent e{interrupting_event(GetParam()), 2};
    uint8_t answer[UZ_MAX_ANSWER] = {};

    // Two events ahead of the answer are skipped, both for an acknowledged command and for a
    // query.
    sim.events_before_next_answer({e, e});
    EXPECT_EQ(uz_cmd(si, reset.code, reset.reqLen), NO_ERROR);
    sim.events_before_next_answer({e, e});
    sim.with_state([](auto& s) { s.set_value("EE_CAMERA", {9}); });
    EXPECT_EQ(uz_query(si, query.code, answer, query.reqLen), NO_ERROR);
    EXPECT_EQ(answer[1], 9);

    sim.events_before_next_answer({e, e, e});
    CaptureMessages messages;
    EXPECT_EQ(uz_cmd(si, reset.code, reset.reqLen), ERR_UZ_RECV_FAILED);
    EXPECT_NE(messages.text().find("ur_readUZ: received unsolicited info\n"), std::string::npos);
    // Two sends in all: one for the earlier command that succeeded and one for the command that
    // failed, so the failed command was not sent again.
    EXPECT_EQ(count_of(reset.code), 2) << "not sent again";
}

TEST_P(BoardEvents, EventReaderSkipsOtherPacketsAndTimesOutOnSilence) {
    // Two acknowledgements nobody asked for, then an event.
    const std::string ack = "\x02\xff\xff";
    const uint8_t code = GetParam() == 1 ? 155 : 157;
    // Two three-byte packets that are not events come before the event, and the reader skips both.
    sim.serial().send_unsolicited(ack + ack + kelm::sim::BoardModel::event_packet({code, 1}));
    int32_t kind = -1;
    int32_t value = -1;
    EXPECT_EQ(uz_read_event(si, &kind, &value), NO_ERROR);
    // The kind depends on the board: code 155 on board 1 is a zoom position, and code 157
    // elsewhere is a ring spot.
    EXPECT_EQ(kind, GetParam() == 1 ? UZ_EVENT_ZOOM_POSITION : UZ_EVENT_RING_SPOT);

    sim.serial().send_unsolicited(ack + ack + ack + kelm::sim::BoardModel::event_packet({code, 1}));
    // A third packet that is not an event goes past what the reader skips, so the read fails; the
    // clear then empties the line.
    EXPECT_EQ(uz_read_event(si, &kind, &value), ERR_UZ_RECV_FAILED) << "three other packets";
    ur_clearUZ(si->link.boardPort);

    CaptureMessages messages;
    EXPECT_EQ(uz_read_event(si, &kind, &value), ERR_UZ_RECV_TIMEOUT);
    EXPECT_EQ(messages.text(), "ur_readUZ: timed out on first byte, respType=3\n");

    std::string corrupt = kelm::sim::BoardModel::event_packet({code, 1});
    // Changes only the last byte of the event, which is its checksum; the event read reports this
    // as a failed receive.
    corrupt.back() = static_cast<char>(corrupt.back() + 1);
    sim.serial().send_unsolicited(corrupt);
    EXPECT_EQ(uz_read_event(si, &kind, &value), ERR_UZ_RECV_FAILED) << "a checksum error is a failed receive here";
}

INSTANTIATE_TEST_SUITE_P(AllBoards, BoardEvents, ::testing::ValuesIn(k_boards), board_name);

struct EventCase {
    // The board, the event code and data byte the simulator sends, the expected result, and the
    // kind and value that are checked only on success.
    int32_t board;
    uint8_t code;
    uint8_t byte;
    int32_t result;
    int32_t kind;
    int32_t value;
};

class BoardEventDecoding : public ::testing::TestWithParam<EventCase> {};

TEST_P(BoardEventDecoding, EventsDecodeToKindAndValue) {
    const EventCase c = GetParam();
    board_test::BoardFixture f(c.board);
    f.open();
    f.sim.send_event({c.code, c.byte});
    // The whole event is in the port before the read, whose byte gaps are
    // short in the tests' faster serial time.
    ASSERT_TRUE(wait_until_queued(f.si->link.boardPort, event_size({c.code, c.byte})));
    int32_t kind = -1;
    int32_t value = -1;
    EXPECT_EQ(uz_read_event(f.si, &kind, &value), c.result);
    if (c.result == NO_ERROR) {
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(value, c.value);
    }
    f.close();
}

// The decoding depends on the board: on board 1, code 155 with byte 3 gives zoom value 2 and code
// 156 with byte 1 gives turret 0, while board 3's function key passes the byte through; bytes
// outside a code's range fail.
INSTANTIATE_TEST_SUITE_P(
    Table, BoardEventDecoding,
    ::testing::Values(EventCase{1, 155, 3, NO_ERROR, UZ_EVENT_ZOOM_POSITION, 2},
                      EventCase{1, 156, 1, NO_ERROR, UZ_EVENT_TURRET_POSITION, 0},
                      EventCase{3, 135, 2, NO_ERROR, UZ_EVENT_FKEY, 2}, EventCase{3, 135, 12, NO_ERROR, UZ_EVENT_FKEY, 12},
                      EventCase{3, 135, 3, ERR_UZ_RECV_FAILED, 0, 0},
                      EventCase{3, 155, 1, NO_ERROR, UZ_EVENT_ALIGN_VIEW, 1},
                      EventCase{3, 155, 2, ERR_UZ_RECV_FAILED, 0, 0},
                      EventCase{6, 157, 0, NO_ERROR, UZ_EVENT_RING_SPOT, 0},
                      EventCase{6, 129, 108, NO_ERROR, UZ_EVENT_FKEY_2, 108},
                      EventCase{6, 129, 8, ERR_UZ_RECV_FAILED, 0, 0},
                      EventCase{7, 139, 1, NO_ERROR, UZ_EVENT_ALIGN_VIEW_2, 1},
                      EventCase{7, 139, 5, ERR_UZ_RECV_FAILED, 0, 0}),
                         testing_support::named_by([](const EventCase& c) { return "Board " + std::to_string(c.board) + " code " + std::to_string(c.code) + " byte " + std::to_string(c.byte); }));

// --- command names ---

TEST(BoardCommandNames, NamesComeFromTheInstrumentsBoard) {
    struct Case {
        int32_t board;
        int32_t code;
        const char* name;
    };
    // Codes outside a board's table, including 200, -1, 0 on board 6, and the table size itself,
    // give that board's invalid-command name.
    for (const Case c : {Case{1, 200, "UZ1_INVALID_CMD"}, Case{1, 32, "UZ1_RAMP_LOAD_CMD"},
                         Case{1, 58, "UZ1_TURRETPOS_REPORT_CMD"}, Case{1, 59, "UZ1_INVALID_CMD"},
                         Case{3, 62, "UZ2_RS_MOVING_CMD"}, Case{3, -1, "UZ2_INVALID_CMD"},
                         Case{6, 42, "DENEB_SHUTTER_OUTPUT_CMD"}, Case{6, 0, "DENEB_INVALID_CMD"},
                         Case{6, 43, "DENEB_INVALID_CMD"}, Case{7, 41, "FTP_CUSTOM_CAMERA_CMD"},
                         Case{7, 42, "FTP_INVALID_CMD"}}) {
        // Slot 2 gets a handle that was never opened, 4242; ur_cmd_str finds the instrument only
        // through that handle and takes the names from its board type.
        SystemInfo& si = gl_sys_info[2];
        sb_release(&si);
        si.instrBdType = c.board;
        si.link.boardPort = 4242;
        EXPECT_STREQ(ur_cmd_str(4242, c.code), c.name) << c.board << "/" << c.code;
        si.link.boardPort = kSysInfoClosedHandle;
        sb_release(&si);
    }
    // With the slot's handle closed again, no instrument owns 4242, so the result is
    // "INVALID_PARAM".
    EXPECT_STREQ(ur_cmd_str(4242, 1), "INVALID_PARAM");

    gl_sys_info[2].instrBdType = 5;
    gl_sys_info[2].link.boardPort = 4242;
    CaptureMessages messages;
    // An instrument with board type 5 has no name table, so the result is an empty name and a
    // printed message.
    EXPECT_STREQ(ur_cmd_str(4242, 1), "");
    EXPECT_EQ(messages.text(), "ur_cmd_str: unknown instrBdType\n");
    gl_sys_info[2].link.boardPort = kSysInfoClosedHandle;
    sb_release(&gl_sys_info[2]);
}

}  // namespace
