// The device-control table's test of the motion controller, chosen by the
// backend kind when the controller is registered.
#include <gtest/gtest.h>

#include <atomic>

#include "errors/err_codes.h"
#include "fake_backend.h"
#include "motion/mc_backend.h"
#include "motion/mc_info.h"
#include "platform/event.h"
#include "util/dev_table.h"

namespace {

constexpr dev_handle_t kHandle = 777;

std::atomic<int32_t> g_library_events{0};
int32_t library_has_event(McInfo*) { return g_library_events.load(); }

class McDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(dev_init_cntrl(false), NO_ERROR);
        mc_install_device_test();
        info_ = mc_alloc_info();
        info_->handle = kHandle;
    }
    void TearDown() override {
        while (dev_is_registered(kHandle)) dev_remove_device(kHandle);
        mc_free_info(info_);
        fake_unregister();
        // The polling thread stops before the process ends, so it never
        // waits on a clock that static destruction has already taken away.
        dev_close_cntrl();
    }
    int32_t poll_once() {
        dev_info_t found{};
        return dev_data_read(DEV_TYPE_MOTION, &found, false);
    }
    // A single pass waits only 100 ms for the polling thread: on a busy
    // machine a pass can end before the thread reached the device, so a
    // device with data is polled until a pass finds it.
    int32_t poll_until_found() {
        int32_t result = DEV_NOTHING_FOUND;
        for (int attempt = 0; attempt < 200 && result == DEV_NOTHING_FOUND; ++attempt) result = poll_once();
        return result;
    }
    McInfo* info_ = nullptr;
};

TEST_F(McDeviceTest, PmacReportsItsDataEventOnce) {
    plat::Event event(plat::Event::Reset::manual, false);
    info_->kind = MC_KIND_PMAC;
    info_->dataEvent = &event;
    ASSERT_EQ(dev_add_device(DEV_TYPE_MOTION, kHandle, info_), NO_ERROR);
    EXPECT_EQ(poll_once(), DEV_NOTHING_FOUND);
    event.set();
    EXPECT_EQ(poll_until_found(), DEV_TYPE_MOTION);
    EXPECT_FALSE(event.is_set());  // the test consumed it
    EXPECT_EQ(poll_once(), DEV_NOTHING_FOUND);
}

TEST_F(McDeviceTest, WrapperLibraryAsksItsOwnTest) {
    info_->kind = MC_KIND_PXX;
    // A wrapper backend without a device-table test is refused.
    mc_register_backend(MC_KIND_PXX, &fake_ops(), nullptr);
    EXPECT_EQ(dev_add_device(DEV_TYPE_MOTION, kHandle, info_), ERR_MC_NOT_AVAIL);
    mc_register_backend(MC_KIND_PXX, &fake_ops(), library_has_event);
    ASSERT_EQ(dev_add_device(DEV_TYPE_MOTION, kHandle, info_), NO_ERROR);
    g_library_events = 0;
    EXPECT_EQ(poll_once(), DEV_NOTHING_FOUND);
    g_library_events = 1;
    EXPECT_EQ(poll_until_found(), DEV_TYPE_MOTION);
    g_library_events = 0;
}

TEST_F(McDeviceTest, OtherKindsAndNoRecordAreRefused) {
    info_->kind = MC_KIND_NONE;
    EXPECT_EQ(dev_add_device(DEV_TYPE_MOTION, kHandle, info_), ERR_MC_NOT_AVAIL);
    EXPECT_FALSE(dev_is_registered(kHandle));
    EXPECT_EQ(dev_add_device(DEV_TYPE_MOTION, kHandle, nullptr), ERR_INVALID_PARAM);
}

}  // namespace
