#include "acquisition/acq_dll.h"

#include <mutex>
#include <new>
#include <string>

#include "acquisition/acq_error_table.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/dynamic_library.h"
#include "platform/env.h"
#include "platform/event.h"
#include "platform/file.h"
#include "platform/ini_file.h"
#include "util/dirs.h"
#include "util/memhooks.h"

namespace {

constexpr const char* kPxAcqName = "PxAcq.dll";
constexpr const char* kIniName = "PxAcq.ini";
constexpr const char* kDefaultLiveDisplay = "pulsaracq.dll";

struct Binding {
    std::recursive_mutex lock;
    plat::DynamicLibrary pxacq;
    PxAcqDll dll{};
    bool dll_complete = false;
    plat::DynamicLibrary live_display;
    LiveDisplayDll ld{};
    bool ld_complete = false;
    plat::Event* copy_event = nullptr;
    acq_lock_release_fn release_lock = nullptr;
    int32_t last_rate_select = -1;
};

// Lives as long as the process: callers on any thread may reach it late.
Binding& binding() {
    static Binding& b = *new Binding;
    return b;
}

// Looks up every export of a table; false when any is missing (the ones
// found stay set).
#define KELM_BIND(name) complete = ((t.name = lib.function<decltype(::name)>(#name)) != nullptr) && complete;
bool bind(const plat::DynamicLibrary& lib, PxAcqDll& t) {
    bool complete = true;
    KELM_PXACQ_EXPORTS(KELM_BIND)
    return complete;
}
bool bind(const plat::DynamicLibrary& lib, LiveDisplayDll& t) {
    bool complete = true;
    KELM_LIVE_DISPLAY_EXPORTS(KELM_BIND)
    return complete;
}
#undef KELM_BIND

// The frame grabber's own driver finds its files through these, unless the
// installation has set them.
void prepare_environment() {
    if (plat::get_env("PULSARRES")) return;
    const char* config = u_config_dir();
    if (config == nullptr) return;
    for (const char* name : {"PULSARRES", "PULSARVCF", "PULSARDCF"}) plat::set_env(name, config);
}

// Shows the set-up file the library is about to read, for the log.
void echo_ini(const char* ini_name) {
    gl_msg_print("INI file = %s\n", ini_name);
    const std::optional<std::string> root = plat::get_env("SystemRoot");
    if (!root) {
        gl_msg_print("Cannot access SystemRoot environment variable\n");
        return;
    }
    const std::string path = *root + "/" + ini_name;
    if (plat::is_regular_file(path.c_str())) {
        gl_msg_print("Contents of INI file %s:\n", path.c_str());
        msg_print_file_lines(path.c_str(), "  ");
    } else {
        gl_msg_print("Cannot access INI file %s\n", path.c_str());
    }
}

void close_event(Binding& b) {
    if (b.copy_event == nullptr) return;
    b.copy_event->~Event();
    gl_mem_free(b.copy_event);
    b.copy_event = nullptr;
}

// The event's memory comes from the allocator hooks, so a host that is out
// of memory sees the failure here instead of an exception.
plat::Event* make_copy_event() {
    void* memory = gl_mem_alloc(sizeof(plat::Event));
    return memory == nullptr ? nullptr : new (memory) plat::Event(plat::Event::Reset::automatic, true);
}

}  // namespace

namespace kelm::acquisition {

std::string pxacq_ini_path() {
    if (const std::optional<std::string> root = plat::get_env("SystemRoot")) return *root + "/" + kIniName;
    const char* config = u_config_dir();
    return config == nullptr ? std::string() : std::string(config) + "/" + kIniName;
}

}  // namespace kelm::acquisition

