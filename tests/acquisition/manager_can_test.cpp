// The acquisition manager on a CAN instrument, against the grabber
// simulator and the CAN bridge simulator: the frame-rate codes on the
// bridge's digital output, the sync generator, the zoom diffuser's velocity
// and the illumination diode.
#include <atomic>
#include <cstring>
#include <vector>

#include "acquisition/frame_buffer.h"
#include "acquisition/manager/frame_grabber.h"
#include "can/can_dll.h"
#include "platform/event.h"
#include "tests/acquisition/manager_fixture.h"
#include "tests/can/node_ops_fixture.h"
#include "util/upcalls.h"

namespace {

using namespace acq_test;

// Modes by frame rate: 221.6, 130, 120, 121, 60, 125 and 59.82 per second.
constexpr const char* kRates =
    "device G 11\ncamera C 21\n"
    "mode r221 31\nDATA RATE = 221.6\nmode r130 32\nDATA RATE = 130\nmode r120 33\nDATA RATE = 120\n"
    "mode r121 34\nDATA RATE = 121.0\nmode r60 35\nDATA RATE = 60\nmode r125 36\nDATA RATE = 125.0\n"
    "mode r5982 37\nDATA RATE = 59.82\n";

class AcqCan : public CanNodeFixture {
protected:
    void SetUp() override {
        CanNodeFixture::SetUp();
        bench.set_up();
        bench.start_with(kRates);
    }
    void TearDown() override { bench.tear_down(); }

    // The CAN record takes over the acquisition started in slot 0.
    void take_over(int32_t systemType) {
        instrument(systemType);
        si_->acq = ManagerBench::fields_of(bench.si);
        si_->cameraType = 6;
        si_->instr.instrOn = 1;
        si_->can.hasZoomDiffuser = 1;
        kelm::acquisition::forget_zoom_velocity();
    }
    void select(int32_t mode) { ASSERT_EQ(pl_device_setup(si_.get(), 21, mode, true), NO_ERROR); }
    uint8_t digital_out() const { return static_cast<uint8_t>(sim_.value(CAN_NODE_ID_RAMP, 0x6200, 1)); }
    int count(const std::string& text, const std::string& part) const {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }

    ManagerBench bench;
};

TEST_F(AcqCan, RateCodesOnTheDigitalOutput) {
    take_over(23);
    si_->acq.rateCode = 37;  // R/4 = 9
    struct Case {
        int32_t camera;
        int32_t mode;
        int32_t result;
        int32_t written;  // -1: nothing
    };
    const Case cases[] = {
        {6, 31, NO_ERROR, 9 + 4}, {6, 32, NO_ERROR, 9},  {6, 33, NO_ERROR, 9 + 8},
        {6, 34, NO_ERROR, 9 + 8}, {6, 35, NO_ERROR, 9 + 12}, {6, 36, ERR_ACQ_INVALID_MODE, -1},
        {8, 37, NO_ERROR, 9 + 12}, {8, 33, ERR_ACQ_INVALID_MODE, -1}, {1, 33, NO_ERROR, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.camera) + " in mode " + std::to_string(c.mode));
        si_->cameraType = c.camera;
        select(c.mode);
        ASSERT_EQ(sim_.set_value(CAN_NODE_ID_RAMP, 0x6200, 1, 0xEE, 1), 0);
        CaptureMessages messages;
        EXPECT_EQ(pl_can_setup(si_.get()), c.result);
        EXPECT_EQ(digital_out(), c.written < 0 ? 0xEE : c.written);
        if (c.result != NO_ERROR) {
            EXPECT_TRUE(contains(messages.text(), " pl_can_setup: ERR_ACQ_INVALID_MODE\n")) << messages.text();
        }
    }
    // Camera 13 takes the rate code as its shutter.
    si_->cameraType = 13;
    bench.mark();
    EXPECT_EQ(pl_can_setup(si_.get()), NO_ERROR);
    EXPECT_EQ(bench.calls(), "AcqInputModeQuery(DATA RATE)\nAcqDeviceSet(MAN SHUTTER, 37.000000)\n");

