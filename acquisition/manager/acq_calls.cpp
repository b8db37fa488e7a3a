/*
 * Wraps the grabber library's query and set exports for the manager's operations: the three query
 * helpers share `ask`, which turns a non-zero return into a figure and anything else into an empty
 * one. failure_code and report_failure turn a failed call into an error code.
 */
#include "acquisition/manager/acq_calls.h"

#include <algorithm>

#include "acquisition/acq_library.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"

namespace kelm::acquisition {

namespace {

template <class Query>
Figure ask(Query query, const char* name) {
    double value = 0;
    // The value is returned only when the query reports success.
    return query(name, &value) != 0 ? Figure(value) : std::nullopt;
}

}  // namespace

Figure device_query(const AcqDllUse& dll, const char* name) { return ask(dll->AcqDeviceQuery, name); }
Figure input_query(const AcqDllUse& dll, const char* name) { return ask(dll->AcqInputDeviceQuery, name); }
Figure mode_query(const AcqDllUse& dll, const char* name) { return ask(dll->AcqInputModeQuery, name); }

bool device_set(const AcqDllUse& dll, const char* name, double value) {
    return dll->AcqDeviceSet(name, &value) != 0;
}

int32_t failure_code(int32_t fallback) {
    // acq_error itself prints the library's error, so the fallback is returned without a message.
    const int32_t code = acq_error();
    return code != NO_ERROR ? code : fallback;
}

int32_t device_holding(const AcqState& a, int32_t camera) {
    // Camera 0 marks empty entries in cameraIds, so it must never match them.
    if (camera == 0) return 0;
    // Clamped so that an acqDevCount above kAcqMaxDevices cannot index past acqDevIds.
    for (int32_t d = 0; d < std::min(a.acqDevCount, kAcqMaxDevices); ++d)
        for (int32_t i = 0; i < kAcqMaxInputs; ++i)
            if (a.cameraIds[d][i] == camera) return a.acqDevIds[d];
    return 0;
}

int32_t report_failure(const char* operation, int32_t code) {
    msg_stamped("%s: %s\n", operation, err_name(code));
    return code;
}

}  // namespace kelm::acquisition
