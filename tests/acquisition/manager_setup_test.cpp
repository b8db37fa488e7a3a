// Camera and mode set-up, the mode's read-back, and the camera's gain,
// shutter and exposure, from the grabber simulator's call log.
#include "tests/acquisition/manager_fixture.h"

namespace {

using namespace acq_test;

// Starts the manager once per test and marks the log, so each test's calls() begins after
// start-up.
class AcqSetup : public ManagerFixture {
protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        CaptureMessages quiet;
        ASSERT_EQ(start(), NO_ERROR) << quiet.text();
        mark();
    }
    // Applies a change to si->acq under the same slot lock that fields_of takes to read it.
    void set(auto change) {
        std::lock_guard held(sb_slot_lock(*si));
        change(si->acq);
    }
};

TEST_F(AcqSetup, SetupPathsFromTheCallLog) {
    // Camera 21 in mode 32 is open: nothing changes.
    ASSERT_EQ(pl_device_setup(si, 21, 32, true), NO_ERROR);
    EXPECT_EQ(calls(), "");

    // Another mode of the same camera.
    ASSERT_EQ(pl_device_setup(si, 21, 31, true), NO_ERROR);
    EXPECT_EQ(calls(), "AcquireStop()\nCloseDevice()\nSetCurrentInputMode(31)\nGetCurrentInputDevice()\n"
                       "GetCurrentInputMode()\nOpenDevice()\nAcqDeviceSet(TRIGGER MODE, 1.000000)\n");
    EXPECT_EQ(fields().openModeId, 31);

    // Another camera of the same device, set up without opening.
    mark();
    ASSERT_EQ(pl_device_setup(si, 22, 33, false), NO_ERROR);
    // Without opening, the camera and mode are selected, but the open camera and mode fields read
    // 0 until pl_device_open sets them to 22 and 33.
    EXPECT_EQ(calls(), "AcquireStop()\nCloseDevice()\nSetCurrentInputDevice(22)\nSetCurrentInputMode(33)\n");
    EXPECT_EQ(fields().openCameraId, 0);
    EXPECT_EQ(fields().openModeId, 0);
    mark();
    ASSERT_EQ(pl_device_open(si), NO_ERROR);
    EXPECT_EQ(fields().openCameraId, 22);
    EXPECT_EQ(fields().openModeId, 33);

    // A camera nobody has.
    CaptureMessages messages;
    // An unknown camera gives two messages: first the failing step, then the error's name.
    EXPECT_EQ(pl_device_setup(si, 99, 33, true), ERR_ACQ_INVALID_DEVICE);
    EXPECT_TRUE(contains(messages.text(), " pl_device_setup: could not set the selected acquisition device\n"));
    EXPECT_TRUE(contains(messages.text(), " pl_device_setup: ERR_ACQ_INVALID_DEVICE\n"));

    // A mode the camera does not have.
    ASSERT_EQ(pl_device_setup(si, 21, 31, true), NO_ERROR);
    messages.clear();
    EXPECT_EQ(pl_device_setup(si, 21, 77, true), ERR_ACQ_INVALID_MODE);
    EXPECT_TRUE(contains(messages.text(), " pl_device_setup: error setting selected input mode\n"));
}

// The secondary camera lives on the first device's third input: set-up
// finds that device, whichever it is.
TEST_F(AcqSetup, TheCamerasDeviceIsFoundInTheTable) {
    acq_mgrclose(si);
    // Restarts with the third_input scenario. Camera 23 selects acquisition device 11 before its
    // input, and camera 24 selects device 12, so set-up looks up each camera's device rather than
    // keeping the current one.
    ASSERT_TRUE(scenario("third_input.txt"));
    CaptureMessages quiet;
    ASSERT_EQ(start(), NO_ERROR) << quiet.text();
    mark();
    ASSERT_EQ(pl_device_setup(si, 23, 33, true), NO_ERROR);
    EXPECT_TRUE(calls().starts_with("AcquireStop()\nCloseDevice()\nSetCurrentAcqDevice(11)\nSetCurrentInputDevice(23)\n"))
        << calls();
    EXPECT_EQ(fields().curAcqDevId, 11);
    mark();
    ASSERT_EQ(pl_device_setup(si, 24, 41, true), NO_ERROR);
    EXPECT_TRUE(calls().starts_with("AcquireStop()\nCloseDevice()\nSetCurrentAcqDevice(12)\n")) << calls();
}

