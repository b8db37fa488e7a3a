// The PZT DAC and the PZT high-voltage power of the board-5 register layer.
#include "board5/antares_dac_code.h"
#include "board5/antares_io.h"
#include "board5/antares_regs.h"
#include "board5/antares_state.h"

int32_t antaresWritePztDac(uint16_t value) {
    ANTARES_REQUIRE_INIT();
    if (antares_write16(antares_reg::kPztDac, value) != ANTARES_OK) return ANTARES_ACCESS_FAILED;
    AntaresState& s = antares_state();
    // The raw pattern is kept, and `pztDacValid` marks the cached value as what the DAC holds.
    s.pztDac = static_cast<int16_t>(value);
    s.pztDacValid = true;
    return ANTARES_OK;
}

int32_t antaresReadPztDac(int32_t* out) {
    ANTARES_REQUIRE_INIT();
    const AntaresState& s = antares_state();
    if (s.pztDacValid) {
        *out = antares_dac_code(static_cast<uint16_t>(s.pztDac));
        return ANTARES_OK;
    }
    // A ramp ran: the DAC follows the ramp memory at the current address.
    uint16_t address = 0;
    uint16_t word = 0;
    if (antares_read16(antares_reg::kRampAddress, &address) != ANTARES_OK ||
        antares_select_page(static_cast<uint16_t>(address / 8)) != ANTARES_OK) {
        return ANTARES_ACCESS_FAILED;
    }
    if (antares_read16(antares_reg::kRampWords + 2 * (address % 8u), &word) != ANTARES_OK) return ANTARES_ACCESS_FAILED;
    *out = antares_dac_code(word);
    return ANTARES_OK;
}

int32_t antaresRampPztDac(int32_t target) {
    ANTARES_REQUIRE_INIT();
    int32_t current = 0;
    if (const int32_t r = antaresReadPztDac(&current); r != ANTARES_OK) return r;
    // From current -3 to target 0, this writes -3, -2, -1 and 0: four writes. Each write marks the
    // cached DAC value valid again.
    const int32_t step = target >= current ? 1 : -1;
    // |target - current| + 1 writes; the results of the writes are not examined.
    for (int32_t code = current;; code += step) {
        antaresWritePztDac(antares_dac_pattern(code));
        if (code == target) break;
    }
    return ANTARES_OK;
}

// Power on clears both faults, sets 0x40, ramps the DAC to ANTARES_DAC_CODE_ZERO, then sets 0x04
// and 0x10. Power off ramps to ANTARES_DAC_CODE_REST and clears the same bits in reverse order. A
// failing step stops the sequence and leaves the bits already set as they are.
int32_t antaresPztPower(uint8_t on) {
    ANTARES_REQUIRE_INIT();
    const auto control = [](uint8_t bit, bool set) {
        // Any failing ramp-control result is reported as ANTARES_ACCESS_FAILED.
        return antaresRampControl(bit, set ? bit : 0) == ANTARES_OK ? ANTARES_OK : ANTARES_ACCESS_FAILED;
    };
    if (on != 0) {
        if (const int32_t r = antaresClearStackFault(); r != ANTARES_OK) return r;
        if (const int32_t r = antaresClearGroundFault(); r != ANTARES_OK) return r;
        if (control(0x40, true) != ANTARES_OK) return ANTARES_ACCESS_FAILED;
        if (const int32_t r = antaresRampPztDac(ANTARES_DAC_CODE_ZERO); r != ANTARES_OK) return r;
        if (control(0x04, true) != ANTARES_OK) return ANTARES_ACCESS_FAILED;
        return control(0x10, true);
    }
    if (const int32_t r = antaresRampPztDac(ANTARES_DAC_CODE_REST); r != ANTARES_OK) return r;
    if (control(0x04, false) != ANTARES_OK) return ANTARES_ACCESS_FAILED;
    if (control(0x10, false) != ANTARES_OK) return ANTARES_ACCESS_FAILED;
    return control(0x40, false);
}
