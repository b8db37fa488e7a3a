// Kinds 12 and 11: a StepNet drive on the CAN bus, reading its own encoder
// (kind 12, scaled by the second PosInstr word) or a laser encoder connected
// to it (kind 11, counts of a 64-fold interpolated fringe). The node ID is
// the first PosInstr word. Both are parsed on every use; posInstr.piHandle
// is 1 while the drive is open. Objects read and written by SDO (signal 1,
// ERR_CAN_SDO_DMI_ERROR): status 0x2190 (faulted when AND 0xA0), control
// 0x2194 (bit 2 resets a fault), position count 0x2240 (signed 32 bits).
#pragma once

#include <cstdint>

#include "posinstr/pi_driver_ops.h"

struct SystemInfo;

// The drive's node ID from the first PosInstr word (see stepnet_parse_node_id).
int32_t pi_stepnet_node_id(const SystemInfo& info, uint8_t* node);
// The scale factor from the second PosInstr word (see stepnet_parse_scale).
int32_t pi_stepnet_scale(const SystemInfo& info, double* scale);

// Kind 12.
int32_t pi_stepnet_open(SystemInfo* info);
// `flag` 0: status read, reset on a fault; 1: reset; other: neither. Then
// the position is set to 0.
int32_t pi_stepnet_init(SystemInfo* info, uint8_t flag);
// Scale factor × position count.
int32_t pi_stepnet_read_pos(SystemInfo* info, double* value);
int32_t pi_stepnet_close(SystemInfo* info);

// Kind 11, as kind 12.
int32_t pi_renishaw_stepnet_open(SystemInfo* info);
int32_t pi_renishaw_stepnet_init(SystemInfo* info, uint8_t flag);
// 2 × (6.32992e-7 ÷ `index`) × count ÷ 64 × 1000 mm.
int32_t pi_renishaw_stepnet_read_pos(SystemInfo* info, double index, double* value);
int32_t pi_renishaw_stepnet_close(SystemInfo* info);

// The rows of kinds 12 and 11.
const PiDriverOps& pi_stepnet_ops();
const PiDriverOps& pi_renishaw_stepnet_ops();
