// The acquisition library binding end to end: the simulators of "PxAcq.dll"
// and of the live-display library are loaded through KELM_LIB_PATH exactly
// as the vendor's libraries would be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/acq_dll.h"
#include "acquisition/frame_buffer.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "platform/env.h"
#include "platform/event.h"
#include "platform/thread.h"
#include "sim/shlib/sim_library.h"
#include "support/test_support.h"
#include "util/dirs.h"
#include "util/upcalls.h"

namespace {

using testing_support::CaptureMessages;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::write_file;

// The optional is dereferenced without a check, so KELM_LIB_PATH must be set whenever a test calls
// this; it names the folder of the simulator libraries, and the variant builds sit in subfolders
// of it.
std::string sim_folder() { return *plat::get_env("KELM_LIB_PATH"); }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A clean start for every test: no set-up file, no inherited variables, the
// simulators reset and the binding closed at the end.
class AcqDll : public ::testing::Test {
protected:
    // Directory lookups and both simulators are reset first, so nothing left by an earlier test
    // carries over into this one.
    void SetUp() override {
        kelm::reset_dirs_for_test();
        pxacq.reset();
        live_display.reset();
    }
    // These run even after a failed assertion, so the next test starts with nothing open or
    // loaded; several tests close the binding themselves, so a close when nothing is open must be
    // tolerated.
    void TearDown() override {
        acq_mgrclose(nullptr);
        px_ld_free();
        kelm::reset_dirs_for_test();
    }

