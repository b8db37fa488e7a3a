/*
 * Simulates the LCDMI board by installing hooks on a RegisterBoard, so each driver request reaches
 * this model's state through the board's control(). Tests set counts, statuses and strengths
 * through the setters and read back what the driver wrote through the getters, all under mutex_. A
 * channel's count is read through next_count(), which hold_reads() can park until release_reads();
 * wait_for_held_read() lets a test wait until a driver read is parked there.
 */
#include "sim/posinstr/lcdmi_model.h"

#include <utility>

namespace kelm::sim {

namespace {

// The board's register map (byte offsets).
constexpr uint32_t kCommand = 0;  // write 32; read 8 is the general status
// Channels are numbered 1 to 3, so count_at(2) is 8. The 2-byte control write and the 4-byte count
// read share that offset because the board keys hooks by width and direction.
constexpr uint32_t count_at(int c) { return 4u * static_cast<uint32_t>(c); }            // 4, 8, 12
// Offset 20 is also one of the 32-bit written registers, but the 2-byte read and the 4-byte write
// are separate hooks.
constexpr uint32_t strength_at(int c) { return 16u + 2u * static_cast<uint32_t>(c); }   // 18, 20, 22
constexpr uint32_t kWritten32[] = {16, 20, 24, 28};

}  // namespace

LcdmiModel::LcdmiModel() { install_registers(); }

void LcdmiModel::install_registers() {
    RegisterBoard& b = *board_;
    b.on_write(kCommand, 4, [this](uint32_t v) {
        std::lock_guard lock(mutex_);
        command_ = v;
    });
    b.on_read(kCommand, 1, [this] {
        std::lock_guard lock(mutex_);
        return uint32_t{general_};
    });
    // Channel c's status is the byte at offset c, so statuses 1 to 3 lie inside the span of the
    // 32-bit command write but are registers of their own.
    for (int c = 1; c <= kChannels; ++c) {
        Channel* ch = &channels_[static_cast<size_t>(c - 1)];
        b.on_read(static_cast<uint32_t>(c), 1, [this, ch] {
            std::lock_guard lock(mutex_);
            return uint32_t{ch->status};
        });
        b.on_write(count_at(c), 2, [this, ch](uint32_t v) {
            std::lock_guard lock(mutex_);
            ch->control = static_cast<uint16_t>(v);
        });
        // No lock is taken here because next_count() takes mutex_ itself and may wait on it.
        b.on_read(count_at(c), 4, [this, c] { return next_count(c); });
        b.on_read(strength_at(c), 2, [this, ch] {
            std::lock_guard lock(mutex_);
            return uint32_t{ch->strength};
        });
    }
    for (size_t i = 0; i < std::size(kWritten32); ++i) {
        b.on_write(kWritten32[i], 4, [this, i](uint32_t v) {
            std::lock_guard lock(mutex_);
            written32_[i] = v;
        });
    }
}

// This runs inside the board's control() with the board's lock held, so while a read is held every
// other request to the board waits too. Raising waiting_ and notifying wakes wait_for_held_read().
uint32_t LcdmiModel::next_count(int channel) {
    std::unique_lock lock(mutex_);
    if (holding_) {
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !holding_; });
        --waiting_;
    }
    // counts is never empty (it defaults to {0}, and set_counts() turns an empty list into {0}).
    // The last value is never popped, so with {5, 7} the reads answer 5, 7, 7 and so on.
    std::deque<int32_t>& counts = channels_[static_cast<size_t>(channel - 1)].counts;
    const int32_t count = counts.front();
    if (counts.size() > 1) counts.pop_front();
    return static_cast<uint32_t>(count);
}

void LcdmiModel::set_counts(int channel, std::vector<int32_t> counts) {
    std::lock_guard lock(mutex_);
    if (counts.empty()) counts.push_back(0);
    // std::array::at throws std::out_of_range for a channel outside 1 to 3.
    channels_.at(static_cast<size_t>(channel - 1)).counts.assign(counts.begin(), counts.end());
}

void LcdmiModel::set_channel_status(int channel, uint8_t status) {
    std::lock_guard lock(mutex_);
    channels_.at(static_cast<size_t>(channel - 1)).status = status;
}

void LcdmiModel::set_general_status(uint8_t status) {
    std::lock_guard lock(mutex_);
    general_ = status;
}

void LcdmiModel::set_signal_strength(int channel, uint16_t strength) {
    std::lock_guard lock(mutex_);
    channels_.at(static_cast<size_t>(channel - 1)).strength = strength;
}

void LcdmiModel::hold_reads() {
    std::lock_guard lock(mutex_);
    holding_ = true;
}

void LcdmiModel::release_reads() {
    std::lock_guard lock(mutex_);
    holding_ = false;
    changed_.notify_all();
}

void LcdmiModel::wait_for_held_read() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_ > 0; });
}

std::array<uint16_t, LcdmiModel::kChannels> LcdmiModel::control_words() const {
    std::lock_guard lock(mutex_);
    return {channels_[0].control, channels_[1].control, channels_[2].control};
}

uint32_t LcdmiModel::last_command() const {
    std::lock_guard lock(mutex_);
    return command_;
}

// An offset that is not in kWritten32 also answers -1.
int64_t LcdmiModel::written32(uint32_t offset) const {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < std::size(kWritten32); ++i)
        if (kWritten32[i] == offset) return written32_[i];
    return -1;
}

}  // namespace kelm::sim
