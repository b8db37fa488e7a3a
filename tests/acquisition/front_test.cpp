// The frame grabber's front operations through the grabber simulator:
// shutter and exposure in camera units within their limits, the grab
// settings and their refusals, the live camera, showing the grab settings
// in live viewing, the view window, the trigger and the stops, restart and
// close with the light-control entries empty and filled.
#include <cmath>

#include "calibration/cal_names.h"
#include "tests/acquisition/grab_fixture.h"
#include "util/upcalls.h"

namespace {

using namespace acq_test;

// Adds a teardown that removes any light-control entries a test installed, so they do not stay
// installed for later tests.
class AcqFront : public GrabFixture {
protected:
    void TearDown() override {
        upcall_install_agc_control(nullptr, nullptr);
        GrabFixture::TearDown();
    }
    // The instrument on, the primary camera live, `camera` grabbing at `rate`.
    void camera_at(int32_t camera, double rate) {
        si->instr.instrOn = 1;
        si->cameraType = camera;
        set([rate](AcqState& a) {
            a.livePrimary = 1;
            a.grabRate = rate;
        });
    }
    AcqState snapshot() const { return fields(); }
};

// --- shutter and exposure ---

TEST_F(AcqFront, ExposureInPercentOfTheFramePeriod) {
    // At 30 frames a second the frame period is 1e6 / 30 = 33333.3 shutter units, so 50 % is
    // 16666.67, and type 21 sends a twentieth of it, 833.33.
    camera_at(21, 30);
    double lo = 0;
    double hi = 0;
    ASSERT_EQ(fg_shutter_limits(si, &lo, &hi), NO_ERROR);
    EXPECT_DOUBLE_EQ(lo, 20);
    EXPECT_NEAR(hi, 32750, 1e-6);
    ASSERT_EQ(fg_set_exposure(si, 50), NO_ERROR);
    EXPECT_TRUE(calls().ends_with("AcqDeviceSet(MAN SHUTTER, 833.333333)\n")) << calls();
    double exposure = 0;
    ASSERT_EQ(fg_get_exposure(si, &exposure), NO_ERROR);
    EXPECT_NEAR(exposure, 50, 1e-9);
    double shutter = 0;
    ASSERT_EQ(fg_get_shutter(si, &shutter), NO_ERROR);
    EXPECT_NEAR(shutter, 16666.6667, 1e-3) << "read back in the camera's units";
}

// One camera type at one rate: its shutter limits, what a shutter of 1000 sends, and whether
// exposure is supported.
struct LimitCase {
    int32_t camera;
    double rate;
    double lowest;
    double highest;
    double shutterSent;   // what a shutter of 1000 sends to the grabber
    bool exposure;        // fg_set_exposure accepts the type
};

TEST_F(AcqFront, LimitsAndUnitsByCameraType) {
    // Type 15's upper limit follows the rate, except at 50, where both limits are 100. Types 21,
    // 22 and 25 send a twentieth of the shutter; the others send it as is.
    const LimitCase cases[] = {
        {15, 30, 3, 33330, 1000, true},     {15, 59.5, 3, 16663, 1000, true}, {15, 43.5, 3, 23000, 1000, true},
        {15, 50, 100, 100, 1000, true},     {16, 30, 100, 100, 1000, false},  {17, 30, 100, 100, 1000, false},
        {18, 30, 100, 100, 1000, false},    {29, 30, 100, 100, 1000, false},  {19, 30, 1, 100, 1000, true},
        {24, 30, 1, 100, 1000, true},       {32, 30, 1, 100, 1000, true},     {22, 30, 20, 32750, 50, true},
        {21, 10, 20, 81900, 50, true},      {25, 30, 100, 32750, 50, true},   {14, 30, 100, 100, 1000, false},
        {33, 30, 100, 100, 1000, false},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "camera " << c.camera << " at " << c.rate);
        camera_at(c.camera, c.rate);
        double lo = 0;
        double hi = 0;
        fg_shutter_limits(si, &lo, &hi);
        EXPECT_NEAR(lo, c.lowest, 1e-6);
        EXPECT_NEAR(hi, c.highest, 1e-6);
        mark();
        // The shutter is not held to the limits: every type reads back 1000, even those limited to
        // 100.
        ASSERT_EQ(fg_set_shutter(si, 1000), NO_ERROR);
        char sent[64];
        std::snprintf(sent, sizeof sent, "AcqDeviceSet(MAN SHUTTER, %f)\n", c.shutterSent);
        EXPECT_EQ(calls(), sent);
        double back = 0;
        ASSERT_EQ(fg_get_shutter(si, &back), NO_ERROR);
        EXPECT_NEAR(back, 1000, 1e-9);
        double exposure = 0;
        EXPECT_EQ(fg_set_exposure(si, 1e9), c.exposure ? NO_ERROR : ERR_INVALID_PARAM);
        EXPECT_EQ(fg_get_exposure(si, &exposure), c.exposure ? NO_ERROR : ERR_INVALID_PARAM);
        if (c.exposure) {
            // Far too long: lowered to the highest limit, given back in the type's unit.
            const bool percent = c.camera == 15 || c.camera == 21 || c.camera == 22 || c.camera == 25;
            // Only these four types give exposure as a percentage of the frame period: type 15 at
            // 30 clamps to 33330, returned as 100 x 33330 x 30 / 1e6 = 99.99.
            EXPECT_NEAR(exposure, percent ? 100 * c.highest * c.rate / 1e6 : c.highest, 1e-6);
        }
    }
}

