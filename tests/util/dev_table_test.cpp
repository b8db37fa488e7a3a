// The device control table with serial devices on real pseudo-terminals.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "errors/err_codes.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/thread.h"
#include "seriallink/sio.h"
#include "seriallink/sio_devtest.h"
#include "sim/serial/serial_simulator.h"
#include "support/test_support.h"
#include "util/dev_control.h"
#include "util/dev_table.h"

namespace {

using kelm::sim::EchoDevice;
using kelm::sim::SerialSimulator;
using testing_support::CaptureMessages;

// A keyboard device needs no test, so any handle serves.
constexpr dev_handle_t keyboard(int n) { return 1000 + n; }

// Counts the entries of /proc/self/task, one per thread of this process on Linux.
std::size_t thread_count() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// The thread count once it is `expected`, or after many looks: a joined
// thread may stay listed for a moment after the join returns.
std::size_t thread_count_settled_at(std::size_t expected) {
    // Yields between looks, up to 100,000 of them, and returns the last count even if it never
    // matched, so the check shows the real number.
    std::size_t n = thread_count();
    for (int looks = 0; looks < 100'000 && n != expected; ++looks) {
        std::this_thread::yield();
        n = thread_count();
    }
    return n;
}

// Every test of this fixture starts with a freshly initialised table and closes it afterwards.
class DevTable : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(dev_init_cntrl(true), NO_ERROR); }
    void TearDown() override { dev_close_cntrl(); }
};

// Two serial devices on their own simulators, registered as types 2 and 4.
class DevTableSerial : public DevTable {
protected:
    // Both ports are opened and initialised before registration, since dev_add_device takes the
    // port handles; each simulator is passed as its device's context.
    void SetUp() override {
        DevTable::SetUp();
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(sio_open(sims[i].device_path().c_str(), &ports[i]), NO_ERROR);
            ASSERT_EQ(sio_init(ports[i], nullptr), NO_ERROR);
        }
        ASSERT_EQ(dev_add_device(DEV_TYPE_SERIAL_1, ports[0], &sims[0]), NO_ERROR);
        ASSERT_EQ(dev_add_device(DEV_TYPE_SERIAL_2, ports[1], &sims[1]), NO_ERROR);
    }
    void TearDown() override {
        // The table is closed first, so no entry refers to a port when the ports are closed.
        DevTable::TearDown();
        for (auto& p : ports) sio_close(&p);
    }
    // Sends a byte from simulator `i`: the port counts it at once.
    void data_on(int i) {
        sims[i].send_unsolicited("!");
        int32_t n = 0;
        ASSERT_EQ(sio_inq_count(ports[i], &n), 0);
        ASSERT_EQ(n, 1);
    }

    // Each simulator owns its own echo device.
    SerialSimulator sims[2] = {SerialSimulator(std::make_unique<EchoDevice>()),
                               SerialSimulator(std::make_unique<EchoDevice>())};
    sio_handle_t ports[2] = {SIO_INVALID_HANDLE, SIO_INVALID_HANDLE};
};

// Capture starts only after the table is filled, so the text holds only the refusal; the first
// message has no line end, so the two run together.
TEST_F(DevTable, EleventhDeviceIsRefusedWithTheTableFullMessage) {
    for (int i = 0; i < DEV_MAX_DEVICES; ++i) ASSERT_EQ(dev_add_device(DEV_TYPE_KEYBOARD, keyboard(i), nullptr), NO_ERROR);
    CaptureMessages messages;
    EXPECT_EQ(dev_add_device(DEV_TYPE_KEYBOARD, keyboard(10), nullptr), ERR_DEV_CNTRL);
    EXPECT_EQ(messages.text(), "gl_DevInfo table is fulldev_add_device failed: err=ERR_DEV_CNTRL\n");
    EXPECT_FALSE(dev_is_registered(keyboard(10)));
}

