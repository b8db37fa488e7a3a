// The binding of the acquisition library "PxAcq.dll" and of the frame
// grabber's live-display library: loading, the library's environment and
// set-up file, its error numbers, and the frame-copy event. The binding is
// process-wide; the acquisition manager is its only user.
//
// Both libraries are unloaded by a close, so every call into them goes
// through an AcqDllUse: a close stops new uses, waits until the uses in
// flight end, and only then frees the library's resources and unloads it.
#pragma once

#include <cstdint>
#include <string>

#include "acquisition/acq_library.h"
#include "acquisition/live_display_api.h"
#include "acquisition/pxacq_api.h"

struct SystemInfo;
namespace plat {
class Event;
}

// One member per export, named as the export.
struct PxAcqDll {
    KELM_PXACQ_EXPORTS(KELM_VENDOR_MEMBER)
};
struct LiveDisplayDll {
    KELM_LIVE_DISPLAY_EXPORTS(KELM_VENDOR_MEMBER)
};

// Binds the live-display library named in "PxAcq.ini". 0 or
// ERR_ACQ_INVALID_DLL (exports found stay bound until px_ld_free).
int32_t px_ld_init();
// Releases the live-display library (after the uses in flight) and clears
// its pointers.
void px_ld_free();

// A use of the bound libraries, for as long as it lives. Empty while
// "PxAcq.dll" is not open or is closing.
class AcqDllUse {
public:
    AcqDllUse();
    ~AcqDllUse();
    AcqDllUse(const AcqDllUse&) = delete;
    AcqDllUse& operator=(const AcqDllUse&) = delete;

    explicit operator bool() const { return dll_ != nullptr; }
    const PxAcqDll* operator->() const { return dll_; }
    const PxAcqDll& operator*() const { return *dll_; }
    // The live-display exports; null when that library is not completely
    // bound.
    const LiveDisplayDll* live_display() const { return live_display_; }

private:
    const PxAcqDll* dll_ = nullptr;
    const LiveDisplayDll* live_display_ = nullptr;
};

// Reads frames through a use: ReadDevice waits up to the block's time-out
// for the grabber, so the thread counts as waiting outside the clock.
int32_t acq_read_device(const AcqDllUse& use, PxAcqReadBlock* block);

// The frame-copy event (automatic reset, set by each open); null while
// closed. It lives as long as the process: a thread waiting on it across a
// close keeps a valid event.
plat::Event* acq_copy_event();
// The last frame-rate selection written to an instrument board; -1 when
// forgotten (acq_mgropen forgets it).
int32_t& acq_last_rate_select();

namespace kelm::acquisition {

// Where "PxAcq.ini" is looked up: in $SystemRoot when it is set, else in
// the configuration directory; empty when neither is known.
std::string pxacq_ini_path();

}  // namespace kelm::acquisition
