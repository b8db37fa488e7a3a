// The automatic light control's thread: takes frames through the acquisition
// manager, applies the control law and drives the ND wheel.
#include <algorithm>
#include <mutex>
#include <new>
#include <span>
#include <vector>

#include "acquisition/frame_buffer.h"
#include "acquisition/manager/frame_grabber.h"
#include "calibration/slot_lock.h"
#include "calibration/system_info.h"
#include "can/can_node_ops.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "light/agc_law.h"
#include "light/can_agc.h"
#include "light/can_agc_state.h"
#include "light/llc.h"
#include "light/llc_channel.h"

namespace {

using namespace kelm::light;

constexpr const char* kOp = "can_agc_thread_func";
// Ten failures in a row end the thread, and each successful cycle sets the count back to 0.
constexpr int32_t kFailuresToEnd = 10;
// The number of good frames discarded after each wheel move before K is measured again.
constexpr int32_t kSkipAfterMove = 2;
constexpr uint32_t kInBandPauseMs = 100;

// The frame the thread works on, fixed at its start.
struct FrameShape {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytes = 1;  // per pixel: 1, else 2
    int32_t bits = 0;   // modeBits of grabMode
};

// Copied under the slot lock; ERR_INVALID_PARAM for a size or depth that
// no frame can have.
int32_t frame_shape(const SystemInfo& si, FrameShape& shape) {
    std::lock_guard guard(sb_slot_lock(si));
    const AcqState& a = si.acq;
    const bool live = a.grabbing != 0;
    // Live viewing uses the live size, otherwise the grab size, each divided by `under`: a width
    // of 1024 with `under` 2 gives a 512-pixel row.
    const int32_t under = live ? a.liveUnder : a.grabUnder;
    const int32_t width = live ? a.liveWidth : a.grabWidth;
    const int32_t height = live ? a.liveHeight : a.grabHeight;
    // `under` is tested before the division, and grabMode before it indexes modeBytes and
    // modeBits.
    if (under == 0 || width <= 0 || height <= 0 || a.grabMode >= kAcqMaxModes) return ERR_INVALID_PARAM;
    shape.width = width / under;
    shape.height = height / under;
    shape.bytes = a.modeBytes[a.grabMode] == 1 ? 1 : 2;
    shape.bits = a.modeBits[a.grabMode];
    // Limiting bits to 1..16 keeps the histogram at 2 to 65536 counters.
    if (shape.width <= 0 || shape.height <= 0 || shape.bits < 1 || shape.bits > 16) return ERR_INVALID_PARAM;
    return NO_ERROR;
}

// What a cycle reads of the slot, copied at its top.
struct CycleView {
    bool live = false;
    double rate = 0;
    double target = 0;
};

CycleView cycle_view(const SystemInfo& si) {
    CycleView v;
    // Example: target 127 gives (127 + 1) / 256 = 0.5.
    v.target = (llc_channel(si).target + 1) / 256.0;
    std::lock_guard guard(sb_slot_lock(si));
    v.live = si.acq.grabbing != 0;
    v.rate = si.acq.grabRate;
    return v;
}

int32_t take_frame(SystemInfo* si, bool live, frame_buffer& store) {
    // Live viewing copies the frame the acquisition already holds; otherwise one frame is grabbed
    // and then copied.
    if (live) {
        const int32_t rc = fg_copy_fb(si, &store);
        if (rc != NO_ERROR) msg_stamped("%s: Error copying frame: %s\n", kOp, err_name(rc));
        return rc;
    }
    if (const int32_t rc = fg_grab(si, 1, 1); rc != NO_ERROR) {
        msg_stamped("%s: Error grabbing frame: %s\n", kOp, err_name(rc));
        return rc;
    }
    const int32_t rc = fg_copy_frame(si, &store, 0, 0);
    if (rc != NO_ERROR) msg_stamped("%s: Error copying frame: %s\n", kOp, err_name(rc));
    return rc;
}

// The histogram of the frame's window, row by row of the stored layout.
void count_frame(const frame_buffer& store, const FrameShape& shape, std::span<uint32_t> histogram) {
    std::fill(histogram.begin(), histogram.end(), 0u);
    // Rows step by the stored width, but only the shape's width is counted, so padding past the
    // window stays out of the histogram.
    const size_t stride = static_cast<size_t>(store.stored.width) * static_cast<size_t>(shape.bytes);
    const size_t used = static_cast<size_t>(shape.width) * static_cast<size_t>(shape.bytes);
    const size_t rows = static_cast<size_t>(shape.height);
    // A missing matrix, or a layout larger than the block, leaves the histogram all zero, which
    // makes K 0.
    if (store.matrix == nullptr || used > stride || stride * rows > static_cast<size_t>(store.blocksize)) return;
    for (size_t y = 0; y < rows; ++y)
        agc_count(std::span<const uint8_t>(store.matrix + y * stride, used), shape.bytes, histogram);
}

// Releases the frame store on every way out.
struct StoreGuard {
    frame_buffer store{};
    StoreGuard() { fb_init(&store); }
    ~StoreGuard() { fb_free(&store); }
    StoreGuard(const StoreGuard&) = delete;
    StoreGuard& operator=(const StoreGuard&) = delete;
};

int32_t run(SystemInfo* si, AgcState& s) {
    if (!s.stopEventExists.load()) {
        msg_stamped("%s: can_agc_stop_event = NULL\n", kOp);
        return ERR_INTERNAL_TQ;
    }
    FrameShape shape;
    // Declared before fb_alloc so that every return below frees the store.
    StoreGuard frame;
    int32_t rc = frame_shape(*si, shape);
    if (rc == NO_ERROR) {
        const matrix_window window{0, 0, static_cast<int16_t>(shape.width), static_cast<int16_t>(shape.height)};
        rc = fb_alloc(&frame.store, &window, 1, shape.bytes, shape.bits);
    }
    if (rc != NO_ERROR) {
        msg_stamped("%s: Error allocating frame buffer: %s\n", kOp, err_name(rc));
        return rc;
    }
    std::vector<uint32_t> histogram;
    try {
        // One counter per possible value, so 12 bits give 4096 counters.
        histogram.resize(size_t{1} << shape.bits);
    } catch (const std::bad_alloc&) {
        msg_stamped("%s: Error allocating histogram: %s\n", kOp, err_name(ERR_NO_MEM));
        return ERR_NO_MEM;
    }
    uint16_t level = 0;
    if (rc = can_read_ndw_llcLevel(si, &level, true); rc != NO_ERROR) {
        msg_stamped("%s: Error reading ND wheel light level: %s\n", kOp, err_name(rc));
        return rc;
    }
    // Starting from the wheel's current level means a write happens only once a step reaches a
    // different whole level.
    AgcLoop loop{static_cast<double>(level), level, 0, 0};
    int32_t failures = 0;
    int32_t skip = 0;
    // Keeps the latest error in rc and returns true on the tenth consecutive failure.
    const auto failed = [&](int32_t err) {
        rc = err;
        return ++failures >= kFailuresToEnd;
    };
    while (!s.stop.is_set()) {
        const CycleView view = cycle_view(*si);
        if (const int32_t err = take_frame(si, view.live, frame.store); err != NO_ERROR) {
            // A lost frame also discards the next good frame, unless a skip is already pending.
            if (err == ERR_LOST_FRAME && skip == 0) skip = 1;
            if (failed(err)) return rc;
            continue;
        }
        // A stop set while the frame was being taken ends the loop before the frame is used.
        if (s.stop.is_set()) break;
        if (skip > 0) {
            --skip;
            // Discarding a frame pauses for about one frame period on the stop event, for example
            // 40 ms at 25 frames per second, and a stop cuts the pause short.
            if (view.live && view.rate > 0) s.stop.wait(static_cast<uint32_t>(1000.0 / view.rate));
            failures = 0;
            continue;
        }
        count_frame(frame.store, shape, histogram);
        const AgcStep step = agc_step(loop, agc_brightness(histogram), static_cast<int32_t>(histogram.size()),
                                      view.target);
        if (step.write) {
            if (const int32_t err = can_write_ndw_llcLevel(si, step.level, true); err != NO_ERROR) {
                msg_stamped("%s: Error setting NDW: %s\n", kOp, err_name(err));
                if (failed(err)) return rc;
                continue;
            }
            if (const int32_t err = ac_llc_wait(si); err != NO_ERROR) {
                msg_stamped("%s: Error waiting for LLC: %s\n", kOp, err_name(err));
                if (failed(err)) return rc;
                continue;
            }
            // The wheel has been written and waited for, so the next two good frames are skipped.
            skip = kSkipAfterMove;
            failures = 0;
            continue;
        }
        // No write was needed, so the thread pauses 100 ms, cut short by a stop, and then the
        // correction count restarts.
        s.stop.wait(kInBandPauseMs);
        agc_settled(loop);
        failures = 0;
    }
    // Stopped from outside: not an error of the thread, so the mode stays
    // for a suspension to remember.
    return NO_ERROR;
}

}  // namespace

int32_t can_agc_thread_func(SystemInfo* si) {
    AgcState& s = agc_state();
    // A null record fails without touching the hardware. Any error clears the active mode, but
    // hasThread stays set until a control operation joins the thread.
    const int32_t rc = si != nullptr ? run(si, s) : ERR_SYS_INFO_NOT_AVAIL;
    if (rc != NO_ERROR) s.activeMode.store(0);
    return rc;
}
