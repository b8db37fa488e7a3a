// The release hook: releasing a slot closes its open position instrument
// through its kind's close, so the device can be opened again (run under
// AddressSanitizer too: the close works on the record being released).
#include <string>
#include <vector>

#include "errors/err_codes.h"
#include "stand_in_row.h"

namespace {

using Calls = std::vector<std::string>;

TEST_F(StandInTest, ReleaseClosesAnOpenInstrument) {
    use_kind(PI_KIND_VEX501);
    ASSERT_EQ(pi_dmiCtrl_initDmi(&si_, 0), NO_ERROR);
    ASSERT_EQ(si_.posInstr.piHandle, 77);
    stand_in().take();

    sb_release(&si_);
    EXPECT_EQ(stand_in().take(), Calls{"close 77"});
    EXPECT_EQ(si_.posInstr.piHandle, kSysInfoClosedHandle);
    EXPECT_EQ(stand_in().openBlock, nullptr);

    // The released slot opens the device again.
    sb_resetCal(&si_);
    use_kind(PI_KIND_VEX501);
    ASSERT_EQ(pi_dmiCtrl_initDmi(&si_, 0), NO_ERROR);
    EXPECT_EQ(stand_in().take(), (Calls{"open 0", "init 0"}));
}

// A calibration reset keeps the device open: it lives as long as the record.
TEST_F(StandInTest, ResetKeepsTheInstrumentOpen) {
    use_kind(PI_KIND_HEID);
    ASSERT_EQ(pi_dmiCtrl_initDmi(&si_, 0), NO_ERROR);
    stand_in().take();
    sb_resetCal(&si_);
    use_kind(PI_KIND_HEID);
    EXPECT_EQ(si_.posInstr.piHandle, 77);
    EXPECT_EQ(si_.posInstr.piReady, 0);
    ASSERT_EQ(pi_dmiCtrl_initDmi(&si_, 0), NO_ERROR);
    EXPECT_EQ(stand_in().take(), (Calls{"init 0", "read"})) << "no second open";
}

// Nothing open, nothing closed; a failing close is told and the handle is
// marked closed all the same.
TEST_F(StandInTest, ReleaseWithoutAnOpenInstrumentOrWithAFailingClose) {
    use_kind(PI_KIND_LCDMI);
    sb_release(&si_);
    EXPECT_TRUE(stand_in().take().empty());

    sb_resetCal(&si_);
    use_kind(PI_KIND_LCDMI);
    ASSERT_EQ(pi_dmiCtrl_initDmi(&si_, 0), NO_ERROR);
    lines();
    stand_in().closeError = ERR_UZ_COMM;
    sb_release(&si_);
    EXPECT_EQ(si_.posInstr.piHandle, kSysInfoClosedHandle);
    EXPECT_EQ(lines(), std::vector<std::string>{"pi_release_slot: error closing the position instrument: ERR_UZ_COMM"});
}

// A kind whose row has no close (its device belongs to another link) has
// only its mark cleared.
TEST_F(StandInTest, ReleaseWithoutACloseOperation) {
    const PiDriverOps no_close = {stand_in_ops().open, stand_in_ops().init, stand_in_ops().read, nullptr};
    ScopedPiDriverRow row(PI_KIND_STEPNET, &no_close);
    use_kind(PI_KIND_STEPNET);
    ASSERT_EQ(pi_dmiCtrl_initDmi(&si_, 0), NO_ERROR);
    stand_in().take();
    sb_release(&si_);
    EXPECT_TRUE(stand_in().take().empty());
    EXPECT_EQ(si_.posInstr.piHandle, kSysInfoClosedHandle);
    stand_in().openBlock.reset();
}

}  // namespace
