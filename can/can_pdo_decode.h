// Decoding of received PDOs into instrument event codes: pure functions
// over one PDO, the instrument's facts and the zoom and turret state the
// decoding keeps. The event queues (can_events.h) run them on each PDO
// they take and keep the state process-wide.
#pragma once

#include <array>
#include <cstdint>

#include "kelm/can/can_event_records.h"

// Zoom changer states.
inline constexpr int32_t CAN_ZOOM_IDLE = 0;
inline constexpr int32_t CAN_ZOOM_MOVING = 1;    // the zoom moves
inline constexpr int32_t CAN_ZOOM_SETTLING = 2;  // stopped moving, not yet settled
// The last zoom position after the start-up reset: no position seen yet.
inline constexpr int32_t CAN_ZOOM_POSITION_NONE = 255;

// Zoom raw values 0-7 and the positions they stand for.
inline constexpr std::array<int32_t, 8> kCanZoomTable{0, 6, 5, 4, 3, 2, 1, 7};

// The objective turret kind whose position the turret node reports.
inline constexpr int32_t CAN_TURRET_ENCODED = 2;

// The state the decoding keeps between PDOs.
struct PdoDecodeState {
    int32_t zoomState = CAN_ZOOM_IDLE;  // CAN_ZOOM_IDLE, _MOVING or _SETTLING
    int32_t lastZoom = 0;               // the last zoom position seen
    int32_t lastTurret = 0;             // the last turret byte seen
};

// What the decoding needs to know of the instrument.
struct PdoDecodeFacts {
    bool onCan = false;      // board type CAN
    int32_t systemType = 0;  // system type (chooses the decodings)
    int32_t turret = 0;      // objective turret kind
};

// A new ND-wheel status carried by the focus node's second transmit PDO.
struct NdwStatusUpdate {
    bool present = false;    // true when the PDO carried a status
    int32_t homeStatus = 0;  // data byte 0 & 0x18
    int32_t moving = 0;      // data byte 0 & 0x02: non-zero while moving
};

// What one PDO gave.
struct PdoDecodeResult {
    std::array<int32_t, 4> codes{};  // event codes, in the order they arose
    int32_t count = 0;               // codes used
    NdwStatusUpdate ndw;             // an ND-wheel status to store
};

// Which decodings a system type has.
struct PdoFamily {
    bool brushMotor = false;  // turret and zoom of node 63
    bool wand = false;        // nodes 72 and 73
    bool ndw = false;         // ND-wheel status of node 64
    bool ringSpot = false;    // node 68
    bool focus = false;       // node 64's first transmit PDO
};
// The decodings of `systemType`.
PdoFamily can_pdo_family(int32_t systemType);

// Decodes one PDO: the codes in the order they arise, and an ND-wheel
// status to store. Updates `state`.
PdoDecodeResult can_decode_pdo(const PdoDecodeFacts& facts, PdoDecodeState& state, const PdoRecord& pdo);
