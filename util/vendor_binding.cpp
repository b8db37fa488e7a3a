/*
 * Supplies the common messages for a missing vendor library or export, and the counter that lets a
 * library be unloaded only once no call is inside it. VendorCalls guards in_flight_ and open_ with
 * one mutex. enter and leave bracket each call, and close blocks on idle_ until the count reaches
 * zero.
 */
#include "util/vendor_binding.h"

#include "errors/msg.h"
#include "platform/clock.h"

namespace kelm {

void vendor_say_nothing(const char*, const plat::LoadError&) {}
void vendor_say_nothing(const char*, const char*, const plat::LoadError&) {}

void vendor_report_library(const VendorMessages& messages, const char* library, const plat::LoadError& error) {
    // A binding's own handler replaces the common format entirely.
    if (messages.library_missing != nullptr) return messages.library_missing(library, error);
    gl_msg_print("%s: cannot load \"%s\": error %d: %s\n", messages.tag, library, error.number, error.text.c_str());
}

void vendor_report_export(const VendorMessages& messages, const char* library, const char* name,
                          const plat::LoadError& error) {
    if (messages.export_missing != nullptr) return messages.export_missing(library, name, error);
    gl_msg_print("%s: export %s missing from \"%s\": %s\n", messages.tag, name, library, error.text.c_str());
}

bool VendorCalls::enter() {
    std::lock_guard guard(mutex_);
    if (!open_) return false;
    ++in_flight_;
    return true;
}

void VendorCalls::leave() {
    std::lock_guard guard(mutex_);
    // The last call to leave wakes any close waiting for zero.
    if (--in_flight_ == 0) idle_.notify_all();
}

void VendorCalls::open() {
    std::lock_guard guard(mutex_);
    open_ = true;
}

void VendorCalls::close() {
    std::unique_lock guard(mutex_);
    // Cleared first, so enter refuses new calls while close waits.
    open_ = false;
    if (in_flight_ == 0) return;
    // The calls we wait for may be blocked in the vendor's library.
    plat::ExternalWait waiting;
    // The wait releases the mutex while blocked, so calls in flight can take it in leave.
    idle_.wait(guard, [this] { return in_flight_ == 0; });
}

bool VendorCalls::is_open() const {
    std::lock_guard guard(mutex_);
    return open_;
}

}  // namespace kelm
