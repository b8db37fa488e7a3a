// pi_dmiCtrl_initDmi over stand-in driver rows, kind by kind: the operations
// each kind calls and where the flag goes, every failing step with its lines
// and code, the state a failure leaves, and the zeroing of kinds 3, 6, 7, 9.
#include <string>
#include <vector>

#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "stand_in_row.h"

namespace {

using Lines = std::vector<std::string>;

constexpr int32_t kDriverError = ERR_UZ_COMM;
constexpr uint8_t kFlag = 5;

// A kind as the control should treat it. Null operation names: the kind
// has no such step; kind 6's row prints its own lines, so its names are
// null too (kZEncoder marks it).
struct KindCase {
    int32_t kind;
    const char* initPrefix;
    const char* openOp;
    const char* initOp;
    bool hasInit;
    const char* flagTo;  // "open", "init", "both" or ""
    bool statusChecked;
    bool zeroed;
};

const KindCase kKinds[] = {
    {1, "pi_dmiCtrl::initCorvel", nullptr, "pi_corvel_init", true, "", true, false},
    {2, "pi_dmiCtrl::initVex", "pi_vex_open", "pi_vex_init", true, "", true, false},
    {3, "pi_dmiCtrl::initHeid", "pi_heid_open", "pi_heid_init", true, "", true, true},
    {4, "pi_dmiCtrl::initLcdmi", "pi_lcdmi_open", "pi_lcdmi_init", true, "", false, false},
    {6, "pi_dmiCtrl::initZEncoder", nullptr, nullptr, true, "", false, true},
    {7, "pi_dmiCtrl::initUsded2", "pi_usded2_open", nullptr, false, "open", false, true},
    {8, "pi_dmiCtrl::initVex501", "pi_vex501_open", "pi_vex501_init", true, "init", false, false},
    {9, "pi_dmiCtrl::initMetronics", "pi_metronics_open", "pi_metronics_init", true, "", false, true},
    {10, "pi_dmiCtrl::initPxxVex501", "pi_pxx_vex501_open", "pi_pxx_vex501_init", true, "both", false, false},
    {11, "pi_dmiCtrl::initRenishawStepnet", "pi_renishaw_stepnet_open", "pi_renishaw_stepnet_init", true, "init",
     false, false},
    {12, "pi_dmiCtrl::initStepnet", "pi_stepnet_open", "pi_stepnet_init", true, "init", false, false},
};

std::string flag_for(const KindCase& c, const std::string& step) {
    const std::string to = c.flagTo;
    return to == step || to == "both" ? std::to_string(kFlag) : "0";
}

// The calls of a successful initialisation from a closed handle.
std::vector<std::string> calls_of(const KindCase& c) {
    std::vector<std::string> calls;
    if (c.openOp != nullptr) calls.push_back("open " + flag_for(c, "open"));
    if (c.hasInit) calls.push_back("init " + flag_for(c, "init"));
    if (c.zeroed) calls.push_back("read");
    return calls;
}

class InitByKind : public StandInTest, public ::testing::WithParamInterface<KindCase> {
protected:
    // State that a failing step must leave alone.
    void preset() {
        PosInstrState& pi = si_.posInstr;
        pi.piPosition = 3.5;
        pi.piLastCount = 9;
        pi.piZeroOffset = 1.25;
        pi.piCheckJump = 0;
        pi.piReady = 0;
    }
    // A kind without the failing step never reaches it: it initialises.
    bool passes_without(bool hasStep, const char* why) {
        if (hasStep) return false;
        EXPECT_EQ(pi_dmiCtrl_initDmi(&si_, kFlag), NO_ERROR) << why;
        EXPECT_EQ(stand_in().take(), calls_of(GetParam()));
        return true;
    }
    void expect_preset_kept() {
        const PosInstrState& pi = si_.posInstr;
        EXPECT_EQ(pi.piPosition, 3.5);
        EXPECT_EQ(pi.piLastCount, 9);
        EXPECT_EQ(pi.piZeroOffset, 1.25);
        EXPECT_EQ(pi.piReady, 0);
    }
};

TEST_P(InitByKind, OpensInitialisesAndZeroes) {
    const KindCase& c = GetParam();
    use_kind(c.kind);
    preset();
    stand_in().value(2.0);
    ASSERT_EQ(pi_dmiCtrl_initDmi(&si_, kFlag), NO_ERROR);
    EXPECT_EQ(stand_in().take(), calls_of(c));
    EXPECT_EQ(lines(), Lines{});
    const PosInstrState& pi = si_.posInstr;
    EXPECT_EQ(pi.piReady, 1);
    EXPECT_EQ(pi.piLastCount, 0);
    EXPECT_EQ(pi.piCheckJump, 1);
    EXPECT_EQ(pi.piPosition, 0.0);
    EXPECT_EQ(pi.piZeroOffset, c.zeroed ? 2.0 : 0.0) << "only kinds 3, 6, 7 and 9 take their first reading as zero";
    EXPECT_EQ(pi.piHandle, c.openOp != nullptr ? 77 : kSysInfoClosedHandle);

    // Initialised again with the device open: no second open.
    ASSERT_EQ(pi_dmiCtrl_initDmi(&si_, kFlag), NO_ERROR);
    std::vector<std::string> again = calls_of(c);
    if (c.openOp != nullptr) again.erase(again.begin());
    EXPECT_EQ(stand_in().take(), again);
}

TEST_P(InitByKind, FailingOpenKeepsTheState) {
    const KindCase& c = GetParam();
    use_kind(c.kind);
    preset();
    stand_in().openError = kDriverError;
    if (passes_without(c.openOp != nullptr, "the kind opens nothing")) return;
    const int32_t expected = c.kind == 7 ? ERR_CANT_ACCESS_USDED2 : kDriverError;
    EXPECT_EQ(pi_dmiCtrl_initDmi(&si_, kFlag), expected);
    EXPECT_EQ(stand_in().take(), std::vector<std::string>{"open " + flag_for(c, "open")});
    EXPECT_EQ(lines(), (Lines{std::string(c.initPrefix) + " - Error calling " + c.openOp + ": ERR_UZ_COMM",
                              std::string("pi_dmiCtrl_initDmi: ") + err_name(expected)}));
    expect_preset_kept();
    EXPECT_EQ(si_.posInstr.piHandle, kSysInfoClosedHandle);
}

TEST_P(InitByKind, FailingInitKeepsTheState) {
    const KindCase& c = GetParam();
    use_kind(c.kind);
    preset();
    stand_in().initError = kDriverError;
    if (passes_without(c.hasInit, "the kind has no init")) return;
    EXPECT_EQ(pi_dmiCtrl_initDmi(&si_, kFlag), kDriverError);
    Lines expected;
    if (c.initOp != nullptr) expected.push_back(std::string(c.initPrefix) + " - Error calling " + c.initOp + ": ERR_UZ_COMM");
    expected.push_back("pi_dmiCtrl_initDmi: ERR_UZ_COMM");
    EXPECT_EQ(lines(), expected);
    expect_preset_kept();
}

TEST_P(InitByKind, InitStatusFailsOnlyWhereTheKindChecksIt) {
    const KindCase& c = GetParam();
    use_kind(c.kind);
    preset();
    stand_in().initStatus = 3;
    const int32_t result = pi_dmiCtrl_initDmi(&si_, kFlag);
    if (!c.statusChecked) {
        EXPECT_EQ(result, NO_ERROR);
        EXPECT_EQ(lines(), Lines{});
        return;
    }
    EXPECT_EQ(result, ERR_POS_INSTR_READ);
    EXPECT_EQ(lines(), (Lines{std::string(c.initPrefix) + " - " + c.initOp + " status: 3",
                              "pi_dmiCtrl_initDmi: ERR_POS_INSTR_READ"}));
    expect_preset_kept();
}

TEST_P(InitByKind, FailingZeroReadLeavesItNotReady) {
    const KindCase& c = GetParam();
    use_kind(c.kind);
    preset();
    stand_in().readError = kDriverError;
    if (passes_without(c.zeroed, "the kind takes no reading at start")) return;
    EXPECT_EQ(pi_dmiCtrl_initDmi(&si_, kFlag), kDriverError);
    Lines expected;
    if (c.kind != 6) {
        const std::string name = c.initPrefix;
        const std::string read_prefix = "pi_dmiCtrl::readPos" + name.substr(name.find("init") + 4);
        const std::string read_op = c.kind == 3 ? "pi_heid_pos" : c.kind == 7 ? "pi_usded2_pos" : "pi_metronics_pos";
        expected.push_back(read_prefix + " - Error calling " + read_op + ": ERR_UZ_COMM");
    }
    expected.push_back("pi_dmiCtrl_readPos: ERR_UZ_COMM");
    expected.push_back("pi_dmiCtrl_initDmi: ERR_UZ_COMM");
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(si_.posInstr.piReady, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, InitByKind, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return "Kind" + std::to_string(info.param.kind); });

// Kinds without a driver, with or without a stand-in row.
TEST_F(StandInTest, KindsWithoutADriverAreRefused) {
    for (int32_t kind : {0, 5, -1, 13}) {
        SCOPED_TRACE(kind);
        use_kind(kind);
        EXPECT_EQ(pi_dmiCtrl_initDmi(&si_, 0), ERR_NO_ACTIVE_DMI_FOR_INSTR);
        EXPECT_EQ(lines(), Lines{"pi_dmiCtrl_initDmi: ERR_NO_ACTIVE_DMI_FOR_INSTR"});
        EXPECT_EQ(si_.posInstr.piReady, 0);
    }
    EXPECT_EQ(pi_dmiCtrl_initDmi(nullptr, 0), ERR_NO_ACTIVE_DMI_FOR_INSTR);
    EXPECT_EQ(lines(), Lines{"pi_dmiCtrl_initDmi: ERR_NO_ACTIVE_DMI_FOR_INSTR"});
    EXPECT_TRUE(stand_in().take().empty());
}

// A row not filled yet, or filled without an operation its kind needs,
// answers like a kind without a driver: never a call through a null pointer.
TEST_F(StandInTest, UnfilledRowsAnswerNoActiveInstrument) {
    const PiDriverOps no_open = {nullptr, stand_in_ops().init, stand_in_ops().read, nullptr};
    const PiDriverOps no_init = {stand_in_ops().open, nullptr, stand_in_ops().read, nullptr};
    const PiDriverOps no_read = {stand_in_ops().open, stand_in_ops().init, nullptr, nullptr};
    struct RowCase {
        int32_t kind;
        const PiDriverOps* row;
    };
    for (const RowCase& rc : {RowCase{2, nullptr}, RowCase{8, &no_open}, RowCase{4, &no_init}, RowCase{1, &no_read},
                              RowCase{12, nullptr}}) {
        SCOPED_TRACE(rc.kind);
        ScopedPiDriverRow row(rc.kind, rc.row);
        use_kind(rc.kind);
        EXPECT_EQ(pi_dmiCtrl_initDmi(&si_, 0), ERR_NO_ACTIVE_DMI_FOR_INSTR);
        EXPECT_EQ(lines(), Lines{"pi_dmiCtrl_initDmi: ERR_NO_ACTIVE_DMI_FOR_INSTR"});
        EXPECT_EQ(pi_dmiCtrl_update(&si_), ERR_NO_ACTIVE_DMI_FOR_INSTR);
        EXPECT_EQ(lines(), Lines{"pi_dmiCtrl_readPos: ERR_NO_ACTIVE_DMI_FOR_INSTR"});
    }
    // Kind 7 needs no init: a row without one serves it.
    ScopedPiDriverRow row(7, &no_init);
    use_kind(7);
    EXPECT_EQ(pi_dmiCtrl_initDmi(&si_, 0), NO_ERROR);
    EXPECT_TRUE(stand_in().take().size() == 2);
}

// The drivers built so far fill rows 1 and 6; the others are empty until
// their drivers exist.
TEST(DriverTable, FilledRows) {
    EXPECT_NE(pi_driver_row(PI_KIND_CORVEL), nullptr);
    EXPECT_NE(pi_driver_row(PI_KIND_ZENCODER), nullptr);
    EXPECT_EQ(pi_driver_row(PI_KIND_NONE), nullptr);
    EXPECT_EQ(pi_driver_row(PI_KIND_MICROLYNX), nullptr);
    EXPECT_EQ(pi_driver_row(-1), nullptr);
    EXPECT_EQ(pi_driver_row(PI_KIND_COUNT), nullptr);
}

}  // namespace
