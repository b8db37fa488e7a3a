// measure: what an instrument program does, run against a virtual
// instrument (kelm-virtual) or the real one alike. It switches the
// instrument on, sets the light level, moves the stage and reads its
// position (stage.cpp), starts a ramp of the instrument's set, grabs five
// frames while it runs, switches the instrument off, and writes the phase
// map of the frames (five-frame Hariharan formula, unwrapped) as a binary
// data file with the frames beside it.
//
//   kelm-virtual --family vega -- measure [--output file.dat] [--no-grab] [calibration file]
//
// --no-grab stops after the stage: the instrument is checked (switched on,
// light, stage, switched off) and nothing is measured or written, for an
// instrument whose ramps or frames cannot give a phase map.
//
// The calibration file (default "instrument.cal", the name kelm-virtual
// gives its copy) is found in the configuration folder (TQ_CONFIG_DIR); the
// data file (default "measure.dat") is written where the name says. Prints
// each step; ends with 1 on the first failure, after switching off what it
// switched on, and with 2 for a bad command line.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "kelm/acquisition/acq_library.h"
#include "kelm/acquisition/frame_buffer.h"
#include "kelm/acquisition/manager/acq_manager.h"
#include "kelm/calibration/sb_release.h"
#include "kelm/calibration/slot_lock.h"
#include "kelm/calibration/system_info.h"
#include "kelm/datafile/binary.h"
#include "kelm/errors/err_codes.h"
#include "kelm/errors/err_name.h"
#include "kelm/instrument/sb_inst.h"
#include "kelm/light/llc.h"
#include "kelm/ramps/ramp_set.h"
#include "kelm/ramps/set/ramp_slots.h"
#include "kelm/util/dev_table.h"
#include "phase_stepping.h"
#include "phase_unwrap.h"
#include "stage.h"

