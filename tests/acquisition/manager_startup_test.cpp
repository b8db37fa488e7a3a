// acq_mgrinit end to end against the simulated grabber library: the report,
// the default modes, the enumeration, failures of each step, the lock
// across processes and a second start-up.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "errors/err_name.h"
#include "platform/cross_process_lock.h"
#include "tests/acquisition/manager_fixture.h"
#include "util/upcalls.h"

namespace {

using namespace acq_test;

class AcqStartup : public ManagerFixture {};

TEST_F(AcqStartup, StartsSlotZeroWithItsReport) {
    CaptureMessages messages;
    ASSERT_EQ(start(), NO_ERROR) << messages.text();
    EXPECT_TRUE(contains(messages.text(), "Num acquisition devices    = 1\n"
                                          "Num cameras                = 2\n"
                                          "Num primary camera modes   = 2\n"
                                          "Num secondary camera modes = 1\n"
                                          "Primary camera type        = XC77CE\n"))
        << messages.text();
    const AcqState a = fields();
    EXPECT_EQ(a.acqOpen, 1);
    EXPECT_EQ(a.acqDevCount, 1);
    EXPECT_EQ(a.acqDevIds[0], 11);
    EXPECT_EQ(a.curAcqDevId, 11);
    EXPECT_EQ(a.primaryCameraId, 21);
    EXPECT_EQ(a.secondaryCameraId, 22);
    EXPECT_EQ(a.cameraIds[0][0], 21);
    EXPECT_EQ(a.cameraIds[0][1], 22);
    EXPECT_EQ(a.secondaryModeId, 33);
    EXPECT_EQ(a.primaryModeIds[0], 31);
    EXPECT_EQ(a.primaryModeIds[1], 32);
    EXPECT_EQ(a.lastModeIndex, 1);
    EXPECT_EQ(a.grabBuffers, 4);
    // Camera type 1 with two modes: live and grab in the second mode.
    EXPECT_EQ(a.liveMode, 1);
    EXPECT_EQ(a.grabMode, 1);
    EXPECT_EQ(a.cameraFlag, 1);
    EXPECT_EQ(a.livePrimary, 1);
    EXPECT_EQ(a.openCameraId, 21);
    EXPECT_EQ(a.openModeId, 32);
    EXPECT_EQ(a.modeRate[0], 30);
    EXPECT_EQ(a.modeWidth[1], 1024);
    EXPECT_EQ(a.modeHeight[1], 768);
    EXPECT_EQ(a.modeBits[1], 12);
    EXPECT_EQ(a.modeBytes[1], 2);
    EXPECT_EQ(a.modeIntegration[1], 10);
    EXPECT_EQ(a.grabWidth, 1024);
    EXPECT_EQ(a.liveWidth, 1024);
    EXPECT_EQ(a.grabRate, 15);
    EXPECT_EQ(a.grabIntegration, 10);
    EXPECT_EQ(a.horzPeriod, 64);
    EXPECT_EQ(a.vertPeriod, 40000);
    EXPECT_DOUBLE_EQ(a.pixelClock, 25);
    EXPECT_DOUBLE_EQ(a.pixelSize, 7.4);
    EXPECT_EQ(a.grabUnder, 1);
    EXPECT_EQ(a.liveUnder, 1);
    EXPECT_EQ(a.lastRateSelect, -1);
    EXPECT_EQ(a.displayType, 0);
    EXPECT_TRUE(kelm::acquisition::acquisition_lock_held());
    const std::string log = pxacq.call_log();
    EXPECT_TRUE(contains(log, "InitDeviceMgr(PxAcq.ini)\n"));
    EXPECT_TRUE(contains(log, "AcqDeviceSet(CFG FILE PATH, " + config.path() + ")\n")) << log;
    EXPECT_TRUE(contains(log, "OpenDevice()\nAcqDeviceSet(TRIGGER MODE, 1.000000)\n")) << log;
}

TEST_F(AcqStartup, DefaultModesByCameraType) {
    struct Case {
        const char* camera;
        uint8_t live, grab, flag;
    };
    const Case cases[] = {
        {"XC77CE", 1, 1, 1}, {"TM6705", 1, 1, 1}, {"SMD4M15", 1, 1, 1}, {"P62505", 1, 0, 0},
        {"CID2250", 1, 1, 0}, {"SCA640", 0, 0, 1}, {"VIDICON", 0, 0, 0}, {"DGFLY1024", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera);
        write_calibration(c.camera);
        CaptureMessages messages;
        ASSERT_EQ(start(), NO_ERROR) << messages.text();
        EXPECT_TRUE(contains(messages.text(), std::string("Primary camera type        = ") + c.camera + "\n"));
        const AcqState a = fields();
        EXPECT_EQ(a.liveMode, c.live);
        EXPECT_EQ(a.grabMode, c.grab);
        EXPECT_EQ(a.cameraFlag, c.flag);
        EXPECT_EQ(a.openModeId, a.primaryModeIds[c.live]);
        acq_mgrclose(si);
    }
    // One mode: the first, whatever the camera.
    ASSERT_TRUE(pxacq.preset("scenario_text", "device G 11\ncamera C 21\nmode M 31\nDATA RATE = 30\n"));
    write_calibration("TM6705");
    ASSERT_EQ(start(), NO_ERROR);
    EXPECT_EQ(fields().liveMode, 0);
    EXPECT_EQ(fields().grabMode, 0);
    EXPECT_EQ(fields().cameraFlag, 0);
}

// Inputs are walked input by input across the devices; the secondary
// camera's mode is read on the device that holds it.
TEST_F(AcqStartup, EnumerationOrders) {
    ASSERT_TRUE(scenario("third_input.txt"));
    CaptureMessages messages;
    ASSERT_EQ(start(), NO_ERROR) << messages.text();
    const AcqState a = fields();
    EXPECT_EQ(a.acqDevCount, 2);
    EXPECT_EQ(a.cameraCount, 2);
    EXPECT_EQ(a.primaryCameraId, 24);
    EXPECT_EQ(a.secondaryCameraId, 23);
    EXPECT_EQ(a.cameraIds[0][0], 0);
    EXPECT_EQ(a.cameraIds[0][1], 0);
    EXPECT_EQ(a.cameraIds[0][2], 23);
    EXPECT_EQ(a.cameraIds[1][0], 24);
    EXPECT_EQ(a.secondaryModeId, 33);
    EXPECT_EQ(a.secondaryModeCount, 1);
    EXPECT_EQ(a.grabBuffers, 8);  // of the device selected last
    const std::string log = pxacq.call_log();
    EXPECT_TRUE(contains(log, "SetCurrentAcqDevice(11)\nSetCurrentInputDevice(23)\nGetNumInputModes()\n")) << log;
    // The primary camera's modes are read, and it is opened, on the second
    // device, which holds it.
    EXPECT_TRUE(contains(log, "SetCurrentAcqDevice(12)\nSetCurrentInputDevice(24)\nGetNumInputModes()\n")) << log;
    EXPECT_EQ(a.curAcqDevId, 12);
    EXPECT_EQ(a.openCameraId, 24);

    // Three devices and three inputs each are looked at, no more.
    acq_mgrclose(si);
    std::string text;
    for (int d = 1; d <= 4; ++d) {
        text += "device D" + std::to_string(d) + " " + std::to_string(10 + d) + "\n";
        for (int i = 1; i <= 4; ++i) {
            text += "camera C" + std::to_string(d) + std::to_string(i) + " " + std::to_string(100 + 10 * d + i) + "\n";
            text += "mode M 1\nDATA RATE = 30\n";
        }
    }
    ASSERT_TRUE(pxacq.preset("scenario_text", text.c_str()));
    ASSERT_EQ(start(), NO_ERROR);
    const AcqState b = fields();
    EXPECT_EQ(b.acqDevCount, 3);
    EXPECT_EQ(b.cameraCount, 9);
    EXPECT_EQ(b.primaryCameraId, 111);
    EXPECT_EQ(b.secondaryCameraId, 121);
    EXPECT_EQ(b.cameraIds[2][2], 133);
}

// The grabber may offer seven modes: each has its entry; figures it leaves
// out take their defaults; its own display centres the image.
TEST_F(AcqStartup, SevenModesAndTheGrabbersDisplay) {
    ASSERT_TRUE(scenario("seven_modes.txt"));
    CaptureMessages messages;
    ASSERT_EQ(start(), NO_ERROR) << messages.text();
    const AcqState a = fields();
    ASSERT_EQ(a.primaryModeCount, 7);
    EXPECT_EQ(a.lastModeIndex, 6);
    struct Row {
        double rate;
        int16_t width, height;
        int32_t integration, bytes, bits;
    };
    const Row rows[7] = {
        {25, 1280, 1024, 12, 1, 8}, {30, 1280, 1024, 33, 2, 12}, {60, 640, 512, 16, 1, 8},
        {0, 640, 512, 0, 2, 16},    {120, 800, 600, 8, 1, 8},    {50, 640, 512, 20, 2, 10},
        {200, 320, 256, 5, 1, 8},
    };
    for (int m = 0; m < 7; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(a.primaryModeIds[m], 31 + m);
        EXPECT_EQ(a.modeRate[m], rows[m].rate);
        EXPECT_EQ(a.modeWidth[m], rows[m].width);
        EXPECT_EQ(a.modeHeight[m], rows[m].height);
        EXPECT_EQ(a.modeIntegration[m], rows[m].integration);
        EXPECT_EQ(a.modeBytes[m], rows[m].bytes);
        EXPECT_EQ(a.modeBits[m], rows[m].bits);
    }
    EXPECT_EQ(a.displayType, 3);
    EXPECT_EQ(a.displayWidth, 1280);
    EXPECT_EQ(a.displayHeight, 1024);
    // Live in mode 0 (1280 x 1024 on a 1280 x 1024 display).
    EXPECT_EQ(a.displayOffsetX, 0);
    EXPECT_EQ(a.displayOffsetY, 0);
    EXPECT_EQ(kelm::acquisition::onboard_capability(), 1);

    // A live mode of 640 x 512 is centred.
    ASSERT_EQ(pl_device_setup(si, 21, 33, true), NO_ERROR);
    ASSERT_EQ(pl_update_sysinfo(si, true), NO_ERROR);
    EXPECT_EQ(fields().displayOffsetX, 320);
    EXPECT_EQ(fields().displayOffsetY, 256);
    {
        std::lock_guard held(sb_slot_lock(*si));
        si->acq.liveUnder = 2;
    }
    ASSERT_EQ(pl_update_sysinfo(si, true), NO_ERROR);
    EXPECT_EQ(fields().displayOffsetX, 480);
    EXPECT_EQ(fields().displayOffsetY, 384);
}

// Each failing step: its stamped line, its code, the library unloaded and
// the lock released.
TEST_F(AcqStartup, EachFailingExport) {
    struct Case {
        const char* exported;
        int32_t fault;
        const char* line;  // empty: none
        int32_t code;
    };
    const Case cases[] = {
        {"InitDeviceMgr", 22, " acq_mgropen: PxAcq.dll initialization failed", ERR_ACQ_INIT_DEV},
        {"GetNumAcqDevices", 7, "", ERR_ACQ_INIT_DEV},
        {"GetFirstAcqDeviceName", 7, " acq_getdevices: specified device does not exist\n", ERR_ACQ_INIT_DEV},
        {"GetAcqDeviceId", 7, " acq_getdevices: cannot retrieve specified device ID\n", ERR_ACQ_INIT_DEV},
        {"SetCurrentAcqDevice", 11, " acq_getinputdev: cannot set selected acquisition device\n",
         ERR_ACQ_INVALID_DEVICE},
        {"GetNumInputDevices", 11, " acq_getinputdev: no valid input devices\n", ERR_ACQ_INVALID_DEVICE},
        {"GetInputDeviceId", 11, " acq_getinputdev: cannot set selected input device\n", ERR_ACQ_INVALID_DEVICE},
        {"SetCurrentInputDevice", 11, " acq_getinputmodes: Cannot set selected input device\n",
         ERR_ACQ_INVALID_DEVICE},
        {"GetNumInputModes", 10, " acq_getinputmodes: No valid input modes\n", ERR_ACQ_INVALID_DEVICE},
        {"GetInputModeId", 10, " acq_getinputmodes: Cannot obtain mode ID\n", ERR_ACQ_INVALID_DEVICE},
        {"SetCurrentInputMode", 10, " acq_getinputmodes: Cannot set selected input mode\n", ERR_ACQ_INVALID_DEVICE},
        {"GetCurrentInputMode", 10, " pl_device_open: Error opening device\n", ERR_ACQ_DEVICE_CLOSE},
        {"OpenDevice", 5, " pl_device_open: Could not open the device in the selected mode\n", ERR_ACQ_DEVICE_BUSY},
        {"OpenDevice", 0, " pl_device_open: Could not open the device in the selected mode\n", ERR_ACQ_DEVICE_OPEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.exported) + " " + std::to_string(c.fault));
        pxacq.reset();
        ASSERT_TRUE(pxacq.inject_fault(c.exported, c.fault, 1));
        CaptureMessages messages;
        EXPECT_EQ(start(), c.code) << messages.text();
        if (*c.line != '\0') {
            EXPECT_TRUE(contains(messages.text(), c.line)) << messages.text();
        }
        EXPECT_FALSE(AcqDllUse());
        EXPECT_FALSE(kelm::acquisition::acquisition_lock_held());
        EXPECT_EQ(fields().acqOpen, 0);
        const std::string log = pxacq.call_log();
        EXPECT_TRUE(log.ends_with("FreeDeviceResources(record)\n") || log.ends_with("FreeDeviceResources(null)\n"))
            << log;
    }
}

