// Live viewing, grabs and frame copies through the grabber simulator: the
// call log of live on and off, copies compared pixel by pixel with the
// simulator's pattern, time-outs, lost frames and the refusals.
#include "tests/acquisition/grab_fixture.h"

namespace {

using namespace acq_test;

using AcqLive = GrabFixture;

// Reads live on and off only from the simulator's call log. calls() returns the log since the last
// mark(), so each check sees just the calls of the step before it.
TEST_F(AcqLive, OnAndOffFromTheCallLog) {
    ASSERT_EQ(fields().openModeId, kLiveModeId);  // the start-up leaves the live mode open
    ASSERT_EQ(pl_set_live(si, true), NO_ERROR);
    EXPECT_FALSE(contains(calls(), "AcquireStop()")) << "nothing was running";
    // ends_with checks only the tail, so whatever was logged before the trigger mode is set does
    // not affect the check. Both scales are queried, then set to 1, before the start with count 0.
    EXPECT_TRUE(calls().ends_with("AcqDeviceSet(TRIGGER MODE, 1.000000)\n"
                                  "AcqInputModeQuery(X DATA SCALE)\nAcqInputModeQuery(Y DATA SCALE)\n"
                                  "AcqDeviceSet(X DATA SCALE, 1.000000)\nAcqDeviceSet(Y DATA SCALE, 1.000000)\n"
                                  "AcqDeviceSet(DATA SKIP, 1.000000)\nAcquireStart(command 2, count 0, argument 0)\n"))
        << calls();
    EXPECT_EQ(fields().grabbing, 1);

    // Off: the grab mode set up and opened, its skip, and display command 10 with 2.
    set([](AcqState& a) { a.grabSkip = 2; });
    mark();
    ASSERT_EQ(pl_set_live(si, false), NO_ERROR);
    // Going off stops twice, then closes the device before changing the input mode to 31, and
    // opens it again in that mode.
    EXPECT_TRUE(calls().starts_with("AcquireStop()\nAcquireStop()\nCloseDevice()\nSetCurrentInputMode(31)\n"))
        << calls();
    EXPECT_TRUE(contains(calls(), "OpenDevice()\n"));
    // grabSkip was set to 2 and DATA SKIP goes out as 3, so the grab path sends the skip plus 1;
    // the set-up tests send 5 for a skip of 4.
    EXPECT_TRUE(contains(calls(), "AcqDeviceSet(DATA SKIP, 3.000000)\n"));
    EXPECT_TRUE(calls().ends_with(display_log(10, {{48, 2}}))) << calls();
    EXPECT_EQ(fields().grabbing, 0);
    EXPECT_EQ(fields().openModeId, kGrabModeId);

    // On again: the live mode, a running acquisition stopped first.
    mark();
    ASSERT_EQ(pl_set_live(si, true), NO_ERROR);
    // Switching back to live closes the device before selecting mode 32; a further on while
    // already grabbing stops the running acquisition first.
    EXPECT_TRUE(calls().starts_with("AcquireStop()\nCloseDevice()\nSetCurrentInputMode(32)\n")) << calls();
    mark();
    ASSERT_EQ(pl_set_live(si, true), NO_ERROR);
    EXPECT_TRUE(calls().starts_with("AcquireStop()\n")) << "grabbing: stopped first";

    // The secondary camera when it is the live one.
    set([](AcqState& a) { a.livePrimary = 0; });
    mark();
    // With livePrimary at 0 the live start selects input device 22 and mode 33, and the open mode
    // field follows to 33.
    ASSERT_EQ(pl_set_live(si, true), NO_ERROR);
    EXPECT_TRUE(contains(calls(), "SetCurrentInputDevice(22)\nSetCurrentInputMode(33)\n")) << calls();
    EXPECT_EQ(fields().openModeId, 33);
}

TEST_F(AcqLive, GrabKeepsFieldsTheNextCommandDoesNotSet) {
    ASSERT_EQ(pl_set_live(si, false), NO_ERROR);
    mark();
    // Command 1 carries the grab's count 3 and argument 7. The following live start logs command 2
    // with the same count and argument, so those values stay set from one command to the next.
    ASSERT_EQ(pl_grab_frames(si, 3, 7), NO_ERROR);
    EXPECT_TRUE(calls().ends_with("AcqDeviceSet(DATA SKIP, 1.000000)\nAcquireStart(command 1, count 3, argument 7)\n"))
        << calls();
    mark();
    ASSERT_EQ(pl_set_live(si, true), NO_ERROR);
    EXPECT_TRUE(contains(calls(), "AcquireStart(command 2, count 3, argument 7)\n")) << "command 2 sets only itself";

    // No open device.
    set([](AcqState& a) { a.openModeId = 0; });
    CaptureMessages messages;
    EXPECT_EQ(pl_grab_frames(si, 1, 0), ERR_ACQ_DEVICE_CLOSE);
    EXPECT_TRUE(contains(messages.text(), " pl_grab_frames: acquisition device not open for grabbing\n"));
    set([](AcqState& a) { a.openModeId = kLiveModeId; });
    // Fault 5 on AcquireStart comes back as ERR_ACQ_DEVICE_BUSY, the same mapping that fault 5
    // gets on OpenDevice in the set-up tests.
    ASSERT_TRUE(pxacq.inject_fault("AcquireStart", 5, 1));
    EXPECT_EQ(pl_grab_frames(si, 1, 0), ERR_ACQ_DEVICE_BUSY);
}

// Copies of grabbed frames, 1 and 2 bytes per pixel, whole windows and
// windows widened to multiples of 4.
TEST_F(AcqLive, CopiesMatchTheGrabbersPattern) {
    struct Case {
        bool live;  // the live (12-bit) mode open, else the grab (8-bit) mode
        matrix_window window;
    };
    // Two windows are whole, and two start off the origin with widths 10 and 21, which are not
    // multiples of 4. Each window is tried in both the 8-bit grab mode and the 12-bit live mode.
    const Case cases[] = {{false, {0, 0, 64, 48}}, {false, {5, 3, 10, 6}}, {true, {0, 0, 64, 48}}, {true, {9, 13, 21, 7}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.live) + " " + std::to_string(c.window.x) + "," + std::to_string(c.window.y));
        ASSERT_EQ(pl_set_live(si, c.live), NO_ERROR);
        const int32_t bits = c.live ? 12 : 8;
        const int32_t bytes = c.live ? 2 : 1;
        ASSERT_EQ(pl_grab_frames(si, 3, 0), NO_ERROR);
        Store one(c.window, 1, bytes, bits);
        ASSERT_EQ(one.result, NO_ERROR);
        // Frame 2 goes into bucket 0 with a 1-second wait. The ReadDevice check rebuilds the
        // window from one.fb.stored rather than c.window, because a stored window may have been
        // widened to a multiple of 4.
        ASSERT_EQ(pl_copy_frame(si, &one.fb, 2, 1), NO_ERROR);
        EXPECT_TRUE(holds_frame(one.fb, 0, 2, bits));
        EXPECT_TRUE(contains(calls(), "ReadDevice(mode 3, frame 2, window " + std::to_string(one.fb.stored.x) + " " +
                                          std::to_string(one.fb.stored.y) + " " +
                                          std::to_string(one.fb.stored.width) + " " +
                                          std::to_string(one.fb.stored.height) + ")\n"));

        Store three(c.window, 3, bytes, bits);
        // Frame -1 copies every grabbed frame, frame f into bucket f, which is why this store has
        // three buckets.
        ASSERT_EQ(pl_copy_frame(si, &three.fb, -1, 1), NO_ERROR);
        for (int32_t f = 0; f < 3; ++f) EXPECT_TRUE(holds_frame(three.fb, f, f, bits)) << f;

        // pl_copy_fb: one bucket, the whole buffer of a one-frame grab.
        ASSERT_EQ(pl_grab_frames(si, 1, 0), NO_ERROR);
        Store fb(c.window, 1, bytes, bits);
        ASSERT_EQ(pl_copy_fb(si, &fb.fb), NO_ERROR);
        EXPECT_TRUE(holds_frame(fb.fb, 0, 0, bits));
        // Checked after every successful copy, so each copy is shown to hand its turn back.
        EXPECT_TRUE(copy_turn_free());
    }

