// The CAN event queues end to end: the bridge simulator, loaded by dlopen,
// delivers PDOs and emergencies from its own thread to the library's
// handlers; the tests poll and take the events as an application does.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "calibration/system_info.h"
#include "can/can_bridges.h"
#include "can/can_dll.h"
#include "can/can_events.h"
#include "can/can_ndw_status.h"
#include "can/can_pdo_cobids.h"
#include "can/can_pdo_decode.h"
#include "errors/err_codes.h"
#include "platform/clock.h"
#include "platform/named_objects.h"
#include "support/test_support.h"
#include "tests/can/can_sim_client.h"
#include "util/dev_table.h"

namespace {

// Every test connects to this one bridge, and BridgeListIsCutAtWhatWasOffered reads both addresses
// back from the list.
constexpr std::array<uint8_t, 4> kBridgeIp{192, 168, 7, 21};
constexpr std::array<uint8_t, 6> kBridgeMac{0x00, 0x50, 0xC2, 0x11, 0x22, 0x33};

// Empties the instrument queue in arrival order and keeps only the codes; it returns an empty
// vector when nothing is queued. drain() calls it just to discard.
std::vector<int32_t> take_instrument_codes() {
    std::vector<int32_t> codes;
    InstrumentEventRecord r;
    while (can_take_instrument_event(&r)) codes.push_back(r.code);
    return codes;
}

class CanEvents : public ::testing::Test {
protected:
    // The simulator is reset before the bridge is added, so each test starts with exactly this one
    // bridge. Board type 8 is the one that registers PDOs; NoPdosForAnInstrumentNotOnCan uses 3 to
    // get none. Draining and resetting zoom tracking keep earlier tests' events and zoom state
    // out.
    void SetUp() override {
        ASSERT_TRUE(sim_.ready()) << sim_.lib().error().text;
        sim_.reset();
        sim_.add_bridge(kBridgeIp, kBridgeMac);
        dll_ = can_dll();
        ASSERT_NE(dll_, nullptr);
        ASSERT_EQ(dll_->CAN_Connect(can_ip_to_word(kBridgeIp.data())), CAN_STATUS_OK);
        si_ = std::make_unique<SystemInfo>();
        si_->instrBdType = 8;
        drain();
        can_reset_zoom_tracking();
    }

    // Unregistering makes the next test's registration start from no handlers, and draining
    // discards anything delivered in the meantime.
    void TearDown() override {
        can_register_events(si_.get(), 0);
        drain();
    }

    // Empties every queue, decoding nothing.
    void drain() {
        // Waiting for the simulator first means no delivery still in flight lands after the queues
        // have been emptied.
        sim_.wait_idle();
        can_process_events(nullptr);
        // Discards the emergency records; the body is empty on purpose.
        CanEventRecord e;
        while (can_take_can_event(&e)) {
        }
        take_instrument_codes();
    }

    // The type must be set before registering, because the PDO set depends on it. For example,
    // type 23 registers 0x1C0, 0x1C8, 0x1C9, 0x2C0 and 0x2C4.
    void switch_on(int32_t systemType) {
        si_->systemType = systemType;
        ASSERT_EQ(can_register_events(si_.get(), 1), NO_ERROR);
    }

    // A brush-motor instrument: its node-63 product and turret and zoom kinds.
    void use_brush_motor(int32_t product, int32_t turret, int32_t zoom) {
        // info_ is reset before the product is set. si_ points at the fixture member, so the
        // pointer stays valid for the whole test.
        can_info_init(info_);
        info_.brushMotorProductId = product;
        si_->canInfo = &info_;
        si_->turret = turret;
        si_->zoom = zoom;
    }

    // Delivers the PDOs, polls, and returns the codes produced.
    std::vector<int32_t> deliver(const std::vector<CAN_PdoRecord>& pdos) {
        // Polling only after wait_idle ensures the simulator thread has queued every PDO;
        // otherwise the poll could run too early and miss some.
        sim_.inject_pdos(pdos);
        sim_.wait_idle();
        can_process_events(si_.get());
        return take_instrument_codes();
    }

