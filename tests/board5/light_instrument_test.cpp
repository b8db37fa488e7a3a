// The light instrument of board-5 instruments end to end over a
// pseudo-terminal against its simulator, both link variants.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "board5/kochab_link.h"
#include "light_fixture.h"

namespace board5_test {
namespace {

template <typename Model>
class LightInstrument : public LightBoard<Model> {};

using Variants = ::testing::Types<kelm::sim::LightInstrumentModel1, kelm::sim::LightInstrumentModel2>;
TYPED_TEST_SUITE(LightInstrument, Variants);

TYPED_TEST(LightInstrument, InitialisationIdentifiesBySetsTheLowEndOfTheRange) {
    this->init();
    ASSERT_EQ(kochabInitLLC(this->info_.get()), NO_ERROR);
    EXPECT_TRUE(this->port_open());
    EXPECT_EQ(this->commands(), (std::vector<std::string>{"F", "S500"}));
    EXPECT_EQ(this->state().level, 500);
    // Variant 2 starts with a lone CR and a drain; on a pseudo-terminal the
    // drain may discard the CR before the simulator has read it, so only
    // what follows is compared.
    const std::string received = this->sim_.serial().received();
    EXPECT_TRUE(received == "FS500" + this->end() || (this->variant() == 2 && received == "\rFS500\r")) << received;
    EXPECT_EQ(this->sim_.serial().line_state().baud, 9600u);
    EXPECT_FALSE(this->sim_.serial().line_state().xon_xoff);
    EXPECT_EQ(antares_state_snapshot().light, 500);
}

TYPED_TEST(LightInstrument, AnUnansweredFFallsBackToHAfterTheReadTimeOut) {
    this->init();
    this->sim_.with_state([](LightInstrumentState& s) { s.knowsF = false; });
    const uint64_t start = this->line_time_.now_ms();
    ASSERT_EQ(kochabInitLLC(this->info_.get()), NO_ERROR);
    EXPECT_EQ(this->commands(), (std::vector<std::string>{"F", "H", "S500"}));
    const uint64_t timeout_ms = this->variant() == 1 ? 20000 : 40000;
    EXPECT_GE(this->line_time_.now_ms() - start, timeout_ms);
    EXPECT_LT(this->line_time_.now_ms() - start, timeout_ms + 5000);
}

TYPED_TEST(LightInstrument, TheSetCommandCarriesTheVariantsLineEnd) {
    this->open_instrument();
    ASSERT_EQ(kochabSetLLC(this->info_.get(), 1234), NO_ERROR);
    EXPECT_EQ(this->sim_.serial().received(), "S1234" + this->end());
    EXPECT_EQ(this->state().level, 1234);
    EXPECT_EQ(antares_state_snapshot().light, 1234);
}

TYPED_TEST(LightInstrument, EveryReplyPathOfTheGrammar) {
    const bool v1 = this->variant() == 1;
    struct Case {
        const char* name;
        LightFault fault;
        bool emptyLine;
        int32_t result;
    };
    const int32_t comm = ERR_LLC_INSTR_COMM;
    const Case cases[] = {
        {"plain reply", LightFault::none, false, NO_ERROR},
        {"empty line after the echo (variant 2)", LightFault::none, true, NO_ERROR},
        {"silence", LightFault::silence, false, comm},
        // Variant 2 looks at the echo's first character only.
        {"wrong echo", LightFault::wrong_echo, false, v1 ? comm : NO_ERROR},
        // Variant 2 takes another first character as the end, with success.
        {"echo of another command", LightFault::other_first_char, false, v1 ? comm : NO_ERROR},
        {"data line without colon", LightFault::no_colon, false, comm},
        {"over-long data line", LightFault::overlong, false, comm},
        {"CR not followed by LF", LightFault::cr_without_lf, false, v1 ? NO_ERROR : comm},
        // Variant 1 drops a character after a line end and goes on.
        {"stray character after CR", LightFault::stray_after_end, false, v1 ? NO_ERROR : comm},
    };
    this->open_instrument();
    int32_t level = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++level;
        this->sim_.with_state([&](LightInstrumentState& s) {
            s.faults = {c.fault};
            s.emptyLineAfterEcho = c.emptyLine;
        });
        const uint16_t before = antares_state_snapshot().light;
        EXPECT_EQ(kochabSetLLC(this->info_.get(), level), c.result);
        EXPECT_EQ(antares_state_snapshot().light, c.result == NO_ERROR ? level : before);
        // What a refused reply leaves on the line goes before the next case.
        auto port = static_cast<sio_handle_t>(this->info_->instr.llcInstrPort);
        EXPECT_EQ(sio_clear_buffer(port), 0);
    }
    // The line still works.
    this->sim_.with_state([](LightInstrumentState& s) { s.emptyLineAfterEcho = false; });
    EXPECT_EQ(kochabSetLLC(this->info_.get(), 42), NO_ERROR);
}

TYPED_TEST(LightInstrument, SilenceEndsAtTheReadTimeOut) {
    this->open_instrument();
    this->sim_.with_state([](LightInstrumentState& s) { s.faults = {LightFault::silence}; });
    const uint64_t start = this->line_time_.now_ms();
    EXPECT_EQ(kochabSetLLC(this->info_.get(), 300), ERR_LLC_INSTR_COMM);
    const uint64_t timeout_ms = this->variant() == 1 ? 20000 : 40000;
    EXPECT_GE(this->line_time_.now_ms() - start, timeout_ms);
    EXPECT_LT(this->line_time_.now_ms() - start, timeout_ms + 5000);
}

TYPED_TEST(LightInstrument, PortIsOpenedClosedAndReopened) {
    EXPECT_EQ(this->info_->instr.llcInstrPort, kSysInfoClosedHandle);
    this->init();
    ASSERT_EQ(kochabInitLLC(this->info_.get()), NO_ERROR);
    ASSERT_TRUE(this->port_open());
    // A second initialisation closes the exclusive port first.
    ASSERT_EQ(kochabInitLLC(this->info_.get()), NO_ERROR);
    ASSERT_TRUE(this->port_open());
    kochab_close_llc(this->info_.get());
    EXPECT_EQ(this->info_->instr.llcInstrPort, kSysInfoClosedHandle);
    ASSERT_EQ(kochabInitLLC(this->info_.get()), NO_ERROR);
    EXPECT_TRUE(this->port_open());

    // A failed initialisation leaves the port closed.
    this->sim_.serial().set_silent(true);
    EXPECT_EQ(kochabInitLLC(this->info_.get()), ERR_LLC_INSTR_COMM);
    EXPECT_EQ(this->info_->instr.llcInstrPort, kSysInfoClosedHandle);
    this->sim_.serial().set_silent(false);
    // So does a failing level set at its end.
    this->sim_.with_state([](LightInstrumentState& s) { s.faults = {LightFault::none, LightFault::no_colon}; });
    EXPECT_EQ(kochabInitLLC(this->info_.get()), ERR_LLC_INSTR_COMM);
    EXPECT_EQ(this->info_->instr.llcInstrPort, kSysInfoClosedHandle);
    // And a port that cannot be opened.
    this->info_->llcInstrComm.set("/nonexistent/light");
    EXPECT_EQ(kochabInitLLC(this->info_.get()), ERR_LLC_INSTR_COMM);
    EXPECT_EQ(this->info_->instr.llcInstrPort, kSysInfoClosedHandle);
}

TYPED_TEST(LightInstrument, WithoutTheRegisterLayerTheSetIsAHardwareFailure) {
    this->init();
    ASSERT_EQ(kochabInitLLC(this->info_.get()), NO_ERROR);
    ASSERT_EQ(antaresHwDone(), ANTARES_OK);
    this->forget();
    EXPECT_EQ(kochabSetLLC(this->info_.get(), 100), ERR_HW_FAIL);
    EXPECT_EQ(antares_set_llc_instr(this->info_.get(), 100), ERR_HW_FAIL);
    EXPECT_EQ(this->sim_.serial().received(), "");
}

TYPED_TEST(LightInstrument, NoInstrumentAndUnknownInstruments) {
    this->init();
    this->info_->llcInstr = 0;
    EXPECT_EQ(kochabInitLLC(this->info_.get()), NO_ERROR);
    EXPECT_EQ(this->messages_.text(), "kochabInitLLC: No LLC hardware.  SW LLC Unavailable.\n");
    EXPECT_EQ(kochabSetLLC(this->info_.get(), 100), NO_ERROR);
    this->info_->llcInstr = 4;
    EXPECT_EQ(kochabInitLLC(this->info_.get()), ERR_INVALID_LLC_INSTR);
    EXPECT_EQ(kochabSetLLC(this->info_.get(), 100), ERR_INVALID_LLC_INSTR);
    EXPECT_FALSE(this->port_open());
    EXPECT_EQ(this->sim_.serial().received(), "");
}

TYPED_TEST(LightInstrument, EntryPointsRoundTripTheLevel) {
    this->open_instrument();
    EXPECT_EQ(antares_set_llc_instr(this->info_.get(), 10001), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(antares_set_llc_instr(this->info_.get(), -1), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(this->sim_.serial().received(), "");
    for (const int32_t level : {0, 5000, 10000}) {
        ASSERT_EQ(antares_set_light(this->info_.get(), level), NO_ERROR);
        int32_t read = -1;
        ASSERT_EQ(antares_get_light(this->info_.get(), &read), NO_ERROR);
        EXPECT_EQ(read, level);
        EXPECT_EQ(this->state().level, level);
    }
    EXPECT_EQ(this->model_.state().light, 0) << "the board's own output is not touched";
}

TYPED_TEST(LightInstrument, SwitchOnAndOffLeaveTheLightDarkAndThePortClosed) {
    ASSERT_EQ(antares_hw_init(this->info_.get()), NO_ERROR);
    EXPECT_EQ(this->commands(), (std::vector<std::string>{"F", "S500"}));
    EXPECT_TRUE(this->port_open());
    ASSERT_EQ(antares_set_light(this->info_.get(), 7000), NO_ERROR);
    antares_hw_done(this->info_.get());
    EXPECT_EQ(this->commands().back(), "S0");
    EXPECT_EQ(this->state().level, 0);
    EXPECT_EQ(this->info_->instr.llcInstrPort, kSysInfoClosedHandle);
    EXPECT_FALSE(antares_state_snapshot().initialised);
    EXPECT_EQ(this->model_.state().light, 0);

    // A light instrument that does not answer fails the switch-on.
    this->sim_.serial().set_silent(true);
    EXPECT_EQ(antares_hw_init(this->info_.get()), ERR_HW_FAIL);
    EXPECT_FALSE(this->port_open());
}

TYPED_TEST(LightInstrument, AClosedPortRefusesTheExchange) {
    this->init();
    const int32_t v = this->variant();
    EXPECT_EQ(llc_link_send(*this->info_, v, "S1"), ERR_INVALID_PARAM);
    // Variant 2 ends even a refused exchange with its drain, whose failure
    // is the result.
    EXPECT_EQ(llc_link_reply(*this->info_, v, "S1", nullptr), v == 1 ? ERR_INVALID_PARAM : ERR_SERIAL_NOT_OPEN);
    EXPECT_EQ(llc_link_open(*this->info_, 3), ERR_INVALID_PARAM);
    EXPECT_EQ(llc_link_close(*this->info_, 0), ERR_INVALID_PARAM);
}

// The fixture's virtual clock with a hook on the n-th pause from now, so a
// test can pull the instrument's cable at an exact step of an exchange:
// after its reads, before its drain.
class PauseHookClock final : public plat::Clock {
public:
    PauseHookClock(plat::VirtualClock& base, uint32_t nth, std::function<void()> hook)
        : base_(base), left_(nth), hook_(std::move(hook)) {
        plat::set_clock(this);
    }
    ~PauseHookClock() override { plat::set_clock(&base_); }
    void sleep_us(uint64_t microseconds) override {
        if (left_ != 0 && --left_ == 0) hook_();
        base_.sleep_us(microseconds);
    }
    uint64_t monotonic_us() override { return base_.monotonic_us(); }
    std::time_t wall_time() override { return base_.wall_time(); }
    int64_t wall_time_ms() override { return base_.wall_time_ms(); }

private:
    plat::VirtualClock& base_;
    uint32_t left_;  // pauses until the hook runs; only the test's thread pauses
    std::function<void()> hook_;
};

using LightInstrument1 = LightBoard<kelm::sim::LightInstrumentModel1>;
using LightInstrument2 = LightBoard<kelm::sim::LightInstrumentModel2>;

TEST_F(LightInstrument1, TheDCommandExpectsTheEchoAndOneLine) {
    open_instrument();
    ASSERT_EQ(llc_link_send(*info_, 1, "D"), NO_ERROR);
    int32_t value = -7;
    EXPECT_EQ(llc_link_reply(*info_, 1, "D", &value), NO_ERROR);
    EXPECT_EQ(value, -7) << "no value";
    EXPECT_EQ(sim_.serial().received(), "D");
    // Nothing of the reply is left behind.
    EXPECT_EQ(kochabSetLLC(info_.get(), 10), NO_ERROR);
}

TEST_F(LightInstrument2, TheHomeAnswerDecidesTheFallback) {
    init();
    sim_.with_state([](LightInstrumentState& s) { s.knowsF = false; });
    struct Case {
        std::string answer;
        int32_t result;
    };
    for (const Case& c : {Case{"Done", NO_ERROR}, Case{"Pos:12", NO_ERROR}, Case{"Moving", ERR_LLC_INSTR_COMM}}) {
        SCOPED_TRACE(c.answer);
        sim_.with_state([&](LightInstrumentState& s) { s.homeAnswer = c.answer; });
        EXPECT_EQ(kochabInitLLC(info_.get()), c.result);
        EXPECT_EQ(port_open(), c.result == NO_ERROR);
    }
}

TEST_F(LightInstrument2, EveryExchangeEndsWithAPauseAndADrain) {
    open_instrument();
    const uint64_t before = clock_.elapsed_us();
    // Stray bytes after the reply are drained with it.
    sim_.serial().fault_nth_reply(1, kelm::sim::ReplyFault::replace("S77\r\nLevel:77\r\ntrailing junk\r\n"));
    ASSERT_EQ(kochabSetLLC(info_.get(), 77), NO_ERROR);
    EXPECT_EQ(clock_.elapsed_us() - before, 200'000u) << "100 ms after the send and after the reply";
    EXPECT_EQ(kochabSetLLC(info_.get(), 78), NO_ERROR);
}

TEST_F(LightInstrument2, AFailingDrainFailsTheExchangeItEnds) {
    open_instrument();
    ASSERT_EQ(kochabSetLLC(info_.get(), 600), NO_ERROR);
    // The second pause of a set comes after its reply: the line drops there.
    PauseHookClock hook(clock_, 2, [this] { sim_.serial().hang_up(); });
    EXPECT_EQ(kochabSetLLC(info_.get(), 77), ERR_LLC_INSTR_COMM) << "a good reply, then the drain failed";
    EXPECT_EQ(state().level, 77) << "the instrument had taken the level";
    EXPECT_EQ(antares_state_snapshot().light, 600) << "the failed exchange is not recorded";
    EXPECT_EQ(kochabSetLLC(info_.get(), 78), ERR_LLC_INSTR_COMM) << "nothing goes through a hung-up line";
}

TEST_F(LightInstrument2, AFailingDrainAtTheStartFailsTheInitialisationAndClosesThePort) {
    init();
    // The first pause follows the lone CR, ahead of its drain.
    PauseHookClock hook(clock_, 1, [this] { sim_.serial().hang_up(); });
    EXPECT_EQ(kochabInitLLC(info_.get()), ERR_LLC_INSTR_COMM);
    EXPECT_FALSE(port_open());
    EXPECT_TRUE(commands().empty()) << "nothing was sent after the drain failed";
}

}  // namespace
}  // namespace board5_test