    TempDir config;
    TempDir root;
    // Members are built in declaration order, so the temporary folders exist before their paths go
    // into the environment; the variables given nullptr are absent for the test's duration.
    ScopedEnv config_dir{"TQ_CONFIG_DIR", config.path().c_str()};
    ScopedEnv system_root{"SystemRoot", nullptr};
    ScopedEnv res{"PULSARRES", nullptr};
    ScopedEnv vcf{"PULSARVCF", nullptr};
    ScopedEnv dcf{"PULSARDCF", nullptr};
    // Loading the simulators here keeps them resident for the whole test, which is why the
    // missing-library test cannot use this fixture.
    kelm_sim::SimulatorLibrary pxacq{"PxAcq.dll"};
    kelm_sim::SimulatorLibrary live_display{"pulsaracq.dll"};
};

// Without the fixture, which holds the simulators loaded (a loaded library
// would be found by its name).
TEST(AcqDllMissing, MissingLibrary) {
    TempDir empty;
    ScopedEnv path("KELM_LIB_PATH", empty.path().c_str());
    CaptureMessages messages;
    // The loader finds the library neither in the empty folder nor on its own search path.
    EXPECT_EQ(acq_mgropen("PxAcq.ini"), ERR_ACQ_MISSING_DLL);
    // The message stays as it is; the next line says what was looked for where.
    const std::string start = "Loading library PxAcq.dll\nacq_mgropen: PxAcq.dll missing\n"
                              "acq_mgropen: libPxAcq.so was looked for in KELM_LIB_PATH (" +
                              empty.path() + "), then on the loader's path: ";
    // The text must begin with exactly these lines, end with a newline and hold three lines in
    // all, so only the list of the loader's path may vary.
    const std::string text = messages.text();
    EXPECT_EQ(text.rfind(start, 0), 0u) << text;
    EXPECT_TRUE(text.ends_with("\n")) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
    // A failed open leaves no binding: a fresh use converts to false.
    EXPECT_FALSE(AcqDllUse());
}

TEST_F(AcqDll, LibraryWithoutAnExportIsUnloaded) {
    // The library path is pointed at a subfolder whose PxAcq.dll lacks one export, and that
    // variant is loaded through it so that its call log can be read.
    ScopedEnv path("KELM_LIB_PATH", (sim_folder() + "/pxacq_missing_export").c_str());
    kelm_sim::SimulatorLibrary variant("PxAcq.dll");
    ASSERT_TRUE(variant.is_open());
    CaptureMessages messages;
    EXPECT_EQ(acq_mgropen("PxAcq.ini"), ERR_ACQ_INVALID_DLL);
    EXPECT_EQ(messages.text(), "Loading library PxAcq.dll\nacq_mgropen: PxAcq.dll invalid or corrupted\n");
    EXPECT_FALSE(AcqDllUse());
    EXPECT_EQ(variant.call_log(), "FreeDeviceResources(null)\n");  // released, never initialised
}

TEST_F(AcqDll, OpenSetsTheDriversEnvironmentOnlyWhenUnset) {
    ASSERT_EQ(acq_mgropen(nullptr), NO_ERROR);
    // With all three variables unset, the open points each of them at the configuration folder.
    for (const char* name : {"PULSARRES", "PULSARVCF", "PULSARDCF"}) EXPECT_EQ(plat::get_env(name), config.path());
    acq_mgrclose(nullptr);

    // Second round: with PULSARRES set, the open keeps its value and also leaves the other two
    // unset.
    plat::set_env("PULSARRES", "/opt/grabber");
    plat::unset_env("PULSARVCF");
    plat::unset_env("PULSARDCF");
    ASSERT_EQ(acq_mgropen(nullptr), NO_ERROR);
    EXPECT_EQ(plat::get_env("PULSARRES"), "/opt/grabber");
    EXPECT_FALSE(plat::get_env("PULSARVCF"));
    EXPECT_FALSE(plat::get_env("PULSARDCF"));
}

TEST_F(AcqDll, OpenEchoesTheSetupFile) {
    CaptureMessages messages;
    ASSERT_EQ(acq_mgropen("PxAcq.ini"), NO_ERROR);
    // Without SystemRoot the setup file cannot be located, so only its name is echoed, followed by
    // this complaint; the open still succeeds.
    EXPECT_EQ(messages.text(),
              "Loading library PxAcq.dll\nInitializing PxAcq.dll\nINI file = PxAcq.ini\n"
              "Cannot access SystemRoot environment variable\n");
    EXPECT_TRUE(contains(pxacq.call_log(), "InitDeviceMgr(PxAcq.ini)\n"));
    acq_mgrclose(nullptr);

    // With SystemRoot set but no file there, the open still succeeds and reports the full path it
    // tried.
    plat::set_env("SystemRoot", root.path().c_str());
    messages.clear();
    ASSERT_EQ(acq_mgropen("PxAcq.ini"), NO_ERROR);
    EXPECT_TRUE(contains(messages.text(), "INI file = PxAcq.ini\nCannot access INI file " + root.file("PxAcq.ini") + "\n"))
        << messages.text();
    acq_mgrclose(nullptr);

    // Once the file exists, its lines are echoed, each indented by two spaces, with the carriage
    // returns of the CRLF endings dropped.
    write_file(root.file("PxAcq.ini"), "[ACQDEVICE1]\r\nMODULE=pulsaracq.dll\r\n");
    messages.clear();
    ASSERT_EQ(acq_mgropen("PxAcq.ini"), NO_ERROR);
    EXPECT_EQ(messages.text(), "Loading library PxAcq.dll\nInitializing PxAcq.dll\nINI file = PxAcq.ini\n"
                               "Contents of INI file " + root.file("PxAcq.ini") +
                                   ":\n  [ACQDEVICE1]\n  MODULE=pulsaracq.dll\n");
}

TEST_F(AcqDll, FailedInitialisationUnloads) {
    // The next call to InitDeviceMgr fails with vendor error 22 (Device Initialize in the table
    // below), which the open turns into ERR_ACQ_INIT_DEV.
    ASSERT_TRUE(pxacq.inject_fault("InitDeviceMgr", 22, 1));
    CaptureMessages messages;
    EXPECT_EQ(acq_mgropen("PxAcq.ini"), ERR_ACQ_INIT_DEV);
    EXPECT_TRUE(contains(messages.text(),
                         " acq_mgropen: PxAcq.dll initialization failed - verify that PxAcq.ini is correct\n"));
    EXPECT_FALSE(AcqDllUse());
    // The library is released right after the failed initialisation, with a null record, and no
    // binding stays open.
    EXPECT_TRUE(contains(pxacq.call_log(), "InitDeviceMgr(PxAcq.ini)\nFreeDeviceResources(null)\n"));
}

// The frame-copy event lives as long as the process: handed out while the
// library is open, set again by each open.
TEST_F(AcqDll, TheFrameCopyEventOutlivesAClose) {
    // Before the first open there is no event to hand out.
    EXPECT_EQ(acq_copy_event(), nullptr);
    ASSERT_EQ(acq_mgropen(nullptr), NO_ERROR);
    plat::Event* event = acq_copy_event();
    ASSERT_NE(event, nullptr);
    // Each open leaves the event set, in automatic-reset mode, so each set lets one waiter
    // through.
    EXPECT_TRUE(event->is_set());
    EXPECT_EQ(event->reset_mode(), plat::Event::Reset::automatic);
    EXPECT_EQ(acq_last_rate_select(), -1);
    event->reset();  // a copy in progress
    acq_mgrclose(nullptr);
    EXPECT_EQ(acq_copy_event(), nullptr);
    EXPECT_FALSE(event->is_set());  // still there, as the close left it
    ASSERT_EQ(acq_mgropen(nullptr), NO_ERROR);
    // The same object comes back after the reopen, so a pointer kept across a close stays valid.
    EXPECT_EQ(acq_copy_event(), event);
    EXPECT_TRUE(event->is_set());
}

// A copy waits on the frame-copy event while the binding closes; the next
// open sets the event and the copy goes on (AddressSanitizer sees any use
// of a freed event).
TEST_F(AcqDll, CloseWhileACopyWaits) {
    ASSERT_EQ(acq_mgropen(nullptr), NO_ERROR);
    plat::Event* event = acq_copy_event();
    ASSERT_NE(event, nullptr);
    event->reset();
    // This is a manual-reset event, so the main thread's wait below returns once the copy thread
    // has started, however late that thread runs.
    plat::Event waiting(plat::Event::Reset::manual, false);
    plat::WaitResult result = plat::WaitResult::failed;
    plat::Thread copy([&] {
        waiting.set();
        // The thread blocks until some open sets the event; the close in between must leave the
        // event alive and unset.
        result = event->wait(plat::WAIT_FOREVER);
    });
    ASSERT_EQ(waiting.wait(plat::WAIT_FOREVER), plat::WaitResult::signalled);
    acq_mgrclose(nullptr);
    ASSERT_EQ(acq_mgropen(nullptr), NO_ERROR);
    // The join comes only after the reopen, because before it nothing would wake the thread.
    copy.join();
    EXPECT_EQ(result, plat::WaitResult::signalled);
}

// A close waits for a call in flight before the vendor's free and the
// unload; uses that start meanwhile are refused.
TEST_F(AcqDll, CloseWaitsForACallInFlight) {
    ASSERT_EQ(acq_mgropen(nullptr), NO_ERROR);
    // read_hold makes the simulated ReadDevice block and log "ReadDevice held" until read_release
    // is preset.
    ASSERT_TRUE(pxacq.preset("read_hold", "1"));
    bool freed_during_call = true;
    int32_t read_result = -1;
    plat::Thread reader([&] {
        // The use is held across the whole read, and it is this use that the close must wait for.
        const AcqDllUse use;
        PxAcqReadBlock block{};
        read_result = acq_read_device(use, &block);
        // The check runs inside the use, before it ends, to see whether the vendor's free has
        // already happened.
        freed_during_call = contains(pxacq.call_log(), "FreeDeviceResources");
    });
    while (!contains(pxacq.call_log(), "ReadDevice held\n")) std::this_thread::yield();
    plat::Thread closer([] { acq_mgrclose(nullptr); });
    while (AcqDllUse()) std::this_thread::yield();  // the close has begun
    // The closer is now waiting, and the vendor's free must not have run while the read is
    // outstanding.
    EXPECT_FALSE(contains(pxacq.call_log(), "FreeDeviceResources"));
    ASSERT_TRUE(pxacq.preset("read_release", "1"));
    reader.join();
    closer.join();
    EXPECT_EQ(read_result, 0);  // the device was never opened
    EXPECT_FALSE(freed_during_call);
    // The free came only after the reader's use ended.
    EXPECT_TRUE(pxacq.call_log().ends_with("FreeDeviceResources(null)\n")) << pxacq.call_log();
}

TEST_F(AcqDll, LiveDisplayLibraryFromTheSetupFile) {
    // No set-up file: the default module, found like any vendor library.
    ASSERT_EQ(acq_mgropen(nullptr), NO_ERROR);
    {
        const AcqDllUse use;
        // The live-display binding is reached through the same use that keeps the acquisition
        // binding open.
        const LiveDisplayDll* ld = use.live_display();
        ASSERT_NE(ld, nullptr);
        // Both calls reach the simulator, which logs each one with its argument.
        EXPECT_EQ(ld->SetLDNFringes(2.5), 1);
        EXPECT_EQ(ld->RunLDCommand(7), 1);
        EXPECT_EQ(live_display.call_log(), "SetLDNFringes(2.500000)\nRunLDCommand(7)\n");
    }
    acq_mgrclose(nullptr);

    // The set-up file in the configuration folder names a module without
    // one export: the open succeeds without live-display control.
    write_file(config.file("PxAcq.ini"),
               "[ACQDEVICE1]\nMODULE=" + sim_folder() + "/live_display_missing_export/pulsaracq.dll\n");
    CaptureMessages messages;
    // The open succeeds despite the broken module; only live-display control is lost.
    ASSERT_EQ(acq_mgropen(nullptr), NO_ERROR);
    EXPECT_TRUE(contains(messages.text(), "Phasorix control of live display settings is not enabled.\n"));
    // The acquisition binding stays open and usable without live display.
    EXPECT_EQ(AcqDllUse().live_display(), nullptr);
    EXPECT_TRUE(AcqDllUse());
    acq_mgrclose(nullptr);

    // $SystemRoot wins over the configuration folder.
    plat::set_env("SystemRoot", root.path().c_str());
    // This file in SystemRoot names a module that does not exist; in the expected output, the two
    // messages below run together with no newline between them.
    write_file(root.file("PxAcq.ini"), "[acqdevice1]\nmodule = nosuch.dll\n");
    messages.clear();
    ASSERT_EQ(acq_mgropen(nullptr), NO_ERROR);
    EXPECT_TRUE(contains(messages.text(), "px_ld_init: unable to access frame grabber DLL"
                                          "Phasorix control of live display settings is not enabled.\n"));
    // The setup file chosen is the one in SystemRoot, not the one written to the configuration
    // folder above.
    EXPECT_EQ(kelm::acquisition::pxacq_ini_path(), root.file("PxAcq.ini"));
}

TEST_F(AcqDll, EveryErrorNumberHasItsTextAndCode) {
    struct Row {
        int32_t number;
        const char* text;
        const char* code;
    };
    // Vendor numbers 1 to 26 each have their own text. 27, 99 and -1 lie outside that range and
    // give "Unknown" with ERR_UNKNOWN, while 19 is a listed "Unknown" that maps to ERR_ACQ_CMD.
    const Row rows[] = {
        {1, "Device Open", "ERR_ACQ_DEVICE_OPEN"},
        {2, "Control File", "ERR_ACQ_CMD"},
        {3, "Host Resource", "ERR_ACQ_CMD"},
        {4, "Input Device Open", "ERR_ACQ_DEVICE_OPEN"},
        {5, "Device Busy", "ERR_ACQ_DEVICE_BUSY"},
        {6, "Device Closed", "ERR_ACQ_DEVICE_CLOSE"},
        {7, "Device Not Ready", "ERR_ACQ_CMD"},
        {8, "Device Buffer", "ERR_ACQ_CMD"},
        {9, "Out Of Memory", "ERR_ACQ_CMD"},
        {10, "Invalid Device Mode Specified", "ERR_ACQ_INVALID_MODE"},
        {11, "Invalid Device Specified", "ERR_ACQ_CMD"},
        {12, "Invalid Parameter", "ERR_ACQ_CMD"},
        {13, "Missing Parameter", "ERR_ACQ_CMD"},
        {14, "System", "ERR_ACQ_CMD"},
        {15, "System Resource", "ERR_ACQ_CMD"},
        {16, "Timed Out Waiting for Frames", "ERR_ACQ_TIMEOUT"},
        {17, "Frame Buffer Overflow", "ERR_LOST_FRAME"},
        {18, "Data Corrupt", "ERR_FRAME_DATA_CORRUPT"},
        {19, "Unknown", "ERR_ACQ_CMD"},
        {20, "Device", "ERR_ACQ_CMD"},
        {21, "Missed Frame", "ERR_LOST_FRAME"},
        {22, "Device Initialize", "ERR_ACQ_CMD"},
        {23, "Configuration File Invalid", "ERR_ACQ_CFGFILE_INVALID"},
        {24, "Cannot Find File", "ERR_CANT_OPEN_FILE"},
        {25, "Field Drop", "ERR_LOST_FRAME"},
        {26, "Attempt to use unsupported functionality", "ERR_ACQ_CMD"},
        {27, "Unknown", "ERR_UNKNOWN"},
        {99, "Unknown", "ERR_UNKNOWN"},
        {-1, "Unknown", "ERR_UNKNOWN"},
    };
    ASSERT_EQ(acq_mgropen(nullptr), NO_ERROR);
    CaptureMessages messages;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.number);
        // last_error sets the simulator's last error, which acq_error reads, prints as " Acq
        // Error: " plus its text, and maps to a code.
        ASSERT_TRUE(pxacq.preset("last_error", std::to_string(row.number).c_str()));
        messages.clear();
        EXPECT_STREQ(err_name(acq_error()), row.code);
        const std::string expected = std::string(" Acq Error: ") + row.text + "\n";
        EXPECT_TRUE(messages.text().ends_with(expected)) << messages.text();
    }
    // Zero means no error: acq_error returns NO_ERROR and prints nothing.
    ASSERT_TRUE(pxacq.preset("last_error", "0"));
    messages.clear();
    EXPECT_EQ(acq_error(), NO_ERROR);
    EXPECT_EQ(messages.text(), "");
}

