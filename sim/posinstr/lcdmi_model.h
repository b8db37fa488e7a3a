// The LCDMI interferometer board, simulated register by register on the
// register-board framework, from the board's register map: the command
// register, the general and per-channel status registers, the channels'
// control words and position counts, the cleared registers, the set-up
// register and the signal strengths. Counts are a fixed value or a sequence
// answered one per read (the last one repeats).
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "sim/posinstr/register_board.h"

namespace kelm::sim {

class LcdmiModel {
public:
    static constexpr int kChannels = 3;

    LcdmiModel();

    // The register board to install (ScopedRegisterBoard).
    std::shared_ptr<RegisterBoard> board() const { return board_; }

    // Channel `channel` (1 to 3) answers `counts` in turn, its last one
    // after that.
    void set_counts(int channel, std::vector<int32_t> counts);
    void set_count(int channel, int32_t count) { set_counts(channel, {count}); }
    // Channel status bits the board reports (0: good).
    void set_channel_status(int channel, uint8_t status);
    void set_general_status(uint8_t status);
    void set_signal_strength(int channel, uint16_t strength);
    // Holds every count read until release_reads() (for tests of a read in
    // flight); wait_for_held_read() returns once a read is held.
    void hold_reads();
    void release_reads();
    void wait_for_held_read();

    // What the driver wrote.
    std::array<uint16_t, kChannels> control_words() const;
    uint32_t last_command() const;
    // The 32-bit registers 16, 20, 24 and 28 (-1: never written).
    int64_t written32(uint32_t offset) const;

    // Faults at any register: the `nth` access of kind `access` to `offset`
    // fails with `error`.
    void fail_access(RegAccess access, uint32_t offset, uint32_t nth, int error) {
        board_->fail_access(access, offset, nth, error);
    }

private:
    struct Channel {
        std::deque<int32_t> counts{0};
        uint8_t status = 0;
        uint16_t strength = 0;
        uint16_t control = 0;
    };
    uint32_t next_count(int channel);
    void install_registers();

    std::shared_ptr<RegisterBoard> board_ = std::make_shared<RegisterBoard>();
    mutable std::mutex mutex_;  // taken inside the board's hooks, after the board's lock
    std::condition_variable changed_;
    std::array<Channel, kChannels> channels_;
    uint8_t general_ = 0x3C;  // DLLs and PLL locked, reference present
    uint32_t command_ = 0;
    std::array<int64_t, 4> written32_{-1, -1, -1, -1};
    bool holding_ = false;
    int waiting_ = 0;
};

}  // namespace kelm::sim
