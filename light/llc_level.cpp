// Setting and reading the level by the instrument's route, and keeping the
// channel's state.
#include "calibration/cal_names.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "light/can_agc.h"
#include "light/llc.h"
#include "light/llc_channel.h"
#include "light/llc_routes.h"
#include "seriallink/uz_ops.h"

namespace {

// Sends the (clamped) level by the route; nothing of the state changes.
int32_t send_level(SystemInfo& si, const LlcChannelView& c, uint16_t level) {
    // The checks run in order: no route for the board, then a row that refuses every access, then
    // the row's accepted maximum. For example, a range reaching 200 on a row that accepts 159
    // fails here even after clamping.
    const LlcRoute* route = llc_route(si);
    if (route == nullptr) return ERR_WRONG_INSTR_BOARD;
    if (route->refusal != NO_ERROR) return route->refusal;
    if (level > route->maxLevel) return ERR_PARAM_OUT_OF_RANGE;
    return route->set(si, c, level);
}

}  // namespace

// Only these instruments have automatic modes; ac_llc_mode treats a non-zero mode elsewhere as a
// no-op.
bool ac_llc_has_modes(const SystemInfo* si) {
    return si != nullptr && (si->instrBdType == CAL_BOARD_VEGA || llc_nd_wheel(*si));
}

int32_t ac_llc_set(SystemInfo* si, uint16_t level) {
    if (si == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    const LlcChannelView c = llc_channel(*si);
    const uint16_t clamped = llc_clamp(c, level);
    if (const int32_t err = send_level(*si, c, clamped); err != NO_ERROR) return err;
    // The level is recorded only after the board took it. Mode 0 marks the channel manual, and the
    // old level becomes prevLevel for ac_llc_restore.
    llc_store_change(*si, c.index, 0, clamped);
    return NO_ERROR;
}

// Returns the recorded level only; no device is asked.
uint16_t ac_llc_get(SystemInfo* si) { return si == nullptr ? 0 : llc_channel(*si).level; }

int32_t ac_llc_read(SystemInfo* si, uint16_t* level) {
    if (level != nullptr) *level = 0;
    if (si == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    const LlcRoute* route = llc_route(*si);
    if (route == nullptr) return ERR_WRONG_INSTR_BOARD;
    if (route->refusal != NO_ERROR) return route->refusal;
    uint16_t value = 0;
    if (const int32_t err = route->read(*si, &value); err != NO_ERROR) return err;
    // Updates llcLevel of the channel selected now, leaving prevLevel and mode as they were.
    llc_store_read(*si, llc_channel(*si).index, value);
    if (level != nullptr) *level = value;
    return NO_ERROR;
}

int32_t ac_llc_read_mode(SystemInfo* si, uint16_t* level, int32_t* mode) {
    if (mode != nullptr) *mode = 0;
    if (const int32_t err = ac_llc_read(si, level); err != NO_ERROR) return err;
    int32_t value = 0;
    // si is non-null here, because ac_llc_read already returned an error for null; other boards
    // report mode 0.
    if (si->instrBdType == CAL_BOARD_VEGA) {
        uint8_t board_mode = 0;
        if (const int32_t err = uz_read_llcMode(si, &board_mode); err != NO_ERROR) return err;
        value = board_mode;
    } else if (llc_nd_wheel(*si) && si->focusNdw != 0) {
        value = can_agc_mode();
    }
    if (mode != nullptr) *mode = value;
    return NO_ERROR;
}

int32_t ac_llc_restore(SystemInfo* si) {
    if (si == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    // The set moves the current level into prevLevel, so two restores in a row toggle. Level 100,
    // then a set of 200, leaves prev at 100; a restore sets 100 and prev becomes 200.
    return ac_llc_set(si, llc_channel(*si).prevLevel);
}

int32_t ac_llc_set_wait(SystemInfo* si, uint16_t level) {
    if (si == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    const LlcChannelView c = llc_channel(*si);
    // Boards 3, 6 and 8 settle anew even when the level stays.
    const bool always = si->instrBdType == CAL_BOARD_VEGA || si->instrBdType == CAL_BOARD_DENEB ||
                        si->instrBdType == CAL_BOARD_CAN;
    // The comparison happens after clamping. With range 0..150, a request of 300 when the level is
    // already 150 sends nothing.
    if (llc_clamp(c, level) == c.level && !always) return NO_ERROR;
    if (const int32_t err = ac_llc_set(si, level); err != NO_ERROR) return err;
    return ac_llc_wait(si);
}