    // Other boards are refused.
    si_->instrBdType = 1;
    CaptureMessages messages;
    EXPECT_EQ(pl_can_setup(si_.get()), ERR_WRONG_INSTR_BOARD);
    EXPECT_TRUE(contains(messages.text(), " pl_can_setup: ERR_WRONG_INSTR_BOARD\n"));
}

// The sync generator is written when the grab rate changed on a CAN
// instrument that is on; a bridge not connected is no failure.
TEST_F(AcqCan, SyncGeneratorOnlyWhenTheRateChanged) {
    take_over(23);
    const std::string write = "CAN_SDOWrite(127, 0x2030, 0, 4";
    select(35);
    clear_log();
    ASSERT_EQ(pl_update_sysinfo(si_.get(), false), NO_ERROR);
    EXPECT_EQ(count(log_since(), write), 1) << log_since();
    float written = 0;
    const std::vector<uint8_t> bytes = sim_.object(CAN_NODE_ID_RAMP, 0x2030, 0);
    ASSERT_EQ(bytes.size(), 4u);
    std::memcpy(&written, bytes.data(), 4);
    EXPECT_EQ(written, 60.0f);
    EXPECT_EQ(si_->acq.grabRate, 60);

    clear_log();
    ASSERT_EQ(pl_update_sysinfo(si_.get(), false), NO_ERROR);
    ASSERT_EQ(pl_update_sysinfo(si_.get(), true), NO_ERROR);
    EXPECT_EQ(count(log_since(), write), 0) << "unchanged";

    select(32);
    si_->instr.instrOn = 0;
    clear_log();
    ASSERT_EQ(pl_update_sysinfo(si_.get(), false), NO_ERROR);
    EXPECT_EQ(count(log_since(), write), 0) << "instrument off";
    EXPECT_EQ(si_->acq.grabRate, 130);

    si_->instr.instrOn = 1;
    select(33);
    si_->instrBdType = 1;
    clear_log();
    ASSERT_EQ(pl_update_sysinfo(si_.get(), false), NO_ERROR);
    EXPECT_EQ(count(log_since(), write), 0) << "not on CAN";
    si_->instrBdType = 8;

    select(31);
    ASSERT_EQ(can_dll()->CAN_Disconnect(), CAN_STATUS_OK);
    EXPECT_EQ(pl_update_sysinfo(si_.get(), false), NO_ERROR);
    EXPECT_EQ(si_->acq.grabRate, 221.6);
    connect();

    select(35);
    ASSERT_TRUE(sim_.fail("CAN_SDOWrite", CAN_STATUS_TIMEOUT));
    CaptureMessages messages;
    EXPECT_NE(pl_update_sysinfo(si_.get(), false), NO_ERROR);
    EXPECT_TRUE(contains(messages.text(), " pl_update_sysinfo: error writing sync gen rate: ")) << messages.text();
    EXPECT_EQ(si_->acq.grabRate, 221.6) << "kept until written";
}

