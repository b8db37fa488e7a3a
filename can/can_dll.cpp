/*
 * Binds the bridge library's exports into a CanDll table. can_dll loads it lazily through one
 * process-wide binding, and can_dll_bind loads a named library once into a caller's table. Both
 * build the same contract from the export list.
 */
#include "can/can_dll.h"

#include <string>

#include "errors/err_codes.h"
#include "util/vendor_binding.h"

namespace {

enum class Group { Required };

constexpr kelm::VendorExport<CanDll> kExports[] = {
#define KELM_CAN_ENTRY(group, name) KELM_VENDOR_ENTRY(CanDll, Group, group, name)
    KELM_CANOPEN_EXPORTS(KELM_CAN_ENTRY)
#undef KELM_CAN_ENTRY
};

kelm::VendorContract<CanDll> contract(const char* library) {
    // Its threads call our handlers at any time once registered.
    return {library, kExports, ~0u, true, {"can_dll"}};
}

kelm::VendorBinding<CanDll>& binding() {
    // Allocated and never destroyed, so the bound table outlives static destruction while library
    // threads may still call our handlers.
    static auto& b = *new kelm::VendorBinding<CanDll>(contract(kCanDllName));
    return b;
}

}  // namespace

int32_t can_dll_bind(std::string_view dllName, CanDll& out) {
    const std::string name(dllName);
    kelm::VendorLoad<CanDll> load = kelm::vendor_load(contract(name.c_str()));
    out = load.table;
    if (load.status != kelm::VendorStatus::bound) return ERR_CAN_NOT_CONNECTED;
    load.library.keep_loaded();
    return NO_ERROR;
}

const CanDll* can_dll(int32_t* err) {
    const CanDll* dll = binding().bind_once();
    if (err != nullptr) *err = dll != nullptr ? NO_ERROR : ERR_CAN_NOT_CONNECTED;
    return dll;
}