// Installed as the lock-release upcall; the mark 77 lets the test see afterwards that the close
// called it.
void release_lock(SystemInfo* record) { record->acq.acqDevCount = 77; }

TEST_F(AcqDll, CloseReleasesTheRecordsLock) {
    ASSERT_EQ(acq_mgropen(nullptr), NO_ERROR);
    auto si = std::make_unique<SystemInfo>();
    // acqOpen 1 marks the record as holding the lock, so the close must call the release upcall
    // and clear the flag.
    si->acq.acqOpen = 1;
    upcall_install_acq_lock_release(release_lock);
    acq_mgrclose(si.get());
    // The upcall is removed at once, so later closes run without it.
    upcall_install_acq_lock_release(nullptr);
    EXPECT_EQ(si->acq.acqOpen, 0);
    EXPECT_EQ(si->acq.acqDevCount, 77);
    EXPECT_FALSE(AcqDllUse());
    EXPECT_EQ(acq_copy_event(), nullptr);
    // When a record is passed, the vendor's free receives it, logged as "record" rather than
    // "null".
    EXPECT_TRUE(contains(pxacq.call_log(), "FreeDeviceResources(record)\n"));
    // Nobody took the lock: nothing to release, and closing still succeeds.
    ASSERT_EQ(acq_mgropen(nullptr), NO_ERROR);
    // The lock is flagged again but no upcall is installed: the close only clears the flag, leaves
    // the count alone and prints nothing.
    si->acq.acqOpen = 1;
    si->acq.acqDevCount = 0;
    CaptureMessages messages;
    acq_mgrclose(si.get());
    EXPECT_EQ(si->acq.acqOpen, 0);
    EXPECT_EQ(si->acq.acqDevCount, 0);
    EXPECT_EQ(messages.text(), "");
}

