// Register boards simulated on the platform's simulated boards: a board
// model answers the driver's requests (operation code, byte offset, value)
// through hooks keyed by offset, width and direction, so a read and a write
// at one offset may be different registers, as on real boards. It logs
// every access and injects faults: an open refused, a close failing, and
// requests failing with a chosen system error number.
//
// The request block is decoded here from the driver's contract, not with
// the library's encoders, so a wrong operation code in the library shows.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "platform/board_driver.h"

namespace kelm::sim {

enum class RegAccess { read, write };

// One request the board answered (or refused: `error` is not 0).
struct RegisterAccess {
    RegAccess access;
    uint32_t offset;
    int width;  // bytes
    uint32_t value;  // written, or answered
    int error;
    bool operator==(const RegisterAccess&) const = default;
};

class RegisterBoard : public plat::SimulatedBoard {
public:
    using ReadHook = std::function<uint32_t()>;
    using WriteHook = std::function<void(uint32_t)>;

    // The control code the driver answers; others are refused with EINVAL.
    explicit RegisterBoard(uint32_t control_code = 0x9C4A2800u) : control_code_(control_code) {}

    // Hooks run with the board's lock held: they may use the board's own
    // state, but not call the board's public functions.
    void on_read(uint32_t offset, int width, ReadHook hook);
    void on_write(uint32_t offset, int width, WriteHook hook);
    // A plain register: what is written at `offset` with `width` reads back.
    void add_register(uint32_t offset, int width, uint32_t initial = 0);
    // The value of a plain register.
    uint32_t value(uint32_t offset, int width) const;

    // Faults: the next open fails with `error`; the next `count` requests
    // fail with `error`; the next close fails with `error`.
    void refuse_open(int error);
    void fail_requests(int error, uint32_t count = 1);
    void fail_close(int error);
    // The `nth` access (1: the next) of kind `access` to `offset`, any
    // width, fails with `error`; the accesses before it are answered.
    void fail_access(RegAccess access, uint32_t offset, uint32_t nth, int error);

    std::vector<RegisterAccess> log() const;
    void clear_log();
    bool is_open() const;

    int control(uint32_t code, std::span<uint8_t, plat::BOARD_BLOCK_SIZE> block) override;
    int on_open() override;
    int on_close() override;

private:
    int aimed_error(RegAccess access, uint32_t offset);
    using Key = std::tuple<uint32_t, int, RegAccess>;
    int answer(RegAccess access, uint32_t offset, int width, uint32_t& value);

    const uint32_t control_code_;
    mutable std::mutex mutex_;
    std::map<Key, ReadHook> reads_;
    std::map<Key, WriteHook> writes_;
    std::map<std::pair<uint32_t, int>, uint32_t> plain_;
    std::vector<RegisterAccess> log_;
    int open_error_ = 0;
    int close_error_ = 0;
    int request_error_ = 0;
    uint32_t failing_requests_ = 0;
    struct AimedFault {
        RegAccess access;
        uint32_t offset;
        uint32_t left;  // accesses until the failing one
        int error;
    };
    std::vector<AimedFault> aimed_;
    bool open_ = false;
};

// Installs `board` as board `number` of the process's simulated boards, and
// selects the simulated boards, for the lifetime of a scope.
class ScopedRegisterBoard {
public:
    ScopedRegisterBoard(int32_t number, std::shared_ptr<RegisterBoard> board);
    ~ScopedRegisterBoard();
    ScopedRegisterBoard(const ScopedRegisterBoard&) = delete;
    ScopedRegisterBoard& operator=(const ScopedRegisterBoard&) = delete;
    RegisterBoard& board() const { return *board_; }

private:
    int32_t number_;
    std::shared_ptr<RegisterBoard> board_;
    plat::ScopedBoardBackend backend_;
};

}  // namespace kelm::sim
