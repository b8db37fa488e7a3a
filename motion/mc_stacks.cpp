// The joystick and position-report stacks: a programmed move saves the
// joystick mask and the report state, switches both off, and restores them
// afterwards. The stacks grow 10 entries at a time and live as long as
// McInfo.
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "motion/mc_model.h"
#include "motion/mc_ops.h"
#include "util/memhooks.h"

namespace {

// Each growth adds 10 bytes (one mask or state per entry).
constexpr int32_t kStackStep = 10;
// Bits 0..5, one per joystick axis; with this mask or 0 a single enable or disable for every axis
// replaces the queue.
constexpr uint8_t kAllJoysticks = 0x3F;

// References into McInfo: a Stack copied by value or held const still updates the record's
// pointer, index and size.
struct Stack {
    uint8_t*& data;
    int32_t& index;
    int32_t& size;
};

Stack joystick_stack(McInfo* info) { return {info->joyStack, info->joyStackIndex, info->joyStackSize}; }
Stack report_stack(McInfo* info) { return {info->posReportStack, info->posReportStackIndex, info->posReportStackSize}; }

// Push steps 1 and 2: false (with *err set) when the push must end here.
bool prepare_push(Stack s, const char* who, int32_t* err) {
    *err = NO_ERROR;
    // A corrupt index is reset to empty and the push ends with NO_ERROR, storing nothing.
    if (s.index < -1) {
        gl_msg_print("%s: invalid stack index %d\n", who, s.index);
        s.index = -1;
        return false;
    }
    // Room is left while index + 1 < size; e.g. size 10: index 8 pushes into slot 9, index 9 grows
    // the array to 20 first.
    if (s.index + 1 < s.size) return true;
    const int32_t grown = s.size + kStackStep;
    auto* data = static_cast<uint8_t*>(gl_mem_realloc(s.data, static_cast<size_t>(grown)));
    // On failure the old buffer, size and index are left as they were.
    if (data == nullptr) {
        *err = ERR_NO_MEM;
        return false;
    }
    const bool had_array = s.data != nullptr;
    s.data = data;
    s.size = grown;
    // Only growth of an existing array is logged, not the first allocation.
    if (had_array) gl_msg_print("%s: stack size has increased to %d\n", who, grown);
    return true;
}

// Pop checks: false (with *err set) when there is nothing to pop.
bool prepare_pop(Stack s, const char* who, const char* null_message, int32_t* err) {
    *err = NO_ERROR;
    // An empty stack (-1) is logged and the pop ends with NO_ERROR.
    if (s.index < 0) {
        gl_msg_print("%s: invalid stack index %d\n", who, s.index);
        return false;
    }
    if (s.index >= s.size) {
        gl_msg_print("%s: stack index %d >= stack size %d\n", who, s.index, s.size);
        *err = ERR_INTERNAL_TQ;
        return false;
    }
    if (s.data == nullptr) {
        gl_msg_print("%s", null_message);
        return false;
    }
    return true;
}

// Runs queued joystick changes; on failure logs, and clears the queue when
// anything was queued. `changes` holds (axis, code) decisions per axis.
template <typename WantOn>
int32_t queue_and_execute(McInfo* info, const char* who, int32_t axes, WantOn want) {
    bool queued = false;
    int32_t err = NO_ERROR;
    // Queuing stops at the first failure; the queue is executed only when every change was queued,
    // and cleared only when at least one was.
    for (int32_t axis = 0; axis < axes && err == NO_ERROR; ++axis) {
        int32_t code = 0;
        if (!want(axis, &code)) continue;
        err = gl_mc_ops.queue_joystick(info, axis, code);
        if (err != NO_ERROR) gl_msg_print("%s: error queuing joysticks, axis %d\n", who, axis);
        else queued = true;
    }
    if (err == NO_ERROR) {
        err = gl_mc_ops.queue_joystick(info, 0, MC_JOY_QUEUE_EXECUTE);
        if (err != NO_ERROR) gl_msg_print("%s: error executing queue_joystick\n", who);
    }
    if (err != NO_ERROR) {
        gl_msg_print("%s() failed - %s\n", who, err_name(err));
        if (queued) {
            const int32_t clear = gl_mc_ops.queue_joystick(info, 0, MC_JOY_QUEUE_CLEAR);
            if (clear != NO_ERROR) {
                gl_msg_print("%s() failed clearing joystick queue - %s\n", who, err_name(clear));
            }
        }
    }
    return err;
}

// Puts the joysticks into `mask`.
int32_t apply_joystick_mask(McInfo* info, uint8_t mask, const char* who) {
    // An unchanged mask sends nothing.
    if (mask == info->joyMask) return NO_ERROR;
    if (mask == 0 || mask == kAllJoysticks) {
        const int32_t err = mask == 0 ? gl_mc_ops.disable_joy(info, MC_ALL_AXES) : gl_mc_ops.enable_joy(info, MC_ALL_AXES);
        if (err != NO_ERROR) gl_msg_print("%s() failed - %s\n", who, err_name(err));
        return err;
    }
    const uint8_t current = info->joyMask;
    // Only axes whose bit differs are queued; e.g. current 0x03 and mask 0x05 queue axis 1 off and
    // axis 2 on.
    return queue_and_execute(info, who, MC_MAX_AXES, [&](int32_t axis, int32_t* code) {
        const bool on = (mask >> axis) & 1U;
        if (on == (((current >> axis) & 1U) != 0)) return false;
        *code = on ? MC_JOY_QUEUE_ON : MC_JOY_QUEUE_OFF;
        return true;
    });
}

int32_t apply_report_state(McInfo* info, uint8_t on) {
    return on != 0 ? gl_mc_ops.enable_pos_report(info) : gl_mc_ops.disable_pos_report(info);
}

}  // namespace