TEST_F(AcqFront, LedLightAndNoSlotGiveFixedLimits) {
    camera_at(21, 30);
    si->lightType = CAL_LIGHT_LED;
    // An LED with config bit 4 set gets fixed limits of 100; with bit 0 alone the camera's limits
    // apply. A null slot also gives 100.
    si->llcChannel[0].config = 1 | 4;
    double lo = 0;
    double hi = 0;
    fg_shutter_limits(si, &lo, &hi);
    EXPECT_EQ(lo, 100);
    EXPECT_EQ(hi, 100);
    si->llcChannel[0].config = 1;
    fg_shutter_limits(si, &lo, &hi);
    EXPECT_EQ(lo, 20) << "an LED without exposure control keeps the camera's limits";
    fg_shutter_limits(nullptr, &lo, &hi);
    EXPECT_EQ(lo, 100);
    EXPECT_EQ(hi, 100);
}

TEST_F(AcqFront, ShutterFailureIsReported) {
    camera_at(21, 30);
    // The injected fault makes the shutter call fail, and the message carries the function's name.
    ASSERT_TRUE(pxacq.inject_fault("AcqDeviceSet", 5, 1));
    CaptureMessages captured;
    EXPECT_NE(fg_set_shutter(si, 1000), NO_ERROR);
    EXPECT_TRUE(contains(captured.text(), "fg_set_shutter: ")) << captured.text();
}

TEST_F(AcqFront, RateDepths) {
    set([](AcqState& a) {
        // Modes 1, 3 and 5 run at 30 with 8 bits.
        const double rates[kAcqMaxModes] = {30, 30, 15, 30, 30, 30, 30};
        const int32_t bits[kAcqMaxModes] = {0, 8, 12, 8, 8, 8, 12};
        for (int i = 0; i < kAcqMaxModes; ++i) {
            a.modeRate[i] = rates[i];
            a.modeBits[i] = bits[i];
        }
    });
    EXPECT_EQ(fg_rate_depths_differ(si, 30), 0) << "the seventh mode is not looked at";
    // No mode runs at 15.5, so there is nothing to compare.
    EXPECT_EQ(fg_rate_depths_differ(si, 15.5), 0);
    set([](AcqState& a) { a.modeBits[4] = 10; });
    // Mode 4 now has 10 bits at 30, against the 8 bits of the others.
    EXPECT_EQ(fg_rate_depths_differ(si, 30), 1);
    set([](AcqState& a) { a.modeRate[3] = 0; });
    // With mode 3's rate at 0 the walk stops before reaching mode 4.
    EXPECT_EQ(fg_rate_depths_differ(si, 30), 0) << "a rate of 0 ends the walk";
    EXPECT_EQ(fg_rate_depths_differ(nullptr, 30), 0);
}

