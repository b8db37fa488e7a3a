/*
 * Builds a made-up data set from a SampleShape and writes it as an ASCII data file. The
 * constructor gives every header field a fixed value, sizes and allocates the intensity and phase
 * matrices from the shape, and fills them either with noise straight from one seeded Random or,
 * for a surface, through fill_surface after both are allocated. The one generator is drawn
 * intensity first, then phase, so the same seed and shape give the same values on each run.
 * write_sample_ascii hands the writer only matrices with an array and commits the replacement only
 * after the writer succeeds.
 */
#include "sample_set.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kelm/datafile/ascii.h"
#include "kelm/errors/err_codes.h"
#include "kelm/platform/replace_file.h"

namespace {

// A small, fast generator: the same seed gives the same data everywhere.
class Random {
public:
    // The seed is multiplied and has one added before the first step, so changing this line
    // changes every generated file for every seed.
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1) {}
    // One xorshift step over 32 bits: three shift-and-xor passes in this fixed order, each call
    // advancing the state.
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

private:
    uint32_t state_;
};

// Phase counts per wave of the made-up surface.
constexpr double kCountsPerWave = 4096.0;
constexpr double kTwoPi = 6.283185307179586;

// Height in waves at column x, row y: tilt, a bowl and a gentle ripple, with
// a few fringes across any size.
double surface_waves(int x, int y, int width, int height) {
    // Maps columns 0 to width-1 onto -1 to 1, e.g. width 16 gives -1 at x 0 and 1 at x 15; a
    // single column sits at 0, so nothing divides by zero.
    const double u = width > 1 ? 2.0 * x / (width - 1) - 1.0 : 0.0;
    const double v = height > 1 ? 2.0 * y / (height - 1) - 1.0 : 0.0;
    // At a corner (u = v = 1) this is about 3.5 waves and at the centre 0, so the map holds a few
    // fringes whatever its size.
    return 0.8 * u + 0.3 * v + 1.2 * (u * u + v * v) + 0.05 * std::sin(3.0 * u) * std::cos(2.0 * v);
}

// A small round patch without data (dust on the part), about 1/20 of the
// width across, at least one point.
bool in_no_data_patch(int x, int y, int width, int height) {
    // The radius grows with the width but never drops below 0.6: for 16 by 8 the centre is (10.5,
    // 2.1), and the points (10, 2) and (11, 2) fall inside.
    const double radius = std::max(0.6, width / 40.0);
    const double dx = x - 0.7 * (width - 1);
    const double dy = y - 0.3 * (height - 1);
    return dx * dx + dy * dy <= radius * radius;
}

void fill_surface(Random& random, intens_matrix& intens, phase_matrix& phase) {
    if (phase.matrix != nullptr) {
        for (int y = 0; y < phase.height; ++y)
            for (int x = 0; x < phase.width; ++x) {
                const double waves = surface_waves(x, y, phase.width, phase.height);
                // Waves become phase counts, e.g. 3.5 waves gives 3.5 x 4096 = 14336 counts.
                phase.matrix[y * phase.width + x] = in_no_data_patch(x, y, phase.width, phase.height)
                                                        ? PHASE_NO_DATA
                                                        : static_cast<int32_t>(std::lround(waves * kCountsPerWave));
            }
    }
    if (intens.matrix != nullptr) {
        // Frame k is shifted by a quarter wave per frame, with a little
        // camera noise.
        const size_t plane = static_cast<size_t>(intens.width) * intens.height;
        for (int k = 0; k < intens.n_buckets; ++k)
            for (int y = 0; y < intens.height; ++y)
                for (int x = 0; x < intens.width; ++x) {
                    const double waves = surface_waves(x, y, intens.width, intens.height);
                    const double noise = static_cast<double>(random.next() % 41) - 20.0;
                    // A mean of 2048, fringes of 1500 and noise of -20 to 20 stay within 528 to
                    // 3568, so the cast to uint16_t never wraps; each frame adds a quarter wave.
                    const double value = 2048.0 + 1500.0 * std::cos(kTwoPi * waves + k * kTwoPi / 4) + noise;
                    intens.matrix[k * plane + y * intens.width + x] = static_cast<uint16_t>(std::lround(value));
                }
    }
}

