// gen_ascii: writes a made-up ASCII data file of any size.
//
//   gen_ascii [-1|-2] [-r] [-s seed] frames width height output
//
// -1 writes format 1, -2 (the default) format 2. The values are a plausible
// measurement (fringe frames of a smooth surface, a small patch without
// data); -r writes noise over every digit count instead. frames 0 leaves out
// the intensity block; width and height (1 to 32767) are those of both
// blocks; the seed is a decimal number below 2^32. Bad arguments print the
// usage and touch no file; the output appears only when written completely.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "kelm/errors/err_name.h"
#include "sample_set.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: gen_ascii [-1|-2] [-r] [-s seed] frames width height output\n");
    return 1;
}

// The whole text must be a decimal number in [low, high].
template <typename T>
bool parse_number(std::string_view text, T low, T high, T& out) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < low || value > high) return false;
    out = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int format = 2;
    SampleShape shape;
    shape.surface = true;
    const char* positional[4] = {};
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-1") == 0 || std::strcmp(argv[i], "-2") == 0) {
            format = argv[i][1] - '0';
        } else if (std::strcmp(argv[i], "-r") == 0) {
            shape.surface = false;
        } else if (std::strcmp(argv[i], "-s") == 0 && i + 1 < argc) {
            if (!parse_number<uint32_t>(argv[++i], 0, UINT32_MAX, shape.seed)) return usage();
        } else if (count < 4 && (argv[i][0] != '-' || argv[i][1] == '\0')) {
            positional[count++] = argv[i];
        } else {
            return usage();
        }
    }
    if (count != 4 || !parse_number<int16_t>(positional[0], 0, 32767, shape.frames) ||
        !parse_number<int16_t>(positional[1], 1, 32767, shape.width) ||
        !parse_number<int16_t>(positional[2], 1, 32767, shape.height) || positional[3][0] == '\0')
        return usage();
    shape.with_intens = shape.frames > 0;
    const SampleSet set(shape);
    if (const int32_t err = write_sample_ascii(positional[3], format, set); err != 0) {
        std::fprintf(stderr, "gen_ascii: cannot write \"%s\": %s\n", positional[3], err_name(err));
        return 2;
    }
    return 0;
}
