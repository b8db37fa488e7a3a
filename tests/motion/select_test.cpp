// Backend selection and the reset entries.
#include <gtest/gtest.h>

#include "errors/err_codes.h"
#include "fake_backend.h"
#include "motion/mc_backend.h"
#include "motion/mc_info.h"
#include "motion/mc_ops.h"
#include "support/test_support.h"

namespace {

// Checks how the motion layer picks a controller backend and installs it into the shared operation
// table gl_mc_ops. A device word maps to a kind through mc_backend_kind_of. mc_select_backend then
// fills gl_mc_ops from a registered substitute (the fake backend or a hand-built McOps) or from
// the library's built-in backend for that kind. mc_install_reset_ops puts back the table whose
// entries answer ERR_MC_NOT_AVAIL. Because gl_mc_ops and the registrations are global, each test
// that selects a backend ends by undoing its registration, reinstalling the reset table, or both.
TEST(McBackendKind, DeviceWordChoosesTheBackend) {
    struct Case {
        const char* word;
        int32_t kind;
    };
    // The cases show the rules: "PhasorixX" matches in any case but only as the whole word
    // ("PhasorixX2" falls through). "PMAC" matches as a case-blind prefix ("pmac0"), but "PMA" is
    // too short. Every other word, including a device path and the empty string, gives
    // MC_KIND_NOVA.
    const Case cases[] = {{"PhasorixX", MC_KIND_PXX}, {"phasorixx", MC_KIND_PXX}, {"PHASORIXX", MC_KIND_PXX},
                          {"PhasorixX2", MC_KIND_NOVA}, {"PMAC", MC_KIND_PMAC},     {"pmac0", MC_KIND_PMAC},
                          {"PMA", MC_KIND_NOVA},        {"/dev/ttyS0", MC_KIND_NOVA}, {"", MC_KIND_NOVA}};
    for (const Case& c : cases) EXPECT_EQ(mc_backend_kind_of(c.word), c.kind) << c.word;
}

TEST(McResetOps, NoBackendAnswersNotAvailable) {
    // With no substitute registered and no selection made, gl_mc_ops still holds the reset table,
    // so each call here reaches a reset entry.
    fake_unregister();
    McInfo* info = mc_alloc_info();
    int32_t value = 0;
    uint8_t flag = 0;
    uint16_t major = 0;
    char name[MC_CONFIG_NAME_SIZE];
    EXPECT_EQ(gl_mc_ops.move(info, 0, 1.0f), ERR_MC_NOT_AVAIL);
    EXPECT_EQ(gl_mc_ops.get_status(info, 0, &value), ERR_MC_NOT_AVAIL);
    EXPECT_EQ(gl_mc_ops.get_revision(info, &major, &major), ERR_MC_NOT_AVAIL);
    EXPECT_EQ(gl_mc_ops.get_config(info, name, &major, &major), ERR_MC_NOT_AVAIL);
    EXPECT_EQ(gl_mc_ops.home_multiple_axes(info, &value, 1, 0), ERR_MC_NOT_AVAIL);
    EXPECT_EQ(gl_mc_ops.get_external_closed_loop_amp_fault(info, 0, &flag), ERR_MC_NOT_AVAIL);
    EXPECT_EQ(gl_mc_ops.close_comm(info), ERR_MC_NOT_AVAIL);
    EXPECT_EQ(gl_mc_ops.open_comm(nullptr, info, "x", 0), ERR_MC_NOT_AVAIL);
    // Not every reset entry refuses: draining events succeeds, the kind reads as none and the axis
    // count is 8.
    EXPECT_EQ(gl_mc_ops.drain_events(info), NO_ERROR);
    EXPECT_EQ(gl_mc_ops.get_kind(info), MC_KIND_NONE);
    EXPECT_EQ(gl_mc_ops.get_axis_count(info), 8);
    EXPECT_EQ(gl_mc_ops.unused13, nullptr);
    // Every slot but 13 holds a function.
    const auto* slots = reinterpret_cast<void* const*>(&mc_reset_ops());
    for (int32_t i = 0; i < MC_OPS_SLOTS; ++i) EXPECT_EQ(slots[i] == nullptr, i == 12) << "slot " << i + 1;
    mc_free_info(info);
}

TEST(McSelectBackend, EveryKindHasItsBuiltinBackend) {
    // Without substitutes every device word selects a backend of the
    // library's own: none answers "not available" any more.
    fake_unregister();
    // No messages may appear, so selecting a built-in backend must print nothing.
    McInfo* info = mc_alloc_info();
    testing_support::CaptureMessages messages;
    for (const char* word : {"/dev/ttyS0", "PMAC1", "PhasorixX"}) {
        SCOPED_TRACE(word);
        ASSERT_EQ(mc_select_backend(nullptr, info, word), NO_ERROR);
        EXPECT_EQ(info->kind, mc_backend_kind_of(word));
        EXPECT_EQ(gl_mc_ops.get_kind(info), info->kind);
    }
    EXPECT_EQ(messages.text(), "");
    // The last selection left a built-in backend in the global table; the reset table is put back
    // for later tests.
    mc_install_reset_ops();
    mc_free_info(info);
}

TEST(McSelectBackend, RegisteredBackendFillsTheTable) {
    fake_reset();
    McInfo* info = mc_alloc_info();
    // The fake answers 6 axes where the reset entry answers 8, so the count shows whose entries
    // the table now holds.
    ASSERT_EQ(mc_select_backend(nullptr, info, "phasorixx"), NO_ERROR);
    EXPECT_EQ(info->kind, MC_KIND_PXX);
    EXPECT_EQ(gl_mc_ops.get_axis_count(info), 6);
    EXPECT_EQ(gl_mc_ops.unused13, nullptr);
    // A second selection on the same record replaces the first and switches the kind to NOVA.
    ASSERT_EQ(mc_select_backend(nullptr, info, "/dev/ttyUSB0"), NO_ERROR);
    EXPECT_EQ(info->kind, MC_KIND_NOVA);
    fake_unregister();
    mc_free_info(info);
}

// Only entry of the partial backend; 5 differs from both the reset answer 8 and the fake's 6.
int32_t five_axes(McInfo*) { return 5; }

// A backend that fills only some slots: the others answer ERR_MC_NOT_AVAIL
// instead of calling through an empty slot.
TEST(McSelectBackend, EmptySlotsAnswerNotAvailable) {
    McOps partial{};
    partial.get_axis_count = five_axes;
    mc_register_backend(MC_KIND_PMAC, &partial);
    McInfo* info = mc_alloc_info();
    ASSERT_EQ(mc_select_backend(nullptr, info, "PMAC"), NO_ERROR);
    EXPECT_EQ(gl_mc_ops.get_axis_count(info), 5);
    int32_t value = 0;
    EXPECT_EQ(gl_mc_ops.move(info, 0, 1.0f), ERR_MC_NOT_AVAIL);
    EXPECT_EQ(gl_mc_ops.get_status(info, 0, &value), ERR_MC_NOT_AVAIL);
    EXPECT_EQ(gl_mc_ops.close_comm(info), ERR_MC_NOT_AVAIL);
    EXPECT_EQ(gl_mc_ops.drain_events(info), NO_ERROR);  // its reset entry
    const auto* slots = reinterpret_cast<void* const*>(&gl_mc_ops);
    // After selection no slot but the unused one is null, so each empty slot of the partial table
    // was filled with its reset entry.
    for (int32_t i = 0; i < MC_OPS_SLOTS; ++i) EXPECT_EQ(slots[i] == nullptr, i == 12) << "slot " << i + 1;
    // Registering nullptr withdraws the substitute so later PMAC selections take the built-in
    // backend again.
    mc_register_backend(MC_KIND_PMAC, nullptr);
    mc_install_reset_ops();
    mc_free_info(info);
}

// One built-in backend per kind; taking a substitute away puts it back.
TEST(McSelectBackend, BuiltInBackendsOnePerKind) {
    for (int32_t kind : {MC_KIND_NOVA, MC_KIND_PMAC, MC_KIND_PXX}) {
        const McBackend* b = mc_builtin_backend(kind);
        ASSERT_NE(b, nullptr) << kind;
        EXPECT_EQ(b->kind, kind);
        EXPECT_NE(b->name, nullptr);
    }
    // MC_KIND_NONE has no built-in backend.
    EXPECT_EQ(mc_builtin_backend(MC_KIND_NONE), nullptr);
    fake_reset();
    fake_unregister();
    McInfo* info = mc_alloc_info();
    testing_support::CaptureMessages messages;
    // Any failure message is captured and shown if the check on the next line fails.
    const int32_t err = mc_select_backend(nullptr, info, "/dev/ttyS0");
    // Selection succeeds exactly when the built-in NOVA backend supplies an operation table.
    EXPECT_EQ(err == NO_ERROR, mc_builtin_backend(MC_KIND_NOVA)->ops != nullptr) << messages.text();
    mc_install_reset_ops();
    mc_free_info(info);
}

}  // namespace
