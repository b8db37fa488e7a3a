#include "motion/pmac_bind.h"

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "util/vendor_binding.h"

namespace kelm {
namespace {

enum class Group { Required };

constexpr VendorExport<PmacFunctions> kExports[] = {
#define KELM_PMAC_ENTRY(group, name) KELM_VENDOR_ENTRY(PmacFunctions, Group, group, name)
    KELM_PMAC_EXPORTS(KELM_PMAC_ENTRY)
#undef KELM_PMAC_ENTRY
};

// Set by a bind (under the binding's lock): the missing-export line is said
// once per bind, however many exports are missing.
bool g_export_told = false;

void library_missing(const char* library, const plat::LoadError& error) {
    gl_msg_print("Error: %d in loading PMAC library %s.\n", error.number, library);
    gl_msg_print("\t%s\n", error.text.c_str());
}

void export_missing(const char* library, const char*, const plat::LoadError& error) {
    if (g_export_told) return;
    g_export_told = true;
    gl_msg_print("Error: %d in loading PMAC library functions from %s.\n", error.number, library);
}

VendorBinding<PmacFunctions>& binding() {
    // The library's thread signals the board's interrupts: it stays loaded.
    static auto& b = *new VendorBinding<PmacFunctions>(
        {PMAC_LIBRARY_NAME, kExports, ~0u, true, {"pmac_bind", library_missing, export_missing}});
    return b;
}

}  // namespace

const PmacFunctions* pmac() { return binding().table(); }

int32_t pmac_bind() {
    VendorBinding<PmacFunctions>& b = binding();
    if (b.table() != nullptr) return NO_ERROR;
    auto guard = b.lock();
    if (b.table() != nullptr) return NO_ERROR;
    g_export_told = false;
    VendorLoad<PmacFunctions> load = vendor_load(b.contract());
    if (load.status == VendorStatus::no_library) return ERR_PMAC_NO_DLL;
    if (load.status == VendorStatus::missing_required) return ERR_PMAC_FUNCTION_MAP;
    b.publish(std::move(load));
    return NO_ERROR;
}

}  // namespace kelm
