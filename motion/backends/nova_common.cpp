/*
 * Shared helpers of the serial controller slots: mapping library axis numbers to wire numbers by
 * what an operation allows, building length-bounded command texts, logging a slot's failure, and
 * turning a wire axis into the mask of axes it reaches.
 */
#include "motion/backends/nova_common.h"

#include <cstdarg>
#include <cstdio>

#include "errors/err_codes.h"
#include "errors/err_name.h"

namespace kelm {

int32_t nova_wire_axis(int32_t axis, NovaAxes allowed, int32_t* wire) {
    if (axis >= 0 && axis < kNovaAxes) {
        *wire = axis;
        return NO_ERROR;
    }
    // MC_ALL_AXES is refused for single-axis operations, and MC_CONTROLLER is taken only where the
    // controller is allowed; e.g. MC_ALL_AXES with NovaAxes::single gives ERR_MC_INVALID_AXIS.
    if (axis == MC_ALL_AXES && allowed != NovaAxes::single) {
        *wire = kNovaWireAll;
        return NO_ERROR;
    }
    if (axis == MC_CONTROLLER && allowed == NovaAxes::or_all_or_controller) {
        *wire = kNovaWireController;
        return NO_ERROR;
    }
    return ERR_MC_INVALID_AXIS;
}

std::string nova_text(const char* format, ...) {
    char text[96];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Text past 95 characters is cut: n = 120 keeps min(120, 95) = 95 characters, and a negative n
    // gives an empty string.
    return n > 0 ? std::string(text, std::min<size_t>(static_cast<size_t>(n), sizeof text - 1)) : std::string();
}

int32_t nova_end(const char* prefix, int32_t err) {
    if (err != NO_ERROR) gl_msg_print("%s%s\n", prefix, err_name(err));
    return err;
}

uint8_t nova_addressed(const McInfo* info, int32_t wire) {
    // Wire 2 gives 0x04; the all-axes wire with axes 0 and 3 active gives 0x09.
    if (wire != kNovaWireAll) return static_cast<uint8_t>(1u << wire);
    uint8_t mask = 0;
    for (int32_t i = 0; i < kNovaAxes; ++i) {
        if (info->axes[i].active != 0) mask = static_cast<uint8_t>(mask | (1u << i));
    }
    return mask;
}

}  // namespace kelm
