// What an application calls to load and release the acquisition library
// "PxAcq.dll" and to read its last error.
#pragma once

#include <cstdint>

struct SystemInfo;

// Loads and initialises "PxAcq.dll" with the set-up file `ini_name` (may be
// absent). ERR_ACQ_MISSING_DLL, ERR_ACQ_INVALID_DLL (an export missing),
// ERR_ACQ_INIT_DEV; every failure leaves the library unloaded. A
// live-display library that cannot be bound does not fail the open. Sets
// the frame-copy event.
int32_t acq_mgropen(const char* ini_name);

// Waits until no AcqDllUse is left, then releases "PxAcq.dll"
// (FreeDeviceResources(record) first) and the live-display library. With a
// record: releases the acquisition lock through the registered hook and
// clears the record's acquisition-open flag. Never call it while the
// calling thread holds an AcqDllUse.
void acq_mgrclose(SystemInfo* record);

// Reports the acquisition library's last error ("Acq Error: " time-stamped,
// then its text) and returns its error code; 0, printing nothing, when it
// reports none or is not loaded.
int32_t acq_error();
