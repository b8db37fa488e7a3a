// The encoder-interface library missing, or lacking one export: a program
// of its own, as the binding is process-wide and these never bind.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "calibration/sb_release.h"
#include "calibration/sb_reset.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "platform/env.h"
#include "posinstr/drivers/pi_usded2.h"
#include "posinstr/pi_dmi_ctrl.h"
#include "support/test_support.h"

namespace {

// Each test gets a reset slot of kind USDED2 with argument "USDED2_1", released again in the
// destructor.
class Usded2Missing : public ::testing::Test {
protected:
    Usded2Missing() {
        sb_resetCal(si_.get());
        si_->posInstrType = PI_KIND_USDED2;
        si_->posInstrArg[0].set("USDED2_1");
    }
    ~Usded2Missing() override { sb_release(si_.get()); }
    std::unique_ptr<SystemInfo> si_ = std::make_unique<SystemInfo>();
    testing_support::CaptureMessages messages_;
};

// Pointing KELM_LIB_PATH at an empty directory makes the load fail at open. Nothing is bound, so a
// later position read reports ERR_USDED2_LIB_NOT_LOADED. Through the control, the same failure
// becomes ERR_CANT_ACCESS_USDED2, logged by initUsded2.
TEST_F(Usded2Missing, NoLibrary) {
    testing_support::TempDir empty;
    testing_support::ScopedEnv path("KELM_LIB_PATH", empty.path().c_str());
    EXPECT_EQ(pi_usded2_open(si_.get(), 0), ERR_USDED2_UNABLE_TO_LOAD_LIB);
    EXPECT_EQ(messages_.text().find("pi_usded2: cannot load \"SEIDrv32.DLL\": error "), 0u) << messages_.text();
    double v = 0.0;
    EXPECT_EQ(pi_usded2_pos(si_.get(), &v), ERR_USDED2_LIB_NOT_LOADED);
    messages_.clear();
    EXPECT_EQ(pi_dmiCtrl_readPos(si_.get(), PI_UNIT_MILLIMETRE, &v), ERR_CANT_ACCESS_USDED2);
    EXPECT_NE(messages_.text().find("pi_dmiCtrl::initUsded2 - Error calling pi_usded2_open: "
                                    "ERR_USDED2_UNABLE_TO_LOAD_LIB\n"),
              std::string::npos)
        << messages_.text();
}

TEST_F(Usded2Missing, OneExportMissing) {
    // The folder sits under the current KELM_LIB_PATH; with that variable unset it becomes
    // "/seidrv_missing_export".
    const std::string folder = plat::get_env("KELM_LIB_PATH").value_or("") + "/seidrv_missing_export";
    testing_support::ScopedEnv path("KELM_LIB_PATH", folder.c_str());
    EXPECT_EQ(pi_usded2_open(si_.get(), 0), ERR_USDED2_UNABLE_TO_LOAD_LIB);
    EXPECT_NE(messages_.text().find("pi_usded2: export ED2SetPosition2 missing from \"SEIDrv32.DLL\""),
              std::string::npos)
        << messages_.text();
    double v = 0.0;
    // One missing export fails the whole load, so the library counts as not loaded, just as when
    // the file is absent.
    EXPECT_EQ(pi_usded2_pos(si_.get(), &v), ERR_USDED2_LIB_NOT_LOADED);
}

}  // namespace
