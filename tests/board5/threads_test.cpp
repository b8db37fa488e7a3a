// Two threads share the board-5 layer under the shared virtual clock: one
// drives the zoom into its time-outs (the lock held through each poll's
// pause), the other sets the light and loads and starts ramps meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "board5/antares.h"
#include "board5/antares_regs.h"
#include "board5/antares_state.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "sim/board5/board5_model.h"
#include "support/test_support.h"

namespace {

// The zoom thread makes three drives, and each must end in ERR_HW_FAIL. Meanwhile the other thread
// makes 60 rounds of setting the light, reading it back and loading and starting a ramp. Each of
// those rounds must succeed even though the zoom holds the lock through its pauses.
TEST(Board5Threads, TwoThreadsShareTheLayer) {
    antares_state_reset();
    plat::VirtualClock clock(plat::VirtualClock::Mode::shared);
    plat::ScopedClock scoped(clock);
    kelm::sim::Board5Model model;
    kelm::sim::ScopedRegisterBoard installed{0, model.board()};
    testing_support::CaptureMessages messages;
    auto info = std::make_unique<SystemInfo>();
    info->instrBdType = 5;
    info->systemType = 14;
    info->llcInstr = 3;
    // Together with the position below, this travel setting makes every zoom drive end in a
    // time-out, as the count checked after the joins requires.
    model.set_zoom_travel(-1);
    model.set_zoom_position(1);
    plat::ClockParticipant participant;
    ASSERT_EQ(antares_hw_init(info.get()), NO_ERROR);
    ASSERT_EQ(antares_pzt_power(info.get(), 1), NO_ERROR);

    constexpr int k_drives = 3;
    constexpr int k_rounds = 60;
    // The counters are bumped in the worker threads and read by the test thread after the joins.
    std::atomic<int> zoom_timeouts{0};
    std::atomic<int> light_ok{0};
    std::atomic<int> ramps_ok{0};
    {
        plat::Thread zoom([&] {
            for (int i = 0; i < k_drives; ++i) {
                if (antares_change_zoom(info.get(), i % 2) == ERR_HW_FAIL) ++zoom_timeouts;
            }
        });
        plat::Thread other([&] {
            std::vector<uint16_t> points(16);
            for (int i = 0; i < k_rounds; ++i) {
                int32_t level = -1;
                if (antares_set_light(info.get(), i) == NO_ERROR && antares_get_light(info.get(), &level) == NO_ERROR &&
                    level == i) {
                    ++light_ok;
                }
                // Each round loads different points: round 2 gives 200, 201, … 215.
                for (size_t k = 0; k < points.size(); ++k) points[k] = static_cast<uint16_t>(i * 100 + k);
                // The ramp number cycles 0, 1, 2, 3, so every ramp is reloaded and restarted many
                // times.
                if (antares_ramp_load(info.get(), i % 4, 4095, 1, 16, points.data()) == NO_ERROR &&
                    antares_ramp_start(info.get(), i % 4) == NO_ERROR) {
                    ++ramps_ok;
                }
            }
        });
        // Both threads must finish before the scope ends, so that the counters and the clock below
        // are final.
        EXPECT_EQ(zoom.join(), 0);
        EXPECT_EQ(other.join(), 0);
    }
    EXPECT_EQ(zoom_timeouts.load(), k_drives);
    EXPECT_EQ(light_ok.load(), k_rounds);
    EXPECT_EQ(ramps_ok.load(), k_rounds);
    EXPECT_EQ(model.state().rampStarts, k_rounds);
    // Only the zoom pauses move the virtual clock: 3 drives × 5 000 000 µs = 15 s. The 60 light
    // and ramp rounds add no virtual time at all.
    EXPECT_EQ(clock.elapsed_us(), uint64_t{k_drives} * 5'000'000u);  // 20 pauses of 250 ms per drive
    antares_hw_done(info.get());
    // Shutting the layer down must close the simulated board.
    EXPECT_FALSE(model.board()->is_open());
    antares_state_reset();
}

}  // namespace