// The simulator through the bound exports: enumeration, parameters, a grab
// and frame reads into a frame store, injected failures.
TEST_F(AcqDll, SimulatedGrabberThroughTheBinding) {
    ASSERT_EQ(acq_mgropen("PxAcq.ini"), NO_ERROR);
    const AcqDllUse use;
    // A use converts to true only while the binding is open.
    ASSERT_TRUE(use);
    const PxAcqDll& dll = *use;
    // The default simulator offers one grabber, so the next-name call after the first returns
    // null.
    ASSERT_EQ(dll.GetNumAcqDevices(), 1);
    const int32_t device = dll.GetAcqDeviceId(dll.GetFirstAcqDeviceName());
    EXPECT_EQ(dll.GetNextAcqDeviceName(), nullptr);
    ASSERT_EQ(dll.SetCurrentAcqDevice(device), 1);
    double value = 0;
    ASSERT_EQ(dll.AcqDeviceQuery("GRAB DATA BUFFERS", &value), 1);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(dll.AcqDeviceQuery("NO SUCH THING", &value), 0);
    EXPECT_EQ(acq_error(), ERR_ACQ_CMD);  // 13, missing parameter
    EXPECT_EQ(dll.AcqDeviceSet("CFG FILE PATH", config.path().c_str()), 1);
    // Numeric settings are passed by address as doubles and are read back the same way.
    const double skip = 2;
    EXPECT_EQ(dll.AcqDeviceSet("DATA SKIP", &skip), 1);
    ASSERT_EQ(dll.AcqDeviceQuery("DATA SKIP", &value), 1);
    EXPECT_EQ(value, 2);

    ASSERT_EQ(dll.GetNumInputDevices(), 2);
    const int32_t camera = dll.GetInputDeviceId(dll.GetFirstInputDeviceName());
    // There are two cameras: one more name after the first, then null.
    EXPECT_NE(dll.GetNextInputDeviceName(), nullptr);
    EXPECT_EQ(dll.GetNextInputDeviceName(), nullptr);
    ASSERT_EQ(dll.SetCurrentInputDevice(camera), 1);
    EXPECT_EQ(dll.GetCurrentInputDevice(), camera);
    ASSERT_EQ(dll.GetNumInputModes(), 2);
    const int32_t mode8 = dll.GetInputModeId(dll.GetFirstInputModeName());
    const int32_t mode12 = dll.GetInputModeId(dll.GetNextInputModeName());
    EXPECT_EQ(dll.GetNextInputModeName(), nullptr);
    // An unknown mode name gives id 0 and sets ERR_ACQ_INVALID_MODE.
    EXPECT_EQ(dll.GetInputModeId("no such mode"), 0);
    EXPECT_EQ(acq_error(), ERR_ACQ_INVALID_MODE);
    ASSERT_EQ(dll.SetCurrentInputMode(mode8), 1);
    ASSERT_EQ(dll.AcqInputModeQuery("DATA RATE", &value), 1);
    EXPECT_EQ(value, 30);
    // OpenDevice returns 0 on success, unlike the 1 returned by the other calls.
    ASSERT_EQ(dll.OpenDevice(), 0);

    PxAcqGrabBlock grab{};
    grab.command = PXACQ_GRAB_FRAMES;
    grab.count = 3;
    ASSERT_EQ(dll.AcquireStart(&grab), 1);
    frame_buffer fb;
    fb_init(&fb);
    // The window is 10×6 at column 5, row 3. The frame store's stored area is copied into the read
    // block below, and the logged window shows it widened to 12×12 from (4, 0).
    const matrix_window window{5, 3, 10, 6};
    ASSERT_EQ(fb_alloc(&fb, &window, 3, 1, 8), NO_ERROR);
    PxAcqReadBlock read{};
    read.mode = PXACQ_READ_BUFFER;
    read.x = fb.stored.x;
    read.y = fb.stored.y;
    read.width = fb.stored.width;
    read.height = fb.stored.height;
    read.one = 1;
    read.destination = reinterpret_cast<uintptr_t>(fb.matrix);
    // The read goes through the use, which keeps the binding open while the frames are copied into
    // fb.matrix.
    ASSERT_EQ(acq_read_device(use, &read), 1);
    // Pixel (c, r) of frame f: f * 16 + c + 2 r, camera coordinates.
    auto pixel8 = [&](int f, int col, int row) {
        // Pixels are indexed relative to the stored area's origin, with rows stored.width pixels
        // apart.
        return fb.blocks[f][(row - fb.stored.y) * fb.stored.width + (col - fb.stored.x)];
    };
    // Frame 0 at column 4, row 0 gives 0 × 16 + 4 + 0 = 4; frame 2 at (15, 11) gives 32 + 15 + 22
    // = 69.
    EXPECT_EQ(pixel8(0, 4, 0), 4);
    EXPECT_EQ(pixel8(1, 10, 5), 16 + 10 + 10);
    EXPECT_EQ(pixel8(2, 15, 11), 32 + 15 + 22);
    fb_free(&fb);

    // One frame of the 12-bit mode, two bytes per pixel.
    ASSERT_EQ(dll.CloseDevice(), 0);
    ASSERT_EQ(dll.SetCurrentInputMode(mode12), 1);
    ASSERT_EQ(dll.OpenDevice(), 0);
    ASSERT_EQ(dll.AcquireStart(&grab), 1);
    ASSERT_EQ(fb_alloc(&fb, &window, 1, 2, 12), NO_ERROR);
    read.mode = PXACQ_READ_FRAME;
    read.frame = 2;
    read.destination = reinterpret_cast<uintptr_t>(fb.matrix);
    ASSERT_EQ(dll.ReadDevice(&read), 1);
    uint16_t v = 0;
    // The offset is 2 × (7 × 12 + 5) = 178 bytes: row 7 of the 12-pixel-wide stored area that
    // starts at row 0, and column 9 less the area's first column, 4.
    std::memcpy(&v, fb.matrix + 2 * ((7 - 0) * 12 + (9 - 4)), 2);  // column 9, row 7
    EXPECT_EQ(v, 2000 + 27 + 35);
    read.frame = 3;  // beyond the grab
    EXPECT_EQ(dll.ReadDevice(&read), 0);
    EXPECT_EQ(acq_error(), ERR_ACQ_CMD);
    fb_free(&fb);

    // A configured failure with a chosen error number.
    ASSERT_TRUE(pxacq.inject_fault("AcquireStart", 17, 1));
    // Only the one call fails, with error 17, which maps to ERR_LOST_FRAME; the retry succeeds.
    EXPECT_EQ(dll.AcquireStart(&grab), 0);
    EXPECT_EQ(acq_error(), ERR_LOST_FRAME);
    EXPECT_EQ(dll.AcquireStart(&grab), 1);
    EXPECT_TRUE(contains(pxacq.call_log(), "AcquireStart(command 1, count 3, argument 0)\n"));
    // Mode 3 is the single-frame read, and its window is the stored area 4 0 12 12 carried over in
    // the read block.
    EXPECT_TRUE(contains(pxacq.call_log(), "ReadDevice(mode 3, frame 2, window 4 0 12 12)\n"));
}

