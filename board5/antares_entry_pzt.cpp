// Entry points: the PZT high voltage, its DAC and its fault monitors.
#include "board5/antares.h"
#include "board5/antares_gate.h"
#include "board5/antares_regs.h"
#include "board5/antares_state.h"
#include "errors/err_codes.h"
#include "errors/msg.h"

int32_t antares_pzt_power(SystemInfo* info, int32_t on) {
    if (const int32_t gate = antares_gate_board5(info); gate != NO_ERROR) return gate;
    // Only the low byte of `on` is passed: 256 turns the power off, while 257 counts as on.
    return antares_hw_result(antaresPztPower(static_cast<uint8_t>(on & 0xFF)));
}

// There is no board gate here. `*flags` is zeroed first, so it stays 0 on any error. Both faults
// are read even if the first read fails, so every fault that can be read is printed.
int32_t antares_pzt_faults(int32_t* flags) {
    if (flags == nullptr) return ERR_INVALID_PARAM;
    *flags = 0;
    int32_t stack = 0;
    int32_t ground = 0;
    const int32_t stack_read = antaresReadStackFault(&stack);
    if (stack_read == ANTARES_OK && stack != 0) gl_msg_print("Antares pzt stack fault\n");
    const int32_t ground_read = antaresReadGroundFault(&ground);
    if (ground_read == ANTARES_OK && ground != 0) gl_msg_print("Antares pzt ground fault\n");
    if (stack_read != ANTARES_OK || ground_read != ANTARES_OK) return ERR_HW_FAIL;
    *flags = (stack != 0 ? 1 : 0) | (ground != 0 ? 2 : 0);
    return NO_ERROR;
}

int32_t antares_clear_pzt_faults(SystemInfo* info) {
    if (const int32_t gate = antares_gate_board5(info); gate != NO_ERROR) return gate;
    // The ground fault clear is not attempted if the stack fault clear fails.
    if (antaresClearStackFault() != ANTARES_OK) return ERR_HW_FAIL;
    return antares_hw_result(antaresClearGroundFault());
}

int32_t antares_ramp_pzt_dac(SystemInfo* info, int32_t code) {
    if (const int32_t gate = antares_gate_board5(info); gate != NO_ERROR) return gate;
    // The range of a 14-bit two's complement DAC code.
    if (code < -8192 || code > 8191) return ERR_PARAM_OUT_OF_RANGE;
    return antares_hw_result(antaresRampPztDac(code));
}

int32_t antares_last_pzt_dac(SystemInfo* info, int32_t* value) {
    if (const int32_t gate = antares_gate_board5(info); gate != NO_ERROR) return gate;
    if (value == nullptr) return ERR_INVALID_PARAM;
    AntaresLock lock;
    if (!antares_state().initialised) return ERR_HW_FAIL;
    *value = static_cast<uint16_t>(antares_state().pztDac);
    return NO_ERROR;
}

int32_t antares_read_hv_on(SystemInfo* info, int32_t* on) {
    if (const int32_t gate = antares_gate_board5(info); gate != NO_ERROR) return gate;
    if (on == nullptr) return ERR_INVALID_PARAM;
    return antares_hw_result(antaresReadHvOn(on));
}

int32_t antares_aux_output(SystemInfo* info, int32_t on) {
    if (const int32_t gate = antares_gate_board5(info); gate != NO_ERROR) return gate;
    AntaresLock lock;
    if (!antares_state().initialised) return ERR_HW_FAIL;
    // Sets or clears ramp bit 0x80, which the ramp shadow then keeps across later ramp writes.
    return antares_hw_result(antaresRampControl(0x80, on != 0 ? 0x80 : 0));
}
