// The board-5 bus board, simulated register by register on the register-board
// framework: status registers A and B, the two control registers with their
// pulse bits, the ramp generator's start, end, rate and page registers, its
// 65536 words of ramp memory and current address, the light output, the PZT
// DAC, the board type and versions. Written from the board's register map,
// with tables of its own.
//
// Behaviour per access, never by wall-clock time: a zoom drive reaches its
// switch after a number of status-A reads, a ramp runs for a number of
// status-B reads (its address advancing one word per read), then stops at
// its end address.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "sim/posinstr/register_board.h"

namespace kelm::sim {

// The board's state as its registers show it.
struct Board5State {
    uint8_t control0 = 0;  // last value written to control register 0
    uint8_t control1 = 0;  // last value written to control register 1, pulses included
    int32_t zoomPosition = 0;  // 0, 1, or -1 between the switches
    int32_t zoomTarget = -1;   // the position a running drive moves to, -1 none
    bool overCurrent = false;
    bool ctrlrSupplyGood = true;
    bool instSupplyGood = true;
    bool stackFault = false;
    bool groundFault = false;
    bool statusSwitch = false;  // status A bit 5
    uint8_t switches = 0;       // register 14 bits 1 and 2
    uint16_t rampStart = 0, rampEnd = 0, rampRate = 0, rampPage = 0, rampAddress = 0;
    bool rampRunning = false;
    uint16_t light = 0;
    uint16_t dac = 0;
    uint8_t boardType = 5;
    uint8_t versions = 0x32;  // low nibble version a, high nibble version b
    // Pulses and clears seen.
    int32_t rampStarts = 0, stackClears = 0, groundClears = 0, overCurrentClears = 0;
};

class Board5Model {
public:
    Board5Model();

    // The register board to install as board 0 (ScopedRegisterBoard).
    std::shared_ptr<RegisterBoard> board() const { return board_; }
    Board5State state() const;
    std::vector<uint16_t> dac_writes() const;  // every complete DAC value, in order
    uint16_t ramp_word(uint32_t address) const;
    void set_ramp_word(uint32_t address, uint16_t word);

    // Knobs.
    // A drive's switch closes after `reads` reads of status A that show it
    // open (0: at the first read); -1: never.
    void set_zoom_travel(int32_t reads);
    void set_zoom_position(int32_t position);  // 0, 1, -1 between
    // The next drive trips its over-current at its `nth` status-A read (0: never).
    void trip_over_current_at(int32_t nth);
    void set_supply(bool controller_good, bool instrument_good);
    // PZT faults; `held` faults survive their clear pulses.
    void set_pzt_faults(bool stack, bool ground, bool held = false);
    // Status B shows a ramp in progress for the next `reads` reads.
    void set_ramp_busy(int32_t reads);
    // Each started ramp runs for `reads` status-B reads (0: done at once).
    void set_ramp_duration(int32_t reads);
    void set_switches(bool status_switch, uint8_t register14);
    void set_identity(uint8_t board_type, uint8_t versions);
    // The `nth` access of kind `access` to `offset` fails with `error`.
    void fail_access(RegAccess access, uint32_t offset, uint32_t nth, int error) {
        board_->fail_access(access, offset, nth, error);
    }
    void refuse_open(int error) { board_->refuse_open(error); }

private:
    uint8_t read_status_a();
    uint8_t read_status_b();
    void write_control0(uint8_t v);
    void write_control1(uint8_t v);
    void install_registers();

    std::shared_ptr<RegisterBoard> board_ = std::make_shared<RegisterBoard>();
    mutable std::mutex mutex_;  // taken inside the board's hooks, after the board's lock
    Board5State s_;
    std::vector<uint16_t> memory_ = std::vector<uint16_t>(65536, 0);
    std::vector<uint16_t> dac_writes_;
    int32_t travel_ = 2;
    int32_t travel_left_ = 0;
    int32_t trip_at_ = 0;
    int32_t trip_left_ = 0;
    bool faults_held_ = false;
    int32_t busy_left_ = 0;
    int32_t duration_ = 0;
};

}  // namespace kelm::sim