// A failed open returns an error code, never the library's raw result.
TEST_F(AcqSetup, AFailedOpenGivesAnErrorCode) {
    ASSERT_EQ(pl_device_setup(si, 21, 31, false), NO_ERROR);
    // Fault 5 on OpenDevice maps to ERR_ACQ_DEVICE_BUSY and fault 0 to ERR_ACQ_DEVICE_OPEN; both
    // log the same message and leave openCameraId at 0.
    for (const auto& [fault, code] : {std::pair{5, ERR_ACQ_DEVICE_BUSY}, std::pair{0, ERR_ACQ_DEVICE_OPEN}}) {
        SCOPED_TRACE(fault);
        ASSERT_TRUE(pxacq.inject_fault("OpenDevice", fault, 1));
        CaptureMessages messages;
        EXPECT_EQ(pl_device_open(si), code);
        EXPECT_TRUE(contains(messages.text(), " pl_device_open: Could not open the device in the selected mode\n"));
        EXPECT_EQ(fields().openCameraId, 0);
    }
}

TEST_F(AcqSetup, ModeSetupSubsamplingSkipAndAreaOfInterest) {
    set([](AcqState& a) {
        a.liveUnder = 2;
        a.grabUnder = 3;
        a.grabSkip = 4;
        a.aoiX = 16;
        a.aoiY = -8;
    });
    // The live set-up uses liveUnder for both scales and sends skip 1 despite grabSkip being 4,
    // and it sends no area of interest.
    ASSERT_EQ(pl_mode_setup(si, true), NO_ERROR);
    EXPECT_TRUE(contains(calls(), "AcqDeviceSet(X DATA SCALE, 2.000000)\nAcqDeviceSet(Y DATA SCALE, 2.000000)\n"
                                  "AcqDeviceSet(DATA SKIP, 1.000000)\n"))
        << calls();
    EXPECT_FALSE(contains(calls(), "AOI"));
    mark();
    si->cameraType = 9;
    // With camera type 9 the grab set-up uses grabUnder 3 and skip grabSkip + 1 = 5, and it sends
    // the area-of-interest origin, negative Y included.
    ASSERT_EQ(pl_mode_setup(si, false), NO_ERROR);
    EXPECT_TRUE(contains(calls(), "AcqDeviceSet(X DATA SCALE, 3.000000)\nAcqDeviceSet(Y DATA SCALE, 3.000000)\n"
                                  "AcqDeviceSet(DATA SKIP, 5.000000)\nAcqDeviceSet(AOI ORIGIN X, 16.000000)\n"
                                  "AcqDeviceSet(AOI ORIGIN Y, -8.000000)\n"))
        << calls();

    // Fault 12 on AcqDeviceSet maps to ERR_ACQ_CMD, and the message shows the scales the failing
    // set tried.
    ASSERT_TRUE(pxacq.inject_fault("AcqDeviceSet", 12, 1));
    CaptureMessages messages;
    EXPECT_EQ(pl_mode_setup(si, false), ERR_ACQ_CMD);
    EXPECT_TRUE(contains(messages.text(), " pl_mode_setup: error setting subsampling = (3,3)\n")) << messages.text();
    ASSERT_TRUE(pxacq.inject_fault("AcqDeviceSet", 12, 1));
    messages.clear();
    EXPECT_EQ(pl_set_trig(si, 2), ERR_ACQ_CMD);
    EXPECT_TRUE(contains(messages.text(), " pl_set_trig: error setting trigger mode = 2\n")) << messages.text();
}

