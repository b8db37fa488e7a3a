// The generic motor operations (the node is given) and the node-specific
// wrappers of the ring/spot (68), zoom diffuser-disk (70) and focus &
// ND-wheel (64) nodes, which check the node's presence and name their own
// SDO error.
#include "calibration/system_info.h"
#include "can/can_node_groups.h"
#include "can/can_node_ids.h"
#include "can/can_node_ops.h"
#include "can/can_sdo_ops.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "util/upcalls.h"

namespace {

// Reads the object through a 32-bit word and narrows it to T on success, so a uint8_t target keeps
// only the low byte (0x1234 becomes 0x34). On failure, or with a null out, *out is left untouched;
// a null out still performs the transfer.
template <typename T>
int32_t read_as(CanOp op, const SystemInfo* si, uint8_t node, T* out) {
    uint32_t v = 0;
    const int32_t err = can_op_read(op, si, {.node = node}, &v);
    if (err == NO_ERROR && out != nullptr) *out = static_cast<T>(v);
    return err;
}

// 0xFFFF minus the level, so 0x0100 becomes 0xFEFF; inverting twice gives the level back, which
// lets the read and the write paths share this helper.
uint16_t invert_if(uint16_t level, bool inverted) { return inverted ? static_cast<uint16_t>(0xFFFF - level) : level; }

// A node of a wrapper group: its ID, presence, absence message and error.
struct NodeGroup {
    uint8_t node;
    // Pointer to the CanRunState flag read through si->can; zero means the node is absent.
    uint8_t CanRunState::*present;
    // printf format whose one %s takes the calling operation's name.
    const char* absent;
    // Replaces ERR_CAN_SDO_DMD_ERROR coming from the generic operation.
    int32_t sdoError;
};

const NodeGroup kRingSpot{CAN_NODE_ID_DD_RS, &CanRunState::hasRingSpotDiffuser,
                          "%s: CAN Ring-of-Fire and Diffuser Disk node is not available\n", ERR_CAN_SDO_ROF_ERROR};
const NodeGroup kZoomDisk{CAN_NODE_ID_DD_ZOOM, &CanRunState::hasZoomDiffuser,
                          "%s: CAN Zoom and Diffuser Disk node is not available\n", ERR_CAN_SDO_ZOOM_ERROR};
const NodeGroup kNdWheel{CAN_NODE_ID_FOCUS_NDW, &CanRunState::hasFocusNdw,
                         "%s: CAN Focus and ND Wheel node is not available\n", ERR_CAN_SDO_NDW_ERROR};
// kNdWheel and kFocusKeys share node 64 and its presence flag and differ only in the SDO error, so
// key-press failures on that node report ERR_CAN_SDO_FZM_ERROR rather than the ND-wheel error.
const NodeGroup kFocusKeys{CAN_NODE_ID_FOCUS_NDW, &CanRunState::hasFocusNdw,
                           "%s: CAN Focus and ND Wheel node is not available\n", ERR_CAN_SDO_FZM_ERROR};

// Runs a generic operation on the group's node: refused while the node is
// absent; its SDO failure becomes the group's error.
template <typename Op>
int32_t on_node(const NodeGroup& g, const SystemInfo* si, const char* name, Op op) {
    // The board check comes first, so off CAN a wrapper returns ERR_WRONG_INSTR_BOARD rather than
    // the generic operation's ERR_INVALID_PARAM.
    if (!can_on_can(si)) return ERR_WRONG_INSTR_BOARD;
    // For an absent node the message is printed and no transfer is attempted.
    if (si->can.*(g.present) == 0) {
        gl_msg_print(g.absent, name);
        return ERR_CAN_NODE_NOT_AVAIL;
    }
    // The lambda runs synchronously here, so its by-reference captures of the caller's arguments
    // stay valid.
    const int32_t err = op(g.node);
    // Only the generic SDO error is renamed: a ring/spot transfer failure becomes
    // ERR_CAN_SDO_ROF_ERROR, while ERR_INVALID_PARAM for a mode of 7, or a mapped bridge-library
    // status, passes through unchanged.
    return err == ERR_CAN_SDO_DMD_ERROR ? g.sdoError : err;
}

}  // namespace

int32_t can_read_dmd_motor1_control(const SystemInfo* si, uint8_t node, uint8_t* control) {
    return read_as(CanOp::readMotor1Control, si, node, control);
}

int32_t can_write_dmd_motor1_control(const SystemInfo* si, uint8_t node, uint8_t control) {
    return can_op_write(CanOp::writeMotor1Control, si, {.node = node}, control);
}

int32_t can_write_dmd_motor1_mode(const SystemInfo* si, uint8_t node, int32_t mode) {
    // Off CAN this generic operation answers ERR_INVALID_PARAM; the node wrappers never reach it
    // off CAN because on_node checks the board first.
    if (!can_on_can(si)) return ERR_INVALID_PARAM;
    // The range is checked before any transfer: mode 5 or -1 is refused with a message and nothing
    // is written.
    if (mode < 0 || mode > 4) {
        gl_msg_print("%s: invalid mode=%d\n", "can_write_dmd_motor1_mode", mode);
        return ERR_INVALID_PARAM;
    }
    return can_op_write(CanOp::writeMotor1Mode, si, {.node = node}, mode);
}

