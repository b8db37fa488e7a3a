/*
 * Implements both CAN drive kinds with one set of routines, parameterised by a Drive record that
 * supplies the kind to check and the names to print. Open only validates the board, the kind and
 * the node ID, then marks posInstr.piHandle as 1. Init parses the node ID again, optionally checks
 * or clears a drive fault and zeroes the position count; reads refuse a faulted drive and convert
 * the count. Every device access is a little-endian SDO transfer of 16 or 32 bits on the node
 * taken from the first PosInstr word. Close checks the kind and marks the slot closed without
 * touching the bus.
 */
#include "posinstr/drivers/pi_stepnet.h"

#include <array>

#include "calibration/system_info.h"
#include "can/can_node_ids.h"
#include "can/can_sdo.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "posinstr/drivers/pi_readout_text.h"
#include "posinstr/pi_dmi_ctrl.h"
#include "util/pause.h"

namespace {

constexpr uint16_t kStatus = 0x2190;
constexpr uint16_t kControl = 0x2194;
constexpr uint16_t kPosition = 0x2240;
constexpr uint16_t kFaultBits = 0xA0;
constexpr uint16_t kFaultReset = 1u << 2;
constexpr int32_t kResetPulseMs = 100;
constexpr int32_t kResetSettleMs = 1000;
constexpr double kVacuumWavelength = 6.32992e-07;  // metres
constexpr double kCountsPerFringe = 64.0;

// What tells the two kinds apart: their kind, and the names in their messages.
struct Drive {
    int32_t kind;
    const char* open;
    const char* init;
    const char* close;
    // These names are passed as the caller argument of each SDO transfer made on the drive's
    // behalf.
    const char* getStatus;
    const char* reset;
    const char* setPosition;
    const char* getPosition;
};

constexpr Drive kStepnet{PI_KIND_STEPNET,   "pi_stepnet_open", "pi_stepnet_init", "pi_stepnet_close",
                         "get_status",      "reset_stepnet",   "set_position",    "get_position"};
constexpr Drive kRenishaw{PI_KIND_RENISHAW_STEPNET,
                          "pi_renishaw_stepnet_open",
                          "pi_renishaw_stepnet_init",
                          "pi_renishaw_stepnet_close",
                          "get_renishaw_status",
                          "reset_renishaw",
                          "set_renishaw_position",
                          "get_renishaw_position"};

int32_t read16(uint8_t node, uint16_t index, uint16_t* value, const char* caller) {
    std::array<uint8_t, 2> b{};
    const int32_t err = can_sdo_read2(node, index, 0, b.data(), b.size(), 1, ERR_CAN_SDO_DMI_ERROR, caller);
    // Little-endian: b[0] is the low byte, so the bytes {0x34, 0x12} read as 0x1234.
    if (err == NO_ERROR) *value = static_cast<uint16_t>(b[0] | b[1] << 8);
    return err;
}

int32_t write16(uint8_t node, uint16_t index, uint16_t value, const char* caller) {
    // Written low byte first, the same order that read16 expects.
    const std::array<uint8_t, 2> b{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return can_sdo_write2(node, index, 0, b.data(), b.size(), 1, ERR_CAN_SDO_DMI_ERROR, caller);
}

// Whether the drive is faulted, from a fresh status read.
int32_t faulted(uint8_t node, const Drive& d, bool* fault) {
    uint16_t status = 0;
    const int32_t err = read16(node, kStatus, &status, d.getStatus);
    if (err == NO_ERROR) *fault = (status & kFaultBits) != 0;
    return err;
}

int32_t set_position(uint8_t node, const Drive& d, int32_t count) {
    // The count goes through uint32_t so the shifts act on its bit pattern; -1 goes out as four
    // 0xFF bytes.
    const auto v = static_cast<uint32_t>(count);
    const std::array<uint8_t, 4> b{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                                   static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    return can_sdo_write2(node, kPosition, 0, b.data(), b.size(), 1, ERR_CAN_SDO_DMI_ERROR, d.setPosition);
}

int32_t get_position(uint8_t node, const Drive& d, int32_t* count) {
    std::array<uint8_t, 4> b{};
    const int32_t err = can_sdo_read2(node, kPosition, 0, b.data(), b.size(), 1, ERR_CAN_SDO_DMI_ERROR, d.getPosition);
    if (err == NO_ERROR)
        *count = static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 |
                                      uint32_t{b[3]} << 24);
    return err;
}

// Pulses control bit 2, then looks whether the fault is gone.
int32_t reset_drive(uint8_t node, const Drive& d) {
    uint16_t control = 0;
    // Reading the control word first means only bit 2 changes; the other bits are written back as
    // they were.
    int32_t err = read16(node, kControl, &control, d.reset);
    if (err == NO_ERROR) err = write16(node, kControl, static_cast<uint16_t>(control | kFaultReset), d.reset);
    if (err != NO_ERROR) return err;
    u_pause_ms(kResetPulseMs);
    // Writing the saved word back clears bit 2 again and ends the 100 ms pulse.
    err = write16(node, kControl, control, d.reset);
    if (err != NO_ERROR) return err;
    // The drive gets 1 s before its status is read; a fault that is still set is reported as
    // ERR_POS_INSTR_INIT rather than as a bus error.
    u_pause_ms(kResetSettleMs);
    bool fault = false;
    err = faulted(node, d, &fault);
    if (err == NO_ERROR && fault) err = ERR_POS_INSTR_INIT;
    return err;
}

int32_t open_drive(SystemInfo* info, const Drive& d) {
    int32_t err = NO_ERROR;
    uint8_t node = 0;
    if (info == nullptr) {
        err = ERR_SYS_INFO_NOT_AVAIL;
    } else if (info->instrBdType != CAN_INSTR_BOARD) {
        err = ERR_WRONG_INSTR_BOARD;
    } else if (info->posInstrType != d.kind) {
        err = ERR_INVALID_PARAM;
    } else {
        err = pi_stepnet_node_id(*info, &node);
    }
    if (err != NO_ERROR) {
        gl_msg_print("%s: %s\n", d.open, err_name(err));
        return err;
    }
    // 1 is only a marker that init tests with sb_handle_is_open; no handle is passed to any SDO
    // call.
    info->posInstr.piHandle = 1;
    return NO_ERROR;
}

int32_t init_drive(SystemInfo* info, uint8_t flag, const Drive& d) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    // Init before open, or after close, returns ERR_NO_POSITION_INSTR without printing a message.
    if (!sb_handle_is_open(info->posInstr.piHandle)) return ERR_NO_POSITION_INSTR;
    uint8_t node = 0;
    int32_t err = pi_stepnet_node_id(*info, &node);
    bool fault = false;
    // fault stays false unless the status was read, so flag 0 leads to a reset only when the drive
    // reports a fault, while flag 1 resets without reading the status.
    if (err == NO_ERROR && flag == 0) err = faulted(node, d, &fault);
    if (err == NO_ERROR && (flag == 1 || (flag == 0 && fault))) err = reset_drive(node, d);
    // The count is zeroed on every successful init, after any reset, so readings are measured from
    // this point.
    if (err == NO_ERROR) err = set_position(node, d, 0);
    if (err != NO_ERROR) {
        char stamp[40];
        // u_time_stamp fills the 40-byte buffer, and its result is printed ahead of the init name.
        gl_msg_print("%s %s: Error initializing: %s\n", u_time_stamp(stamp), d.init, err_name(err));
    }
    return err;
}

// The position count of a drive that shows no fault.
int32_t read_count(uint8_t node, const Drive& d, int32_t* count) {
    bool fault = false;
    int32_t err = faulted(node, d, &fault);
    // A faulted drive gives ERR_POS_INSTR_READ, the position is not read, and *count is left as it
    // was.
    if (err == NO_ERROR && fault) err = ERR_POS_INSTR_READ;
    if (err == NO_ERROR) err = get_position(node, d, count);
    return err;
}

// A device word's result, told by `who` when the word is missing or invalid.
int32_t word_result(StepnetWord w, const char* who, const char* field, const char* text, const char* what) {
    // "missing" comes only from empty text; a word of blanks only counts as invalid, and its text
    // is printed in quotes.
    if (w == StepnetWord::ok) return NO_ERROR;
    if (w == StepnetWord::missing) {
        gl_msg_print("%s: %s value is NULL\n", who, field);
    } else {
        gl_msg_print("%s: %s value \"%s\" is not a valid %s\n", who, field, text, what);
    }
    return ERR_INVALID_PARAM;
}

int32_t close_drive(SystemInfo* info, const Drive& d) {
    int32_t err = NO_ERROR;
    if (info == nullptr) {
        err = ERR_SYS_INFO_NOT_AVAIL;
    } else if (info->posInstrType != d.kind) {
        err = ERR_INVALID_PARAM;
        gl_msg_print("%s: %s\n", d.close, err_name(err));
    }
    if (err != NO_ERROR) return err;
    // Only the marker changes; no SDO transfer is made, so the drive keeps its state.
    info->posInstr.piHandle = kSysInfoClosedHandle;
    return NO_ERROR;
}

}  // namespace