namespace {

// Bright fringes well inside the camera's range on every family's board.
constexpr float kLightPercent = 80.0f;
// The grab's waits: the frames, and the ramp's end after them.
constexpr int32_t kCopySeconds = 5;
constexpr double kRampIdleSeconds = 10.0;

bool failed(const char* what, int32_t err) {
    if (err == 0) return false;
    std::printf("measure: %s failed: %s\n", what, err_name(err));
    return true;
}

// The frames of one grab, row by row, frame after frame.
struct Grab {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;
    std::vector<uint16_t> values;
};

// A frame store released however the grab ends.
struct FrameStore {
    frame_buffer fb;
    FrameStore() { fb_init(&fb); }
    ~FrameStore() { fb_free(&fb); }
    FrameStore(const FrameStore&) = delete;
    FrameStore& operator=(const FrameStore&) = delete;
};

bool set_light(SystemInfo* si) {
    if (failed("light level", ac_llc_set_percent(si, kLightPercent, 1))) return false;
    const uint16_t set = ac_llc_get(si);
    uint16_t level = 0;
    if (failed("light read-back", ac_llc_read(si, &level))) return false;
    float percent = 0.0f;
    if (failed("light percent", ac_llc_get_percent(si, &percent))) return false;
    // A drifting light may read back otherwise: reported, not a failure.
    std::printf("light level: set %u, read %u (%.0f %%), %s\n", set, level, percent,
                level == set ? "as set" : "differs");
    return true;
}

// The ramp to measure with: a five-bucket PMI ramp, else the first ramp
// whose frames lie a quarter fringe apart (the formula's pi/2 steps).
int32_t choose_ramp(const SystemInfo* si) {
    const int32_t pmi = rr_find_ramp(si, RR_RAMP_PMI_FIRST, measure::kHariharanFrames, 0, -1, 0, -1);
    if (pmi >= 0) return pmi;
    for (int32_t i = 0; i < si->ramps.count; ++i)
        if (si->ramps.set[i].hdr.fringesPerFrame == 0.25f) return i;
    return -1;
}

// The store's frames as 16-bit values.
Grab frames_of(const frame_buffer& fb, const matrix_window& window, int32_t bits) {
    Grab grab{window.width, window.height, bits, {}};
    grab.values.reserve(size_t(measure::kHariharanFrames) * window.width * window.height);
    std::vector<uint8_t*> rows(static_cast<size_t>(window.height));
    for (int32_t k = 0; k < measure::kHariharanFrames; ++k) {
        if (fb_row_pointers(&fb, &window, k, rows.data()) != 0) return {};
        for (const uint8_t* row : rows)
            for (int32_t c = 0; c < window.width; ++c) {
                uint16_t value = row[c];
                if (fb.elem_size == 2) std::memcpy(&value, row + 2 * c, sizeof value);
                grab.values.push_back(value);
            }
    }
    return grab;
}

// Starts the chosen ramp and grabs five frames of the grab mode's whole
// image while it runs.
bool grab_during_ramp(SystemInfo* si, Grab& grab) {
    const int32_t index = choose_ramp(si);
    if (index < 0) {
        std::printf("measure: no ramp of the set has quarter-fringe steps\n");
        return false;
    }
    if (failed("ramp load", rr_load_ramp(si, index))) return false;
    const rr_ramp_t& ramp = si->ramps.set[index];
    std::printf("ramp: %s (%s, %d buckets, %.2f fringes per frame) in slot %u\n", ramp.name,
                rr_ramp_type_name(ramp.hdr.rampType), ramp.hdr.nBuckets, static_cast<double>(ramp.hdr.fringesPerFrame),
                ramp.instrSlot);
    AcqState acq;
    {
        std::lock_guard held(sb_slot_lock(*si));
        acq = si->acq;
    }
    const int32_t mode = acq.grabMode < kAcqMaxModes ? acq.grabMode : 0;
    // The acquisition start-up leaves the grab mode open; its figures size the store.
    if (acq.openModeId != acq.primaryModeIds[mode]) {
        std::printf("measure: the grab mode is not open (mode %d open)\n", acq.openModeId);
        return false;
    }
    const matrix_window window{0, 0, acq.grabWidth, acq.grabHeight};
    FrameStore store;
    if (failed("frame store", fb_alloc(&store.fb, &window, measure::kHariharanFrames, acq.modeBytes[mode],
                                       acq.modeBits[mode]))) {
        return false;
    }
    if (failed("ramp start", rr_ramp_start_slot(si, ramp.instrSlot))) return false;
    if (failed("grab", pl_grab_frames(si, measure::kHariharanFrames, 0))) return false;
    if (failed("frame copy", pl_copy_frame(si, &store.fb, -1, kCopySeconds))) return false;
    if (failed("ramp end", rr_wait_ramp_idle(si, kRampIdleSeconds))) return false;
    grab = frames_of(store.fb, window, acq.modeBits[mode]);
    if (grab.values.empty()) return !failed("frame layout", ERR_INVALID_PARAM);
    std::printf("grabbed %d frames of %d x %d, %d bits\n", measure::kHariharanFrames, grab.width, grab.height,
                grab.bits);
    return true;
}

// The steps between switching on and off.
bool with_instrument_on(SystemInfo* si, bool grab_frames, Grab& grab) {
    std::printf("ramp set: %d ramps\n", si->ramps.count);
    if (!set_light(si) || !move_stage(si)) return false;
    return !grab_frames || grab_during_ramp(si, grab);
}

template <size_t N>
void set_text(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text);
}

