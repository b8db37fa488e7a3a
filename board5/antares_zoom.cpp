// The zoom drive of the board-5 register layer: the only operation that
// waits, 20 polls of status A, 250 ms apart, under the layer's lock.
#include "board5/antares_io.h"
#include "board5/antares_regs.h"
#include "board5/antares_state.h"
#include "util/pause.h"

namespace {
constexpr int k_zoom_polls = 20;
constexpr int32_t k_zoom_poll_ms = 250;
}  // namespace

int32_t antaresZoomStop() {
    ANTARES_REQUIRE_INIT();
    const int32_t result = antaresMotorControl(0x03, 0);
    antares_state().zoomState = 3;
    return result;
}

// The drive bits stay set on arrival and on over-current: only the time-out
// stops the drive. After initialisation the state is unknown, so a drive to
// position 0 really moves.
int32_t antaresZoomCtrl(int32_t position) {
    ANTARES_REQUIRE_INIT();
    AntaresState& s = antares_state();
    const int32_t p = position == 1 ? 1 : 0;
    if (p == s.zoomState) return ANTARES_OK;
    s.zoomState = ANTARES_ZOOM_UNKNOWN;
    if (antaresMotorControl(0x03, p == 1 ? 2 : 1) != ANTARES_OK) return ANTARES_ACCESS_FAILED;
    s.zoomState = 1;
    const uint8_t arrived = p == 1 ? ANTARES_A_ZOOM_POS1 : ANTARES_A_ZOOM_POS0;
    for (int round = 0; round < k_zoom_polls; ++round) {
        uint8_t status = 0;
        if (antares_read8(antares_reg::kStatusA, &status) != ANTARES_OK) {
            s.zoomState = ANTARES_ZOOM_UNKNOWN;
            return ANTARES_ACCESS_FAILED;
        }
        if ((status & ANTARES_A_ZOOM_OC) != 0) {
            s.zoomState = 5;
            return ANTARES_ZOOM_OVERCURRENT;
        }
        if ((status & arrived) != 0) {
            s.zoomState = p;
            return ANTARES_OK;
        }
        u_pause_ms(k_zoom_poll_ms);
    }
    antaresZoomStop();
    s.zoomState = 4;
    return ANTARES_ZOOM_TIMEOUT;
}
