#include "calibration/sb_release.h"

#include <array>
#include <memory>
#include <mutex>

#include "calibration/cal_subrecords_alloc.h"
#include "platform/descriptor.h"

namespace {

struct Hooks {
    std::mutex lock;
    std::array<sb_release_hook, kSbMaxReleaseHooks> list{};
    int count = 0;
};

Hooks& hooks() {
    static auto* const all = new Hooks;  // lives as long as the process
    return *all;
}

// The hooks as they are now; a hook may itself register another.
int copy_hooks(std::array<sb_release_hook, kSbMaxReleaseHooks>& out) {
    Hooks& h = hooks();
    std::lock_guard guard(h.lock);
    out = h.list;
    return h.count;
}

void release_owned(SystemInfo& si) {
    sb_discard_pifoc_info(si);
    sb_discard_pid_vals(si);
    sb_discard_enc_zoom(si);
    sb_discard_dyn_wave_gen(si);
    sb_discard_ftp_info(si);
    sb_discard_can_info(si);
    bad_pixel_table_release(si.badPixelTable);
    if (si.ramps.releaseSet != nullptr) si.ramps.releaseSet(si.ramps);
    if (si.calFd > 0) plat::close_descriptor(si.calFd);
}

}  // namespace

bool sb_add_release_hook(sb_release_hook hook) {
    if (hook == nullptr) return false;
    Hooks& h = hooks();
    std::lock_guard guard(h.lock);
    for (int i = 0; i < h.count; ++i) {
        if (h.list[static_cast<size_t>(i)] == hook) return true;
    }
    if (h.count == kSbMaxReleaseHooks) return false;
    h.list[static_cast<size_t>(h.count++)] = hook;
    return true;
}

void sb_release(SystemInfo* si) {
    if (si == nullptr) return;
    std::array<sb_release_hook, kSbMaxReleaseHooks> list;
    const int count = copy_hooks(list);
    for (int i = 0; i < count; ++i) list[static_cast<size_t>(i)](*si);
    release_owned(*si);
    // The record is trivially destructible: a new one in its place is the
    // start-up state (zero, handles closed).
    std::destroy_at(si);
    std::construct_at(si);
}
