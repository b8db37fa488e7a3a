// The serial families through the on/off entry points: each family's row
// switches on, checks its supplies with the flags it takes and switches
// off; a configuration refusal after a good switch-on leaves the family on
// for sb_inst_off to switch off.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "errors/err_codes.h"
#include "instrument/sb_inst.h"
#include "sim/serial/model_simulator.h"
#include "sim/wavemon/wave_monitor_model.h"
#include "tests/instrument/serial_family_fixture.h"

namespace {

using family_test::Names;
using family_test::operator+;
using family_test::SerialFamily;

// An instrument every check accepts (camera 13 on CameraLink, light 1),
// its EEPROM in agreement, a wave monitor beside its board.
class Instrument {
public:
    Instrument(int32_t board, int32_t system) : f(board, system) {
        f.si->frameGrabberType = 8;
        f.si->cameraType = 13;
        f.si->lightType = 1;
        f.si->pztPwr = -1;
        f.si->llcRange[0] = 0;
        f.si->llcRange[1] = 4000;
        f.si->wmComm.set(monitor.device_path());
        f.value("ADC_P200", {180});
        f.eeprom_matches_record();
    }
    family_test::ConfigDir config;
    SerialFamily f;
    kelm::sim::ModelSimulator<kelm::sim::WaveMonitorModel> monitor;
};

struct FamilyCase {
    const char* family;
    int32_t board, system;
    Names off;  // what the switch-off sends
};

const FamilyCase kFamilies[] = {
    {"Wezen", 1, 6, {"LLC_SET", "PZT_POWER"}},
    {"Vega", 3, 4, {"LLC_MODE_SET"}},
    {"Rigel", 3, 19, {"LLC_MODE_SET"}},
    {"Lyra", 3, 27, {"LLC_MODE_SET"}},
    {"Deneb", 6, 15, {"SHUTTER_STATE"}},
};

TEST(InstSerialDispatch, EachFamilySwitchesOnChecksAndOff) {
    for (const FamilyCase& c : kFamilies) {
        SCOPED_TRACE(c.family);
        Instrument i(c.board, c.system);
        SystemInfo* si = i.f.si;
        ASSERT_EQ(sb_inst_on(si, 0), NO_ERROR) << i.f.messages.text();
        EXPECT_EQ(si->instr.instrOn, 1);
        EXPECT_EQ(si->instr.familyOn, 1);
        EXPECT_TRUE(i.f.messages.text().ends_with(i.f.time_line("Instrument on"))) << i.f.messages.text();
        EXPECT_EQ(i.f.sent().front(), "SYSERR");

        i.f.sim.clear_requests();
        EXPECT_EQ(sb_inst_power_check(si, 0, 0, 0), NO_ERROR);
        EXPECT_EQ(i.f.sent().front(), c.board == 1 ? "PZT_CHK" : "POWER_CHK");

        i.f.sim.clear_requests();
        i.f.messages.clear();
        EXPECT_EQ(sb_inst_off(si), NO_ERROR);
        EXPECT_EQ(i.f.sent(), c.off);
        EXPECT_TRUE(i.f.messages.text().ends_with(i.f.time_line("Instrument off"))) << i.f.messages.text();
        EXPECT_EQ(si->instr.instrOn, 0);
        EXPECT_EQ(si->instr.familyOn, 0);
        EXPECT_EQ(sb_handle_is_open(si->link.boardPort), c.board == 1) << "only Wezen leaves its port open";
    }
}

// Each family takes the flags it knows: Wezen recover, Vega all three,
// Rigel strict, Lyra as Vega, Deneb none.
TEST(InstSerialDispatch, PowerCheckFlagsReachTheFamily) {
    struct Case {
        const char* name;
        int32_t board, system;
        const char* value;
        uint8_t byte;
        uint8_t largeAp, strict, recover;
        int32_t result;
        Names sent;
    };
    const Case cases[] = {
        {"Wezen recover", 1, 6, "PZT_CHK", 2, 1, 1, 1, ERR_PZT_STACK_FAULT, {"PZT_CHK", "PZT_POWER"}},
        {"Wezen without", 1, 6, "PZT_CHK", 2, 1, 1, 0, ERR_PZT_STACK_FAULT, {"PZT_CHK"}},
        {"Vega large aperture", 3, 4, "PZT3", 0, 1, 0, 0, ERR_INST_POWER, {"POWER_CHK", "DD_VOLTCHK", "PZT3"}},
        {"Vega strict", 3, 4, "DD_VOLTCHK", 20, 0, 1, 0, ERR_HW_FAIL, {"POWER_CHK", "DD_VOLTCHK"}},
        {"Vega lenient", 3, 4, "DD_VOLTCHK", 20, 0, 0, 1, NO_ERROR, {"POWER_CHK", "DD_VOLTCHK", "PZT_CHK"}},
        {"Rigel strict", 3, 19, "DD_VOLTCHK", 20, 1, 1, 1, ERR_HW_FAIL, {"POWER_CHK", "DD_VOLTCHK"}},
        {"Rigel ignores the rest", 3, 19, "DD_VOLTCHK", 20, 1, 0, 1, NO_ERROR, {"POWER_CHK", "DD_VOLTCHK"}},
        {"Lyra large aperture", 3, 27, "PZT3", 0, 1, 0, 0, ERR_INST_POWER, {"POWER_CHK", "DD_VOLTCHK", "PZT3"}},
        {"Deneb", 6, 15, "POWER_CHK", 0, 1, 1, 1, NO_ERROR, {"POWER_CHK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Instrument i(c.board, c.system);
        ASSERT_EQ(ur_initUZ(i.f.si), NO_ERROR);
        i.f.si->pztPwr = 150;
        i.f.si->instr.pifocMode = 2;
        i.f.value(c.value, {c.byte});
        EXPECT_EQ(sb_inst_power_check(i.f.si, c.largeAp, c.strict, c.recover), c.result);
        EXPECT_EQ(i.f.sent(), c.sent);
    }
}

// A light type the dispatcher refuses after the family came on: not on,
// but the family is, and sb_inst_off switches it off.
TEST(InstSerialDispatch, RefusalAfterSwitchOnThenOff) {
    for (const FamilyCase& c : kFamilies) {
        SCOPED_TRACE(c.family);
        Instrument i(c.board, c.system);
        i.f.si->lightType = 7;
        i.f.eeprom_matches_record();
        EXPECT_EQ(sb_inst_on(i.f.si, 0), ERR_SB_INST_CONFIG);
        EXPECT_TRUE(i.f.messages.text().ends_with("Unknown light type\n")) << i.f.messages.text();
        EXPECT_EQ(i.f.si->instr.instrOn, 0);
        EXPECT_EQ(i.f.si->instr.familyOn, 1);
        i.f.sim.clear_requests();
        EXPECT_EQ(sb_inst_off(i.f.si), NO_ERROR);
        EXPECT_EQ(i.f.sent(), c.off);
        EXPECT_EQ(i.f.si->instr.familyOn, 0);
        i.f.sim.clear_requests();
        EXPECT_EQ(sb_inst_off(i.f.si), NO_ERROR) << "a second switch-off does nothing";
        EXPECT_TRUE(i.f.sent().empty());
    }
}

// A family's failure comes back through sb_inst_on unchanged, nothing on.
TEST(InstSerialDispatch, FamilyFailureIsReturned) {
    Instrument i(3, 4);
    i.f.value("SYSERR", {11});
    EXPECT_EQ(sb_inst_on(i.f.si, 0), ERR_HW_FAIL);
    EXPECT_EQ(i.f.messages.text(), "Error: No LCA installed\nvega_inst_on: ERR_HW_FAIL\n");
    EXPECT_EQ(i.f.si->instr.instrOn, 0);
    EXPECT_EQ(i.f.si->instr.familyOn, 0);
    i.f.sim.clear_requests();
    EXPECT_EQ(sb_inst_off(i.f.si), NO_ERROR);
    EXPECT_TRUE(i.f.sent().empty());
}

}  // namespace
