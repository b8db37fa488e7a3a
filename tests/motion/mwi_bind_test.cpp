// Binding the motion wrapper library: the full simulator and each variant,
// with the result, the messages and the pointers left.
#include <atomic>
#include <string_view>
#include <thread>

#include "errors/err_codes.h"
#include "motion/mc_info.h"
#include "motion/mwi_bind.h"
#include "mwi_fixture.h"

namespace {

using MwiBind = MwiTest;

TEST_F(MwiBind, FullLibraryBindsEveryExportQuietly) {
    use_simulator();
    ASSERT_EQ(mc_bind_pxx(), NO_ERROR);
    EXPECT_EQ(messages_.text(), "");
    ASSERT_NE(mwi(), nullptr);
    const MwiFunctions& f = *mwi();
    // Every export of the contract's list is bound but the other position form.
    const auto pair_form = [](std::string_view name) {
        return name == "GetActualPosition_MWI" || name == "GetCommandedPosition_MWI";
    };
// The export list macro expands this once per export; a pointer must be null exactly when it is
// one of the pair-form position exports, since the full simulator provides GetPosition_MWI.
#define KELM_MWI_CHECK(group, name) EXPECT_EQ(f.name == nullptr, pair_form(#name)) << #name;
    KELM_MWI_EXPORTS(KELM_MWI_CHECK)
#undef KELM_MWI_CHECK
    EXPECT_NE(f.OpenComm_MWI, nullptr);
    EXPECT_NE(f.GetPosition_MWI, nullptr);
    EXPECT_NE(f.RegisterCanEvents_MWI, nullptr);
    EXPECT_NE(f.SetExternalClosedLoopEnabled_MWI, nullptr);
    EXPECT_NE(f.SetAlignViewIndicator_MWI, nullptr);
    EXPECT_NE(f.GetConfigurationFile_MWI, nullptr);
}

TEST_F(MwiBind, MissingLibrary) {
    testing_support::TempDir empty;
    // KELM_LIB_PATH points at an empty folder, so no library can be found there.
    testing_support::ScopedEnv path("KELM_LIB_PATH", empty.path().c_str());
    EXPECT_EQ(mc_bind_pxx(), ERR_PXX_NO_DLL);
    EXPECT_TRUE(messages_.text().starts_with("Error: ")) << messages_.text();
    const std::string text = messages_.text();
    const std::string line = " in loading Phasorix 10 Motion library MotionWrapperInterface.dll.\n";
    // The failure is the "Error: " line naming the library, followed by a tab-indented line with
    // the path searched.
    const size_t end = text.find(line);
    ASSERT_NE(end, std::string::npos) << text;
    // The reason follows on a line of its own.
    EXPECT_EQ(text.substr(end + line.size()).rfind("\tlibMotionWrapperInterface.so was looked for in KELM_LIB_PATH (" +
                                                       empty.path() + "), then on the loader's path: ",
                                                   0),
              0u)
        << text;
    EXPECT_TRUE(text.ends_with("\n")) << text;
    // A failed bind leaves no table behind.
    EXPECT_EQ(mwi(), nullptr);
}

TEST_F(MwiBind, EveryMissingRequiredExportIsReported) {
    use_simulator("mwi_no_required");
    EXPECT_EQ(mc_bind_pxx(), ERR_PXX_FUNCTION_MAP);
    const std::string& text = messages_.text();
    const size_t move = text.find(" in loading Move_MWI from MotionWrapperInterface.dll.\n");
    const size_t stop = text.find(" in loading Stop_MWI from MotionWrapperInterface.dll.\n");
    EXPECT_NE(move, std::string::npos) << text;
    EXPECT_NE(stop, std::string::npos) << text;
    // Every missing required export gets its own line, in the order checked, and the bind fails
    // only after all are reported.
    EXPECT_LT(move, stop);
    // Exactly two lines: only Move_MWI and Stop_MWI are missing in this variant.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    EXPECT_EQ(mwi(), nullptr);
}

TEST_F(MwiBind, PositionFormsExactlyOne) {
    use_simulator("mwi_both_positions");
    // Exporting both position forms is refused as well as exporting neither: exactly one form must
    // be present.
    EXPECT_EQ(mc_bind_pxx(), ERR_PXX_FUNCTION_MAP);
    EXPECT_EQ(messages_.text(), "Error: missing GetPosition_MWI or (GetActualPosition_MWI and GetCommandedPosition_MWI) "
                                "functions from MotionWrapperInterface.dll.\n");
    EXPECT_EQ(mwi(), nullptr);

    use_simulator("mwi_pair_positions");
    messages_.clear();
    ASSERT_EQ(mc_bind_pxx(), NO_ERROR);
    EXPECT_EQ(messages_.text(), "");
    // With only the pair form bound, the single-call form stays null.
    EXPECT_EQ(mwi()->GetPosition_MWI, nullptr);
    EXPECT_NE(mwi()->GetActualPosition_MWI, nullptr);
    EXPECT_NE(mwi()->GetCommandedPosition_MWI, nullptr);
}

TEST_F(MwiBind, OptionalGroupsAreDroppedWithTheirNotices) {
    struct Case {
        const char* variant;
        const char* messages;
    };
    // A group whose exports are only partly present is dropped whole, with one notice per dropped
    // group; the last variant drops two groups.
    const Case cases[] = {
        {"mwi_one_pass_through",
         "Warning: Motion DLL does not support CAN event notification pass-through.\n"
         "         Phasorix may not behave as expected if CAN events are used.\n"},
        {"mwi_part_closed_loop",
         "Info: Motion DLL does not support axis with external closed loop or DMI position instrument\n"},
        {"mwi_no_optional",
         "Info: Motion DLL does not support setting the align/view indicator on the pendent\n"
         "Info: Motion DLL does not support getting the effective motion configuration file\n"},
    };
    for (const Case& c : cases) {
        use_simulator(c.variant);
        messages_.clear();
        ASSERT_EQ(mc_bind_pxx(), NO_ERROR) << c.variant;
        EXPECT_EQ(messages_.text(), c.messages) << c.variant;
    }
    use_simulator("mwi_one_pass_through");
    ASSERT_EQ(mc_bind_pxx(), NO_ERROR);
    // Rebinding the same variant after the loop to inspect which pointers were cleared.
    EXPECT_EQ(mwi()->RegisterCanEvents_MWI, nullptr);  // present, but dropped with its partner
    EXPECT_EQ(mwi()->UnregisterCanEvents_MWI, nullptr);
    use_simulator("mwi_part_closed_loop");
    ASSERT_EQ(mc_bind_pxx(), NO_ERROR);
    EXPECT_EQ(mwi()->GetSupportsExternalClosedLoop_MWI, nullptr);
    EXPECT_EQ(mwi()->DmiReset_MWI, nullptr);
    EXPECT_NE(mwi()->Move_MWI, nullptr);
}

// The device poll asks the library for events while an open binds it
// again: the poll always sees a whole table (ThreadSanitizer watches).
TEST_F(MwiBind, ThePollCallsWhileAnOpenRebinds) {
    use_simulator();
    ASSERT_EQ(mc_bind_pxx(), NO_ERROR);
    McInfo* info = mc_alloc_info();
    info->kind = MC_KIND_PXX;
    // A nonzero handle stands for an open controller so the poll calls into the library.
    info->handle = 1;
    std::atomic<bool> done{false};
    std::atomic<int32_t> polls{0};
    std::thread poll([&] {
        while (!done.load()) {
            mc_has_event_pxx(info);
            polls.fetch_add(1);
        }
    });
    // Each bind replaces the table while the poll thread reads it.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(mc_bind_pxx(), NO_ERROR);
    while (polls.load() == 0) std::this_thread::yield();
    done.store(true);
    poll.join();
    mc_free_info(info);
    EXPECT_EQ(messages_.text(), "");
}

TEST(MwiStatus, MapsEveryCode) {
    // Unlisted codes map to ERR_MC_MISC, including 272, 273 and 280 inside the mapped range and
    // the negative -1.
    const std::pair<int32_t, int32_t> cases[] = {
        {0, NO_ERROR},           {12, ERR_MC_AXIS_BUSY},       {17, ERR_MC_NO_HOME},
        {18, ERR_MC_AXIS_AT_LIMIT}, {19, ERR_MC_AXIS_AT_LIMIT}, {21, ERR_MC_KILL_SWITCH},
        {22, ERR_MC_JOYSTICK_ENABLE}, {256, ERR_MC_COMM},      {275, ERR_MC_COMM},
        {267, ERR_MC_AXIS_INACTIVE}, {268, ERR_MC_CONFIG},     {269, ERR_MC_CONFIG},
        {270, ERR_MC_CONFIG},    {271, ERR_MC_NEEDS_RESET},    {274, ERR_MC_NEEDS_RESET},
        {276, ERR_CAN_NODE_NOT_AVAIL}, {277, ERR_MC_CONFIRM_INIT}, {278, ERR_MC_CONFIG_MISSING},
        {279, ERR_MC_CONFIG_CORRUPT}, {1, ERR_MC_MISC},        {-1, ERR_MC_MISC},
        {272, ERR_MC_MISC},      {273, ERR_MC_MISC},           {280, ERR_MC_MISC},
    };
    for (const auto& [status, err] : cases) EXPECT_EQ(mc_pxx_map_status(status), err) << status;
}

}  // namespace
