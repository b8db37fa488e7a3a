// The contract of "MotionWrapperInterface.dll", the motion wrapper library
// that hides a motion controller behind exports ending in _MWI. The
// library's binding (mwi_bind.*) and its simulator (sim/motion/) both use
// this header. Statuses are 32-bit (0 success); positions, pitches,
// velocities and accelerations are doubles; the connection handle is
// pointer-sized. Per-axis exports take the axis index 0..7. The DMI
// exports address the two-channel interferometer board by channel (1 or
// 2) in signed 32-bit counts.
#pragma once

#include <stdint.h>

#include "kelm/platform/vendor_api.h"

typedef intptr_t MWI_Handle;

// The event record of GetEvent_MWI: the event code first (1 position
// report, 2 function key, 3 reset, 5 emergency stop), then the key.
typedef struct MWI_Event {
    int32_t code;
    int32_t key;
    int32_t reserved[6];
} MWI_Event;

// The CAN pass-through handlers the library registers: the library calls
// them on its own threads with each PDO and emergency it sees on the bus.
typedef void (*MWI_PdoHandler)(uint32_t cobId, uint32_t word, const uint8_t* data);
typedef void (*MWI_EmcyHandler)(int32_t word1, int32_t word2, uint32_t errorCode, uint8_t errorRegister,
                                const uint8_t* manufacturer, uint8_t last);

// The exports in binding order, as X(group, export): the required ones in
// the order they are reported; then the position forms (GetPosition_MWI
// alone, or the actual/commanded pair), the CAN pass-through pair, the
// external closed loop and DMI group, and the optional singles. The
// binding's table, the simulator's fault list and the tests are made from
// this list.
#define KELM_MWI_EXPORTS(X) \
    X(Required, CheckForEStopEvent_MWI) \
    X(Required, CloseComm_MWI) \
    X(Required, CloseMotionWrapperInterface_MWI) \
    X(Required, DisableAxisJoystick_MWI) \
    X(Required, DisableJoystick_MWI) \
    X(Required, DisablePositionReports_MWI) \
    X(Required, EnableAxisJoystick_MWI) \
    X(Required, EnableJoystick_MWI) \
    X(Required, EnablePositionReports_MWI) \
    X(Required, FindHome_MWI) \
    X(Required, GetAcceleration_MWI) \
    X(Required, GetAxisError_MWI) \
    X(Required, GetAxisStatus_MWI) \
    X(Required, GetError_MWI) \
    X(Required, GetErrorString_MWI) \
    X(Required, GetEvent_MWI) \
    X(Required, GetHomeState_MWI) \
    X(Required, GetHomeType_MWI) \
    X(Required, GetIsJoystickEnabled_MWI) \
    X(Required, GetLabel_MWI) \
    X(Required, GetNodeId_MWI) \
    X(Required, GetPitch_MWI) \
    X(Required, GetStatus_MWI) \
    X(Required, GetTravelMax_MWI) \
    X(Required, GetTravelMin_MWI) \
    X(Required, GetTravelZero_MWI) \
    X(Required, GetVelocity_MWI) \
    X(Required, HasEvent_MWI) \
    X(Required, InitMotionWrapperInterface_MWI) \
    X(Required, Move_MWI) \
    X(Required, OpenComm_MWI) \
    X(Required, SetAcceleration_MWI) \
    X(Required, SetMoveMode_MWI) \
    X(Required, SetPositionReport_MWI) \
    X(Required, SetVelocity_MWI) \
    X(Required, Stop_MWI) \
    X(Required, StopAxis_MWI) \
    X(Position, GetPosition_MWI) \
    X(Position, GetActualPosition_MWI) \
    X(Position, GetCommandedPosition_MWI) \
    X(CanPassThrough, RegisterCanEvents_MWI) \
    X(CanPassThrough, UnregisterCanEvents_MWI) \
    X(ClosedLoop, DmiReset_MWI) \
    X(ClosedLoop, GetDmiCaptureBufferSize_MWI) \
    X(ClosedLoop, GetDmiCaptureBuffer_MWI) \
    X(ClosedLoop, GetDmiPosition_MWI) \
    X(ClosedLoop, GetDmiPreset_MWI) \
    X(ClosedLoop, GetDmiStatus_MWI) \
    X(ClosedLoop, GetExternalClosedLoopAmplifierFault_MWI) \
    X(ClosedLoop, GetExternalClosedLoopEnabled_MWI) \
    X(ClosedLoop, GetIsDmiBufferReady_MWI) \
    X(ClosedLoop, GetSupportsExternalClosedLoop_MWI) \
    X(ClosedLoop, SetDmiCaptureTrigger_MWI) \
    X(ClosedLoop, SetDmiPreset_MWI) \
    X(ClosedLoop, SetExternalClosedLoopEnabled_MWI) \
    X(AlignView, SetAlignViewIndicator_MWI) \
    X(ConfigFile, GetConfigurationFile_MWI)

