// The contract of "PComm32.dll", the communication library of the PMAC
// motion controller board. The library's binding (pmac_bind.*) and its
// simulator (sim/pmac/) both use this header. Device numbers are 32-bit
// unsigned; booleans are 32-bit (non-zero true); variable numbers are
// 32-bit; long variables are 32-bit and double variables doubles.
//
// The board's interrupt notification is a signal function and its context:
// the library calls it from a thread of its own when the board has output,
// and never after PmacINTRTerminate for the device has returned.
#pragma once

#include <stdint.h>

#include "kelm/platform/vendor_api.h"

// Called by the library's thread when the board signals; `context` is what
// the registration passed.
typedef void (*PmacSignalFn)(void* context);

// The exports in binding order, as X(group, export): all seventeen are
// required. The binding's table, the simulator's fault list and the tests
// are made from this list.
#define KELM_PMAC_EXPORTS(X) \
    X(Required, OpenPmacDevice) \
    X(Required, ClosePmacDevice) \
    X(Required, PmacGetVariableLong) \
    X(Required, PmacGetVariableDouble) \
    X(Required, PmacSetVariableLong) \
    X(Required, PmacSetVariableDouble) \
    X(Required, PmacGetResponseA) \
    X(Required, PmacGetLineA) \
    X(Required, PmacReadReady) \
    X(Required, PmacINTRFireEventInit) \
    X(Required, PmacINTRFuncCallInit) \
    X(Required, PmacINTRTerminate) \
    X(Required, PmacFlush) \
    X(Required, PmacDownloadA) \
    X(Required, PmacAbortDownload) \
    X(Required, PmacSetMaxDownloadErrors) \
    X(Required, PmacConfigure)

KELM_VENDOR_BEGIN

// --- devices: non-zero on success ---
KELM_VENDOR_VISIBLE int32_t OpenPmacDevice(uint32_t device);
KELM_VENDOR_VISIBLE int32_t ClosePmacDevice(uint32_t device);

// --- variables: letter 'P', 'Q', 'I' or 'M'; a get answers `fallback` for
// a variable the board does not deliver ---
KELM_VENDOR_VISIBLE int32_t PmacGetVariableLong(uint32_t device, char letter, uint32_t number, int32_t fallback);
KELM_VENDOR_VISIBLE double PmacGetVariableDouble(uint32_t device, char letter, uint32_t number, double fallback);
KELM_VENDOR_VISIBLE void PmacSetVariableLong(uint32_t device, char letter, uint32_t number, int32_t value);
KELM_VENDOR_VISIBLE void PmacSetVariableDouble(uint32_t device, char letter, uint32_t number, double value);

// --- text: the reply is NUL-terminated within `size` bytes; returns its
// length ---
KELM_VENDOR_VISIBLE int32_t PmacGetResponseA(uint32_t device, char* reply, uint32_t size, const char* command);
// Reads waiting unsolicited output into `buffer` (at most size - 1
// characters, NUL-terminated); returns the count read.
KELM_VENDOR_VISIBLE int32_t PmacGetLineA(uint32_t device, char* buffer, uint32_t size);
// Non-zero while unsolicited output waits.
KELM_VENDOR_VISIBLE int32_t PmacReadReady(uint32_t device);
// Discards waiting output.
KELM_VENDOR_VISIBLE void PmacFlush(uint32_t device);

// --- interrupts: `mask` selects the board's interrupt lines; non-zero on
// success ---
KELM_VENDOR_VISIBLE int32_t PmacINTRFireEventInit(uint32_t device, PmacSignalFn signal, void* context, uint32_t mask);
KELM_VENDOR_VISIBLE int32_t PmacINTRFuncCallInit(uint32_t device, PmacSignalFn function, void* context, uint32_t mask);
// Ends the device's notification; returns once no signal is running or will
// come.
KELM_VENDOR_VISIBLE void PmacINTRTerminate(uint32_t device);

// --- downloads and configuration (bound, not used by the backend) ---
KELM_VENDOR_VISIBLE int32_t PmacDownloadA(uint32_t device, const char* file, int32_t macro, int32_t map, int32_t log,
                                          int32_t download);
KELM_VENDOR_VISIBLE void PmacAbortDownload(uint32_t device);
KELM_VENDOR_VISIBLE void PmacSetMaxDownloadErrors(uint32_t device, uint32_t max);
KELM_VENDOR_VISIBLE int32_t PmacConfigure(uint32_t device);

KELM_VENDOR_END