// 3 is not a single bit; the accepted types are the single bits from 1 to 64.
TEST_F(DevTable, InvalidTypesAreRefusedWithTheirNumber) {
    CaptureMessages messages;
    EXPECT_EQ(dev_add_device(3, keyboard(0), nullptr), ERR_DEV_CNTRL);
    EXPECT_EQ(messages.text(), "dev_type_valid: dev_type=3 is invalid\ndev_add_device failed: err=ERR_DEV_CNTRL\n");
    for (int32_t t : {1, 2, 4, 8, 16, 32, 64}) EXPECT_TRUE(dev_type_valid(t)) << t;
    for (int32_t t : {0, -1, 128, 0xFFFF}) EXPECT_FALSE(dev_type_valid(t)) << t;
}

// The motion type refuses a null context as an invalid parameter and a non-null one as not
// available; the CAN type is refused outright, and nothing is registered.
TEST_F(DevTable, TypesWithoutAnInstalledTestAreRefused) {
    CaptureMessages messages;
    int record = 0;
    EXPECT_EQ(dev_add_device(DEV_TYPE_MOTION, keyboard(0), nullptr), ERR_INVALID_PARAM);
    EXPECT_EQ(dev_add_device(DEV_TYPE_MOTION, keyboard(0), &record), ERR_MC_NOT_AVAIL);
    EXPECT_EQ(dev_add_device(DEV_TYPE_CAN, keyboard(0), nullptr), ERR_DEV_CNTRL);
    EXPECT_FALSE(dev_is_registered(keyboard(0)));
}

