// What the stage commands share: the "no target" test, axis lookups by
// index field, the mode switch, the poll pause and the held-move guard.
#pragma once

#include <cfloat>
#include <cstdint>

#include "errors/err_codes.h"
#include "motion/mc_info.h"
#include "motion/mc_model.h"

namespace kelm::mc_cmd {

// FLT_MAX and above mean "no target"; NaN is a target (and refused later).
inline bool no_target(float v) { return v >= FLT_MAX; }

// The axis of an index field (x_axis, z_axis, ...), null when there is none.
inline McAxis* axis_at(McInfo* info, uint16_t index) {
    return index < MC_MAX_AXES ? &info->axes[index] : nullptr;
}

// ERR_MC_INVALID_AXIS for a missing axis, ERR_MC_AXIS_INACTIVE for an
// inactive one, else NO_ERROR.
int32_t check_present_active(McInfo* info, uint16_t index);

// Puts `axis` into `mode` unless it is in it already.
int32_t ensure_mode(McInfo* info, int32_t axis, int16_t mode);

// Sleeps the poll interval (the pause after starting a move).
void pause_poll(const McInfo* info);

// The backlash of an axis in axis units.
float backlash_units(const McAxis& a);

// Runs `steps` inside the move bracket (mc_move_bracket_begin/_end); the
// bracket is closed on every path, and the first failure is the result.
template <typename Steps>
int32_t bracketed(McInfo* info, bool wait, Steps steps);

// Moves held back with delay_motion: a failure after hold() cancels them.
class HeldMoves {
public:
    explicit HeldMoves(McInfo* info) : info_(info) {}
    int32_t hold();
    int32_t release();
    // Cancels the held moves when `err` is a failure and some are held.
    int32_t finish(int32_t err);

private:
    McInfo* info_;
    bool held_ = false;
};

template <typename Steps>
int32_t bracketed(McInfo* info, bool wait, Steps steps) {
    int32_t err = mc_move_bracket_begin(info, wait);
    if (err != NO_ERROR) return err;
    err = steps();
    const int32_t end = mc_move_bracket_end(info, wait);
    return err != NO_ERROR ? err : end;
}

}  // namespace kelm::mc_cmd
