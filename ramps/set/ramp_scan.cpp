// The ramp set taken from the ramps directory: every ramp data file whose
// extension is one letter and the serial number of the instrument's PIFOC
// or PZT (d10s81c25.b12345 for S/N 12345).
#include <charconv>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "ramps/set/ramp_loader.h"
#include "util/dir_list.h"

namespace {

using ListingOwner = std::unique_ptr<u_dir_list_t, decltype(&u_dir_close)>;

// The names of the listing that qualify, at most RR_MAX_RAMPS of them.
std::vector<std::string> candidate_names(u_dir_list_t* listing, const RampLoadContext& ctx) {
    std::vector<std::string> names;
    u_dir_seek(listing, 2);  // past the directory itself and its parent
    while (const u_dir_entry_t* entry = u_dir_read(listing)) {
        if (static_cast<int32_t>(names.size()) >= RR_MAX_RAMPS) {
            gl_msg_print("Warning: too many ramp files (limit is %d), some files ignored\n", RR_MAX_RAMPS);
            break;
        }
        const std::string_view name(entry->name, static_cast<size_t>(entry->length));
        if (!rr_scan_name_matches(name, ctx.pifocSerial, ctx.pztSerial)) continue;
        if (name.size() >= sizeof rr_ramp_t{}.name) {
            gl_msg_print("Ramp file name \"%s\" is too long (limit is %zu characters), file ignored\n", entry->name,
                         sizeof rr_ramp_t{}.name - 1);
            continue;
        }
        names.emplace_back(name);
    }
    return names;
}

}  // namespace

bool rr_scan_name_matches(std::string_view name, int32_t pifoc_serial, int32_t pzt_serial) {
    if (name.empty() || name.front() == '.') return false;
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    if (name.size() - dot < 3) return false;  // the point, a letter and at least one digit
    const std::string_view digits = name.substr(dot + 2);
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    int64_t number = 0;
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (parsed.ec != std::errc()) return false;  // too many digits for any serial number
    return (pifoc_serial >= 0 && number == pifoc_serial) || (pzt_serial >= 0 && number == pzt_serial);
}

int32_t rr_scan_ramps(const RampLoadContext& ctx, RampDraft& draft) {
    ListingOwner listing(u_dir_open(ctx.dir.c_str()), &u_dir_close);
    if (!listing) return ERR_NO_RAMP_INFO;
    gl_msg_print("Checking all files in ramp directory\n");
    for (const std::string& name : candidate_names(listing.get(), ctx)) {
        if (draft.full()) break;
        rr_ramp_t& ramp = draft.add();
        const std::string path = ctx.dir + "/" + name;
        if (const int32_t err = rr_read_ramp_file(path.c_str(), &ramp.hdr, &ramp.points); err != NO_ERROR) {
            gl_msg_print("Error reading ramp data file \"%s\": %s\n", name.c_str(), err_name(err));
            draft.drop_last();
            continue;
        }
        if (rr_check_ramp_compat(&ramp.hdr, name.c_str(), ctx.instrument->instrBdType, ctx.pifocSerial,
                                 ctx.pztSerial) != NO_ERROR) {
            draft.drop_last();
            continue;
        }
        rr_copy_name(ramp.name, name);
        gl_msg_print("Loaded ramp file \"%s\"\n", name.c_str());
        ramp.hdr.rampID = draft.size();
        ++draft.counts.loaded;
    }
    return NO_ERROR;
}
