#include "motion/mc_backend.h"

#include <array>
#include <atomic>
#include <cctype>
#include <string_view>

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "motion/mc_info.h"
#include "platform/event.h"
#include "seriallink/sio.h"
#include "util/dev_table.h"

namespace {

struct Registration {
    std::atomic<const McOps*> ops{nullptr};
    std::atomic<mc_has_event_fn> has_event{nullptr};
    std::atomic<mc_read_axes_fn> read_axes{nullptr};
};

// Indexed by kind; entry 0 unused.
std::array<Registration, 4> g_backends;
std::atomic<mc_ccl_init_fn> g_ccl_init{nullptr};
std::atomic<mc_set_focus_zero_fn> g_set_focus_zero{nullptr};
std::atomic<const char*> g_fkey_labels{nullptr};

const char* kind_name(int32_t kind) {
    switch (kind) {
        case MC_KIND_NOVA: return "serial";
        case MC_KIND_PMAC: return "PMAC";
        case MC_KIND_PXX: return "motion wrapper library";
        default: return "unknown";
    }
}

bool starts_with_nocase(std::string_view word, std::string_view prefix) {
    if (word.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(word[i])) != prefix[i]) return false;
    }
    return true;
}

int32_t poll_serial(dev_handle_t handle, void*) { return sio_has_input(handle) ? 1 : 0; }

int32_t poll_data_event(dev_handle_t, void* context) {
    plat::Event* event = static_cast<McInfo*>(context)->dataEvent;
    if (event == nullptr || !event->is_set()) return 0;
    event->reset();
    return 1;
}

int32_t poll_library(dev_handle_t, void* context) {
    const mc_has_event_fn has_event = g_backends[MC_KIND_PXX].has_event.load();
    return has_event != nullptr && has_event(static_cast<McInfo*>(context)) != 0 ? 1 : 0;
}

int32_t choose_motion_test(int32_t, dev_handle_t, void* context, dev_poll_fn* poll) {
    if (context == nullptr) return ERR_INVALID_PARAM;
    switch (static_cast<McInfo*>(context)->kind) {
        case MC_KIND_NOVA: *poll = poll_serial; return NO_ERROR;
        case MC_KIND_PMAC: *poll = poll_data_event; return NO_ERROR;
        case MC_KIND_PXX:
            if (g_backends[MC_KIND_PXX].has_event.load() == nullptr) return ERR_MC_NOT_AVAIL;
            *poll = poll_library;
            return NO_ERROR;
        default: return ERR_MC_NOT_AVAIL;
    }
}

}  // namespace

void mc_register_backend(int32_t kind, const McOps* ops, mc_has_event_fn has_event, mc_read_axes_fn read_axes) {
    if (kind < MC_KIND_NOVA || kind > MC_KIND_PXX) return;
    Registration& r = g_backends[static_cast<size_t>(kind)];
    r.ops.store(ops);
    r.has_event.store(ops != nullptr ? has_event : nullptr);
    r.read_axes.store(ops != nullptr ? read_axes : nullptr);
}

int32_t mc_read_axis_table(McInfo* info) {
    if (info == nullptr || info->kind < MC_KIND_NOVA || info->kind > MC_KIND_PXX) return ERR_MC_NOT_AVAIL;
    const mc_read_axes_fn read_axes = g_backends[static_cast<size_t>(info->kind)].read_axes.load();
    return read_axes != nullptr ? read_axes(info) : ERR_MC_NOT_AVAIL;
}

int32_t mc_backend_kind_of(const char* device) {
    const std::string_view word = device != nullptr ? device : "";
    if (word.size() == std::string_view(MC_DEVICE_PXX).size() && starts_with_nocase(word, MC_DEVICE_PXX)) {
        return MC_KIND_PXX;
    }
    if (starts_with_nocase(word, "PMAC")) return MC_KIND_PMAC;
    return MC_KIND_NOVA;
}

int32_t mc_select_backend(SystemInfo*, McInfo* info, const char* device) {
    if (info == nullptr) return ERR_INVALID_PARAM;
    const int32_t kind = mc_backend_kind_of(device);
    const McOps* ops = g_backends[static_cast<size_t>(kind)].ops.load();
    if (ops == nullptr) {
        gl_msg_print("mc_select_backend: the %s motion backend is not available\n", kind_name(kind));
        return ERR_MC_NOT_AVAIL;
    }
    gl_mc_ops = *ops;
    gl_mc_ops.unused13 = nullptr;
    info->kind = kind;
    return NO_ERROR;
}

void mc_install_device_test() { dev_install_test(DEV_TYPE_MOTION, choose_motion_test); }

void mc_install_ccl_init(mc_ccl_init_fn fn) { g_ccl_init.store(fn); }
void mc_install_set_focus_zero(mc_set_focus_zero_fn fn) { g_set_focus_zero.store(fn); }

int32_t mc_call_ccl_init(McInfo* info, int32_t axis) {
    if (const mc_ccl_init_fn fn = g_ccl_init.load()) return fn(info, axis);
    gl_msg_print("mc_ccl_init: CAN closed-loop axes are not available\n");
    return ERR_MC_NOT_AVAIL;
}

int32_t mc_call_set_focus_zero(McInfo* info) {
    if (const mc_set_focus_zero_fn fn = g_set_focus_zero.load()) return fn(info);
    gl_msg_print("mc_set_focus_zero: the motion commands are not available\n");
    return ERR_MC_NOT_AVAIL;
}

void mc_set_fkey_labels(const char* labels) { g_fkey_labels.store(labels); }
const char* mc_fkey_labels() { return g_fkey_labels.load(); }
