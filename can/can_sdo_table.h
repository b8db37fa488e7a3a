// The node operations as data: one row per operation, naming its node (or
// how the node is chosen), object and subindex, direction and byte count,
// value checks and the error code of an SDO failure. The named functions of
// can_node_ops.h are thin layers over these rows.
#pragma once

#include <cstdint>
#include <span>

// The node operations, one per row of the table.
enum class CanOp : uint8_t {
    readProductId, readVersion,
    // bridge and ramp node 127
    readBridgeStatus, bridgeReadConfig, bridgeWriteConfig, writeFgTrigger, writeSyncgen,
    bridgeReadDigitalOut, bridgeWriteDigitalOut, alignDiodeSelect, alignDiodeOutput,
    rampStart, readRampStatus, writeRampSelect, readRampValid, writeRampTrigger, writeRampRate, writeRampData,
    writePifocOffset, writePiRampSelect, readPiRampAmplitude, readPiRampVelocity, piRampStart,
    readPiRampStatusNew, readPiRampStatusOld, piLoadDdlTables, readPiSerialInteger,
    // LED 61
    writeLedSetup, writeLlc, readLlc, writeLlcAvgCurLmt, writeLlcFwdVlt, writeLlcPwmFreq,
    // brush motor 63
    readTurretStatus, readTurret, readZoom, readAllZoom, getBrmtrConfig,
    // generic motors, node given
    readMotor1Control, writeMotor1Control, writeMotor1Mode, writeMotor1TargetVel, writeMotor2Control,
    readMotor2Status, readMotor2LlcLevel, writeMotor2LlcLevel, writeMotor2Current, readMotor2MaxCurrent,
    readMotor2Position, readKeypressMode, writeKeypressMode,
    // PZT ramps, node by rampMux
    pztRampStart, readPztRampStatus, writePztRampSelect, readPztRampValid, writePztRampTrigger,
    writePztRampRate, writePztRampData, writePztRampGain, readPztRampErrChk,
    // DMI 48
    dmiReadPos, dmiPresetPos, dmiReadAllStatus, dmiResetCommand, dmiReadResetState, dmiResetHomeRequired,
    dmiReadCaptureCount, dmiReadCaptureArray,
    // encoded zoom, node 64
    encZoomMotionMode, encZoomSoftLimitLow, encZoomSoftLimitHigh, encZoomBacklash,
    count
};

// How a row finds its node: the row's own, the caller's, or the PZT-ramp
// node chosen by rampMux.
enum class CanNodeRule : uint8_t { fixed, given, pztRamp };
// How a row finds its object.
enum class CanObjRule : uint8_t {
    fixed,    // index:sub as given
    slot,     // ramp slot object 0x2003 + slot, subindex as given
    subGiven  // index as given, the caller's subindex
};
// Whether a row reads or writes its object.
enum class CanDir : uint8_t { read, write };
// How a row's value is encoded.
enum class CanValueKind : uint8_t { unsignedInt, signedInt, real, bytes };

// One node operation.
struct CanOpRow {
    CanOp op;              // the operation
    const char* name;      // the operation's name: caller name of the transfer
    CanNodeRule nodeRule;  // how the node is chosen
    uint8_t node;          // for the fixed rule
    uint16_t index;        // object index
    uint8_t sub;           // subindex
    CanObjRule objRule;    // how the object is chosen
    CanDir dir;            // read or write
    uint8_t bytes;         // 0: the caller gives the count
    CanValueKind kind;     // value encoding
    // @{
    // Accepted values of a write (lo > hi: no check).
    double lo, hi;
    // @}
    int32_t rangeError;    // error of a value outside lo..hi
    int32_t sdoError;      // 0: by rampMux (PZT or large aperture)
    int32_t boardError;    // error when the instrument is not on CAN
};

// Every row, in CanOp order.
std::span<const CanOpRow> can_op_table();
// The row of `op`.
const CanOpRow& can_op_row(CanOp op);
