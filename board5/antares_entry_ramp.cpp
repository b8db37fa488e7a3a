// Entry points: ramp loads, ramp starts and the ramp generator's idle flag.
#include "board5/antares.h"
#include "board5/antares_gate.h"
#include "board5/antares_regs.h"
#include "errors/err_codes.h"
#include "errors/msg.h"

namespace {

// The lines of set status flags, in the order they are printed.
constexpr struct {
    uint16_t flag;
    const char* line;
} k_flag_lines[] = {
    {ANTARES_FLAG_RAMP_BUSY, "antares_ramp_start: ramp already in progress\n"},
    {ANTARES_FLAG_STACK_FAULT, "antares_ramp_start: pzt stack fault\n"},
    {ANTARES_FLAG_GROUND_FAULT, "antares_ramp_start: pzt ground fault\n"},
    {ANTARES_FLAG_HV_OFF, "antares_ramp_start: ramp high voltage off\n"},
    {ANTARES_FLAG_CTRLR_SUPPLY, "antares_ramp_start: controller board power supply fault\n"},
    {ANTARES_FLAG_INST_SUPPLY, "antares_ramp_start: instrument power supply fault\n"},
};

}  // namespace

int32_t antares_ramp_load(SystemInfo* info, int32_t slot, int32_t gain, int32_t rate, int32_t count,
                          const uint16_t* points) {
    if (const int32_t gate = antares_gate_board5(info); gate != NO_ERROR) return gate;
    // Gain is scaled so that 4095 gives 1.0, and `rate` is truncated to 16 bits (70000 becomes
    // 4464). Every layer failure becomes ERR_RAMP_LOAD.
    const int32_t code = antaresRampLoad(slot, gain / 4095.0, count, static_cast<uint16_t>(rate), points);
    return code == ANTARES_OK ? NO_ERROR : ERR_RAMP_LOAD;
}

int32_t antares_ramp_start(SystemInfo* info, int32_t slot) {
    if (const int32_t gate = antares_gate_board5(info); gate != NO_ERROR) return gate;
    uint16_t flags = 0;
    if (const int32_t code = antaresReadRampFlags(&flags); code != ANTARES_OK) {
        gl_msg_print("antares_ramp_start: antaresReadRampFlags returned %d\n", code);
        return ERR_HW_FAIL;
    }
    // Every set flag is printed, busy included, before the result is chosen.
    for (const auto& f : k_flag_lines) {
        if ((flags & f.flag) != 0) gl_msg_print("%s", f.line);
    }
    // ERR_RAMP_BUSY only when busy is the sole flag; busy together with a fault gives ERR_HW_FAIL.
    if (flags == ANTARES_FLAG_RAMP_BUSY) return ERR_RAMP_BUSY;
    if (flags != 0) return ERR_HW_FAIL;
    // The ramp starts only when no flag is set.
    const int32_t code = antaresRampStart(slot);
    switch (code) {
        case ANTARES_OK: return NO_ERROR;
        case ANTARES_BAD_SLOT: gl_msg_print("antares_ramp_start: invalid slot %d\n", slot); return ERR_INVALID_PARAM;
        case ANTARES_SLOT_NOT_LOADED:
            gl_msg_print("antares_ramp_start: slot %d not initialized\n", slot);
            return ERR_INVALID_PARAM;
        default: gl_msg_print("antares_ramp_start: antaresRampStart returned %d\n", code); return ERR_HW_FAIL;
    }
}

// There is no board gate here; `*idle` is the inverse of the busy bit and is written only when the
// read succeeds.
int32_t antares_ramp_idle(int32_t* idle) {
    if (idle == nullptr) return ERR_INVALID_PARAM;
    int32_t busy = 0;
    if (antaresReadRampBusy(&busy) != ANTARES_OK) return ERR_HW_FAIL;
    *idle = busy == 0 ? 1 : 0;
    return NO_ERROR;
}
