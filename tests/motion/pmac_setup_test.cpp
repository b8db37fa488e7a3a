// mc_setup end to end on the PMAC board: the shipped example configuration
// against the simulator's variables and control program, then mc_close.
#include <fstream>
#include <sstream>

#include "calibration/sb_release.h"
#include "calibration/system_info.h"
#include "motion/mc_model.h"
#include "motion/mc_ops.h"
#include "pmac_fixture.h"

namespace {

// Reads the shipped example stage configuration into a string, or an empty one if the file cannot
// be opened, so SetUp can copy it into a temporary file. The PmacSetup fixture releases the global
// and local system info, writes that copy, and presets P3 to P8 in the simulator with the stored
// name and two numbers. setup() then points motionCtrl at the copy and the board word "PMAC"
// before calling mc_setup. TearDown releases the slot before the system info. One test runs a full
// setup and close; the other changes the stored name so setup must refuse it.
std::string example_config() {
    std::ifstream in(std::string(KELM_EXAMPLES_DIR) + "/motion/pmac_stage.cfg");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class PmacSetup : public PmacTest {
protected:
    void SetUp() override {
        PmacTest::SetUp();
        sb_release(&gl_sys_info[0]);
        gl_sys_info[0].calFilePath.set("cal.test");
        sb_release(&sys_);
        config_ = dir_.file("pmac_stage.cfg");
        testing_support::write_file(config_, example_config());
        // "bench_pmac" in P3..P6, four characters each, lowest byte first.
        preset("long", "0,P3," + std::to_string(text_long("benc")));
        preset("long", "0,P4," + std::to_string(text_long("h_pm")));
        preset("long", "0,P5," + std::to_string(text_long("ac")));
        preset("long", "0,P6,0");
        preset("long", "0,P7,2");
        preset("long", "0,P8,0");
    }
    void TearDown() override {
        mc_release_slot(sys_);
        sb_release(&gl_sys_info[0]);
        PmacTest::TearDown();
    }
    // Packs up to four characters into one 32-bit value, first character in the lowest byte. The
    // loop walks from the last character down and shifts earlier ones in below, so "ac" gives ('c'
    // << 8) | 'a'. Unused high bytes stay zero.
    static int32_t text_long(const std::string& four) {
        uint32_t v = 0;
        for (size_t i = four.size(); i-- > 0;) v = (v << 8) | static_cast<uint8_t>(four[i]);
        return static_cast<int32_t>(v);
    }
    int32_t setup() {
        sys_.motionCtrl[0].set(config_);
        sys_.motionCtrl[1].set("PMAC");
        return mc_setup(&sys_, 0);
    }

    testing_support::TempDir dir_;
    std::string config_;
    SystemInfo sys_{};
};

TEST_F(PmacSetup, TheExampleStageIsSetUpAndClosed) {
    ASSERT_EQ(setup(), NO_ERROR) << messages_.text();
    McInfo* info = sys_.motionCtrlInfo;
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(gl_mc_ops.get_kind(info), MC_KIND_PMAC);
    const std::string log = sim_->call_log();
    EXPECT_NE(log.find("PmacSetVariableLong(0, P950, 9)"), std::string::npos);  // joysticks on
    EXPECT_EQ(info->joyMask, 63);
    EXPECT_EQ(mc_close(&sys_, info), NO_ERROR);
    EXPECT_NE(sim_->call_log().find("ClosePmacDevice(0)"), std::string::npos);
}

TEST_F(PmacSetup, TheSixteenCharacterNameIsCompared) {
    // Only P5 changes, so the name differs in its later characters. setup must fail with
    // ERR_MC_CONFIG, say "file name", and leave motionCtrlInfo null.
    preset("long", "0,P5," + std::to_string(text_long("ad")));  // "bench_pmad"
    EXPECT_EQ(setup(), ERR_MC_CONFIG);
    EXPECT_TRUE(said("file name\n")) << messages_.text();
    EXPECT_EQ(sys_.motionCtrlInfo, nullptr);
}

}  // namespace
