/*
 * Exercises the board driver's handle layer, board_open, board_request and board_close, against
 * two backends. The first is simulated boards installed in plat::simulated_boards. The second is
 * CharacterDeviceBoards over plain files in a temporary folder. A request passes a fixed-size
 * block that the board rewrites in place, and every failure returns a system error number that is
 * also left in errno. The tests cover one open per board, handles reset to BOARD_CLOSED on
 * failure, a removed board, two threads on two boards, and a close that waits for a request still
 * running on its board.
 */
#include "platform/board_driver.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/event.h"
#include "platform/thread.h"
#include "support/test_support.h"

namespace {

using plat::BOARD_BLOCK_SIZE;
using plat::BOARD_CLOSED;

constexpr uint32_t kCode = 0x1234'5678;

// A board with 16 32-bit registers: block = (write flag, register, value);
// a read answers the register in the value word.
class RegisterFile final : public plat::SimulatedBoard {
public:
    // A wrong code gives EINVAL. An error armed by fail_next is returned once and then cleared. A
    // register index of 16 or more gives EFAULT. Otherwise a nonzero first word writes the third
    // word into the register, and zero reads the register into the third word, which is copied
    // back into the caller's block. The mutex guards fail_next_ and the registers between the test
    // thread and request threads.
    int control(uint32_t code, std::span<uint8_t, BOARD_BLOCK_SIZE> block) override {
        std::lock_guard lock(mutex_);
        if (code != kCode) return EINVAL;
        if (fail_next_ != 0) return std::exchange(fail_next_, 0);
        uint32_t w[3];
        std::memcpy(w, block.data(), sizeof w);
        if (w[1] >= regs_.size()) return EFAULT;
        if (w[0] != 0) {
            regs_[w[1]] = w[2];
        } else {
            w[2] = regs_[w[1]];
        }
        std::memcpy(block.data(), w, sizeof w);
        return 0;
    }
    // Each hook returns its armed error once and resets it to 0, so the next open or close
    // succeeds, as the open retried after EACCES relies on.
    int on_open() override { return std::exchange(open_error, 0); }
    int on_close() override { return std::exchange(close_error, 0); }
    void fail_next(int error) {
        std::lock_guard lock(mutex_);
        fail_next_ = error;
    }
    int open_error = 0;
    int close_error = 0;

private:
    std::mutex mutex_;
    std::array<uint32_t, 16> regs_{};
    int fail_next_ = 0;
};

// Lays out three native-endian 32-bit words at byte offsets 0, 4 and 8 and leaves the rest of the
// block zero. value_of reads the word at offset 8 back.
std::array<uint8_t, BOARD_BLOCK_SIZE> block_of(uint32_t write, uint32_t reg, uint32_t value) {
    std::array<uint8_t, BOARD_BLOCK_SIZE> b{};
    const uint32_t w[3] = {write, reg, value};
    std::memcpy(b.data(), w, sizeof w);
    return b;
}

uint32_t value_of(const std::array<uint8_t, BOARD_BLOCK_SIZE>& b) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + 8, sizeof v);
    return v;
}

class SimulatedBoardsTest : public ::testing::Test {
protected:
    SimulatedBoardsTest() {
        // use_ is a member, so it switches the backend before this body installs boards 0 and 1.
        // The destructor's remove_all runs before use_ is destroyed.
        plat::simulated_boards().install(0, board0_);
        plat::simulated_boards().install(1, board1_);
    }
    ~SimulatedBoardsTest() override { plat::simulated_boards().remove_all(); }
    std::shared_ptr<RegisterFile> board0_ = std::make_shared<RegisterFile>();
    std::shared_ptr<RegisterFile> board1_ = std::make_shared<RegisterFile>();
    plat::ScopedBoardBackend use_{plat::simulated_boards()};
};

