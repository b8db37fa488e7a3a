// The joystick of the serial controller: switched per axis or for every
// axis, and checked through the axis status afterwards.
#include <array>

#include "errors/err_codes.h"
#include "motion/backends/nova_backend.h"
#include "motion/backends/nova_common.h"
#include "motion/backends/nova_link.h"
#include "motion/mc_model.h"
#include "util/pause.h"

namespace {

using kelm::NovaAxes;

// The axis status of an axis under the joystick.
constexpr int32_t kStatusJoystick = 6;
// The controller's time to let go of the joystick before it is asked.
constexpr int32_t kJoyOffSettleMs = 50;

// Whether every axis of `mask` reports joystick control (`want` true) or
// none does (false). ERR_MC_JOYSTICK_ENABLE otherwise, or the status error.
int32_t check_joystick(McInfo* info, uint8_t mask, bool want) {
    std::array<int32_t, MC_MAX_AXES> status{};
    const int32_t err = mc_get_status_nova(info, MC_ALL_AXES, status.data());
    if (err != NO_ERROR) return err;
    for (int32_t i = 0; i < kelm::kNovaAxes; ++i) {
        if ((mask & (1u << i)) != 0 && (status[static_cast<size_t>(i)] == kStatusJoystick) != want) {
            return ERR_MC_JOYSTICK_ENABLE;
        }
    }
    return NO_ERROR;
}

}  // namespace

int32_t mc_enable_joy_nova(McInfo* info, int32_t axis) {
    int32_t err = mc_check_ready(info);
    int32_t wire = 0;
    if (err == NO_ERROR) err = kelm::nova_wire_axis(axis, NovaAxes::or_all, &wire);
    if (err == NO_ERROR && wire != kelm::kNovaWireAll && info->axes[wire].joyOn != 0) {
        info->joyMask = static_cast<uint8_t>(info->joyMask | (1u << wire));
        return NO_ERROR;
    }
    if (err == NO_ERROR) err = kelm::nova_exchange(info, kelm::nova_text("%2s %hu ", "JE", static_cast<uint16_t>(wire)));
    const uint8_t mask = err == NO_ERROR ? kelm::nova_addressed(info, wire) : 0;
    if (err == NO_ERROR && mc_feature_supported(6, info, 0)) err = check_joystick(info, mask, true);
    if (err == NO_ERROR) {
        for (int32_t i = 0; i < kelm::kNovaAxes; ++i) {
            if ((mask & (1u << i)) == 0) continue;
            info->axes[i].joyOn = 1;
            info->axes[i].rawPos = MC_RAW_POS_NA;
        }
        info->joyMask = wire == kelm::kNovaWireAll ? kelm::kNovaAllAxesMask : static_cast<uint8_t>(info->joyMask | mask);
    }
    return kelm::nova_end("mc_enable_joy() failed - ", err);
}

int32_t mc_disable_joy_nova(McInfo* info, int32_t axis) {
    int32_t err = mc_check_ready(info);
    int32_t wire = 0;
    if (err == NO_ERROR) err = kelm::nova_wire_axis(axis, NovaAxes::or_all, &wire);
    if (err == NO_ERROR && wire != kelm::kNovaWireAll && info->axes[wire].joyOn == 0) {
        info->joyMask = static_cast<uint8_t>(info->joyMask & ~(1u << wire));
        return NO_ERROR;
    }
    if (err == NO_ERROR) err = kelm::nova_exchange(info, kelm::nova_text("%2s %hu ", "JD", static_cast<uint16_t>(wire)));
    const uint8_t mask = err == NO_ERROR ? kelm::nova_addressed(info, wire) : 0;
    if (err == NO_ERROR) {
        u_pause_ms(kJoyOffSettleMs);
        err = check_joystick(info, mask, false);
    }
    if (err == NO_ERROR) {
        for (int32_t i = 0; i < kelm::kNovaAxes; ++i) {
            if ((mask & (1u << i)) != 0) info->axes[i].joyOn = 0;
        }
        info->joyMask = wire == kelm::kNovaWireAll ? 0 : static_cast<uint8_t>(info->joyMask & ~mask);
    }
    return kelm::nova_end("mc_disable_joy() failed - ", err);
}