    // Continuous acquisition: successive frames.
    ASSERT_EQ(pl_set_live(si, true), NO_ERROR);
    Store live({0, 0, 64, 48}, 1, 2, 12);
    for (int32_t f = 0; f < 3; ++f) {
        ASSERT_EQ(pl_copy_fb(si, &live.fb), NO_ERROR);
        EXPECT_TRUE(holds_frame(live.fb, 0, f, 12)) << f;
    }
}

TEST_F(AcqLive, FrameNumbersAndOneCopyRule) {
    ASSERT_EQ(pl_set_live(si, false), NO_ERROR);
    ASSERT_EQ(pl_grab_frames(si, 2, 0), NO_ERROR);
    Store store({0, 0, 8, 8}, 2, 1, 8);
    CaptureMessages messages;
    EXPECT_EQ(pl_copy_frame(si, &store.fb, -2, 1), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_TRUE(contains(messages.text(), " pl_copy_frame: invalid frame number = -2\n"));
    mark();
    // -1 reads with ReadDevice mode 2 and fills both buckets, with bucket 1 holding frame 1; a
    // single frame number reads with mode 3.
    EXPECT_EQ(pl_copy_frame(si, &store.fb, -1, 1), NO_ERROR);
    EXPECT_TRUE(contains(calls(), "ReadDevice(mode 2,"));
    EXPECT_TRUE(holds_frame(store.fb, 1, 1, 8));
    EXPECT_EQ(pl_copy_frame(si, &store.fb, 1, 1), NO_ERROR);
    EXPECT_TRUE(contains(calls(), "ReadDevice(mode 3, frame 1,"));

    messages.clear();
    mark();
    // A two-bucket store is refused by pl_copy_fb before any read, and the copy turn is still
    // handed back.
    EXPECT_EQ(pl_copy_fb(si, &store.fb), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_TRUE(contains(messages.text(), " pl_copy_fb: only one frame copy allowed\n"));
    EXPECT_FALSE(contains(calls(), "ReadDevice"));
    EXPECT_TRUE(copy_turn_free());
}

// Time-outs with their waits in the log, lost frames, failing reads; the
// frame-copy event is set again after every one.
TEST_F(AcqLive, TimeOutsLostFramesAndFailures) {
    ASSERT_EQ(pl_set_live(si, false), NO_ERROR);
    // The simulator reports the grab ready only on the third read. The first copy times out after
    // pl_copy_fb's 1 s (logged as 1000 ms), the second after its own 7 s, and the third succeeds.
    ASSERT_TRUE(pxacq.preset("grab_ready_after", "2"));
    ASSERT_EQ(pl_grab_frames(si, 1, 0), NO_ERROR);
    Store store({0, 0, 16, 8}, 1, 1, 8);
    CaptureMessages messages;
    EXPECT_EQ(pl_copy_fb(si, &store.fb), ERR_ACQ_TIMEOUT);
    EXPECT_TRUE(contains(calls(), "ReadDevice timed out after 1000 ms\n"));
    EXPECT_TRUE(contains(messages.text(), " pl_copy_fb: error reading device\n"));
    EXPECT_TRUE(copy_turn_free());
    EXPECT_EQ(pl_copy_frame(si, &store.fb, 0, 7), ERR_ACQ_TIMEOUT);
    EXPECT_TRUE(contains(calls(), "ReadDevice timed out after 7000 ms\n"));
    EXPECT_EQ(pl_copy_frame(si, &store.fb, -1, 0), NO_ERROR) << "ready after two reads";
    EXPECT_TRUE(holds_frame(store.fb, 0, 0, 8));

    // -1 keeps the grab from ever becoming ready, and a wait of 0 times out at once. A preset of 0
    // then makes the next grab ready immediately.
    ASSERT_TRUE(pxacq.preset("grab_ready_after", "-1"));
    ASSERT_EQ(pl_grab_frames(si, 1, 0), NO_ERROR);
    mark();
    EXPECT_EQ(pl_copy_frame(si, &store.fb, -1, 0), ERR_ACQ_TIMEOUT);
    EXPECT_TRUE(contains(calls(), "ReadDevice timed out after 0 ms\n")) << "0: no wait";
    ASSERT_TRUE(pxacq.preset("grab_ready_after", "0"));
    ASSERT_EQ(pl_grab_frames(si, 1, 0), NO_ERROR);

    struct Case {
        int32_t number;
        int32_t code;
    };
    // Each case fails the second read after the preset with the given fault: 17, 21 and 25 report
    // a lost frame, 18 reports corrupt data, 5 busy, and 0 a plain read error.
    const Case cases[] = {{17, ERR_LOST_FRAME}, {21, ERR_LOST_FRAME}, {25, ERR_LOST_FRAME},
                          {18, ERR_FRAME_DATA_CORRUPT}, {5, ERR_ACQ_DEVICE_BUSY}, {0, ERR_ACQ_READ}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        ASSERT_TRUE(pxacq.preset("fail_read", ("2 " + std::to_string(c.number)).c_str()));
        // The first copy succeeds and the second gets the fault. The next copy_frame succeeding
        // shows that the fault hit only one read and that the turn was released.
        EXPECT_EQ(pl_copy_fb(si, &store.fb), NO_ERROR);
        EXPECT_EQ(pl_copy_fb(si, &store.fb), c.code) << "the chosen read";
        EXPECT_TRUE(copy_turn_free());
        EXPECT_EQ(pl_copy_frame(si, &store.fb, 0, 1), NO_ERROR);
    }
}

// Stores the grabber could not write into safely are refused before any read.
TEST_F(AcqLive, UnusableStoresAreRefused) {
    // The live mode needs 2 bytes per pixel, so the 1-byte narrow store is as unusable as the
    // merely initialised, zero-width, zero-height and null ones.
    ASSERT_EQ(pl_set_live(si, true), NO_ERROR);  // 12 bits: 2 bytes per pixel
    frame_buffer never;
    fb_init(&never);
    Store narrow({0, 0, 8, 8}, 1, 1, 8);
    Store empty({0, 0, 8, 8}, 1, 2, 12);
    empty.fb.stored.width = 0;
    Store flat({0, 0, 8, 8}, 1, 2, 12);
    flat.fb.stored.height = 0;
    mark();
    for (frame_buffer* store : {&never, &narrow.fb, &empty.fb, &flat.fb, static_cast<frame_buffer*>(nullptr)}) {
        EXPECT_EQ(pl_copy_fb(si, store), ERR_INVALID_PARAM);
        EXPECT_TRUE(copy_turn_free());
        EXPECT_EQ(pl_copy_frame(si, store, -1, 1), ERR_INVALID_PARAM);
        EXPECT_EQ(pl_copy_frame(si, store, 0, 1), ERR_INVALID_PARAM);
    }
    // None of the fifteen refused calls reaches ReadDevice. Restoring the width to 8 then lets the
    // same store succeed, so width 0 alone caused its refusal.
    EXPECT_FALSE(contains(calls(), "ReadDevice")) << calls();
    empty.fb.stored.width = 8;
    EXPECT_EQ(pl_copy_fb(si, &empty.fb), NO_ERROR);
}

TEST_F(AcqLive, OnboardStartsAndResults) {
    const matrix_window window{1, 2, 30, 20};
    // A window is required even without a thread. With no thread handle the start runs at once and
    // logs command 4 with the count and the window.
    EXPECT_EQ(pl_onboard_start(9, nullptr, nullptr), ERR_INVALID_PARAM);
    ASSERT_EQ(pl_onboard_start(9, &window, nullptr), NO_ERROR);
    EXPECT_TRUE(contains(calls(), "AcquireStart(command 4, count 9, argument 0, window 1 2 30 20)\n")) << calls();

    // On a thread: its handle waited for and closed, with the start's result.
    app_thread_t thread = APP_THREAD_INVALID;
    // With a handle the start runs on a thread, and pl_onboard_start returns NO_ERROR. The start's
    // own result arrives through pl_onboard_wait, which also resets the handle, so a second wait
    // is refused.
    ASSERT_EQ(pl_onboard_start(4, &window, &thread), NO_ERROR);
    ASSERT_NE(thread, APP_THREAD_INVALID);
    int32_t result = -1;
    ASSERT_EQ(pl_onboard_wait(&thread, &result), NO_ERROR);
    EXPECT_EQ(result, NO_ERROR);
    EXPECT_EQ(thread, APP_THREAD_INVALID);
    EXPECT_EQ(pl_onboard_wait(&thread, &result), ERR_INVALID_PARAM) << "closed";
    ASSERT_TRUE(pxacq.inject_fault("AcquireStart", 5, 1));
    ASSERT_EQ(pl_onboard_start(4, &window, &thread), NO_ERROR);
    ASSERT_EQ(pl_onboard_wait(&thread, &result), NO_ERROR);
    EXPECT_EQ(result, ERR_ACQ_DEVICE_BUSY);
    ASSERT_TRUE(pxacq.inject_fault("AcquireStart", 5, 1));
    EXPECT_EQ(pl_onboard_start(4, &window, nullptr), ERR_ACQ_DEVICE_BUSY);

    // Results of kinds 5, 6 and 7: byte (c, r) = kind * 40 + value + c + 3 r.
    for (int32_t kind : {5, 6, 7}) {
        SCOPED_TRACE(kind);
        uint8_t out[6 * 4] = {};
        AcqResultBlock block{};
        block.kind = kind;
        block.value = 11;
        block.width = 6;
        block.height = 4;
        // The destination travels as an integer address, so out must hold width × height bytes, 6
        // × 4 = 24 here.
        block.destination = reinterpret_cast<uintptr_t>(out);
        ASSERT_EQ(pl_read_onboard_result(&block), NO_ERROR);
        // Expected bytes wrap at 256: kind 6 with value 11 at column 2, row 1 gives 240 + 11 + 2 +
        // 3 = 256, stored as 0.
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t c = 0; c < 6; ++c) EXPECT_EQ(out[r * 6 + c], (kind * 40 + 11 + c + 3 * r) & 0xFF);
    }
    AcqResultBlock wrong{};
    wrong.kind = 4;
    EXPECT_EQ(pl_read_onboard_result(&wrong), ERR_INVALID_PARAM);
    EXPECT_EQ(pl_read_onboard_result(nullptr), ERR_INVALID_PARAM);
    wrong.kind = 5;
    ASSERT_TRUE(pxacq.inject_fault("ReadDevice", 0, 1));
    CaptureMessages messages;
    EXPECT_EQ(pl_read_onboard_result(&wrong), ERR_ACQ_READ);
    EXPECT_TRUE(contains(messages.text(), " pl_read_onboard_result: error reading device\n"));
}

TEST_F(AcqLive, OnboardNeedsTheCapability) {
    acq_mgrclose(si);
    // A scenario reporting ONBOARD PROC as 0 makes both forms of the start refused, and no thread
    // handle is written.
    start_with("device G 11\nONBOARD PROC = 0\ncamera A 21\nmode m 31\n");
    const matrix_window window{0, 0, 8, 8};
    app_thread_t thread = APP_THREAD_INVALID;
    EXPECT_EQ(pl_onboard_start(1, &window, nullptr), ERR_INVALID_PARAM);
    EXPECT_EQ(pl_onboard_start(1, &window, &thread), ERR_INVALID_PARAM);
    EXPECT_EQ(thread, APP_THREAD_INVALID);
}

// The front operations hand over with the same arguments and results.
TEST_F(AcqLive, FrontOperationsHandOver) {
    // The fg_ operations match their pl_ counterparts: the grab mode is opened, command 1 is
    // logged, a two-bucket fb copy is refused, frame 1 is copied into bucket 0, and -3 is refused.
    ASSERT_EQ(fg_set_live(si, false), NO_ERROR);
    EXPECT_EQ(fields().openModeId, kGrabModeId);
    ASSERT_EQ(fg_grab(si, 2, 5), NO_ERROR);
    EXPECT_TRUE(contains(calls(), "AcquireStart(command 1, count 2, argument 5)\n"));
    Store one({0, 0, 8, 8}, 1, 1, 8);
    Store two({0, 0, 8, 8}, 2, 1, 8);
    EXPECT_EQ(fg_copy_fb(si, &two.fb), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(fg_copy_frame(si, &one.fb, 1, 1), NO_ERROR);
    EXPECT_TRUE(holds_frame(one.fb, 0, 1, 8));
    EXPECT_EQ(fg_copy_frame(si, &one.fb, -3, 1), ERR_PARAM_OUT_OF_RANGE);
    const matrix_window window{0, 0, 4, 4};
    EXPECT_EQ(fg_onboard_start(3, &window, nullptr), NO_ERROR);
    ASSERT_EQ(fg_set_live(si, true), NO_ERROR);
    EXPECT_EQ(fields().grabbing, 1);
}

}  // namespace