TEST_F(AcqStartup, NoModesAndEightModes) {
    struct Case {
        const char* scenario;  // text, or a file when it ends in .txt
        const char* line;
    };
    const Case cases[] = {
        {"device G 11\ncamera C 21\n", " acq_getinputmodes: No valid input modes\n"},
        {"device G 11\ncamera C 21\nmode\nmode\n", " acq_getinputmodes: No valid input modes\n"},
        {"eight_modes.txt", " acq_getinputmodes: Number of input modes exceeds maximum\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        pxacq.reset();
        const std::string s = c.scenario;
        ASSERT_TRUE(s.ends_with(".txt") ? scenario(c.scenario) : pxacq.preset("scenario_text", c.scenario));
        CaptureMessages messages;
        EXPECT_EQ(start(), ERR_ACQ_INVALID_DEVICE);
        EXPECT_TRUE(contains(messages.text(), c.line)) << messages.text();
        EXPECT_FALSE(contains(messages.text(), "Num acquisition devices"));
        EXPECT_FALSE(AcqDllUse());
        EXPECT_FALSE(kelm::acquisition::acquisition_lock_held());
    }
}

TEST_F(AcqStartup, NamelessModesAreSkipped) {
    ASSERT_TRUE(pxacq.preset("scenario_text",
                             "device G 11\ncamera C 21\nmode\nmode A 31\nDATA RATE = 30\nmode\nmode B 32\n"
                             "DATA RATE = 60\n"));
    ASSERT_EQ(start(), NO_ERROR);
    const AcqState a = fields();
    EXPECT_EQ(a.primaryModeCount, 2);
    EXPECT_EQ(a.primaryModeIds[0], 31);
    EXPECT_EQ(a.primaryModeIds[1], 32);
    EXPECT_EQ(a.modeRate[1], 60);
}

TEST_F(AcqStartup, ACalibrationFailureTakesNoLock) {
    CaptureMessages messages;
    EXPECT_NE(acq_mgrinit(0, config.file("missing.cal").c_str()), NO_ERROR);
    EXPECT_FALSE(kelm::acquisition::acquisition_lock_held());
    EXPECT_EQ(pxacq.call_log(), "");
}

// A second start-up in one process closes the first: the library is freed
// with the record and the lock is taken once.
TEST_F(AcqStartup, ASecondStartupInOneProcess) {
    ASSERT_EQ(start(), NO_ERROR);
    ASSERT_EQ(start(), NO_ERROR);
    const std::string log = pxacq.call_log();
    EXPECT_TRUE(contains(log, "FreeDeviceResources(record)\n")) << log;
    EXPECT_EQ(fields().acqOpen, 1);
    acq_mgrclose(si);
    EXPECT_FALSE(kelm::acquisition::acquisition_lock_held());
    EXPECT_EQ(fields().acqOpen, 0);
    // Released once, released for good: this thread takes it anew at once.
    plat::CrossProcessLock lock("KELMPXCAL");
    EXPECT_EQ(lock.lock(0), plat::WaitResult::signalled);
    EXPECT_EQ(lock.unlock(), 0);
}

// Another process holds the lock: the start-up waits 500 ms for it, then
// gives up. While this process holds it, another cannot take it.
TEST_F(AcqStartup, TheLockHoldsAcrossProcesses) {
    const std::string path = plat::lock_file_folder() + "/KELMPXCAL.lock";
    int to_child[2], to_parent[2];
    ASSERT_EQ(::pipe(to_child), 0);
    ASSERT_EQ(::pipe(to_parent), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other process: takes the lock file, says so, holds it until told.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
        char c = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        if (::write(to_parent[1], &c, 1) != 1 || ::read(to_child[0], &c, 1) != 1) ::_exit(2);
        ::_exit(0);
    }
    char answer = 0;
    ASSERT_EQ(::read(to_parent[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    // The wait itself (500 ms of real time for another process) is the
    // platform lock's, tested with it; here its outcome.
    CaptureMessages messages;
    EXPECT_EQ(start(), ERR_ACQ_INIT_DEV);
    EXPECT_TRUE(contains(messages.text(), " acq_mgrinit: Acquisition system in use by another process\n"))
        << messages.text();
    EXPECT_EQ(pxacq.call_log(), "");  // the library was never loaded
    EXPECT_FALSE(kelm::acquisition::acquisition_lock_held());
    const char release = 'r';
    ASSERT_EQ(::write(to_child[1], &release, 1), 1);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Now this process holds it: another process cannot take it.
    ASSERT_EQ(start(), NO_ERROR) << messages.text();
    const pid_t second = ::fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
        ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 ? 0 : 1);
    }
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process took the lock";
    for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]}) ::close(fd);
}

// The exposure entry of the board-5 layer reaches pl_set_exposure once a
// start-up has installed it.
TEST_F(AcqStartup, TheExposureUpcallReachesTheManager) {
    ASSERT_EQ(start(), NO_ERROR);
    si->systemType = 21;
    si->instr.instrOn = 1;
    mark();
    EXPECT_EQ(upcall_set_exposure(500), NO_ERROR);
    EXPECT_EQ(calls(), "AcqDeviceSet(MAN SHUTTER, 32.000000)\n");
    int32_t exposure = 0;
    EXPECT_EQ(upcall_get_exposure(&exposure), NO_ERROR);
    EXPECT_EQ(exposure, 500);  // the shutter set above, read back from the running mode
    EXPECT_EQ(upcall_set_exposure(1), ERR_PARAM_OUT_OF_RANGE);
}

}  // namespace
