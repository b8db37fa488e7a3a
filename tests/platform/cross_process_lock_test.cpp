/*
 * Tests CrossProcessLock, a lock tied to a named file. It checks where that file lives and that a
 * forked process holding the lock makes another process time out. Within one process, a thread's
 * holds count up and are shared by every object of one name, and destroying an object drops its
 * holds. A missing folder surfaces its errno. Through the fixture, each test points
 * XDG_RUNTIME_DIR at its own temporary folder. lock returns a WaitResult, while unlock returns 0
 * or an errno such as EPERM.
 */
#include "platform/cross_process_lock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/thread.h"
#include "support/test_support.h"

namespace {

using plat::CrossProcessLock;
using plat::WaitResult;

// Lock files of this test go to a folder of its own, never to the shared
// runtime folder where other programs' locks live.
class CrossProcessLockTest : public ::testing::Test {
protected:
    testing_support::TempDir dir_;
    // Declared after dir_, so the folder exists before the variable names it, and the variable is
    // restored before the folder is removed.
    testing_support::ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir_.path().c_str()};
};

TEST_F(CrossProcessLockTest, LivesInTheRuntimeFolderElseTheTemporaryFolder) {
    EXPECT_EQ(CrossProcessLock("KELMPXCAL").path(), dir_.path() + "/KELMPXCAL.lock");
    // With XDG_RUNTIME_DIR unset, the lock folder falls back to TMPDIR.
    testing_support::ScopedEnv no_runtime("XDG_RUNTIME_DIR", nullptr);
    testing_support::ScopedEnv tmp("TMPDIR", dir_.path().c_str());
    EXPECT_EQ(plat::lock_file_folder(), dir_.path());
}

TEST_F(CrossProcessLockTest, ASecondProcessWaitsAndFailsWhileTheFirstHoldsIt) {
    // Two pipes form a handshake: the child reports 'y' once it holds the lock, then keeps holding
    // it until the parent writes a byte.
    int to_child[2], to_parent[2];
    ASSERT_EQ(::pipe(to_child), 0);
    ASSERT_EQ(::pipe(to_parent), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The first process: takes the lock, says so, holds it until told.
        CrossProcessLock held("KELMPXCAL");
        char c = held.lock(0) == WaitResult::signalled ? 'y' : 'n';
        // Any pipe failure exits with 2, which the parent's exit-status check below catches.
        if (::write(to_parent[1], &c, 1) != 1 || ::read(to_child[0], &c, 1) != 1) ::_exit(2);
        held.unlock();
        ::_exit(0);
    }
    char answer = 0;
    ASSERT_EQ(::read(to_parent[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');

    // Even a timeout of three retry periods leaves the virtual clock at zero, because waiting on
    // another process runs in real time.
    plat::VirtualClock vc;
    plat::ScopedClock use(vc);
    CrossProcessLock second("KELMPXCAL");
    EXPECT_EQ(second.lock(0), WaitResult::timed_out);
    EXPECT_EQ(second.lock(3 * CrossProcessLock::retry_ms), WaitResult::timed_out);
    EXPECT_EQ(vc.elapsed_us(), 0u) << "the other process is waited for in real time, not on the test's clock";

    const char release = 'r';
    ASSERT_EQ(::write(to_child[1], &release, 1), 1);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The child has exited and released the lock, so a 2000 ms wait now succeeds.
    EXPECT_EQ(second.lock(2000), WaitResult::signalled);
    EXPECT_EQ(second.unlock(), 0);
    for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]}) ::close(fd);
}

TEST_F(CrossProcessLockTest, TheHolderMayTakeItAgainOtherThreadsWait) {
    CrossProcessLock lock("KELMPXCAL");
    // A second lock by the holding thread succeeds and needs its own unlock: two unlocks return 0
    // and a third returns EPERM. Another thread can neither take the lock nor release it.
    ASSERT_EQ(lock.lock(0), WaitResult::signalled);
    EXPECT_EQ(lock.lock(0), WaitResult::signalled);
    WaitResult other = WaitResult::failed;
    int other_unlock = 0;
    plat::Thread([&] {
        other = lock.lock(0);
        other_unlock = lock.unlock();
    }).join();
    EXPECT_EQ(other, WaitResult::timed_out);
    EXPECT_EQ(other_unlock, EPERM);
    EXPECT_EQ(lock.unlock(), 0);
    EXPECT_EQ(lock.unlock(), 0);
    EXPECT_EQ(lock.unlock(), EPERM);
    // Another object (another opening of the file) finds it free now.
    CrossProcessLock again("KELMPXCAL");
    EXPECT_EQ(again.lock(0), WaitResult::signalled);
    EXPECT_EQ(again.unlock(), 0);
}

TEST_F(CrossProcessLockTest, TwoObjectsOfOneNameShareTheLockOfTheProcess) {
    CrossProcessLock first("KELMPXCAL");
    CrossProcessLock second("KELMPXCAL");
    ASSERT_EQ(first.lock(0), WaitResult::signalled);
    EXPECT_EQ(second.lock(0), WaitResult::signalled) << "the holding thread, through another object";
    EXPECT_EQ(second.unlock(), 0);
    EXPECT_EQ(second.unlock(), EPERM) << "holds are released through the object that took them";

    // Another thread of the process waits on the replaceable clock.
    plat::VirtualClock vc;
    plat::ScopedClock use(vc);
    WaitResult other = WaitResult::failed;
    // A thread without the hold waits on the installed clock, so a 500 ms timeout advances it by
    // exactly 500000 us with no real delay.
    plat::Thread([&] { other = second.lock(500); }).join();
    EXPECT_EQ(other, WaitResult::timed_out);
    EXPECT_EQ(vc.elapsed_us(), 500'000u);

    EXPECT_EQ(first.unlock(), 0);
    int other_unlock = -1;
    plat::Thread([&] {
        other = second.lock(0);
        other_unlock = second.unlock();
    }).join();
    EXPECT_EQ(other, WaitResult::signalled) << "free once its holder released it";
    EXPECT_EQ(other_unlock, 0);
}

TEST_F(CrossProcessLockTest, AnObjectGoingAwayReleasesItsHolds) {
    {
        // Both holds taken here are dropped when the object is destroyed, so a fresh object in
        // another thread takes the lock at once.
        CrossProcessLock held("KELMPXCAL");
        ASSERT_EQ(held.lock(0), WaitResult::signalled);
        ASSERT_EQ(held.lock(0), WaitResult::signalled);
    }
    WaitResult other = WaitResult::failed;
    plat::Thread([&] {
        CrossProcessLock again("KELMPXCAL");
        other = again.lock(0);
        again.unlock();
    }).join();
    EXPECT_EQ(other, WaitResult::signalled);
}

TEST_F(CrossProcessLockTest, AnUnusableFolderFailsWithItsError) {
    testing_support::ScopedEnv runtime("XDG_RUNTIME_DIR", (dir_.path() + "/missing").c_str());
    CrossProcessLock lock("KELMPXCAL");
    // The lock file cannot be created in a missing folder, so even with a timeout the result is
    // failed, not timed_out, and ENOENT is kept in error().
    EXPECT_EQ(lock.lock(1000), WaitResult::failed);
    EXPECT_EQ(lock.error(), ENOENT);
}

}  // namespace