// Removing a handle frees its slot, so a new handle fits in the full table; removing the same
// handle again is reported as out of range.
TEST_F(DevTable, RemovalFreesTheEntryForReuse) {
    for (int i = 0; i < DEV_MAX_DEVICES; ++i) ASSERT_EQ(dev_add_device(DEV_TYPE_KEYBOARD, keyboard(i), nullptr), NO_ERROR);
    ASSERT_EQ(dev_remove_device(keyboard(4)), NO_ERROR);
    EXPECT_FALSE(dev_is_registered(keyboard(4)));
    EXPECT_EQ(dev_add_device(DEV_TYPE_KEYBOARD, keyboard(20), nullptr), NO_ERROR);
    EXPECT_TRUE(dev_is_registered(keyboard(20)));
    CaptureMessages messages;
    EXPECT_EQ(dev_remove_device(keyboard(4)), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(messages.text(), "dev_remove_device failed: err=ERR_PARAM_OUT_OF_RANGE\n");
    EXPECT_EQ(dev_remove_device(DEV_INVALID_HANDLE), ERR_INVALID_PARAM);
}

// Only failures print: an unknown handle gives out of range, while an invalid handle or a state
// other than 0 or 1 gives invalid parameter.
TEST_F(DevTable, EventStateTakesOnlyZeroOrOneOfARegisteredDevice) {
    ASSERT_EQ(dev_add_device(DEV_TYPE_KEYBOARD, keyboard(0), nullptr), NO_ERROR);
    CaptureMessages messages;
    EXPECT_EQ(dev_set_event_state(keyboard(0), 0), NO_ERROR);
    EXPECT_EQ(dev_set_event_state(keyboard(0), 2), ERR_INVALID_PARAM);
    EXPECT_EQ(dev_set_event_state(DEV_INVALID_HANDLE, 1), ERR_INVALID_PARAM);
    EXPECT_EQ(dev_set_event_state(keyboard(1), 1), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(messages.text(),
              "dev_set_event_state failed: err=ERR_INVALID_PARAM\n"
              "dev_set_event_state failed: err=ERR_INVALID_PARAM\n"
              "dev_set_event_state failed: err=ERR_PARAM_OUT_OF_RANGE\n");
}

// This test has no fixture, so the table was never initialised; the read returns 0, not
// DEV_NOTHING_FOUND.
TEST(DevTableClosed, EveryOperationRefusesWhenNotInitialised) {
    CaptureMessages messages;
    dev_info_t found{};
    EXPECT_EQ(dev_add_device(DEV_TYPE_KEYBOARD, keyboard(0), nullptr), ERR_DEV_CNTRL);
    EXPECT_EQ(dev_remove_device(keyboard(0)), ERR_DEV_CNTRL);
    EXPECT_EQ(dev_set_event_state(keyboard(0), 1), ERR_DEV_CNTRL);
    EXPECT_FALSE(dev_is_registered(keyboard(0)));
    EXPECT_EQ(dev_data_read(DEV_TYPE_ALL, &found, false), 0);
    EXPECT_EQ(messages.text(),
              "dev_add_device failed: err=ERR_DEV_CNTRL\n"
              "dev_remove_device failed: err=ERR_DEV_CNTRL\n"
              "dev_set_event_state failed: err=ERR_DEV_CNTRL\n"
              "dev_data_read: ERR_DEV_CNTRL\n");
}

// An invalid mask makes the read return 0, as with an uninitialised table.
TEST_F(DevTable, ReadWithAnInvalidMaskReportsAndReturnsZero) {
    CaptureMessages messages;
    dev_info_t found{};
    EXPECT_EQ(dev_data_read(3, &found, false), 0);
    EXPECT_EQ(messages.text(), "dev_type_valid: dev_type=3 is invalid\ndev_data_read: ERR_DEV_CNTRL\n");
}

TEST_F(DevTable, SinglePassWithNoDeviceFindsNothing) {
    dev_info_t found{};
    EXPECT_EQ(dev_data_read(DEV_TYPE_ALL, &found, false), DEV_NOTHING_FOUND);
    ASSERT_EQ(dev_add_device(DEV_TYPE_KEYBOARD, keyboard(0), nullptr), NO_ERROR);
    EXPECT_EQ(dev_data_read(DEV_TYPE_ALL, &found, false), DEV_NOTHING_FOUND) << "the keyboard never reports";
}

// The byte on the second port makes the read report its type and its entry's handle, type, on
// state and context.
TEST_F(DevTableSerial, SinglePassFindsTheDeviceWithDataInTheMask) {
    dev_info_t found{};
    EXPECT_EQ(dev_data_read(DEV_TYPE_ALL, &found, false), DEV_NOTHING_FOUND);
    data_on(1);
    ASSERT_EQ(dev_data_read(DEV_TYPE_ALL, &found, false), DEV_TYPE_SERIAL_2);
    EXPECT_EQ(found.handle, ports[1]);
    EXPECT_EQ(found.dev_type, DEV_TYPE_SERIAL_2);
    EXPECT_EQ(found.state, 1);
    EXPECT_EQ(found.context, &sims[1]);
    // The second port still has its byte, but the mask excludes its type.
    EXPECT_EQ(dev_data_read(DEV_TYPE_SERIAL_1, &found, false), DEV_NOTHING_FOUND) << "other type masked out";
    data_on(0);
    // With data on both, the entry registered first is reported.
    EXPECT_EQ(dev_data_read(DEV_TYPE_ALL, &found, false), DEV_TYPE_SERIAL_1) << "the first entry wins";
}

// Event state 0 hides the queued byte; switching back to 1 reports it, since the byte is still
// queued.
TEST_F(DevTableSerial, SwitchedOffDeviceIsNeverReported) {
    data_on(0);
    ASSERT_EQ(dev_set_event_state(ports[0], 0), NO_ERROR);
    dev_info_t found{};
    EXPECT_EQ(dev_data_read(DEV_TYPE_ALL, &found, false), DEV_NOTHING_FOUND);
    ASSERT_EQ(dev_set_event_state(ports[0], 1), NO_ERROR);
    EXPECT_EQ(dev_data_read(DEV_TYPE_ALL, &found, false), DEV_TYPE_SERIAL_1);
}

// Removal stops polling even though the byte is still queued.
TEST_F(DevTableSerial, RemovedDeviceIsNoLongerPolled) {
    data_on(0);
    ASSERT_EQ(dev_remove_device(ports[0]), NO_ERROR);
    dev_info_t found{};
    EXPECT_EQ(dev_data_read(DEV_TYPE_ALL, &found, false), DEV_NOTHING_FOUND);
}

// On the shared virtual clock the restarts of a waiting read and the
// sweep's pauses cost no real time, and they wait for the test's thread
// instead of spinning while it is busy.
class DevTableVirtualTime : public DevTableSerial {
protected:
    // Members are built in order: the clock, its installation, then the test thread's registration
    // as a participant, so virtual time moves only while this thread waits too.
    plat::VirtualClock vc_{plat::VirtualClock::Mode::shared};
    plat::ScopedClock use_{vc_};
    plat::ClockParticipant me_;
    dev_info_t found_{};
    int32_t result_ = 0;
    // The reader runs a waiting read (the last argument true) and stores its result in the
    // fixture.
    plat::Thread start_reader() {
        return plat::Thread([this] { result_ = dev_data_read(DEV_TYPE_ALL, &found_, true); });
    }
};

TEST_F(DevTableVirtualTime, WaitingReadRestartsUntilADeviceHasData) {
    plat::Thread reader = start_reader();
    // The test's own virtual sleep lets two virtual seconds of restarts pass; the reader must
    // still be waiting.
    plat::clock().sleep_ms(2000);
    EXPECT_FALSE(reader.finished()) << "returned with no data";
    EXPECT_EQ(vc_.elapsed_us(), 2'000'000u);
    // Any byte on either port ends the wait; here it is the second port's.
    sims[1].send_unsolicited("?");
    reader.join();
    EXPECT_EQ(result_, DEV_TYPE_SERIAL_2);
    EXPECT_EQ(found_.handle, ports[1]);
}

TEST_F(DevTableVirtualTime, TheSweepDoesNotSpinWhileTheTestIsBusy) {
    plat::Thread reader = start_reader();
    // Between the sweep's pauses (every 50 ms) and the read's restarts
    // (every 100 ms): when the test goes on, both wait for a later time.
    plat::clock().sleep_ms(525);
    // A snapshot of the sweep count taken while the test thread is busy outside the clock.
    const uint64_t steps = kelm::dev_detail::control().sweep_steps.load();
    // Real work the clock cannot see: the time stands still, and so must
    // the sweep and the read's restarts. Spinning, the sweep would go round
    // thousands of times; at most one pass is allowed for.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // At most one pass over the table, DEV_MAX_DEVICES steps, may run meanwhile.
    EXPECT_LE(kelm::dev_detail::control().sweep_steps.load() - steps, uint64_t{DEV_MAX_DEVICES});
    EXPECT_EQ(vc_.elapsed_us(), 525'000u);
    sims[0].send_unsolicited("!");
    reader.join();
    EXPECT_EQ(result_, DEV_TYPE_SERIAL_1);
}

TEST(DevTableLifecycle, CloseStopsTheThreadAndAFreshInitStartsExactlyOne) {
    // A first thread may start helpers of the runtime (a sanitizer's): let
    // them start before counting.
    std::thread([] {}).join();
    // Counted after the warm-up so only the control table's thread changes the number.
    const std::size_t before = thread_count();
    ASSERT_EQ(dev_init_cntrl(false), NO_ERROR);
    EXPECT_EQ(thread_count_settled_at(before + 1), before + 1);
    // Repeated inits, with either argument, keep the one thread.
    ASSERT_EQ(dev_init_cntrl(false), NO_ERROR);
    ASSERT_EQ(dev_init_cntrl(true), NO_ERROR);
    EXPECT_EQ(thread_count_settled_at(before + 1), before + 1) << "a second init keeps the one thread";
    ASSERT_EQ(dev_add_device(DEV_TYPE_KEYBOARD, keyboard(0), nullptr), NO_ERROR);
    EXPECT_EQ(dev_close_cntrl(), NO_ERROR);
    // Close stops the thread and empties the table.
    EXPECT_EQ(thread_count_settled_at(before), before);
    EXPECT_FALSE(dev_is_registered(keyboard(0)));

    ASSERT_EQ(dev_init_cntrl(false), NO_ERROR);
    EXPECT_EQ(thread_count_settled_at(before + 1), before + 1);
    EXPECT_FALSE(dev_is_registered(keyboard(0))) << "the fresh table is empty";
    dev_info_t found{};
    EXPECT_EQ(dev_data_read(DEV_TYPE_ALL, &found, false), DEV_NOTHING_FOUND);
    EXPECT_EQ(dev_close_cntrl(), NO_ERROR);
    // A second close on a closed table still reports no error.
    EXPECT_EQ(dev_close_cntrl(), NO_ERROR) << "closing twice is harmless";
}

// A device whose test never finds data but tells that a sweep has run, so
// the close below comes while the reader is surely waiting.
std::atomic<bool> g_swept{false};

// Installs a poll that never finds data and, on each call, sets g_swept and wakes its waiters.
int32_t choose_silent_test(int32_t, dev_handle_t, void*, dev_poll_fn* poll) {
    *poll = [](dev_handle_t, void*) -> int32_t {
        g_swept = true;
        g_swept.notify_all();
        return 0;
    };
    return NO_ERROR;
}

TEST(DevTableLifecycle, CloseEndsAWaitingRead) {
    ASSERT_EQ(dev_init_cntrl(true), NO_ERROR);
    dev_install_test(DEV_TYPE_SERIAL_4, choose_silent_test);
    ASSERT_EQ(dev_add_device(DEV_TYPE_SERIAL_4, keyboard(1), nullptr), NO_ERROR);
    g_swept = false;
    dev_info_t found{};
    auto reader = std::async(std::launch::async, [&] { return dev_data_read(DEV_TYPE_ALL, &found, true); });
    // Blocks until the first sweep, so the reader is inside its waiting read when close comes.
    g_swept.wait(false);
    EXPECT_EQ(dev_close_cntrl(), NO_ERROR);
    // Close ends the waiting read with nothing found.
    EXPECT_EQ(reader.get(), DEV_NOTHING_FOUND);
    // Reinstalls the serial link's device tests in place of the one installed above.
    sio_install_device_test();
}

// A device whose test runs until the test case releases it, and notes
// whether it still used its context after the device's removal returned
// (its owner frees the context then).
struct BlockingDevice {
    // entered tells the test the poll is inside the device's test; release lets it return.
    plat::Event entered;
    plat::Event release;
    std::atomic<bool> removed{false};
    std::atomic<bool> used_after_removal{false};
};

// Called by the poll with the device's context; blocks until the test case sets release.
int32_t blocking_test(dev_handle_t, void* context) {
    auto* device = static_cast<BlockingDevice*>(context);
    device->entered.set();
    device->release.wait(plat::WAIT_FOREVER);
    // removed is set only after dev_remove_device returns, so it being true here means the context
    // was touched after removal.
    if (device->removed) device->used_after_removal = true;
    // Reports data, yet the read below expects nothing found because the device was removed
    // meanwhile.
    return 1;
}

int32_t choose_blocking_test(int32_t, dev_handle_t, void*, dev_poll_fn* poll) {
    *poll = blocking_test;
    return NO_ERROR;
}

TEST(DevTableRemoval, RemovalWaitsWhileThePollIsInsideTheDevicesTest) {
    ASSERT_EQ(dev_init_cntrl(true), NO_ERROR);
    dev_install_test(DEV_TYPE_SERIAL_3, choose_blocking_test);
    BlockingDevice device;
    ASSERT_EQ(dev_add_device(DEV_TYPE_SERIAL_3, keyboard(2), &device), NO_ERROR);
    dev_info_t found{};
    auto reader = std::async(std::launch::async, [&] { return dev_data_read(DEV_TYPE_ALL, &found, false); });
    ASSERT_EQ(device.entered.wait(plat::WAIT_FOREVER), plat::WaitResult::signalled);

    int32_t removal = -1;
    // The removal runs on its own thread because it is expected to block while the poll is inside
    // blocking_test.
    plat::Thread remover([&] {
        removal = dev_remove_device(keyboard(2));
        device.removed = true;
    });
    while (dev_is_registered(keyboard(2))) std::this_thread::yield();
    // The remover must still be blocked, because the poll has not left the device's test.
    EXPECT_FALSE(remover.finished()) << "returned while the poll was inside the device's test";
    device.release.set();
    remover.join();
    EXPECT_EQ(removal, NO_ERROR);
    // The test released the poll only before removal returned, so the context was never used after
    // it.
    EXPECT_FALSE(device.used_after_removal);
    EXPECT_EQ(reader.get(), DEV_NOTHING_FOUND) << "data of a removed device is no device's";
    EXPECT_EQ(dev_close_cntrl(), NO_ERROR);
    sio_install_device_test();
}

}  // namespace