int32_t acq_mgropen(const char* ini_name) {
    Binding& b = binding();
    std::lock_guard guard(b.lock);
    gl_msg_print("Loading library %s\n", kPxAcqName);
    if (b.pxacq.is_open()) acq_mgrclose(nullptr);  // a second open starts afresh
    b.pxacq = plat::DynamicLibrary::open(kPxAcqName);
    if (!b.pxacq.is_open()) {
        gl_msg_print("%s: PxAcq.dll missing\n", "acq_mgropen");
        return ERR_ACQ_MISSING_DLL;
    }
    b.dll_complete = bind(b.pxacq, b.dll);
    if (!b.dll_complete) {
        gl_msg_print("%s: PxAcq.dll invalid or corrupted\n", "acq_mgropen");
        acq_mgrclose(nullptr);
        return ERR_ACQ_INVALID_DLL;
    }
    prepare_environment();

    gl_msg_print("Initializing %s\n", kPxAcqName);
    if (ini_name != nullptr) echo_ini(ini_name);
    if (b.dll.InitDeviceMgr(ini_name) == 0) {
        msg_stamped("%s: PxAcq.dll initialization failed - verify that PxAcq.ini is correct\n", "acq_mgropen");
        acq_mgrclose(nullptr);
        return ERR_ACQ_INIT_DEV;
    }
    if (px_ld_init() != NO_ERROR) {
        px_ld_free();
        gl_msg_print("Phasorix control of live display settings is not enabled.\n");
    }
    b.last_rate_select = -1;
    b.copy_event = make_copy_event();
    if (b.copy_event == nullptr) {
        msg_stamped("%s: Cannot create pl_copy_fb_mutex\n", "acq_mgropen");
        acq_mgrclose(nullptr);
        return ERR_UNKNOWN;
    }
    return NO_ERROR;
}

void acq_mgrclose(SystemInfo* record) {
    Binding& b = binding();
    std::lock_guard guard(b.lock);
    if (b.pxacq.is_open()) {
        if (b.dll.FreeDeviceResources != nullptr) b.dll.FreeDeviceResources(record);
        b.pxacq.close();
        b.dll = {};
        b.dll_complete = false;
    }
    if (record != nullptr) {
        if (b.release_lock != nullptr) b.release_lock(record);
        record->acq.acqOpen = 0;
    }
    close_event(b);
}

int32_t acq_error() {
    Binding& b = binding();
    std::lock_guard guard(b.lock);
    if (!b.dll_complete) return NO_ERROR;
    const int32_t number = b.dll.GetLastAcqError();
    if (number == 0) return NO_ERROR;
    const kelm::acquisition::AcqErrorRow row = kelm::acquisition::acq_error_row(number);
    msg_stamped("Acq Error: ");
    gl_msg_print("%s", row.text);
    return row.code;
}

int32_t px_ld_init() {
    Binding& b = binding();
    std::lock_guard guard(b.lock);
    const std::string ini = kelm::acquisition::pxacq_ini_path();
    const std::string module =
        ini.empty() ? kDefaultLiveDisplay : plat::ini_read_string(ini.c_str(), "ACQDEVICE1", "MODULE", kDefaultLiveDisplay);
    b.live_display = plat::DynamicLibrary::open(module);
    if (!b.live_display.is_open()) {
        gl_msg_print("%s: unable to access frame grabber DLL", "px_ld_init");
        return ERR_ACQ_INVALID_DLL;
    }
    b.ld_complete = bind(b.live_display, b.ld);
    return b.ld_complete ? NO_ERROR : ERR_ACQ_INVALID_DLL;
}

void px_ld_free() {
    Binding& b = binding();
    std::lock_guard guard(b.lock);
    b.live_display.close();
    b.ld = {};
    b.ld_complete = false;
}

const PxAcqDll* acq_dll() {
    Binding& b = binding();
    std::lock_guard guard(b.lock);
    return b.dll_complete ? &b.dll : nullptr;
}

const LiveDisplayDll* acq_live_display() {
    Binding& b = binding();
    std::lock_guard guard(b.lock);
    return b.ld_complete ? &b.ld : nullptr;
}

plat::Event* acq_copy_event() {
    Binding& b = binding();
    std::lock_guard guard(b.lock);
    return b.copy_event;
}

int32_t& acq_last_rate_select() { return binding().last_rate_select; }

void acq_set_lock_release(acq_lock_release_fn release) {
    Binding& b = binding();
    std::lock_guard guard(b.lock);
    b.release_lock = release;
}
