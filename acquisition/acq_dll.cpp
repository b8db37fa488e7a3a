#include "acquisition/acq_dll.h"

#include <mutex>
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
#include "util/upcalls.h"
#include "util/vendor_binding.h"

namespace {

constexpr const char* kPxAcqName = "PxAcq.dll";
constexpr const char* kIniName = "PxAcq.ini";
constexpr const char* kDefaultLiveDisplay = "pulsaracq.dll";

enum class Group { Required };

constexpr kelm::VendorExport<PxAcqDll> kPxAcqExports[] = {
#define KELM_ACQ_ENTRY(group, name) KELM_VENDOR_ENTRY(PxAcqDll, Group, group, name)
    KELM_PXACQ_EXPORTS(KELM_ACQ_ENTRY)
#undef KELM_ACQ_ENTRY
};
constexpr kelm::VendorExport<LiveDisplayDll> kLiveDisplayExports[] = {
#define KELM_LD_ENTRY(group, name) KELM_VENDOR_ENTRY(LiveDisplayDll, Group, group, name)
    KELM_LIVE_DISPLAY_EXPORTS(KELM_LD_ENTRY)
#undef KELM_LD_ENTRY
};

// Each failure has its caller's own message, printed after the result.
constexpr kelm::VendorMessages kQuiet{"acq_mgropen", kelm::vendor_say_nothing, kelm::vendor_say_nothing};

struct Binding {
    // Serialises opens and closes; never taken by a use.
    std::recursive_mutex lock;
    kelm::VendorCalls calls;
    // Neither library calls back into us: each is unloaded once no use is left.
    kelm::VendorBinding<PxAcqDll> pxacq{{kPxAcqName, kPxAcqExports, ~0u, false, kQuiet}};
    kelm::VendorBinding<LiveDisplayDll> live_display{{kDefaultLiveDisplay, kLiveDisplayExports, ~0u, false, kQuiet}};
    plat::Event copy_event{plat::Event::Reset::automatic, true};
    int32_t last_rate_select = -1;
};

// Lives as long as the process: callers on any thread may reach it late,
// and a copy may wait on its event across a close.
Binding& binding() {
    static Binding& b = *new Binding;
    return b;
}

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

// Unloads the live-display library (no use in flight; lock held).
void free_live_display(Binding& b) {
    auto guard = b.live_display.lock();
    b.live_display.withdraw();
}

// The close itself (lock held): no new use, the uses in flight ended, then
// the vendor's free and the unload.
void close_locked(Binding& b, SystemInfo* record) {
    b.calls.close();
    {
        auto guard = b.pxacq.lock();
        if (const PxAcqDll* dll = b.pxacq.table()) {
            dll->FreeDeviceResources(record);
            b.pxacq.withdraw();
        }
    }
    free_live_display(b);
    if (record != nullptr) {
        upcall_acq_lock_release(record);
        record->acq.acqOpen = 0;
    }
}

}  // namespace

namespace kelm::acquisition {

std::string pxacq_ini_path() {
    if (const std::optional<std::string> root = plat::get_env("SystemRoot")) return *root + "/" + kIniName;
    const char* config = u_config_dir();
    return config == nullptr ? std::string() : std::string(config) + "/" + kIniName;
}

}  // namespace kelm::acquisition

namespace {

// Binds the live-display module named in the set-up file (lock held).
int32_t bind_live_display(Binding& b) {
    const std::string ini = kelm::acquisition::pxacq_ini_path();
    const std::string module =
        ini.empty() ? kDefaultLiveDisplay
                    : plat::ini_read_string(ini.c_str(), "ACQDEVICE1", "MODULE", kDefaultLiveDisplay);
    kelm::VendorContract<LiveDisplayDll> contract = b.live_display.contract();
    contract.library = module.c_str();
    kelm::VendorLoad<LiveDisplayDll> load = kelm::vendor_load(contract);
    if (load.status == kelm::VendorStatus::no_library) {
        gl_msg_print("%s: unable to access frame grabber DLL", "px_ld_init");
        return ERR_ACQ_INVALID_DLL;
    }
    if (load.status != kelm::VendorStatus::bound) return ERR_ACQ_INVALID_DLL;
    auto guard = b.live_display.lock();
    b.live_display.publish(std::move(load));
    return NO_ERROR;
}

}  // namespace

