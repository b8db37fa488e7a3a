// The ramp set named by a ramp configuration file: data files (a trailing
// "*" completed with the drive's serial number), ramps derived from the one
// before ("+") and external profile ramps.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "ramps/set/ramp_loader.h"
#include "util/memhooks.h"

namespace {

// Frees the reader's entry array on every return of rr_load_cfg_ramps, including the early error
// returns. The null check covers a reader that failed before handing out an array.
struct EntriesOwner {
    rr_ramp_cfg_t* entries = nullptr;
    ~EntriesOwner() {
        if (entries != nullptr) gl_mem_free(entries);
    }
};

// The name ends at the first NUL or at the end of the field, so a name that fills the field with
// no terminator is still read within bounds.
std::string_view file_name_of(const rr_ramp_cfg_t& entry) {
    return {entry.fileName, strnlen(entry.fileName, sizeof entry.fileName)};
}

// The drive an entry's type needs is present; reports it when not.
bool drive_present(const RampLoadContext& ctx, const rr_ramp_cfg_t& entry, int32_t number) {
    // `number` is the 1-based entry number and is used only in messages. A serial of -1 means that
    // drive is absent.
    if (rr_is_pifoc(entry.rampType)) {
        if (ctx.pifocSerial != -1) return true;
        gl_msg_print("Ramp config error: ramp %d can only be used with a PIFOC\n", number);
    } else if (rr_is_pmi(entry.rampType)) {
        if (ctx.pztSerial != -1) return true;
        gl_msg_print("Ramp config error: ramp %d can only be used with a PZT\n", number);
    } else {
        gl_msg_print("Ramp config error: ramp %d is of unknown type %d\n", number, entry.rampType);
    }
    return false;
}

class CfgSetLoader {
public:
    CfgSetLoader(const RampLoadContext& ctx, RampDraft& draft) : ctx_(ctx), draft_(draft) {}

    // Every entry first gets a zeroed ramp at the end of the draft, and one take_* method fills
    // it. When that method refuses, drop_last removes the ramp together with any points, so the
    // draft holds only accepted ramps.
    void take(const rr_ramp_cfg_t& entry, int32_t number) {
        if (!drive_present(ctx_, entry, number)) return;
        const std::string_view name = file_name_of(entry);
        rr_ramp_t& ramp = draft_.add();
        // This test runs before the "+" test. A name that contains "extprofile" anywhere therefore
        // takes the external path, even if it starts with "+".
        const bool ext_profile = name.find("extprofile") != std::string_view::npos;
        bool accepted;
        if (ext_profile) {
            accepted = take_ext_profile(entry, number, ramp);
        } else if (name.starts_with('+')) {
            accepted = take_derived(entry, number, ramp);
        } else {
            accepted = take_file(entry, ramp);
        }
        if (!accepted) {
            draft_.drop_last();
            return;
        }
        // An external profile keeps the controller slot it names as its ID.
        if (!ext_profile) ramp.hdr.rampID = draft_.size();
        ramp.hide = entry.hide;
    }

private:
    bool take_ext_profile(const rr_ramp_cfg_t& entry, int32_t number, rr_ramp_t& ramp) {
        const std::string_view name = file_name_of(entry);
        if (!ctx_.takesExtProfiles) {
            gl_msg_print("Ramp config error: ramp %d \"%.*s\" is invalid for this instrument\n", number,
                         static_cast<int>(name.size()), name.data());
            return false;
        }
        std::string reason;
        if (rr_make_extprofile_ramp(*ctx_.instrument, entry, ramp, reason) != NO_ERROR) {
            gl_msg_print("Ramp config error: ramp %d: %s\n", number, reason.c_str());
            return false;
        }
        loaded(ramp.name);
        previous_ = draft_.size() - 1;
        return true;
    }

