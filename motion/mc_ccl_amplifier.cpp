// The amplifier of a closed-loop axis: its node, status, fault check and
// reset, and the position window and following error.
#include <array>
#include <utility>

#include "errors/err_codes.h"
#include "motion/mc_ccl.h"
#include "motion/mc_ccl_transfer.h"
#include "motion/mc_info.h"
#include "platform/clock.h"
#include "util/pause.h"

namespace {

// These are the fault bits of the statusword and of the status register, and the controlword's
// fault-reset bit.
constexpr uint32_t kStatusFault = 1u << 3;
constexpr uint32_t kRegisterFault = 1u << 19;
constexpr uint32_t kFaultReset = 1u << 7;
constexpr int32_t kResetSettleMs = 2000;

bool has_fault(uint32_t word, uint32_t reg) { return (word & kStatusFault) != 0 || (reg & kRegisterFault) != 0; }

// The flag check, then the node: what every amplifier operation starts with.
int32_t amplifier_of(const McInfo* info, int32_t axis, const char* caller, uint8_t* node) {
    // The flag check comes first, so an axis without can_closed_loop fails here before its node is
    // looked up.
    if (const int32_t err = ccl_check_flag(info, axis, caller); err != NO_ERROR) return err;
    return mc_ccl_node_of_axis(info, axis, node);
}

int32_t read_signed(McInfo* info, int32_t axis, uint16_t index, int32_t* out, const char* caller) {
    uint8_t node = 0;
    if (const int32_t err = amplifier_of(info, axis, caller, &node); err != NO_ERROR) return err;
    uint32_t raw = 0;
    // The 4-byte object is read as unsigned and reinterpreted as signed, so raw 0xFFFFFFFE gives
    // -2.
    if (const int32_t err = ccl_read(node, index, 4, &raw, caller); err != NO_ERROR) return err;
    if (out != nullptr) *out = static_cast<int32_t>(raw);
    return NO_ERROR;
}

}  // namespace

int32_t mc_ccl_node_of_axis(const McInfo* info, int32_t axis, uint8_t* node) {
    if (info == nullptr) return ERR_MC_NOT_AVAIL;
    // Indices above 5 fail before the table is searched.
    if (axis < 0 || axis > 5) return ERR_MC_INVALID_AXIS;
    const std::array<std::pair<uint16_t, uint8_t>, 5> nodes{{{info->x_axis, MC_CCL_NODE_X},
                                                              {info->y_axis, MC_CCL_NODE_Y},
                                                              {info->z_axis, MC_CCL_NODE_Z},
                                                              {info->pitch_axis, MC_CCL_NODE_PITCH},
                                                              {info->roll_axis, MC_CCL_NODE_ROLL}}};
    // Roles are compared in X, Y, Z, pitch, roll order, so if two roles share an index, the
    // earlier role's node is returned.
    for (const auto& [index, id] : nodes) {
        if (index == axis) {
            if (node != nullptr) *node = id;
            return NO_ERROR;
        }
    }
    return ERR_MC_INVALID_AXIS;
}

int32_t mc_ccl_get_amplifier_status(McInfo* info, int32_t axis, uint32_t* statusWord, uint32_t* statusReg) {
    static constexpr const char* kName = "mc_ccl_get_amplifier_status";
    uint8_t node = 0;
    if (const int32_t err = amplifier_of(info, axis, kName, &node); err != NO_ERROR) return err;
    uint32_t word = 0;
    uint32_t reg = 0;
    // Both reads must succeed before anything is stored, so the axis entry is never left with a
    // word from one reading and a register from an older one.
    if (const int32_t err = ccl_read(node, CCL_STATUSWORD, 2, &word, kName); err != NO_ERROR) return err;
    if (const int32_t err = ccl_read(node, CCL_STATUS_REGISTER, 4, &reg, kName); err != NO_ERROR) return err;
    McAxis& a = info->axes[axis];
    a.ampStatusWord = word;
    a.ampStatusReg = reg;
    a.ampStatusTime = static_cast<int64_t>(plat::clock().wall_time());
    if (statusWord != nullptr) *statusWord = word;
    if (statusReg != nullptr) *statusReg = reg;
    return NO_ERROR;
}

int32_t mc_ccl_check_amplifier(McInfo* info, int32_t axis, int32_t reset, uint8_t* ok) {
    uint32_t word = 0;
    uint32_t reg = 0;
    int32_t err = mc_ccl_get_amplifier_status(info, axis, &word, &reg);
    if (err != NO_ERROR) return err;
    uint8_t fine = 1;
    // A fault in either the word or the register counts, and the home-OK mark is cleared whether
    // or not a reset follows.
    if (has_fault(word, reg)) {
        fine = 0;
        // Clearing the mark cannot fail: the flag was checked above.
        mc_ccl_set_home_ok(info, axis, 0);
        // After a reset, the answer rests on a second reading taken 2000 ms later; without a
        // reset, a fault reports ok 0 with success.
        if (reset != 0) {
            if ((err = mc_ccl_reset_amplifier(info, axis)) != NO_ERROR) return err;
            u_pause_ms(kResetSettleMs);
            if ((err = mc_ccl_get_amplifier_status(info, axis, &word, &reg)) != NO_ERROR) return err;
            fine = has_fault(word, reg) ? 0 : 1;
        }
    }
    // `ok` is written only when every transfer succeeded; a failure leaves it untouched.
    if (ok != nullptr) *ok = fine;
    return NO_ERROR;
}

int32_t mc_ccl_reset_amplifier(McInfo* info, int32_t axis) {
    static constexpr const char* kName = "mc_ccl_reset_amplifier";
    uint8_t node = 0;
    int32_t err = amplifier_of(info, axis, kName, &node);
    uint32_t control = 0;
    // The current controlword is read so that its other bits are written back unchanged around bit
    // 7; a controlword of 0x0F, for example, is written as 0x0F and then 0x8F.
    if (err == NO_ERROR) err = ccl_read(node, CCL_CONTROLWORD, 2, &control, kName);
    // The amplifier clears a fault on the rising edge of bit 7.
    if (err == NO_ERROR) err = ccl_write(node, CCL_CONTROLWORD, control & ~kFaultReset, 2, kName);
    if (err == NO_ERROR) err = ccl_write(node, CCL_CONTROLWORD, control | kFaultReset, 2, kName);
    // Zeroing the actual position is the last step; any failed transfer skips all later ones and
    // is returned.
    if (err == NO_ERROR) err = ccl_write(node, CCL_POSITION_ACTUAL, 0, 4, kName);
    return err;
}

int32_t mc_ccl_get_amplifier_position_window(McInfo* info, int32_t axis, int32_t* window) {
    return read_signed(info, axis, CCL_POSITION_WINDOW, window, "mc_ccl_get_amplifier_position_window");
}

int32_t mc_ccl_get_amplifier_position_error(McInfo* info, int32_t axis, int32_t* error) {
    return read_signed(info, axis, CCL_FOLLOWING_ERROR, error, "mc_ccl_get_amplifier_position_error");
}
