// What every operation of the acquisition manager shares: figures asked of
// the bound grabber library, the error code of a failed call, and the
// slot's acquisition fields, which are read and written under the slot's
// lock only (never held across a call into the grabber library).
#pragma once

#include <cstdint>
#include <mutex>

#include "acquisition/acq_dll.h"
#include "acquisition/manager/mode_figures.h"
#include "errors/err_codes.h"
#include "calibration/slot_lock.h"
#include "calibration/system_info.h"

namespace kelm::acquisition {

Figure device_query(const AcqDllUse& dll, const char* name);
Figure input_query(const AcqDllUse& dll, const char* name);
Figure mode_query(const AcqDllUse& dll, const char* name);
// Sets a device parameter to a number; true on success.
bool device_set(const AcqDllUse& dll, const char* name, double value);

// The code of a failed library call: acq_error()'s, else `fallback`.
int32_t failure_code(int32_t fallback = ERR_INVALID_PARAM);

// A copy of the slot's acquisition fields.
inline AcqState fields_of(const SystemInfo* si) {
    std::lock_guard held(sb_slot_lock(*si));
    return si->acq;
}

// Changes the slot's acquisition fields under its lock.
template <class Change>
void update_fields(SystemInfo* si, Change change) {
    std::lock_guard held(sb_slot_lock(*si));
    change(si->acq);
}

// The acquisition device whose inputs hold `camera`; 0 when none does.
int32_t device_holding(const AcqState& a, int32_t camera);

// Prints "<operation>: <error name>" (time-stamped) and returns `code`.
int32_t report_failure(const char* operation, int32_t code);

}  // namespace kelm::acquisition
