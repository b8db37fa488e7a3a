/*
 * Turns each board-5 register access into an rtio call on the handle held in the layer state, and
 * maps rtio results to the layer's codes. Each 16-bit access is two byte accesses in a fixed
 * order. Ramp page selection remembers the last page in the state so that repeated selections of
 * the same page cost no writes.
 */
#include "board5/antares_io.h"

#include "board5/antares_regs.h"
#include "board5/antares_state.h"
#include "boardio/rtio.h"
#include "errors/err_codes.h"

int32_t antares_write8(uint32_t offset, uint8_t value) {
    return rtio_write8(antares_state().handle, offset, value) == NO_ERROR ? ANTARES_OK : ANTARES_ACCESS_FAILED;
}

int32_t antares_read8(uint32_t offset, uint8_t* value) {
    return rtio_read8(antares_state().handle, offset, value) == NO_ERROR ? ANTARES_OK : ANTARES_ACCESS_FAILED;
}

int32_t antares_write16(uint32_t offset, uint16_t value) {
    // If the low byte fails, the high byte is not written.
    if (antares_write8(offset, static_cast<uint8_t>(value & 0xFF)) != ANTARES_OK) return ANTARES_ACCESS_FAILED;
    return antares_write8(offset + 1, static_cast<uint8_t>(value >> 8));
}

int32_t antares_read16(uint32_t offset, uint16_t* value) {
    uint8_t high = 0;
    uint8_t low = 0;
    // The high byte is read first; if that read fails, the low byte is not read.
    if (antares_read8(offset + 1, &high) != ANTARES_OK || antares_read8(offset, &low) != ANTARES_OK) {
        return ANTARES_ACCESS_FAILED;
    }
    *value = static_cast<uint16_t>(high << 8 | low);
    return ANTARES_OK;
}

int32_t antares_read_bit(uint32_t offset, uint8_t bit, int32_t* out, bool set_means) {
    uint8_t v = 0;
    if (antares_read8(offset, &v) != ANTARES_OK) return ANTARES_ACCESS_FAILED;
    *out = ((v & bit) != 0) == set_means ? 1 : 0;
    return ANTARES_OK;
}

int32_t antares_select_page(uint16_t page) {
    AntaresState& s = antares_state();
    // The remembered page must match the board; any other page write would have to update
    // `rampPage` too.
    if (page == s.rampPage) return ANTARES_OK;
    if (antares_write8(antares_reg::kRampPage + 1, static_cast<uint8_t>(page >> 8)) != ANTARES_OK ||
        antares_write8(antares_reg::kRampPage, static_cast<uint8_t>(page & 0xFF)) != ANTARES_OK) {
        return ANTARES_ACCESS_FAILED;
    }
    s.rampPage = page;
    return ANTARES_OK;
}