int32_t can_write_dmd_motor1_targetVel(const SystemInfo* si, uint8_t node, double velocity) {
    return can_op_write(CanOp::writeMotor1TargetVel, si, {.node = node}, velocity);
}

int32_t can_write_dmd_motor2_control(const SystemInfo* si, uint8_t node, uint8_t control) {
    return can_op_write(CanOp::writeMotor2Control, si, {.node = node}, control);
}

int32_t can_read_dmd_motor2_status(const SystemInfo* si, uint8_t node, uint8_t* status) {
    return read_as(CanOp::readMotor2Status, si, node, status);
}

int32_t can_read_dmd_motor2_llcLevel(const SystemInfo* si, uint8_t node, uint16_t* level, bool inverted) {
    uint16_t raw = 0;
    // The word is read as uint16_t, so only its low 16 bits are kept before the optional
    // inversion.
    const int32_t err = read_as(CanOp::readMotor2LlcLevel, si, node, &raw);
    if (err == NO_ERROR && level != nullptr) *level = invert_if(raw, inverted);
    return err;
}

int32_t can_write_dmd_motor2_llcLevel(const SystemInfo* si, uint8_t node, uint16_t level, bool inverted) {
    // Signals bus activity unless the automatic light control drives it.
    const int32_t signal = upcall_agc_running() ? 0 : 1;
    // The level is inverted before the write, mirroring the read, so reading the same node with
    // the same flag returns the level written.
    return can_op_write(CanOp::writeMotor2LlcLevel, si, {.node = node}, invert_if(level, inverted), signal);
}

int32_t can_write_dmd_motor2_current(const SystemInfo* si, uint8_t node, int16_t current) {
    uint16_t limit = 0;
    // The maximum current is read first; a failed read returns that read's error and the current
    // write is never sent.
    if (const int32_t err = can_read_dmd_motor2_maxCurrent(si, node, &limit); err != NO_ERROR) return err;
    return can_op_write(CanOp::writeMotor2Current, si, {.node = node}, current);
}

// Also the first step of can_write_dmd_motor2_current.
int32_t can_read_dmd_motor2_maxCurrent(const SystemInfo* si, uint8_t node, uint16_t* current) {
    return read_as(CanOp::readMotor2MaxCurrent, si, node, current);
}

int32_t can_read_dmd_motor2_position(const SystemInfo* si, uint8_t node, uint8_t* position) {
    return read_as(CanOp::readMotor2Position, si, node, position);
}

int32_t can_read_dmd_keypress_mode(const SystemInfo* si, uint8_t node, uint8_t* mode) {
    return read_as(CanOp::readKeypressMode, si, node, mode);
}

int32_t can_write_dmd_keypress_mode(const SystemInfo* si, uint8_t node, uint8_t mode) {
    return can_op_write(CanOp::writeKeypressMode, si, {.node = node}, mode);
}

// --- ring/spot & diffuser disk ---
int32_t can_read_rs_dd_control(const SystemInfo* si, uint8_t* control) {
    // Each ring/spot operation forwards to the generic one on node 68 through on_node, which
    // supplies the board check, the presence check, the absence message and the error renaming.
    return on_node(kRingSpot, si, "can_read_rs_dd_control",
                   [&](uint8_t n) { return can_read_dmd_motor1_control(si, n, control); });
}
int32_t can_write_rs_dd_control(const SystemInfo* si, uint8_t control) {
    return on_node(kRingSpot, si, "can_write_rs_dd_control",
                   [&](uint8_t n) { return can_write_dmd_motor1_control(si, n, control); });
}
int32_t can_write_rs_dd_mode(const SystemInfo* si, int32_t mode) {
    return on_node(kRingSpot, si, "can_write_rs_dd_mode",
                   [&](uint8_t n) { return can_write_dmd_motor1_mode(si, n, mode); });
}
int32_t can_read_rs_status(const SystemInfo* si, uint8_t* status) {
    return on_node(kRingSpot, si, "can_read_rs_status",
                   [&](uint8_t n) { return can_read_dmd_motor2_status(si, n, status); });
}
int32_t can_write_rs_current(const SystemInfo* si, int16_t current) {
    return on_node(kRingSpot, si, "can_write_rs_current",
                   [&](uint8_t n) { return can_write_dmd_motor2_current(si, n, current); });
}
int32_t can_read_rs_maxCurrent(const SystemInfo* si, uint16_t* current) {
    return on_node(kRingSpot, si, "can_read_rs_maxCurrent",
                   [&](uint8_t n) { return can_read_dmd_motor2_maxCurrent(si, n, current); });
}
int32_t can_read_rs_position(const SystemInfo* si, uint8_t* position) {
    return on_node(kRingSpot, si, "can_read_rs_position",
                   [&](uint8_t n) { return can_read_dmd_motor2_position(si, n, position); });
}
int32_t can_read_rs_keypress_mode(const SystemInfo* si, uint8_t* mode) {
    return on_node(kRingSpot, si, "can_read_rs_keypress_mode",
                   [&](uint8_t n) { return can_read_dmd_keypress_mode(si, n, mode); });
}
int32_t can_write_rs_keypress_mode(const SystemInfo* si, uint8_t mode) {
    return on_node(kRingSpot, si, "can_write_rs_keypress_mode",
                   [&](uint8_t n) { return can_write_dmd_keypress_mode(si, n, mode); });
}