TEST_F(AcqDll, ScenarioDescribesTheGrabber) {
    // "device", "camera" and "mode" lines each start an entry, with a name and a trailing id, and
    // "KEY = value" lines set a parameter of the entry above.
    const char* scenario =
        "# two devices\n"
        "device Grabber One 5\n"
        "GRAB DATA BUFFERS = 8\n"
        "camera Line Cam 6\n"
        "PIXEL SIZE = 3.5\n"
        "mode Full 7\n"
        "DATA RESOLUTION = 10\n"
        "device Grabber Two 9\n";
    ASSERT_TRUE(pxacq.preset("scenario_text", scenario));
    ASSERT_EQ(acq_mgropen(nullptr), NO_ERROR);
    {
        const AcqDllUse use;
        const PxAcqDll& dll = *use;
        ASSERT_EQ(dll.GetNumAcqDevices(), 2);
        EXPECT_STREQ(dll.GetFirstAcqDeviceName(), "Grabber One");
        EXPECT_STREQ(dll.GetNextAcqDeviceName(), "Grabber Two");
        ASSERT_EQ(dll.SetCurrentAcqDevice(5), 1);
        ASSERT_EQ(dll.SetCurrentInputDevice(6), 1);
        double value = 0;
        ASSERT_EQ(dll.AcqInputDeviceQuery("PIXEL SIZE", &value), 1);
        EXPECT_EQ(value, 3.5);
        // 6 is a camera id, not a device id, so it is refused.
        EXPECT_EQ(dll.SetCurrentAcqDevice(6), 0);
        EXPECT_EQ(acq_error(), ERR_ACQ_CMD);  // 11, invalid device
        // A mode with no device above it is rejected, and the preset returns false.
        EXPECT_FALSE(pxacq.preset("scenario_text", "mode before any device 3\n"));
    }

    // The same from a file named by the environment, read at reset.
    acq_mgrclose(nullptr);
    write_file(config.file("grabber.txt"), scenario);
    ScopedEnv file("KELM_PXACQ_SCENARIO", config.file("grabber.txt").c_str());
    // The reset reads the file named by KELM_PXACQ_SCENARIO, so the file takes effect from here
    // on.
    pxacq.reset();
    ASSERT_EQ(acq_mgropen(nullptr), NO_ERROR);
    EXPECT_EQ(AcqDllUse()->GetNumAcqDevices(), 2);

    // A scenario of settings only keeps the devices: here the default
    // grabber, whose grabbed frames never become ready.
    acq_mgrclose(nullptr);
    // grab_ready_after is a setting, not an entry, so the default grabber, camera and mode (ids
    // 11, 21 and 31) remain.
    write_file(config.file("grabber.txt"), "# grabs time out\ngrab_ready_after -1\n");
    pxacq.reset();
    ASSERT_EQ(acq_mgropen(nullptr), NO_ERROR);
    {
        const AcqDllUse use;
        const PxAcqDll& dll = *use;
        ASSERT_EQ(dll.GetNumAcqDevices(), 1);
        EXPECT_STREQ(dll.GetFirstAcqDeviceName(), "PX-SIM 1");
        ASSERT_EQ(dll.SetCurrentAcqDevice(11), 1);
        ASSERT_EQ(dll.SetCurrentInputDevice(21), 1);
        ASSERT_EQ(dll.SetCurrentInputMode(31), 1);
        ASSERT_EQ(dll.OpenDevice(), 0);
        PxAcqGrabBlock grab{};
        grab.command = PXACQ_GRAB_FRAMES;
        grab.count = 1;
        ASSERT_EQ(dll.AcquireStart(&grab), 1);
        std::vector<uint8_t> frame(16 * 16);
        PxAcqReadBlock read{};
        read.mode = PXACQ_READ_BUFFER;
        read.width = read.height = 16;
        read.one = 1;
        read.destination = reinterpret_cast<uintptr_t>(frame.data());
        // Each read returns at once with a failure instead of blocking: all three attempts give 0.
        for (int attempt = 0; attempt < 3; ++attempt) EXPECT_EQ(dll.ReadDevice(&read), 0);
        EXPECT_EQ(acq_error(), ERR_ACQ_TIMEOUT);
        EXPECT_TRUE(contains(pxacq.call_log(), "ReadDevice timed out"));
    }
    // A value below -1, a missing value and trailing text after the number are each rejected.
    for (const char* bad : {"grab_ready_after -2\n", "grab_ready_after\n", "grab_ready_after 1x\n"})
        EXPECT_FALSE(pxacq.preset("scenario_text", bad)) << bad;
}

}  // namespace
