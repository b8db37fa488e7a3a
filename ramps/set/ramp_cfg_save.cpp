// Saving an instrument's ramp set as a ramp configuration file.
#include <cstring>
#include <string_view>
#include <vector>

#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "ramps/ramp_cfg.h"
#include "ramps/set/ramp_loader.h"

namespace {

// Builds the configuration entry that names `ramp`. A ramp whose name starts with "+" is written
// as a bare "+", which the configuration loader reads as "derive from the ramp before it" rather
// than as a file to open.
rr_ramp_cfg_t entry_of(const rr_ramp_t& ramp) {
    const rr_ramp_hdr_t& h = ramp.hdr;
    rr_ramp_cfg_t entry{};
    const std::string_view name(ramp.name, strnlen(ramp.name, sizeof ramp.name));
    rr_copy_name(entry.fileName, name.starts_with('+') ? "+" : name);
    rr_copy_scan_settings(h, entry);
    entry.cameraInterlace = h.cameraInterlace;
    entry.wavelenSelect = h.wavelenSelect;
    entry.hide = ramp.hide;
    return entry;
}

}  // namespace

// Writes the whole set in set order, one entry per ramp. Every name is checked before
// rr_write_ramp_cfg_file is called, so a name that is too long means nothing is written.
int32_t rr_save_ramp_cfg(const SystemInfo* instrument, const char* path) {
    if (instrument == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    const RampState& ramps = instrument->ramps;
    if (ramps.set == nullptr) return ERR_NO_RAMP_INFO;
    if (ramps.count < 1 || ramps.count > RR_MAX_RAMPS) return ERR_INVALID_RAMP_INDEX;
    if (path == nullptr) return ERR_INVALID_PARAM;

    std::vector<rr_ramp_cfg_t> entries;
    entries.reserve(static_cast<size_t>(ramps.count));
    for (int32_t i = 0; i < ramps.count; ++i) {
        const rr_ramp_t& ramp = ramps.set[i];
        // A scanned file name may be one character longer than an entry
        // holds: cut, it would name another file.
        const size_t length = strnlen(ramp.name, sizeof ramp.name);
        if (length > static_cast<size_t>(RR_CFG_FILE_NAME_MAX)) {
            gl_msg_print("rr_save_ramp_cfg: ramp name \"%.*s\" is longer than %d characters\n",
                         static_cast<int>(length), ramp.name, RR_CFG_FILE_NAME_MAX);
            return ERR_INVALID_PARAM;
        }
        entries.push_back(entry_of(ramp));
    }
    // The count was already checked to lie in 1..RR_MAX_RAMPS, so `entries` holds exactly
    // ramps.count entries.
    return rr_write_ramp_cfg_file(path, entries.data(), ramps.count);
}
