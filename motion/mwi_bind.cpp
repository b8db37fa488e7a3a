#include "motion/mwi_bind.h"

#include <array>
#include <mutex>

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/dynamic_library.h"

namespace {

enum class Group { Required, Position, CanPassThrough, ClosedLoop, AlignView, ConfigFile };

struct ExportSlot {
    Group group;
    const char* name;
    // Looks the export up into its pointer; false when missing.
    bool (*resolve)(MwiFunctions& f, const plat::DynamicLibrary& lib, plat::LoadError* error);
    void (*drop)(MwiFunctions& f);
};

const auto kExports = std::to_array<ExportSlot>({
#define MWI_EXPORT(group, name)                                                                        \
    ExportSlot{Group::group, #name,                                                                    \
               [](MwiFunctions& f, const plat::DynamicLibrary& lib, plat::LoadError* error) {          \
                   f.name = lib.function<decltype(::name)>(#name, error);                              \
                   return f.name != nullptr;                                                           \
               },                                                                                      \
               [](MwiFunctions& f) { f.name = nullptr; }},
#include "motion/mwi_exports.inc"
#undef MWI_EXPORT
});

MwiFunctions g_functions;
plat::DynamicLibrary g_library;

void clear_binding() {
    g_functions = MwiFunctions{};
    g_library.close();
}

void drop_group(Group group) {
    for (const ExportSlot& e : kExports) {
        if (e.group == group) e.drop(g_functions);
    }
}

// Resolves every export of `group`; true when all are present.
bool resolve_group(Group group, bool report) {
    bool all = true;
    for (const ExportSlot& e : kExports) {
        if (e.group != group) continue;
        plat::LoadError error;
        if (e.resolve(g_functions, g_library, &error)) continue;
        all = false;
        if (report) gl_msg_print("Error: %d in loading %s from %s.\n", error.number, e.name, MWI_LIBRARY_NAME);
    }
    return all;
}

int32_t bind() {
    clear_binding();
    plat::LoadError error;
    g_library = plat::DynamicLibrary::open(MWI_LIBRARY_NAME, &error);
    if (!g_library.is_open()) {
        gl_msg_print("Error: %d in loading Phasorix 10 Motion library %s.\n", error.number, MWI_LIBRARY_NAME);
        clear_binding();
        return ERR_PXX_NO_DLL;
    }
    if (!resolve_group(Group::Required, true)) {
        clear_binding();
        return ERR_PXX_FUNCTION_MAP;
    }
    resolve_group(Group::Position, false);
    const bool single = g_functions.GetPosition_MWI != nullptr;
    const bool pair = g_functions.GetActualPosition_MWI != nullptr && g_functions.GetCommandedPosition_MWI != nullptr;
    const bool any_pair = g_functions.GetActualPosition_MWI != nullptr || g_functions.GetCommandedPosition_MWI != nullptr;
    if (!(single && !any_pair) && !(pair && !single)) {
        gl_msg_print("Error: missing GetPosition_MWI or (GetActualPosition_MWI and GetCommandedPosition_MWI) "
                     "functions from %s.\n",
                     MWI_LIBRARY_NAME);
        clear_binding();
        return ERR_PXX_FUNCTION_MAP;
    }
    if (!resolve_group(Group::CanPassThrough, false)) {
        gl_msg_print("Warning: Motion DLL does not support CAN event notification pass-through.\n");
        gl_msg_print("         Phasorix may not behave as expected if CAN events are used.\n");
        drop_group(Group::CanPassThrough);
    }
    if (!resolve_group(Group::ClosedLoop, false)) {
        gl_msg_print("Info: Motion DLL does not support axis with external closed loop or DMI position instrument\n");
        drop_group(Group::ClosedLoop);
    }
    if (!resolve_group(Group::AlignView, false)) {
        gl_msg_print("Info: Motion DLL does not support setting the align/view indicator on the pendent\n");
    }
    if (!resolve_group(Group::ConfigFile, false)) {
        gl_msg_print("Info: Motion DLL does not support getting the effective motion configuration file\n");
    }
    // The library's threads call our pass-through handlers: it stays loaded.
    g_library.keep_loaded();
    return NO_ERROR;
}

}  // namespace

const MwiFunctions& mwi() { return g_functions; }

int32_t mc_bind_pxx() { return bind(); }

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