// --- grab settings ---

TEST_F(AcqFront, GrabSettingsUnchanged) {
    GrabSettings current{};
    // The window {9, 9, 9, 9} is an output and is overwritten with the current grab window.
    GrabSettings wanted{0, 0, 1, {9, 9, 9, 9}};
    int32_t scale = 5;
    uint8_t changed = 5;
    const AcqState a = snapshot();
    wanted.mode = a.grabMode;
    wanted.skip = a.grabSkip;
    wanted.under = a.grabUnder;
    // Mode, skip and undersampling match the slot, so scale is 0 and nothing is sent; null outputs
    // are also accepted.
    ASSERT_EQ(fg_grab_settings(si, &current, &wanted, &scale, &changed), NO_ERROR);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(scale, 0);
    EXPECT_EQ(current.window.width, 64);
    EXPECT_EQ(current.window.height, 48);
    EXPECT_EQ(wanted.window.x, 0);
    EXPECT_EQ(wanted.window.width, 64);
    EXPECT_EQ(wanted.window.height, 48);
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(fg_grab_settings(si, &current, nullptr, nullptr, nullptr), NO_ERROR);
}

TEST_F(AcqFront, GrabSettingsChanged) {
    ASSERT_EQ(pl_set_live(si, true), NO_ERROR);
    GrabSettings current{};
    GrabSettings wanted{0, 2, 2, {}};
    int32_t scale = 0;
    uint8_t changed = 0;
    mark();
    // Undersampling by 2 halves 64 x 48 to 32 x 24, given back as scale -2. Live viewing stops
    // first, then X DATA SCALE 2 is sent.
    ASSERT_EQ(fg_grab_settings(si, &current, &wanted, &scale, &changed), NO_ERROR);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(scale, -2) << "64 x 48 onto 32 x 24";
    EXPECT_EQ(wanted.window.width, 32);
    EXPECT_EQ(wanted.window.height, 24);
    const AcqState a = snapshot();
    EXPECT_EQ(a.grabUnder, 2);
    EXPECT_EQ(a.grabSkip, 2);
    EXPECT_EQ(a.grabbing, 0) << "live viewing switched off";
    EXPECT_TRUE(calls().starts_with("AcquireStop()\n")) << calls();
    EXPECT_TRUE(contains(calls(), "AcqDeviceSet(X DATA SCALE, 2.000000)\n")) << calls();
}

TEST_F(AcqFront, GrabSettingsRefusedLeaveTheSlot) {
    const AcqState before = snapshot();
    // Mode below 0 or past lastModeIndex, undersampling 0 or 256, skip -1 or 256.
    const GrabSettings refused[] = {
        {-1, 0, 1, {}}, {before.lastModeIndex + 1, 0, 1, {}}, {0, 0, 0, {}}, {0, 0, 256, {}},
        {0, -1, 1, {}}, {0, 256, 1, {}},
    };
    for (GrabSettings wanted : refused) {
        SCOPED_TRACE(testing::Message() << wanted.mode << " " << wanted.skip << " " << wanted.under);
        uint8_t changed = 7;
        wanted.window = {1, 2, 3, 4};
        EXPECT_EQ(fg_grab_settings(si, nullptr, &wanted, nullptr, &changed), ERR_PARAM_OUT_OF_RANGE);
        // changed is cleared and the window is left as given, even on refusal.
        EXPECT_EQ(changed, 0);
        EXPECT_EQ(wanted.window.width, 3);
        const AcqState after = snapshot();
        EXPECT_EQ(after.grabMode, before.grabMode);
        EXPECT_EQ(after.grabSkip, before.grabSkip);
        EXPECT_EQ(after.grabUnder, before.grabUnder);
        EXPECT_EQ(calls(), "");
    }
}

