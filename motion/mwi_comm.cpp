// Opening and closing the connection through the motion wrapper library,
// and handing the CAN bridge's events between the CAN layer and the library.
#include <atomic>
#include <memory>
#include <string>
#include <system_error>

#include "calibration/cal_names.h"
#include "calibration/system_info.h"
#include "can/can_events.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "motion/mc_info.h"
#include "motion/mwi_bind.h"
#include "platform/thread.h"
#include "util/app_hooks.h"
#include "util/vendor_binding.h"

namespace {

constexpr uint32_t kIdlePauseMs = 1000;

bool on_can(const SystemInfo* sys) { return sys != nullptr && sys->instrBdType == CAL_BOARD_CAN; }

// The library's error text, never null.
const char* error_text(const MwiFunctions& f, MWI_Handle handle) {
    const char* text = f.GetErrorString_MWI != nullptr ? f.GetErrorString_MWI(handle) : nullptr;
    return text != nullptr ? text : "";
}

// Gives the CAN bridge's events back to the CAN layer's own handlers.
void take_back_can_events(SystemInfo* sys) {
    if (!on_can(sys)) return;
    if (can_register_events(sys, 1) != NO_ERROR) gl_msg_print("Error registering for PX processing of CAN events\n");
    else gl_msg_print("PX registered for processing of CAN events\n");
}

int32_t close_connection(SystemInfo* sys, McInfo* info) {
    if (info->handle == MC_HANDLE_CLOSED) return NO_ERROR;
    const MwiFunctions* bound = mwi();
    if (bound == nullptr) return ERR_PXX_NO_DLL;  // never bound: nothing to call
    const MwiFunctions& f = *bound;
    if (f.UnregisterCanEvents_MWI != nullptr) {
        f.UnregisterCanEvents_MWI(info->handle);
        if (const char* text = error_text(f, info->handle); text[0] != '\0') {
            gl_msg_print("mc_close_comm_pxx() error unregistering PDO and EMCY events\n%s\n", text);
        }
    }
    const int32_t err = mc_pxx_map_status(f.CloseComm_MWI(info->handle));
    if (err != NO_ERROR) return err;
    info->handle = MC_HANDLE_CLOSED;
    if (f.CloseMotionWrapperInterface_MWI != nullptr) f.CloseMotionWrapperInterface_MWI();
    take_back_can_events(sys);
    return NO_ERROR;
}

int32_t open_error(int32_t err) {
    switch (err) {
        case ERR_MC_CONFIG_CORRUPT:
        case ERR_MC_CONFIG_MISSING:
        case ERR_MC_CONFIRM_INIT: return err;
        case ERR_MC_KILL_SWITCH: return ERR_MC_KILL_SWITCH_DURING_INIT;
        default: return ERR_MC_COMM;
    }
}

// The open itself, on the worker thread (or the caller's).
int32_t open_connection(SystemInfo* sys, McInfo* info, const char* config_file, int32_t flag) {
    // Close the old connection before the pointers it needs are rebound.
    if (const int32_t err = close_connection(sys, info); err != NO_ERROR) return err;
    if (const int32_t err = mc_bind_pxx(); err != NO_ERROR) return err;
    const MwiFunctions* bound = mwi();
    if (bound == nullptr) return ERR_PXX_NO_DLL;  // withdrawn by a failed binding meanwhile
    const MwiFunctions& f = *bound;
    f.InitMotionWrapperInterface_MWI();
    // Without a CAN bridge record the library gets no address.
    const uint8_t* mac = sys != nullptr && sys->canInfo != nullptr ? sys->canInfo->macAddress : nullptr;
    MWI_Handle handle = MC_HANDLE_CLOSED;
    // The controller may take long to answer.
    const int32_t mapped = mc_pxx_map_status(
        kelm::vendor_blocking_call(f.OpenComm_MWI, config_file, mac, &handle, static_cast<uint8_t>(flag), 1));
    if (mapped != NO_ERROR) {
        gl_msg_print("mc_open_comm_pxx() error opening %s err=%d\n", config_file, mapped);
        gl_msg_print("mc_open_comm_pxx() error message\n%s\n", error_text(f, handle));
        return open_error(mapped);
    }
    info->handle = handle;
    const char* effective = "Unknown - Look in SystemInfo.config";
    if (f.GetConfigurationFile_MWI != nullptr) {
        const char* text = f.GetConfigurationFile_MWI(handle);
        effective = text != nullptr ? text : "";
    }
    gl_msg_print("  Effective motion config file: %s\n", effective);
    if (f.RegisterCanEvents_MWI != nullptr &&
        f.RegisterCanEvents_MWI(handle, mc_pdo_pass_through, mc_emcy_pass_through) == 0) {
        gl_msg_print("mc_open_comm_pxx() failed to register for PDO and EMCY events\n%s\n", error_text(f, handle));
    }
    return NO_ERROR;
}

}  // namespace

int32_t mc_open_comm_pxx(SystemInfo* sys, McInfo* info, const char* config_file, int32_t flag) {
    if (info == nullptr || info->kind != MC_KIND_PXX) return ERR_MC_WRONG_MC;
    const std::string path = config_file != nullptr ? config_file : "";
    auto result = std::make_shared<std::atomic<int32_t>>(NO_ERROR);
    int32_t err = NO_ERROR;
    try {
        // The default stack size: the system's minimum is larger than the
        // 4095 bytes the library was once given.
        plat::Thread worker([=] { result->store(open_connection(sys, info, path.c_str(), flag)); });
        for (;;) {
            u_app_idle();
            if (worker.join_for(kIdlePauseMs) == plat::WaitResult::signalled) break;
        }
        err = result->load();
    } catch (const std::system_error&) {
        err = open_connection(sys, info, path.c_str(), flag);
    }
    if (err != NO_ERROR) take_back_can_events(sys);
    return err;
}

int32_t mc_close_comm_pxx(SystemInfo* sys, McInfo* info) {
    if (info == nullptr || info->kind != MC_KIND_PXX) return ERR_MC_WRONG_MC;
    return close_connection(sys, info);
}

int32_t mc_has_event_pxx(McInfo* info) {
    // Runs on the device-poll thread while an open may rebind: one read of
    // the table, which stays valid whatever happens next.
    const MwiFunctions* f = mwi();
    if (info == nullptr || info->handle == MC_HANDLE_CLOSED || f == nullptr) return 0;
    return f->HasEvent_MWI(info->handle);
}
