// Ramp memory loads and ramp starts of the board-5 register layer.
#include "board5/antares_io.h"
#include "board5/antares_ramp_word.h"
#include "board5/antares_regs.h"
#include "board5/antares_state.h"
#include "errors/msg.h"

namespace {

// Ramp memory is reached through 8-word pages: the page register gets address / 8, and the word
// goes at kRampWords + 2 × (address % 8). For example, address 16390 selects page 2048 and writes
// at kRampWords + 12.
int32_t write_word(uint32_t address, uint16_t word) {
    if (antares_select_page(static_cast<uint16_t>(address / 8)) != ANTARES_OK) return ANTARES_ACCESS_FAILED;
    return antares_write16(antares_reg::kRampWords + 2 * (address % 8), word);
}

}  // namespace

// A slot counts as loaded only once every point is written: a load that
// fails leaves it not loaded, so a start never plays a half-written ramp.
int32_t antaresRampLoad(int32_t slot, double scale, int32_t count, uint16_t rate, const uint16_t* points) {
    ANTARES_REQUIRE_INIT();
    // The point count is checked before the slot, so a call that is wrong in both ways answers
    // ANTARES_RAMP_RANGE.
    if (count < 1 || count > ANTARES_SLOT_WORDS || points == nullptr) return ANTARES_RAMP_RANGE;
    if (slot < 0 || slot >= ANTARES_SLOTS) return ANTARES_BAD_SLOT;
    AntaresSlot& record = antares_state().slots[slot];
    // This is cleared before any write, so even a slot that held an earlier complete ramp becomes
    // unplayable as soon as a new load begins.
    record.loaded = false;
    // Each slot owns a fixed 16384-word span. Slot 2 starts at 32768, and a 100-point ramp there
    // ends at 32867.
    record.start = static_cast<uint32_t>(slot) * ANTARES_SLOT_WORDS;
    record.end = record.start + static_cast<uint32_t>(count) - 1;
    record.rate = rate;
    for (int32_t i = 0; i < count; ++i) {
        int32_t scaled = 0;
        // A rejected point stops the load, but the points before it are already in ramp memory.
        if (!antares_scale_point(scale, points[i], &scaled)) {
            gl_msg_print("antaresRampLoad: scaledValue = %d out of range [0,%d]\n", scaled, ANTARES_SCALED_MAX);
            return ANTARES_RAMP_RANGE;
        }
        if (write_word(record.start + static_cast<uint32_t>(i), antares_ramp_word(scaled, points[i])) != ANTARES_OK) {
            return ANTARES_ACCESS_FAILED;
        }
    }
    record.loaded = true;
    return ANTARES_OK;
}

int32_t antaresRampStart(int32_t slot) {
    ANTARES_REQUIRE_INIT();
    if (slot < 0 || slot >= ANTARES_SLOTS) return ANTARES_BAD_SLOT;
    AntaresState& s = antares_state();
    const AntaresSlot& record = s.slots[slot];
    if (!record.loaded) return ANTARES_SLOT_NOT_LOADED;
    if (antares_write16(antares_reg::kRampStart, static_cast<uint16_t>(record.start)) != ANTARES_OK ||
        antares_write16(antares_reg::kRampEnd, static_cast<uint16_t>(record.end)) != ANTARES_OK ||
        antares_write16(antares_reg::kRampRate, record.rate) != ANTARES_OK) {
        return ANTARES_ACCESS_FAILED;
    }
    // Any flag read back after the registers are written refuses the start, busy included, and the
    // ramp control is then not touched.
    uint16_t flags = 0;
    if (antaresReadRampFlags(&flags) != ANTARES_OK) return ANTARES_ACCESS_FAILED;
    if (flags != 0) return ANTARES_FAULT_FLAG;
    // Busy is recorded before the control write, so it stays recorded even when that write fails.
    s.rampFlags = ANTARES_FLAG_RAMP_BUSY;
    if (antaresRampControl(0x01, 0x01) != ANTARES_OK) return ANTARES_ACCESS_FAILED;
    s.pztDacValid = false;  // the DAC now follows the ramp memory
    return ANTARES_OK;
}
