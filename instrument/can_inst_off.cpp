// The CAN switch-off: rest positions, the services stopped, the bridge
// left and the slot's CAN record freed.
#include "calibration/cal_subrecords_alloc.h"
#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "can/can_dll.h"
#include "can/can_events.h"
#include "can/can_node_ops.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "instrument/can_inst.h"
#include "instrument/can_inst_slot.h"
#include "light/can_agc.h"
#include "light/sleep_mode.h"
#include "util/pause.h"
#include "util/vendor_binding.h"

namespace {

// The bit that switch-off clears from the bridge configuration word. It is also one of the bits in
// can_inst_on's kConfigSetBits (0x100 | 0x2000), so switch-off takes away only this bit and leaves
// 0x2000 and the PI triggering bit as they were.
constexpr uint16_t kTriggerEnable = 0x100;
constexpr int32_t kCameraType29 = 29;
constexpr int32_t kDigitalOutPauseMs = 100;

using ReadByte = int32_t (*)(const SystemInfo*, uint8_t*);
using WriteByte = int32_t (*)(const SystemInfo*, uint8_t);

// Clears bit 0 of a disk's control byte by read, modify and write, and keeps the other bits, so a
// control of 0x05 becomes 0x04. A failed read writes nothing, and the write's result is dropped.
void stop_disk(ReadByte read, WriteByte write, const SystemInfo* si) {
    uint8_t control = 0;
    if (read(si, &control) == NO_ERROR) (void)write(si, static_cast<uint8_t>(control & ~1u));
}

// The ND-wheel instruments' services. "CAN_NDWHEEL_STOPPED" stays: ND-wheel
// waits and the PDO decoding may still look at it.
void stop_vega_services(SystemInfo* si) {
    (void)sleep_mode_stop();
    (void)can_agc_free();
    stop_disk(can_read_zoom_dd_control, can_write_zoom_dd_control, si);
    stop_disk(can_read_rs_dd_control, can_write_rs_dd_control, si);
}

}  // namespace

int32_t can_inst_off(SystemInfo* si) {
    if (si == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    if (si->instrBdType != CAL_BOARD_CAN) return ERR_WRONG_INSTR_BOARD;
    const CanFamily family = system_traits(si->systemType).canFamily;
    if (family == CanFamily::castor_mimosa) (void)can_write_pifoc_offset(si, 0, true);
    if (family == CanFamily::castor_mimosa || family == CanFamily::acrux_shaula) {
        (void)can_write_llc(si, 0, false);
        (void)can_write_led_setup(si, 0);
    }
    if (family == CanFamily::vega) stop_vega_services(si);
    int32_t result = NO_ERROR;
    // Only newer bridge firmware has the configuration word. Its read error is the only failure
    // can_inst_off reports, and the word is written back only after a good read: for example,
    // 0x2100 is written as 0x2000.
    if (can_bridge_firmware_newer(si)) {
        uint16_t config = 0;
        result = can_bridge_read_config(si, &config);
        if (result == NO_ERROR) (void)can_bridge_write_config(si, static_cast<uint16_t>(config & ~kTriggerEnable));
    }
    // Only this camera type gets its bridge digital outputs cleared, followed by a 100 ms pause
    // before the detach.
    if (si->cameraType == kCameraType29) {
        (void)can_bridge_write_digitalout(si, 0);
        u_pause_ms(kDigitalOutPauseMs);
    }
    // The event device, the handlers and sleep mode go before the slot is noted off and the record
    // freed. The polling thread and the handlers therefore stop using the record before it goes.
    can_inst_detach(si);
    can_inst_note_off(si);
    can_events_free_resources();
    if (const CanDll* dll = can_dll(); dll != nullptr) (void)kelm::vendor_blocking_call(dll->CAN_Disconnect);
    // The CAN record is freed last, after everything that used it has stopped. A later switch-on
    // fails its record check with ERR_HW_FAIL until the calibration file is read again.
    sb_discard_can_info(*si);
    gl_msg_print("Instrument OFF\n");
    return result;
}
