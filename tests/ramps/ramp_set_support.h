// Ramp folders for the set loader's tests: ramp data files written with the
// project's writer into a temporary ramps folder, matching configuration
// entries, and an instrument that takes them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "calibration/cal_subrecords_alloc.h"
#include "calibration/sb_release.h"
#include "errors/err_codes.h"
#include "ramps/ramp_cfg.h"
#include "ramps/ramp_header.h"
#include "support/test_support.h"
#include "util/dirs.h"

namespace ramp_set_test {

inline constexpr int32_t k_pifoc_serial = 777;
inline constexpr int32_t k_pzt_serial = 12345;
inline constexpr int32_t k_points = 100;

// What a test ramp file differs in.
struct RampSpec {
    int32_t type = RR_RAMP_SWLI;
    float scanLen = 10.0f;
    float slope = 81.0f;
    float cameraRate = 25.0f;
    int32_t serial = k_pifoc_serial;
    bool rising = true;
    int32_t nBuckets = 0;    // PMI: 5 or 7
    float objMag = 20.0f;
    float scanCal = 1.0f;
    bool reachesOffset = true;
};

inline RampSpec pmi_spec() {
    RampSpec s;
    s.type = 1;
    s.scanLen = 0;
    s.slope = 0;
    s.serial = k_pzt_serial;
    s.nBuckets = 5;
    s.scanCal = 0;
    return s;
}

inline rr_ramp_hdr_t header_of(const RampSpec& s) {
    rr_ramp_hdr_t h{};
    h.magicNumber = RR_RAMP_MAGIC;
    h.rampType = s.type;
    h.pztID = s.serial;
    h.nPoints = k_points;
    h.sampleClkFreq = 2.5f;
    h.cameraRate = s.cameraRate;
    h.updateRate = 63936;  // 4000 / (65536 - 63936) = 2.5 kHz
    h.rampSlope = s.slope;
    h.trigStartAddr = 10;
    h.trigEndAddr = 90;
    h.rampGainDflt = 1000;
    h.scanLen = s.scanLen;
    h.polar = 'b';
    h.offset = 32768;
    h.nBuckets = s.nBuckets;
    h.fringesPerFrame = 0.25f;
    h.objMag = s.objMag;
    h.scanCal = s.scanCal;
    h.rampRising = s.rising ? 1 : 0;
    return h;
}

// Points through the offset at point 50 (rising or falling); a ramp that
// does not reach its offset stays on the far side of it.
inline std::vector<uint16_t> points_of(const RampSpec& s) {
    std::vector<uint16_t> p(k_points);
    for (int i = 0; i < k_points; ++i) {
        const int rise = (i - 50) * 100;
        int value = 32768 + (s.rising ? rise : -rise);
        if (!s.reachesOffset) value = 40000 + i;
        p[static_cast<size_t>(i)] = static_cast<uint16_t>(value);
    }
    return p;
}

inline void write_ramp(const std::string& path, const RampSpec& s) {
    const rr_ramp_hdr_t h = header_of(s);
    ASSERT_EQ(rr_write_ramp_file(path.c_str(), &h, points_of(s).data()), NO_ERROR) << path;
}

// The configuration entry that names a ramp of `s`.
inline rr_ramp_cfg_t entry_of(const char* file, const RampSpec& s) {
    rr_ramp_cfg_t e{};
    e.rampType = s.type == 1 ? 1 : s.type;
    std::strncpy(e.fileName, file, sizeof e.fileName - 1);
    e.scanLen = s.scanLen;
    e.cameraRate = s.cameraRate;
    e.fringesPerFrame = 0.25f;
    e.rampSlope = s.slope;
    e.objMag = s.objMag;
    e.scanCal = s.scanCal;
    return e;
}

// A temporary ramps folder (TQ_RAMPS_DIR) for the life of the object.
class RampsFolder {
public:
    RampsFolder() { kelm::reset_dirs_for_test(); }
    ~RampsFolder() { kelm::reset_dirs_for_test(); }
    std::string file(const std::string& name) const { return dir_.file(name); }
    void write(const std::string& name, const RampSpec& s) const { write_ramp(file(name), s); }
    void write_cfg(const std::vector<rr_ramp_cfg_t>& entries, const char* name = "rampcfg.txt") const {
        ASSERT_EQ(rr_write_ramp_cfg_file(file(name).c_str(), entries.data(), static_cast<int32_t>(entries.size())),
                  NO_ERROR);
    }

private:
    testing_support::TempDir dir_;
    testing_support::ScopedEnv env_{"TQ_RAMPS_DIR", dir_.path().c_str()};
};

// Makes `si` an instrument of `board` with a PIFOC (S/N 777) and a PZT
// (S/N 12345), reading no configuration file.
inline void make_instrument(SystemInfo& si, int32_t board) {
    si.calFilePath.set("test.cal");
    si.instrBdType = board;
    si.systemType = 1;
    si.serialNumber = k_pzt_serial;
    sb_need_pifoc_info(si)->id = k_pifoc_serial;
    si.rampConfigFile.clear();
}

}  // namespace ramp_set_test
