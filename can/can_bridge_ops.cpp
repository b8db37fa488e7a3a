// Identity reads and the operations of the bridge's own node 127: status,
// configuration word, frame-grabber trigger, sync generator, digital
// output, the bridge ramp generator and the PI digital scanner.
#include <cmath>

#include "calibration/system_info.h"
#include "can/can_node_ops.h"
#include "can/can_sdo_ops.h"
#include "can/can_ramp_frame.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "ramps/ramp_header.h"
#include "util/app_hooks.h"
#include "util/timing.h"

namespace {

// The offset wait polls the ramp status at most 20 times, 100 ms apart, so it gives up after about
// 2 s.
constexpr int32_t kPifocPolls = 20;
constexpr int32_t kPifocPollMs = 100;
// A fixed pause between the DDL load command and reading back the scanner's serial integer.
constexpr int32_t kDdlLoadPauseMs = 2000;

// Reads the object into a 32-bit value and narrows it to T with a static_cast, so a uint8_t target
// keeps only the low 8 bits. The output is written only on success; when it is null the read still
// happens and only its error is returned.
template <typename T>
int32_t read_as(CanOp op, const SystemInfo* si, CanOpTarget t, T* out) {
    uint32_t v = 0;
    const int32_t err = can_op_read(op, si, t, &v);
    if (err == NO_ERROR && out != nullptr) *out = static_cast<T>(v);
    return err;
}

// The PI scanner operations refuse an instrument without one.
int32_t need_pi(const SystemInfo* si, const char* name) {
    // A non-CAN instrument gets ERR_WRONG_INSTR_BOARD with no message. A CAN instrument without a
    // scanner prints the caller's name and gets ERR_INVALID_PARAM.
    if (!can_on_can(si)) return ERR_WRONG_INSTR_BOARD;
    if (can_pi_scanner_kind(si) != 0) return NO_ERROR;
    gl_msg_print("%s: no PI digital scanner configured\n", name);
    return ERR_INVALID_PARAM;
}

}  // namespace

// A null si or a missing canInfo counts as not newer. Otherwise the firmware counts as newer when
// the major is above 1 or the minor is above 11; for example, 2.0 and 1.12 are newer, but 1.11 is
// not.
bool can_bridge_firmware_newer(const SystemInfo* si) {
    if (si == nullptr || si->canInfo == nullptr) return false;
    return si->canInfo->firmwareMajor > 1 || si->canInfo->firmwareMinor > 11;
}

// Returns the configured PIFOC type only when it is 1 or 2 and the instrument is on CAN; every
// other case gives 0. The start, status, select and validity calls below read 0 as having no
// scanner and go to the bridge ramp generator.
int32_t can_pi_scanner_kind(const SystemInfo* si) {
    if (!can_on_can(si) || si->pifocInfo == nullptr) return 0;
    const int32_t type = si->pifocInfo->type;
    return type == 1 || type == 2 ? type : 0;
}

int32_t can_read_productID(const SystemInfo* si, uint8_t node, uint32_t* productId) {
    return can_op_read(CanOp::readProductId, si, {.node = node}, productId);
}

// The high 16 bits hold the major and the low 16 bits the minor, so 0x000A0009 gives 10 and 9. On
// a read error neither output is touched.
int32_t can_read_version(const SystemInfo* si, uint8_t node, uint16_t* major, uint16_t* minor) {
    uint32_t v = 0;
    const int32_t err = can_op_read(CanOp::readVersion, si, {.node = node}, &v);
    if (err != NO_ERROR) return err;
    if (major != nullptr) *major = static_cast<uint16_t>(v >> 16);
    if (minor != nullptr) *minor = static_cast<uint16_t>(v & 0xFFFF);
    return NO_ERROR;
}

int32_t can_read_bridge_status(const SystemInfo* si, uint8_t* status) {
    return read_as(CanOp::readBridgeStatus, si, {}, status);
}

int32_t can_bridge_read_config(const SystemInfo* si, uint16_t* config) {
    return read_as(CanOp::bridgeReadConfig, si, {}, config);
}

int32_t can_bridge_write_config(const SystemInfo* si, uint16_t config) {
    return can_op_write(CanOp::bridgeWriteConfig, si, {}, config);
}

int32_t can_write_fg_trigger(const SystemInfo* si, uint16_t value) {
    // Older firmware takes the low byte only.
    return can_op_write(CanOp::writeFgTrigger, si, {}, value, 1, can_bridge_firmware_newer(si) ? 2 : 1);
}

int32_t can_write_syncgen(const SystemInfo* si, double frameRate) {
    return can_op_write(CanOp::writeSyncgen, si, {}, frameRate);
}

int32_t can_bridge_read_digitalout(const SystemInfo* si, uint8_t* value) {
    return read_as(CanOp::bridgeReadDigitalOut, si, {}, value);
}