int32_t mc_push_joystick(McInfo* info, uint8_t mask) {
    if (info == nullptr) return ERR_MC_NOT_AVAIL;
    const char* who = "mc_push_joystick";
    const Stack s = joystick_stack(info);
    int32_t err = NO_ERROR;
    if (!prepare_push(s, who, &err)) {
        if (err != NO_ERROR) gl_msg_print("%s() failed - %s\n", who, err_name(err));
        return err;
    }
    const uint8_t previous = info->joyMask;
    err = apply_joystick_mask(info, mask, who);
    // The previous mask is stored only after the change succeeded, so a failed push leaves the
    // stack unchanged.
    if (err == NO_ERROR) s.data[++s.index] = previous;
    return err;
}

int32_t mc_pop_joystick(McInfo* info) {
    if (info == nullptr) return ERR_MC_NOT_AVAIL;
    const char* who = "mc_pop_joystick";
    const Stack s = joystick_stack(info);
    int32_t err = NO_ERROR;
    if (!prepare_pop(s, who, "mc_pop_joystick: joystick_stack is NULL\n", &err)) return err;
    // The entry is removed before it is applied; if applying fails, that saved mask is not kept.
    const uint8_t mask = s.data[s.index--];
    return apply_joystick_mask(info, mask, who);
}

int32_t mc_restore_joystick(McInfo* info, const uint8_t on[MC_MAX_AXES]) {
    if (info == nullptr) return ERR_MC_NOT_AVAIL;
    if (on == nullptr) return ERR_INVALID_PARAM;
    const char* who = "mc_restore_joystick";
    bool all = true;
    // Only when all eight entries are non-zero is a single enable used.
    for (int32_t i = 0; i < MC_MAX_AXES; ++i) all = all && on[i] != 0;
    if (all) {
        const int32_t err = gl_mc_ops.enable_joy(info, MC_ALL_AXES);
        if (err != NO_ERROR) gl_msg_print("%s() failed - %s\n", who, err_name(err));
        return err;
    }
    // The count is capped at MC_MAX_AXES so on[] is not read past its end; axes with a zero entry
    // are left as they are, not switched off.
    int32_t count = gl_mc_ops.get_axis_count(info);
    if (count > MC_MAX_AXES) count = MC_MAX_AXES;
    return queue_and_execute(info, who, count, [&](int32_t axis, int32_t* code) {
        *code = MC_JOY_QUEUE_ON;
        return on[axis] != 0;
    });
}

int32_t mc_push_pos_report(McInfo* info, uint8_t on) {
    if (info == nullptr) return ERR_MC_NOT_AVAIL;
    const Stack s = report_stack(info);
    int32_t err = NO_ERROR;
    if (!prepare_push(s, "mc_push_pos_report", &err)) return err;
    const uint8_t previous = info->posReportState;
    err = apply_report_state(info, on);
    if (err == NO_ERROR) s.data[++s.index] = previous;
    return err;
}

int32_t mc_pop_pos_report(McInfo* info) {
    if (info == nullptr) return ERR_MC_NOT_AVAIL;
    const Stack s = report_stack(info);
    int32_t err = NO_ERROR;
    if (!prepare_pop(s, "mc_pop_pos_report", "mc_pop_pos_report: stack is NULL\n", &err)) return err;
    // The saved state is removed before it is applied, as in mc_pop_joystick.
    return apply_report_state(info, s.data[s.index--]);
}

int32_t mc_move_bracket_begin(McInfo* info, bool wait) {
    if (info == nullptr) return ERR_MC_NOT_AVAIL;
    // Without wait nothing is saved: both are switched off directly and mc_move_bracket_end does
    // nothing.
    if (!wait) {
        const int32_t err = gl_mc_ops.disable_joy(info, MC_ALL_AXES);
        return err != NO_ERROR ? err : gl_mc_ops.disable_pos_report(info);
    }
    int32_t err = mc_push_joystick(info, 0);
    if (err != NO_ERROR) return err;
    err = mc_push_pos_report(info, 0);
    // The joystick push is undone so the two stacks stay paired.
    if (err != NO_ERROR) mc_pop_joystick(info);
    return err;
}

int32_t mc_move_bracket_end(McInfo* info, bool wait) {
    if (info == nullptr) return ERR_MC_NOT_AVAIL;
    if (!wait) return NO_ERROR;
    // Popped in the reverse order of the pushes; both pops run even if the first fails, and the
    // joystick error takes precedence.
    const int32_t report_err = mc_pop_pos_report(info);
    const int32_t joy_err = mc_pop_joystick(info);
    return joy_err != NO_ERROR ? joy_err : report_err;
}
