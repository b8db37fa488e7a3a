// A Wezen with a PIFOC (system type 7) switched on and off end to end: the
// ramp set from a ramps folder, the PIFOC's information file in a
// configuration folder of the test's own, the level sequence on the board.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "calibration/cal_subrecords_alloc.h"
#include "errors/err_codes.h"
#include "instrument/wezen.h"
#include "ramps/set/pifoc.h"
#include "ramps/set/pifoc_state.h"
#include "tests/instrument/serial_family_fixture.h"
#include "tests/ramps/ramp_set_support.h"

namespace {

using family_test::Names;
using family_test::kBellatrix;
using family_test::operator+;
using Params = std::vector<std::vector<uint8_t>>;


// The configuration folder with its "ramps" folder, the PIFOC's globals
// as at the start of a process with conditioning and deglitching off.
class PifocConfig {
public:
    PifocConfig() {
        std::filesystem::create_directory(dir_.path() + "/ramps");
        kelm::reset_dirs_for_test();
        kelm::reset_pifoc_globals_for_test();
        qv_set_pifoc_cook_enabled(false);
        qv_set_pifoc_deglitch_enabled(false);
    }
    ~PifocConfig() {
        kelm::reset_pifoc_globals_for_test();
        kelm::reset_dirs_for_test();
    }
    PifocConfig(const PifocConfig&) = delete;
    PifocConfig& operator=(const PifocConfig&) = delete;
    std::string info_file() const { return dir_.path() + "/ramps/pifoc.777"; }

private:
    testing_support::TempDir dir_;
    testing_support::ScopedEnv env_{"TQ_CONFIG_DIR", dir_.path().c_str()};
};

class WezenPifoc : public ::testing::Test {
protected:
    WezenPifoc() {
        f.si->llcRange[0] = 0;
        f.si->llcRange[1] = 4000;
        PifocInfo* p = sb_need_pifoc_info(*f.si);
        p->id = ramp_set_test::k_pifoc_serial;
        p->scale = 0.928655;
        p->beta = 0.0144;
        p->run.state = -1;
        f.value("ADC_P200", {200});
        ramp_set_test::write_ramp(f.ramps.file("a10.b777"), ramp_set_test::RampSpec{});
    }
    family_test::SerialFamily f{1, kBellatrix};
    PifocConfig config;
};

TEST_F(WezenPifoc, SwitchesOnAndOff) {
    ASSERT_EQ(wezen_inst_on(f.si), NO_ERROR) << f.messages.text();
    const Names on = family_test::kStartCommands +
                     Names{"PZT_TYPE", "LLC_SET", "PIFOC_LEVEL", "EXPANSION_BD", "PZT_POWER", "PZT_CHK", "POWER_CHK",
                           "ADC_P200_READ"} +
                     Names(12, "RAMP_DELETE") + Names{"PIFOC_LEVEL", "LLC_SET"};
    EXPECT_EQ(f.sent(), on);
    EXPECT_EQ(f.params("PZT_TYPE"), Params{{1}});
    EXPECT_EQ(f.params("PIFOC_LEVEL"), (Params{{0, 0}, {0x80, 0x00}})) << "0, then the b ramp's offset";
    EXPECT_EQ(f.params("LLC_SET"), (Params{{0x00, 0x5F}, {0x04, 0x47}})) << "0 %, then 25 %";
    EXPECT_EQ(f.si->instr.pifocMode, 1);
    EXPECT_EQ(f.messages.text(), "Ramp directory: " + f.ramps.path() +
                                     "\nChecking all files in ramp directory\nLoaded ramp file \"a10.b777\"\n"
                                     "Ramp data sets:\n    1 Total\n    1 Loaded\n    0 Derived\n    1 SWLI\n"
                                     "    0 BTW\n    0 PMI\nCannot open pifoc info file " +
                                     config.info_file() + "\nqv_init_pifoc: skipped pifoc cook\n" +
                                     f.time_line("Instrument on") +
                                     "Pifoc effective time on: 0 days, 00:00:01 (1 secs)\n");
    EXPECT_TRUE(sb_handle_is_open(f.si->link.boardPort));

    // Driven at the "b" level for 100 s: that much more effective time on.
    f.clock.advance_us(100'000'000);
    f.sim.clear_requests();
    f.messages.clear();
    ASSERT_EQ(wezen_inst_off(f.si), NO_ERROR) << f.messages.text();
    EXPECT_EQ(f.sent(), (Names{"LLC_SET", "PIFOC_LEVEL", "PZT_POWER"}));
    EXPECT_EQ(f.params("PIFOC_LEVEL"), (Params{{0, 0}}));
    EXPECT_EQ(f.params("PZT_POWER"), Params{{0}});
    EXPECT_EQ(f.messages.text(), "Pifoc effective time on: 0 days, 00:01:41 (101 secs)\n" +
                                     f.time_line("Instrument off"));
    EXPECT_EQ(testing_support::read_file(config.info_file()), "101 315626736 0\r\n");
    EXPECT_TRUE(sb_handle_is_open(f.si->link.boardPort));
}

}  // namespace
