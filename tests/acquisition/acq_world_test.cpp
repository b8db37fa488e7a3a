// The grabber simulator in a virtual instrument's simulated world, loaded
// through KELM_LIB_PATH as the vendor's library would be: with
// KELM_VIRTUAL_WORLD its frames are the world's fringes, in the camera's own
// coordinates, at the light and ramp state the board last wrote, read at
// each grab command and continuous start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "acquisition/acq_dll.h"
#include "acquisition/acq_library.h"
#include "errors/err_codes.h"
#include "sim/shlib/sim_library.h"
#include "sim/world/fringe_frame.h"
#include "support/test_support.h"
#include "util/dirs.h"

namespace {

using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::write_file;

class AcqWorld : public ::testing::Test {
protected:
    void SetUp() override {
        kelm::reset_dirs_for_test();
        pxacq.reset();
        write_file(world_file, "# a world\nstate " + state_file + "\nphase_step_degrees 90\nmodulation 0.7\n");
        ASSERT_EQ(acq_mgropen("PxAcq.ini"), NO_ERROR);
    }
    void TearDown() override {
        acq_mgrclose(nullptr);
        px_ld_free();
        kelm::reset_dirs_for_test();
    }

    // Opens camera A (id 21) of the default grabber in mode `mode` (31: 640 x
    // 480, 8 bits; 32: 1024 x 768, 12 bits).
    void open(const PxAcqDll& dll, int32_t mode) {
        ASSERT_EQ(dll.SetCurrentAcqDevice(11), 1);
        ASSERT_EQ(dll.SetCurrentInputDevice(21), 1);
        ASSERT_EQ(dll.SetCurrentInputMode(mode), 1);
        ASSERT_EQ(dll.OpenDevice(), 0);
    }

    // AcquireStart's result for a grab of `count` frames (command 1) or a
    // continuous start (command 2).
    static int32_t start(const PxAcqDll& dll, int32_t command, int32_t count = 0) {
        PxAcqGrabBlock grab{};
        grab.command = command;
        grab.count = count;
        return dll.AcquireStart(&grab);
    }

    // Reads `frames` frames of the window (whole buffer), or frame `one`.
    std::vector<uint8_t> read(const PxAcqDll& dll, int32_t frames, int32_t bytes, int32_t one = -1) {
        std::vector<uint8_t> out(static_cast<size_t>(frames * kWidth * kHeight * bytes));
        PxAcqReadBlock b{};
        b.mode = one < 0 ? PXACQ_READ_BUFFER : PXACQ_READ_FRAME;
        b.frame = one;
        b.x = kX;
        b.y = kY;
        b.width = kWidth;
        b.height = kHeight;
        b.one = 1;
        b.destination = reinterpret_cast<uintptr_t>(out.data());
        EXPECT_EQ(dll.ReadDevice(&b), 1);
        return out;
    }

