// Running one row of the node-operation table (internal to can/): the
// board check, the node and object the row names, the value check and
// encoding, and the transfer with the row's SDO error code.
#pragma once

#include <cstdint>

#include "kelm/can/can_sdo_table.h"

struct SystemInfo;

// What the caller supplies for rows whose node, slot or subindex it gives.
struct CanOpTarget {
    uint8_t node = 0;
    int32_t slot = 0;
    uint8_t sub = 0;
};

// Reads the row's value (little-endian, up to four bytes) into `*value`.
int32_t can_op_read(CanOp op, const SystemInfo* si, CanOpTarget target, uint32_t* value, int32_t signal = 1);
// Reads a 32-bit float.
int32_t can_op_read_real(CanOp op, const SystemInfo* si, CanOpTarget target, float* value);
// Checks `value` against the row's limits and writes it in the row's kind
// and width (`bytes` overrides a width of 0).
int32_t can_op_write(CanOp op, const SystemInfo* si, CanOpTarget target, double value, int32_t signal = 1,
                     uint32_t bytes = 0);
// Reads or writes `count` raw bytes.
int32_t can_op_read_bytes(CanOp op, const SystemInfo* si, CanOpTarget target, void* data, uint32_t count);
int32_t can_op_write_bytes(CanOp op, const SystemInfo* si, CanOpTarget target, const void* data, uint32_t count);

// Whether the instrument is on CAN (a null record is not).
bool can_on_can(const SystemInfo* si);
