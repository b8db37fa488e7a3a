// The CAN bridge record of an installation. The calibration reader creates
// it for a MacAddress line and stores the address; the CAN network fills the
// rest when it connects. The CAN subsystem owns this layout and may extend it.
#pragma once

#include <cstdint>

// The CAN bridge record.
struct CanInfo {
    uint8_t ipAddress[4];      // first octet first; 255 in a new record
    uint8_t macAddress[6];     // first byte 0xFF: no address configured
    uint8_t firmwareMajor;  // bridge firmware version, major (0: not known)
    uint8_t firmwareMinor;  // bridge firmware version, minor
    int32_t zoomCodes[7];      // −2: no code
    int32_t ledProductId;      // −1: unknown
    int32_t brushMotorProductId;  // product ID of the brush-motor node
    uint8_t ringSpotKeypressMode;  // the ring/spot node's key-press mode read at start-up
    uint8_t zoomKeypressMode;  // the zoom node's key-press mode read at start-up
    uint8_t focusKeypressMode;  // the focus node's key-press mode read at start-up
};

// Gives a zero-filled record its initial values.
void can_info_init(CanInfo& info);
