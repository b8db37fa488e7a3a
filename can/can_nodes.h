// Finding the instrument's CAN nodes, waiting until they are operational,
// and the availability report of the brush-motor families.
#pragma once

#include <cstdint>

struct SystemInfo;

// Accepted product IDs (identity object 0x1018:2).
inline constexpr uint32_t CAN_LED_PRODUCT_IDS[] = {0x2672137D, 0x2672150D, 0x26722381};  // the LED node's
inline constexpr uint32_t CAN_BRMOTOR_PRODUCT_IDS[] = {0x267215D5, 0x267215D7};  // the brush motor's

// CAN_FindNode: true when the node answers with status 2.
bool find_node(uint8_t node, const char* name);
// Up to 10 state polls, 200 ms apart: true once the node is operational.
bool wait_for_node_operational(uint8_t node, const char* name);
// Found, operational and identified: its product ID in `*productId`.
bool get_operational_node(const SystemInfo* si, uint8_t node, const char* name, uint32_t* productId);

// Enumerates the nodes, sets the brush-motor and triple-PZT presence and
// prints the availability report.
int32_t can_init_node_availability(SystemInfo* si);

// Whether the instrument has (so needs) a dual brush motor board.
bool can_dual_brush_motor_required(const SystemInfo* si);
