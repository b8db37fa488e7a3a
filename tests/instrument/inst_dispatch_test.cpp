// The on/off dispatch by board family: the instrument that needs no board,
// refused board types, the rows of families this build does not have, and
// the flags that say what is on.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "calibration/cal_names.h"
#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "errors/err_codes.h"
#include "instrument/inst_families.h"
#include "instrument/sb_inst.h"
#include "support/test_support.h"

namespace {

using testing_support::CaptureMessages;

class InstDispatch : public ::testing::Test {
protected:
    // A configuration every check accepts: camera 12 on CameraLink, HeNe.
    void instrument(int32_t board, int32_t system = 0) {
        si_->instrBdType = board;
        si_->systemType = system;
        si_->frameGrabberType = 8;
        si_->cameraType = 12;
        si_->lightType = 1;
    }
    std::unique_ptr<SystemInfo> si_ = std::make_unique<SystemInfo>();
    CaptureMessages messages_;
};

TEST_F(InstDispatch, BoardNineSwitchesNothingAndSucceeds) {
    instrument(CAL_BOARD_NOTNEEDED);
    EXPECT_EQ(sb_inst_on(si_.get(), 0), NO_ERROR);
    EXPECT_EQ(si_->instr.instrOn, 1);
    EXPECT_EQ(si_->instr.familyOn, 1);
    EXPECT_EQ(sb_inst_power_check(si_.get(), 1, 1, 1), NO_ERROR);
    EXPECT_EQ(sb_inst_reconnect(si_.get()), NO_ERROR);
    EXPECT_EQ(sb_inst_check_eeprom(si_.get(), true), NO_ERROR);
    EXPECT_EQ(sb_inst_check_eeprom(si_.get(), false), NO_ERROR);
    EXPECT_EQ(sb_inst_off(si_.get()), NO_ERROR);
    EXPECT_EQ(si_->instr.instrOn, 0);
    EXPECT_EQ(si_->instr.familyOn, 0);
    EXPECT_EQ(sb_inst_off(si_.get()), NO_ERROR) << "a second switch-off does nothing";
    EXPECT_EQ(messages_.text(), "");
}

// Boards without a family are refused by switch-on, switch-off (of an
// instrument marked on) and the supply check, and nothing is marked on.
TEST_F(InstDispatch, BoardsWithoutAFamilyAreRefused) {
    for (const int32_t board : {0, 2, 4, 10, 99, -1}) {
        SCOPED_TRACE(board);
        instrument(board);
        EXPECT_EQ(sb_inst_on(si_.get(), 0), ERR_WRONG_INSTR_BOARD);
        EXPECT_EQ(si_->instr.instrOn, 0);
        EXPECT_EQ(si_->instr.familyOn, 0);
        EXPECT_EQ(sb_inst_power_check(si_.get(), 0, 0, 0), ERR_WRONG_INSTR_BOARD);
        si_->instr.instrOn = 1;
        EXPECT_EQ(sb_inst_off(si_.get()), ERR_WRONG_INSTR_BOARD);
        EXPECT_EQ(si_->instr.instrOn, 0) << "cleared whatever the switch-off returns";
    }
}

// Which row each board and system type selects.
TEST_F(InstDispatch, RowsBySystemTypeOnBoardThree) {
    struct Case {
        int32_t board;
        int32_t system;
        const char* family;  // null: no row
    };
    const Case cases[] = {
        {1, 0, "Wezen"},   {1, 19, "Wezen"}, {3, 19, "Rigel"},      {3, 27, "Lyra"},  {3, 4, "Vega"},
        {3, 23, "Vega"},   {3, -1, "Vega"},  {5, 14, "Antares"},    {6, 15, "Deneb"}, {7, 16, "FTP"},
        {8, 22, "CAN"},    {9, 0, "NOTNEEDED"}, {0, 0, nullptr},    {2, 0, nullptr},  {4, 0, nullptr},
        {99, 19, nullptr}, {-3, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.board) + "/" + std::to_string(c.system));
        const InstFamilyRow* row = inst_family_row(c.board, c.system);
        if (c.family == nullptr) {
            EXPECT_EQ(row, nullptr);
        } else {
            ASSERT_NE(row, nullptr);
            EXPECT_STREQ(row->family, c.family);
        }
    }
    // A row of one system type is named after it.
    for (const InstFamilyRow& row : inst_family_rows()) {
        if (row.systemType != kInstAnySystemType) {
            EXPECT_STREQ(system_traits(row.systemType).name, row.family);
        }
    }
}

