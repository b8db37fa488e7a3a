// The binding of the acquisition library "PxAcq.dll" and of the frame
// grabber's live-display library: loading, the library's environment and
// set-up file, its error numbers, and the frame-copy event. The binding is
// process-wide; the acquisition manager is its only user.
#pragma once

#include <cstdint>
#include <string>

#include "kelm/acquisition/live_display_api.h"
#include "kelm/acquisition/pxacq_api.h"

struct SystemInfo;
namespace plat {
class Event;
}

// The 31 exports of "PxAcq.dll", in the order they are looked up.
#define KELM_PXACQ_EXPORTS(X)                                                                                  \
    X(InitDeviceMgr) X(FreeDeviceResources) X(GetNumAcqDevices) X(GetFirstAcqDeviceName)                      \
    X(GetNextAcqDeviceName) X(GetAcqDeviceId) X(SetCurrentAcqDevice) X(OpenDevice) X(CloseDevice)             \
    X(ReadDevice) X(AcquireStart) X(AcquireStop) X(AcqDeviceQuery) X(AcqDeviceSet) X(GetLastAcqError)         \
    X(GetNumInputDevices) X(GetFirstInputDeviceName) X(GetNextInputDeviceName) X(GetInputDeviceId)            \
    X(SetCurrentInputDevice) X(GetCurrentInputDevice) X(AcqInputDeviceQuery) X(AcqInputDeviceSet)             \
    X(GetNumInputModes) X(GetFirstInputModeName) X(GetNextInputModeName) X(GetInputModeId)                    \
    X(SetCurrentInputMode) X(GetCurrentInputMode) X(AcqInputModeQuery) X(AcqInputModeSet)

// The 5 exports of the live-display library.
#define KELM_LIVE_DISPLAY_EXPORTS(X) \
    X(SetLDNFringes) X(SetLDPhaseRes) X(SetLDKelmScale) X(SetLDMinArea) X(RunLDCommand)

#define KELM_ACQ_EXPORT_SLOT(name) decltype(&::name) name;
struct PxAcqDll {
    KELM_PXACQ_EXPORTS(KELM_ACQ_EXPORT_SLOT)
};
struct LiveDisplayDll {
    KELM_LIVE_DISPLAY_EXPORTS(KELM_ACQ_EXPORT_SLOT)
};
#undef KELM_ACQ_EXPORT_SLOT

// Loads and initialises "PxAcq.dll" with the set-up file `ini_name` (may be
// absent). ERR_ACQ_MISSING_DLL, ERR_ACQ_INVALID_DLL (an export missing),
// ERR_ACQ_INIT_DEV, ERR_UNKNOWN (no frame-copy event); every failure leaves
// the library unloaded. A live-display library that cannot be bound does
// not fail the open.
int32_t acq_mgropen(const char* ini_name);

// Releases "PxAcq.dll" (FreeDeviceResources(record) first) and the
// frame-copy event. With a record: releases the acquisition lock through
// the registered hook and clears the record's acquisition-open flag.
void acq_mgrclose(SystemInfo* record);

// Reports the acquisition library's last error ("Acq Error: " time-stamped,
// then its text) and returns its error code; 0, printing nothing, when it
// reports none or is not loaded.
int32_t acq_error();

// Binds the live-display library named in "PxAcq.ini". 0 or
// ERR_ACQ_INVALID_DLL (exports found stay bound until px_ld_free).
int32_t px_ld_init();
// Releases the live-display library and clears its pointers.
void px_ld_free();

// The bound exports; null when "PxAcq.dll" is not loaded (or, for the live
// display, not completely bound).
const PxAcqDll* acq_dll();
const LiveDisplayDll* acq_live_display();
// The frame-copy event (automatic reset, created set); null when closed.
plat::Event* acq_copy_event();
// The last frame-rate selection written to an instrument board; -1 when
// forgotten (acq_mgropen forgets it).
int32_t& acq_last_rate_select();

// Hook through which acq_mgrclose releases the acquisition lock of a
// record; the acquisition manager registers it when it takes the lock.
// Until one is registered nothing is released.
using acq_lock_release_fn = void (*)(SystemInfo* record);
void acq_set_lock_release(acq_lock_release_fn release);

namespace kelm::acquisition {

// Where "PxAcq.ini" is looked up: in $SystemRoot when it is set, else in
// the configuration directory; empty when neither is known.
std::string pxacq_ini_path();

}  // namespace kelm::acquisition