// After a change, the zoom diffuser gets the velocity of the grab rate when
// it differs from the last one written; types 30 and 32 switch the
// illumination diode with the live camera, also when nothing changed.
TEST_F(AcqCan, ZoomVelocityAndIlluminationDiode) {
    take_over(30);
    const std::string zoom = "CAN_SDOWrite(70, ";
    clear_log();
    select(35);
    EXPECT_EQ(count(log_since(), zoom), 1) << log_since();
    EXPECT_EQ(digital_out() & 1, 1) << "primary camera live: diode off";

    clear_log();
    select(32);
    EXPECT_EQ(count(log_since(), zoom), 0) << "same velocity";
    si_->acq.modeRate[si_->acq.grabMode] = 20;
    select(33);
    EXPECT_EQ(count(log_since(), zoom), 1) << "velocity of the new grab rate";

    // Nothing changes: the diode follows the live camera all the same.
    si_->acq.livePrimary = 0;
    clear_log();
    select(33);
    EXPECT_EQ(count(log_since(), zoom), 0);
    EXPECT_EQ(digital_out() & 1, 0) << "secondary camera live: diode on";

    // Types without the diode leave it; the instrument off leaves both.
    take_over(23);
    si_->acq.livePrimary = 0;
    ASSERT_EQ(sim_.set_value(CAN_NODE_ID_RAMP, 0x6200, 1, 0x01, 1), 0);
    select(31);
    EXPECT_EQ(digital_out(), 0x01);
    si_->instr.instrOn = 0;
    si_->systemType = 32;
    clear_log();
    select(35);
    EXPECT_EQ(count(log_since(), "CAN_SDO"), 0) << log_since();
}

// Suspensions of the automatic light control, as the control would count them.
std::atomic<int32_t> g_suspended{0};
std::atomic<int32_t> g_resumed{0};
int32_t record_suspend(bool suspend) {
    ++(suspend ? g_suspended : g_resumed);
    return NO_ERROR;
}

// Live viewing on and off program different rates on the bridge's digital
// output, with the light control suspended; a copy that times out reads the
// bridge configuration again, and a copy that does not leaves it.
TEST_F(AcqCan, LiveViewingAndTheBridgeAfterATimeOut) {
    take_over(23);
    si_->acq.rateCode = 37;  // R/4 = 9
    si_->acq.liveMode = 0;   // 221.6 per second
    si_->acq.grabMode = 2;   // 120 per second
    upcall_install_agc_control(nullptr, record_suspend);
    g_suspended = g_resumed = 0;
    CaptureMessages quiet;
    ASSERT_EQ(pl_set_live(si_.get(), true), NO_ERROR) << quiet.text();
    EXPECT_EQ(digital_out(), 9 + 4);
    EXPECT_EQ(si_->acq.grabbing, 1);
    ASSERT_EQ(pl_set_live(si_.get(), false), NO_ERROR) << quiet.text();
    EXPECT_EQ(digital_out(), 9 + 8);
    EXPECT_EQ(g_suspended, 2);
    EXPECT_EQ(g_resumed, 2);
    upcall_install_agc_control(nullptr, nullptr);

    ASSERT_EQ(pl_grab_frames(si_.get(), 1, 0), NO_ERROR);
    frame_buffer store;
    fb_init(&store);
    const matrix_window window{0, 0, 8, 8};
    ASSERT_EQ(fb_alloc(&store, &window, 1, 2, 12), NO_ERROR);
    clear_log();
    ASSERT_EQ(pl_copy_fb(si_.get(), &store), NO_ERROR);
    EXPECT_EQ(count(log_since(), "CAN_GetBridgeConfiguration"), 0);
    ASSERT_TRUE(bench.pxacq.preset("grab_ready_after", "-1"));
    ASSERT_EQ(pl_grab_frames(si_.get(), 1, 0), NO_ERROR);
    for (const bool event : {true, false}) {
        clear_log();
        EXPECT_EQ(event ? pl_copy_fb(si_.get(), &store) : pl_copy_frame(si_.get(), &store, -1, 0), ERR_ACQ_TIMEOUT);
        EXPECT_EQ(count(log_since(), "CAN_GetBridgeConfiguration()"), 1) << log_since();
    }
    // Its failure does not change the copy's result.
    ASSERT_TRUE(sim_.fail("CAN_GetBridgeConfiguration", CAN_STATUS_TIMEOUT));
    EXPECT_EQ(pl_copy_fb(si_.get(), &store), ERR_ACQ_TIMEOUT);
    EXPECT_TRUE(acq_copy_event()->is_set());
    fb_free(&store);
}

