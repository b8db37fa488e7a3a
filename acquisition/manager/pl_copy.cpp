// Copying grabbed frames into a frame store. Each copy builds its own read
// block, so the light control's copies and the application's never mix.
#include <algorithm>
#include <cstdint>

#include "acquisition/frame_buffer.h"
#include "acquisition/manager/acq_calls.h"
#include "acquisition/manager/acq_manager.h"
#include "acquisition/manager/command_blocks.h"
#include "calibration/cal_names.h"
#include "can/can_dll.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/event.h"
#include "platform/sync.h"
#include "util/vendor_binding.h"

using namespace kelm::acquisition;

namespace {

constexpr uint32_t kCopyTimeoutMs = 1000;

// Bytes per pixel the grabber writes in the open mode.
int32_t open_mode_bytes(const SystemInfo* si) {
    const AcqState a = fields_of(si);
    for (int32_t i = 0; i < kAcqMaxModes && i < a.primaryModeCount; ++i)
        if (a.primaryModeIds[i] == a.openModeId && a.openModeId != 0) return a.modeBytes[i];
    // The secondary camera's mode has no recorded figures: ask the grabber.
    const AcqDllUse dll;
    const Figure bits = dll ? mode_query(dll, "DATA RESOLUTION") : std::nullopt;
    return bits && *bits > 8 ? static_cast<int32_t>((*bits + 7) / 8) : 1;
}

// A store the grabber can write into: data, a stored window, and room for
// the open mode's pixels.
bool store_usable(const SystemInfo* si, const frame_buffer* store) {
    return store != nullptr && store->matrix != nullptr && store->stored.width > 0 && store->stored.height > 0 &&
           store->elem_size >= open_mode_bytes(si);
}

// After a time-out the CAN bridge may have dropped its configuration: it is
// read again, and what it says does not change the copy's result.
void reread_bridge_configuration(const SystemInfo* si) {
    if (si->instrBdType != CAL_BOARD_CAN) return;
    const CanDll* can = can_dll();
    if (can == nullptr) return;
    uint8_t nodeId = 0;
    uint32_t bitRate = 0;
    kelm::vendor_blocking_call(can->CAN_GetBridgeConfiguration, &nodeId, &bitRate);
}

int32_t read_into(const SystemInfo* si, const char* op, frame_buffer* store, int32_t mode, int32_t frame,
                  uint32_t timeout_ms) {
    if (!store_usable(si, store)) return ERR_INVALID_PARAM;
    PxAcqReadBlock block = store_read_block(mode, frame, static_cast<int32_t>(timeout_ms), *store);
    int32_t code = NO_ERROR;
    {
        const AcqDllUse dll;
        if (!dll) return ERR_ACQ_DEVICE_CLOSE;
        if (acq_read_device(dll, &block) != 0) return NO_ERROR;
        msg_stamped("%s: error reading device\n", op);
        code = failure_code(ERR_ACQ_READ);
    }
    if (code == ERR_ACQ_TIMEOUT) reread_bridge_configuration(si);
    return code;
}

// Sets the frame-copy event again however the copy ends.
struct CopyTurn {
    plat::Event* event;
    ~CopyTurn() { event->set(); }
};

}  // namespace

int32_t pl_copy_fb(SystemInfo* si, frame_buffer* store) {
    constexpr const char* op = "pl_copy_fb";
    if (store == nullptr) return ERR_INVALID_PARAM;
    plat::Event* event = acq_copy_event();
    if (event == nullptr) return ERR_ACQ_DEVICE_CLOSE;
    if (event->wait(plat::WAIT_FOREVER) != plat::WaitResult::signalled) return ERR_UNKNOWN;
    const CopyTurn turn{event};
    if (store->n_buckets >= 2) {
        msg_stamped("%s: only one frame copy allowed\n", op);
        return ERR_PARAM_OUT_OF_RANGE;
    }
    return read_into(si, op, store, PXACQ_READ_BUFFER, 0, kCopyTimeoutMs);
}

int32_t pl_copy_frame(SystemInfo* si, frame_buffer* store, int32_t frame, int32_t seconds) {
    constexpr const char* op = "pl_copy_frame";
    if (frame < -1) {
        msg_stamped("%s: invalid frame number = %d\n", op, frame);
        return ERR_PARAM_OUT_OF_RANGE;
    }
    // Seconds beyond what 32 bits of milliseconds hold wait as long as they can.
    const int64_t ms = seconds <= 0 ? 0 : std::min<int64_t>(int64_t{seconds} * 1000, INT32_MAX);
    return frame == -1 ? read_into(si, op, store, PXACQ_READ_BUFFER, 0, static_cast<uint32_t>(ms))
                       : read_into(si, op, store, PXACQ_READ_FRAME, frame, static_cast<uint32_t>(ms));
}
