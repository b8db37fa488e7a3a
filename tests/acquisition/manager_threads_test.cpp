// Frame copies from several threads: the light control's copies beside the
// application's while live viewing switches, and a close while an onboard
// start is in flight.
#include <atomic>
#include <thread>

#include "platform/clock.h"
#include "platform/thread.h"
#include "tests/acquisition/grab_fixture.h"

namespace {

using namespace acq_test;

// Both modes of 8 bits, so every store takes the frames of either.
constexpr const char* kEightBit =
    "device G 11\nGRAB DATA BUFFERS = 4\nONBOARD PROC = 1\ncamera A 21\n"
    "mode live 31\nMAX USER WIDTH = 64\nMAX USER HEIGHT = 48\nDATA RATE = 30\nDATA INTERLACE = 0\n"
    "mode grab 32\nMAX USER WIDTH = 64\nMAX USER HEIGHT = 48\nDATA RATE = 15\nDATA INTERLACE = 0\n";

// Whether block 0 holds one whole frame of an 8-bit mode: the frame number
// from its first pixel, then every pixel of the stored window.
bool holds_own_frame(const frame_buffer& fb) {
    const int32_t f = static_cast<int32_t>((fb.blocks[0][0] - fb.stored.x - 2 * fb.stored.y) & 0xFF) / 16;
    return holds_frame(fb, 0, f, 8);
}

class AcqThreads : public ManagerFixture {
protected:
    plat::VirtualClock clock{plat::VirtualClock::Mode::shared};
    plat::ScopedClock use_clock{clock};
};

TEST_F(AcqThreads, EachStoreHoldsOnlyItsOwnFrames) {
    write_calibration("P62505");
    start_with(kEightBit);
    ASSERT_EQ(pl_set_live(si, true), NO_ERROR);
    CaptureMessages failures;  // the light control's copies fail while the modes change

    // The light control's copies: no wait, into a window of its own.
    std::atomic<bool> switching{true};
    std::atomic<int32_t> lightCopies{0};
    std::atomic<int32_t> lightWrong{0};
    std::atomic<int32_t> lightTries{0};
    std::atomic<int32_t> lightBudget{3};  // copies the light control may try so far
    plat::Thread light([&] {
        Store mine({32, 16, 8, 4}, 1, 1, 8);
        while (switching || lightCopies < 5) {
            if (switching && lightTries >= lightBudget) {
                std::this_thread::yield();
                continue;
            }
            std::memset(mine.fb.matrix, 0xEE, static_cast<size_t>(mine.fb.size));
            const int32_t rc = pl_copy_frame(si, &mine.fb, -1, 0);
            ++lightTries;
            if (rc != NO_ERROR) continue;
            ++lightCopies;
            if (!holds_own_frame(mine.fb)) ++lightWrong;
        }
    });

    // The application's copies into another window, live viewing switched
    // off and on between them.
    Store app({0, 0, 16, 8}, 1, 1, 8);
    int32_t appCopies = 0;
    for (int32_t round = 0; round < 20; ++round) {
        ASSERT_EQ(pl_set_live(si, round % 2 == 0 ? false : true), NO_ERROR);
        if (round % 2 == 0) {
            ASSERT_EQ(pl_grab_frames(si, 1, 0), NO_ERROR);
        }
        for (int32_t i = 0; i < 3; ++i) {
            // The light control copies at least once between two copies here.
            lightBudget += 3;
            for (const int32_t tries = lightTries; lightTries == tries;) std::this_thread::yield();
            std::memset(app.fb.matrix, 0xEE, static_cast<size_t>(app.fb.size));
            const int32_t rc = pl_copy_fb(si, &app.fb);
            if (rc != NO_ERROR) continue;  // the light control's read may have found the grab not ready
            ++appCopies;
            EXPECT_TRUE(holds_own_frame(app.fb)) << round;
        }
    }
    ASSERT_EQ(pl_set_live(si, true), NO_ERROR);
    switching = false;
    light.join();
    EXPECT_GT(appCopies, 0);
    EXPECT_GE(lightCopies, 5);
    EXPECT_EQ(lightWrong, 0);
    EXPECT_TRUE(acq_copy_event()->is_set());
}

// Two copies held inside the grabber at once, both blocks handed over before
// either is read: each read still carries its own window and destination.
TEST_F(AcqThreads, CopiesInFlightTogetherKeepTheirOwnBlocks) {
    write_calibration("P62505");
    start_with(kEightBit);
    ASSERT_EQ(pl_set_live(si, true), NO_ERROR);
    Store app({0, 0, 16, 8}, 1, 1, 8);
    Store light({32, 16, 8, 4}, 1, 1, 8);
    std::memset(app.fb.matrix, 0xEE, static_cast<size_t>(app.fb.size));
    std::memset(light.fb.matrix, 0xEE, static_cast<size_t>(light.fb.size));
    auto held = [&](size_t n) {
        const std::string log = pxacq.call_log();
        size_t count = 0;
        for (size_t at = log.find("ReadDevice held"); at != std::string::npos; at = log.find("ReadDevice held", at + 1))
            ++count;
        return count >= n;
    };
    ASSERT_TRUE(pxacq.preset("read_hold", "1"));
    int32_t appResult = -1;
    int32_t lightResult = -1;
    plat::Thread appCopy([&] { appResult = pl_copy_fb(si, &app.fb); });
    while (!held(1)) std::this_thread::yield();
    plat::Thread lightCopy([&] { lightResult = pl_copy_frame(si, &light.fb, -1, 0); });
    while (!held(2)) std::this_thread::yield();
    ASSERT_TRUE(pxacq.preset("read_release", "1"));
    appCopy.join();
    lightCopy.join();
    ASSERT_EQ(appResult, NO_ERROR);
    ASSERT_EQ(lightResult, NO_ERROR);
    EXPECT_TRUE(holds_own_frame(app.fb));
    EXPECT_TRUE(holds_own_frame(light.fb));
    const std::string log = pxacq.call_log();
    EXPECT_TRUE(contains(log, "ReadDevice(mode 2, frame 0, window 0 0 16 8)\n")) << log;
    EXPECT_TRUE(contains(log, "ReadDevice(mode 2, frame 0, window 32 16 8 4)\n")) << log;
}

// A close waits for an onboard start held inside the grabber.
TEST_F(AcqThreads, CloseWaitsForAnOnboardStart) {
    start_with(kEightBit);
    ASSERT_TRUE(pxacq.preset("start_hold", "1"));
    const matrix_window window{0, 0, 8, 8};
    app_thread_t thread = APP_THREAD_INVALID;
    ASSERT_EQ(pl_onboard_start(2, &window, &thread), NO_ERROR);
    while (!contains(pxacq.call_log(), "AcquireStart held\n")) std::this_thread::yield();
    plat::Thread closer([&] { acq_mgrclose(si); });
    while (AcqDllUse()) std::this_thread::yield();  // the close has begun
    EXPECT_FALSE(contains(pxacq.call_log(), "FreeDeviceResources"));
    ASSERT_TRUE(pxacq.preset("start_release", "1"));
    closer.join();
    int32_t result = -1;
    ASSERT_EQ(pl_onboard_wait(&thread, &result), NO_ERROR);
    EXPECT_EQ(result, NO_ERROR);
    const std::string log = pxacq.call_log();
    EXPECT_LT(log.find("AcquireStart(command 4, count 2, argument 0, window 0 0 8 8)"), log.find("FreeDeviceResources"));
    EXPECT_EQ(fields().acqOpen, 0);
}

}  // namespace
