/*
 * Simulates a register-mapped board. install_registers binds byte offsets to handlers on board_,
 * and every handler and test setter works on the state and ramp memory under mutex_. Reads of the
 * two status registers also move time forward: status A advances or trips the zoom drive, and
 * status B steps a running ramp. Control writes start drives and ramps and clear latched faults,
 * loading the travel, trip and duration counts set beforehand.
 */
#include "sim/board5/board5_model.h"

#include "sim/shlib/sim_countdown.h"

namespace kelm::sim {

namespace {

// The board's 16-bit fields written a byte at a time: low byte at `offset`,
// high byte at offset + 1.
struct ByteField {
    uint32_t offset;
    uint16_t Board5State::*field;
};
// Reads at 12, 13 and 14 are bound to other values, so light and dac cannot be read back through
// those offsets.
constexpr ByteField k_written_fields[] = {
    {2, &Board5State::rampStart}, {6, &Board5State::rampEnd}, {8, &Board5State::rampRate},
    {10, &Board5State::rampPage}, {12, &Board5State::light},  {14, &Board5State::dac},
};

// With rampPage 3, offsets 20 and 21 reach memory word 26 (3 * 8 + 2), and the word index is
// masked to 16 bits.
constexpr uint32_t k_memory_window = 16;  // word k of the page at 16 + 2k
constexpr uint32_t k_page_words = 8;
// Writing offset 15 completes a dac value, so dac_writes_ gets one entry per high-byte write: 0x34
// to 14, then 0x12 to 15, logs 0x1234.
constexpr uint16_t k_dac_high = 15;

// Replaces one byte and keeps the other: 0x1234 with high byte 0xAB gives 0xAB34.
uint16_t with_byte(uint16_t value, bool high, uint8_t byte) {
    return high ? static_cast<uint16_t>((value & 0x00FF) | byte << 8) : static_cast<uint16_t>((value & 0xFF00) | byte);
}

uint8_t byte_of(uint16_t value, bool high) { return static_cast<uint8_t>(high ? value >> 8 : value & 0xFF); }

}  // namespace

Board5Model::Board5Model() { install_registers(); }

void Board5Model::install_registers() {
    RegisterBoard& b = *board_;
    b.on_read(0, 1, [this] { return read_status_a(); });
    b.on_read(1, 1, [this] { return read_status_b(); });
    b.on_write(0, 1, [this](uint32_t v) { write_control0(static_cast<uint8_t>(v)); });
    b.on_write(1, 1, [this](uint32_t v) { write_control1(static_cast<uint8_t>(v)); });
    for (const ByteField& f : k_written_fields) {
        for (const bool high : {false, true}) {
            b.on_write(f.offset + (high ? 1 : 0), 1, [this, f, high](uint32_t v) {
                std::lock_guard lock(mutex_);
                s_.*f.field = with_byte(s_.*f.field, high, static_cast<uint8_t>(v));
                if (high && f.offset + 1 == k_dac_high) dac_writes_.push_back(s_.dac);
            });
        }
    }
    for (const bool high : {false, true}) {
        b.on_read(4 + (high ? 1 : 0), 1, [this, high] {
            std::lock_guard lock(mutex_);
            return byte_of(s_.rampAddress, high);
        });
    }
    b.on_read(12, 1, [this] {
        std::lock_guard lock(mutex_);
        return s_.versions;
    });
    b.on_read(13, 1, [this] {
        std::lock_guard lock(mutex_);
        return s_.boardType;
    });
    b.on_read(14, 1, [this] {
        std::lock_guard lock(mutex_);
        return s_.switches;
    });
    for (uint32_t k = 0; k < k_page_words; ++k) {
        for (const bool high : {false, true}) {
            const uint32_t offset = k_memory_window + 2 * k + (high ? 1 : 0);
            b.on_read(offset, 1, [this, k, high] {
                std::lock_guard lock(mutex_);
                return byte_of(memory_[(s_.rampPage * k_page_words + k) & 0xFFFF], high);
            });
            b.on_write(offset, 1, [this, k, high](uint32_t v) {
                std::lock_guard lock(mutex_);
                uint16_t& word = memory_[(s_.rampPage * k_page_words + k) & 0xFFFF];
                word = with_byte(word, high, static_cast<uint8_t>(v));
            });
        }
    }
}

// A running drive counts its reads: an armed trip first, then the switch.
uint8_t Board5Model::read_status_a() {
    std::lock_guard lock(mutex_);
    // The drive runs only while a target is set, not yet reached and not tripped. On each such
    // read the trip count falls first, and the travel countdown runs only if the trip count did
    // not reach 0. With trip_at_ 2, the second read sets overCurrent and the drive stops short of
    // its target.
    if (s_.zoomTarget != -1 && s_.zoomPosition != s_.zoomTarget && !s_.overCurrent) {
        if (trip_left_ > 0 && --trip_left_ == 0) {
            s_.overCurrent = true;
        } else if (travel_left_ >= 0 && kelm_sim::count_down(travel_left_) == 0) {
            s_.zoomPosition = s_.zoomTarget;
        }
    }
    uint8_t v = 0;
    // A moving drive has position -1, so neither end bit is set.
    if (s_.zoomPosition == 0) v |= 0x04;
    if (s_.zoomPosition == 1) v |= 0x08;
    if (s_.overCurrent) v |= 0x10;
    if (s_.statusSwitch) v |= 0x20;
    if (s_.ctrlrSupplyGood) v |= 0x40;
    if (s_.instSupplyGood) v |= 0x80;
    return v;
}

// A running ramp advances one word per read and ends at its end address.
uint8_t Board5Model::read_status_b() {
    std::lock_guard lock(mutex_);
    // Bit 0x02 follows busy_left_'s countdown alone, whether or not a ramp is running.
    const bool busy = kelm_sim::count_down(busy_left_) > 0;
    if (busy && s_.rampRunning && s_.rampAddress != s_.rampEnd) ++s_.rampAddress;
    if (!busy && s_.rampRunning) {
        s_.rampRunning = false;
        s_.rampAddress = s_.rampEnd;
    }
    uint8_t v = 0;
    if (busy) v |= 0x02;
    if (s_.stackFault) v |= 0x04;
    if (s_.groundFault) v |= 0x10;
    // Inverse of control1's bit 0x40.
    if ((s_.control1 & 0x40) == 0) v |= 0x40;
    return v;
}

// Bit 3 clears the over-current latch on every write that carries it.
void Board5Model::write_control0(uint8_t v) {
    std::lock_guard lock(mutex_);
    s_.control0 = v;
    if ((v & 0x08) != 0) {
        s_.overCurrent = false;
        ++s_.overCurrentClears;
    }
    // Bits 0 and 1: value 1 drives to position 0, value 2 to position 1, and 0 or 3 set no target.
    const int32_t target = (v & 0x03) == 1 ? 0 : (v & 0x03) == 2 ? 1 : -1;
    if (target == s_.zoomTarget) return;  // the same drive goes on
    s_.zoomTarget = target;
    if (target == -1 || s_.zoomPosition == target) return;
    // Leaving the old position clears both end bits, and the countdowns reload from the values set
    // beforehand.
    s_.zoomPosition = -1;
    travel_left_ = travel_;
    trip_left_ = trip_at_;
}

void Board5Model::write_control1(uint8_t v) {
    std::lock_guard lock(mutex_);
    s_.control1 = v;
    // Clears are counted even while faults are held, and held faults stay set.
    if ((v & 0x08) != 0) {
        ++s_.stackClears;
        if (!faults_held_) s_.stackFault = false;
    }
    if ((v & 0x20) != 0) {
        ++s_.groundClears;
        if (!faults_held_) s_.groundFault = false;
    }
    if ((v & 0x01) != 0) {
        ++s_.rampStarts;
        s_.rampAddress = s_.rampStart;
        s_.rampRunning = true;
        // A start reloads busy_left_ from duration_, overriding any set_ramp_busy count. A
        // duration of 0 ends the ramp at once at rampEnd.
        busy_left_ = duration_;
        if (duration_ == 0) {
            s_.rampRunning = false;
            s_.rampAddress = s_.rampEnd;
        }
    }
}

Board5State Board5Model::state() const {
    std::lock_guard lock(mutex_);
    return s_;
}

std::vector<uint16_t> Board5Model::dac_writes() const {
    std::lock_guard lock(mutex_);
    return dac_writes_;
}

uint16_t Board5Model::ramp_word(uint32_t address) const {
    std::lock_guard lock(mutex_);
    return memory_[address & 0xFFFF];
}

void Board5Model::set_ramp_word(uint32_t address, uint16_t word) {
    std::lock_guard lock(mutex_);
    memory_[address & 0xFFFF] = word;
}

// Takes effect at the next drive that write_control0 starts, not a drive already running.
void Board5Model::set_zoom_travel(int32_t reads) {
    std::lock_guard lock(mutex_);
    travel_ = reads;
}

// Leaves the target alone: if one is set and differs, status A reads keep driving toward it.
void Board5Model::set_zoom_position(int32_t position) {
    std::lock_guard lock(mutex_);
    s_.zoomPosition = position;
}

void Board5Model::trip_over_current_at(int32_t nth) {
    std::lock_guard lock(mutex_);
    trip_at_ = nth;
}

void Board5Model::set_supply(bool controller_good, bool instrument_good) {
    std::lock_guard lock(mutex_);
    s_.ctrlrSupplyGood = controller_good;
    s_.instSupplyGood = instrument_good;
}

void Board5Model::set_pzt_faults(bool stack, bool ground, bool held) {
    std::lock_guard lock(mutex_);
    s_.stackFault = stack;
    s_.groundFault = ground;
    faults_held_ = held;
}

// Sets the current busy countdown directly, without starting a ramp.
void Board5Model::set_ramp_busy(int32_t reads) {
    std::lock_guard lock(mutex_);
    busy_left_ = reads;
}

void Board5Model::set_ramp_duration(int32_t reads) {
    std::lock_guard lock(mutex_);
    duration_ = reads;
}

void Board5Model::set_switches(bool status_switch, uint8_t register14) {
    std::lock_guard lock(mutex_);
    s_.statusSwitch = status_switch;
    s_.switches = register14;
}

void Board5Model::set_identity(uint8_t board_type, uint8_t versions) {
    std::lock_guard lock(mutex_);
    s_.boardType = board_type;
    s_.versions = versions;
}

}  // namespace kelm::sim