// Every operation a row does not have yet answers with its message and
// ERR_NOT_IMPLEMENTED, never success, and marks nothing on.
TEST_F(InstDispatch, FamiliesNotBuiltSayNotAvailable) {
    for (const InstFamilyRow& row : inst_family_rows()) {
        SCOPED_TRACE(row.family);
        const int32_t system = row.systemType == kInstAnySystemType ? 0 : row.systemType;
        instrument(row.board, system);
        const std::string message = std::string(row.family) + " instrument family not available\n";
        if (row.on == nullptr) {
            messages_.clear();
            EXPECT_EQ(sb_inst_on(si_.get(), 0), ERR_NOT_IMPLEMENTED);
            EXPECT_EQ(messages_.text(), message);
            EXPECT_EQ(si_->instr.instrOn, 0);
            EXPECT_EQ(si_->instr.familyOn, 0);
        }
        if (row.off == nullptr) {
            si_->instr.familyOn = 1;
            messages_.clear();
            EXPECT_EQ(sb_inst_off(si_.get()), ERR_NOT_IMPLEMENTED);
            EXPECT_EQ(messages_.text(), message);
            EXPECT_EQ(si_->instr.familyOn, 0);
        }
        if (row.powerCheck == nullptr) {
            messages_.clear();
            EXPECT_EQ(sb_inst_power_check(si_.get(), 1, 1, 1), ERR_NOT_IMPLEMENTED);
            EXPECT_EQ(messages_.text(), message);
        }
        if (row.reconnect == nullptr) {
            messages_.clear();
            EXPECT_EQ(sb_inst_reconnect(si_.get()), ERR_NOT_IMPLEMENTED);
            EXPECT_EQ(messages_.text(), message);
        }
    }
}

TEST_F(InstDispatch, SwitchOffOfAnInstrumentThatIsOffCallsNothing) {
    for (const InstFamilyRow& row : inst_family_rows()) {
        SCOPED_TRACE(row.family);
        instrument(row.board, row.systemType == kInstAnySystemType ? 0 : row.systemType);
        EXPECT_EQ(sb_inst_off(si_.get()), NO_ERROR);
    }
    instrument(99);
    EXPECT_EQ(sb_inst_off(si_.get()), NO_ERROR);
    EXPECT_EQ(messages_.text(), "");
}

// A refusal after a good family switch-on leaves the family marked on, so
// the switch-off runs; a second switch-on after the refusal still works.
TEST_F(InstDispatch, TheFamilyFlagOutlivesARefusal) {
    instrument(CAL_BOARD_NOTNEEDED);
    si_->cameraType = 0;
    EXPECT_EQ(sb_inst_on(si_.get(), 0), ERR_SB_INST_CONFIG);
    EXPECT_EQ(messages_.text(), "Unknown camera type\n");
    EXPECT_EQ(si_->instr.instrOn, 0);
    EXPECT_EQ(si_->instr.familyOn, 1);
    EXPECT_EQ(sb_inst_off(si_.get()), NO_ERROR);
    EXPECT_EQ(si_->instr.familyOn, 0);

    EXPECT_EQ(sb_inst_on(si_.get(), 0), ERR_SB_INST_CONFIG);
    si_->cameraType = 12;
    EXPECT_EQ(sb_inst_on(si_.get(), 0), NO_ERROR) << "again after a refusal";
    EXPECT_EQ(si_->instr.instrOn, 1);
    // Switched on again, now refused: no longer fully on.
    si_->lightType = 6;
    EXPECT_EQ(sb_inst_on(si_.get(), 0), ERR_SB_INST_CONFIG);
    EXPECT_EQ(si_->instr.instrOn, 0);
    EXPECT_EQ(si_->instr.familyOn, 1);
    EXPECT_EQ(sb_inst_off(si_.get()), NO_ERROR);
    EXPECT_EQ(si_->instr.familyOn, 0);
}

TEST_F(InstDispatch, NoRecordNoWork) {
    EXPECT_EQ(sb_inst_on(nullptr, 0), ERR_SYS_INFO_NOT_AVAIL);
    EXPECT_EQ(sb_inst_off(nullptr), ERR_SYS_INFO_NOT_AVAIL);
    EXPECT_EQ(sb_inst_power_check(nullptr, 0, 0, 0), ERR_SYS_INFO_NOT_AVAIL);
    EXPECT_EQ(sb_inst_reconnect(nullptr), ERR_SYS_INFO_NOT_AVAIL);
    EXPECT_EQ(sb_inst_check_eeprom(nullptr, true), ERR_SYS_INFO_NOT_AVAIL);
}

}  // namespace