KELM_VENDOR_BEGIN

// --- connection ---
KELM_VENDOR_VISIBLE void InitMotionWrapperInterface_MWI(void);
KELM_VENDOR_VISIBLE void CloseMotionWrapperInterface_MWI(void);
// mac: the CAN bridge's 6-byte address, or null without a CAN bridge.
KELM_VENDOR_VISIBLE int32_t OpenComm_MWI(const char* configFile, const uint8_t* mac, MWI_Handle* handle, uint8_t flag,
                                         int32_t one);
KELM_VENDOR_VISIBLE int32_t CloseComm_MWI(MWI_Handle handle);
KELM_VENDOR_VISIBLE const char* GetErrorString_MWI(MWI_Handle handle);
KELM_VENDOR_VISIBLE const char* GetConfigurationFile_MWI(MWI_Handle handle);
KELM_VENDOR_VISIBLE uint8_t RegisterCanEvents_MWI(MWI_Handle handle, MWI_PdoHandler pdo, MWI_EmcyHandler emcy);
KELM_VENDOR_VISIBLE void UnregisterCanEvents_MWI(MWI_Handle handle);

// --- events and status ---
KELM_VENDOR_VISIBLE int32_t HasEvent_MWI(MWI_Handle handle);
KELM_VENDOR_VISIBLE int32_t GetEvent_MWI(MWI_Handle handle, MWI_Event* event);
KELM_VENDOR_VISIBLE int32_t CheckForEStopEvent_MWI(MWI_Handle handle, uint8_t* estop);
KELM_VENDOR_VISIBLE int32_t GetStatus_MWI(MWI_Handle handle, int32_t* status);
KELM_VENDOR_VISIBLE int32_t GetError_MWI(MWI_Handle handle, int32_t* error);
KELM_VENDOR_VISIBLE int32_t GetAxisStatus_MWI(MWI_Handle handle, int32_t axis, int32_t* status);
KELM_VENDOR_VISIBLE int32_t GetAxisError_MWI(MWI_Handle handle, int32_t axis, int32_t* error);

// --- axis configuration ---
KELM_VENDOR_VISIBLE int32_t GetLabel_MWI(MWI_Handle handle, int32_t axis, char* label);
KELM_VENDOR_VISIBLE int32_t GetNodeId_MWI(MWI_Handle handle, int32_t axis, int16_t* nodeId);
KELM_VENDOR_VISIBLE int32_t GetPitch_MWI(MWI_Handle handle, int32_t axis, double* pitch);
KELM_VENDOR_VISIBLE int32_t GetHomeType_MWI(MWI_Handle handle, int32_t axis, int16_t* homeType);
KELM_VENDOR_VISIBLE int32_t GetTravelZero_MWI(MWI_Handle handle, int32_t axis, double* value);
KELM_VENDOR_VISIBLE int32_t GetTravelMin_MWI(MWI_Handle handle, int32_t axis, double* value);
KELM_VENDOR_VISIBLE int32_t GetTravelMax_MWI(MWI_Handle handle, int32_t axis, double* value);
KELM_VENDOR_VISIBLE int32_t GetAcceleration_MWI(MWI_Handle handle, int32_t axis, double* value);
KELM_VENDOR_VISIBLE int32_t GetVelocity_MWI(MWI_Handle handle, int32_t axis, double* value);
KELM_VENDOR_VISIBLE int32_t SetAcceleration_MWI(MWI_Handle handle, int32_t axis, double value);
KELM_VENDOR_VISIBLE int32_t SetVelocity_MWI(MWI_Handle handle, int32_t axis, double value);
KELM_VENDOR_VISIBLE int32_t SetMoveMode_MWI(MWI_Handle handle, int32_t axis, int32_t mode);

