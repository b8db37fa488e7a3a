// The LED light-level controller, node 61.
#include "calibration/system_info.h"
#include "can/can_node_ops.h"
#include "can/can_sdo_ops.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"

namespace {

constexpr uint32_t kDefaultAvgCurLimit = 1000;
constexpr uint32_t kDefaultFwdVoltage = 4500;

// For example, level 0x0100 inverted becomes 0xFEFF. The same inversion is used on write and read,
// so a level written and read back with the same flag returns unchanged.
uint16_t invert_if(uint16_t level, bool inverted) { return inverted ? static_cast<uint16_t>(0xFFFF - level) : level; }

}  // namespace

int32_t can_write_led_setup(const SystemInfo* si, uint8_t setup) {
    return can_op_write(CanOp::writeLedSetup, si, {}, setup);
}

int32_t can_write_llc(const SystemInfo* si, uint16_t level, bool inverted) {
    return can_op_write(CanOp::writeLlc, si, {}, invert_if(level, inverted));
}

int32_t can_read_llc(const SystemInfo* si, uint16_t* level, bool inverted) {
    uint32_t v = 0;
    const int32_t err = can_op_read(CanOp::readLlc, si, {}, &v);
    // The raw value is cut to 16 bits before the inversion. `level` is written only on success and
    // when it is non-null.
    if (err == NO_ERROR && level != nullptr) *level = invert_if(static_cast<uint16_t>(v), inverted);
    return err;
}

int32_t can_write_llc_avgcurlmt(const SystemInfo* si, uint32_t limit) {
    return can_op_write(CanOp::writeLlcAvgCurLmt, si, {}, limit);
}

int32_t can_write_llc_fwdvlt(const SystemInfo* si, uint32_t voltage) {
    return can_op_write(CanOp::writeLlcFwdVlt, si, {}, voltage);
}

int32_t can_write_llc_pwmfreq(const SystemInfo* si, uint32_t frequency) {
    return can_op_write(CanOp::writeLlcPwmFreq, si, {}, frequency);
}

// A range of 0 or 1 takes that range's calibration from the active channel. Any other range, such
// as -1, keeps the defaults of 1000 and 4500. A negative calibrated value becomes 0, and a 0 skips
// that write.
int32_t can_set_llc_range(const SystemInfo* si, int32_t range) {
    if (!can_on_can(si)) return ERR_WRONG_INSTR_BOARD;
    uint32_t limit = kDefaultAvgCurLimit;
    uint32_t voltage = kDefaultFwdVoltage;
    if (range == 0 || range == 1) {
        const LlcChannel& light = si->llcChannel[si->light.llcCurChannel == 1 ? 1 : 0];
        limit = static_cast<uint32_t>(light.avgCurLimit[range] < 0 ? 0 : light.avgCurLimit[range]);
        voltage = static_cast<uint32_t>(light.fwdVoltage[range] < 0 ? 0 : light.fwdVoltage[range]);
    }
    int32_t err = NO_ERROR;
    if (limit != 0) err = can_write_llc_avgcurlmt(si, limit);
    // The voltage is written only after the current limit succeeds. The first error is printed by
    // name and returned.
    if (err == NO_ERROR && voltage != 0) err = can_write_llc_fwdvlt(si, voltage);
    if (err != NO_ERROR) gl_msg_print("%s failed: %s\n", "can_set_llc_range", err_name(err));
    return err;
}
