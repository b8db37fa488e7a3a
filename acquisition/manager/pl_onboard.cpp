// Onboard processing on the grabber: its start, on a thread of its own or
// the caller's, and the reads of its results.
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

#include "acquisition/manager/acq_calls.h"
#include "acquisition/manager/acq_manager.h"
#include "acquisition/manager/acq_ownership.h"
#include "acquisition/manager/command_blocks.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "util/vendor_binding.h"

using namespace kelm::acquisition;

static_assert(sizeof(AcqResultBlock) == sizeof(PxAcqReadBlock));
static_assert(offsetof(AcqResultBlock, value) == offsetof(PxAcqReadBlock, timeout_ms));
static_assert(offsetof(AcqResultBlock, width) == offsetof(PxAcqReadBlock, width));
static_assert(offsetof(AcqResultBlock, destination) == offsetof(PxAcqReadBlock, destination));

namespace {

// The results of starts on threads, by handle, until they are waited for.
// Process-lifetime: the threads end after the callers may have gone.
struct OnboardResults {
    std::mutex lock;
    std::map<app_thread_t, std::shared_ptr<int32_t>> byHandle;
};

OnboardResults& onboard_results() {
    static OnboardResults& r = *new OnboardResults;
    return r;
}

// Starts onboard processing through `dll`, which the caller holds for the
// whole start, so a close of the library waits for it.
int32_t start_onboard(const AcqDllUse& dll, int32_t argument, const matrix_window& window) {
    PxAcqGrabBlock block = onboard_grab_block(argument, window);
    if (kelm::vendor_blocking_call(dll->AcquireStart, &block) != 0) return NO_ERROR;
    return failure_code();
}

PxAcqReadBlock vendor_block(const AcqResultBlock& b) {
    PxAcqReadBlock v{};
    v.mode = b.kind;
    v.zero = b.zero;
    v.frame = b.frame;
    v.timeout_ms = b.value;
    v.x = b.x;
    v.y = b.y;
    v.width = b.width;
    v.height = b.height;
    for (size_t i = 0; i < sizeof v.reserved; ++i) v.reserved[i] = b.reserved[i];
    v.one = b.one;
    v.zero2 = b.zero2;
    v.destination = b.destination;
    return v;
}

}  // namespace

int32_t pl_read_onboard_result(AcqResultBlock* block) {
    if (block == nullptr || block->kind < 5 || block->kind > 7) return ERR_INVALID_PARAM;
    PxAcqReadBlock v = vendor_block(*block);
    const AcqDllUse dll;
    if (!dll) return ERR_ACQ_DEVICE_CLOSE;
    if (acq_read_device(dll, &v) != 0) return NO_ERROR;
    msg_stamped("%s: error reading device\n", "pl_read_onboard_result");
    return failure_code(ERR_ACQ_READ);
}

int32_t pl_onboard_start(int32_t argument, const matrix_window* window, app_thread_t* thread) {
    if (onboard_capability() == 0 || window == nullptr) return ERR_INVALID_PARAM;
    if (thread == nullptr) {
        const AcqDllUse dll;
        if (!dll) return ERR_ACQ_DEVICE_CLOSE;
        return start_onboard(dll, argument, *window);
    }
    // The use is taken here and handed to the thread, so a close that
    // begins before the thread runs still waits for its start.
    auto dll = std::make_shared<AcqDllUse>();
    if (!*dll) return ERR_ACQ_DEVICE_CLOSE;
    auto result = std::make_shared<int32_t>(NO_ERROR);
    OnboardResults& r = onboard_results();
    // Held until the handle is recorded, so a wait cannot miss it.
    std::lock_guard held(r.lock);
    const int32_t rc = u_thread_open(
        [dll, result, argument, w = *window]() mutable {
            *result = start_onboard(*dll, argument, w);
            dll.reset();
        },
        thread);
    if (rc != NO_ERROR) return ERR_INVALID_PARAM;
    r.byHandle[*thread] = result;
    return NO_ERROR;
}

int32_t pl_onboard_wait(app_thread_t* thread, int32_t* result) {
    if (thread == nullptr || result == nullptr) return ERR_INVALID_PARAM;
    OnboardResults& r = onboard_results();
    std::shared_ptr<int32_t> outcome;
    {
        std::lock_guard held(r.lock);
        const auto it = r.byHandle.find(*thread);
        if (it == r.byHandle.end()) return ERR_INVALID_PARAM;
        outcome = it->second;
        r.byHandle.erase(it);
    }
    // The close joins the thread: its result is complete afterwards.
    if (u_thread_close(thread) != NO_ERROR) return ERR_INVALID_PARAM;
    *result = *outcome;
    return NO_ERROR;
}
