// The wait for the light to settle after a change, as each board needs it.
#include <cstdlib>

#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "can/can_events.h"
#include "can/can_ndw_status.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "light/llc.h"
#include "light/llc_channel.h"
#include "light/llc_routes.h"
#include "platform/named_objects.h"
#include "seriallink/uz_ops.h"
#include "util/pause.h"

namespace {

constexpr int32_t kNdWheelPolls = 300;
constexpr uint32_t kNdWheelPollMs = 10;
constexpr int32_t kNdWheelNoEventMs = 1300;
constexpr int32_t kSettleCycles = 80;
constexpr int32_t kSettleMs = 250;
constexpr int32_t kSettledDifference = 3;  // readings closer than this count as settled
constexpr int32_t kExposureOtherMs = 50;
constexpr int32_t kShutterCameraMs = 200;

// Cameras whose shutter takes a while to follow an exposure change.
bool slow_shutter_camera(int32_t cameraType) { return cameraType == 17 || cameraType == 18; }

// The handle opened here is ours and goes with every return; the event
// itself belongs to the CAN start-up.
int32_t wait_nd_wheel(SystemInfo& si) {
    const plat::EventHandle stopped = plat::open_named_event(kCanNdwStoppedEventName);
    if (!stopped) {
        u_pause_ms(kNdWheelNoEventMs);
        return NO_ERROR;
    }
    for (int32_t i = 0; i < kNdWheelPolls; ++i) {
        if (stopped->wait(kNdWheelPollMs) == plat::WaitResult::signalled) return NO_ERROR;
        can_process_events(&si);
    }
    return ERR_HW_FAIL;
}

int32_t wait_exposure(const SystemInfo& si) {
    if (system_has(si.systemType, kLightByExposure)) {
        if (slow_shutter_camera(si.cameraType)) u_pause_ms(kShutterCameraMs);
        return NO_ERROR;
    }
    u_pause_ms(kExposureOtherMs);
    return NO_ERROR;
}

// Automatic modes: until two readings differ by less than 3; manual mode:
// until the board says the light has settled.
int32_t wait_board_polls(SystemInfo& si, int32_t mode) {
    uint16_t previous = 0;
    if (mode == 1) {
        u_pause_ms(kSettleMs);
        if (const int32_t err = ac_llc_read(&si, &previous); err != NO_ERROR) return err;
    }
    for (int32_t cycle = 0; cycle < kSettleCycles; ++cycle) {
        u_pause_ms(kSettleMs);
        if (mode != 0) {
            uint16_t level = 0;
            if (const int32_t err = ac_llc_read(&si, &level); err != NO_ERROR) return err;
            if (std::abs(level - previous) < kSettledDifference) return NO_ERROR;
            previous = level;
        } else {
            uint8_t settled = 0;
            if (const int32_t err = uz_llc_stable(&si, &settled); err != NO_ERROR) {
                gl_msg_print("ac_llc_wait: uz_llc_stable failed\n");
                return err;
            }
            if (settled != 0) return NO_ERROR;
        }
    }
    gl_msg_print("ac_llc_wait: LLC unstable\n");
    return ERR_HW_FAIL;
}

}  // namespace

int32_t ac_llc_wait(SystemInfo* si) {
    if (si == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    const int32_t mode = llc_channel(*si).mode;
    const LlcRoute* route = llc_route(*si);
    if (route == nullptr) return wait_board_polls(*si, mode);
    switch (route->settle) {
        case LlcSettle::ndWheelEvent: return wait_nd_wheel(*si);
        case LlcSettle::pause:
            if (route->mode1Refused && mode == 1) return ERR_INVALID_PARAM;
            u_pause_ms(route->pauseMs);
            return NO_ERROR;
        case LlcSettle::exposure:
            if (mode == 1) return ERR_INVALID_PARAM;
            return wait_exposure(*si);
        case LlcSettle::boardPolls: return wait_board_polls(*si, mode);
    }
    return NO_ERROR;
}
