// The joystick and position-report stacks and the move bracket.
#include "errors/err_codes.h"
#include "model_fixture.h"

namespace {

// Tests the joystick and position-report stacks of an McInfo that init_serial opened on the fake
// controller with six axes and every joystick on (mask 0x3F). A push saves the current state at
// joyStackIndex (or posReportStackIndex) and applies the new one. A pop restores the saved state.
// Both stacks start at index -1, hold 10 entries and grow to 20 on the eleventh push. A mask
// change either turns every axis on or off in one call, or queues each changed axis and then
// executes the queue. The move bracket uses both stacks to silence joysticks and position reports
// around a move.
class McStacks : public McModelTest {
protected:
    void SetUp() override {
        McModelTest::SetUp();
        info_ = init_serial();
    }
    McInfo* info_ = nullptr;
};

TEST_F(McStacks, PushAppliesTheMaskAndSavesThePreviousOne) {
    ASSERT_EQ(info_->joyMask, 0x3F);  // the initialisation enabled every joystick
    // Pushing the mask already in force still saves an entry but sends nothing.
    EXPECT_EQ(mc_push_joystick(info_, 0x3F), NO_ERROR);  // equal: no call
    EXPECT_EQ(fake().take(), Calls{});
    EXPECT_EQ(mc_push_joystick(info_, 0), NO_ERROR);
    EXPECT_EQ(fake().take(), Calls{"disable_joy 8"});
    EXPECT_EQ(mc_push_joystick(info_, 0x05), NO_ERROR);
    // From 0 to 0x05, axes 0 and 2 are queued on and one closing call on axis 0 executes the
    // queue.
    EXPECT_EQ(fake().take(), (Calls{"queue_joystick 0 0", "queue_joystick 2 0", "queue_joystick 0 2"}));
    EXPECT_EQ(info_->joyMask, 0x05);
    EXPECT_EQ(mc_push_joystick(info_, 0x3F), NO_ERROR);
    EXPECT_EQ(fake().take(), Calls{"enable_joy 8"});
    // Four pushes fill indexes 0 to 3, holding the masks 0x3F, 0x3F, 0 and 0x05 that were in force
    // before each push.
    EXPECT_EQ(info_->joyStackIndex, 3);

    EXPECT_EQ(mc_pop_joystick(info_), NO_ERROR);
    // Popping from 0x3F back to 0x05 queues axes 1, 3, 4 and 5 off, the bits absent from 0x05,
    // then executes.
    EXPECT_EQ(fake().take(), (Calls{"queue_joystick 1 1", "queue_joystick 3 1", "queue_joystick 4 1",
                                    "queue_joystick 5 1", "queue_joystick 0 2"}));
    EXPECT_EQ(info_->joyMask, 0x05);
    EXPECT_EQ(mc_pop_joystick(info_), NO_ERROR);
    EXPECT_EQ(info_->joyMask, 0);
    // The last two pops restore 0x3F twice, emptying the stack to index -1.
    EXPECT_EQ(mc_pop_joystick(info_), NO_ERROR);
    EXPECT_EQ(mc_pop_joystick(info_), NO_ERROR);
    EXPECT_EQ(info_->joyMask, 0x3F);
    EXPECT_EQ(messages_.text(), "");
}

TEST_F(McStacks, TheEleventhPushGrowsTheStack) {
    for (int i = 0; i < 10; ++i) ASSERT_EQ(mc_push_joystick(info_, 0x3F), NO_ERROR);
    EXPECT_EQ(info_->joyStackSize, 10);
    EXPECT_EQ(messages_.text(), "");
    ASSERT_EQ(mc_push_joystick(info_, 0x3F), NO_ERROR);
    // Capacity doubles from 10 to 20 when the eleventh entry is pushed, and the growth is reported
    // once.
    EXPECT_EQ(info_->joyStackSize, 20);
    EXPECT_EQ(messages_.text(), "mc_push_joystick: stack size has increased to 20\n");
    for (int i = 0; i < 11; ++i) ASSERT_EQ(mc_pop_joystick(info_), NO_ERROR);
    EXPECT_EQ(info_->joyStackIndex, -1);
}

TEST_F(McStacks, QueueFailuresAreReportedAndTheQueueCleared) {
    ASSERT_EQ(mc_push_joystick(info_, 0), NO_ERROR);
    fake().take();
    fake().fail["queue_joystick"] = ERR_MC_NAK;
    // Axis 1 is the first bit of 0x06, so the first queue call fails and the push stops there.
    EXPECT_EQ(mc_push_joystick(info_, 0x06), ERR_MC_NAK);
    EXPECT_EQ(messages_.text(), "mc_push_joystick: error queuing joysticks, axis 1\n"
                                "mc_push_joystick() failed - ERR_MC_NAK\n");
    // The failed push leaves the index where the earlier push put it.
    EXPECT_EQ(info_->joyStackIndex, 0);  // nothing pushed

    // The execute step fails after queuing: the queue is cleared.
    fake_reset();
    gl_mc_ops = fake_ops();
    messages_.clear();
    // Statics let the capture-free lambda below reach the counter and the fake's own queue entry.
    static int queue_calls = 0;
    queue_calls = 0;
    McOps ops = fake_ops();
    static McOps base = fake_ops();
    base = fake_ops();
    // Queue calls for single axes go to the fake; the execute step and the clearing step fail with
    // different codes so both appear in the messages.
    ops.queue_joystick = [](McInfo* info, int32_t axis, int32_t code) -> int32_t {
        ++queue_calls;
        if (code == MC_JOY_QUEUE_EXECUTE) return ERR_MC_SEND_FAILED;
        if (code == MC_JOY_QUEUE_CLEAR) return ERR_MC_RECV_TIMEOUT;
        return base.queue_joystick(info, axis, code);
    };
    gl_mc_ops = ops;
    EXPECT_EQ(mc_push_joystick(info_, 0x01), ERR_MC_SEND_FAILED);
    EXPECT_EQ(queue_calls, 3);  // queue axis 0, execute, clear
    EXPECT_EQ(messages_.text(), "mc_push_joystick: error executing queue_joystick\n"
                                "mc_push_joystick() failed - ERR_MC_SEND_FAILED\n"
                                "mc_push_joystick() failed clearing joystick queue - ERR_MC_RECV_TIMEOUT\n");
}

TEST_F(McStacks, PopChecksItsStack) {
    // An empty stack only reports the bad index; popping it is not an error.
    EXPECT_EQ(mc_pop_joystick(info_), NO_ERROR);
    EXPECT_EQ(messages_.text(), "mc_pop_joystick: invalid stack index -1\n");
    messages_.clear();
    info_->joyStackIndex = 0;
    // An index with no room behind it is an internal error.
    EXPECT_EQ(mc_pop_joystick(info_), ERR_INTERNAL_TQ);
    EXPECT_EQ(messages_.text(), "mc_pop_joystick: stack index 0 >= stack size 0\n");
    messages_.clear();
    info_->joyStackSize = 5;
    // A size without storage is reported but not treated as an error.
    EXPECT_EQ(mc_pop_joystick(info_), NO_ERROR);
    EXPECT_EQ(messages_.text(), "mc_pop_joystick: joystick_stack is NULL\n");
    info_->joyStackSize = 0;
    messages_.clear();
    info_->joyStackIndex = -4;
    // A push on a negative index below -1 resets the index to -1 and sends nothing.
    EXPECT_EQ(mc_push_joystick(info_, 0), NO_ERROR);
    EXPECT_EQ(messages_.text(), "mc_push_joystick: invalid stack index -4\n");
    EXPECT_EQ(info_->joyStackIndex, -1);
    EXPECT_EQ(fake().take(), Calls{});
}

TEST_F(McStacks, RestoreEnablesTheFlaggedAxes) {
    const uint8_t all[MC_MAX_AXES] = {1, 1, 1, 1, 1, 1, 1, 1};
    ASSERT_EQ(mc_restore_joystick(info_, all), NO_ERROR);
    // A flag for every axis becomes one enable call for all axes.
    EXPECT_EQ(fake().take(), Calls{"enable_joy 8"});
    // Axes beyond the controller's count (6) are not queued.
    const uint8_t some[MC_MAX_AXES] = {0, 1, 0, 1, 0, 0, 1, 1};
    ASSERT_EQ(mc_restore_joystick(info_, some), NO_ERROR);
    // Only flagged axes within the six are queued on; unflagged axes get no call, then the queue
    // is executed.
    EXPECT_EQ(fake().take(), (Calls{"queue_joystick 1 0", "queue_joystick 3 0", "queue_joystick 0 2"}));
    fake().fail["queue_joystick"] = ERR_MC_NAK;
    EXPECT_EQ(mc_restore_joystick(info_, some), ERR_MC_NAK);
    EXPECT_EQ(messages_.text(), "mc_restore_joystick: error queuing joysticks, axis 1\n"
                                "mc_restore_joystick() failed - ERR_MC_NAK\n");
}

TEST_F(McStacks, PositionReportStack) {
    ASSERT_EQ(mc_push_pos_report(info_, 1), NO_ERROR);
    ASSERT_EQ(mc_push_pos_report(info_, 0), NO_ERROR);
    // Each push sends the state it applies: on, then off.
    EXPECT_EQ(fake().take(), (Calls{"enable_pos_report", "disable_pos_report"}));
    ASSERT_EQ(mc_pop_pos_report(info_), NO_ERROR);
    // Each pop restores the state in force before the matching push: first on, then the off that
    // held before either push.
    EXPECT_EQ(info_->posReportState, 1);
    ASSERT_EQ(mc_pop_pos_report(info_), NO_ERROR);
    EXPECT_EQ(info_->posReportState, 0);
    EXPECT_EQ(fake().take(), (Calls{"enable_pos_report", "disable_pos_report"}));
    EXPECT_EQ(mc_pop_pos_report(info_), NO_ERROR);
    EXPECT_EQ(messages_.text(), "mc_pop_pos_report: invalid stack index -1\n");
    fake().fail["enable_pos_report"] = ERR_MC_NAK;
    EXPECT_EQ(mc_push_pos_report(info_, 1), ERR_MC_NAK);
    // A push whose controller call fails saves nothing.
    EXPECT_EQ(info_->posReportStackIndex, -1);
    // The stack is empty again, so the eleventh push is the one that grows it.
    for (int i = 0; i < 11; ++i) ASSERT_EQ(mc_push_pos_report(info_, 0), NO_ERROR);
    EXPECT_NE(messages_.text().find("mc_push_pos_report: stack size has increased to 20\n"), std::string::npos);
}

TEST_F(McStacks, MoveBracket) {
    ASSERT_EQ(mc_push_pos_report(info_, 1), NO_ERROR);
    fake().take();
    ASSERT_EQ(mc_move_bracket_begin(info_, true), NO_ERROR);
    // Beginning a move with true turns off joysticks and then position reports.
    EXPECT_EQ(fake().take(), (Calls{"disable_joy 8", "disable_pos_report"}));
    ASSERT_EQ(mc_move_bracket_end(info_, true), NO_ERROR);
    // Ending with true restores them in reverse order and pops the joystick entry the begin
    // pushed.
    EXPECT_EQ(fake().take(), (Calls{"enable_pos_report", "enable_joy 8"}));
    EXPECT_EQ(info_->joyStackIndex, -1);
    ASSERT_EQ(mc_move_bracket_begin(info_, false), NO_ERROR);
    ASSERT_EQ(mc_move_bracket_end(info_, false), NO_ERROR);
    // With false, the end sends nothing, so only the begin's two calls appear, and the joystick
    // index still ends at -1.
    EXPECT_EQ(fake().take(), (Calls{"disable_joy 8", "disable_pos_report"}));
    EXPECT_EQ(info_->joyStackIndex, -1);
}

}  // namespace
