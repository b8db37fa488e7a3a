// The CAN node IDs of the instruments.
#pragma once

#include <cstdint>

inline constexpr uint8_t CAN_NODE_ID_RAMP = 127;       // the bridge's own node
inline constexpr uint8_t CAN_NODE_ID_LED = 61;         // the LED light-level controller
inline constexpr uint8_t CAN_NODE_ID_TRIPLEPZT = 62;   // rampMux 0
inline constexpr uint8_t CAN_NODE_ID_LARGEAP = 52;     // rampMux 1
inline constexpr uint8_t CAN_NODE_ID_BRUSHMOTOR = 63;  // turret and zoom brush motors
inline constexpr uint8_t CAN_NODE_ID_FOCUS_NDW = 64;   // focus and ND wheel (and the encoded zoom)
inline constexpr uint8_t CAN_NODE_ID_AUX_MOTOR = 66;   // the auxiliary motor
inline constexpr uint8_t CAN_NODE_ID_DD_RS = 68;       // ring/spot and diffuser disk
inline constexpr uint8_t CAN_NODE_ID_DD_ZOOM = 70;     // zoom and diffuser disk
inline constexpr uint8_t CAN_NODE_ID_WAND = 72;        // the first wand
inline constexpr uint8_t CAN_NODE_ID_WAND2 = 73;       // the second wand
inline constexpr uint8_t CAN_NODE_ID_DMI = 48;         // displacement-measuring interferometer

// Board type of CAN instruments.
inline constexpr int32_t CAN_INSTR_BOARD = 8;