// --- motion ---
KELM_VENDOR_VISIBLE int32_t Move_MWI(MWI_Handle handle, int32_t axis, double counts);
KELM_VENDOR_VISIBLE int32_t Stop_MWI(MWI_Handle handle);
KELM_VENDOR_VISIBLE int32_t StopAxis_MWI(MWI_Handle handle, int32_t axis);
KELM_VENDOR_VISIBLE int32_t FindHome_MWI(MWI_Handle handle, int32_t axis);
KELM_VENDOR_VISIBLE int32_t GetHomeState_MWI(MWI_Handle handle, int32_t axis, uint8_t* homed);
KELM_VENDOR_VISIBLE int32_t GetPosition_MWI(MWI_Handle handle, int32_t axis, double* counts);
KELM_VENDOR_VISIBLE int32_t GetActualPosition_MWI(MWI_Handle handle, int32_t axis, double* counts);
KELM_VENDOR_VISIBLE int32_t GetCommandedPosition_MWI(MWI_Handle handle, int32_t axis, double* counts);

// --- joysticks and position reports ---
KELM_VENDOR_VISIBLE int32_t EnableJoystick_MWI(MWI_Handle handle);
KELM_VENDOR_VISIBLE int32_t DisableJoystick_MWI(MWI_Handle handle);
KELM_VENDOR_VISIBLE int32_t EnableAxisJoystick_MWI(MWI_Handle handle, int32_t axis);
KELM_VENDOR_VISIBLE int32_t DisableAxisJoystick_MWI(MWI_Handle handle, int32_t axis);
KELM_VENDOR_VISIBLE int32_t GetIsJoystickEnabled_MWI(MWI_Handle handle, int32_t axis, uint8_t* on);
KELM_VENDOR_VISIBLE int32_t EnablePositionReports_MWI(MWI_Handle handle);
KELM_VENDOR_VISIBLE int32_t DisablePositionReports_MWI(MWI_Handle handle);
KELM_VENDOR_VISIBLE int32_t SetPositionReport_MWI(MWI_Handle handle, int32_t axis, uint8_t on);

// --- external closed loop and the DMI position instrument ---
// Resets the board; it reports ready (status bit 0 clear) once it is.
KELM_VENDOR_VISIBLE int32_t DmiReset_MWI(MWI_Handle handle);
// The number of values the capture buffer holds.
KELM_VENDOR_VISIBLE int32_t GetDmiCaptureBufferSize_MWI(MWI_Handle handle, int32_t* size);
// Copies at most `length` captured counts into `values`; `delivered` gets
// the number the library says it delivered.
KELM_VENDOR_VISIBLE int32_t GetDmiCaptureBuffer_MWI(MWI_Handle handle, int32_t* values, int32_t length,
                                                    int32_t* delivered);
KELM_VENDOR_VISIBLE int32_t GetDmiPosition_MWI(MWI_Handle handle, int32_t channel, int32_t* count);
KELM_VENDOR_VISIBLE int32_t GetDmiPreset_MWI(MWI_Handle handle, int32_t channel, int32_t* count);
// The board's 32-bit status word: bit 0 error (clear: ready), bit 1
// reference signal, bits 2-6 channel 2's flags, bits 8-12 channel 1's.
KELM_VENDOR_VISIBLE int32_t GetDmiStatus_MWI(MWI_Handle handle, int32_t* status);
KELM_VENDOR_VISIBLE int32_t GetExternalClosedLoopAmplifierFault_MWI(MWI_Handle handle, int32_t axis, uint8_t* fault);
KELM_VENDOR_VISIBLE int32_t GetExternalClosedLoopEnabled_MWI(MWI_Handle handle, int32_t axis, uint8_t* on);
KELM_VENDOR_VISIBLE int32_t GetIsDmiBufferReady_MWI(MWI_Handle handle, uint8_t* ready);
KELM_VENDOR_VISIBLE int32_t GetSupportsExternalClosedLoop_MWI(MWI_Handle handle, int32_t axis, uint8_t* supported);
KELM_VENDOR_VISIBLE int32_t SetDmiCaptureTrigger_MWI(MWI_Handle handle, int32_t trigger);
// Sets the count of `channel` to `count`.
KELM_VENDOR_VISIBLE int32_t SetDmiPreset_MWI(MWI_Handle handle, int32_t channel, int32_t count);
KELM_VENDOR_VISIBLE int32_t SetExternalClosedLoopEnabled_MWI(MWI_Handle handle, int32_t axis, uint8_t on);

// --- pendant ---
KELM_VENDOR_VISIBLE int32_t SetAlignViewIndicator_MWI(MWI_Handle handle, uint8_t value);

KELM_VENDOR_END
