// The enumeration steps of the start-up: devices, their cameras, and the
// modes of the primary camera (and the secondary camera's first mode).
#include <algorithm>
#include <array>

#include "acquisition/manager/acq_calls.h"
#include "acquisition/manager/acq_manager.h"
#include "errors/err_codes.h"
#include "errors/msg.h"

using namespace kelm::acquisition;

namespace {

// Prints a stamped "<operation>: <what>" line and returns `code`.
int32_t fail(const char* operation, const char* what, int32_t code) {
    msg_stamped("%s: %s\n", operation, what);
    return code;
}

// Used when no AcqDllUse could be had, because the library is not open or is closing.
int32_t no_library(const char* operation, int32_t code) { return fail(operation, "DLL handle invalid", code); }

// The first or next name of an enumeration.
template <class First, class Next>
PxAcqName nth_name(int32_t i, First first, Next next) {
    // The index only chooses between the first call (0) and the next call (any other value), so
    // callers must go 0, 1, 2 and so on without skipping.
    return i == 0 ? first() : next();
}

using ModeIds = std::array<int32_t, kAcqMaxModes>;

// Modes are gathered here before anything is written to the slot. fields and ids are parallel, and
// only the first count entries are filled.
struct PrimaryModes {
    ModeFields fields[kAcqMaxModes];
    ModeIds ids{};
    int32_t count = 0;
};

// Selects device and camera for the mode steps.
int32_t select_camera(const AcqDllUse& dll, int32_t device, int32_t camera) {
    // The messages carry acq_getinputmodes's name, since that operation alone uses these steps.
    constexpr const char* op = "acq_getinputmodes";
    if (dll->SetCurrentAcqDevice(device) == 0)
        return fail(op, "Cannot select the current acquisition device", ERR_ACQ_INVALID_DEVICE);
    if (dll->SetCurrentInputDevice(camera) == 0)
        return fail(op, "Cannot set selected input device", ERR_ACQ_INVALID_DEVICE);
    return NO_ERROR;
}

// The camera's mode count, 1 to 7.
int32_t mode_count(const AcqDllUse& dll, int32_t* count) {
    constexpr const char* op = "acq_getinputmodes";
    *count = dll->GetNumInputModes();
    if (*count <= 0) return fail(op, "No valid input modes", ERR_ACQ_INVALID_DEVICE);
    if (*count > kAcqMaxModes) return fail(op, "Number of input modes exceeds maximum", ERR_ACQ_INVALID_DEVICE);
    return NO_ERROR;
}

// Selects the mode of `name`; its identifier in `id`.
int32_t select_mode(const AcqDllUse& dll, PxAcqName name, int32_t* id) {
    constexpr const char* op = "acq_getinputmodes";
    *id = dll->GetInputModeId(name);
    // An id of 0 means the library found no mode of that name.
    if (*id == 0) return fail(op, "Cannot obtain mode ID", ERR_ACQ_INVALID_DEVICE);
    if (dll->SetCurrentInputMode(*id) == 0) return fail(op, "Cannot set selected input mode", ERR_ACQ_INVALID_DEVICE);
    return NO_ERROR;
}

int32_t primary_modes(const AcqDllUse& dll, PrimaryModes* modes) {
    int32_t count = 0;
    if (const int32_t rc = mode_count(dll, &count); rc != NO_ERROR) return rc;
    for (int32_t i = 0; i < count; ++i) {
        const PxAcqName name = nth_name(i, dll->GetFirstInputModeName, dll->GetNextInputModeName);
        // A null name still used up one next call, so later modes keep their order and count stays
        // below the reported number.
        if (name == nullptr) continue;  // only named modes count
        int32_t id = 0;
        if (const int32_t rc = select_mode(dll, name, &id); rc != NO_ERROR) return rc;
        // The figures are written straight into the next free entry. count stays below the
        // reported count, which is at most kAcqMaxModes, so the index is in range.
        const int32_t rc = mode_fields([&](const char* figure) { return mode_query(dll, figure); },
                                       &modes->fields[modes->count]);
        if (rc != NO_ERROR) return fail("acq_getinputmodes", "mode figures out of range", rc);
        // The id goes to the same index as its figures, and count then moves on.
        modes->ids[static_cast<size_t>(modes->count++)] = id;
    }
    // A camera without one usable mode cannot be set up.
    if (modes->count == 0) return fail("acq_getinputmodes", "No valid input modes", ERR_ACQ_INVALID_DEVICE);
    return NO_ERROR;
}

}  // namespace