    CanSim sim_;
    const CanDll* dll_ = nullptr;
    std::unique_ptr<SystemInfo> si_;
    CanInfo info_{};
};

// Registration installs three handlers and logs CAN_RegisterEvents before the first
// CAN_RegisterPDO. Unregistering reverses the order: it clears the handlers, then the PDOs.
TEST_F(CanEvents, RegistrationInstallsHandlersAndTheFamilyPdos) {
    switch_on(23);
    EXPECT_EQ(sim_.handlers(), 3);
    EXPECT_EQ(sim_.registered_pdos(), (std::vector<uint32_t>{0x1C0, 0x1C8, 0x1C9, 0x2C0, 0x2C4}));
    EXPECT_NE(sim_.log().find("CAN_RegisterEvents(handler, handler)\nCAN_RegisterPDO(0x1C0)\n"), std::string::npos);

    ASSERT_EQ(can_register_events(si_.get(), 0), NO_ERROR);
    EXPECT_EQ(sim_.handlers(), 0);
    EXPECT_TRUE(sim_.registered_pdos().empty());
    EXPECT_NE(sim_.log().find("CAN_RegisterEvents(null, null)\nCAN_UnregisterPDOs()\n"), std::string::npos);
}

// A D5 product with turret 2 and zoom 2 registers just the turret and zoom PDOs, 0x1BF and 0x2BF,
// which the family cases below feed.
TEST_F(CanEvents, BrushMotorFamilyRegistersByTurretAndZoom) {
    use_brush_motor(CAN_BRMOTOR_PRODUCT_D5, 2, 2);
    switch_on(11);
    EXPECT_EQ(sim_.registered_pdos(), (std::vector<uint32_t>{0x1BF, 0x2BF}));
}

// Handlers are installed whatever the board, but PDOs are registered only for board types on CAN.
TEST_F(CanEvents, NoPdosForAnInstrumentNotOnCan) {
    si_->instrBdType = 3;
    switch_on(23);
    EXPECT_EQ(sim_.handlers(), 3);
    EXPECT_TRUE(sim_.registered_pdos().empty());
}

// Statuses are mapped: timeout (-3) becomes ERR_CAN_TIMEOUT and TCP error (-4) becomes
// ERR_CAN_TCP_TRANSMISSION_ERROR. A failed CAN_RegisterEvents leaves no PDOs registered.
TEST_F(CanEvents, RegistrationFailuresReturnTheMappedStatus) {
    testing_support::CaptureMessages messages;
    si_->systemType = 23;
    sim_.fail("CAN_RegisterEvents", CAN_STATUS_TIMEOUT);
    EXPECT_EQ(can_register_events(si_.get(), 1), ERR_CAN_TIMEOUT);
    EXPECT_EQ(messages.text(), "can_register_events canErr = -3\n");
    EXPECT_TRUE(sim_.registered_pdos().empty());

    messages.clear();
    // This registration succeeds, so the failure injected above does not persist.
    ASSERT_EQ(can_register_events(si_.get(), 1), NO_ERROR);
    sim_.fail("CAN_UnregisterPDOs", CAN_STATUS_TCP_ERROR);
    EXPECT_EQ(can_register_events(si_.get(), 0), ERR_CAN_TCP_TRANSMISSION_ERROR);
    EXPECT_EQ(messages.text(), "can_register_events canErr = -4\n");

    messages.clear();
    sim_.fail("CAN_UnregisterPDOs", 7);
    // can_events_free_resources returns nothing, so the status 7 is visible only in its message.
    can_events_free_resources();
    EXPECT_EQ(messages.text(), "can_events_free_resources canErr = 7\n");
}

TEST_F(CanEvents, LocksLiveForTheProcess) {
    // The three named events exist and are set (released) after creation. After a registration and
    // free_resources, creating them again yields the same handles, so free_resources leaves them
    // alive.
    ASSERT_EQ(CanCreateSyncObjects(), NO_ERROR);
    const char* names[] = {"KelmCanEventMutex", "KelmPdoQueueMutex", "KelmEmcyQueueMutex"};
    std::vector<plat::EventHandle> before;
    for (const char* name : names) {
        before.push_back(plat::open_named_event(name));
        ASSERT_TRUE(before.back()) << name;
        EXPECT_TRUE(before.back()->is_set()) << name;  // released
    }
    switch_on(23);
    can_events_free_resources();
    ASSERT_EQ(CanCreateSyncObjects(), NO_ERROR);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(plat::open_named_event(names[i]), before[i]);
}

TEST_F(CanEvents, EmptyPollReturnsFalseAndReleasesTheLocks) {
    switch_on(23);
    // Even a poll that finds nothing must leave all three named locks set on return.
    EXPECT_FALSE(can_process_events(si_.get()));
    for (const char* name : {"KelmCanEventMutex", "KelmPdoQueueMutex", "KelmEmcyQueueMutex"}) {
        EXPECT_TRUE(plat::open_named_event(name)->is_set()) << name;
    }
}

struct FamilyCase {
    const char* name;
    int32_t systemType;
    std::vector<CAN_PdoRecord> pdos;
    std::vector<int32_t> codes;
};

TEST_F(CanEvents, EveryFamilyDecodesItsPdosIntoInstrumentEvents) {
    use_brush_motor(CAN_BRMOTOR_PRODUCT_D5, 2, 2);
    // In Algol zoom, byte 0x08 then two 0x00 readings give 12, 4 and 3, as in
    // ZoomSequenceWithTheByteUnchanged. In Castor turret, two identical 0x5A PDOs give the single
    // code 14. Vega's eight PDOs produce six codes. Hadar and Gacrux produce none.
    const FamilyCase cases[] = {
        {"Algol zoom", 11, {make_pdo(0x2BF, {0x08, 2}), make_pdo(0x2BF, {0x00, 2}), make_pdo(0x2BF, {0x00, 2})},
         {12, 4, 3}},
        {"Castor turret", 22, {make_pdo(0x1BF, {0x5A}), make_pdo(0x1BF, {0x5A})}, {14}},
        {"Vega", 23,
         {make_pdo(0x1C8, {1}), make_pdo(0x1C9, {2}), make_pdo(0x1C8, {3}), make_pdo(0x1C8, {4}),
          make_pdo(0x2C4, {0, 0, 1}), make_pdo(0x2C4, {0, 0, 2}), make_pdo(0x1C0, {0}), make_pdo(0x2C0, {0x18})},
         {5, 8, 9, 6, 7, 13}},
        {"Mirfak", 25, {make_pdo(0x1C8, {1}), make_pdo(0x2C4, {0x02, 0, 1}), make_pdo(0x2C4, {0, 0, 2})}, {5, 7}},
        {"Pollux", 26, {make_pdo(0x1C9, {3}), make_pdo(0x2C0, {0})}, {9}},
        {"Hadar", 28, {make_pdo(0x2BF, {0x08, 2})}, {}},
        {"Gacrux", 34, {make_pdo(0x1BF, {0x33})}, {}},
    };
    for (const FamilyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case registers for its own type; the unregister at the end of the loop makes the
        // next case start from none.
        switch_on(c.systemType);
        // Hadar and Gacrux register nothing; their PDOs arrive through the
        // motion library's pass-through instead.
        if (sim_.registered_pdos().empty()) {
            // Each PDO is passed through with word 0 and its own data, then one poll decodes them
            // all.
            for (const CAN_PdoRecord& p : c.pdos) mc_pdo_pass_through(p.cobId, 0, p.data);
            can_process_events(si_.get());
            EXPECT_EQ(take_instrument_codes(), c.codes);
        } else {
            EXPECT_EQ(deliver(c.pdos), c.codes);
        }
        ASSERT_EQ(can_register_events(si_.get(), 0), NO_ERROR);
    }
}

TEST_F(CanEvents, InstrumentEventsCarryThePdoTheyCameFrom) {
    switch_on(23);
    // The full 8 data bytes are set so the byte-wise comparison below covers the whole record.
    const CAN_PdoRecord pdo = make_pdo(0x1C9, {2, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7});
    sim_.inject_pdos({pdo});
    sim_.wait_idle();
    EXPECT_TRUE(can_process_events(si_.get()));
    InstrumentEventRecord r;
    ASSERT_TRUE(can_take_instrument_event(&r));
    EXPECT_EQ(r.code, CAN_EV_WAND_2);
    EXPECT_EQ(std::memcmp(&r.pdo, &pdo, sizeof pdo), 0);
    EXPECT_FALSE(can_take_instrument_event(&r));
    // The queue is empty again, so a second poll returns false.
    EXPECT_FALSE(can_process_events(si_.get()));
}

TEST_F(CanEvents, ZoomSequenceWithTheByteUnchanged) {
    use_brush_motor(CAN_BRMOTOR_PRODUCT_D7, 0, 1);
    switch_on(13);
    can_note_first_zoom_position(5);  // raw 2 maps to 5
    EXPECT_EQ(can_last_zoom_position(), 5);
    // First byte 0x08 yields code 12 and MOVING. The first 0x00 yields SETTLING with no code, and
    // the second 0x00 yields IDLE and code 3, so stopping takes two still readings.
    EXPECT_EQ(deliver({make_pdo(0x2BF, {0x08, 2})}), std::vector<int32_t>{12});
    EXPECT_EQ(can_zoom_state(), CAN_ZOOM_MOVING);
    EXPECT_EQ(deliver({make_pdo(0x2BF, {0x00, 2})}), std::vector<int32_t>{});
    EXPECT_EQ(can_zoom_state(), CAN_ZOOM_SETTLING);
    EXPECT_EQ(deliver({make_pdo(0x2BF, {0x00, 2})}), std::vector<int32_t>{3});
    EXPECT_EQ(can_zoom_state(), CAN_ZOOM_IDLE);
    // Raw values beyond the table leave the position alone.
    EXPECT_EQ(deliver({make_pdo(0x2BF, {0x00, 9}), make_pdo(0x2BF, {0x00, 2})}), std::vector<int32_t>{});
    EXPECT_EQ(can_last_zoom_position(), 5);
    // The first position after the reset is reported.
    can_reset_zoom_tracking();
    can_note_first_zoom_position(6);
    EXPECT_EQ(can_last_zoom_position(), 6);
    // Raw 2 maps to 5, which differs from the noted 6, so code 4 appears here but not in the
    // sequence above, where 5 was already noted.
    EXPECT_EQ(deliver({make_pdo(0x2BF, {0x00, 2})}), std::vector<int32_t>{4});
}

TEST_F(CanEvents, NdWheelStatusAndTheStoppedEvent) {
    switch_on(30);
    // A manual-reset event stays set until reset; it is reset here and the wheel is marked stopped
    // so only a transition in this test can set it.
    plat::EventHandle stopped =
        plat::create_named_event(kCanNdwStoppedEventName, plat::Event::Reset::manual, false);
    ASSERT_TRUE(stopped);
    stopped->reset();
    can_ndw_set_moving(0);

    // Status 0x0A splits into home bits 0x08 and moving bits 0x02. No instrument code results, and
    // while moving is nonzero the event stays clear.
    EXPECT_EQ(deliver({make_pdo(0x2C0, {0x0A})}), std::vector<int32_t>{});
    EXPECT_EQ(can_ndw_home_status(), 0x08);
    EXPECT_EQ(can_ndw_moving(), 0x02);
    EXPECT_FALSE(stopped->is_set());

    // Moving drops to 0, which is the moving-to-stopped transition that sets the event.
    deliver({make_pdo(0x2C0, {0x00})});
    EXPECT_EQ(can_ndw_home_status(), 0);
    EXPECT_EQ(can_ndw_moving(), 0);
    EXPECT_TRUE(stopped->is_set());

    // Stopped to stopped: no new signal.
    stopped->reset();
    // 0x10 carries home bits only, so moving stays 0 and no new signal is raised.
    deliver({make_pdo(0x2C0, {0x10})});
    EXPECT_EQ(can_ndw_home_status(), 0x10);
    EXPECT_FALSE(stopped->is_set());
}

TEST_F(CanEvents, EmergenciesKeepTheirExactLayout) {
    switch_on(23);
    const std::array<uint8_t, CAN_EMCY_BLOCK_SIZE> block{0x10, 0x32, 0x00, 0x00, 0x81, 1, 2, 3, 4, 5, 0xEE, 0xFF};
    // One emergency arrives through the simulator with words 0x40 and -7, a 12-byte block and last
    // byte 0x3F. A second then comes through the motion pass-through.
    sim_.inject_emcy(0x40, -7, block, 0x3F);
    sim_.wait_idle();
    mc_emcy_pass_through(0x41, 9, 0x00003210, 0x81, std::array<uint8_t, 5>{1, 2, 3, 4, 5}.data(), 0x40);
    EXPECT_TRUE(can_process_events(si_.get()));

    CanEventRecord e;
    ASSERT_TRUE(can_take_can_event(&e));
    uint8_t bytes[sizeof e];
    std::memcpy(bytes, &e, sizeof e);
    // Offsets 0 to 3 hold the kind (2), 4 to 7 hold 0x40, and 8 to 11 hold -7 as 0xFFFFFFF9, all
    // little-endian as the bytes show. Offsets 12 to 23 hold the 12-byte block unchanged, and
    // offset 24 holds 0x3F.
    const uint8_t expected[28] = {2, 0, 0, 0,  0x40, 0, 0, 0,  0xF9, 0xFF, 0xFF, 0xFF, 0x10, 0x32,
                                  0, 0, 0x81, 1, 2, 3, 4, 5, 0xEE, 0xFF, 0x3F, 0, 0, 0};
    for (size_t i = 0; i < sizeof expected; ++i) {
        if (i == 25 || i == 26 || i == 27) continue;  // upper bytes of the last word carry nothing
        EXPECT_EQ(bytes[i], expected[i]) << "offset " << i;
    }

    ASSERT_TRUE(can_take_can_event(&e));
    // The pass-through record keeps its fields separately: 0x00003210 comes back as 0x3210, and
    // only the low byte of last is defined.
    EXPECT_EQ(e.kind, CAN_EVENT_EMERGENCY);
    EXPECT_EQ(e.emcy.word1, 0x41);
    EXPECT_EQ(e.emcy.word2, 9);
    EXPECT_EQ(e.emcy.errorCode, 0x3210u);
    EXPECT_EQ(e.emcy.errorRegister, 0x81);
    EXPECT_EQ(std::memcmp(e.emcy.manufacturer, "\1\2\3\4\5", 5), 0);
    EXPECT_EQ(e.emcy.last & 0xFF, 0x40u);
    // Exactly two records were queued, one per source.
    EXPECT_FALSE(can_take_can_event(&e));
}

TEST_F(CanEvents, PdoPassThroughCarriesItsWord) {
    // No registration happens here: pass-through PDOs are queued and decoded by system type alone.
    // word1 stays 0 and word2 carries the value given.
    si_->systemType = 23;
    const uint8_t data[8] = {1, 9, 8, 7, 6, 5, 4, 3};
    mc_pdo_pass_through(0x1C8, 0xCAFE, data);
    EXPECT_TRUE(can_process_events(si_.get()));
    InstrumentEventRecord r;
    ASSERT_TRUE(can_take_instrument_event(&r));
    EXPECT_EQ(r.code, CAN_EV_WAND_1);
    EXPECT_EQ(r.pdo.cobId, 0x1C8u);
    EXPECT_EQ(r.pdo.word1, 0u);
    EXPECT_EQ(r.pdo.word2, 0xCAFEu);
    EXPECT_EQ(std::memcmp(r.pdo.data, data, 8), 0);
}

TEST_F(CanEvents, OverrunWithoutPdosQueuesNothing) {
    switch_on(23);
    testing_support::CaptureMessages messages;
    // The trailing 1 flags an overrun. With no PDOs listed it is only reported, and CAN_GetPDO is
    // never called.
    sim_.inject_pdos({}, 1);
    sim_.wait_idle();
    EXPECT_EQ(messages.text(), "ReceivePdo overrun.\n");
    EXPECT_FALSE(can_process_events(si_.get()));
    EXPECT_EQ(sim_.log().find("CAN_GetPDO"), std::string::npos);
}

TEST_F(CanEvents, OverrunWithPdosStillTakesThem) {
    switch_on(23);
    testing_support::CaptureMessages messages;
    // An overrun that still comes with PDOs loses none of them: data 1 and 2 give codes 5 and 8.
    sim_.inject_pdos({make_pdo(0x1C8, {1}), make_pdo(0x1C8, {2})}, 1);
    sim_.wait_idle();
    EXPECT_EQ(messages.text(), "ReceivePdo overrun.\n");
    can_process_events(si_.get());
    EXPECT_EQ(take_instrument_codes(), (std::vector<int32_t>{5, 8}));
}

TEST_F(CanEvents, FailedGetPdoInABatchSkipsOnlyThatOne) {
    switch_on(23);
    testing_support::CaptureMessages messages;
    // Only the second CAN_GetPDO (index 1) fails. Data 1 and 3 still decode to 5 and 9, so one
    // failed fetch does not stop the batch.
    ASSERT_EQ(sim_.fail_later("CAN_GetPDO", 1, CAN_STATUS_TCP_ERROR), 0);
    EXPECT_EQ(deliver({make_pdo(0x1C8, {1}), make_pdo(0x1C8, {2}), make_pdo(0x1C8, {3})}),
              (std::vector<int32_t>{5, 9}));
    EXPECT_EQ(messages.text(), "ReceivePdoHandler canErr = -4\n");
}

TEST_F(CanEvents, UnregisteredPdosNeverArrive) {
    // Type 26 does not register 0x1C0, so only the 0x1C8 PDO arrives and yields code 5.
    switch_on(26);
    EXPECT_EQ(deliver({make_pdo(0x1C0, {0}), make_pdo(0x1C8, {1})}), std::vector<int32_t>{5});
}

TEST_F(CanEvents, DeviceTableWakesOnTypeCan) {
    switch_on(23);
    // A non-blocking read finds nothing before any PDO. The blocking read on the waiter thread
    // returns once the injected PDO arrives, and code 5 is queued without an explicit poll here.
    ASSERT_EQ(dev_init_cntrl(true), NO_ERROR);
    ASSERT_EQ(dev_add_device(DEV_TYPE_CAN, CAN_EVENT_DEVICE_HANDLE, si_.get()), NO_ERROR);
    dev_info_t found{};
    EXPECT_EQ(dev_data_read(DEV_TYPE_CAN, &found, false), DEV_NOTHING_FOUND);

    std::atomic<int32_t> type{0};
    std::thread waiter([&] { type = dev_data_read(DEV_TYPE_CAN, &found, true); });
    sim_.inject_pdos({make_pdo(0x1C9, {1})});
    waiter.join();
    EXPECT_EQ(type.load(), DEV_TYPE_CAN);
    EXPECT_EQ(found.handle, CAN_EVENT_DEVICE_HANDLE);
    EXPECT_EQ(found.context, si_.get());
    EXPECT_EQ(take_instrument_codes(), std::vector<int32_t>{5});

    EXPECT_EQ(dev_remove_device(CAN_EVENT_DEVICE_HANDLE), NO_ERROR);
    dev_close_cntrl();
}

// An atomic global, because the handler is a bare function pointer with no context and it is
// written from the simulator's thread.
std::atomic<std::thread::id> g_handler_thread;
void record_handler_thread(int32_t, int32_t) { g_handler_thread.store(std::this_thread::get_id()); }

// On the shared virtual clock a thread of the simulator would not take part
// in the time: inline, the handlers run on the test's thread before the
// injection returns, never under the simulator's lock.
TEST_F(CanEvents, InlineDeliveryRunsTheHandlersOnTheInjectingThread) {
    // Every thread using the shared virtual clock has to take part in it. Inline delivery
    // therefore keeps the handlers on this participating thread.
    plat::VirtualClock clock(plat::VirtualClock::Mode::shared);
    plat::ScopedClock use(clock);
    plat::ClockParticipant me;
    sim_.inline_delivery(true);
    switch_on(23);
    sim_.inject_pdos({make_pdo(0x1C9, {1})});
    EXPECT_TRUE(can_process_events(si_.get()));  // delivered already
    EXPECT_EQ(take_instrument_codes(), std::vector<int32_t>{5});

    // Registering the recorder directly through the library replaces the handlers, and even an
    // empty injection calls it.
    ASSERT_EQ(dll_->CAN_RegisterEvents(record_handler_thread, nullptr), CAN_STATUS_OK);
    sim_.inject_pdos({});
    EXPECT_EQ(g_handler_thread.load(), std::this_thread::get_id());
    sim_.inline_delivery(false);
    // The stored id is cleared so the checks below can only pass if the threaded delivery really
    // ran the handler.
    g_handler_thread.store(std::thread::id());
    sim_.inject_pdos({});
    sim_.wait_idle();
    // The handler ran, but not on this thread, once inline delivery is off.
    EXPECT_NE(g_handler_thread.load(), std::this_thread::get_id());
    EXPECT_NE(g_handler_thread.load(), std::thread::id());
}

TEST_F(CanEvents, BridgeListIsCutAtWhatWasOffered) {
    CanBridgeList list{};
    // Only the single bridge from SetUp is listed.
    EXPECT_EQ(can_enumerate_bridges(list), 1);
    EXPECT_EQ(std::memcmp(list[0].mac, kBridgeMac.data(), 6), 0);
    EXPECT_EQ(std::memcmp(list[0].ip, kBridgeIp.data(), 4), 0);
    // A library that claims more than it was offered.
    ASSERT_TRUE(sim_.preset("bridges_reported", "200"));
    EXPECT_EQ(can_enumerate_bridges(list), CAN_MAX_BRIDGES);
    sim_.fail("CAN_EnumerateBridges", -1);
    EXPECT_EQ(can_enumerate_bridges(list), -1);
}

TEST_F(CanEvents, ProducersOnOtherThreadsMeetThePoll) {
    si_->systemType = 23;
    constexpr int kEach = 200;
    std::atomic<bool> done{false};
    // done is set only after all of the motion thread's pushes. The emergency thread is not
    // awaited by the loop, so a final take after both joins collects what is left.
    std::thread motion([&] {
        const uint8_t data[8] = {1};
        for (int i = 0; i < kEach; ++i) mc_pdo_pass_through(0x1C8, 0, data);
        done = true;
    });
    std::thread emcy([&] {
        const uint8_t manufacturer[5] = {};
        for (int i = 0; i < kEach; ++i) mc_emcy_pass_through(i, 0, 0x1000, 1, manufacturer, 0);
    });
    int instrument = 0;
    int emergencies = 0;
    auto take = [&] {
        can_process_events(si_.get());
        InstrumentEventRecord r;
        while (can_take_instrument_event(&r)) ++instrument;
        CanEventRecord e;
        while (can_take_can_event(&e)) EXPECT_EQ(e.emcy.word1, emergencies++);
    };
    while (!done) take();
    motion.join();
    emcy.join();
    take();
    EXPECT_EQ(instrument, kEach);
    EXPECT_EQ(emergencies, kEach);
}

}  // namespace
