#include "calibration/slot_lock.h"

#include <functional>

std::mutex& sb_slot_lock(const SystemInfo& si) {
    // Never destroyed: a background thread may still take a lock while the
    // process ends.
    static auto* const locks = new std::mutex[kSysInfoSlots + 1];
    const std::less<const SystemInfo*> before;
    const SystemInfo* first = &gl_sys_info[0];
    const SystemInfo* end = first + kSysInfoSlots;
    if (!before(&si, first) && before(&si, end)) return locks[&si - first];
    return locks[kSysInfoSlots];
}