// The front operations' trigger: the bridge's frame-grabber trigger in two
// bytes (firmware after 1.11) or one, left alone with PIFOC types 1 and 2.
TEST_F(AcqCan, FrontTriggerOnTheBridge) {
    take_over(23);
    struct Case {
        const char* name;
        uint16_t minor;
        int32_t pifocType;
        int32_t mode;
        std::vector<uint8_t> trigger;  // 0x2010:5 afterwards
        const char* grabber;
    };
    const Case cases[] = {
        {"free running, newer firmware", 12, 0, 0, {1, 0}, "AcqDeviceSet(TRIGGER MODE, 1.000000)\n"},
        {"free running, older firmware", 11, 0, 2, {1}, "AcqDeviceSet(TRIGGER MODE, 1.000000)\n"},
        {"triggered, newer firmware", 12, 0, 1, {0, 0}, "AcqDeviceSet(TRIGGER MODE, 2.000000)\n"},
        {"triggered, older firmware", 11, 0, 1, {0}, "AcqDeviceSet(TRIGGER MODE, 2.000000)\n"},
        {"PIFOC type 1", 12, 1, 0, {0x77, 0x77}, "AcqDeviceSet(TRIGGER MODE, 1.000000)\n"},
        {"PIFOC type 2", 12, 2, 0, {0x77, 0x77}, "AcqDeviceSet(TRIGGER MODE, 1.000000)\n"},
        {"PIFOC type 3", 12, 3, 0, {1, 0}, "AcqDeviceSet(TRIGGER MODE, 1.000000)\n"},
        {"PIFOC type 1, triggered", 12, 1, 1, {0, 0}, "AcqDeviceSet(TRIGGER MODE, 2.000000)\n"},
    };
    PifocInfo pifoc{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info_.firmwareMinor = c.minor;
        pifoc.type = c.pifocType;
        si_->pifocInfo = c.pifocType != 0 ? &pifoc : nullptr;
        ASSERT_EQ(sim_.set_value(CAN_NODE_ID_RAMP, 0x2010, 5, 0x7777, 2), 0);
        bench.mark();
        EXPECT_EQ(fg_set_trigger(si_.get(), c.mode), NO_ERROR);
        EXPECT_EQ(sim_.object(CAN_NODE_ID_RAMP, 0x2010, 5), c.trigger);
        EXPECT_EQ(bench.calls(), c.grabber);
    }
    si_->pifocInfo = nullptr;
}

int32_t no_stop() { return NO_ERROR; }
int32_t refuse_suspend(bool) { return ERR_CAN_BRIDGE_ERROR; }

// The light control is suspended around a mode change only on the listed
// system types whose focus ND-wheel node is present.
TEST_F(AcqCan, FrontSelectModeSuspendsTheLightControl) {
    struct Case {
        int32_t systemType;
        uint8_t node;
        int32_t suspended;
    };
    const Case cases[] = {{23, 1, 1}, {23, 0, 0}, {33, 1, 1}, {22, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "system " << c.systemType << ", node " << int{c.node});
        take_over(c.systemType);
        si_->can.hasFocusNdw = c.node;
        g_suspended = g_resumed = 0;
        upcall_install_agc_control(no_stop, record_suspend);
        EXPECT_EQ(fg_select_mode(si_.get(), false), NO_ERROR);
        EXPECT_EQ(g_suspended.load(), c.suspended);
        EXPECT_EQ(g_resumed.load(), c.suspended);
        upcall_install_agc_control(no_stop, refuse_suspend);
        bench.mark();
        EXPECT_EQ(fg_select_mode(si_.get(), true), c.suspended != 0 ? ERR_CAN_BRIDGE_ERROR : NO_ERROR);
        if (c.suspended != 0) {
            EXPECT_EQ(bench.calls(), "") << "refused before anything changed";
        }
        upcall_install_agc_control(nullptr, nullptr);
    }
}

}  // namespace
