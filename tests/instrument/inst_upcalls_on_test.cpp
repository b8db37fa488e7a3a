// The switch-on installs the upcalls before anything else; its own program,
// so nothing installed them before.
#include <gtest/gtest.h>

#include <memory>

#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "instrument/sb_inst.h"
#include "instrument/upcall_install.h"

TEST(InstrumentOn, InstallsTheUpcallsOnItsFirstRun) {
    EXPECT_FALSE(instrument_upcalls_installed());
    auto si = std::make_unique<SystemInfo>();
    si->instrBdType = 99;
    EXPECT_EQ(sb_inst_on(si.get(), 0), ERR_WRONG_INSTR_BOARD);
    EXPECT_TRUE(instrument_upcalls_installed()) << "even when the board is refused";
}