// The phase map of the grab in phase counts, and its summary printed.
// False when no point has fringes.
bool phase_map(const Grab& grab, std::vector<int32_t>& counts) {
    const uint32_t full_scale = (1u << grab.bits) - 1u;
    const std::vector<double> wrapped =
        measure::hariharan_phase(measure::FiveFrames{grab.values, grab.width, grab.height, full_scale});
    const std::vector<double> phase = measure::unwrap_phase(wrapped, grab.width, grab.height);
    counts = measure::phase_counts(phase, PHASE_NO_DATA);
    size_t with_data = 0;
    int32_t low = 0, high = 0;
    for (const int32_t c : counts) {
        if (c == PHASE_NO_DATA) continue;
        low = with_data == 0 || c < low ? c : low;
        high = with_data == 0 || c > high ? c : high;
        ++with_data;
    }
    std::printf("phase map: five-frame Hariharan, %zu of %zu points with data, peak to valley %.3f waves\n",
                with_data, counts.size(), (high - low) / measure::kCountsPerWave);
    if (with_data == 0) std::printf("measure: no point of the frames has fringes\n");
    return with_data > 0;
}

// Writes the frames and the phase map as a binary data file.
bool write_data_file(const char* path, const SystemInfo* si, const Grab& grab, const std::vector<int32_t>& counts) {
    datafile_ident ident{};
    set_text(ident.l2_5, "measure");
    datafile_record record{};
    set_text(record.l5_1, ("Phase of " + std::string(si->instrName.c_str()) + ", five-frame Hariharan").c_str());
    set_text(record.l6_1, "measure");
    intens_matrix intens{0, 0, 0, static_cast<int16_t>(grab.width), static_cast<int16_t>(grab.height),
                         static_cast<int16_t>(measure::kHariharanFrames), 0, nullptr};
    phase_matrix phase{0, 0, 0, static_cast<int16_t>(grab.width), static_cast<int16_t>(grab.height), nullptr};
    int32_t err = intens_matrix_alloc(&intens);
    if (err == 0) err = phase_matrix_alloc(&phase);
    if (err == 0) {
        std::memcpy(intens.matrix, grab.values.data(), grab.values.size() * sizeof(uint16_t));
        std::memcpy(phase.matrix, counts.data(), counts.size() * sizeof(int32_t));
        err = datafile_write_binary(path, &ident, &record, &intens, &phase);
    }
    intens_matrix_free(&intens);
    phase_matrix_free(&phase);
    if (failed("data file", err)) return false;
    std::printf("wrote %s\n", path);
    return true;
}

struct Options {
    const char* output = "measure.dat";
    const char* cal_file = "instrument.cal";
    bool grab = true;
};

bool parse(int argc, char** argv, Options& o) {
    bool cal_given = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--output") == 0 && i + 1 < argc) {
            o.output = argv[++i];
        } else if (std::strcmp(argv[i], "--no-grab") == 0) {
            o.grab = false;
        } else if (argv[i][0] != '-' && !cal_given) {
            o.cal_file = argv[i];
            cal_given = true;
        } else {
            std::fprintf(stderr, "usage: measure [--output file.dat] [--no-grab] [calibration file]\n");
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) return 2;
    SystemInfo* si = &gl_sys_info[0];
    // The frame grabber first: it reads the calibration file, and the
    // switch-on of some families sizes its work from the camera's image.
    if (failed("frame grabber", acq_mgrinit(0, options.cal_file))) return 1;
    std::printf("instrument: %s, board type %d\n", si->instrName.c_str(), si->instrBdType);
    Grab grab;
    bool ok = !failed("device table", dev_init_cntrl(false));
    if (ok) {
        ok = !failed("switch-on", sb_inst_on(si, 0));
        if (ok) {
            std::printf("switched on\n");
            ok = with_instrument_on(si, options.grab, grab);
            const bool off = !failed("switch-off", sb_inst_off(si));
            if (ok && off) std::printf("switched off\n");
            ok = ok && off;
        }
        dev_close_cntrl();
    }
    std::vector<int32_t> counts;
    if (ok && !options.grab) std::printf("not measured (--no-grab)\n");
    ok = ok && (!options.grab || (phase_map(grab, counts) && write_data_file(options.output, si, grab, counts)));
    acq_mgrclose(si);
    sb_release(si);
    return ok ? 0 : 1;
}
