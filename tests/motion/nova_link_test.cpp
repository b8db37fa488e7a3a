// The serial controller's framing, resends and reply faults over the
// pseudo-terminal.
#include <array>
#include <functional>

#include "motion/backends/nova_link.h"
#include "motion/backends/nova_protocol.h"
#include "nova_fixture.h"

namespace {

using NovaLink = NovaTest;

// The checksum covers the whole text, trailing blank included; a frame is the text, its checksum
// byte and a newline.
TEST_F(NovaLink, FramesCarryTheChecksumOfTheirTextTrailingBlanksIncluded) {
    EXPECT_EQ(kelm::nova_checksum("RS "), 0x45);
    EXPECT_EQ(kelm::nova_frame("RS "), std::string("RS \x45\n"));
    struct Case {
        const char* name;
        std::function<int32_t()> call;
        const char* text;
    };
    int32_t values[MC_MAX_AXES] = {};
    uint16_t major = 0;
    uint16_t minor = 0;
    // Each call must put exactly one frame on the line; the move shows a text with no trailing
    // blank, "ST 6 " shows MC_ALL_AXES sent as 6, and the label is padded with blanks ahead of
    // "F1".
    const Case cases[] = {
        {"status", [&] { return mc_get_status_nova(info_, MC_ALL_AXES, values); }, "RS "},
        {"acceleration", [&] { return mc_set_accel_nova(info_, 1, 32767); }, "AA 1 32767 "},
        {"revision", [&] { return mc_get_revision_nova(info_, &major, &minor); }, "RR "},
        {"move without a trailing blank", [&] { return mc_move_nova(info_, kX, 0.01f); }, "MV 0 100"},
        {"stop of every axis", [&] { return mc_stop_nova(info_, MC_ALL_AXES); }, "ST 6 "},
        {"function key label", [&] { return mc_fkey_label_nova(info_, "F1"); }, "FK   F1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing what the pseudo-terminal received keeps frames of earlier cases out of the
        // comparison.
        sim_.serial().clear_received();
        ASSERT_EQ(c.call(), NO_ERROR) << messages_.text();
        const std::string text = c.text;
        // The expected frame uses the model's own checksum, so backend and model must agree byte
        // for byte.
        EXPECT_EQ(sim_.serial().received(), text + NovaControllerModel::checksum(text) + "\n");
    }
}

TEST_F(NovaLink, ANakSendsTheFrameAgainUpToFiveTimes) {
    struct Case {
        uint32_t naks;
        int32_t result;
        size_t frames;
    };
    // Each NAK costs one more frame: one NAK gives two frames, four give five; with five NAKs all
    // five frames are refused and the call fails with ERR_MC_RECV_FAILED.
    for (const Case& c : {Case{1, NO_ERROR, 2}, Case{4, NO_ERROR, 5}, Case{5, ERR_MC_RECV_FAILED, 5}}) {
        SCOPED_TRACE(c.naks);
        with_model([&](NovaControllerState& s) { s.nakNext = c.naks; });
        EXPECT_EQ(mc_enable_fkey_nova(info_), c.result);
        EXPECT_EQ(commands(), std::vector<std::string>(c.frames, "FE "));
    }
    EXPECT_TRUE(said("mc_enable_fkey_nova() failed - ERR_MC_RECV_FAILED\n")) << messages_.text();
}

TEST_F(NovaLink, ReplyFaultsFailTheCommandAndTheNextOneWorks) {
    struct Case {
        const char* name;
        std::function<void()> inject;
        int32_t result;
        int32_t state;
    };
    // Garbled, wrong-code or misplaced replies fail the command, while silence and a reply cut
    // after five bytes time out. An event line ahead of the ACK is handled and the command still
    // succeeds, with EP and EL moving the state to estop and reset.
    const Case cases[] = {
        {"wrong checksum", [&] { with_model([](NovaControllerState& s) { s.wrongChecksum = 1; }); },
         ERR_MC_RECV_FAILED, MC_STATE_READY},
        {"empty line", [&] { sim_.serial().fault_nth_reply(1, ReplyFault::replace("\x06\r")); }, ERR_MC_RECV_FAILED,
         MC_STATE_READY},
        {"another code", [&] { with_model([](NovaControllerState& s) { s.otherCode = "RS"; }); }, ERR_MC_RECV_FAILED,
         MC_STATE_READY},
        {"a NAK where the line belongs", [&] { sim_.serial().fault_nth_reply(1, ReplyFault::replace("\x06\x15")); },
         ERR_MC_RECV_FAILED, MC_STATE_READY},
        {"silence", [&] { sim_.serial().fault_nth_reply(1, ReplyFault::silence()); }, ERR_MC_RECV_TIMEOUT,
         MC_STATE_READY},
        {"cut reply", [&] { sim_.serial().fault_nth_reply(1, ReplyFault::cut(5)); }, ERR_MC_RECV_TIMEOUT,
         MC_STATE_READY},
        {"emergency stop ahead of the ACK", [&] { with_model([](NovaControllerState& s) { s.beforeAck = "EP"; }); },
         NO_ERROR, MC_STATE_ESTOP},
        {"reset ahead of the ACK", [&] { with_model([](NovaControllerState& s) { s.beforeAck = "EL"; }); }, NO_ERROR,
         MC_STATE_RESET},
        {"position report ahead of the ACK",
         [&] { with_model([](NovaControllerState& s) { s.beforeAck = "RP 1 2 3 4 5 6"; }); }, NO_ERROR, MC_STATE_READY},
        {"function key ahead of the ACK", [&] { with_model([](NovaControllerState& s) { s.beforeAck = "RF 2 "; }); },
         NO_ERROR, MC_STATE_READY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info_->state = MC_STATE_READY;
        // A known error on the model's axis 1 (kY) lets each success be checked by its value, 7.
        with_model([](NovaControllerState& s) { s.axes[1].error = 7; });
        c.inject();
        int32_t error = -1;
        EXPECT_EQ(mc_get_error_nova(info_, kY, &error), c.result) << messages_.text();
        if (c.result == NO_ERROR) {
            EXPECT_EQ(error, 7);
        }
        EXPECT_EQ(info_->state, c.state);
        // Whatever was left of the reply is gone: the next command works.
        sim_.serial().clear_faults();
        info_->state = MC_STATE_READY;
        sim_.serial().wait_until([&] { return !sim_.serial().output_pending(); }, 10000);
        mc_flush_comm_nova(info_);
        error = -1;
        EXPECT_EQ(mc_get_error_nova(info_, kY, &error), NO_ERROR) << messages_.text();
        EXPECT_EQ(error, 7);
    }
}

TEST_F(NovaLink, AWrongChecksumClearsTheInputBeforeTheFailure) {
    // A line after the spoilt one would otherwise be read as the next event.
    std::string spoilt = NovaControllerModel::line("RE 0 0 0 0 0 0 0");
    // Flipping the low bit of the byte before the newline, the checksum, makes it wrong whatever
    // its value.
    spoilt[spoilt.size() - 2] = static_cast<char>(spoilt[spoilt.size() - 2] ^ 1);
    // The reply carries the ACK, the spoilt line and a valid key line in one piece.
    sim_.serial().fault_nth_reply(1, ReplyFault::replace(std::string(1, kelm::sim::kNovaSimAck) + spoilt +
                                                         NovaControllerModel::line("RF 1 ")));
    int32_t error = 0;
    EXPECT_EQ(mc_get_error_nova(info_, kX, &error), ERR_MC_RECV_FAILED);
    char line[MC_NOVA_LINE_MAX];
    // The key line is gone too: the failure emptied the input, so an event read times out.
    EXPECT_EQ(mc_nova_read_line(info_, line, MC_NOVA_READ_EVENT, nullptr, &info_->state), ERR_MC_RECV_TIMEOUT);
}

TEST_F(NovaLink, CrLfLineEndsLeaveAnEmptyLineForTheNextCommand) {
    // The first command still succeeds, but what is left after its reply is read by the next
    // command as an empty line, which fails it.
    with_model([](NovaControllerState& s) { s.crlf = true; });
    int32_t error = 0;
    EXPECT_EQ(mc_get_error_nova(info_, kX, &error), NO_ERROR);
    EXPECT_EQ(mc_enable_fkey_nova(info_), ERR_MC_RECV_FAILED);
}

TEST_F(NovaLink, ReadModesSkipOrReturnPositionAndKeyLines) {
    struct Case {
        int32_t mode;
        const char* expected;
        std::vector<std::string> lines;
        int32_t result;
        const char* line;
        int32_t state;
    };
    // In expected mode position and key lines are skipped until the wanted code, EP changes the
    // state and the read goes on, and an unknown code fails; in event mode RP, RF and EL are
    // returned and a status line fails; in ACK mode lines without an ACK end in a time-out.
    const Case cases[] = {
        {MC_NOVA_READ_EXPECTED, "HS", {"RP 1 2 3 4 5 6", "RF 1 ", "HS 1 1 "}, NO_ERROR, "HS 1 1 ", MC_STATE_READY},
        {MC_NOVA_READ_EXPECTED, "RP", {"RF 1 ", "RP 1 2 3 4 5 6"}, NO_ERROR, "RP 1 2 3 4 5 6", MC_STATE_READY},
        {MC_NOVA_READ_EXPECTED, "HS", {"EP", "HS 1 1 "}, NO_ERROR, "HS 1 1 ", MC_STATE_ESTOP},
        {MC_NOVA_READ_EXPECTED, "HS", {"XY 1 "}, ERR_MC_RECV_FAILED, "", MC_STATE_READY},
        {MC_NOVA_READ_EVENT, nullptr, {"RP 1 2 3 4 5 6"}, NO_ERROR, "RP 1 2 3 4 5 6", MC_STATE_READY},
        {MC_NOVA_READ_EVENT, nullptr, {"RF 3 "}, NO_ERROR, "RF 3 ", MC_STATE_READY},
        {MC_NOVA_READ_EVENT, nullptr, {"EL"}, NO_ERROR, "EL", MC_STATE_RESET},
        {MC_NOVA_READ_EVENT, nullptr, {"HS 1 1 "}, ERR_MC_RECV_FAILED, "", MC_STATE_READY},
        {MC_NOVA_READ_ACK, nullptr, {"RP 1 2 3 4 5 6", "RF 1 "}, ERR_MC_RECV_TIMEOUT, "", MC_STATE_READY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        info_->state = MC_STATE_READY;
        for (const std::string& l : c.lines) controller_sends(l);
        // Starting with "x" shows the reader leaves an empty string when it fails.
        char line[MC_NOVA_LINE_MAX] = "x";
        EXPECT_EQ(mc_nova_read_line(info_, line, c.mode, c.expected, &info_->state), c.result);
        EXPECT_STREQ(line, c.line);
        EXPECT_EQ(info_->state, c.state);
        mc_flush_comm_nova(info_);
    }
}

TEST_F(NovaLink, ALineLongerThanTheReaderIsRefused) {
    // A 203-character line is refused, and the second read times out, so the whole long line was
    // consumed.
    controller_sends("RP " + std::string(200, '1'));
    char line[MC_NOVA_LINE_MAX];
    EXPECT_EQ(mc_nova_read_line(info_, line, MC_NOVA_READ_EVENT, nullptr, &info_->state), ERR_MC_RECV_FAILED);
    EXPECT_EQ(mc_nova_read_line(info_, line, MC_NOVA_READ_EVENT, nullptr, &info_->state), ERR_MC_RECV_TIMEOUT);
}

TEST(NovaProtocol, CommandNamesAndRepliesDecodeWithinTheirFields) {
    // The table holds 67 commands, and an unknown code maps to MC_INVALID_CMD.
    EXPECT_EQ(kelm::nova_command_count(), 67u);
    EXPECT_STREQ(kelm::nova_command_name("AA"), "MC_AXIS_ACCEL_CMD");
    EXPECT_STREQ(kelm::nova_command_name("AP"), "MC_SET_AXIS_POSREP_CMD");
    EXPECT_STREQ(kelm::nova_command_name("ZZ"), "MC_INVALID_CMD");
    struct Case {
        const char* line;
        bool ok;
    };
    // Two unsigned 16-bit fields are needed, with any run of blanks and an optional trailing
    // blank; a value over 65535, a missing or extra field, a sign, no blank after the code, a
    // stray letter, another code or an empty line fail.
    for (const Case& c : {Case{"RR 2 3 ", true}, Case{"RR 2 3", true}, Case{"RR 2  3   ", true},
                          Case{"RR 70000 3 ", false}, Case{"RR 2 ", false}, Case{"RR 2 3 4 ", false},
                          Case{"RR -1 3 ", false}, Case{"RR2 3 ", false}, Case{"RR 2x 3 ", false},
                          Case{"RS 2 3 ", false}, Case{"", false}}) {
        SCOPED_TRACE(c.line);
        std::array<uint16_t, 2> v{9, 9};
        EXPECT_EQ(kelm::nova_decode_u16(c.line, "RR", v), c.ok);
        // A failed decode leaves the outputs untouched, still 9 and 9.
        if (!c.ok) {
            EXPECT_EQ(v, (std::array<uint16_t, 2>{9, 9}));
        }
    }
    std::array<int32_t, 6> p{};
    // 268435455 decodes as MC_RAW_POS_NA and INT32_MIN is accepted, while 2147483648, one past
    // INT32_MAX, fails, as do five fields instead of six.
    EXPECT_TRUE(kelm::nova_decode_positions("RP -1 2 268435455 4 -2147483648 6", p));
    EXPECT_EQ(p, (std::array<int32_t, 6>{-1, 2, MC_RAW_POS_NA, 4, INT32_MIN, 6}));
    EXPECT_FALSE(kelm::nova_decode_positions("RP 1 2 3 4 5 2147483648", p));
    EXPECT_FALSE(kelm::nova_decode_positions("RP 1 2 3 4 5", p));
    char name[MC_CONFIG_NAME_SIZE] = "old";
    uint16_t major = 0;
    uint16_t minor = 0;
    // A 15-character name is taken and a 16-character one refused; a minor of 70000 also fails,
    // and the name keeps its last good value.
    EXPECT_TRUE(kelm::nova_decode_config("RC abcdefghijklmno 1 2 ", name, major, minor));
    EXPECT_STREQ(name, "abcdefghijklmno");
    EXPECT_FALSE(kelm::nova_decode_config("RC abcdefghijklmnop 1 2 ", name, major, minor));
    EXPECT_FALSE(kelm::nova_decode_config("RC name 1 70000 ", name, major, minor));
    EXPECT_STREQ(name, "abcdefghijklmno");
}

}  // namespace