TEST_F(AcqSetup, InterlacedAndItsDefault) {
    // The scenario gives mode 31 interlace 1, mode 33 interlace 0 and mode 32 none; it takes
    // effect at the restart below.
    ASSERT_TRUE(pxacq.preset("scenario_text", "device G 11\ncamera C 21\nmode M 31\nDATA INTERLACE = 1\n"
                                              "mode N 32\nmode O 33\nDATA INTERLACE = 0\n"));
    acq_mgrclose(si);
    CaptureMessages messages;
    ASSERT_EQ(start(), NO_ERROR) << messages.text();
    ASSERT_EQ(pl_device_setup(si, 21, 31, true), NO_ERROR);
    EXPECT_EQ(pl_interlaced(), 1);
    ASSERT_EQ(pl_device_setup(si, 21, 33, true), NO_ERROR);
    EXPECT_EQ(pl_interlaced(), 0);
    ASSERT_EQ(pl_device_setup(si, 21, 32, true), NO_ERROR);
    messages.clear();
    // Mode 32 has no interlace figure, so the query fails and pl_interlaced falls back to 0 with a
    // message.
    EXPECT_EQ(pl_interlaced(), 0);
    EXPECT_TRUE(contains(messages.text(), " pl_interlaced: error querying interlaced, default to non-interlaced\n"));
}

// Gain and shutter send nothing while the instrument is off.
TEST_F(AcqSetup, GainAndShutter) {
    double shutter = -1;
    // While instrOn is unset, pl_get_shutter reports 0 instead of querying the mode.
    EXPECT_EQ(pl_set_gain(3), NO_ERROR);
    EXPECT_EQ(pl_set_shutter(40), NO_ERROR);
    EXPECT_EQ(pl_get_shutter(&shutter), NO_ERROR);
    EXPECT_EQ(shutter, 0);
    EXPECT_EQ(calls(), "");

    si->instr.instrOn = 1;
    EXPECT_EQ(pl_set_gain(3), NO_ERROR);
    EXPECT_EQ(pl_set_shutter(40), NO_ERROR);
    EXPECT_EQ(calls(), "AcqDeviceSet(CHAB_GAIN, 3.000000)\nAcqDeviceSet(MAN SHUTTER, 40.000000)\n");
    // Restarting with MAN SHUTTER 12.5 in the mode shows pl_get_shutter reading the mode's figure;
    // instrOn has to be set again after the restart.
    ASSERT_TRUE(pxacq.preset("scenario_text", "device G 11\ncamera C 21\nmode M 31\nMAN SHUTTER = 12.5\n"));
    acq_mgrclose(si);
    ASSERT_EQ(start(), NO_ERROR);
    si->instr.instrOn = 1;
    EXPECT_EQ(pl_get_shutter(&shutter), NO_ERROR);
    EXPECT_EQ(shutter, 12.5);

    // The secondary camera live: the shutter is not set.
    set([](AcqState& a) { a.livePrimary = 0; });
    mark();
    EXPECT_EQ(pl_set_shutter(40), NO_ERROR);
    EXPECT_EQ(calls(), "");
    set([](AcqState& a) { a.livePrimary = 1; });

    CaptureMessages messages;
    // The last argument 2 makes the fault hit two calls, so gain and shutter both fail. The
    // shutter query's fault 13 also maps to ERR_ACQ_CMD.
    ASSERT_TRUE(pxacq.inject_fault("AcqDeviceSet", 12, 2));
    EXPECT_EQ(pl_set_gain(2.5), ERR_ACQ_CMD);
    EXPECT_EQ(pl_set_shutter(7.5), ERR_ACQ_CMD);
    ASSERT_TRUE(pxacq.inject_fault("AcqInputModeQuery", 13, 1));
    EXPECT_EQ(pl_get_shutter(&shutter), ERR_ACQ_CMD);
    EXPECT_TRUE(contains(messages.text(), " pl_set_gain: error setting camera gain value = 2.5\n"));
    EXPECT_TRUE(contains(messages.text(), " pl_set_shutter: error setting shutter value = 7.5\n"));
    EXPECT_TRUE(contains(messages.text(), " pl_get_shutter: error getting shutter value\n"));
}