    bool take_derived(const rr_ramp_cfg_t& entry, int32_t number, rr_ramp_t& ramp) {
        // previous_ is -1 before any ramp is loaded and again after a data file fails, because
        // take_file clears it first. A "+" that follows a failed file is therefore refused, not
        // derived from an older ramp.
        if (previous_ < 0) {
            gl_msg_print("Ramp config error: no loaded ramp data from which to derive config ramp %d\n", number);
            return false;
        }
        // The draft's storage does not move: it holds room for every ramp.
        const rr_ramp_t& base = draft_.ramps[static_cast<size_t>(previous_)];
        if (rr_derive_ramp(entry, base, ramp) != NO_ERROR) {
            gl_msg_print("Ramp config error: cannot derive config ramp %d from ramp data file \"%s\"\n", number,
                         base.name);
            return false;
        }
        // A derived ramp is named "+" followed by its base's name, so base "ramp.123" gives
        // "+ramp.123". rr_copy_name cuts the result to fit the field.
        std::string name("+");
        name.append(base.name, strnlen(base.name, sizeof base.name));
        rr_copy_name(ramp.name, name);
        ++draft_.counts.derived;
        return true;
    }

    // A trailing "*" is replaced by the serial of the drive the type needs. For example, "swli*"
    // on a PIFOC type with PIFOC serial 123 reads the file "swli123".
    bool take_file(const rr_ramp_cfg_t& entry, rr_ramp_t& ramp) {
        const std::string_view configured = file_name_of(entry);
        std::string name(configured);
        if (name.ends_with('*')) {
            name.pop_back();
            name += std::to_string(rr_is_pmi(entry.rampType) ? ctx_.pztSerial : ctx_.pifocSerial);
        }
        // This is cleared before the read so that a failed file never leaves an earlier ramp in
        // place as the base for a following "+".
        previous_ = -1;
        const std::string path = ctx_.dir + "/" + name;
        if (const int32_t err = rr_read_ramp_file(path.c_str(), &ramp.hdr, &ramp.points); err != NO_ERROR) {
            gl_msg_print("Ramp config error reading ramp data file \"%s\": %s\n", name.c_str(), err_name(err));
            return false;
        }
        if (rr_check_ramp_compat(&ramp.hdr, name.c_str(), ctx_.instrument->instrBdType, ctx_.pifocSerial,
                                 ctx_.pztSerial) != NO_ERROR) {
            return false;
        }
        if (rr_check_cfg_vs_ramp(&entry, &ramp) != NO_ERROR) {
            gl_msg_print("Ramp config error: values not consistent with ramp data file \"%s\"\n", name.c_str());
            return false;
        }
        // The ramp keeps the configured name, "*" included, so saving the set writes the same
        // pattern back. The message shows the file actually read.
        rr_copy_name(ramp.name, configured);
        loaded(name.c_str());
        previous_ = draft_.size() - 1;
        return true;
    }

    void loaded(const char* name) {
        gl_msg_print("Loaded ramp file \"%s\"\n", name);
        ++draft_.counts.loaded;
    }

    const RampLoadContext& ctx_;
    RampDraft& draft_;
    int32_t previous_ = -1;  // index of the base for derivation
};

}  // namespace

// A reader error or an empty file ends the load with an error. An error in one entry only skips
// that entry, so NO_ERROR can come with an empty draft.
int32_t rr_load_cfg_ramps(const RampLoadContext& ctx, const char* cfg_path, const char* cfg_name, RampDraft& draft) {
    gl_msg_print("Reading ramp config file \"%s\"\n", cfg_name);
    EntriesOwner owner;
    int32_t count = 0;
    if (const int32_t err = rr_read_ramp_cfg_file(cfg_path, &owner.entries, &count); err != NO_ERROR) return err;
    if (count <= 0) return ERR_NO_RAMP_INFO;

    CfgSetLoader loader(ctx, draft);
    for (int32_t k = 0; k < count; ++k) {
        // This check runs before take because take always adds a ramp to the draft. Entries past
        // the limit are reported once as a range and ignored.
        if (draft.full()) {
            gl_msg_print("Ramp config warning: too many ramp config entries, ignoring entries %d to %d\n", k + 1,
                         count);
            break;
        }
        loader.take(owner.entries[k], k + 1);
    }
    return NO_ERROR;
}
