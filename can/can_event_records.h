// The records of the four CAN event queues. Each is a fixed run of 32-bit
// words, stored by value; applications read CanEventRecord and
// InstrumentEventRecord from the two output queues.
#pragma once

#include <cstddef>
#include <cstdint>

// A PDO as the bridge library delivers it (the layout of its contract's
// record, which stays inside the library). Bits 0-6 of the COB-ID are the
// sending node, bits 7-10 the function code.
struct PdoRecord {
    uint32_t cobId;   // node and function code
    uint32_t word1;  // carried along uninterpreted
    uint32_t word2;  // carried along uninterpreted
    uint8_t data[8];  // the PDO's data bytes
};
static_assert(sizeof(PdoRecord) == 20);
static_assert(offsetof(PdoRecord, data) == 12);

// Bytes of an emergency block: error code, error register, manufacturer
// bytes and two unused.
inline constexpr size_t CAN_EMCY_RECORD_BLOCK_SIZE = 12;

// Function codes of the COB-ID (bits 7-10) and the node bits (0-6).
inline constexpr uint32_t CAN_COB_NODE_MASK = 0x7F;
inline constexpr uint32_t CAN_FUNC_TPDO1 = 3;  // COB-ID base 0x180
inline constexpr uint32_t CAN_FUNC_TPDO2 = 5;  // COB-ID base 0x280
// The sending node of a COB-ID.
inline constexpr uint32_t can_cob_node(uint32_t cobId) { return cobId & CAN_COB_NODE_MASK; }
// The function code of a COB-ID.
inline constexpr uint32_t can_cob_function(uint32_t cobId) { return (cobId >> 7) & 0xF; }
// The COB-ID of `function` sent by `node`.
inline constexpr uint32_t can_cob_id(uint32_t function, uint32_t node) { return function << 7 | node; }

// An emergency as a handler received it.
struct EmcyRecord {
    int32_t word1;              // the handler's first word
    int32_t word2;              // the handler's second word
    uint32_t errorCode;         // emergency block bytes 0-3
    uint8_t errorRegister;      // block byte 4
    uint8_t manufacturer[5];    // block bytes 5-9
    uint8_t unused[2];          // block bytes 10-11, no meaning
    uint32_t last;              // the handler's last byte in the low byte
};
static_assert(sizeof(EmcyRecord) == 24);
static_assert(offsetof(EmcyRecord, errorCode) == 8);
static_assert(offsetof(EmcyRecord, errorRegister) == 12);
static_assert(offsetof(EmcyRecord, manufacturer) == 13);
static_assert(offsetof(EmcyRecord, last) == 20);
static_assert(offsetof(EmcyRecord, last) - offsetof(EmcyRecord, errorCode) == CAN_EMCY_RECORD_BLOCK_SIZE);

// The one kind of CanEventRecord produced.
inline constexpr int32_t CAN_EVENT_EMERGENCY = 2;

// A record of the CAN event queue.
struct CanEventRecord {
    int32_t kind;     // CAN_EVENT_EMERGENCY
    EmcyRecord emcy;  // the emergency
};
static_assert(sizeof(CanEventRecord) == 28);
static_assert(offsetof(CanEventRecord, emcy) == 4);

// Instrument event codes: the zoom has settled (node 63).
inline constexpr int32_t CAN_EV_ZOOM_SETTLED = 3;
inline constexpr int32_t CAN_EV_ZOOM_POSITION = 4;  // a new zoom position (node 63)
inline constexpr int32_t CAN_EV_WAND_1 = 5;         // wand data byte 0 is 1 (nodes 72, 73)
inline constexpr int32_t CAN_EV_RING_SPOT_1 = 6;    // ring/spot data byte 2 is 1 (node 68)
inline constexpr int32_t CAN_EV_RING_SPOT_2 = 7;    // ring/spot data byte 2 is 2 (node 68)
inline constexpr int32_t CAN_EV_WAND_2 = 8;         // wand data byte 0 is 2
inline constexpr int32_t CAN_EV_WAND_3 = 9;         // wand data byte 0 is 3
inline constexpr int32_t CAN_EV_SLEEP = 10;         // the sleep-mode timer: the instrument should sleep
inline constexpr int32_t CAN_EV_ZOOM_MOVING = 12;   // the zoom moves (node 63)
inline constexpr int32_t CAN_EV_FOCUS = 13;         // node 64's first transmit PDO
inline constexpr int32_t CAN_EV_TURRET = 14;        // a new encoded turret position (node 63)

// An instrument event: its code and the PDO it came from (no meaning for
// the sleep-mode code).
struct InstrumentEventRecord {
    int32_t code;   // a CAN_EV_ code
    PdoRecord pdo;  // the PDO it came from
};
static_assert(sizeof(InstrumentEventRecord) == 24);
static_assert(offsetof(InstrumentEventRecord, pdo) == 4);
