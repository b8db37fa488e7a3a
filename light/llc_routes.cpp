/*
 * Maps the instrument to a row of a fixed route table and supplies each row's set and read
 * functions. llc_route scans the rows in order and returns the first whose board and system kind
 * fit, so the specific CAN ND-wheel and exposure rows stand before the catch-all rows of the same
 * board. The serial routes look up the LLC_SET or LLC_READ command by name and send or query
 * through it. Other routes go to the Antares board, the CAN node or the camera exposure. Boards 1
 * and 7 hold levels counted down from a top value, so their functions convert in both directions.
 */
#include "light/llc_routes.h"

#include "acquisition/manager/acq_manager.h"
#include "board5/antares.h"
#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "can/can_node_ops.h"
#include "errors/err_codes.h"
#include "light/can_agc.h"
#include "seriallink/uz_cmd.h"
#include "seriallink/uz_ops.h"
#include "seriallink/uz_packet.h"
#include "util/byteorder.h"

namespace {

// Boards 1 and 7 take and give their level counted down from the top.
constexpr uint16_t kBoard1Top = 4095;
constexpr uint16_t kBoard7Top = 3685;

// The byte cast keeps the value, because the rows using it accept at most 159 or 255, and that is
// checked before the set.
int32_t send_u8(SystemInfo& si, uint16_t level) {
    const uz_cmd_def_t* def = nullptr;
    if (const int32_t err = uz_command_of(&si, "LLC_SET", &def); err != NO_ERROR) return err;
    return uz_cmd_u8(&si, def->code, static_cast<uint8_t>(level), def->reqLen);
}

int32_t send_u16(SystemInfo& si, uint16_t value) {
    const uz_cmd_def_t* def = nullptr;
    if (const int32_t err = uz_command_of(&si, "LLC_SET", &def); err != NO_ERROR) return err;
    return uz_cmd_u16(&si, def->code, value, def->reqLen);
}

// LLC_READ's answer: one byte, or a 16-bit value on boards 1 and 7.
int32_t query(SystemInfo& si, bool wide, uint16_t* value) {
    const uz_cmd_def_t* def = nullptr;
    if (const int32_t err = uz_command_of(&si, "LLC_READ", &def); err != NO_ERROR) return err;
    uint8_t answer[UZ_MAX_ANSWER] = {};
    if (const int32_t err = uz_query(&si, def->code, answer, def->reqLen); err != NO_ERROR) return err;
    *value = wide ? kelm::load_be<uint16_t>(answer + 1) : answer[1];
    return NO_ERROR;
}

// A level counted down from `top`; an answer beyond the top reads as 0.
uint16_t from_top(uint16_t top, uint16_t value) { return value > top ? 0 : static_cast<uint16_t>(top - value); }

// A 16-bit level counted down from `top`.
int32_t read_from_top(SystemInfo& si, uint16_t top, uint16_t* level) {
    uint16_t value = 0;
    const int32_t err = query(si, true, &value);
    // For example, top 4095 and an answer of 95 give level 4000; an answer of 5000 gives 0.
    if (err == NO_ERROR) *level = from_top(top, value);
    return err;
}

// For channel 1 this reports success without sending anything, so the caller still records the
// level.
int32_t set_board1(SystemInfo& si, const LlcChannelView& c, uint16_t level) {
    if (c.index != 0) return NO_ERROR;  // the board drives channel 0 only
    // The row's maximum of 4095 keeps this from wrapping; level 1000 is sent as 3095.
    return send_u16(si, static_cast<uint16_t>(kBoard1Top - level));
}
int32_t read_board1(SystemInfo& si, uint16_t* level) { return read_from_top(si, kBoard1Top, level); }

// Board 3 in an automatic mode takes the level with a switch to manual mode.
int32_t set_board3(SystemInfo& si, const LlcChannelView& c, uint16_t level) {
    // The mode switch carries the level, so no separate set follows.
    if (c.mode != 0) return uz_write_llcMode(&si, 0, level);
    return send_u8(si, level);
}

int32_t set_byte(SystemInfo& si, const LlcChannelView&, uint16_t level) { return send_u8(si, level); }
int32_t read_byte(SystemInfo& si, uint16_t* level) { return query(si, false, level); }

int32_t set_board7(SystemInfo& si, const LlcChannelView&, uint16_t level) {
    // The row accepts at most 3685, so the difference stays non-negative.
    return send_u16(si, static_cast<uint16_t>(kBoard7Top - level));
}
int32_t read_board7(SystemInfo& si, uint16_t* level) { return read_from_top(si, kBoard7Top, level); }

int32_t set_board5(SystemInfo& si, const LlcChannelView&, uint16_t level) { return antares_set_light(&si, level); }
int32_t read_board5(SystemInfo& si, uint16_t* level) {
    int32_t value = 0;
    const int32_t err = antares_get_light(&si, &value);
    // The board's int value is narrowed to 16 bits.
    if (err == NO_ERROR) *level = static_cast<uint16_t>(value);
    return err;
}

// The ND wheel and the automatic light control must not drive it both:
// the control stops first, and a control that does not stop wins.
int32_t set_nd_wheel(SystemInfo& si, const LlcChannelView&, uint16_t level) {
    // Without an ND wheel in focus nothing is sent, yet success lets the caller record the level.
    if (si.focusNdw == 0) return NO_ERROR;
    if (const int32_t err = can_agc_stop(&si); err != NO_ERROR) return err;
    return can_write_ndw_llcLevel(&si, level, true);
}
int32_t read_nd_wheel(SystemInfo& si, uint16_t* level) {
    // Reads as level 0 when no wheel is in focus.
    if (si.focusNdw == 0) {
        *level = 0;
        return NO_ERROR;
    }
    return can_read_ndw_llcLevel(&si, level, true);
}

int32_t set_led(SystemInfo& si, const LlcChannelView&, uint16_t level) { return can_write_llc(&si, level, true); }
int32_t read_led(SystemInfo& si, uint16_t* level) { return can_read_llc(&si, level, true); }

int32_t set_exposure(SystemInfo&, const LlcChannelView&, uint16_t level) { return pl_set_exposure(level); }
int32_t read_exposure(SystemInfo&, uint16_t* level) {
    int32_t value = 0;
    const int32_t err = pl_get_exposure(&value);
    if (err == NO_ERROR) *level = static_cast<uint16_t>(value);
    return err;
}

using S = LlcSystems;
using W = LlcSettle;
// Rows whose device checks its own level accept the full 16-bit range, so send_level's maximum
// check never refuses for them.
constexpr uint32_t kAny = kLlcDeviceChecks;

// clang-format off
constexpr LlcRoute kRoutes[] = {
    // board              systems       refusal                set           read           accepts  settle            pause  mode 1 refused
    {CAL_BOARD_WEZEN,     S::any,        0,                     set_board1,   read_board1,   4095,    W::pause,         700,   true},
    {CAL_BOARD_VEGA,      S::any,        0,                     set_board3,   read_byte,     159,     W::boardPolls,    0,     false},
    {CAL_BOARD_DENEB,     S::any,        0,                     set_byte,     read_byte,     255,     W::boardPolls,    0,     false},
    {CAL_BOARD_FTP,       S::any,        0,                     set_board7,   read_board7,   3685,    W::pause,         1000,  true},
    {CAL_BOARD_ANTARES,   S::any,        0,                     set_board5,   read_board5,   kAny,    W::exposure,      0,     true},
    {CAL_BOARD_CAN,       S::ndWheel,    0,                     set_nd_wheel, read_nd_wheel, kAny,    W::ndWheelEvent,  0,     false},
    {CAL_BOARD_CAN,       S::any,        0,                     set_led,      read_led,      kAny,    W::pause,         250,   false},
    {CAL_BOARD_NOTNEEDED, S::byExposure, 0,                     set_exposure, read_exposure, kAny,    W::exposure,      0,     true},
    {CAL_BOARD_NOTNEEDED, S::any,        ERR_WRONG_SYSTEM_TYPE, nullptr,      nullptr,       0,       W::exposure,      0,     true},
};
// clang-format on

bool covers(LlcSystems systems, int32_t systemType) {
    // Maps a row's system kind onto the instrument's system traits.
    switch (systems) {
        case LlcSystems::any: return true;
        case LlcSystems::ndWheel: return system_has(systemType, kNdWheel);
        case LlcSystems::byExposure: return system_has(systemType, kLightByExposure);
    }
    return false;
}

}  // namespace

// The first match wins. A board type in no row gives null, which callers turn into
// ERR_WRONG_INSTR_BOARD or a board poll.
const LlcRoute* llc_route(const SystemInfo& si) {
    for (const LlcRoute& r : kRoutes) {
        if (r.board == si.instrBdType && covers(r.systems, si.systemType)) return &r;
    }
    return nullptr;
}

// This is the same test as the CAN ND-wheel row, so it agrees with the route llc_route picks for
// that board.
bool llc_nd_wheel(const SystemInfo& si) { return si.instrBdType == CAL_BOARD_CAN && system_has(si.systemType, kNdWheel); }
