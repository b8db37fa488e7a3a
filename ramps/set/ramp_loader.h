// The steps of building an instrument's ramp set (rr_get_ramp_info), each
// in a file of its own: the configuration-file path, the directory scan,
// derived and external-profile ramps, the timing figures, the summary and
// the slot bookkeeping.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/system_info.h"
#include "ramps/ramp_cfg.h"
#include "ramps/ramp_set.h"
#include "ramps/set/ramp_set_ops.h"

// Most ramps of a set, and most candidate files of a directory scan.
inline constexpr int32_t RR_MAX_RAMPS = 254;

// What the loader knows of the instrument.
struct RampLoadContext {
    SystemInfo* instrument = nullptr;
    int32_t pifocSerial = -1;       // -1: no PIFOC
    int32_t pztSerial = -1;         // -1: no PZT
    bool takesExtProfiles = false;  // CAN instrument with a digital piezo controller
    std::string dir;                // the ramps directory
};

// The counts the summary prints.
struct RampCounts {
    int32_t loaded = 0;
    int32_t derived = 0;
    int32_t swli = 0;
    int32_t btw = 0;
    int32_t pmi = 0;
};

// The set while it is built. It owns the point arrays of its ramps until
// they are handed over; whatever it still holds is released with it.
class RampDraft {
public:
    RampDraft() { ramps.reserve(RR_MAX_RAMPS); }
    ~RampDraft();
    RampDraft(const RampDraft&) = delete;
    RampDraft& operator=(const RampDraft&) = delete;

    bool full() const { return static_cast<int32_t>(ramps.size()) >= RR_MAX_RAMPS; }
    int32_t size() const { return static_cast<int32_t>(ramps.size()); }
    // A new ramp at the end: zero, not in any slot.
    rr_ramp_t& add();
    // Drops the last ramp and its points.
    void drop_last();
    // Forgets the point arrays (they now belong to a stored set).
    void release_ownership() { ramps.clear(); }

    std::vector<rr_ramp_t> ramps;
    RampCounts counts;
};

// The trigger window lies within the points: 0 <= start < end <= nPoints.
inline bool rr_trigger_window_ok(const rr_ramp_hdr_t& h) {
    return h.trigStartAddr >= 0 && h.trigStartAddr < h.trigEndAddr && h.trigEndAddr <= h.nPoints;
}

// Copies the scan settings a configuration entry and a ramp's header share,
// in either direction (the fields have the same names in both): type, scan
// length, camera rate, grab skip, fringes per frame, slope, objective
// magnification and scan calibration.
template <typename From, typename To>
void rr_copy_scan_settings(const From& from, To& to) {
    to.rampType = from.rampType;
    to.scanLen = from.scanLen;
    to.cameraRate = from.cameraRate;
    to.grabSkip = from.grabSkip;
    to.fringesPerFrame = from.fringesPerFrame;
    to.rampSlope = from.rampSlope;
    to.objMag = from.objMag;
    to.scanCal = from.scanCal;
}

// Copies `text` into `field` (size N), cut to fit and always terminated.
template <size_t N>
void rr_copy_name(char (&field)[N], std::string_view text) {
    const size_t n = text.size() < N - 1 ? text.size() : N - 1;
    text.copy(field, n);
    field[n] = '\0';
}

// The configuration path: the ramps the entries of `cfg_path` name.
// Reader errors end it; entry errors are reported and skipped.
int32_t rr_load_cfg_ramps(const RampLoadContext& ctx, const char* cfg_path, const char* cfg_name, RampDraft& draft);

// The directory scan: every ramp data file of the ramps directory made for
// this instrument's PIFOC or PZT, in listing order.
int32_t rr_scan_ramps(const RampLoadContext& ctx, RampDraft& draft);

// True when a directory entry names a ramp data file of one of the serial
// numbers: not hidden, its text after the last "." one character and then
// decimal digits only, their value one of the serial numbers.
bool rr_scan_name_matches(std::string_view name, int32_t pifoc_serial, int32_t pzt_serial);

// A derived ramp: `derived` (empty) becomes `base` (an SWLI ramp with
// points) shortened and re-timed as `entry` asks. On failure `derived`
// holds no points.
int32_t rr_derive_ramp(const rr_ramp_cfg_t& entry, const rr_ramp_t& base, rr_ramp_t& derived);

// Resamples `base`'s points into `derived.points` (zero-filled, nPoints of
// base long) for the shorter scan length `scan_len`, adjusting derived's
// sampleClkFreq and scanLen. ERR_CORRUPT_RAMP_FILE for a trigger window
// outside the points, ERR_INVALID_PARAM when a ratio is not finite.
int32_t rr_resample_ramp(double scan_len, const rr_ramp_t& base, rr_ramp_t& derived);

// An external profile ramp "extprofileN.PD" held by a digital piezo
// controller: the header comes from the entry. On failure `reason` says why.
int32_t rr_make_extprofile_ramp(const SystemInfo& instrument, const rr_ramp_cfg_t& entry, rr_ramp_t& ramp,
                                std::string& reason);

// Timing figures, gain, sort key and direction of every ramp; counts the
// ramp types. Fails (after its message) when an offset crossing cannot be
// computed.
int32_t rr_set_ramp_figures(const RampLoadContext& ctx, RampDraft& draft);

// Orders a scanned set by ascending sortKey.
void rr_sort_ramps(RampDraft& draft);

// The "Ramp data sets:" summary.
void rr_print_ramp_summary(int32_t total, const RampCounts& counts);

// Brings the slot table in line with the board after a new set is stored.
int32_t rr_sync_instr_slots(SystemInfo* instrument, bool takes_ext_profiles, bool keep_loaded);

// Hands the draft over to the instrument as its set (ERR_NO_MEM when the
// array cannot be had), and releases a stored set with its point arrays.
int32_t rr_store_ramp_set(RampState& ramps, RampDraft& draft);
void rr_release_ramp_set(RampState& ramps);
