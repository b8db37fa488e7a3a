// Readiness and firmware features.
#include <array>

#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "motion/mc_model.h"

namespace {

struct Version {
    // The lowest firmware version that has the feature.
    int16_t major;  // -1: unsupported
    int16_t minor;
};

struct FeatureRow {
    Version nova;
    Version pmac;
};

// Indexed by feature number 0..6, with one row per backend. Row 2 is never read, because feature 2
// is decided by the identifier ranges.
constexpr Version kUnsupported{-1, 0};
// Feature 2 is decided by the PZT identifier, not by a version.
constexpr std::array<FeatureRow, 7> kFeatures{{
    {{0, 4}, {0, 5}},
    {{0, 4}, {0, 5}},
    {kUnsupported, kUnsupported},
    {{2, 1}, {0, 5}},
    {kUnsupported, {0, 6}},
    {{2, 3}, {1, 8}},
    {{2, 3}, {1, 8}},
}};

struct IdRange {
    int32_t low;
    int32_t high;
};

// PZT identifiers of the focus drives that home Z themselves; smart Z
// homing looks at the first kSmartZRanges only.
constexpr size_t kSmartZRanges = 7;
// The ranges are inclusive. All ten decide feature 2; only the first kSmartZRanges decide smart Z
// homing.
constexpr std::array<IdRange, 10> kFeature2Ids{{
    {50000, 52999},
    {501000, 529999},
    {59000, 59999},
    {591000, 599999},
    {73000, 73999},
    {731000, 739999},
    {71000, 71999},
    {65000, 65999},
    {651000, 659999},
    {680000, 689999},
}};

// Compares major then minor. With a minimum of 2.1, firmware 2.0 fails and 3.0 passes whatever its
// minor. A negative major always fails.
bool at_least(const McInfo& info, Version v) {
    if (v.major < 0) return false;
    if (info.fwMajor != v.major) return info.fwMajor > v.major;
    return info.fwMinor >= v.minor;
}

}  // namespace

bool mc_feature_supported(int32_t feature, const McInfo* info, int32_t arg) {
    if (info == nullptr || feature < 0 || feature >= static_cast<int32_t>(kFeatures.size())) return false;
    // The wrapper library supports every feature, including feature 2 for any identifier. Any kind
    // other than serial or PMAC supports none.
    if (info->kind == MC_KIND_PXX) return true;
    if (info->kind != MC_KIND_NOVA && info->kind != MC_KIND_PMAC) return false;
    if (feature == 2) {
        for (const IdRange& r : kFeature2Ids) {
            if (arg >= r.low && arg <= r.high) return true;
        }
        return false;
    }
    const FeatureRow& row = kFeatures[static_cast<size_t>(feature)];
    return at_least(*info, info->kind == MC_KIND_NOVA ? row.nova : row.pmac);
}

int32_t mc_check_ready(McInfo* info) {
    if (info == nullptr) return ERR_MC_NOT_AVAIL;
    // Feature 5 needs serial firmware 2.3 or PMAC 1.8. On older firmware the state is not
    // consulted and the record counts as ready.
    if (!mc_feature_supported(5, info, 0)) return NO_ERROR;
    switch (info->state) {
        case MC_STATE_READY: return NO_ERROR;
        case MC_STATE_RESET: return ERR_MC_NEEDS_RESET;
        case MC_STATE_ESTOP: return ERR_MC_KILL_SWITCH;
        default: return ERR_MC_MISC;
    }
}

int32_t mc_pzt_id(const SystemInfo* sys) {
    return sys != nullptr && sys->pifocInfo != nullptr ? sys->pifocInfo->id : -1;
}

bool mc_home_type_5_counts_as_1(const McInfo* info, int32_t pzt_id) {
    // An identifier in ranges 8 to 10 passes feature 2 but still gives false here. Example: 65500
    // lies in range 8, so the result is false.
    if (!mc_feature_supported(2, info, pzt_id)) return false;
    for (size_t i = 0; i < kSmartZRanges; ++i) {
        if (pzt_id >= kFeature2Ids[i].low && pzt_id <= kFeature2Ids[i].high) return true;
    }
    return false;
}
