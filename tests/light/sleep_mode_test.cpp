// The sleep-mode timer under the shared virtual clock: hours of timing
// cost no real time, and the thread and the test take turns by the clock.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "calibration/system_info.h"
#include "can/can_activity.h"
#include "can/can_events.h"
#include "light/sleep_mode.h"
#include "errors/err_codes.h"
#include "platform/clock.h"
#include "platform/named_objects.h"

namespace {

// Codes waiting in the instrument event queue, taken.
std::vector<int32_t> take_codes() {
    std::vector<int32_t> codes;
    InstrumentEventRecord r;
    while (can_take_instrument_event(&r)) codes.push_back(r.code);
    return codes;
}

std::vector<int32_t> notices(size_t n) { return std::vector<int32_t>(n, SLEEP_MODE_EVENT_CODE); }

class SleepMode : public ::testing::Test {
protected:
    void SetUp() override {
        si_ = std::make_unique<SystemInfo>();
        si_->instrBdType = 8;
        si_->systemType = 23;
        si_->sleepTimeout = 60;
        take_codes();
    }
    void TearDown() override {
        sleep_mode_stop();
        take_codes();
    }
    // Sleeps on the virtual clock; the sleep-mode thread runs meanwhile.
    void pass_ms(uint32_t ms) { plat::clock().sleep_ms(ms); }

    plat::VirtualClock clock_{plat::VirtualClock::Mode::shared};
    plat::ScopedClock scoped_{clock_};
    plat::ClockParticipant participant_;
    std::unique_ptr<SystemInfo> si_;
};

TEST_F(SleepMode, Applicability) {
    struct Case {
        int32_t board, type;
        uint16_t timeout;
        bool applies;
    };
    const Case cases[] = {{8, 23, 60, true},  {8, 25, 1, true},    {8, 30, 14400, true}, {8, 32, 60, true},
                          {8, 26, 60, false}, {8, 33, 60, false},  {8, 22, 60, false},   {3, 23, 60, false},
                          {8, 23, 0, false}};
    for (const Case& c : cases) {
        si_->instrBdType = c.board;
        si_->systemType = c.type;
        si_->sleepTimeout = c.timeout;
        EXPECT_EQ(sleep_mode_applicable(si_.get()), c.applies) << c.board << " " << c.type << " " << c.timeout;
    }
    EXPECT_FALSE(sleep_mode_applicable(nullptr));
}

TEST_F(SleepMode, ActivityKeepsItAwake) {
    sleep_mode_start(si_.get());
    for (int i = 0; i < 30; ++i) {
        pass_ms(10'000);
        // Transfers signal from whichever thread makes them.
        if (i % 2 == 0) {
            can_signal_activity();
        } else {
            std::thread other(can_signal_activity);
            other.join();
        }
    }
    EXPECT_EQ(take_codes(), std::vector<int32_t>{});
    EXPECT_GE(clock_.elapsed_us(), 300'000'000u);
}

TEST_F(SleepMode, SilenceNotifiesEverySecondUntilConfirmed) {
    sleep_mode_start(si_.get());
    pass_ms(59'500);
    EXPECT_EQ(take_codes(), std::vector<int32_t>{});
    pass_ms(3'000);  // notices at 60, 61 and 62 s
    EXPECT_EQ(take_codes(), notices(3));
    sleep_mode_confirm_sleep();
    pass_ms(3'600'000);  // asleep: no notices, no timing
    EXPECT_EQ(take_codes(), std::vector<int32_t>{});
    // Awake again: the timing starts over.
    sleep_mode_wake_up();
    pass_ms(59'000);
    EXPECT_EQ(take_codes(), std::vector<int32_t>{});
    pass_ms(1'500);
    EXPECT_EQ(take_codes(), notices(1));
}

TEST_F(SleepMode, ConfirmAndWakeAtOnceLosesNothing) {
    sleep_mode_start(si_.get());
    pass_ms(60'500);
    EXPECT_EQ(take_codes(), notices(1));
    sleep_mode_confirm_sleep();
    sleep_mode_wake_up();
    pass_ms(59'000);
    EXPECT_EQ(take_codes(), std::vector<int32_t>{});
    pass_ms(1'500);
    EXPECT_EQ(take_codes(), notices(1));
}

TEST_F(SleepMode, LongTimeOutsCostNothing) {
    si_->sleepTimeout = 65535;  // 65535 × 10^7 100-ns units needs 64 bits
    sleep_mode_start(si_.get());
    pass_ms(65'534'000);
    EXPECT_EQ(take_codes(), std::vector<int32_t>{});
    pass_ms(1'500);
    EXPECT_EQ(take_codes(), notices(1));
}

TEST_F(SleepMode, StartAndStop) {
    EXPECT_FALSE(sleep_mode_stop());
    // Stop right after start.
    sleep_mode_start(si_.get());
    EXPECT_TRUE(sleep_mode_running());
    EXPECT_TRUE(sleep_mode_stop());
    EXPECT_FALSE(sleep_mode_running());
    EXPECT_FALSE(sleep_mode_stop());
    // A second start while one runs starts nothing new.
    sleep_mode_start(si_.get());
    sleep_mode_start(si_.get());
    pass_ms(60'500);
    EXPECT_EQ(take_codes(), notices(1));  // one thread, one notice
    // Stop while notifying.
    EXPECT_TRUE(sleep_mode_stop());
    pass_ms(5'000);
    EXPECT_EQ(take_codes(), std::vector<int32_t>{});
    // Stop while asleep.
    sleep_mode_start(si_.get());
    pass_ms(60'500);
    sleep_mode_confirm_sleep();
    pass_ms(1'000);
    take_codes();
    EXPECT_TRUE(sleep_mode_stop());
    // Stop while timing; activity after the stop is harmless.
    sleep_mode_start(si_.get());
    pass_ms(1'000);
    EXPECT_TRUE(sleep_mode_stop());
    can_signal_activity();
    EXPECT_FALSE(can_activity_enabled());
}

TEST_F(SleepMode, AThreadThatEndedOnItsOwnIsJoinedAndAStartRunsANewOne) {
    ASSERT_EQ(CanCreateSyncObjects(), NO_ERROR);
    const plat::EventHandle queue_lock = plat::open_named_event("KelmCanEventMutex");
    ASSERT_TRUE(queue_lock);
    sleep_mode_start(si_.get());
    // Holding the queue's lock keeps the thread at its first notice, past
    // the stop's five seconds.
    ASSERT_EQ(queue_lock->wait(0), plat::WaitResult::signalled);
    pass_ms(60'500);
    EXPECT_FALSE(sleep_mode_stop());
    EXPECT_TRUE(sleep_mode_running());
    queue_lock->set();
    // The thread pushes its notice, sees the exit and ends; the time stands
    // still until it has.
    pass_ms(1'000);
    EXPECT_FALSE(sleep_mode_running()) << "ended on its own";
    EXPECT_EQ(take_codes(), notices(1));

    sleep_mode_start(si_.get());
    EXPECT_TRUE(sleep_mode_running());
    pass_ms(60'500);
    EXPECT_EQ(take_codes(), notices(1)) << "a new thread times again";
}

}  // namespace
