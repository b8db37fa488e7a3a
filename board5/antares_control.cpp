// The control registers with their shadows, the fault clears, the shutter
// and the status reads of the board-5 register layer.
#include "board5/antares_io.h"
#include "board5/antares_regs.h"
#include "board5/antares_state.h"

namespace {

// These bits go out in the written byte but are stripped from the stored ramp shadow afterwards,
// so each write that sets them sends them once and later writes of other ramp bits do not send
// them again.
constexpr uint8_t k_ramp_pulse_bits = 0x01 | 0x08 | 0x20;  // start, stack clear, ground clear

// One bit of a status register as 0 or 1, or inverted (`set_means` false).
int32_t read_flag(uint32_t offset, uint8_t bit, int32_t* out, bool set_means = true) {
    ANTARES_REQUIRE_INIT();
    return antares_read_bit(offset, bit, out, set_means);
}

}  // namespace

// The shadow holds the last byte meant for the motor register. Bits outside `mask` keep their
// shadow value, so callers change only their own bits. For example, shadow 0x18 with mask 0x10 and
// bits 0 becomes 0x08.
int32_t antaresMotorControl(uint8_t mask, uint8_t bits) {
    AntaresLock lock;
    AntaresState& s = antares_state();
    s.motorShadow = static_cast<uint8_t>((s.motorShadow & ~mask) | bits);
    return antares_write8(antares_reg::kMotorControl, s.motorShadow);
}

// Same read-modify-write as the motor register, except that pulse bits never stay in the shadow.
int32_t antaresRampControl(uint8_t mask, uint8_t bits) {
    AntaresLock lock;
    AntaresState& s = antares_state();
    const auto v = static_cast<uint8_t>((s.rampShadow & ~mask) | bits);
    const int32_t result = antares_write8(antares_reg::kRampControl, v);
    // For example, shadow 0x40 with mask 0x08 and bits 0x08 writes 0x48, but the shadow stays
    // 0x40. The shadow is updated whatever the write returned.
    s.rampShadow = static_cast<uint8_t>(v & ~k_ramp_pulse_bits);
    return result;
}

// Pulses ramp bit 0x08 while the shadow keeps every other ramp bit as it was.
int32_t antaresClearStackFault() {
    ANTARES_REQUIRE_INIT();
    return antaresRampControl(0x08, 0x08);
}

int32_t antaresClearGroundFault() {
    ANTARES_REQUIRE_INIT();
    return antaresRampControl(0x20, 0x20);
}

int32_t antaresZoomClearOC() {
    ANTARES_REQUIRE_INIT();
    return antaresMotorControl(0x08, 0x08);
}

int32_t antaresShutter(int32_t open) {
    ANTARES_REQUIRE_INIT();
    // Only `open` equal to 1 sets bit 0x10; every other value clears it.
    return antaresMotorControl(0x10, open == 1 ? 0x10 : 0);
}

int32_t antaresReadZoomPos0(int32_t* out) { return read_flag(antares_reg::kStatusA, ANTARES_A_ZOOM_POS0, out); }

int32_t antaresReadZoomPos1(int32_t* out) { return read_flag(antares_reg::kStatusA, ANTARES_A_ZOOM_POS1, out); }

int32_t antaresReadZoomOC(int32_t* out) { return read_flag(antares_reg::kStatusA, ANTARES_A_ZOOM_OC, out); }

int32_t antaresReadCtrlrFault(int32_t* out) {
    // The supply-good bit is read inverted, so `out` is 1 when that supply is not good.
    return read_flag(antares_reg::kStatusA, ANTARES_A_CTRLR_SUPPLY_GOOD, out, false);
}

int32_t antaresReadInstFault(int32_t* out) {
    return read_flag(antares_reg::kStatusA, ANTARES_A_INST_SUPPLY_GOOD, out, false);
}

int32_t antaresReadStatusSwitch(int32_t* out) { return read_flag(antares_reg::kStatusA, ANTARES_A_SWITCH, out); }