// --- zoom & diffuser disk ---
int32_t can_read_zoom_dd_control(const SystemInfo* si, uint8_t* control) {
    // The zoom operations do the same on node 70 with the zoom SDO error.
    return on_node(kZoomDisk, si, "can_read_zoom_dd_control",
                   [&](uint8_t n) { return can_read_dmd_motor1_control(si, n, control); });
}
int32_t can_write_zoom_dd_control(const SystemInfo* si, uint8_t control) {
    return on_node(kZoomDisk, si, "can_write_zoom_dd_control",
                   [&](uint8_t n) { return can_write_dmd_motor1_control(si, n, control); });
}
int32_t can_write_zoom_dd_mode(const SystemInfo* si, int32_t mode) {
    return on_node(kZoomDisk, si, "can_write_zoom_dd_mode",
                   [&](uint8_t n) { return can_write_dmd_motor1_mode(si, n, mode); });
}
int32_t can_write_zoom_dd_targetVel(const SystemInfo* si, double velocity) {
    // Any failure of this write is the zoom node's.
    const int32_t err = on_node(kZoomDisk, si, "can_write_zoom_dd_targetVel",
                                [&](uint8_t n) { return can_write_dmd_motor1_targetVel(si, n, velocity); });
    // Beyond on_node's renaming, every other failure code also becomes the zoom error, for example
    // a mapped bridge-library status; success and the two refusals pass through.
    return err == NO_ERROR || err == ERR_CAN_NODE_NOT_AVAIL || err == ERR_WRONG_INSTR_BOARD ? err
                                                                                             : ERR_CAN_SDO_ZOOM_ERROR;
}
int32_t can_read_zoom_keypress_mode(const SystemInfo* si, uint8_t* mode) {
    return on_node(kZoomDisk, si, "can_read_zoom_keypress_mode",
                   [&](uint8_t n) { return can_read_dmd_keypress_mode(si, n, mode); });
}
int32_t can_write_zoom_keypress_mode(const SystemInfo* si, uint8_t mode) {
    return on_node(kZoomDisk, si, "can_write_zoom_keypress_mode",
                   [&](uint8_t n) { return can_write_dmd_keypress_mode(si, n, mode); });
}

// --- focus & ND wheel ---
int32_t can_read_ndw_llcLevel(const SystemInfo* si, uint16_t* level, bool inverted) {
    // The ND-wheel operations use node 64 with the ND-wheel SDO error.
    return on_node(kNdWheel, si, "can_read_ndw_llcLevel",
                   [&](uint8_t n) { return can_read_dmd_motor2_llcLevel(si, n, level, inverted); });
}
int32_t can_write_ndw_control(const SystemInfo* si, uint8_t control) {
    return on_node(kNdWheel, si, "can_write_ndw_control",
                   [&](uint8_t n) { return can_write_dmd_motor2_control(si, n, control); });
}
int32_t can_read_ndw_status(const SystemInfo* si, uint8_t* status) {
    return on_node(kNdWheel, si, "can_read_ndw_status",
                   [&](uint8_t n) { return can_read_dmd_motor2_status(si, n, status); });
}
int32_t can_read_focus_keypress_mode(const SystemInfo* si, uint8_t* mode) {
    return on_node(kFocusKeys, si, "can_read_focus_keypress_mode",
                   [&](uint8_t n) { return can_read_dmd_keypress_mode(si, n, mode); });
}
int32_t can_write_focus_keypress_mode(const SystemInfo* si, uint8_t mode) {
    return on_node(kFocusKeys, si, "can_write_focus_keypress_mode",
                   [&](uint8_t n) { return can_write_dmd_keypress_mode(si, n, mode); });
}

// The ND-wheel level write with the stopped event, in can_ndw_ops.cpp.
int32_t can_write_ndw_llcLevel_transfer(const SystemInfo* si, uint16_t level, bool inverted) {
    // The name passed is that of the public level write, so the absence message names the
    // operation the caller used.
    return on_node(kNdWheel, si, "can_write_ndw_llcLevel",
                   [&](uint8_t n) { return can_write_dmd_motor2_llcLevel(si, n, level, inverted); });
}

// Presence check of the ND wheel for the compound operations.
bool can_ndw_present(const SystemInfo* si, const char* name) {
    // Reads only the presence flag, not the board type; the compound operations in can_ndw_ops.cpp
    // check can_on_can before calling it.
    if (si->can.hasFocusNdw != 0) return true;
    gl_msg_print(kNdWheel.absent, name);
    return false;
}