// --- the live camera and the grab preview ---

TEST_F(AcqFront, SelectCamera) {
    // Camera 1 is the secondary camera: mode 33 opens and grabbing starts on it.
    ASSERT_EQ(fg_select_camera(si, 1), NO_ERROR);
    EXPECT_EQ(fields().livePrimary, 0);
    EXPECT_EQ(fields().openModeId, 33);
    EXPECT_EQ(fields().grabbing, 1);
    ASSERT_EQ(fg_select_camera(si, 0), NO_ERROR);
    EXPECT_EQ(fields().livePrimary, 1);
    EXPECT_EQ(fields().openModeId, kLiveModeId) << "the primary camera's last mode";
    EXPECT_EQ(fg_select_camera(si, 2), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(fg_select_camera(si, -1), ERR_PARAM_OUT_OF_RANGE);

    // Without a secondary camera: the primary's last mode, livePrimary as it was.
    set([](AcqState& a) {
        a.secondaryModeCount = 0;
        a.livePrimary = 1;
    });
    mark();
    // With no secondary modes, selecting 1 reopens the primary's last mode.
    ASSERT_EQ(fg_select_camera(si, 1), NO_ERROR);
    EXPECT_EQ(fields().livePrimary, 1);
    EXPECT_EQ(fields().openModeId, kLiveModeId);
}

TEST_F(AcqFront, PreviewOnListedCamera) {
    si->cameraType = 1;
    int32_t mode = -1;
    int32_t under = -1;
    ASSERT_EQ(fields().grabbing, 0);
    // A null mode is refused before anything is sent.
    EXPECT_EQ(fg_preview_grab(si, true, nullptr, &under), ERR_INVALID_PARAM);
    EXPECT_EQ(calls(), "");
    // With live viewing off, the display command (2 at offset 48) still goes out before the
    // refusal, and mode is left as it was.
    EXPECT_EQ(fg_preview_grab(si, true, &mode, &under), ERR_INVALID_PARAM);
    EXPECT_EQ(calls(), display_log(10, {{48, 2}})) << "still sent";
    EXPECT_EQ(mode, -1);

    ASSERT_EQ(pl_set_live(si, true), NO_ERROR);
    mark();
    // With live viewing on, the grab mode is opened and shown live, and its mode and undersampling
    // are given back.
    ASSERT_EQ(fg_preview_grab(si, true, &mode, &under), NO_ERROR);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(under, 1);
    EXPECT_EQ(fields().liveMode, 0) << "the grab mode shown live";
    EXPECT_EQ(fields().openModeId, kGrabModeId);
    EXPECT_TRUE(calls().ends_with(display_log(10, {{48, 2}}))) << calls();

    mark();
    // Leaving the preview reopens the live mode and sends 4 at offset 48.
    ASSERT_EQ(fg_preview_grab(si, false, &mode, &under), NO_ERROR);
    EXPECT_EQ(fields().liveMode, 1);
    EXPECT_EQ(fields().openModeId, kLiveModeId);
    EXPECT_TRUE(calls().ends_with(display_log(10, {{48, 4}}))) << calls();
}

TEST_F(AcqFront, PreviewOnOtherCamera) {
    si->cameraType = 21;
    int32_t mode = 0;
    int32_t under = 0;
    ASSERT_EQ(pl_set_live(si, true), NO_ERROR);
    mark();
    // Live and grab images of one size: nothing to switch.
    ASSERT_EQ(fg_preview_grab(si, true, &mode, &under), NO_ERROR);
    EXPECT_EQ(calls(), display_log(10, {{48, 2}}));
    EXPECT_EQ(fields().grabbing, 1);

    set([](AcqState& a) { a.liveUnder = 2; });
    // liveUnder 2 halves the live image, so live viewing stops to show the grab.
    ASSERT_EQ(fg_preview_grab(si, true, &mode, &under), NO_ERROR);
    EXPECT_EQ(fields().grabbing, 0) << "live viewing off to show the grab image";
    mark();
    ASSERT_EQ(fg_preview_grab(si, false, &mode, &under), NO_ERROR);
    EXPECT_EQ(fields().grabbing, 1) << "and on again";
    EXPECT_TRUE(calls().ends_with(display_log(10, {{48, 4}}))) << calls();
}

TEST_F(AcqFront, ViewWindowAndZoom) {
    struct Case {
        uint8_t grabbing;
        uint8_t liveUnder;
        uint8_t grabUnder;
        int16_t liveHeight;
        int16_t grabHeight;
        matrix_window window;
        int32_t zoom;
    };
    // While grabbing, a grab undersampled more than live, or a live height of 65, gives zoom 2;
    // both undersampled by 2 give 32 x 24. Not grabbing shows the grab's 32 x 24.
    const Case cases[] = {
        {1, 1, 1, 48, 48, {0, 0, 64, 48}, 1},  {1, 1, 2, 48, 48, {0, 0, 64, 48}, 2},
        {1, 2, 2, 48, 48, {0, 0, 32, 24}, 1},  {1, 1, 1, 65, 48, {0, 0, 64, 65}, 2},
        {1, 1, 1, 64, 48, {0, 0, 64, 64}, 1},  {0, 1, 2, 48, 48, {0, 0, 32, 24}, 1},
    };
    for (const Case& c : cases) {
        set([&c](AcqState& a) {
            a.grabbing = c.grabbing;
            a.liveUnder = c.liveUnder;
            a.grabUnder = c.grabUnder;
            a.liveWidth = a.grabWidth = 64;
            a.liveHeight = c.liveHeight;
            a.grabHeight = c.grabHeight;
        });
        matrix_window w{};
        int32_t zoom = 0;
        ASSERT_EQ(fg_view_window(si, &w, &zoom), NO_ERROR);
        EXPECT_EQ(w.width, c.window.width);
        EXPECT_EQ(w.height, c.window.height);
        EXPECT_EQ(zoom, c.zoom);
    }
    set([](AcqState& a) { a.grabbing = 0; });
}

TEST_F(AcqFront, SetupGrab) {
    ASSERT_EQ(pl_set_live(si, true), NO_ERROR);
    EXPECT_EQ(fg_setup_grab(si), ERR_INVALID_PARAM) << "live viewing is on";
    ASSERT_EQ(pl_set_live(si, false), NO_ERROR);
    set([](AcqState& a) { a.grabSkip = 1; });
    mark();
    // Skip 1 is sent as DATA SKIP 2, and the grab mode is opened.
    ASSERT_EQ(fg_setup_grab(si), NO_ERROR);
    EXPECT_EQ(fields().openModeId, kGrabModeId);
    EXPECT_TRUE(calls().ends_with("AcqDeviceSet(DATA SKIP, 2.000000)\n")) << calls();
}

TEST_F(AcqFront, DisplayCommands) {
    set([](AcqState& a) {
        a.displayType = 0;
        a.displayWidth = 480;
        a.displayHeight = 640;
    });
    int16_t size[2] = {};
    EXPECT_EQ(fg_display_size(si, nullptr), ERR_INVALID_PARAM);
    // Display type 0 takes the grab image's size, 64 wide, and is not portrait; type 2 uses its
    // own 480 x 640, which is portrait.
    fg_display_size(si, size);
    EXPECT_EQ(size[0], 64) << "no display of its own: the grab image";
    EXPECT_EQ(fg_display_portrait(si), 0);
    set([](AcqState& a) { a.displayType = 2; });
    fg_display_size(si, size);
    EXPECT_EQ(size[0], 480);
    EXPECT_EQ(size[1], 640);
    EXPECT_EQ(fg_display_portrait(si), 1);
    mark();
    fg_display_full(si);
    const matrix_window w{1, 2, 30, 40};
    fg_display_window(si, &w);
    // The full display sends 480 x 640; a window sends its x, y, width and height. Both carry the
    // same three further fields.
    const std::string shown = display_log(9, {{12, 480}, {16, 640}, {32, 1}, {36, 2}, {44, 1}}) +
                              display_log(9, {{4, 1}, {8, 2}, {12, 30}, {16, 40}, {32, 1}, {36, 2}, {44, 1}});
    EXPECT_EQ(calls(), shown);
    int32_t raw[20] = {10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4};
    mark();
    // Raw element 12 lands at byte offset 48, twelve 4-byte elements in.
    fg_graphics_command(raw);
    EXPECT_EQ(calls(), display_log(10, {{48, 4}}));
}

TEST_F(AcqFront, InvertedAxesOfTheCurrentCamera) {
    EXPECT_EQ(fg_invert_xy(), 0) << "not delivered";
    const struct {
        double value;
        int32_t inverted;
    } cases[] = {{1, 1}, {0, 0}, {-1, 0}, {0.5, 1}};
    for (const auto& c : cases) {
        {
            // Scoped, so the library use ends before fg_invert_xy reads the value.
            const AcqDllUse dll;
            ASSERT_EQ(dll->AcqInputDeviceSet("INVERTXY", &c.value), 1);
        }
        // Values above 0 count as inverted: 1 and 0.5 give 1, while 0 and -1 give 0.
        EXPECT_EQ(fg_invert_xy(), c.inverted) << c.value;
    }
    acq_mgrclose(si);
    EXPECT_EQ(fg_invert_xy(), 0) << "library not loaded";
}

// --- trigger and stops ---

TEST_F(AcqFront, TriggerOnASerialInstrument) {
    ASSERT_EQ(fg_set_trigger(si, 1), NO_ERROR);
    EXPECT_EQ(calls(), "AcqDeviceSet(TRIGGER MODE, 2.000000)\n") << "the inverted mapping";
    mark();
    ASSERT_EQ(fg_set_trigger(si, 0), NO_ERROR) << "the bridge's refusal off CAN is not used";
    EXPECT_EQ(calls(), "AcqDeviceSet(TRIGGER MODE, 1.000000)\n");
}

// Stubs for the light-control entries. They persist across tests, so g_stop_result is reset by the
// test that changes it.
int32_t g_stops = 0;
int32_t g_suspends = 0;
int32_t g_stop_result = NO_ERROR;
const kelm_sim::SimulatorLibrary* g_library = nullptr;
size_t g_last_stop_at = 0;  // length of the library's call log at the last stop
// Records the log length at the stop, so CloseAndRestart can check it preceded the grabber calls
// of the close.
int32_t count_stop() {
    if (g_library != nullptr) g_last_stop_at = g_library->call_log().size();
    return ++g_stops, g_stop_result;
}
int32_t count_suspend(bool) { return ++g_suspends, NO_ERROR; }

TEST_F(AcqFront, AcquireStopReportsFailures) {
    EXPECT_EQ(fg_acquire_stop(si), NO_ERROR);
    // With 0 the stop still fails, reported as ERR_ACQ_CMD.
    ASSERT_TRUE(pxacq.inject_fault("AcquireStop", 5, 1));
    {
        CaptureMessages quiet;
        EXPECT_NE(fg_acquire_stop(si), NO_ERROR);
    }
    ASSERT_TRUE(pxacq.inject_fault("AcquireStop", 0, 1));
    EXPECT_EQ(fg_acquire_stop(si), ERR_ACQ_CMD) << "a failed stop without an error number";

    g_stops = 0;
    g_stop_result = ERR_INVALID_PARAM;
    upcall_install_agc_control(count_stop, count_suspend);
    mark();
    // A failing light-control stop makes fg_acquire_stop return at once; fg_stop calls it too but
    // still sends AcquireStop, so two stops are counted.
    EXPECT_EQ(fg_acquire_stop(si), ERR_INVALID_PARAM);
    EXPECT_EQ(calls(), "") << "the light control's failure comes first";
    mark();
    fg_stop(si);
    EXPECT_EQ(calls(), "AcquireStop()\n") << "fg_stop examines nothing";
    EXPECT_EQ(g_stops, 2);
    g_stop_result = NO_ERROR;
}

TEST_F(AcqFront, SelectModeKeepsGrabbing) {
    ASSERT_EQ(pl_set_live(si, true), NO_ERROR);
    mark();
    // The live mode is already open: the acquisition stopped, `grabbing` as it was.
    ASSERT_EQ(fg_select_mode(si, true), NO_ERROR);
    EXPECT_TRUE(calls().starts_with("AcquireStop()\n")) << calls();
    EXPECT_FALSE(contains(calls(), "CloseDevice()"));
    EXPECT_EQ(fields().grabbing, 1);
    ASSERT_EQ(fg_select_mode(si, false), NO_ERROR);
    EXPECT_EQ(fields().openModeId, kGrabModeId);
    EXPECT_EQ(fields().livePrimary, 1);
    set([](AcqState& a) { a.livePrimary = 0; });
    mark();
    ASSERT_EQ(fg_select_mode(si, true), NO_ERROR);
    EXPECT_FALSE(contains(calls(), "AcquireStop()\nAcquireStop()")) << "not grabbing: one stop, by the close";
    EXPECT_EQ(fields().openModeId, kLiveModeId);
    EXPECT_EQ(fields().livePrimary, 1);
}

TEST_F(AcqFront, CloseAndRestart) {
    // A calibration file for host 1, read by the restart.
    testing_support::write_file(config.file(u_host_file_name(1)), calibration_text("P62505"));
    g_library = &pxacq;
    for (const bool filled : {false, true}) {
        SCOPED_TRACE(filled ? "light control entries filled" : "entries empty");
        g_stops = 0;
        if (filled) upcall_install_agc_control(count_stop, count_suspend);
        CaptureMessages quiet;
        mark();
        // Restart reopens live viewing, names the calibration file and frees the device resources;
        // the light-control stop runs only when the entries are filled.
        ASSERT_EQ(fg_restart(si), NO_ERROR) << quiet.text();
        EXPECT_EQ(fields().grabbing, 1) << "live viewing on slot 0";
        EXPECT_TRUE(contains(quiet.text(), u_host_file_name(1))) << "the default calibration file";
        EXPECT_TRUE(contains(calls(), "FreeDeviceResources")) << calls();
        EXPECT_EQ(g_stops > 0, filled);

        const int32_t stops = g_stops;
        mark();
        // When the entries are filled, close calls the light-control stop once, before any grabber
        // call logged after the mark.
        fg_close(si);
        EXPECT_TRUE(contains(calls(), "FreeDeviceResources")) << calls();
        EXPECT_EQ(g_stops - stops, filled ? 1 : 0);
        if (filled) {
            EXPECT_LE(g_last_stop_at, mark_) << "the light control stopped before the release";
        }
        // Reinitialises so the next pass starts fresh; the entries are then removed.
        EXPECT_EQ(fg_init(cal_path().c_str()), NO_ERROR) << quiet.text();
        upcall_install_agc_control(nullptr, nullptr);
    }
    // Cleared so count_stop no longer reads this fixture's library.
    g_library = nullptr;
}

}  // namespace