int32_t can_bridge_write_digitalout(const SystemInfo* si, uint8_t value) {
    return can_op_write(CanOp::bridgeWriteDigitalOut, si, {}, value);
}

// A missing canInfo or a firmware major of 0 returns NO_ERROR without any transfer.
int32_t can_set_align_illumination_diode(const SystemInfo* si, bool on) {
    if (!can_on_can(si)) return ERR_WRONG_INSTR_BOARD;
    const CanInfo* info = si->canInfo;
    if (info == nullptr || info->firmwareMajor == 0) return NO_ERROR;
    // Firmware below 10.9 drives the diode through bit 0 of the digital
    // output (clear is on).
    if (info->firmwareMajor < 10 || (info->firmwareMajor == 10 && info->firmwareMinor < 9)) {
        uint8_t out = 0;
        if (const int32_t err = can_bridge_read_digitalout(si, &out); err != NO_ERROR) return err;
        // This read-modify-write keeps the other output bits. For example, a read of 0x06 writes
        // 0x06 to switch on and 0x07 to switch off.
        out = on ? static_cast<uint8_t>(out & ~1u) : static_cast<uint8_t>(out | 1u);
        return can_bridge_write_digitalout(si, out);
    }
    // Writes 1 to the diode-select object first, and the output is written only if that write
    // succeeds.
    if (const int32_t err = can_op_write(CanOp::alignDiodeSelect, si, {}, 1); err != NO_ERROR) return err;
    return can_op_write(CanOp::alignDiodeOutput, si, {}, on ? 1 : 0);
}

// With a scanner, the start goes to the scanner's own start object, which runs need_pi again.
// Without one, writing 1 starts the bridge ramp generator.
int32_t can_ramp_start(const SystemInfo* si) {
    if (can_pi_scanner_kind(si) != 0) return can_pi_ramp_start(si);
    return can_op_write(CanOp::rampStart, si, {}, 1);
}

int32_t can_read_ramp_status(const SystemInfo* si, uint8_t* status) {
    if (can_pi_scanner_kind(si) != 0) return can_read_pi_ramp_status(si, status);
    return read_as(CanOp::readRampStatus, si, {}, status);
}

int32_t can_write_ramp_select(const SystemInfo* si, int32_t slot) {
    if (can_pi_scanner_kind(si) != 0) return can_write_pi_ramp_select(si, slot);
    return can_op_write(CanOp::writeRampSelect, si, {}, slot);
}

// For a PI scanner no transfer is made and every slot is reported as valid (1).
int32_t can_read_ramp_valid(const SystemInfo* si, int32_t slot, uint8_t* valid) {
    if (can_pi_scanner_kind(si) != 0) {
        if (valid != nullptr) *valid = 1;
        return NO_ERROR;
    }
    return read_as(CanOp::readRampValid, si, {.slot = slot}, valid);
}

int32_t can_write_ramp_trigger(const SystemInfo* si, int32_t slot, const rr_ramp_hdr_t& hdr) {
    if (!can_on_can(si)) return ERR_WRONG_INSTR_BOARD;
    // The frame is computed from the header with the arguments 1 and 0, and it must be valid and
    // no more than 255. For example, a computed 300 is printed and refused before anything is
    // written.
    const CanFrameNumber frame = can_ramp_frame_number(hdr, 1, 0);
    if (!frame.valid || frame.value > 255) {
        gl_msg_print("%s: calculated frameNumber=%d outside of valid range\n", "can_write_ramp_trigger",
                     frame.printable);
        return ERR_PARAM_OUT_OF_RANGE;
    }
    return can_op_write(CanOp::writeRampTrigger, si, {.slot = slot}, frame.value);
}

int32_t can_write_ramp_rate(const SystemInfo* si, int32_t slot, double rate) {
    // The rate is scaled by 1000 before the write, so 2.5 is sent as 2500.
    return can_op_write(CanOp::writeRampRate, si, {.slot = slot}, rate * 1000.0);
}

int32_t can_write_ramp_data(const SystemInfo* si, int32_t slot, const uint8_t* data) {
    if (data == nullptr) return ERR_INVALID_PARAM;
    // Exactly CAN_RAMP_DATA_BYTES bytes are sent from data, so the caller's buffer must hold at
    // least that many.
    return can_op_write_bytes(CanOp::writeRampData, si, {.slot = slot}, data, CAN_RAMP_DATA_BYTES);
}