// Exposure of system type 21 through the shutter, with its limits.
TEST_F(AcqSetup, ExposureThroughTheShutter) {
    int32_t exposure = 0;
    EXPECT_EQ(pl_set_exposure(100), ERR_WRONG_SYSTEM_TYPE);
    EXPECT_EQ(pl_get_exposure(&exposure), ERR_WRONG_SYSTEM_TYPE);
    si->systemType = 21;

    // Off: nothing is sent, the shutter reads 0.
    EXPECT_EQ(pl_set_exposure(100), NO_ERROR);
    EXPECT_EQ(pl_get_exposure(&exposure), NO_ERROR);
    // With the shutter at 0, the exposure reads 532 - 0 = 532.
    EXPECT_EQ(exposure, 532);
    EXPECT_EQ(calls(), "");

    si->instr.instrOn = 1;
    struct Case {
        int32_t camera;
        int32_t exposure;
        int32_t result;
        const char* sent;  // the shutter set, or empty
    };
    // For camera 1 the shutter is 532 minus the exposure, kept at least 2: 100 gives 432, 2 gives
    // 530, and 531 and 532 give 2, while 1 and 533 are refused. Camera 18 uses 800: 100 gives 700,
    // 800 gives 2, and 801 is refused.
    const Case cases[] = {
        {1, 100, NO_ERROR, "432.000000"}, {1, 2, NO_ERROR, "530.000000"},    {1, 531, NO_ERROR, "2.000000"},
        {1, 532, NO_ERROR, "2.000000"},   {1, 533, ERR_PARAM_OUT_OF_RANGE, ""}, {1, 1, ERR_PARAM_OUT_OF_RANGE, ""},
        {18, 800, NO_ERROR, "2.000000"},  {18, 100, NO_ERROR, "700.000000"}, {18, 801, ERR_PARAM_OUT_OF_RANGE, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.camera) + " " + std::to_string(c.exposure));
        si->cameraType = c.camera;
        mark();
        EXPECT_EQ(pl_set_exposure(c.exposure), c.result);
        EXPECT_EQ(calls(), *c.sent ? std::string("AcqDeviceSet(MAN SHUTTER, ") + c.sent + ")\n" : "");
    }

    // Read back through the mode's shutter, rounded.
    ASSERT_TRUE(pxacq.preset("scenario_text", "device G 11\ncamera C 21\nmode M 31\nMAN SHUTTER = 431.6\n"));
    acq_mgrclose(si);
    ASSERT_EQ(start(), NO_ERROR);
    si->systemType = 21;
    si->cameraType = 1;
    si->instr.instrOn = 1;
    // Shutter 431.6 reads back as 532 - 431.6 = 100.4, rounded to 100.
    EXPECT_EQ(pl_get_exposure(&exposure), NO_ERROR);
    EXPECT_EQ(exposure, 100);

    // A shutter that fails is a hardware failure.
    ASSERT_TRUE(pxacq.inject_fault("AcqDeviceSet", 12, 1));
    // Here a failing shutter set gives ERR_HW_FAIL, whereas pl_set_shutter gives ERR_ACQ_CMD for
    // the same fault 12.
    EXPECT_EQ(pl_set_exposure(100), ERR_HW_FAIL);
    ASSERT_TRUE(pxacq.inject_fault("AcqInputModeQuery", 13, 1));
    EXPECT_EQ(pl_get_exposure(&exposure), ERR_HW_FAIL);
}

}  // namespace