int32_t pi_stepnet_node_id(const SystemInfo& info, uint8_t* node) {
    return word_result(stepnet_parse_node_id(info.posInstrArg[0].view(), node), "get_can_node_id_for_stepnet_device",
                       "posInstrDevice", info.posInstrArg[0].c_str(), "CAN node ID");
}

int32_t pi_stepnet_scale(const SystemInfo& info, double* scale) {
    return word_result(stepnet_parse_scale(info.posInstrArg[1].view(), scale), "get_scale_factor_for_stepnet_device",
                       "posInstrConfig", info.posInstrArg[1].c_str(), "scale factor");
}

int32_t pi_stepnet_open(SystemInfo* info) { return open_drive(info, kStepnet); }
int32_t pi_stepnet_init(SystemInfo* info, uint8_t flag) { return init_drive(info, flag, kStepnet); }
int32_t pi_stepnet_close(SystemInfo* info) { return close_drive(info, kStepnet); }

int32_t pi_stepnet_read_pos(SystemInfo* info, double* value) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    uint8_t node = 0;
    double scale = 0.0;
    int32_t count = 0;
    int32_t err = pi_stepnet_node_id(*info, &node);
    // The scale is parsed before the bus is touched, so an invalid second word fails without any
    // SDO transfer; a scale of 0.001 and a count of 12000 give 12.0.
    if (err == NO_ERROR) err = pi_stepnet_scale(*info, &scale);
    if (err == NO_ERROR) err = read_count(node, kStepnet, &count);
    if (err == NO_ERROR) *value = scale * count;
    return err;
}

