// The contract of "PxAcq.dll", the frame-grabber acquisition library: its
// 31 exports as the library's call sites use them, and the command blocks
// handed to ReadDevice and AcquireStart. The binding takes each export's type
// from these declarations; the simulator implements them.
//
// Results: functions documented "non-zero on success" return 0 on failure;
// OpenDevice and CloseDevice return 0 on success. After a failure
// GetLastAcqError gives the library's number for it (0 for none). Name
// handles are texts owned by the library, valid until its next call.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "kelm/platform/vendor_api.h"

// The 31 exports in the order they are bound, as X(group, export): all are
// required. The binding's table, the simulator's fault list and the tests
// are made from this list.
#define KELM_PXACQ_EXPORTS(X) \
    X(Required, InitDeviceMgr) X(Required, FreeDeviceResources) X(Required, GetNumAcqDevices) \
    X(Required, GetFirstAcqDeviceName) X(Required, GetNextAcqDeviceName) X(Required, GetAcqDeviceId) \
    X(Required, SetCurrentAcqDevice) X(Required, OpenDevice) X(Required, CloseDevice) \
    X(Required, ReadDevice) X(Required, AcquireStart) X(Required, AcquireStop) \
    X(Required, AcqDeviceQuery) X(Required, AcqDeviceSet) X(Required, GetLastAcqError) \
    X(Required, GetNumInputDevices) X(Required, GetFirstInputDeviceName) X(Required, GetNextInputDeviceName) \
    X(Required, GetInputDeviceId) X(Required, SetCurrentInputDevice) X(Required, GetCurrentInputDevice) \
    X(Required, AcqInputDeviceQuery) X(Required, AcqInputDeviceSet) X(Required, GetNumInputModes) \
    X(Required, GetFirstInputModeName) X(Required, GetNextInputModeName) X(Required, GetInputModeId) \
    X(Required, SetCurrentInputMode) X(Required, GetCurrentInputMode) X(Required, AcqInputModeQuery) \
    X(Required, AcqInputModeSet)

KELM_VENDOR_BEGIN

typedef const char* PxAcqName;

// Grab command block (AcquireStart), 32 bytes.
enum { PXACQ_GRAB_FRAMES = 1, PXACQ_GRAB_CONTINUOUS = 2, PXACQ_GRAB_ONBOARD = 4 };
#pragma pack(push, 1)
typedef struct PxAcqGrabBlock {
    int32_t command;   // PXACQ_GRAB_...
    int32_t zero;      // 0 (commands 1 and 4)
    int32_t count;     // frames (command 1) or processing argument (command 4)
    int32_t argument;  // the grab's second argument (command 1) or 0
    int32_t x, y, width, height;  // window (command 4)
} PxAcqGrabBlock;

// Read command block (ReadDevice), 72 bytes.
enum { PXACQ_READ_BUFFER = 2, PXACQ_READ_FRAME = 3 };
typedef struct PxAcqReadBlock {
    int32_t mode;        // PXACQ_READ_BUFFER: every grabbed frame; PXACQ_READ_FRAME: one
    int32_t zero;
    int32_t frame;       // frame number (PXACQ_READ_FRAME)
    int32_t timeout_ms;
    int32_t x, y, width, height;  // the destination frame store's stored window
    uint8_t reserved[24];         // always zero
    int32_t one;                  // 1
    int32_t zero2;                // 0
    uint64_t destination;         // address of the destination (the store's matrix)
} PxAcqReadBlock;
#pragma pack(pop)

KELM_VENDOR_VISIBLE int32_t InitDeviceMgr(const char* ini_name);
KELM_VENDOR_VISIBLE void FreeDeviceResources(void* record);
KELM_VENDOR_VISIBLE int32_t GetNumAcqDevices(void);
KELM_VENDOR_VISIBLE PxAcqName GetFirstAcqDeviceName(void);
KELM_VENDOR_VISIBLE PxAcqName GetNextAcqDeviceName(void);
KELM_VENDOR_VISIBLE int32_t GetAcqDeviceId(PxAcqName name);
KELM_VENDOR_VISIBLE int32_t SetCurrentAcqDevice(int32_t id);
KELM_VENDOR_VISIBLE int32_t OpenDevice(void);
KELM_VENDOR_VISIBLE int32_t CloseDevice(void);
KELM_VENDOR_VISIBLE int32_t ReadDevice(PxAcqReadBlock* block);
KELM_VENDOR_VISIBLE int32_t AcquireStart(PxAcqGrabBlock* block);
// Non-zero when acquisition stopped, 0 on failure (GetLastAcqError tells why).
KELM_VENDOR_VISIBLE int32_t AcquireStop(void);
KELM_VENDOR_VISIBLE int32_t AcqDeviceQuery(const char* parameter, double* value);
// `value` points to a double, or to a NUL-terminated text for "CFG FILE PATH".
KELM_VENDOR_VISIBLE int32_t AcqDeviceSet(const char* parameter, const void* value);
KELM_VENDOR_VISIBLE int32_t GetLastAcqError(void);
KELM_VENDOR_VISIBLE int32_t GetNumInputDevices(void);
KELM_VENDOR_VISIBLE PxAcqName GetFirstInputDeviceName(void);
KELM_VENDOR_VISIBLE PxAcqName GetNextInputDeviceName(void);
KELM_VENDOR_VISIBLE int32_t GetInputDeviceId(PxAcqName name);
KELM_VENDOR_VISIBLE int32_t SetCurrentInputDevice(int32_t id);
KELM_VENDOR_VISIBLE int32_t GetCurrentInputDevice(void);
KELM_VENDOR_VISIBLE int32_t AcqInputDeviceQuery(const char* parameter, double* value);
KELM_VENDOR_VISIBLE int32_t AcqInputDeviceSet(const char* parameter, const void* value);
KELM_VENDOR_VISIBLE int32_t GetNumInputModes(void);
KELM_VENDOR_VISIBLE PxAcqName GetFirstInputModeName(void);
KELM_VENDOR_VISIBLE PxAcqName GetNextInputModeName(void);
KELM_VENDOR_VISIBLE int32_t GetInputModeId(PxAcqName name);
KELM_VENDOR_VISIBLE int32_t SetCurrentInputMode(int32_t id);
KELM_VENDOR_VISIBLE int32_t GetCurrentInputMode(void);
KELM_VENDOR_VISIBLE int32_t AcqInputModeQuery(const char* parameter, double* value);
KELM_VENDOR_VISIBLE int32_t AcqInputModeSet(const char* parameter, const void* value);

KELM_VENDOR_END

#ifdef __cplusplus
static_assert(sizeof(PxAcqGrabBlock) == 32);
static_assert(sizeof(PxAcqReadBlock) == 72);
static_assert(offsetof(PxAcqReadBlock, x) == 16);
static_assert(offsetof(PxAcqReadBlock, one) == 56);
static_assert(offsetof(PxAcqReadBlock, destination) == 64);
#endif
