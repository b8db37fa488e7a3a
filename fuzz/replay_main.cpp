// Runs the fuzz targets' entry points over their seeds and regression
// inputs, without libFuzzer: the ordinary test suite's check that every
// input that once failed still passes. Each target's source is compiled with
// its entry point renamed to fuzz_<target> (see CMakeLists.txt).
//   kelm_fuzz_replay TARGET FOLDER...
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

using FuzzEntry = int (*)(const uint8_t*, size_t);

#define KELM_FUZZ_TARGET(name) extern "C" int fuzz_##name(const uint8_t*, size_t);
#include "fuzz_targets.inc"
#undef KELM_FUZZ_TARGET

namespace {

struct Target {
    std::string_view name;
    FuzzEntry entry;
};

constexpr Target kTargets[] = {
#define KELM_FUZZ_TARGET(name) {#name, fuzz_##name},
#include "fuzz_targets.inc"
#undef KELM_FUZZ_TARGET
};

std::vector<uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kelm_fuzz_replay TARGET FOLDER...\n");
        return 2;
    }
    FuzzEntry entry = nullptr;
    for (const Target& target : kTargets) {
        if (target.name == argv[1]) entry = target.entry;
    }
    if (entry == nullptr) {
        std::fprintf(stderr, "unknown fuzz target %s\n", argv[1]);
        return 2;
    }
    int inputs = 0;
    for (int i = 2; i < argc; ++i) {
        if (!std::filesystem::is_directory(argv[i])) continue;
        for (const auto& file : std::filesystem::directory_iterator(argv[i])) {
            if (!file.is_regular_file()) continue;
            const std::vector<uint8_t> bytes = read_bytes(file.path());
            std::printf("%s\n", file.path().filename().c_str());
            entry(bytes.data(), bytes.size());  // a broken promise aborts
            ++inputs;
        }
    }
    std::printf("%d inputs passed\n", inputs);
    return 0;
}
