// Writes the seeds of the ramp file and binary data file targets with the
// library's own writers, so that every seed passes the header checks and the
// fuzzer starts from each layout the writers produce (ramp types, point
// counts; header formats 1, 2 and 3, either block alone, both, none empty).
// Usage: make_fuzz_seeds <fuzz/corpus folder>
#include <cstdio>
#include <string>
#include <vector>

#include "kelm/datafile/binary.h"
#include "kelm/errors/err_name.h"
#include "kelm/ramps/ramp_header.h"
#include "sample_set.h"

namespace {

bool report(const std::string& path, int32_t rc) {
    if (rc != 0) std::fprintf(stderr, "%s: %s\n", path.c_str(), err_name(rc));
    return rc == 0;
}

struct RampSeed {
    const char* name;
    int32_t type;
    int32_t points;
    int32_t buckets;
};

bool write_ramps(const std::string& folder) {
    // Short ramps keep the seeds small; the example set holds the long ones.
    const RampSeed seeds[] = {
        {"swli_empty.ramp", RR_RAMP_SWLI, 0, 0},
        {"swli_4.ramp", RR_RAMP_SWLI, 4, 124},
        {"pmi_16.ramp", RR_RAMP_PMI_FIRST, 16, 7},
        {"btw_8.ramp", RR_RAMP_BTW, 8, 83},
    };
    for (const RampSeed& s : seeds) {
        rr_ramp_hdr_t h{};
        h.rampType = s.type;
        h.pztID = 12345;
        h.nPoints = s.points;
        h.sampleClkFreq = 2.0f;
        h.cameraRate = 25.0f;
        h.trigStartAddr = s.points > 2 ? 1 : 0;
        h.trigEndAddr = s.points > 2 ? s.points - 1 : 0;
        h.nBuckets = s.buckets;
        h.rampRising = 1;
        std::vector<uint16_t> points(static_cast<size_t>(s.points) + 1);
        for (size_t i = 0; i < points.size(); ++i) points[i] = static_cast<uint16_t>(4096 + i * 1000);
        const std::string path = folder + "/ramp_file/" + s.name;
        if (!report(path, rr_write_ramp_file(path.c_str(), &h, points.data()))) return false;
    }
    return true;
}

struct DataSeed {
    const char* name;
    int format;  // the header format the record asks for
    bool intens;
    bool phase;
    int16_t frames, width, height;
};

bool write_data_files(const std::string& folder) {
    const DataSeed seeds[] = {
        {"format1_both.bin", 1, true, true, 2, 4, 3},
        {"format2_phase.bin", 2, false, true, 1, 5, 2},
        {"format2_intens.bin", 2, true, false, 3, 2, 2},
        {"format3_both.bin", 3, true, true, 1, 3, 3},
    };
    for (const DataSeed& s : seeds) {
        SampleShape shape;
        shape.frames = s.frames;
        shape.width = s.width;
        shape.height = s.height;
        shape.with_intens = s.intens;
        shape.with_phase = s.phase;
        SampleSet set(shape);
        set.record.l11_1 = static_cast<int16_t>(s.format >= 2 ? 2 : 1);
        // Any value past the short header makes the writer choose format 3.
        if (s.format == 3) set.record.res_840 = 1;
        const std::string path = folder + "/binary_datafile/" + s.name;
        const int32_t rc = datafile_write_binary(path.c_str(), &set.ident, &set.record, s.intens ? &set.intens : nullptr,
                                                 s.phase ? &set.phase : nullptr);
        if (!report(path, rc)) return false;
        if (kelm::datafile::binary_header_format(&set.record) != s.format) {
            std::fprintf(stderr, "%s: not header format %d\n", path.c_str(), s.format);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <fuzz/corpus folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    return write_ramps(folder) && write_data_files(folder) ? 0 : 1;
}
