// Board register access end to end through the platform's board driver
// interface against simulated register boards.
#include "boardio/rtio.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "errors/err_codes.h"
#include "sim/posinstr/register_board.h"
#include "support/test_support.h"

namespace {

using kelm::sim::RegAccess;
using kelm::sim::RegisterAccess;
using kelm::sim::RegisterBoard;
using kelm::sim::ScopedRegisterBoard;
using testing_support::CaptureMessages;

// Reads of width 1, 2 and 4 map to operations 1–3, and writes to 4–6. Width 3, 0 or 8, or
// direction 2, gives 0. Cutting keeps the low bytes: 0x12345678 becomes 0x78 at width 1. Packing
// and unpacking keeps every field of the request.
TEST(RtioRequest, OperationCodesAndCutting) {
    const struct {
        int32_t direction, width;
        uint32_t op;
    } cases[] = {
        {RTIO_READ, 1, 1},  {RTIO_READ, 2, 2},  {RTIO_READ, 4, 3},  {RTIO_WRITE, 1, 4}, {RTIO_WRITE, 2, 5},
        {RTIO_WRITE, 4, 6}, {RTIO_READ, 3, 0},  {RTIO_WRITE, 0, 0}, {RTIO_READ, 8, 0},  {2, 4, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(rtio_op_code(c.direction, c.width), c.op) << c.direction << "/" << c.width;
    EXPECT_EQ(rtio_cut(0x12345678u, 1), 0x78u);
    EXPECT_EQ(rtio_cut(0x12345678u, 2), 0x5678u);
    EXPECT_EQ(rtio_cut(0x12345678u, 4), 0x12345678u);
    const rtio_request r{5, 0x40, 0xBEEF};
    const rtio_request back = rtio_unpack(rtio_pack(r));
    EXPECT_EQ(back.op, 5u);
    EXPECT_EQ(back.offset, 0x40u);
    EXPECT_EQ(back.value, 0xBEEFu);
}

// A board of plain registers of every width at 0x00, 0x10 and 0x20.
class Rtio : public ::testing::Test {
protected:
    // Each register answers only at its own width; the failure tests rely on that.
    Rtio() {
        board_->add_register(0x00, 1);
        board_->add_register(0x10, 2);
        board_->add_register(0x20, 4);
    }
    void open() { ASSERT_EQ(rtio_open(3, &handle_), NO_ERROR); }
    std::shared_ptr<RegisterBoard> board_ = std::make_shared<RegisterBoard>();
    // Declared after board_, so board_ already exists when it is installed as board number 3; the
    // installation lasts as long as the fixture.
    ScopedRegisterBoard installed_{3, board_};
    int32_t handle_ = -1;
};

// Values wider than the register are cut before they reach the board: 0x1234 written to the 8-bit
// register is stored as 0x34, and 0x12345 written to the 16-bit one as 0x2345. The log then shows
// each access with its width.
TEST_F(Rtio, EachFormSendsItsOperationAndCutsTheValueToItsWidth) {
    open();
    EXPECT_EQ(rtio_write8(handle_, 0x00, 0x1234u), NO_ERROR);
    EXPECT_EQ(rtio_write16(handle_, 0x10, 0x12345u), NO_ERROR);
    EXPECT_EQ(rtio_write32(handle_, 0x20, 0xDEADBEEFu), NO_ERROR);
    uint8_t v8 = 0;
    uint16_t v16 = 0;
    uint32_t v32 = 0;
    EXPECT_EQ(rtio_read8(handle_, 0x00, &v8), NO_ERROR);
    EXPECT_EQ(rtio_read16(handle_, 0x10, &v16), NO_ERROR);
    EXPECT_EQ(rtio_read32(handle_, 0x20, &v32), NO_ERROR);
    EXPECT_EQ(v8, 0x34);
    EXPECT_EQ(v16, 0x2345);
    EXPECT_EQ(v32, 0xDEADBEEFu);
    const std::vector<RegisterAccess> expected = {
        {RegAccess::write, 0x00, 1, 0x34, 0},       {RegAccess::write, 0x10, 2, 0x2345, 0},
        {RegAccess::write, 0x20, 4, 0xDEADBEEF, 0}, {RegAccess::read, 0x00, 1, 0x34, 0},
        {RegAccess::read, 0x10, 2, 0x2345, 0},      {RegAccess::read, 0x20, 4, 0xDEADBEEF, 0},
    };
    EXPECT_EQ(board_->log(), expected);
    EXPECT_EQ(rtio_close(&handle_), NO_ERROR);
    // A good close resets the caller's handle to -1 and leaves the board closed.
    EXPECT_EQ(handle_, -1);
    EXPECT_FALSE(board_->is_open());
}

TEST_F(Rtio, InOutReadsAndWritesByDirectionAndWidth) {
    open();
    uint32_t value = 0xABCD;
    EXPECT_EQ(rtio_in_out(RTIO_WRITE, handle_, 0x10, &value, 2), NO_ERROR);
    value = 0;
    EXPECT_EQ(rtio_in_out(RTIO_READ, handle_, 0x10, &value, 2), NO_ERROR);
    EXPECT_EQ(value, 0xABCDu);
    EXPECT_EQ(board_->value(0x10, 2), 0xABCDu);
}

// Each bad width (0, 3, 8 or -1), direction 2, handle -1 and a null value pointer are all turned
// down before any request. The board log stays empty and nothing is printed.
TEST_F(Rtio, BadArgumentsAreRefusedWithoutAMessageOrARequest) {
    open();
    CaptureMessages messages;
    uint32_t value = 0;
    for (int32_t width : {0, 3, 8, -1}) {
        EXPECT_EQ(rtio_in_out(RTIO_READ, handle_, 0, &value, width), ERR_INVALID_PARAM) << width;
    }
    EXPECT_EQ(rtio_in_out(2, handle_, 0, &value, 1), ERR_INVALID_PARAM);
    EXPECT_EQ(rtio_in_out(RTIO_READ, -1, 0, &value, 1), ERR_INVALID_PARAM);
    EXPECT_EQ(rtio_in_out(RTIO_READ, handle_, 0, nullptr, 1), ERR_INVALID_PARAM);
    EXPECT_EQ(rtio_read8(handle_, 0, nullptr), ERR_INVALID_PARAM);
    EXPECT_EQ(messages.text(), "");
    EXPECT_TRUE(board_->log().empty());
}

// Board 4 has nothing installed, so the open fails with ENOENT. Board 3 is then told to refuse
// with EACCES. Each failure prints its own system error number.
TEST_F(Rtio, AFailedOpenPrintsTheSystemErrorAndLeavesTheHandleClosed) {
    CaptureMessages messages;
    // Preset to a value other than -1, to show that a failed open writes -1.
    int32_t h = 99;
    EXPECT_EQ(rtio_open(4, &h), ERR_CANT_OPEN_FILE);
    EXPECT_EQ(h, -1);
    board_->refuse_open(EACCES);
    EXPECT_EQ(rtio_open(3, &h), ERR_CANT_OPEN_FILE);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(messages.text(), "rtio_open failed: win_err = " + std::to_string(ENOENT) + "\n" +
                                   "rtio_open failed: win_err = " + std::to_string(EACCES) + "\n");
}

// A board takes one open handle at a time; the second open gets EBUSY. After the first handle
// closes, the board opens again.
TEST_F(Rtio, ASecondOpenOfTheSameBoardFails) {
    open();
    CaptureMessages messages;
    int32_t second = 7;
    EXPECT_EQ(rtio_open(3, &second), ERR_CANT_OPEN_FILE);
    EXPECT_EQ(second, -1);
    EXPECT_EQ(messages.text(), "rtio_open failed: win_err = " + std::to_string(EBUSY) + "\n");
    EXPECT_EQ(rtio_close(&handle_), NO_ERROR);
    EXPECT_EQ(rtio_open(3, &second), NO_ERROR);
    EXPECT_EQ(rtio_close(&second), NO_ERROR);
}

TEST_F(Rtio, ClosingAClosedHandleIsRefusedWithoutAMessage) {
    open();
    ASSERT_EQ(rtio_close(&handle_), NO_ERROR);
    CaptureMessages messages;
    EXPECT_EQ(rtio_close(&handle_), ERR_INVALID_PARAM);
    EXPECT_EQ(rtio_close(nullptr), ERR_INVALID_PARAM);
    EXPECT_EQ(messages.text(), "");
}

// When the close fails, the caller's handle keeps its value instead of becoming -1.
TEST_F(Rtio, AFailedCloseKeepsTheHandleAndReportsTheSystemError) {
    open();
    board_->fail_close(EIO);
    CaptureMessages messages;
    const int32_t was = handle_;
    EXPECT_EQ(rtio_close(&handle_), ERR_CANT_CLOSE_DEVICE);
    EXPECT_EQ(handle_, was);
    EXPECT_EQ(messages.text(), "rtio_close failed: win_err = " + std::to_string(EIO) + "\n");
}

TEST_F(Rtio, AFailedRequestReportsTheSystemError) {
    open();
    // Only the next request fails with EIO, so the second read succeeds. The write to 0x44 fails
    // with EFAULT because no register lives there. Failed requests still enter the log, giving
    // three entries.
    board_->fail_requests(EIO, 1);
    CaptureMessages messages;
    uint32_t v = 0;
    EXPECT_EQ(rtio_read32(handle_, 0x20, &v), ERR_RTIO);
    EXPECT_EQ(rtio_read32(handle_, 0x20, &v), NO_ERROR) << "one request failed";
    EXPECT_EQ(rtio_write8(handle_, 0x44, 1), ERR_RTIO) << "no register there";
    EXPECT_EQ(messages.text(), "rtio_in_out failed: win_err = " + std::to_string(EIO) + "\n" +
                                   "rtio_in_out failed: win_err = " + std::to_string(EFAULT) + "\n");
    ASSERT_EQ(board_->log().size(), 3u);
    EXPECT_EQ(board_->log()[0].error, EIO);
}

// A driver that answers every read with all 32 bits set: only the
// register's own width may reach the caller.
class AllOnes final : public plat::SimulatedBoard {
public:
    // Every request succeeds, and the answer writes all ones into bytes 8–11 of the block, where
    // rtio reads a value back.
    int control(uint32_t, std::span<uint8_t, plat::BOARD_BLOCK_SIZE> block) override {
        const uint32_t ones = 0xFFFFFFFFu;
        std::memcpy(block.data() + 8, &ones, sizeof ones);
        return 0;
    }
};

// The simulated boards are used directly, without a register board, so the driver's full 32-bit
// answer reaches rtio. Widths 1, 2 and 4 must still give 0xFF, 0xFFFF and 0xFFFFFFFF.
TEST(RtioReads, KeepOnlyTheRegistersWidthOfTheAnswer) {
    plat::ScopedBoardBackend use(plat::simulated_boards());
    plat::simulated_boards().install(0, std::make_shared<AllOnes>());
    int32_t h = -1;
    ASSERT_EQ(rtio_open(0, &h), NO_ERROR);
    uint32_t value = 0;
    for (const auto& [width, expected] : {std::pair{1, 0xFFu}, std::pair{2, 0xFFFFu}, std::pair{4, 0xFFFFFFFFu}}) {
        ASSERT_EQ(rtio_in_out(RTIO_READ, h, 0, &value, width), NO_ERROR);
        EXPECT_EQ(value, expected) << width;
    }
    uint8_t v8 = 0;
    EXPECT_EQ(rtio_read8(h, 0, &v8), NO_ERROR);
    EXPECT_EQ(v8, 0xFF);
    EXPECT_EQ(rtio_close(&h), NO_ERROR);
    // Removes the driver so that board 0 is empty again for later tests.
    plat::simulated_boards().install(0, nullptr);
}

// An example model as the interferometer and board-5 layers will add them:
// writing 1 to the 8-bit command register at 0x00 latches a counter that
// grows by 1000 per latch; the latched count reads at 0x08 (32 bits); at
// 0x04 a read gives the status (latch count) while a write sets a separate
// control register.
struct CounterModel {
    std::shared_ptr<RegisterBoard> board = std::make_shared<RegisterBoard>();
    uint32_t counter = 0, latched = 0, control = 0;
    uint8_t latches = 0;
    CounterModel() {
        // Only the value 1 latches; any other value written to the command register is ignored.
        board->on_write(0x00, 1, [this](uint32_t v) {
            if (v == 1) {
                counter += 1000;
                latched = counter;
                ++latches;
            }
        });
        board->on_read(0x08, 4, [this] { return latched; });
        // The latch count is 8 bits and wraps after 255 latches; no test here latches that often.
        board->on_read(0x04, 1, [this] { return uint32_t{latches}; });
        board->on_write(0x04, 1, [this](uint32_t v) { control = v; });
    }
};

// Writing 0x5A to the control register first leaves the status read at 0x04 at 3 latches. Reading
// the 32-bit count at 16 bits fails with ERR_RTIO.
TEST(RegisterBoardModel, ReadAndWriteAtOneOffsetAreDifferentRegisters) {
    CounterModel model;
    ScopedRegisterBoard installed(1, model.board);
    int32_t h = -1;
    ASSERT_EQ(rtio_open(1, &h), NO_ERROR);
    uint32_t count = 0;
    uint8_t status = 0;
    ASSERT_EQ(rtio_write8(h, 0x04, 0x5A), NO_ERROR);
    for (uint32_t i = 1; i <= 3; ++i) {
        ASSERT_EQ(rtio_write8(h, 0x00, 1), NO_ERROR);
        ASSERT_EQ(rtio_read32(h, 0x08, &count), NO_ERROR);
        EXPECT_EQ(count, 1000 * i);
    }
    ASSERT_EQ(rtio_read8(h, 0x04, &status), NO_ERROR);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(model.control, 0x5Au);
    uint16_t wrong = 0;
    EXPECT_EQ(rtio_read16(h, 0x08, &wrong), ERR_RTIO) << "the count register is 32 bits wide";
    EXPECT_EQ(rtio_close(&h), NO_ERROR);
}

TEST(RegisterBoardModel, TwoThreadsUseTwoBoardsAtOnce) {
    CounterModel a, b;
    ScopedRegisterBoard ia(5, a.board), ib(6, b.board);
    // Each latch adds 1000, so latch i must read 1000 × i, up to 200 000 after 200 latches. Any
    // failed call or wrong count ends the run with false.
    const auto latch_many = [](int32_t number) {
        int32_t h = -1;
        if (rtio_open(number, &h) != NO_ERROR) return false;
        uint32_t count = 0;
        for (uint32_t i = 1; i <= 200; ++i) {
            if (rtio_write8(h, 0x00, 1) != NO_ERROR || rtio_read32(h, 0x08, &count) != NO_ERROR || count != 1000 * i)
                return false;
        }
        return rtio_close(&h) == NO_ERROR;
    };
    bool ok5 = false, ok6 = false;
    // Each thread opens its own board (5 or 6), so the counts show whether requests reach the
    // wrong board. The plain bools are read only after the joins.
    std::thread t5([&] { ok5 = latch_many(5); });
    std::thread t6([&] { ok6 = latch_many(6); });
    t5.join();
    t6.join();
    EXPECT_TRUE(ok5);
    EXPECT_TRUE(ok6);
}

}  // namespace