    // Every pixel of `frames` frames read from the window against the
    // formula for frames first, first + 1, ...
    void expect_world(const std::vector<uint8_t>& got, int32_t frames, int32_t first, double light, uint32_t starts,
                      int32_t width, int32_t height, int32_t bits) {
        kelm::sim::WorldState state;
        state.lightPercent = light;
        state.rampStarts = starts;
        const int32_t bytes = bits <= 8 ? 1 : 2;
        int mismatches = 0;
        for (int32_t k = 0; k < frames; ++k) {
            const auto f = kelm::sim::world_frame(kelm::sim::WorldSetup{}, state, width, height, bits, first + k);
            for (int32_t r = 0; r < kHeight; ++r) {
                for (int32_t c = 0; c < kWidth; ++c) {
                    const size_t at = static_cast<size_t>(((k * kHeight + r) * kWidth + c) * bytes);
                    uint16_t v = got[at];
                    if (bytes == 2) std::memcpy(&v, &got[at], 2);
                    if (v != kelm::sim::fringe_value(f, kX + c, kY + r) && ++mismatches < 5)
                        ADD_FAILURE() << "frame " << first + k << " pixel " << kX + c << ", " << kY + r << ": " << v;
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }

    static constexpr int32_t kX = 300, kY = 200, kWidth = 24, kHeight = 10;
    TempDir config;
    ScopedEnv config_dir{"TQ_CONFIG_DIR", config.path().c_str()};
    ScopedEnv scenario{"KELM_PXACQ_SCENARIO", nullptr};
    std::string world_file = config.file("world.txt");
    std::string state_file = config.file("world-state.txt");
    ScopedEnv world{"KELM_VIRTUAL_WORLD", world_file.c_str()};
    kelm_sim::SimulatorLibrary pxacq{"PxAcq.dll"};
};

// A started ramp steps the phase a quarter wave per frame; the light scales
// the frames; the state is taken at each grab command.
TEST_F(AcqWorld, GrabbedFramesAreTheWorldsFringes) {
    const AcqDllUse use;
    const PxAcqDll& dll = *use;
    open(dll, 31);

    // No state written yet: all the light, no ramp, every frame alike.
    ASSERT_EQ(start(dll, PXACQ_GRAB_FRAMES, 5), 1);
    auto frames = read(dll, 5, 1);
    expect_world(frames, 5, 0, 100, 0, 640, 480, 8);
    EXPECT_TRUE(std::equal(frames.begin(), frames.begin() + kWidth * kHeight, frames.begin() + 4 * kWidth * kHeight));

    write_file(state_file, "light_percent 50.34\nramp_starts 1\n");
    expect_world(read(dll, 5, 1), 5, 0, 100, 0, 640, 480, 8);  // until the next grab command
    ASSERT_EQ(start(dll, PXACQ_GRAB_FRAMES, 5), 1);
    frames = read(dll, 5, 1);
    expect_world(frames, 5, 0, 50.34, 1, 640, 480, 8);
    EXPECT_FALSE(std::equal(frames.begin(), frames.begin() + kWidth * kHeight, frames.begin() + kWidth * kHeight));
    // One frame of the grab, by its number.
    expect_world(read(dll, 1, 1, 3), 1, 3, 50.34, 1, 640, 480, 8);
}

TEST_F(AcqWorld, SixteenBitModeAndContinuousAcquisition) {
    write_file(state_file, "light_percent 80\nramp_starts 2\n");
    const AcqDllUse use;
    const PxAcqDll& dll = *use;
    open(dll, 32);
    ASSERT_EQ(start(dll, PXACQ_GRAB_FRAMES, 4), 1);
    expect_world(read(dll, 4, 2), 4, 0, 80, 2, 1024, 768, 12);

    // Continuous: each whole-buffer read the next frame from the start.
    write_file(state_file, "light_percent 60\nramp_starts 3\n");
    ASSERT_EQ(start(dll, PXACQ_GRAB_CONTINUOUS), 1);
    for (int32_t k = 0; k < 3; ++k) expect_world(read(dll, 1, 2), 1, k, 60, 3, 1024, 768, 12);
    EXPECT_EQ(dll.AcquireStop(), 1);
}

// A world file that cannot be read leaves the frames as without a world,
// and says so in the call log.
TEST_F(AcqWorld, UnreadableWorldKeepsThePattern) {
    ScopedEnv missing{"KELM_VIRTUAL_WORLD", config.file("no-world.txt").c_str()};
    const AcqDllUse use;
    const PxAcqDll& dll = *use;
    open(dll, 31);
    ASSERT_EQ(start(dll, PXACQ_GRAB_FRAMES, 2), 1);
    const auto frames = read(dll, 2, 1);
    // Pixel (c, r) of frame f: f * 16 + c + 2 r, modulo 256.
    EXPECT_EQ(frames[0], static_cast<uint8_t>(kX + 2 * kY));
    EXPECT_EQ(frames[kWidth * kHeight + kWidth + 1], static_cast<uint8_t>(16 + kX + 1 + 2 * (kY + 1)));
    EXPECT_NE(pxacq.call_log().find("world file " + config.file("no-world.txt") + " not readable"), std::string::npos)
        << pxacq.call_log();
}

}  // namespace