template <size_t N>
void set_text(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text);
}

}  // namespace

SampleSet::SampleSet(const SampleShape& shape) {
    Random random(shape.seed);
    ident.l2_1 = 3;
    ident.l2_2 = 1;
    ident.l2_3 = 0;
    ident.l2_4 = -2;
    set_text(ident.l2_5, "Generated sample");

    record.l8_8 = 123456;
    set_text(record.l5_1, "Made-up measurement of a flat test surface");
    record.l8_1 = 7;
    record.l8_2 = 0.6328f;
    record.l8_3 = 1.5f;
    record.l8_4 = -2.25f;
    record.l8_5 = 1e-6f;
    record.l8_6 = 3.14159f;
    record.l8_7 = 0;
    record.l10_1 = 1;
    record.l10_2 = 2;
    record.l10_3 = 3;
    record.l10_4 = 4;
    record.l10_5 = 5;
    record.l10_6 = 6;
    record.l10_7 = 0.5f;
    record.l10_8 = 12.75f;
    record.l10_9 = 100000;
    record.l10_10 = -100000;
    record.l11_1 = 1;
    record.l11_2 = 2;
    record.l11_3 = 70000;
    record.l11_4 = 4;
    record.l11_5 = 0.25f;
    record.l11_6 = 6;
    record.l11_7 = 7;
    record.l11_8 = 8;
    record.l11_9 = 9;
    record.l9_1 = 10;
    record.l9_2 = 20;
    record.l9_3 = 30;
    record.l9_4 = 40;
    record.l9_5 = 50;
    record.l9_6 = 60;
    set_text(record.l9_7, "objective");
    set_text(record.l7_1, "sample comment");
    set_text(record.l6_1, "gen_ascii");
    record.l12_1 = 1;
    set_text(record.l12_2, "part 0042");
    record.l13_1 = 0.001f;
    record.l13_2 = 2.5e5f;
    set_text(record.l14_1, "v2");

    if (shape.with_intens) {
        intens.x = 0;
        intens.y = 0;
        intens.width = shape.width;
        intens.height = shape.height;
        intens.n_buckets = shape.frames;
        intens.aux = 0;
        // Noise fills every element with the low 16 bits of a draw; with a surface the matrix is
        // only allocated here and filled later.
        if (intens_element_count(intens) > 0 && intens_matrix_alloc(&intens) == NO_ERROR && !shape.surface)
            for (uint32_t i = 0; i < intens.size; ++i) intens.matrix[i] = static_cast<uint16_t>(random.next());
    }
    if (shape.with_phase) {
        phase.x = 0;
        phase.y = 0;
        phase.width = shape.width;
        phase.height = shape.height;
        if (phase_element_count(phase) > 0 && phase_matrix_alloc(&phase) == NO_ERROR && !shape.surface) {
            for (uint32_t i = 0; i < phase.size; ++i) {
                // One point in 23 has no data; the rest spread over both
                // signs and many digit counts.
                const uint32_t r = random.next();
                // Shifting the signed draw right by 0 to 23 bits spreads magnitudes from the full
                // 32-bit range down to at most 256 (2^31 >> 23).
                phase.matrix[i] = i % 23 == 7 ? PHASE_NO_DATA : static_cast<int32_t>(r) >> (r % 24);
            }
        }
    }
    // fill_surface runs after both allocations and skips any matrix whose pointer is null.
    if (shape.surface) fill_surface(random, intens, phase);
}

SampleSet::~SampleSet() {
    intens_matrix_free(&intens);
    phase_matrix_free(&phase);
}

int32_t write_sample_ascii(const char* path, int format, const SampleSet& set) {
    plat::FileReplacement out;
    if (out.open(path, plat::FileReplacement::Mode::Text) != 0) return ERR_CANT_CREATE_FILE;
    const int32_t result = kelm::datafile::write_ascii_stream(out.stream(), format, &set.ident, &set.record,
                                                              set.intens.matrix ? &set.intens : nullptr,
                                                              set.phase.matrix ? &set.phase : nullptr);
    if (result != NO_ERROR) return result;  // the replacement is discarded
    return out.commit() == 0 ? NO_ERROR : ERR_CANT_WRITE_FILE;
}
