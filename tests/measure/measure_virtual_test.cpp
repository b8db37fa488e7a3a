// The instrument program end to end, family by family: measure under
// kelm-virtual switches the instrument on, grabs the phase-stepped frames of
// the simulated world's made-up surface during a ramp, and writes a data
// file whose phase map is that surface; nothing of the instrument is left
// afterwards. Every wait is for a process's end, never for time.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "datafile/binary.h"
#include "datafile/read_set.h"
#include "errors/err_codes.h"
#include "platform/file.h"
#include "platform/process_run.h"
#include "support/test_support.h"

namespace {

using testing_support::read_file;
using ReadSet = ReadSetWith<datafile_read_binary>;

const std::string kVirtual = KELM_VIRTUAL_PROGRAM;
const std::string kMeasure = KELM_MEASURE_PROGRAM;

// The made-up surface of the simulated world, in waves, at column c and
// row r of a width x height image.
double surface_waves(int32_t c, int32_t r, int32_t width, int32_t height) {
    const double u = 2.0 * c / (width - 1) - 1.0;
    const double v = 2.0 * r / (height - 1) - 1.0;
    return 0.8 * u + 0.3 * v + 1.2 * (u * u + v * v) + 0.05 * std::sin(3.0 * u) * std::cos(2.0 * v);
}

// The stated tolerances: the measured map equals 4096 x the surface after
// its piston (mean difference) is removed, its peak to valley within 2 %
// and each point checked within 0.02 wave; nearly every point has data.
constexpr double kCountsPerWave = 4096.0;
constexpr double kPeakToValleyTolerance = 0.02;
constexpr double kPointToleranceWaves = 0.02;
constexpr double kLeastDataFraction = 0.99;

// name=value lines of a text.
std::map<std::string, std::string> values_of(const std::string& text) {
    std::map<std::string, std::string> found;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (const size_t equals = line.find('='); equals != std::string::npos)
            found[line.substr(0, equals)] = line.substr(equals + 1);
        start = end + 1;
    }
    return found;
}

bool process_gone(const std::string& pid) { return ::kill(std::stoi(pid), 0) != 0 && errno == ESRCH; }

// Checks the phase map against the surface, with the tolerances above.
void expect_surface(const phase_matrix& phase) {
    ASSERT_NE(phase.matrix, nullptr);
    const int32_t width = phase.width, height = phase.height;
    ASSERT_GT(width, 1);
    ASSERT_GT(height, 1);
    double sum = 0.0, low = 0.0, high = 0.0, expected_low = 0.0, expected_high = 0.0;
    int64_t with_data = 0;
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c) {
            const int32_t value = phase.matrix[r * width + c];
            if (value >= PHASE_NO_DATA) continue;
            const double expected = kCountsPerWave * surface_waves(c, r, width, height);
            sum += value - expected;
            low = with_data == 0 ? value : std::min(low, double(value));
            high = with_data == 0 ? value : std::max(high, double(value));
            expected_low = with_data == 0 ? expected : std::min(expected_low, expected);
            expected_high = with_data == 0 ? expected : std::max(expected_high, expected);
            ++with_data;
        }
    ASSERT_GE(with_data, kLeastDataFraction * width * height);
    const double piston = sum / static_cast<double>(with_data);
    const double expected_pv = expected_high - expected_low;
    EXPECT_NEAR(high - low, expected_pv, kPeakToValleyTolerance * expected_pv);
    // Corners, edge middles, the centre and two points between.
    const int32_t points[][2] = {{0, 0},           {width - 1, 0},         {0, height - 1},
                                 {width - 1, height - 1}, {width / 2, 0}, {0, height / 2},
                                 {width / 2, height / 2}, {width / 4, height / 3}, {3 * width / 4, 2 * height / 3}};
    for (const auto& [c, r] : points) {
        const int32_t value = phase.matrix[r * width + c];
        ASSERT_LT(value, PHASE_NO_DATA) << c << ", " << r;
        const double residual = value - piston - kCountsPerWave * surface_waves(c, r, width, height);
        EXPECT_LE(std::fabs(residual), kPointToleranceWaves * kCountsPerWave) << c << ", " << r;
    }
}

class MeasureUnderVirtualInstrument : public testing::TestWithParam<const char*> {};

TEST_P(MeasureUnderVirtualInstrument, PhaseMapIsTheMadeUpSurface) {
    const std::string family = GetParam();
    testing_support::TempDir dir;
    const std::string output = dir.file(family + ".dat");
    // The command prints the instrument's variables (its folder and its
    // simulators' processes) before it becomes measure. The grabber's lock
    // between processes lives in a runtime folder of the test's own.
    const std::string command = "XDG_RUNTIME_DIR=" + dir.path() + " " + kVirtual + " --family " + family +
                                " -- /bin/sh -c 'env | grep ^KELM_VIRTUAL_; exec " + kMeasure + " --output " + output +
                                "' > " + dir.file("out") + " 2> " + dir.file("err");
    const plat::StartResult started = plat::start_shell_command(command, plat::Descriptors::StandardOnly);
    ASSERT_EQ(started.error, 0);
    int status = -1;
    ASSERT_EQ(plat::wait_process(started.process, status), 0);
    const std::string out = read_file(dir.file("out"));
    EXPECT_EQ(status, 0) << out << read_file(dir.file("err"));
    EXPECT_NE(out.find("switched off\n"), std::string::npos) << out;
    EXPECT_NE(out.find("wrote " + output + "\n"), std::string::npos) << out;

    ReadSet set;
    ASSERT_EQ(set.read(output), NO_ERROR);
    EXPECT_EQ(set.intens.n_buckets, 5);
    EXPECT_EQ(set.intens.width, set.phase.width);
    expect_surface(set.phase);

    // Nothing of the instrument is left.
    const auto env = values_of(out);
    ASSERT_TRUE(env.contains("KELM_VIRTUAL_DIR")) << out;
    EXPECT_FALSE(plat::is_directory(env.at("KELM_VIRTUAL_DIR").c_str())) << env.at("KELM_VIRTUAL_DIR");
    ASSERT_TRUE(env.contains("KELM_VIRTUAL_BOARD_PID")) << out;
    for (const auto& [name, value] : env) {
        if (name.ends_with("_PID")) {
            EXPECT_TRUE(process_gone(value)) << name << " " << value;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Family, MeasureUnderVirtualInstrument,
                         testing::Values("wezen", "vega", "rigel", "lyra", "deneb", "ftp"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
