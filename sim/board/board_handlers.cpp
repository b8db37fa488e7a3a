// The standard commands of the simulated boards: ramp slots and uploads,
// I/O registers, and accessories that move on command.
#include <string>

#include "sim/board/board_model.h"

namespace kelm::sim {

namespace {

// RAMP_DATA status bytes.
constexpr uint8_t k_block_taken = 0;
// Status for data sent with no RAMP_LOAD in progress, or after RAMP_COMPLETE has ended one.
constexpr uint8_t k_no_upload = 1;
constexpr uint8_t k_bad_point_sum = 2;
constexpr uint8_t k_too_many_points = 3;

// The error byte a board uses for an invalid ramp index (boards 1 and 7).
uint8_t invalid_ramp_index_byte(int32_t board) { return board == 1 ? 23 : board == 7 ? 19 : 0; }

// The slot count comes from set_defaults: 12 for boards 1 and 7, and 4 for the others.
bool valid_slot(const BoardState& s, uint8_t slot) { return slot < s.slots.size(); }

constexpr uint8_t kDeletableSlots = 12;

void install_ramp_handlers(BoardModel& m) {
    m.on("RAMP_LOAD", [](BoardState& s, const BoardRequest& r) {
        if (!valid_slot(s, r.u8(0))) return BoardReply::nak();
        // Layout: byte 0 is the slot, bytes 1 and 2 are single bytes, and five 16-bit fields start
        // at 3, 5, 7, 9 and 11. A new load discards any unfinished upload.
        s.upload = BoardRampSlot{false, r.u8(1), r.u8(2), r.u16(3), r.u16(5), r.u16(7), r.u16(9), r.u16(11), {}};
        s.uploadSlot = r.u8(0);
        // Resets the counter so that rampDataFaults keys count RAMP_DATA requests from 0 within
        // each upload.
        s.rampDataRequests = 0;
        return BoardReply::ack();
    });
    m.on("RAMP_DATA", [](BoardState& s, const BoardRequest& r) {
        // The post-increment means the first block after a load looks up key 0. Nak and none
        // faults answer without any checks and store no points.
        const auto fault = s.rampDataFaults.find(s.rampDataRequests++);
        if (fault != s.rampDataFaults.end() && fault->second.kind != RampDataFault::Kind::status) {
            return fault->second.kind == RampDataFault::Kind::nak ? BoardReply::nak() : BoardReply::none();
        }
        uint8_t status = k_block_taken;
        // The checks run in order, and a rejected block adds no points. With nPoints 10, 8 held
        // and a block of 3, 11 > 10 gives status 3.
        if (!s.uploadSlot) status = k_no_upload;
        else if (!r.pointsSumOk) status = k_bad_point_sum;
        else if (s.upload.points.size() + r.points.size() > s.upload.nPoints) status = k_too_many_points;
        else s.upload.points.insert(s.upload.points.end(), r.points.begin(), r.points.end());
        // A status fault replaces only the answer byte; any points accepted above stay stored.
        if (fault != s.rampDataFaults.end()) status = fault->second.status;
        return BoardReply::data({status});
    });
    m.on("RAMP_COMPLETE", [](BoardState& s, const BoardRequest&) {
        // The upload goes into its slot only when exactly nPoints arrived; either way the upload
        // ends and the board acknowledges.
        if (s.uploadSlot && s.upload.points.size() == s.upload.nPoints) {
            s.upload.loaded = true;
            s.slots[*s.uploadSlot] = s.upload;
        }
        s.uploadSlot.reset();
        return BoardReply::ack();
    });
    m.on("RAMP_DELETE", [](BoardState& s, const BoardRequest& r) {
        // Every board takes a delete of slots 0 to 11 (the loader clears
        // that many whatever the board has); one it does not have is empty.
        if (r.u8(0) >= kDeletableSlots) return BoardReply::nak();
        if (!valid_slot(s, r.u8(0))) return BoardReply::ack();
        s.slots[r.u8(0)] = BoardRampSlot{};
        // Deleting the running slot also stops it.
        if (s.runningSlot == r.u8(0)) s.runningSlot = -1;
        return BoardReply::ack();
    });
    m.on("RAMP_START", [](BoardState& s, const BoardRequest& r) {
        // monitorPlaysRamps lets a slot with nothing loaded start anyway.
        if (!valid_slot(s, r.u8(0)) || (!s.slots[r.u8(0)].loaded && !s.monitorPlaysRamps)) return BoardReply::nak();
        s.runningSlot = r.u8(0);
        ++s.rampStarts;
        s.busyPollsLeft = s.rampBusyPolls;
        return BoardReply::ack();
    });
    m.on("RAMP_ABORT", [](BoardState& s, const BoardRequest&) {
        s.busyPollsLeft = 0;
        s.runningSlot = -1;
        s.rampAborted = true;
        return BoardReply::ack();
    });
    m.on("RAMP_IDLE", [](BoardState& s, const BoardRequest&) {
        // With rampBusyPolls 2, RAMP_IDLE answers 0, 0, then 1; kNeverSettles keeps it answering
        // 0.
        if (s.busyPollsLeft > 0) {
            if (s.busyPollsLeft != kNeverSettles) --s.busyPollsLeft;
            return BoardReply::data({0});
        }
        return BoardReply::data({1});
    });
    m.on("RAMP_REQUEST", [](BoardState& s, const BoardRequest&) {
        std::vector<uint8_t> ids;
        // One byte per slot, so 12 or 4 bytes, with 0xFF marking a slot that is not loaded.
        for (const BoardRampSlot& slot : s.slots) ids.push_back(slot.loaded ? slot.rampID : 0xFF);
        return BoardReply::data(std::move(ids));
    });
    m.on("RAMP_UPDATERATE", [](BoardState& s, const BoardRequest& r) {
        if (!valid_slot(s, r.u8(0)) || !s.slots[r.u8(0)].loaded) {
            return BoardReply::data({invalid_ramp_index_byte(s.board)});
        }
        s.slots[r.u8(0)].updateRate = r.u16(1);
        return BoardReply::data({0});
    });
}

bool valid_io(uint16_t address) { return address >= kBoardIoFirst && address <= kBoardIoLast; }

void install_io_handlers(BoardModel& m) {
    m.on("READ_IO", [](BoardState& s, const BoardRequest& r) {
        const uint16_t address = r.u16(0);
        // The register index is the address minus 4096. An address outside the range reads as 0
        // rather than a NAK, and the answer echoes both address bytes.
        const uint8_t value = valid_io(address) ? s.io[address - kBoardIoFirst] : 0;
        return BoardReply::data({r.u8(0), r.u8(1), value});
    });
    m.on("WRITE_IO", [](BoardState& s, const BoardRequest& r) {
        const uint16_t address = r.u16(0);
        if (!valid_io(address)) return BoardReply::nak();
        // The value byte follows the two address bytes.
        s.io[address - kBoardIoFirst] = r.u8(2);
        return BoardReply::ack();
    });
}

// One poll of an accessory: true while it is still on its way.
bool poll(BoardAccessory& a) {
    // With pollsLeft 2, the first poll leaves 1 and returns true, and the second reaches the
    // target and still returns true; only the third returns false.
    if (a.pollsLeft == 0) return false;
    if (a.pollsLeft == kNeverSettles) return true;
    if (--a.pollsLeft == 0) a.position = a.target;
    return true;
}

// Board 1 reports the zoom (motor 0, event 155) and the turret (motor 1,
// event 156) when a move ends, once reports are switched on: the position
// plus 1.
void report_if_ended(BoardState& s, uint8_t motor, bool was_moving) {
    // operator[] creates a default accessory for a motor that has never been used.
    const BoardAccessory& a = s.accessories["motor" + std::to_string(motor)];
    const char* report = motor == 0 ? "ZOOMPOS_REPORT" : "TURRETPOS_REPORT";
    // Reports only when a move this call saw running has now settled and the report's value byte
    // is non-zero.
    if (!was_moving || a.pollsLeft != 0 || s.value_byte(report) == 0) return;
    s.eventsAfterAnswer.push_back({static_cast<uint8_t>(motor == 0 ? 155 : 156), static_cast<uint8_t>(a.position + 1)});
}

void start_move(BoardState& s, const std::string& name, uint8_t target) {
    BoardAccessory& a = s.accessories[name];
    a.target = target;
    ++a.moves;
    a.pollsLeft = s.settlePolls;
    // With settlePolls 0, the accessory arrives at once and later polls say it is settled.
    if (a.pollsLeft == 0) a.position = target;
}

// `move` takes the target as its first byte; `moving` answers 1 while the
// accessory moves, `position` its position (both count as polls).
void install_accessory(BoardModel& m, const std::string& name, const char* move, const char* moving,
                       const char* position) {
    m.on(move, [name](BoardState& s, const BoardRequest& r) {
        start_move(s, name, r.u8(0));
        return BoardReply::ack();
    });
    if (moving != nullptr) {
        m.on(moving, [name](BoardState& s, const BoardRequest&) {
            return BoardReply::data({static_cast<uint8_t>(poll(s.accessories[name]) ? 1 : 0)});
        });
    }
    if (position != nullptr) {
        m.on(position, [name](BoardState& s, const BoardRequest&) {
            BoardAccessory& a = s.accessories[name];
            // A position read counts as a poll too, so an accessory without a moving command still
            // reaches its target.
            poll(a);
            return BoardReply::data({a.position});
        });
    }
}

void install_motor_handlers(BoardModel& m, int32_t board) {
    if (board == 1) {
        // Motor 0 or 1, a drive value, a position.
        m.on("MOTOR_MOVE", [](BoardState& s, const BoardRequest& r) {
            if (r.u8(0) > 1) return BoardReply::nak();
            // Motor index at byte 0, target at byte 2. The report call lets a move that settles at
            // once report straight away.
            start_move(s, "motor" + std::to_string(r.u8(0)), r.u8(2));
            report_if_ended(s, r.u8(0), true);
            return BoardReply::ack();
        });
        m.on("MOTOR_READ", [](BoardState& s, const BoardRequest& r) {
            if (r.u8(0) > 1) return BoardReply::nak();
            BoardAccessory& a = s.accessories["motor" + std::to_string(r.u8(0))];
            // Polls first, so the report fires on the read that completes the move.
            report_if_ended(s, r.u8(0), poll(a));
            return BoardReply::data({a.position});
        });
    } else if (board == 7) {
        // Board 7 has one motor and no moving command, so it settles through MOTOR_READ polls.
        install_accessory(m, "motor0", "MOTOR_MOVE", nullptr, "MOTOR_READ");
    }
}

void set_defaults(BoardState& s) {
    // Ramp slots: 12 on boards 1 and 7 and 4 on the others, which valid_slot then bounds.
    s.slots.assign(s.board == 1 || s.board == 7 ? 12 : 4, BoardRampSlot{});
    s.set_value("SW_VERSION", {13});
    s.set_value("EE_INSTRBD", {static_cast<uint8_t>(s.board)});
    for (const char* adc : {"ADC_P12", "ADC_N15", "ADC_P15", "ADC_P200"}) s.set_value(adc, {0x80});
}

}  // namespace

void install_standard_board_handlers(BoardModel& m) {
    BoardState& s = m.state();
    set_defaults(s);
    install_ramp_handlers(m);
    install_io_handlers(m);
    install_motor_handlers(m, s.board);
    if (s.board == 3) {
        // Board 3 reads the align view and ring spot positions through its WAND_MODE commands, and
        // its wand has no position command.
        install_accessory(m, "align_view", "CHANGE_ALIGNVIEW", "AV_MOVING", "WAND_MODE");
        install_accessory(m, "ring_spot", "CHANGE_RINGSPOT", "RS_MOVING", "WAND_MODE2");
        install_accessory(m, "wand", "WAND", "WAND_MOTION", nullptr);
    } else if (s.board == 6) {
        install_accessory(m, "wand", "WAND", "WAND_MOTION", "WAND_MODE");
    } else if (s.board == 7) {
        install_vex_handlers(m);
    }
}

}  // namespace kelm::sim