int32_t pi_renishaw_stepnet_open(SystemInfo* info) { return open_drive(info, kRenishaw); }
int32_t pi_renishaw_stepnet_init(SystemInfo* info, uint8_t flag) { return init_drive(info, flag, kRenishaw); }
int32_t pi_renishaw_stepnet_close(SystemInfo* info) { return close_drive(info, kRenishaw); }

int32_t pi_renishaw_stepnet_read_pos(SystemInfo* info, double index, double* value) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    uint8_t node = 0;
    int32_t count = 0;
    int32_t err = pi_stepnet_node_id(*info, &node);
    if (err == NO_ERROR) err = read_count(node, kRenishaw, &count);
    // With index 1.0 and a count of 64: 2 × 6.32992e-7 × 64 ÷ 64 × 1000 = 0.001265984.
    if (err == NO_ERROR) *value = 2.0 * (kVacuumWavelength / index) * count / kCountsPerFringe * 1000.0;
    return err;
}

namespace {

// Each row adapts a kind to PiDriverOps: open ignores its uint8_t argument, init sets *status to 0
// only on success, and kind 12's read ignores the index.
const PiDriverOps kStepnetOps = {
    [](SystemInfo* si, uint8_t) { return pi_stepnet_open(si); },
    [](SystemInfo* si, uint8_t flag, int32_t* status) {
        const int32_t err = pi_stepnet_init(si, flag);
        if (err == NO_ERROR) *status = 0;
        return err;
    },
    [](SystemInfo* si, double, PiReading* out) { return pi_stepnet_read_pos(si, &out->value); },
    [](SystemInfo* si) { return pi_stepnet_close(si); },
};

const PiDriverOps kRenishawOps = {
    [](SystemInfo* si, uint8_t) { return pi_renishaw_stepnet_open(si); },
    [](SystemInfo* si, uint8_t flag, int32_t* status) {
        const int32_t err = pi_renishaw_stepnet_init(si, flag);
        if (err == NO_ERROR) *status = 0;
        return err;
    },
    [](SystemInfo* si, double index, PiReading* out) { return pi_renishaw_stepnet_read_pos(si, index, &out->value); },
    [](SystemInfo* si) { return pi_renishaw_stepnet_close(si); },
};

}  // namespace

const PiDriverOps& pi_stepnet_ops() { return kStepnetOps; }
const PiDriverOps& pi_renishaw_stepnet_ops() { return kRenishawOps; }