int32_t acq_getdevices(SystemInfo* si) {
    constexpr const char* op = "acq_getdevices";
    // Cleared first, so any failure below leaves the slot with no devices recorded.
    update_fields(si, [](AcqState& a) {
        a.curAcqDevId = 0;
        a.acqDevCount = 0;
        std::fill(std::begin(a.acqDevIds), std::end(a.acqDevIds), 0);
    });
    const AcqDllUse dll;
    if (!dll) return no_library(op, ERR_ACQ_INIT_DEV);
    // Devices beyond kAcqMaxDevices are not enumerated. A count below 1 fails without a message.
    const int32_t count = std::min(dll->GetNumAcqDevices(), kAcqMaxDevices);
    if (count < 1) return ERR_ACQ_INIT_DEV;
    int32_t ids[kAcqMaxDevices] = {};
    for (int32_t d = 0; d < count; ++d) {
        const PxAcqName name = nth_name(d, dll->GetFirstAcqDeviceName, dll->GetNextAcqDeviceName);
        if (name == nullptr) return fail(op, "specified device does not exist", ERR_ACQ_INIT_DEV);
        ids[d] = dll->GetAcqDeviceId(name);
        if (ids[d] == 0) return fail(op, "cannot retrieve specified device ID", ERR_ACQ_INIT_DEV);
    }
    // Written in one locked update, with the first device made current.
    update_fields(si, [&](AcqState& a) {
        std::copy(std::begin(ids), std::end(ids), a.acqDevIds);
        a.curAcqDevId = ids[0];
        a.acqDevCount = count;
    });
    return NO_ERROR;
}

int32_t acq_getinputdev(SystemInfo* si) {
    constexpr const char* op = "acq_getinputdev";
    update_fields(si, [](AcqState& a) {
        std::fill(&a.cameraIds[0][0], &a.cameraIds[0][0] + kAcqMaxDevices * kAcqMaxInputs, 0);
        a.primaryCameraId = a.secondaryCameraId = a.cameraCount = 0;
    });
    // Read after the clearing. It relies on acqDevCount and acqDevIds from acq_getdevices, which
    // must run first.
    const AcqState a = fields_of(si);
    if (a.acqDevCount < 1) return ERR_ACQ_INIT_DEV;
    const AcqDllUse dll;
    if (!dll) return no_library(op, ERR_ACQ_INIT_DEV);
    int32_t ids[kAcqMaxDevices][kAcqMaxInputs] = {};
    const int32_t devices = std::min(a.acqDevCount, kAcqMaxDevices);
    for (int32_t d = 0; d < devices; ++d) {
        // The device is made current before its inputs are enumerated.
        if (dll->SetCurrentAcqDevice(a.acqDevIds[d]) == 0)
            return fail(op, "cannot set selected acquisition device", ERR_ACQ_INVALID_DEVICE);
        const int32_t inputs = dll->GetNumInputDevices();
        if (inputs < 1) return fail(op, "no valid input devices", ERR_ACQ_INVALID_DEVICE);
        // Inputs beyond kAcqMaxInputs are not enumerated.
        for (int32_t i = 0; i < std::min(inputs, kAcqMaxInputs); ++i) {
            const PxAcqName name = nth_name(i, dll->GetFirstInputDeviceName, dll->GetNextInputDeviceName);
            if (name == nullptr) continue;  // a nameless input keeps 0
            ids[d][i] = dll->GetInputDeviceId(name);
            if (ids[d][i] == 0) return fail(op, "cannot set selected input device", ERR_ACQ_INVALID_DEVICE);
        }
    }
    // Input by input across the devices: first inputs of every device, then second inputs...
    int32_t found[2] = {};
    int32_t count = 0;
    // For example, if device 1 has inputs A and B and device 2 has input C, the order is A, C, B.
    // That gives primary A, secondary C and a count of 3.
    for (int32_t i = 0; i < kAcqMaxInputs; ++i)
        for (int32_t d = 0; d < devices; ++d) {
            if (ids[d][i] == 0) continue;
            // Only the first two cameras are kept, but every camera is counted.
            if (count < 2) found[count] = ids[d][i];
            ++count;
        }
    update_fields(si, [&](AcqState& f) {
        std::copy(&ids[0][0], &ids[0][0] + kAcqMaxDevices * kAcqMaxInputs, &f.cameraIds[0][0]);
        f.primaryCameraId = found[0];
        f.secondaryCameraId = found[1];
        f.cameraCount = count;
    });
    return NO_ERROR;
}