TEST_F(SimulatedBoardsTest, AnswersRequestsInPlace) {
    int32_t h = BOARD_CLOSED;
    ASSERT_EQ(plat::board_open(0, h), 0);
    EXPECT_NE(h, BOARD_CLOSED);
    auto write = block_of(1, 3, 0xCAFE'F00D);
    EXPECT_EQ(plat::board_request(h, kCode, write), 0);
    auto read = block_of(0, 3, 0);
    EXPECT_EQ(plat::board_request(h, kCode, read), 0);
    EXPECT_EQ(value_of(read), 0xCAFE'F00Du);
    EXPECT_EQ(plat::board_close(h), 0);
    EXPECT_EQ(h, BOARD_CLOSED);
}

TEST_F(SimulatedBoardsTest, OpensEachBoardOnce) {
    // b starts at 77 so the test can show that a refused open overwrites the handle with
    // BOARD_CLOSED.
    int32_t a = BOARD_CLOSED, b = 77, c = BOARD_CLOSED;
    ASSERT_EQ(plat::board_open(0, a), 0);
    EXPECT_EQ(plat::board_open(0, b), EBUSY);
    EXPECT_EQ(errno, EBUSY);
    EXPECT_EQ(b, BOARD_CLOSED);
    ASSERT_EQ(plat::board_open(1, c), 0);
    EXPECT_NE(a, c);
    EXPECT_EQ(plat::board_close(a), 0);
    EXPECT_EQ(plat::board_open(0, b), 0);
    EXPECT_EQ(plat::board_close(b), 0);
    EXPECT_EQ(plat::board_close(c), 0);
}

TEST_F(SimulatedBoardsTest, ReportsFailuresWithTheSystemErrorNumber) {
    // h starts at 5 for the same reason. Board 7 is never installed, and -1 is no board, so both
    // give ENOENT.
    int32_t h = 5;
    EXPECT_EQ(plat::board_open(7, h), ENOENT);
    EXPECT_EQ(h, BOARD_CLOSED);
    EXPECT_EQ(plat::board_open(-1, h), ENOENT);
    board0_->open_error = EACCES;
    EXPECT_EQ(plat::board_open(0, h), EACCES);
    EXPECT_EQ(h, BOARD_CLOSED);

    ASSERT_EQ(plat::board_open(0, h), 0);
    board0_->fail_next(EIO);
    auto block = block_of(0, 1, 0);
    EXPECT_EQ(plat::board_request(h, kCode, block), EIO);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(plat::board_request(h, kCode + 1, block), EINVAL);
    auto beyond = block_of(0, 99, 0);
    EXPECT_EQ(plat::board_request(h, kCode, beyond), EFAULT);
    EXPECT_EQ(plat::board_request(h, kCode, block), 0);

    // Blocks one byte short or one byte long are refused with EINVAL. A handle that was never
    // given out gives EBADF.
    uint8_t short_block[BOARD_BLOCK_SIZE - 1] = {};
    uint8_t long_block[BOARD_BLOCK_SIZE + 1] = {};
    EXPECT_EQ(plat::board_request(h, kCode, short_block), EINVAL);
    EXPECT_EQ(plat::board_request(h, kCode, long_block), EINVAL);
    EXPECT_EQ(plat::board_request(h + 1000, kCode, block), EBADF);

    // A close whose hook fails still releases the handle, so h becomes BOARD_CLOSED and a second
    // close gives EBADF.
    board0_->close_error = EIO;
    EXPECT_EQ(plat::board_close(h), EIO);
    EXPECT_EQ(h, BOARD_CLOSED);
    EXPECT_EQ(plat::board_close(h), EBADF);
}

TEST_F(SimulatedBoardsTest, ARemovedBoardAnswersNoDevice) {
    int32_t h = BOARD_CLOSED;
    ASSERT_EQ(plat::board_open(1, h), 0);
    // Installing nullptr over an open board's slot leaves the handle in place, but requests and
    // the close on it both answer ENODEV.
    plat::simulated_boards().install(1, nullptr);
    auto block = block_of(0, 0, 0);
    EXPECT_EQ(plat::board_request(h, kCode, block), ENODEV);
    EXPECT_EQ(plat::board_close(h), ENODEV);
}

TEST_F(SimulatedBoardsTest, TwoThreadsUseTwoBoardsAtOnce) {
    int32_t h0 = BOARD_CLOSED, h1 = BOARD_CLOSED;
    ASSERT_EQ(plat::board_open(0, h0), 0);
    ASSERT_EQ(plat::board_open(1, h1), 0);
    // Each thread writes i to register 2 and reads it back 500 times on its own board. A request
    // reaching the wrong board, or interleaving with the other thread's, would show up as a
    // mismatched value.
    const auto count_up = [](int32_t h) {
        for (uint32_t i = 1; i <= 500; ++i) {
            auto w = block_of(1, 2, i);
            auto r = block_of(0, 2, 0);
            if (plat::board_request(h, kCode, w) != 0 || plat::board_request(h, kCode, r) != 0 || value_of(r) != i)
                return false;
        }
        return true;
    };
    bool ok0 = false, ok1 = false;
    std::thread t0([&] { ok0 = count_up(h0); });
    std::thread t1([&] { ok1 = count_up(h1); });
    t0.join();
    t1.join();
    EXPECT_TRUE(ok0);
    EXPECT_TRUE(ok1);
    EXPECT_EQ(plat::board_close(h0), 0);
    EXPECT_EQ(plat::board_close(h1), 0);
}

// A board whose request with kHoldCode runs until the test releases it;
// other requests answer at once.
class HeldBoard final : public plat::SimulatedBoard {
public:
    static constexpr uint32_t kHoldCode = 7;
    // Requests with kHoldCode block until release is set, marking 0xAB in the block afterwards.
    // running counts requests in flight so that on_close can record whether it ran while one was
    // still inside control.
    int control(uint32_t code, std::span<uint8_t, BOARD_BLOCK_SIZE> block) override {
        if (code != kHoldCode) return 0;
        ++running;
        entered.set();
        release.wait(plat::WAIT_FOREVER);
        block[0] = 0xAB;
        --running;
        return 0;
    }
    int on_close() override {
        if (running.load() != 0) closed_during_request = true;
        return 0;
    }
    plat::Event entered;
    plat::Event release;
    std::atomic<int> running{0};
    std::atomic<bool> closed_during_request{false};
};

TEST_F(SimulatedBoardsTest, ACloseWaitsForTheRequestRunningOnItsBoard) {
    auto held = std::make_shared<HeldBoard>();
    plat::simulated_boards().install(2, held);
    int32_t h = BOARD_CLOSED;
    ASSERT_EQ(plat::board_open(2, h), 0);
    auto block = block_of(0, 0, 0);
    int request_result = -1;
    std::thread requester([&] { request_result = plat::board_request(h, HeldBoard::kHoldCode, block); });
    ASSERT_EQ(held->entered.wait(plat::WAIT_FOREVER), plat::WaitResult::signalled);

    int32_t closing = h;
    int close_result = -1;
    // plat::Thread is used because it reports finished(). The loop below spins until the close has
    // taken effect, which shows up as new requests getting EBADF.
    plat::Thread closer([&] { close_result = plat::board_close(closing); });
    // The board leaves use at once: new requests are refused...
    auto quick = block_of(0, 0, 0);
    while (plat::board_request(h, kCode, quick) != EBADF) std::this_thread::yield();
    EXPECT_FALSE(closer.finished()) << "...but the close waits for the request running on it";
    EXPECT_EQ(plat::board_open(2, h), EBUSY) << "and the board is not free before it is closed";
    held->release.set();
    closer.join();
    requester.join();
    EXPECT_EQ(request_result, 0);
    EXPECT_EQ(block[0], 0xAB);
    EXPECT_EQ(close_result, 0);
    EXPECT_EQ(closing, BOARD_CLOSED);
    // The close hook ran only after the held request had returned, so the close waited for it.
    EXPECT_FALSE(held->closed_during_request);
    ASSERT_EQ(plat::board_open(2, h), 0);
    EXPECT_EQ(plat::board_close(h), 0);
}

// An empty file named wrtdev2 stands in for device 2, and device_path is the folder plus "/wrtdev"
// and the number. Board 3 has no file and gives ENOENT. A second CharacterDeviceBoards on the same
// folder is also refused, so exclusivity holds across backends, not just within one handle table.
TEST(CharacterDeviceBoards, OpensTheDeviceExclusivelyAndPassesTheDriverError) {
    testing_support::TempDir dir;
    testing_support::write_file(dir.file("wrtdev2"), "");
    plat::CharacterDeviceBoards devices(dir.path());
    EXPECT_EQ(devices.device_path(2), dir.path() + "/wrtdev2");
    plat::ScopedBoardBackend use(devices);

    int32_t h = BOARD_CLOSED, again = BOARD_CLOSED;
    EXPECT_EQ(plat::board_open(3, h), ENOENT);
    ASSERT_EQ(plat::board_open(2, h), 0);
    EXPECT_EQ(plat::board_open(2, again), EBUSY);
    // Another holder of the device (as another process would be) is locked out too.
    plat::CharacterDeviceBoards other(dir.path());
    intptr_t token = 0;
    EXPECT_EQ(other.open(2, token), EBUSY);
    // A file is no board: its driver does not know the request.
    auto block = block_of(0, 0, 0);
    EXPECT_EQ(plat::board_request(h, kCode, block), ENOTTY);
    EXPECT_EQ(plat::board_close(h), 0);
    // Once the driver's handle is closed, the other backend can open the device.
    ASSERT_EQ(other.open(2, token), 0);
    EXPECT_EQ(other.close(token), 0);
}

}  // namespace