int32_t acq_mgropen(const char* ini_name) {
    Binding& b = binding();
    std::lock_guard guard(b.lock);
    gl_msg_print("Loading library %s\n", kPxAcqName);
    if (b.pxacq.table() != nullptr) close_locked(b, nullptr);  // a second open starts afresh
    kelm::VendorLoad<PxAcqDll> load = kelm::vendor_load(b.pxacq.contract());
    if (load.status == kelm::VendorStatus::no_library) {
        gl_msg_print("%s: PxAcq.dll missing\n", "acq_mgropen");
        gl_msg_print("%s: %s\n", "acq_mgropen", load.error.text.c_str());
        return ERR_ACQ_MISSING_DLL;
    }
    if (load.status != kelm::VendorStatus::bound) {
        gl_msg_print("%s: PxAcq.dll invalid or corrupted\n", "acq_mgropen");
        // Released as a close would, with what was found; unloaded as `load` ends.
        if (load.table.FreeDeviceResources != nullptr) load.table.FreeDeviceResources(nullptr);
        return ERR_ACQ_INVALID_DLL;
    }
    const PxAcqDll* dll = nullptr;
    {
        auto bind_guard = b.pxacq.lock();
        dll = b.pxacq.publish(std::move(load));
    }
    prepare_environment();

    gl_msg_print("Initializing %s\n", kPxAcqName);
    if (ini_name != nullptr) echo_ini(ini_name);
    if (dll->InitDeviceMgr(ini_name) == 0) {
        msg_stamped("%s: PxAcq.dll initialization failed - verify that PxAcq.ini is correct\n", "acq_mgropen");
        close_locked(b, nullptr);
        return ERR_ACQ_INIT_DEV;
    }
    if (bind_live_display(b) != NO_ERROR) {
        free_live_display(b);
        gl_msg_print("Phasorix control of live display settings is not enabled.\n");
    }
    b.last_rate_select = -1;
    b.copy_event.set();  // as created: no copy in progress
    b.calls.open();
    return NO_ERROR;
}

void acq_mgrclose(SystemInfo* record) {
    Binding& b = binding();
    std::lock_guard guard(b.lock);
    close_locked(b, record);
}

int32_t acq_error() {
    const AcqDllUse dll;
    if (!dll) return NO_ERROR;
    const int32_t number = dll->GetLastAcqError();
    if (number == 0) return NO_ERROR;
    const kelm::acquisition::AcqErrorRow row = kelm::acquisition::acq_error_row(number);
    msg_stamped("Acq Error: ");
    gl_msg_print("%s", row.text);
    return row.code;
}

int32_t px_ld_init() {
    Binding& b = binding();
    std::lock_guard guard(b.lock);
    return bind_live_display(b);
}

void px_ld_free() {
    Binding& b = binding();
    std::lock_guard guard(b.lock);
    const bool open = b.calls.is_open();
    b.calls.close();
    free_live_display(b);
    if (open) b.calls.open();
}

AcqDllUse::AcqDllUse() {
    Binding& b = binding();
    if (!b.calls.enter()) return;
    dll_ = b.pxacq.table();
    live_display_ = b.live_display.table();
    if (dll_ == nullptr) b.calls.leave();
}

AcqDllUse::~AcqDllUse() {
    if (dll_ != nullptr) binding().calls.leave();
}

int32_t acq_read_device(const AcqDllUse& use, PxAcqReadBlock* block) {
    return kelm::vendor_blocking_call(use->ReadDevice, block);
}

plat::Event* acq_copy_event() {
    Binding& b = binding();
    return b.calls.is_open() ? &b.copy_event : nullptr;
}

int32_t& acq_last_rate_select() { return binding().last_rate_select; }

