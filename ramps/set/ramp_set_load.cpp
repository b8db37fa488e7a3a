// Building an instrument's ramp set: the configuration file or the
// directory scan, then the figures, the order, the summary and the slots.
#include <cstring>
#include <string>

#include "calibration/cal_subrecords.h"
#include "calibration/system_traits.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "platform/env.h"
#include "platform/path.h"
#include "ramps/set/ramp_loader.h"
#include "util/dirs.h"
#include "util/files.h"

namespace {

constexpr const char* kKeepLoadedVariable = "KEEP_RAMPS_LOADED_IN_INSTR";


int32_t check_instrument(const SystemInfo* si) {
    // A slot holds an installation once a calibration file was read into it.
    if (si == nullptr || si->calFilePath.empty()) return ERR_SYS_INFO_NOT_AVAIL;
    if (si->pifocInfo == nullptr && system_has(si->systemType, kPifocRequired)) return ERR_WRONG_SYSTEM_TYPE;
    return NO_ERROR;
}

RampLoadContext context_of(SystemInfo* si) {
    RampLoadContext ctx;
    ctx.instrument = si;
    ctx.pifocSerial = si->pifocInfo != nullptr ? si->pifocInfo->id : -1;
    ctx.pztSerial = system_has(si->systemType, kNoPztSerial) ? -1 : si->serialNumber;
    ctx.takesExtProfiles =
        si->instrBdType == CAL_BOARD_CAN && si->pifocInfo != nullptr && (si->pifocInfo->type == 1 || si->pifocInfo->type == 2);
    return ctx;
}

void discard_set(RampState& ramps) {
    rr_release_ramp_set(ramps);
    ramps.fromConfigFile = 0;
    std::memset(ramps.slotTable, 0xFF, sizeof ramps.slotTable);
}

// The configuration file named by the instrument, or the directory scan
// when it names none or the file is not there.
int32_t collect_ramps(const RampLoadContext& ctx, RampDraft& draft) {
    const SystemInfo& si = *ctx.instrument;
    if (!si.rampConfigFile.empty()) {
        const std::string path = ctx.dir + "/" + plat::to_posix_separators(si.rampConfigFile.view());
        if (u_file_exists(path.c_str())) {
            if (const int32_t err = rr_load_cfg_ramps(ctx, path.c_str(), si.rampConfigFile.c_str(), draft);
                err != NO_ERROR) {
                return err;
            }
            ctx.instrument->ramps.fromConfigFile = 1;
            return NO_ERROR;
        }
        gl_msg_print("Cannot access ramp config file \"%s\"\n", si.rampConfigFile.c_str());
    }
    if (const int32_t err = rr_scan_ramps(ctx, draft); err != NO_ERROR) return err;
    return NO_ERROR;
}

int32_t build_set(SystemInfo* si) {
    RampLoadContext ctx = context_of(si);
    RampState& ramps = si->ramps;

    const bool keep_loaded = plat::get_env(kKeepLoadedVariable).has_value();
    if (keep_loaded) gl_msg_print("Found env var %s\n", kKeepLoadedVariable);
    const char* dir = u_ramps_dir();
    if (dir == nullptr) return ERR_NO_RAMP_INFO;
    gl_msg_print("Ramp directory: %s\n", dir);
    ctx.dir = dir;

    RampDraft draft;
    if (const int32_t err = collect_ramps(ctx, draft); err != NO_ERROR) return err;
    if (draft.size() == 0) {
        gl_msg_print("No usable ramp data\n");
        return ERR_NO_RAMP_INFO;
    }
    if (const int32_t err = rr_set_ramp_figures(ctx, draft); err != NO_ERROR) return err;
    if (!ramps.fromConfigFile) rr_sort_ramps(draft);
    if (const int32_t err = rr_store_ramp_set(ramps, draft); err != NO_ERROR) return err;
    rr_print_ramp_summary(ramps.count, draft.counts);
    return rr_sync_instr_slots(si, ctx.takesExtProfiles, keep_loaded);
}

}  // namespace

int32_t rr_get_ramp_info(SystemInfo* instrument) {
    int32_t err = check_instrument(instrument);
    if (err == NO_ERROR) {
        discard_set(instrument->ramps);
        err = build_set(instrument);
        // Whatever was built is gone: a failed load leaves no ramps.
        if (err != NO_ERROR) discard_set(instrument->ramps);
    }
    if (err != NO_ERROR) gl_msg_print("rr_get_ramp_info: %s\n", err_name(err));
    return err;
}
