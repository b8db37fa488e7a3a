// Application-visible threads: open, wait with a time-out, close (joined).
#include "util/app_thread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "errors/err_codes.h"
#include "platform/clock.h"
#include "platform/event.h"

namespace {

// The thread blocks on release until the test sets it, so the first wait must end by its time-out.
TEST(AppThread, WaitsWithATimeOutAndClosesByJoining) {
    plat::Event release;
    std::atomic<bool> done{false};
    // Starts invalid so a successful open shows in h; the check below expects positive handles.
    app_thread_t h = APP_THREAD_INVALID;
    ASSERT_EQ(u_thread_open(
                  [&] {
                      release.wait(plat::WAIT_FOREVER);
                      done = true;
                  },
                  &h),
              NO_ERROR);
    EXPECT_GT(h, 0);
    // Set true first so the timed-out wait must be what clears it.
    bool ended = true;
    {
        // The virtual clock is scoped to the timed wait only; the later wait for ever runs on the
        // clock restored after this block.
        plat::VirtualClock vc;
        plat::ScopedClock use(vc);
        EXPECT_EQ(u_thread_wait(h, 500, &ended), NO_ERROR);
        EXPECT_FALSE(ended);
        EXPECT_EQ(vc.elapsed_us(), 500'000u) << "the time-out runs on the replaceable clock";
    }
    release.set();
    EXPECT_EQ(u_thread_wait(h, plat::WAIT_FOREVER, &ended), NO_ERROR);
    EXPECT_TRUE(ended);
    EXPECT_EQ(u_thread_wait(h, 0, &ended), NO_ERROR) << "an ended thread may be waited for again";
    EXPECT_TRUE(ended);

    // A copy is kept because close writes APP_THREAD_INVALID back into h.
    const app_thread_t stale = h;
    EXPECT_EQ(u_thread_close(&h), NO_ERROR);
    EXPECT_EQ(h, APP_THREAD_INVALID);
    EXPECT_TRUE(done);
    // After close the stale handle is refused and ended is set false.
    EXPECT_EQ(u_thread_wait(stale, 0, &ended), ERR_INVALID_PARAM);
    EXPECT_FALSE(ended);
    // Closing an already invalid handle gives a different code from the refused wait.
    EXPECT_EQ(u_thread_close(&h), ERR_CLOSE_THREAD_HANDLE);
    // Retrying with the closed handle's number is refused as well.
    h = stale;
    EXPECT_EQ(u_thread_close(&h), ERR_CLOSE_THREAD_HANDLE) << "a handle is never reused";
}

// A second thread closes the first while it is still blocked; done being true after close returns
// shows the close waited for the thread's end.
TEST(AppThread, CloseOfARunningThreadWaitsForItsEnd) {
    plat::Event started;
    plat::Event release;
    std::atomic<bool> done{false};
    app_thread_t h = APP_THREAD_INVALID;
    ASSERT_EQ(u_thread_open(
                  [&] {
                      started.set();
                      release.wait(plat::WAIT_FOREVER);
                      done = true;
                  },
                  &h),
              NO_ERROR);
    ASSERT_EQ(started.wait(plat::WAIT_FOREVER), plat::WaitResult::signalled);
    std::atomic<bool> closed{false};
    // A copy, because close resets the handle it is given.
    app_thread_t closing = h;
    app_thread_t waiter = APP_THREAD_INVALID;
    ASSERT_EQ(u_thread_open(
                  [&] {
                      EXPECT_EQ(u_thread_close(&closing), NO_ERROR);
                      EXPECT_TRUE(done) << "closed before the thread ended";
                      closed = true;
                  },
                  &waiter),
              NO_ERROR);
    // The first thread is still blocked on release, so the close inside waiter cannot have
    // returned yet.
    EXPECT_FALSE(closed);
    release.set();
    // Closing waiter joins it, so its checks and the store to closed have completed before the
    // check below.
    EXPECT_EQ(u_thread_close(&waiter), NO_ERROR);
    EXPECT_TRUE(closed);
}

TEST(AppThread, AThreadCannotCloseItsOwnHandleAndBadArgumentsAreRefused) {
    std::atomic<app_thread_t> own{APP_THREAD_INVALID};
    plat::Event known;
    int32_t own_close = NO_ERROR;
    app_thread_t h = APP_THREAD_INVALID;
    ASSERT_EQ(u_thread_open(
                  [&] {
                      // Waits until own holds the handle, which is known only after u_thread_open
                      // returns.
                      known.wait(plat::WAIT_FOREVER);
                      app_thread_t mine = own;
                      // A thread closing its own handle would have to join itself; this call is
                      // expected to be refused.
                      own_close = u_thread_close(&mine);
                  },
                  &h),
              NO_ERROR);
    own = h;
    known.set();
    bool ended = false;
    // The refused close left the handle valid, so it can be waited on and then closed here.
    EXPECT_EQ(u_thread_wait(h, plat::WAIT_FOREVER, &ended), NO_ERROR);
    EXPECT_EQ(u_thread_close(&h), NO_ERROR) << "the handle stayed open";
    EXPECT_EQ(own_close, ERR_CLOSE_THREAD_HANDLE);

    // A null handle pointer and a null function are both refused, and h is left invalid.
    EXPECT_EQ(u_thread_open([] {}, nullptr), ERR_INVALID_PARAM);
    EXPECT_EQ(u_thread_open(nullptr, &h), ERR_INVALID_PARAM);
    EXPECT_EQ(h, APP_THREAD_INVALID);
    // A null ended pointer is refused even before the handle is looked at.
    EXPECT_EQ(u_thread_wait(1, 0, nullptr), ERR_INVALID_PARAM);
    EXPECT_EQ(u_thread_close(nullptr), ERR_CLOSE_THREAD_HANDLE);
}

}  // namespace
