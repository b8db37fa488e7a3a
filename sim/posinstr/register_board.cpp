/*
 * The board answers the driver's control requests. control() decodes the request block and applies
 * blanket faults, then aimed ones; otherwise answer() looks for a read or write hook and falls
 * back to a plain register. Every decoded request is logged. Setup, fault and inspection functions
 * take the same mutex_ as control(), so hooks run under that lock. ScopedRegisterBoard installs a
 * board under a number for a scope and removes it on destruction.
 */
#include "sim/posinstr/register_board.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace kelm::sim {

namespace {

// The driver's operation codes, as its contract gives them.
struct Operation {
    uint32_t code;
    RegAccess access;
    int width;
};
constexpr Operation k_operations[] = {
    {1, RegAccess::read, 1},  {2, RegAccess::read, 2},  {3, RegAccess::read, 4},
    {4, RegAccess::write, 1}, {5, RegAccess::write, 2}, {6, RegAccess::write, 4},
};

// Width 4 returns the value whole because shifting 1u by 32 bits is undefined. Width 2 turns
// 0x12345 into 0x2345.
uint32_t low_bits(uint32_t value, int width) { return width == 4 ? value : value & ((1u << (8 * width)) - 1); }

}  // namespace

void RegisterBoard::on_read(uint32_t offset, int width, ReadHook hook) {
    std::lock_guard lock(mutex_);
    // A second hook for the same offset, width and direction replaces the first.
    reads_[{offset, width, RegAccess::read}] = std::move(hook);
}

void RegisterBoard::on_write(uint32_t offset, int width, WriteHook hook) {
    std::lock_guard lock(mutex_);
    writes_[{offset, width, RegAccess::write}] = std::move(hook);
}

void RegisterBoard::add_register(uint32_t offset, int width, uint32_t initial) {
    std::lock_guard lock(mutex_);
    plain_[{offset, width}] = low_bits(initial, width);
}

uint32_t RegisterBoard::value(uint32_t offset, int width) const {
    std::lock_guard lock(mutex_);
    const auto it = plain_.find({offset, width});
    return it != plain_.end() ? it->second : 0;
}

void RegisterBoard::refuse_open(int error) {
    std::lock_guard lock(mutex_);
    open_error_ = error;
}

void RegisterBoard::fail_requests(int error, uint32_t count) {
    std::lock_guard lock(mutex_);
    request_error_ = error;
    failing_requests_ = count;
}

void RegisterBoard::fail_close(int error) {
    std::lock_guard lock(mutex_);
    close_error_ = error;
}

void RegisterBoard::fail_access(RegAccess access, uint32_t offset, uint32_t nth, int error) {
    std::lock_guard lock(mutex_);
    // An nth of 0 is taken as 1, the next access.
    aimed_.push_back({access, offset, nth == 0 ? 1 : nth, error});
}

// Counts this access against the aimed faults; the error of one that is due.
int RegisterBoard::aimed_error(RegAccess access, uint32_t offset) {
    int error = 0;
    for (auto it = aimed_.begin(); it != aimed_.end();) {
        // Every matching fault counts this access down, so two faults can fire together, and the
        // later one in the list gives the error. A fired fault is removed. The caller holds
        // mutex_.
        if (it->access == access && it->offset == offset && --it->left == 0) {
            error = it->error;
            it = aimed_.erase(it);
        } else {
            ++it;
        }
    }
    return error;
}

std::vector<RegisterAccess> RegisterBoard::log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

void RegisterBoard::clear_log() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

bool RegisterBoard::is_open() const {
    std::lock_guard lock(mutex_);
    return open_;
}

int RegisterBoard::on_open() {
    std::lock_guard lock(mutex_);
    // std::exchange consumes the error, so only the next open fails, and open_ stays false for it.
    if (const int error = std::exchange(open_error_, 0); error != 0) return error;
    open_ = true;
    return 0;
}

int RegisterBoard::on_close() {
    std::lock_guard lock(mutex_);
    // The board counts as closed even when the close reports an error.
    open_ = false;
    return std::exchange(close_error_, 0);
}

// A register without a hook or plain value is no register of the board:
// the driver refuses the address.
int RegisterBoard::answer(RegAccess access, uint32_t offset, int width, uint32_t& value) {
    // Reads prefer a hook over a plain value. An offset with neither answers EFAULT, and so does a
    // write to such an offset.
    const auto plain = plain_.find({offset, width});
    if (access == RegAccess::read) {
        if (const auto hook = reads_.find({offset, width, access}); hook != reads_.end()) {
            value = low_bits(hook->second(), width);
        } else if (plain != plain_.end()) {
            value = plain->second;
        } else {
            return EFAULT;
        }
        return 0;
    }
    // A write is masked to its width before the hook or plain register sees it.
    value = low_bits(value, width);
    if (const auto hook = writes_.find({offset, width, access}); hook != writes_.end()) {
        hook->second(value);
    } else if (plain != plain_.end()) {
        plain->second = value;
    } else {
        return EFAULT;
    }
    return 0;
}

int RegisterBoard::control(uint32_t code, std::span<uint8_t, plat::BOARD_BLOCK_SIZE> block) {
    uint32_t fields[3];
    // The block's first three 32-bit fields are the operation code, the offset and the value.
    std::memcpy(fields, block.data(), sizeof fields);
    std::lock_guard lock(mutex_);
    const Operation* op = nullptr;
    for (const Operation& o : k_operations) {
        if (o.code == fields[0]) op = &o;
    }
    // Requests refused for a wrong control code or an unknown operation are not logged.
    if (code != control_code_ || op == nullptr) return EINVAL;
    RegisterAccess entry{op->access, fields[1], op->width, fields[2], 0};
    // Blanket failures come first and do not count toward aimed faults, so an nth-access fault
    // counts only the accesses that got past them.
    if (failing_requests_ > 0) {
        --failing_requests_;
        entry.error = request_error_;
    } else if (const int aimed = aimed_error(op->access, fields[1]); aimed != 0) {
        entry.error = aimed;
    } else {
        entry.error = answer(op->access, fields[1], op->width, entry.value);
    }
    log_.push_back(entry);
    if (entry.error != 0) return entry.error;
    // Only reads copy the answer back into the block's third field; a failed request leaves the
    // block as it was.
    if (op->access == RegAccess::read) {
        fields[2] = entry.value;
        std::memcpy(block.data(), fields, sizeof fields);
    }
    return 0;
}

ScopedRegisterBoard::ScopedRegisterBoard(int32_t number, std::shared_ptr<RegisterBoard> board)
    : number_(number), board_(std::move(board)), backend_(plat::simulated_boards()) {
    // backend_ is constructed before the body runs, so the simulated boards are selected before
    // the board is installed.
    plat::simulated_boards().install(number_, board_);
}

// This runs before backend_ is destroyed, so the board is removed while the simulated boards are
// still selected.
ScopedRegisterBoard::~ScopedRegisterBoard() { plat::simulated_boards().install(number_, nullptr); }

}  // namespace kelm::sim
