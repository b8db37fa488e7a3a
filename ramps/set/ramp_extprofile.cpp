// External profile ramps "extprofileN.PD": the profile sits in the digital
// piezo controller's slot N; the loader only describes it (no points).
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "errors/err_codes.h"
#include "ramps/set/ramp_loader.h"
#include "ramps/set/ramp_slots.h"

namespace {

constexpr std::string_view kPrefix = "extprofile";

// Formats printf-style into a 160-byte buffer; snprintf cuts longer text.
std::string formatted(const char* format, auto... args) {
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

}  // namespace

int32_t rr_make_extprofile_ramp(const SystemInfo& instrument, const rr_ramp_cfg_t& entry, rr_ramp_t& ramp,
                                std::string& reason) {
    const std::string_view name(entry.fileName, strnlen(entry.fileName, sizeof entry.fileName));
    // "extprofile", the index up to the first ".", then the polar and the
    // direction letters.
    const size_t dot = name.starts_with(kPrefix) ? name.find('.', kPrefix.size()) : std::string_view::npos;
    // At least two characters must follow the dot. For "extprofile3.xy" the dot is at 11 and the
    // size is 14, so 14 - 11 = 3 passes.
    if (dot == std::string_view::npos || name.size() - dot < 3) {
        reason = formatted("Invalid external profile ramp name %.*s", static_cast<int>(name.size()), name.data());
        return ERR_INVALID_PARAM;
    }
    const std::string_view digits = name.substr(kPrefix.size(), dot - kPrefix.size());
    int32_t index = -1;
    // from_chars must consume every digit. A sign, a space or an overflow is refused, and
    // "extprofile.xy" gives empty digits and is refused too.
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (digits.empty() || parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size() || index < 0) {
        reason = formatted("Invalid external profile ramp name %.*s", static_cast<int>(name.size()), name.data());
        return ERR_INVALID_PARAM;
    }
    const int32_t max = rr_get_max_num_instr_ramps(&instrument);
    // An index equal to the maximum is accepted; only a greater one is refused.
    if (index > max) {
        reason = formatted("External profile ramp index %d is greater than maximum %d", index, max);
        return ERR_PARAM_OUT_OF_RANGE;
    }
    // The reader lets a PMI entry have no slope: no scan to describe.
    const double buckets = std::ceil(entry.scanLen * 1000.0 / entry.rampSlope);
    // Example: scanLen 100 and slope 500 give ceil(100000 / 500) = 200 buckets; at cameraRate 50
    // that is 4 s × 5000 = 20000 points. A zero slope or a zero rate gives infinity or NaN, which
    // the test below refuses.
    const double points = std::trunc(buckets / entry.cameraRate * 5000.0);
    if (!std::isfinite(points) || buckets < 0 || buckets > INT32_MAX || points < 0 || points > INT32_MAX) {
        reason = formatted("External profile ramp %.*s has no valid scan", static_cast<int>(name.size()), name.data());
        return ERR_INVALID_PARAM;
    }

    rr_ramp_hdr_t& h = ramp.hdr;
    rr_copy_scan_settings(entry, h);
    // The 5 here matches the 5000 points per second used above to count the points.
    h.sampleClkFreq = 5.0f;
    h.offset = 32768;
    // The letter right after the dot is kept as `polar`. An "n" in the second letter marks a ramp
    // that is not rising; any other letter marks a rising one.
    h.polar = static_cast<unsigned char>(name[dot + 1]);
    h.rampRising = name[dot + 2] == 'n' ? 0 : 1;
    h.instrBdType = instrument.instrBdType;
    h.nBuckets = static_cast<int32_t>(buckets);
    h.nPoints = static_cast<int32_t>(points);
    // The index serves as both the ID and the slot. The configuration loader leaves this ID in
    // place.
    h.rampID = index;
    ramp.instrSlot = static_cast<uint8_t>(index);
    ramp.hide = entry.hide;
    rr_copy_name(ramp.name, name);
    return NO_ERROR;
}
