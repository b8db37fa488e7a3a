// The instrument tier installs the upcalls that the CAN start-up needs, at
// run time and once, in a program linked against the library archive.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "can/can_family.h"
#include "errors/err_codes.h"
#include "instrument/upcall_install.h"
#include "light/can_agc.h"
#include "support/test_support.h"
#include "tests/can/node_ops_fixture.h"
#include "util/upcalls.h"

namespace {

using testing_support::CaptureMessages;

using InstrumentUpcalls = CanNodeFixture;

// The CAN family start-up of a Vega (an ND-wheel system) asks for the
// automatic light mode through the light-mode upcall, which the install
// function connects to the light-level control (ac_llc_mode). The install
// function runs from several threads at once and is harmless to repeat.
// With live viewing off the automatic light control only notes the mode, so
// the start-up succeeds and the channel is in the automatic mode.
TEST_F(InstrumentUpcalls, CanStartUpReachesTheLightLevelControl) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back(install_instrument_upcalls);
    for (std::thread& t : threads) t.join();
    install_instrument_upcalls();

    instrument(32);
    si_->llcTarget = 140;
    CaptureMessages messages;
    const int32_t err = can_vega_on(si_.get(), &info_);
    EXPECT_EQ(err, NO_ERROR) << messages.text();
    EXPECT_EQ(messages.text().find("upcall_light_mode: not installed"), std::string::npos) << messages.text();
    EXPECT_EQ(si_->light.channel[0].llcMode, 1);
    EXPECT_EQ(si_->light.channel[0].llcLevel, 140) << "the automatic modes keep the target";
    EXPECT_FALSE(can_agc_running()) << "live viewing is off";

    // Mode 0 stops it and reaches the wheel's level read.
    EXPECT_EQ(upcall_light_mode(si_.get(), 0), NO_ERROR);
    EXPECT_EQ(si_->light.channel[0].llcMode, 0);
}

// Installed at run time, the entry is what the start-up reaches.
int32_t g_mode = -1;
int32_t light_mode(SystemInfo*, int32_t mode) {
    g_mode = mode;
    return NO_ERROR;
}

TEST_F(InstrumentUpcalls, AnInstalledLightModeIsReached) {
    upcall_install_light_mode(light_mode);
    instrument(32);
    EXPECT_EQ(can_vega_on(si_.get(), &info_), NO_ERROR);
    EXPECT_EQ(g_mode, 1);
    upcall_install_light_mode(nullptr);
}

}  // namespace
