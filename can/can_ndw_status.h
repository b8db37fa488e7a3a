// The ND-wheel status shared by the PDO decoding and the ND-wheel
// operations: home status (8 searching, 0x10 failed) and the moving flag
// (bit 1 set while the wheel turns). The decoding writes it from the event
// poll, the operations from the caller's thread.
#pragma once

#include <cstdint>

// Set when the wheel goes from moving to stopped; created by the start-up.
inline constexpr const char* kCanNdwStoppedEventName = "CAN_NDWHEEL_STOPPED";

inline constexpr int32_t CAN_NDW_HOME_MASK = 0x18;       // the home bits of status byte 0
inline constexpr int32_t CAN_NDW_HOME_SEARCHING = 0x08;  // home status: searching
inline constexpr int32_t CAN_NDW_HOME_FAILED = 0x10;     // home status: failed
inline constexpr int32_t CAN_NDW_MOVING_BIT = 0x02;      // status byte 0: the wheel turns

// The home status last stored.
int32_t can_ndw_home_status();
// The moving flag last stored.
int32_t can_ndw_moving();
// Stores the home status.
void can_ndw_set_home_status(int32_t status);
// Stores the moving flag.
void can_ndw_set_moving(int32_t moving);

// Stores a status received from the wheel and sets "CAN_NDWHEEL_STOPPED"
// when the wheel was moving and now is not.
void can_ndw_store_status(int32_t homeStatus, int32_t moving);
