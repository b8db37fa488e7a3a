/*
 * Loads the motion wrapper library and publishes a table of its exports for mwi(). bind() holds
 * the binding's lock while it loads every export in the shared list. It accepts the load only when
 * the library was found, each Required export resolved and exactly one position form is present.
 * Otherwise it withdraws the table. Optional groups that are absent only produce notices.
 * mc_pxx_map_status turns the library's numeric statuses into the program's error codes.
 */
#include "motion/mwi_bind.h"

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "util/vendor_binding.h"

namespace {

// The enumerator order fixes each group's bit in bit(), and the names match the group words in
// KELM_MWI_EXPORTS.
enum class Group { Required, Position, CanPassThrough, ClosedLoop, AlignView, ConfigFile };

constexpr kelm::VendorExport<MwiFunctions> kExports[] = {
#define KELM_MWI_ENTRY(group, name) KELM_VENDOR_ENTRY(MwiFunctions, Group, group, name)
    KELM_MWI_EXPORTS(KELM_MWI_ENTRY)
#undef KELM_MWI_ENTRY
};

// For example, Position is enumerator 1, so bit(Position) is 2 and ~bit(Position) has every other
// bit set.
constexpr uint32_t bit(Group g) { return 1u << static_cast<int>(g); }

void library_missing(const char* library, const plat::LoadError& error) {
    gl_msg_print("Error: %d in loading Phasorix 10 Motion library %s.\n", error.number, library);
    gl_msg_print("\t%s\n", error.text.c_str());
}

void export_missing(const char* library, const char* name, const plat::LoadError& error) {
    gl_msg_print("Error: %d in loading %s from %s.\n", error.number, name, library);
}

kelm::VendorBinding<MwiFunctions>& binding() {
    // The position forms are checked as a whole below; the library's threads
    // call our pass-through handlers, so it stays loaded.
    static auto& b = *new kelm::VendorBinding<MwiFunctions>(
        {MWI_LIBRARY_NAME, kExports, ~bit(Group::Position), true, {"mc_bind_pxx", library_missing, export_missing}});
    return b;
}

// Exactly one position form: GetPosition_MWI alone, or the pair alone.
bool one_position_form(const MwiFunctions& f) {
    const bool single = f.GetPosition_MWI != nullptr;
    const bool actual = f.GetActualPosition_MWI != nullptr;
    const bool commanded = f.GetCommandedPosition_MWI != nullptr;
    // True for GetPosition_MWI alone or for the actual/commanded pair alone. Any mix, or only one
    // of the pair, gives false.
    return single ? !actual && !commanded : actual && commanded;
}

// The notices of the optional groups left out.
void tell_absent_groups(uint32_t absent) {
    if ((absent & bit(Group::CanPassThrough)) != 0) {
        gl_msg_print("Warning: Motion DLL does not support CAN event notification pass-through.\n");
        gl_msg_print("         Phasorix may not behave as expected if CAN events are used.\n");
    }
    if ((absent & bit(Group::ClosedLoop)) != 0) {
        gl_msg_print("Info: Motion DLL does not support axis with external closed loop or DMI position instrument\n");
    }
    if ((absent & bit(Group::AlignView)) != 0) {
        gl_msg_print("Info: Motion DLL does not support setting the align/view indicator on the pendent\n");
    }
    if ((absent & bit(Group::ConfigFile)) != 0) {
        gl_msg_print("Info: Motion DLL does not support getting the effective motion configuration file\n");
    }
}

int32_t bind() {
    kelm::VendorBinding<MwiFunctions>& b = binding();
    auto guard = b.lock();
    kelm::VendorLoad<MwiFunctions> load = kelm::vendor_load(b.contract());
    int32_t err = NO_ERROR;
    // The first failing check sets the error, in this order: no library, a missing required
    // export, then the position forms.
    if (load.status == kelm::VendorStatus::no_library) err = ERR_PXX_NO_DLL;
    else if (load.status == kelm::VendorStatus::missing_required) err = ERR_PXX_FUNCTION_MAP;
    else if (!one_position_form(load.table)) {
        gl_msg_print("Error: missing GetPosition_MWI or (GetActualPosition_MWI and GetCommandedPosition_MWI) "
                     "functions from %s.\n",
                     MWI_LIBRARY_NAME);
        err = ERR_PXX_FUNCTION_MAP;
    }
    if (err != NO_ERROR) {
        // A caller still holding the previous table keeps it, loaded.
        b.withdraw();
        return err;
    }
    // Notices of absent optional groups are printed only when the binding succeeds.
    tell_absent_groups(load.absent_groups);
    b.publish(std::move(load));
    return NO_ERROR;
}

}  // namespace

const MwiFunctions* mwi() { return binding().table(); }

int32_t mc_bind_pxx() { return bind(); }
// Statuses not listed, negative ones included, give ERR_MC_MISC. Several statuses share a code: 18
// and 19 both mean a limit, and 256 and 275 both mean a communication error.
int32_t mc_pxx_map_status(int32_t status) {
    switch (status) {
        case 0: return NO_ERROR;
        case 12: return ERR_MC_AXIS_BUSY;
        case 17: return ERR_MC_NO_HOME;
        case 18:
        case 19: return ERR_MC_AXIS_AT_LIMIT;
        case 21: return ERR_MC_KILL_SWITCH;
        case 22: return ERR_MC_JOYSTICK_ENABLE;
        case 256:
        case 275: return ERR_MC_COMM;
        case 267: return ERR_MC_AXIS_INACTIVE;
        case 268:
        case 269:
        // Statuses 268 to 270 all map to ERR_MC_CONFIG, while 278 and 279 keep their own missing
        // and corrupt codes.
        case 270: return ERR_MC_CONFIG;
        case 271:
        case 274: return ERR_MC_NEEDS_RESET;
        case 276: return ERR_CAN_NODE_NOT_AVAIL;
        case 277: return ERR_MC_CONFIRM_INIT;
        case 278: return ERR_MC_CONFIG_MISSING;
        case 279: return ERR_MC_CONFIG_CORRUPT;
        default: return ERR_MC_MISC;
    }
}
