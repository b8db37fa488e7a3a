// A complete data set made up from a seed: header values in every field the
// ASCII format carries, intensity frames and phase values with some points
// without data. Used to write example and benchmark files and in tests.
//
// Two kinds of values: `surface` makes a plausible measurement (a smooth,
// tilted and curved phase surface, four phase-shifted fringe frames of it, a
// small patch without data); otherwise the values are noise spread over both
// signs and every digit count, which exercises the number parsers.
#pragma once

#include <cstdint>

#include "kelm/datafile/matrix.h"
#include "kelm/datafile/record.h"

struct SampleShape {
    int16_t frames = 4;
    int16_t width = 16;
    int16_t height = 8;
    bool with_intens = true;
    bool with_phase = true;
    uint32_t seed = 1;
    bool surface = false;
};

// Owns the arrays of its matrices (allocated through the allocator hooks).
class SampleSet {
public:
    explicit SampleSet(const SampleShape& shape);
    ~SampleSet();
    SampleSet(const SampleSet&) = delete;
    SampleSet& operator=(const SampleSet&) = delete;

    datafile_ident ident{};
    datafile_record record{};
    intens_matrix intens{};
    phase_matrix phase{};
};

// Writes the set as an ASCII data file of `format` 1 or 2, replacing `path`
// only when the file is complete. Returns an error code.
int32_t write_sample_ascii(const char* path, int format, const SampleSet& set);