int32_t acq_getinputmodes(SystemInfo* si) {
    constexpr const char* op = "acq_getinputmodes";
    update_fields(si, [](AcqState& a) {
        for (int32_t m = 0; m < kAcqMaxModes; ++m) {
            a.modeRate[m] = 0;
            a.modeWidth[m] = a.modeHeight[m] = 0;
            a.modeIntegration[m] = a.modeBytes[m] = a.modeBits[m] = 0;
            a.primaryModeIds[m] = 0;
        }
        a.primaryModeCount = a.secondaryModeCount = 0;
        a.secondaryModeId = 0;
    });
    const AcqState a = fields_of(si);
    // Relies on acq_getinputdev having found a primary camera.
    if (a.primaryCameraId == 0) return ERR_ACQ_INIT_DEV;
    const AcqDllUse dll;
    if (!dll) return no_library(op, ERR_ACQ_INIT_DEV);
    // The device that holds the primary camera: not the first one when that
    // one's first inputs are nameless.
    if (const int32_t rc = select_camera(dll, device_holding(a, a.primaryCameraId), a.primaryCameraId); rc != NO_ERROR)
        return rc;
    PrimaryModes modes;
    if (const int32_t rc = primary_modes(dll, &modes); rc != NO_ERROR) return rc;

    int32_t secondaryMode = 0;
    if (a.secondaryCameraId != 0) {
        // The device that holds the secondary camera, wherever it is.
        const int32_t device = device_holding(a, a.secondaryCameraId);
        // After this the library's current device, input and mode belong to the secondary camera,
        // not the primary.
        if (const int32_t rc = select_camera(dll, device, a.secondaryCameraId); rc != NO_ERROR) return rc;
        int32_t count = 0;
        // For the secondary camera the count is only checked for range; only its first mode is
        // selected.
        if (const int32_t rc = mode_count(dll, &count); rc != NO_ERROR) return rc;
        // A nameless first mode leaves secondaryMode at 0, so secondaryModeCount is recorded as 0.
        if (const PxAcqName name = dll->GetFirstInputModeName(); name != nullptr) {
            if (const int32_t rc = select_mode(dll, name, &secondaryMode); rc != NO_ERROR) return rc;
        }
    }
    const int32_t buffers = count_field(device_query(dll, "GRAB DATA BUFFERS"), 32);
    update_fields(si, [&](AcqState& f) {
        for (int32_t m = 0; m < modes.count; ++m) {
            const ModeFields& mf = modes.fields[m];
            f.modeRate[m] = mf.rate;
            f.modeWidth[m] = mf.width;
            f.modeHeight[m] = mf.height;
            f.modeIntegration[m] = mf.integration;
            f.modeBytes[m] = mf.bytes;
            f.modeBits[m] = mf.bits;
            f.primaryModeIds[m] = modes.ids[static_cast<size_t>(m)];
        }
        f.primaryModeCount = modes.count;
        f.secondaryModeId = secondaryMode;
        f.secondaryModeCount = secondaryMode != 0 ? 1 : 0;
        // primary_modes guarantees at least one mode, so count - 1 is never negative.
        f.lastModeIndex = static_cast<uint8_t>(modes.count - 1);
        f.grabBuffers = buffers;
    });
    return NO_ERROR;
}
