/*
 * Maps a device word to a controller kind and makes that kind's operations the ones gl_mc_ops
 * serves. The built-in table is overlaid, kind by kind, by a substitute that a test registers.
 * backend_of merges the two, and selection, the axis-table reader and the wrapper library's event
 * test all go through it. The substitutes and the function-key label pointer are held in atomics.
 * mc_install_device_test gives the device-control table a chooser that picks a readiness poll from
 * info->kind, which mc_select_backend sets.
 */
#include "motion/mc_backend.h"

#include <array>
#include <atomic>
#include <cctype>
#include <optional>
#include <string_view>

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "motion/backends/nova_backend.h"
#include "motion/backends/pmac_backend.h"
#include "motion/backends/pxx_backend.h"
#include "motion/mc_info.h"
#include "motion/mc_pxx.h"
#include "platform/event.h"
#include "seriallink/sio.h"
#include "util/dev_table.h"

namespace {

// Every backend of the library, in kind order. Each gets its operations
// here as it is written; until then it cannot be selected.
constexpr McBackend kBuiltinBackends[] = {
    {MC_KIND_NOVA, "serial", &g_mc_nova_ops, nullptr, nullptr},
    {MC_KIND_PMAC, "PMAC", &g_mc_pmac_ops, nullptr, nullptr},
    {MC_KIND_PXX, "motion wrapper library", &g_mc_pxx_ops, mc_has_event_pxx, mc_get_axis_config_pxx},
};

// A test's substitute for a built-in backend.
struct Substitute {
    std::atomic<const McOps*> ops{nullptr};
    std::atomic<mc_has_event_fn> has_event{nullptr};
    std::atomic<mc_read_axes_fn> read_axes{nullptr};
};

// Indexed by kind; entry 0 unused.
std::array<Substitute, 4> g_substitutes;
std::atomic<const char*> g_fkey_labels{nullptr};

// This range test lets mc_builtin_backend index its table by kind - MC_KIND_NOVA.
bool known_kind(int32_t kind) { return kind >= MC_KIND_NOVA && kind <= MC_KIND_PXX; }

// The backend in force for `kind`: a test's substitute, else the built-in
// one. Null for an unknown kind.
std::optional<McBackend> backend_of(int32_t kind) {
    if (!known_kind(kind)) return std::nullopt;
    McBackend b = *mc_builtin_backend(kind);
    const Substitute& s = g_substitutes[static_cast<size_t>(kind)];
    // A substitute counts only when its ops are set, and then all three of its pointers replace
    // the built-in ones, null functions included. The ops pointer is loaded before the functions,
    // the reverse of the store order in mc_register_backend.
    if (const McOps* ops = s.ops.load()) {
        b.ops = ops;
        b.has_event = s.has_event.load();
        b.read_axes = s.read_axes.load();
    }
    return b;
}

mc_has_event_fn has_event_of(int32_t kind) {
    const std::optional<McBackend> b = backend_of(kind);
    return b ? b->has_event : nullptr;
}

bool starts_with_nocase(std::string_view word, std::string_view prefix) {
    if (word.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        // Only the word is upper-cased, so the prefix must be given in upper case: "pmac1" matches
        // "PMAC", but no word matches "pmac".
        if (std::toupper(static_cast<unsigned char>(word[i])) != prefix[i]) return false;
    }
    return true;
}

int32_t poll_serial(dev_handle_t handle, void*) { return sio_has_input(handle) ? 1 : 0; }

int32_t poll_data_event(dev_handle_t, void* context) {
    plat::Event* event = static_cast<McInfo*>(context)->dataEvent;
    // The event is reset once it is seen, so each setting of it is reported by one poll only.
    if (event == nullptr || !event->is_set()) return 0;
    event->reset();
    return 1;
}

int32_t poll_library(dev_handle_t, void* context) {
    // The test is looked up on every poll, so a substitute registered after installation is used.
    const mc_has_event_fn has_event = has_event_of(MC_KIND_PXX);
    return has_event != nullptr && has_event(static_cast<McInfo*>(context)) != 0 ? 1 : 0;
}

int32_t choose_motion_test(int32_t, dev_handle_t, void* context, dev_poll_fn* poll) {
    if (context == nullptr) return ERR_INVALID_PARAM;
    switch (static_cast<McInfo*>(context)->kind) {
        case MC_KIND_NOVA: *poll = poll_serial; return NO_ERROR;
        case MC_KIND_PMAC: *poll = poll_data_event; return NO_ERROR;
        case MC_KIND_PXX:
            // Without an event test, the wrapper library gets no poll at all.
            if (has_event_of(MC_KIND_PXX) == nullptr) return ERR_MC_NOT_AVAIL;
            *poll = poll_library;
            return NO_ERROR;
        default: return ERR_MC_NOT_AVAIL;
    }
}

}  // namespace

const McBackend* mc_builtin_backend(int32_t kind) {
    return known_kind(kind) ? &kBuiltinBackends[kind - MC_KIND_NOVA] : nullptr;
}

void mc_register_backend(int32_t kind, const McOps* ops, mc_has_event_fn has_event, mc_read_axes_fn read_axes) {
    if (!known_kind(kind)) return;
    Substitute& s = g_substitutes[static_cast<size_t>(kind)];
    // The functions first: a reader that sees the operations sees them too.
    s.has_event.store(ops != nullptr ? has_event : nullptr);
    s.read_axes.store(ops != nullptr ? read_axes : nullptr);
    s.ops.store(ops);
}

int32_t mc_read_axis_table(McInfo* info) {
    const std::optional<McBackend> b = backend_of(info != nullptr ? info->kind : MC_KIND_NONE);
    return b && b->read_axes != nullptr ? b->read_axes(info) : ERR_MC_NOT_AVAIL;
}

int32_t mc_backend_kind_of(const char* device) {
    const std::string_view word = device != nullptr ? device : "";
    // Equal length plus a matching prefix makes this a whole-word, case-insensitive match, so a
    // longer word that begins with the wrapper library's word does not select it. A null or empty
    // device selects the serial controller.
    if (word.size() == std::string_view(MC_DEVICE_PXX).size() && starts_with_nocase(word, MC_DEVICE_PXX)) {
        return MC_KIND_PXX;
    }
    if (starts_with_nocase(word, "PMAC")) return MC_KIND_PMAC;
    return MC_KIND_NOVA;
}

int32_t mc_select_backend(SystemInfo*, McInfo* info, const char* device) {
    if (info == nullptr) return ERR_INVALID_PARAM;
    const int32_t kind = mc_backend_kind_of(device);
    // mc_backend_kind_of returns only known kinds, so the optional always holds a value here.
    const McBackend backend = *backend_of(kind);
    // On refusal, neither gl_mc_ops nor info->kind changes.
    if (backend.ops == nullptr) {
        gl_msg_print("mc_select_backend: the %s motion backend is not available\n", backend.name);
        return ERR_MC_NOT_AVAIL;
    }
    gl_mc_ops = mc_filled_ops(*backend.ops);
    info->kind = kind;
    return NO_ERROR;
}

void mc_install_device_test() { dev_install_test(DEV_TYPE_MOTION, choose_motion_test); }

// Only the pointer is kept, so the caller's string must stay valid while it is set.
void mc_set_fkey_labels(const char* labels) { g_fkey_labels.store(labels); }
const char* mc_fkey_labels() { return g_fkey_labels.load(); }
