// The reset entries of the operations table: with no backend selected every
// operation reports ERR_MC_NOT_AVAIL, except drain_events (does nothing),
// get_kind (0) and get_axis_count (8).
#include <array>
#include <cstring>

#include "errors/err_codes.h"
#include "motion/mc_info.h"
#include "motion/mc_ops.h"

namespace {

// One not-available entry for any slot signature.
template <typename... Args>
int32_t not_avail(Args...) {
    // One template serves every slot: each instantiation has exactly that slot's parameter list,
    // so it converts to the slot's pointer type, ignores its arguments and reports
    // ERR_MC_NOT_AVAIL.
    return ERR_MC_NOT_AVAIL;
}

// With no backend, draining events succeeds doing nothing; a caller that drains before a backend
// is selected sees no error.
int32_t drain_nothing(McInfo*) { return NO_ERROR; }
int32_t kind_none(McInfo*) { return MC_KIND_NONE; }
int32_t eight_axes(McInfo*) { return MC_MAX_AXES; }

// The zero-initialised table gets an entry in every slot but 13, so no call through gl_mc_ops
// meets a null pointer while no backend is selected.
constexpr McOps make_reset_ops() {
    McOps ops{};
    ops.get_axis_config = not_avail<McInfo*, int32_t>;
    ops.set_accel = not_avail<McInfo*, int32_t, int32_t>;
    ops.set_velocity = not_avail<McInfo*, int32_t, int32_t>;
    ops.set_ss_vel = not_avail<McInfo*, int32_t, int32_t>;
    ops.set_mode = not_avail<McInfo*, int32_t, int32_t>;
    ops.enable_fkey = not_avail<McInfo*>;
    ops.disable_fkey = not_avail<McInfo*>;
    ops.enable_joy = not_avail<McInfo*, int32_t>;
    ops.disable_joy = not_avail<McInfo*, int32_t>;
    ops.enable_pos_report = not_avail<McInfo*>;
    ops.disable_pos_report = not_avail<McInfo*>;
    ops.move = not_avail<McInfo*, int32_t, float>;
    // Slot 13 has no signature and stays null in every table built here; mc_filled_ops also clears
    // it.
    ops.unused13 = nullptr;
    ops.stop = not_avail<McInfo*, int32_t>;
    ops.get_status = not_avail<McInfo*, int32_t, int32_t*>;
    ops.get_error = not_avail<McInfo*, int32_t, int32_t*>;
    ops.get_ipos = not_avail<McInfo*, int32_t, int32_t*>;
    ops.get_revision = not_avail<McInfo*, uint16_t*, uint16_t*>;
    ops.fkey_label = not_avail<McInfo*, const char*>;
    ops.z_home = not_avail<McInfo*, int32_t>;
    ops.find_home = not_avail<McInfo*, int32_t>;
    ops.get_event = not_avail<McInfo*, int32_t*, int32_t*>;
    ops.drain_events = drain_nothing;
    ops.get_config = not_avail<McInfo*, char*, uint16_t*, uint16_t*>;
    ops.home_state = not_avail<McInfo*, int32_t, uint8_t*>;
    ops.axis_pos_report = not_avail<McInfo*, int32_t, int32_t>;
    ops.get_kind = kind_none;
    ops.vect_motion = not_avail<McInfo*, int32_t>;
    ops.get_vect_motion = not_avail<McInfo*, int32_t*>;
    ops.queue_joystick = not_avail<McInfo*, int32_t, int32_t>;
    ops.delay_motion = not_avail<McInfo*, int32_t>;
    ops.get_delay_motion = not_avail<McInfo*, int32_t*>;
    ops.home_multiple_axes = not_avail<McInfo*, const int32_t*, int32_t, int32_t>;
    ops.cancel_delayed_motion = not_avail<McInfo*>;
    ops.clamp_stage = not_avail<McInfo*, int32_t>;
    ops.unclamp_stage = not_avail<McInfo*, int32_t>;
    ops.enable_auto_clamp = not_avail<McInfo*>;
    ops.disable_auto_clamp = not_avail<McInfo*>;
    ops.enable_auto_focus = not_avail<McInfo*>;
    ops.disable_auto_focus = not_avail<McInfo*>;
    ops.auto_focus_zero_set = not_avail<McInfo*>;
    ops.auto_focus_zero_clear = not_avail<McInfo*>;
    ops.is_auto_focus_enabled = not_avail<McInfo*, int32_t*>;
    ops.is_auto_focus_zero_set = not_avail<McInfo*, int32_t*>;
    ops.is_stage_clamped = not_avail<McInfo*, int32_t, int32_t*>;
    ops.get_axis_count = eight_axes;
    ops.get_supports_external_closed_loop = not_avail<McInfo*, int32_t, uint8_t*>;
    ops.get_external_closed_loop_enabled = not_avail<McInfo*, int32_t, uint8_t*>;
    ops.set_external_closed_loop_enabled = not_avail<McInfo*, int32_t, uint8_t>;
    ops.get_external_closed_loop_amp_fault = not_avail<McInfo*, int32_t, uint8_t*>;
    ops.set_align_view_indicator = not_avail<McInfo*, uint8_t>;
    ops.close_comm = not_avail<McInfo*>;
    ops.open_comm = not_avail<SystemInfo*, McInfo*, const char*, int32_t>;
    ops.flush_comm = not_avail<McInfo*>;
    return ops;
}

// Built at compile time, so the reset entries exist before any code runs.
constexpr McOps k_reset_ops = make_reset_ops();

}  // namespace

// constinit makes the reset entries present from static initialisation, so a call through the
// table from another unit's initialiser finds them rather than null pointers.
constinit McOps gl_mc_ops = k_reset_ops;

const McOps& mc_reset_ops() { return k_reset_ops; }

// A whole-table copy: every slot a backend filled is replaced at once. mc_close calls this only
// after close_comm succeeded.
void mc_install_reset_ops() { gl_mc_ops = k_reset_ops; }

// Treats both tables as 54 pointers side by side: a slot the backend left null takes the reset
// entry at the same index. Example: a table with only move and stop set comes back with those two,
// slot 13 null and the other 51 slots from the reset table.
McOps mc_filled_ops(const McOps& ops) {
    // The table is one pointer per slot (static_assert in mc_ops.h).
    std::array<void*, MC_OPS_SLOTS> slots{};
    std::array<void*, MC_OPS_SLOTS> reset{};
    // Copying bytes rather than reading the struct through a void* array; the static_assert
    // guarantees the sizes match.
    std::memcpy(slots.data(), &ops, sizeof ops);
    std::memcpy(reset.data(), &k_reset_ops, sizeof k_reset_ops);
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i] == nullptr) slots[i] = reset[i];
    }
    McOps filled{};
    std::memcpy(&filled, slots.data(), sizeof filled);
    // Any pointer the backend put in slot 13 is discarded here, since the reset table's slot 13 is
    // null and only null slots were replaced.
    filled.unused13 = nullptr;
    return filled;
}