int32_t antaresReadBoardSwitch(int32_t bit, int32_t* out) {
    // `bit` is reduced modulo 8 into a one-bit mask: 1 gives 0x02, and so does 9.
    return read_flag(antares_reg::kSwitches, static_cast<uint8_t>(1u << (bit & 7)), out);
}

int32_t antaresReadBoardType(int32_t* out) {
    ANTARES_REQUIRE_INIT();
    uint8_t v = 0;
    if (antares_read8(antares_reg::kBoardType, &v) != ANTARES_OK) return ANTARES_ACCESS_FAILED;
    *out = v;
    return ANTARES_OK;
}

// Low nibble to `a`, high nibble to `b`: 0x32 gives a = 2 and b = 3.
int32_t antaresReadBoardVersions(int32_t* a, int32_t* b) {
    ANTARES_REQUIRE_INIT();
    uint8_t v = 0;
    if (antares_read8(antares_reg::kVersions, &v) != ANTARES_OK) return ANTARES_ACCESS_FAILED;
    *a = v & 0x0F;
    *b = v >> 4;
    return ANTARES_OK;
}

int32_t antaresReadRampBusy(int32_t* out) { return read_flag(antares_reg::kStatusB, ANTARES_B_RAMP_BUSY, out); }

int32_t antaresReadStackFault(int32_t* out) { return read_flag(antares_reg::kStatusB, ANTARES_B_STACK_FAULT, out); }

int32_t antaresReadGroundFault(int32_t* out) { return read_flag(antares_reg::kStatusB, ANTARES_B_GROUND_FAULT, out); }

// HV_OFF is read inverted, so `out` is 1 while the bit is clear.
int32_t antaresReadHvOn(int32_t* out) { return read_flag(antares_reg::kStatusB, ANTARES_B_HV_OFF, out, false); }

int32_t antaresReadRampFlags(uint16_t* out) {
    ANTARES_REQUIRE_INIT();
    AntaresState& s = antares_state();
    // In this order; a failing read leaves the flags collected so far.
    static constexpr struct {
        int32_t (*read)(int32_t*);
        int32_t when;  // the value read that sets the flag
        uint16_t flag;
    } k_reads[] = {
        {antaresReadRampBusy, 1, ANTARES_FLAG_RAMP_BUSY},      {antaresReadStackFault, 1, ANTARES_FLAG_STACK_FAULT},
        {antaresReadGroundFault, 1, ANTARES_FLAG_GROUND_FAULT}, {antaresReadHvOn, 0, ANTARES_FLAG_HV_OFF},
        {antaresReadCtrlrFault, 1, ANTARES_FLAG_CTRLR_SUPPLY},  {antaresReadInstFault, 1, ANTARES_FLAG_INST_SUPPLY},
    };
    // The flags are rebuilt from zero on every call and also kept in the shared state.
    s.rampFlags = 0;
    for (const auto& r : k_reads) {
        int32_t v = 0;
        // On a failed read `*out` is left untouched, while `s.rampFlags` keeps the flags gathered
        // before the failure.
        if (r.read(&v) != ANTARES_OK) return ANTARES_ACCESS_FAILED;
        // For antaresReadHvOn, `when` is 0, so a high voltage that reads as not on sets
        // ANTARES_FLAG_HV_OFF.
        if (v == r.when) s.rampFlags |= r.flag;
    }
    *out = s.rampFlags;
    return ANTARES_OK;
}

// Offset 12 reads as the versions byte, so the light value is remembered in state instead of being
// read back.
int32_t antaresWriteLLC(uint16_t value) {
    ANTARES_REQUIRE_INIT();
    if (antares_write16(antares_reg::kLight, value) != ANTARES_OK) return ANTARES_ACCESS_FAILED;
    // The value is stored only after both bytes were written.
    antares_state().light = value;
    return ANTARES_OK;
}

// No register access happens here; this answers the last value written successfully, which is 0
// right after initialisation.
int32_t antaresReadLLC(int32_t* out) {
    ANTARES_REQUIRE_INIT();
    *out = antares_state().light;
    return ANTARES_OK;
}
