#include "can/can_dll.h"

#include <atomic>
#include <mutex>
#include <string>

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/dynamic_library.h"

namespace {

// Looks up one export; prints why it is missing.
template <class Fn>
bool bind_export(const plat::DynamicLibrary& lib, std::string_view dllName, const char* name, Fn*& slot) {
    plat::LoadError error;
    slot = lib.function<Fn>(name, &error);
    if (slot != nullptr) return true;
    gl_msg_print("can_dll: export %s missing from \"%.*s\": %s\n", name, static_cast<int>(dllName.size()),
                 dllName.data(), error.text.c_str());
    return false;
}

struct Binding {
    std::mutex loading;
    CanDll table{};
    std::atomic<const CanDll*> bound{nullptr};
};

Binding& binding() {
    static Binding& b = *new Binding;
    return b;
}

}  // namespace

int32_t can_dll_bind(std::string_view dllName, CanDll& out) {
    plat::LoadError error;
    plat::DynamicLibrary lib = plat::DynamicLibrary::open(dllName, &error);
    if (!lib.is_open()) {
        gl_msg_print("can_dll: cannot load \"%.*s\": error %d: %s\n", static_cast<int>(dllName.size()),
                     dllName.data(), error.number, error.text.c_str());
        return ERR_CAN_NOT_CONNECTED;
    }
    CanDll t{};
    const bool complete = bind_export(lib, dllName, "CAN_EnumerateBridges", t.EnumerateBridges) &&
                          bind_export(lib, dllName, "CAN_Connect", t.Connect) &&
                          bind_export(lib, dllName, "CAN_GetFirmwareVersion", t.GetFirmwareVersion) &&
                          bind_export(lib, dllName, "CAN_GetBridgeConfiguration", t.GetBridgeConfiguration) &&
                          bind_export(lib, dllName, "CAN_SetBridgeConfiguration", t.SetBridgeConfiguration) &&
                          bind_export(lib, dllName, "CAN_GetLastBridgeError", t.GetLastBridgeError) &&
                          bind_export(lib, dllName, "CAN_ResetBridge", t.ResetBridge) &&
                          bind_export(lib, dllName, "CAN_Disconnect", t.Disconnect) &&
                          bind_export(lib, dllName, "CAN_EnumerateNodes", t.EnumerateNodes) &&
                          bind_export(lib, dllName, "CAN_FindNode", t.FindNode) &&
                          bind_export(lib, dllName, "CAN_GetNodeState", t.GetNodeState) &&
                          bind_export(lib, dllName, "CAN_SDORead", t.SDORead) &&
                          bind_export(lib, dllName, "CAN_SDOWrite", t.SDOWrite) &&
                          bind_export(lib, dllName, "CAN_RegisterEvents", t.RegisterEvents) &&
                          bind_export(lib, dllName, "CAN_RegisterPDO", t.RegisterPDO) &&
                          bind_export(lib, dllName, "CAN_GetPDO", t.GetPDO) &&
                          bind_export(lib, dllName, "CAN_UnregisterPDOs", t.UnregisterPDOs);
    if (!complete) return ERR_CAN_NOT_CONNECTED;
    // Its threads may call our handlers at any time from now on.
    lib.keep_loaded();
    out = t;
    return NO_ERROR;
}

const CanDll* can_dll(int32_t* err) {
    Binding& b = binding();
    const CanDll* dll = b.bound.load(std::memory_order_acquire);
    if (dll == nullptr) {
        std::lock_guard guard(b.loading);
        dll = b.bound.load(std::memory_order_acquire);
        if (dll == nullptr && can_dll_bind(kCanDllName, b.table) == NO_ERROR) {
            dll = &b.table;
            b.bound.store(dll, std::memory_order_release);
        }
    }
    if (err != nullptr) *err = dll != nullptr ? NO_ERROR : ERR_CAN_NOT_CONNECTED;
    return dll;
}