int32_t can_write_pifoc_offset(SystemInfo* si, uint32_t value, bool wait) {
    if (!can_on_can(si)) return ERR_WRONG_INSTR_BOARD;
    // With a PI scanner the offset is not written, and the call still reports success.
    if (can_pi_scanner_kind(si) != 0) return NO_ERROR;
    if (const int32_t err = can_op_write(CanOp::writePifocOffset, si, {}, value); err != NO_ERROR) return err;
    // The level time is stamped right after a successful write and before any wait, so it records
    // when the offset was sent, not when the ramp settled.
    if (si->pifocInfo != nullptr) si->pifocInfo->run.levelTime = u_clock();
    if (!wait) return NO_ERROR;
    // Polls the bridge ramp status until it reads 0. PI scanners have already returned above, so
    // this never reaches the scanner path. Any read error ends the wait at once, and a status
    // still nonzero after 20 reads gives ERR_RAMP_WAIT_TIMEOUT.
    for (int32_t i = 0; i < kPifocPolls; ++i) {
        uint8_t status = 0;
        if (const int32_t err = can_read_ramp_status(si, &status); err != NO_ERROR) return err;
        if (status == 0) return NO_ERROR;
        u_sleep_ms(kPifocPollMs);
    }
    return ERR_RAMP_WAIT_TIMEOUT;
}

int32_t can_write_pi_ramp_select(const SystemInfo* si, int32_t ramp) {
    if (const int32_t err = need_pi(si, "can_write_pi_ramp_select"); err != NO_ERROR) return err;
    // Scanner kind 1 accepts ramps 1 to 15, and kind 2 accepts 1 to 100. For example, ramp 16 on
    // kind 1 is printed and refused with ERR_PARAM_OUT_OF_RANGE.
    const int32_t last = can_pi_scanner_kind(si) == 1 ? 15 : 100;
    if (ramp < 1 || ramp > last) {
        gl_msg_print("%s: ramp=%d is outside [%d,%d]\n", "can_write_pi_ramp_select", ramp, 1, last);
        return ERR_PARAM_OUT_OF_RANGE;
    }
    return can_op_write(CanOp::writePiRampSelect, si, {}, ramp);
}

int32_t can_read_pi_ramp_amplitude(const SystemInfo* si, float* amplitude) {
    if (const int32_t err = need_pi(si, "can_read_pi_ramp_amplitude"); err != NO_ERROR) return err;
    return can_op_read_real(CanOp::readPiRampAmplitude, si, {}, amplitude);
}

int32_t can_read_pi_ramp_velocity(const SystemInfo* si, float* velocity) {
    if (const int32_t err = need_pi(si, "can_read_pi_ramp_velocity"); err != NO_ERROR) return err;
    return can_op_read_real(CanOp::readPiRampVelocity, si, {}, velocity);
}

int32_t can_pi_ramp_start(const SystemInfo* si) {
    if (const int32_t err = need_pi(si, "can_pi_ramp_start"); err != NO_ERROR) return err;
    return can_op_write(CanOp::piRampStart, si, {}, 1);
}

int32_t can_read_pi_ramp_status(const SystemInfo* si, uint8_t* status) {
    if (const int32_t err = need_pi(si, "can_read_pi_ramp_status"); err != NO_ERROR) return err;
    const CanInfo* info = si->canInfo;
    // The newer status object is read only when the major and the minor both exceed 5. Otherwise,
    // including when canInfo is missing, the older object is read.
    const bool newObject = info != nullptr && info->firmwareMajor > 5 && info->firmwareMinor > 5;
    uint32_t v = 0;
    const int32_t err = can_op_read(newObject ? CanOp::readPiRampStatusNew : CanOp::readPiRampStatusOld, si, {}, &v);
    // Any nonzero raw status is reported as 3, and zero stays 0. On a read error the status is
    // left unchanged.
    if (err == NO_ERROR && status != nullptr) *status = v != 0 ? 3 : 0;
    return err;
}

int32_t can_pi_load_ddl_tables(const SystemInfo* si, uint16_t* tables) {
    if (const int32_t err = need_pi(si, "can_pi_load_ddl_tables"); err != NO_ERROR) return err;
    // Only scanner kind 1 takes this path. Kind 2 passes need_pi but is then printed and refused
    // here.
    if (can_pi_scanner_kind(si) != 1) {
        gl_msg_print("%s: the PI digital scanner has no DDL tables\n", "can_pi_load_ddl_tables");
        return ERR_INVALID_PARAM;
    }
    // The table count is read back only after the load write succeeds and the 2000 ms pause ends.
    // The call therefore blocks for at least that long.
    if (const int32_t err = can_op_write(CanOp::piLoadDdlTables, si, {}, 0); err != NO_ERROR) return err;
    u_sleep_ms(kDdlLoadPauseMs);
    return can_read_pi_serial_integer(si, tables);
}

int32_t can_read_pi_serial_integer(const SystemInfo* si, uint16_t* value) {
    if (const int32_t err = need_pi(si, "can_read_pi_serial_integer"); err != NO_ERROR) return err;
    // The value is narrowed to 16 bits through read_as, and nothing is written to it on failure.
    return read_as(CanOp::readPiSerialInteger, si, {}, value);
}
