/*
 * Defines the one constant table behind the CAN node operations: one row per CanOp, giving how the
 * node is found, the object index and subindex, read or write, the byte width and value encoding,
 * the write limits and three error codes. The rows sit in the same order as the CanOp enumerators,
 * and the array is sized by CanOp::count, so an operation's enumerator value is also its row
 * position. The two accessors at the end only hand out this table; the transfer itself is run from
 * a row elsewhere.
 */
#include "can/can_sdo_table.h"

#include <array>

#include "can/can_node_ids.h"
#include "errors/err_codes.h"

namespace {

using N = CanNodeRule;
using O = CanObjRule;
using D = CanDir;
using K = CanValueKind;

// Shorthands of the table's columns.
constexpr double kFree = 1, kNone = 0;  // lo > hi: no value check
// Default error for a write whose value falls outside lo..hi; only writeMotor1Mode and
// writeMotor1TargetVel put ERR_INVALID_PARAM in that column instead. Limits are inclusive doubles:
// writeRampSelect accepts 0 to 3, so 3 passes and 4 fails. Rows with lo equal to hi accept exactly
// one value: rampStart and piRampStart only 1, piLoadDdlTables only 0, dmiResetCommand only
// 0x8000, dmiResetHomeRequired only 64. Read rows carry kFree, kNone because they have no value to
// check.
constexpr int32_t kRange = ERR_PARAM_OUT_OF_RANGE;
// Default error when the instrument is not on CAN; the generic-motor rows, whose node the caller
// names, report ERR_INVALID_PARAM instead.
constexpr int32_t kBoard = ERR_WRONG_INSTR_BOARD;
// A zero in the SDO-error column means the error is taken from rampMux. All nine PZT-ramp rows use
// it, and all of them also find their node by the pztRamp rule, so both the PZT node and its error
// code are chosen at run time.
constexpr int32_t kByRampMux = 0;
// Fills the node column of rows whose node is not fixed; that column only counts under the fixed
// rule, so under the given and pztRamp rules the node comes from the caller's CanOpTarget or from
// rampMux.
constexpr uint8_t kAny = 0;
// Node of every bridge and ramp-generator row. Those rows share one node but not one error: bridge
// status, digital-out and diode rows report BRIDGE, while configuration, trigger, sync, ramp and
// PI rows report RAMP.
constexpr uint8_t B = CAN_NODE_ID_RAMP;
// The SDO error codes, one per node group, each returned when a row's transfer fails.
// readProductId and readVersion, which run against whatever node the caller names, report plain
// ERR_CAN_ERROR instead.
constexpr int32_t RAMP = ERR_CAN_SDO_RAMP_ERROR;
// Slot rows such as readRampValid and writeRampRate hold index 0 because the slot rule builds the
// object as 0x2003 plus the caller's slot and keeps the row's subindex: writeRampRate with slot 2
// reaches object 0x2005, subindex 4.
constexpr int32_t BRIDGE = ERR_CAN_SDO_BRIDGE_ERROR;
// The LED rows use widths of 1, 2 and 4 bytes on one node; writeLlcPwmFreq's limit of 1000000
// needs its 4-byte width, and writeLlc and readLlc address the same object 0x2001 in opposite
// directions.
constexpr int32_t LED = ERR_CAN_SDO_LED_ERROR;
// The brush-motor rows only read. readAllZoom is the one bytes row with a fixed width, 6 bytes,
// which is more than the four that can_op_read takes.
constexpr int32_t BRM = ERR_CAN_SDO_BRMOTOR_ERROR;
// The DMD rows take their node from the caller, so the same objects serve any motor node.
// writeMotor2Current is signed with limits -32768 to 32767, the full 2-byte range, while
// writeMotor1TargetVel is a 4-byte real that must lie in 10 to 10000, so 5.0 is refused with
// ERR_INVALID_PARAM.
constexpr int32_t DMD = ERR_CAN_SDO_DMD_ERROR;
// dmiReadPos and dmiPresetPos use the subGiven rule: index 0x6020 or 0x6010 stays and the caller's
// subindex takes the place of the row's. Their limits as doubles span every int32_t, so 2147483647
// passes and 2147483648 fails.
constexpr int32_t DMI = ERR_CAN_SDO_DMI_ERROR;
// The encoded-zoom rows all write to one fixed node; encZoomMotionMode accepts only 3, and the two
// soft-limit rows differ only in subindex 1 or 2 of object 0x607D while sharing one name.
constexpr int32_t ENCZ = ERR_CAN_SDO_ENC_ZOOM_ERROR;

// clang-format off
constexpr std::array<CanOpRow, static_cast<size_t>(CanOp::count)> kTable{{
//  operation                      name                                 node rule   node  index   sub object   dir     bytes kind           lo     hi        range          SDO error   board
    {CanOp::readProductId,         "can_read_productID",                N::given,   kAny, 0x1018, 2,  O::fixed, D::read,  4, K::unsignedInt, kFree, kNone,    kRange,        ERR_CAN_ERROR, kBoard},
    {CanOp::readVersion,           "can_read_version",                  N::given,   kAny, 0x1018, 3,  O::fixed, D::read,  4, K::unsignedInt, kFree, kNone,    kRange,        ERR_CAN_ERROR, kBoard},
    {CanOp::readBridgeStatus,      "can_read_bridge_status",            N::fixed,   B,    0x2010, 1,  O::fixed, D::read,  1, K::unsignedInt, kFree, kNone,    kRange,        BRIDGE, kBoard},
    {CanOp::bridgeReadConfig,      "can_bridge_read_config",            N::fixed,   B,    0x2010, 2,  O::fixed, D::read,  2, K::unsignedInt, kFree, kNone,    kRange,        RAMP,   kBoard},
    {CanOp::bridgeWriteConfig,     "can_bridge_write_config",           N::fixed,   B,    0x2010, 2,  O::fixed, D::write, 2, K::unsignedInt, 0,     0xFFFF,   kRange,        RAMP,   kBoard},
    {CanOp::writeFgTrigger,        "can_write_fg_trigger",              N::fixed,   B,    0x2010, 5,  O::fixed, D::write, 0, K::unsignedInt, 0,     0xFFFF,   kRange,        RAMP,   kBoard},
    {CanOp::writeSyncgen,          "can_write_syncgen",                 N::fixed,   B,    0x2030, 0,  O::fixed, D::write, 4, K::real,        0,     100000,   kRange,        RAMP,   kBoard},
    {CanOp::bridgeReadDigitalOut,  "can_bridge_read_digitalout",        N::fixed,   B,    0x6200, 1,  O::fixed, D::read,  1, K::unsignedInt, kFree, kNone,    kRange,        BRIDGE, kBoard},
    {CanOp::bridgeWriteDigitalOut, "can_bridge_write_digitalout",       N::fixed,   B,    0x6200, 1,  O::fixed, D::write, 1, K::unsignedInt, 0,     0xFF,     kRange,        BRIDGE, kBoard},
    {CanOp::alignDiodeSelect,      "can_set_align_illumination_diode",  N::fixed,   B,    0x6240, 1,  O::fixed, D::write, 1, K::unsignedInt, 0,     0xFF,     kRange,        BRIDGE, kBoard},
    {CanOp::alignDiodeOutput,      "can_set_align_illumination_diode",  N::fixed,   B,    0x6220, 1,  O::fixed, D::write, 1, K::unsignedInt, 0,     0xFF,     kRange,        BRIDGE, kBoard},
    {CanOp::rampStart,             "can_ramp_start",                    N::fixed,   B,    0x2000, 0,  O::fixed, D::write, 1, K::unsignedInt, 1,     1,        kRange,        RAMP,   kBoard},
    {CanOp::readRampStatus,        "can_read_ramp_status",              N::fixed,   B,    0x2000, 0,  O::fixed, D::read,  1, K::unsignedInt, kFree, kNone,    kRange,        RAMP,   kBoard},
    {CanOp::writeRampSelect,       "can_write_ramp_select",             N::fixed,   B,    0x2001, 0,  O::fixed, D::write, 1, K::unsignedInt, 0,     3,        kRange,        RAMP,   kBoard},
    {CanOp::readRampValid,         "can_read_ramp_valid",               N::fixed,   B,    0,      1,  O::slot,  D::read,  1, K::unsignedInt, kFree, kNone,    kRange,        RAMP,   kBoard},
    {CanOp::writeRampTrigger,      "can_write_ramp_trigger",            N::fixed,   B,    0,      2,  O::slot,  D::write, 2, K::unsignedInt, 0,     255,      kRange,        RAMP,   kBoard},
    {CanOp::writeRampRate,         "can_write_ramp_rate",               N::fixed,   B,    0,      4,  O::slot,  D::write, 4, K::real,        0,     200000,   kRange,        RAMP,   kBoard},
    {CanOp::writeRampData,         "can_write_ramp_data",               N::fixed,   B,    0,      5,  O::slot,  D::write, 0, K::bytes,       kFree, kNone,    kRange,        RAMP,   kBoard},
    {CanOp::writePifocOffset,      "can_write_pifoc_offset",            N::fixed,   B,    0x2009, 1,  O::fixed, D::write, 2, K::unsignedInt, 0,     0xFFFF,   kRange,        RAMP,   kBoard},
    {CanOp::writePiRampSelect,     "can_write_pi_ramp_select",          N::fixed,   B,    0x2041, 1,  O::fixed, D::write, 1, K::unsignedInt, kFree, kNone,    kRange,        RAMP,   kBoard},
    {CanOp::readPiRampAmplitude,   "can_read_pi_ramp_amplitude",        N::fixed,   B,    0x2041, 2,  O::fixed, D::read,  4, K::real,        kFree, kNone,    kRange,        RAMP,   kBoard},
    {CanOp::readPiRampVelocity,    "can_read_pi_ramp_velocity",         N::fixed,   B,    0x2041, 3,  O::fixed, D::read,  4, K::real,        kFree, kNone,    kRange,        RAMP,   kBoard},
    {CanOp::piRampStart,           "can_pi_ramp_start",                 N::fixed,   B,    0x2041, 6,  O::fixed, D::write, 1, K::unsignedInt, 1,     1,        kRange,        RAMP,   kBoard},
    {CanOp::readPiRampStatusNew,   "can_read_pi_ramp_status",           N::fixed,   B,    0x2040, 0,  O::fixed, D::read,  2, K::unsignedInt, kFree, kNone,    kRange,        RAMP,   kBoard},
    {CanOp::readPiRampStatusOld,   "can_read_pi_ramp_status",           N::fixed,   B,    0x2041, 11, O::fixed, D::read,  2, K::unsignedInt, kFree, kNone,    kRange,        RAMP,   kBoard},
    {CanOp::piLoadDdlTables,       "can_pi_load_ddl_tables",            N::fixed,   B,    0x2041, 19, O::fixed, D::write, 1, K::unsignedInt, 0,     0,        kRange,        RAMP,   kBoard},
    {CanOp::readPiSerialInteger,   "can_read_pi_serial_integer",        N::fixed,   B,    0x2041, 20, O::fixed, D::read,  2, K::unsignedInt, kFree, kNone,    kRange,        RAMP,   kBoard},
    {CanOp::writeLedSetup,         "can_write_led_setup",               N::fixed,   CAN_NODE_ID_LED, 0x2000, 0, O::fixed, D::write, 1, K::unsignedInt, 0, 0xFF, kRange, LED,   kBoard},
    {CanOp::writeLlc,              "can_write_llc",                     N::fixed,   CAN_NODE_ID_LED, 0x2001, 0, O::fixed, D::write, 2, K::unsignedInt, 0, 0xFFFF, kRange, LED, kBoard},
    {CanOp::readLlc,               "can_read_llc",                      N::fixed,   CAN_NODE_ID_LED, 0x2001, 0, O::fixed, D::read,  2, K::unsignedInt, kFree, kNone, kRange, LED, kBoard},
    {CanOp::writeLlcAvgCurLmt,     "can_write_llc_avgcurlmt",           N::fixed,   CAN_NODE_ID_LED, 0x2002, 0, O::fixed, D::write, 2, K::unsignedInt, 0, 1000, kRange, LED,   kBoard},
    {CanOp::writeLlcFwdVlt,        "can_write_llc_fwdvlt",              N::fixed,   CAN_NODE_ID_LED, 0x2004, 0, O::fixed, D::write, 2, K::unsignedInt, 0, 10000, kRange, LED,  kBoard},
    {CanOp::writeLlcPwmFreq,       "can_write_llc_pwmfreq",             N::fixed,   CAN_NODE_ID_LED, 0x2006, 0, O::fixed, D::write, 4, K::unsignedInt, 0, 1000000, kRange, LED, kBoard},
    {CanOp::readTurretStatus,      "can_read_turret_status",            N::fixed,   CAN_NODE_ID_BRUSHMOTOR, 0x2001, 0, O::fixed, D::read, 1, K::unsignedInt, kFree, kNone, kRange, BRM, kBoard},
    {CanOp::readTurret,            "can_read_turret",                   N::fixed,   CAN_NODE_ID_BRUSHMOTOR, 0x2002, 0, O::fixed, D::read, 1, K::unsignedInt, kFree, kNone, kRange, BRM, kBoard},
    {CanOp::readZoom,              "can_read_zoom",                     N::fixed,   CAN_NODE_ID_BRUSHMOTOR, 0x2012, 0, O::fixed, D::read, 1, K::unsignedInt, kFree, kNone, kRange, BRM, kBoard},
    {CanOp::readAllZoom,           "can_read_all_zoom",                 N::fixed,   CAN_NODE_ID_BRUSHMOTOR, 0x2015, 0, O::fixed, D::read, 6, K::bytes,       kFree, kNone, kRange, BRM, kBoard},
    {CanOp::getBrmtrConfig,        "can_get_brmtr_config",              N::fixed,   CAN_NODE_ID_BRUSHMOTOR, 0x2020, 1, O::fixed, D::read, 2, K::unsignedInt, kFree, kNone, kRange, BRM, kBoard},
    {CanOp::readMotor1Control,     "can_read_dmd_motor1_control",       N::given,   kAny, 0x2000, 0,  O::fixed, D::read,  1, K::unsignedInt, kFree, kNone,    kRange,        DMD, ERR_INVALID_PARAM},
    {CanOp::writeMotor1Control,    "can_write_dmd_motor1_control",      N::given,   kAny, 0x2000, 0,  O::fixed, D::write, 1, K::unsignedInt, 0,     0xFF,     kRange,        DMD, ERR_INVALID_PARAM},
    {CanOp::writeMotor1Mode,       "can_write_dmd_motor1_mode",         N::given,   kAny, 0x2002, 0,  O::fixed, D::write, 1, K::unsignedInt, 0,     4,        ERR_INVALID_PARAM, DMD, ERR_INVALID_PARAM},
    {CanOp::writeMotor1TargetVel,  "can_write_dmd_motor1_targetVel",    N::given,   kAny, 0x2004, 0,  O::fixed, D::write, 4, K::real,        10,    10000,    ERR_INVALID_PARAM, DMD, ERR_INVALID_PARAM},
    {CanOp::writeMotor2Control,    "can_write_dmd_motor2_control",      N::given,   kAny, 0x2020, 0,  O::fixed, D::write, 1, K::unsignedInt, 0,     0xFF,     kRange,        DMD, ERR_INVALID_PARAM},
    {CanOp::readMotor2Status,      "can_read_dmd_motor2_status",        N::given,   kAny, 0x2021, 0,  O::fixed, D::read,  1, K::unsignedInt, kFree, kNone,    kRange,        DMD, ERR_INVALID_PARAM},
    {CanOp::readMotor2LlcLevel,    "can_read_dmd_motor2_llcLevel",      N::given,   kAny, 0x2028, 0,  O::fixed, D::read,  2, K::unsignedInt, kFree, kNone,    kRange,        DMD, ERR_INVALID_PARAM},
    {CanOp::writeMotor2LlcLevel,   "can_write_dmd_motor2_llcLevel",     N::given,   kAny, 0x2028, 0,  O::fixed, D::write, 2, K::unsignedInt, 0,     0xFFFF,   kRange,        DMD, ERR_INVALID_PARAM},
    {CanOp::writeMotor2Current,    "can_write_dmd_motor2_current",      N::given,   kAny, 0x2034, 0,  O::fixed, D::write, 2, K::signedInt,   -32768, 32767,   kRange,        DMD, ERR_INVALID_PARAM},
    {CanOp::readMotor2MaxCurrent,  "can_read_dmd_motor2_maxCurrent",    N::given,   kAny, 0x2036, 0,  O::fixed, D::read,  2, K::unsignedInt, kFree, kNone,    kRange,        DMD, ERR_INVALID_PARAM},
    {CanOp::readMotor2Position,    "can_read_dmd_motor2_position",      N::given,   kAny, 0x2047, 0,  O::fixed, D::read,  1, K::unsignedInt, kFree, kNone,    kRange,        DMD, ERR_INVALID_PARAM},
    {CanOp::readKeypressMode,      "can_read_dmd_keypress_mode",        N::given,   kAny, 0x2044, 8,  O::fixed, D::read,  1, K::unsignedInt, kFree, kNone,    kRange,        DMD, ERR_INVALID_PARAM},
    {CanOp::writeKeypressMode,     "can_write_dmd_keypress_mode",       N::given,   kAny, 0x2044, 8,  O::fixed, D::write, 1, K::unsignedInt, 0,     0xFF,     kRange,        DMD, ERR_INVALID_PARAM},
    {CanOp::pztRampStart,          "can_pztramp_start",                 N::pztRamp, kAny, 0x2000, 0,  O::fixed, D::write, 1, K::unsignedInt, 1,     1,        kRange,        kByRampMux, kBoard},
    {CanOp::readPztRampStatus,     "can_read_pztramp_status",           N::pztRamp, kAny, 0x2000, 0,  O::fixed, D::read,  1, K::unsignedInt, kFree, kNone,    kRange,        kByRampMux, kBoard},
    {CanOp::writePztRampSelect,    "can_write_pztramp_select",          N::pztRamp, kAny, 0x2001, 0,  O::fixed, D::write, 1, K::unsignedInt, 0,     3,        kRange,        kByRampMux, kBoard},
    {CanOp::readPztRampValid,      "can_read_pztramp_valid",            N::pztRamp, kAny, 0,      1,  O::slot,  D::read,  1, K::unsignedInt, kFree, kNone,    kRange,        kByRampMux, kBoard},
    {CanOp::writePztRampTrigger,   "can_write_pztramp_trigger",         N::pztRamp, kAny, 0,      2,  O::slot,  D::write, 2, K::unsignedInt, 0,     16383,    kRange,        kByRampMux, kBoard},
    {CanOp::writePztRampRate,      "can_write_pztramp_rate",            N::pztRamp, kAny, 0,      4,  O::slot,  D::write, 4, K::real,        kFree, kNone,    kRange,        kByRampMux, kBoard},
    {CanOp::writePztRampData,      "can_write_pztramp_data",            N::pztRamp, kAny, 0,      5,  O::slot,  D::write, 0, K::bytes,       kFree, kNone,    kRange,        kByRampMux, kBoard},
    {CanOp::writePztRampGain,      "can_write_pztramp_gain",            N::pztRamp, kAny, 0,      6,  O::slot,  D::write, 2, K::unsignedInt, 0,     16383,    kRange,        kByRampMux, kBoard},
    {CanOp::readPztRampErrChk,     "can_read_pztramp_errchk",           N::pztRamp, kAny, 0x1002, 0,  O::fixed, D::read,  4, K::unsignedInt, kFree, kNone,    kRange,        kByRampMux, kBoard},
    {CanOp::dmiReadPos,            "can_dmi_read_pos",                  N::fixed,   CAN_NODE_ID_DMI, 0x6020, 1, O::subGiven, D::read,  4, K::signedInt, kFree, kNone, kRange, DMI, kBoard},
    {CanOp::dmiPresetPos,          "can_dmi_preset_pos",                N::fixed,   CAN_NODE_ID_DMI, 0x6010, 1, O::subGiven, D::write, 4, K::signedInt, -2147483648.0, 2147483647.0, kRange, DMI, kBoard},
    {CanOp::dmiReadAllStatus,      "can_dmi_read_all_status",           N::fixed,   CAN_NODE_ID_DMI, 0x1002, 0, O::fixed, D::read,  4, K::unsignedInt, kFree, kNone, kRange, DMI, kBoard},
    {CanOp::dmiResetCommand,       "can_dmi_reset",                     N::fixed,   CAN_NODE_ID_DMI, 0x2100, 0, O::fixed, D::write, 2, K::unsignedInt, 0x8000, 0x8000, kRange, DMI, kBoard},
    {CanOp::dmiReadResetState,     "can_dmi_reset",                     N::fixed,   CAN_NODE_ID_DMI, 0x2000, 0, O::fixed, D::read,  1, K::unsignedInt, kFree, kNone, kRange, DMI, kBoard},
    {CanOp::dmiResetHomeRequired,  "can_dmi_reset_home_required",       N::fixed,   CAN_NODE_ID_DMI, 0x2100, 0, O::fixed, D::write, 2, K::unsignedInt, 64, 64,   kRange, DMI, kBoard},
    {CanOp::dmiReadCaptureCount,   "can_dmi_read_capture_buffer_count", N::fixed,   CAN_NODE_ID_DMI, 0x2002, 3, O::fixed, D::read,  4, K::unsignedInt, kFree, kNone, kRange, DMI, kBoard},
    {CanOp::dmiReadCaptureArray,   "can_dmi_read_capture_buffer_array", N::fixed,   CAN_NODE_ID_DMI, 0x2002, 4, O::fixed, D::read,  0, K::bytes,       kFree, kNone, kRange, DMI, kBoard},
    {CanOp::encZoomMotionMode,     "vega_enc_zoom_set_motion_mode",     N::fixed,   CAN_NODE_ID_FOCUS_NDW, 0x2002, 0, O::fixed, D::write, 1, K::unsignedInt, 3, 3, kRange, ENCZ, kBoard},
    {CanOp::encZoomSoftLimitLow,   "vega_enc_zoom_set_soft_limits",     N::fixed,   CAN_NODE_ID_FOCUS_NDW, 0x607D, 1, O::fixed, D::write, 4, K::signedInt, -2147483648.0, 2147483647.0, kRange, ENCZ, kBoard},
    {CanOp::encZoomSoftLimitHigh,  "vega_enc_zoom_set_soft_limits",     N::fixed,   CAN_NODE_ID_FOCUS_NDW, 0x607D, 2, O::fixed, D::write, 4, K::signedInt, -2147483648.0, 2147483647.0, kRange, ENCZ, kBoard},
    {CanOp::encZoomBacklash,       "vega_enc_zoom_set_backlash",        N::fixed,   CAN_NODE_ID_FOCUS_NDW, 0x2019, 0, O::fixed, D::write, 4, K::signedInt, -2147483648.0, 2147483647.0, kRange, ENCZ, kBoard},
}};
// clang-format on

}  // namespace

// Hands out all rows as a read-only view of static storage that stays valid for the whole program.
// Rows with bytes 0 (writeFgTrigger, writeRampData, writePztRampData, dmiReadCaptureArray) leave
// the width to the caller: writeFgTrigger through can_op_write's bytes argument, the bytes-kind
// rows through a count.
std::span<const CanOpRow> can_op_table() { return kTable; }

// Indexes the array by the enumerator value, so op must be below CanOp::count and each row must
// stay at its enumerator's position; a new operation needs its enumerator and its row added at the
// same place. Several rows share a name, for example both readPiRampStatus rows and both
// align-diode rows, so only op identifies a row.
const CanOpRow& can_op_row(CanOp op) { return kTable[static_cast<size_t>(op)]; }
