// The slots of the wrapper-library backend through the simulator: which
// export each calls for each axis, with which values, and its result.
#include <array>
#include <cfloat>
#include <sstream>

#include "motion/mc_info.h"
#include "pxx_fixture.h"

namespace {

// Adds one preset layout to the shared fixture, used by the by-axis table and the align/view test,
// so that an axis without a node and an inactive axis can be told apart from the four axes with a
// node, 0, 1, 2 and 5.
class PxxSlots : public PxxTest {
protected:
    // Axis 3 (R) has no node, axis 4 (P) no label: inactive.
    McInfo* ready_with_gaps() {
        // Node -1 leaves the axis active with motorNum -1, so slots on axis 3 answer from the
        // table instead of calling the library, while the empty label makes axis 4 inactive.
        sim_->preset("node_id", "3,-1");
        sim_->preset("label", "4,");
        return ready();
    }
};

// One expected outcome of one slot call; calls is compared exactly with the drained call log, and
// values only when err is NO_ERROR or the slot is get_ipos.
struct SlotRow {
    const char* slot;
    int32_t axis;
    int32_t err;
    std::string calls;   // besides the error text a failure line asks for
    std::string values;  // what the slot reported, blank-separated
};

// Writes the n values with single blanks between them and none at the end, so n of 0 gives an
// empty string.
std::string joined(const int32_t* v, int n) {
    std::ostringstream out;
    for (int i = 0; i < n; ++i) out << (i ? " " : "") << v[i];
    return out.str();
}

// Runs one slot of the table in force; returns its result and what it reported.
int32_t run_slot(McInfo* mc, const std::string& slot, int32_t axis, std::string* values) {
    // Every entry starts at -99 so the caller can tell afterwards whether the slot wrote a value
    // at all.
    int32_t out[MC_MAX_AXES];
    for (int32_t& v : out) v = -99;
    // The all-axes form reports one value per table entry, MC_MAX_AXES of them; every other axis
    // number reports one.
    const int n = axis == MC_ALL_AXES ? MC_MAX_AXES : 1;
    // A slot name that matches no branch below leaves this value as the result, so a misspelt row
    // fails on its err column.
    int32_t err = ERR_INTERNAL_TQ;
    // 99 marks the flag as unwritten, as -99 does for out.
    uint8_t flag = 99;
    // Each slot gets fixed arguments: acceleration 100, velocity 1000, absolute mode, reports on,
    // and closed loop enabled.
    if (slot == "get_status") err = gl_mc_ops.get_status(mc, axis, out);
    else if (slot == "get_error") err = gl_mc_ops.get_error(mc, axis, out);
    else if (slot == "get_ipos") err = gl_mc_ops.get_ipos(mc, axis, out);
    else if (slot == "stop") err = gl_mc_ops.stop(mc, axis);
    else if (slot == "set_accel") err = gl_mc_ops.set_accel(mc, axis, 100);
    else if (slot == "set_velocity") err = gl_mc_ops.set_velocity(mc, axis, 1000);
    else if (slot == "set_mode") err = gl_mc_ops.set_mode(mc, axis, MC_MODE_ABSOLUTE);
    else if (slot == "axis_pos_report") err = gl_mc_ops.axis_pos_report(mc, axis, 1);
    else if (slot == "get_axis_config") err = gl_mc_ops.get_axis_config(mc, axis);
    else if (slot == "home_state") err = gl_mc_ops.home_state(mc, axis, &flag);
    else if (slot == "supports_closed_loop") err = gl_mc_ops.get_supports_external_closed_loop(mc, axis, &flag);
    else if (slot == "closed_loop_enabled") err = gl_mc_ops.get_external_closed_loop_enabled(mc, axis, &flag);
    else if (slot == "amp_fault") err = gl_mc_ops.get_external_closed_loop_amp_fault(mc, axis, &flag);
    else if (slot == "set_closed_loop") err = gl_mc_ops.set_external_closed_loop_enabled(mc, axis, 1);
    // Only the first entry is checked, because both the single-axis form and the all-axes form
    // write it; an untouched out falls through to the flag and then to an empty string.
    const bool reads = out[0] != -99;
    if (reads) *values = joined(out, n);
    else if (flag != 99) *values = std::to_string(flag);
    else *values = "";
    return err;
}

// With ready_with_gaps the all form asks only axes 0, 1, 2 and 5: axis 3 has no node, axis 4 is
// inactive and 6 and 7 have no label.
constexpr const char* kAllStatus =
    "GetAxisStatus_MWI(0)\nGetAxisStatus_MWI(1)\nGetAxisStatus_MWI(2)\nGetAxisStatus_MWI(5)\n";
constexpr const char* kAllErrors =
    "GetAxisError_MWI(0)\nGetAxisError_MWI(1)\nGetAxisError_MWI(2)\nGetAxisError_MWI(5)\n";
// Axis 3 is included here because set_accel converts with the axis's own scale; 610625 is
// 977000000 / (100 x 16) for the value 100 that run_slot sends.
constexpr const char* kAllAccel =
    "SetAcceleration_MWI(0, 610625)\nSetAcceleration_MWI(1, 610625)\nSetAcceleration_MWI(2, 610625)\n"
    "SetAcceleration_MWI(3, 610625)\nSetAcceleration_MWI(5, 610625)\n";
// Axis 3 is left out: the all form clears its report flag instead of calling.
constexpr const char* kAllReports =
    "SetPositionReport_MWI(0, 1)\nSetPositionReport_MWI(1, 1)\nSetPositionReport_MWI(2, 1)\n"
    "SetPositionReport_MWI(5, 1)\n";
constexpr const char* kAllPositions =
    "GetPosition_MWI(0)\nGetPosition_MWI(1)\nGetPosition_MWI(2)\nGetPosition_MWI(5)\n";
constexpr int32_t kNa = MC_RAW_POS_NA;

// The rows run in order on one set-up, so each row sees what the earlier rows stored.
TEST_F(PxxSlots, SlotsByAxis) {
    McInfo* mc = ready_with_gaps();
    ASSERT_NE(mc, nullptr);
    sim_->preset("axis_error", "0,17");
    sim_->preset("position", "0,100");
    sim_->preset("position", "5,-7.9");
    // Every axis is marked homed before any position is read.
    for (McAxis& a : mc->axes) a.homeFound = 1;
    const std::string na = std::to_string(kNa);
    // Order matters in several places: the second set_mode row on axis 2 makes no call because the
    // first already set absolute mode, and the closed-loop rows read 0, enable, then read 1.
    // Position -7.9 on axis 5 reports -7, cut toward zero. Velocity 1000 on axis 1 becomes 1000 x
    // 8000000 / (16 x 32768) = 15258.7890625.
    const SlotRow rows[] = {
        {"get_status", 0, NO_ERROR, "GetAxisStatus_MWI(0)\n", "2"},
        {"get_status", 3, NO_ERROR, "", "4"},  // no node: no call
        {"get_status", 4, NO_ERROR, "", "254"},  // inactive: no call
        {"get_status", 5, NO_ERROR, "GetAxisStatus_MWI(5)\n", "2"},
        {"get_status", 6, NO_ERROR, "", "254"},
        {"get_status", 7, NO_ERROR, "", "254"},
        {"get_status", 8, NO_ERROR, kAllStatus, "2 2 2 4 4 2 4 4"},
        {"get_status", 9, NO_ERROR, "GetStatus_MWI()\n", "0"},
        {"get_status", 10, ERR_MC_INVALID_AXIS, "", "-99"},
        {"get_status", -1, ERR_MC_INVALID_AXIS, "", "-99"},
        {"get_error", 0, NO_ERROR, "GetAxisError_MWI(0)\n", "17"},
        {"get_error", 3, NO_ERROR, "", "267"},
        {"get_error", 4, NO_ERROR, "", "254"},
        {"get_error", 7, NO_ERROR, "", "254"},
        {"get_error", 8, NO_ERROR, kAllErrors, "17 0 0 267 267 0 255 255"},
        {"get_error", 9, NO_ERROR, "GetError_MWI()\n", "0"},
        {"get_error", 10, ERR_MC_INVALID_AXIS, "", "-99"},
        {"get_ipos", 0, NO_ERROR, "GetPosition_MWI(0)\n", "100"},
        {"get_ipos", 3, NO_ERROR, "", na},
        {"get_ipos", 4, ERR_MC_AXIS_INACTIVE, "", na},
        {"get_ipos", 5, NO_ERROR, "GetPosition_MWI(5)\n", "-7"},
        {"get_ipos", 6, ERR_MC_AXIS_INACTIVE, "", na},
        {"get_ipos", 7, ERR_MC_AXIS_INACTIVE, "", na},
        {"get_ipos", 8, NO_ERROR, kAllPositions, "100 0 0 " + na + " " + na + " -7 " + na + " " + na},
        {"get_ipos", 9, ERR_MC_INVALID_AXIS, "", ""},
        {"get_ipos", 10, ERR_MC_INVALID_AXIS, "", ""},
        {"stop", 0, NO_ERROR, "StopAxis_MWI(0)\n", ""},
        {"stop", 3, NO_ERROR, "StopAxis_MWI(3)\n", ""},
        {"stop", 4, NO_ERROR, "StopAxis_MWI(4)\n", ""},
        {"stop", 6, NO_ERROR, "Stop_MWI()\n", ""},
        {"stop", 7, ERR_MC_INVALID_AXIS, "", ""},
        {"stop", 8, NO_ERROR, "Stop_MWI()\n", ""},
        {"stop", 9, ERR_MC_INVALID_AXIS, "", ""},
        {"stop", 10, ERR_MC_INVALID_AXIS, "", ""},
        {"set_accel", 0, NO_ERROR, "SetAcceleration_MWI(0, 610625)\n", ""},
        {"set_accel", 3, NO_ERROR, "SetAcceleration_MWI(3, 610625)\n", ""},
        {"set_accel", 4, ERR_MC_AXIS_INACTIVE, "", ""},  // no scale to convert with
        {"set_accel", 7, ERR_MC_AXIS_INACTIVE, "", ""},
        {"set_accel", 6, NO_ERROR, kAllAccel, ""},
        {"set_accel", 8, NO_ERROR, kAllAccel, ""},
        {"set_accel", 9, ERR_MC_INVALID_AXIS, "", ""},
        {"set_accel", 10, ERR_MC_INVALID_AXIS, "", ""},
        {"set_velocity", 1, NO_ERROR, "SetVelocity_MWI(1, 15258.7890625)\n", ""},
        {"set_velocity", 9, ERR_MC_INVALID_AXIS, "", ""},
        {"set_mode", 2, NO_ERROR, "SetMoveMode_MWI(2, 1)\n", ""},
        {"set_mode", 2, NO_ERROR, "", ""},  // already absolute
        {"set_mode", 8, NO_ERROR,
         "SetMoveMode_MWI(0, 1)\nSetMoveMode_MWI(1, 1)\nSetMoveMode_MWI(2, 1)\nSetMoveMode_MWI(3, 1)\n"
         "SetMoveMode_MWI(5, 1)\n",
         ""},
        {"axis_pos_report", 0, NO_ERROR, "SetPositionReport_MWI(0, 1)\n", ""},
        {"axis_pos_report", 3, NO_ERROR, "SetPositionReport_MWI(3, 1)\n", ""},
        {"axis_pos_report", 6, NO_ERROR, kAllReports, ""},
        {"axis_pos_report", 7, ERR_MC_INVALID_AXIS, "", ""},
        {"axis_pos_report", 8, NO_ERROR, kAllReports, ""},
        {"axis_pos_report", 9, ERR_MC_INVALID_AXIS, "", ""},
        {"axis_pos_report", 10, ERR_MC_INVALID_AXIS, "", ""},
        {"get_axis_config", 0, 1, "", ""},
        {"get_axis_config", 4, ERR_MC_AXIS_INACTIVE, "", ""},
        {"get_axis_config", 6, ERR_MC_INVALID_AXIS, "", ""},
        {"home_state", 0, NO_ERROR, "GetHomeState_MWI(0)\n", "0"},
        {"home_state", 3, NO_ERROR, "", "0"},
        {"home_state", 4, ERR_MC_AXIS_INACTIVE, "", "99"},
        {"home_state", 6, ERR_MC_INVALID_AXIS, "", "99"},
        {"home_state", 8, ERR_MC_INVALID_AXIS, "", "99"},
        {"supports_closed_loop", 2, NO_ERROR, "GetSupportsExternalClosedLoop_MWI(2)\n", "1"},
        {"supports_closed_loop", 0, NO_ERROR, "GetSupportsExternalClosedLoop_MWI(0)\n", "0"},
        {"supports_closed_loop", 3, NO_ERROR, "", "0"},
        {"supports_closed_loop", 4, ERR_MC_AXIS_INACTIVE, "", "0"},
        {"supports_closed_loop", 6, ERR_MC_INVALID_AXIS, "", "0"},
        {"closed_loop_enabled", 2, NO_ERROR, "GetExternalClosedLoopEnabled_MWI(2)\n", "0"},
        {"set_closed_loop", 2, NO_ERROR, "SetExternalClosedLoopEnabled_MWI(2, 1)\n", ""},
        {"closed_loop_enabled", 2, NO_ERROR, "GetExternalClosedLoopEnabled_MWI(2)\n", "1"},
        {"set_closed_loop", 3, NO_ERROR, "", ""},
        {"set_closed_loop", 8, ERR_MC_INVALID_AXIS, "", ""},
        {"amp_fault", 1, NO_ERROR, "GetExternalClosedLoopAmplifierFault_MWI(1)\n", "0"},
        {"amp_fault", 3, NO_ERROR, "", "0"},
        {"amp_fault", 7, ERR_MC_INVALID_AXIS, "", "0"},
    };
    // Drains the log left by set-up and the presets so the first row sees only its own calls.
    calls();
    for (const SlotRow& r : rows) {
        SCOPED_TRACE(std::string(r.slot) + " axis " + std::to_string(r.axis));
        std::string values;
        EXPECT_EQ(run_slot(mc, r.slot, r.axis, &values), r.err);
        // A failure line carries the library's error text.
        const bool failure_line = r.err != NO_ERROR && r.slot != std::string("get_axis_config");
        EXPECT_EQ(calls(), r.calls + (failure_line ? "GetErrorString_MWI()\n" : ""));
        // get_ipos is compared even on failure because it still writes MC_RAW_POS_NA for axes 4, 6
        // and 7, and writes nothing for 9 and 10.
        if (r.err == NO_ERROR || r.slot == std::string("get_ipos")) {
            EXPECT_EQ(values, r.values);
        }
    }
    // Stored on success.
    EXPECT_EQ(mc->axes[0].accel, 100);
    // Axis 1 keeps 1000 from the set_velocity row; the failing row on axis 9 stored nothing.
    EXPECT_EQ(mc->axes[1].velocity, 1000);
    EXPECT_EQ(mc->axes[3].posReportOn, 0);  // no node: the all form clears it
    EXPECT_EQ(mc->axes[0].posReportOn, 1);
}

// Covers a fault flag read back from the library, then how injected library errors are mapped and
// reported.
TEST_F(PxxSlots, AmplifierFaultAndFailures) {
    McInfo* mc = ready();
    sim_->preset("amp_fault", "1,1");
    uint8_t fault = 0;
    EXPECT_EQ(gl_mc_ops.get_external_closed_loop_amp_fault(mc, 1, &fault), NO_ERROR);
    EXPECT_EQ(fault, 1);
    // A library failure: mapped, and the failure line with the library's text.
    sim_->preset("error_string", "axis busy");
    // The injected code 12 comes back as ERR_MC_AXIS_BUSY, and the failure line ends with the
    // preset error text.
    sim_->inject_fault("GetAxisStatus_MWI", 12, 1);
    int32_t status = 0;
    EXPECT_EQ(gl_mc_ops.get_status(mc, 1, &status), ERR_MC_AXIS_BUSY);
    EXPECT_TRUE(said("mc_get_status_pxx failed: ERR_MC_AXIS_BUSY; axis busy\n")) << messages_.text();
    // The all form stops at the first failure.
    sim_->inject_fault("SetAcceleration_MWI", 256, 1);
    calls();
    EXPECT_EQ(gl_mc_ops.set_accel(mc, MC_ALL_AXES, 10), ERR_MC_COMM);
    // One call only: the all form gives up at the first failing axis instead of trying the rest.
    EXPECT_EQ(count(calls(), "SetAcceleration_MWI"), 1);
    EXPECT_TRUE(said("mc_set_accel_pxx failed: ERR_MC_COMM; axis busy\n"));
}

// Accepted ranges are 1..32767 for acceleration and 1..16383 for velocity, and mode 2 is refused;
// each refusal happens before any Set call.
TEST_F(PxxSlots, AccelerationAndVelocityLimits) {
    McInfo* mc = ready();
    calls();
    for (int32_t value : {0, 32768, -1}) EXPECT_EQ(gl_mc_ops.set_accel(mc, 0, value), ERR_PARAM_OUT_OF_RANGE) << value;
    for (int32_t value : {0, 16384}) EXPECT_EQ(gl_mc_ops.set_velocity(mc, 0, value), ERR_PARAM_OUT_OF_RANGE) << value;
    EXPECT_EQ(gl_mc_ops.set_mode(mc, 0, 2), ERR_PARAM_OUT_OF_RANGE);
    const std::string refused = calls();
    EXPECT_EQ(count(refused, "Set"), 0) << refused;
    // No library call was made, so the failure line has an empty text after the semicolon.
    EXPECT_TRUE(said("mc_set_accel_pxx failed: ERR_PARAM_OUT_OF_RANGE; \n"));
    EXPECT_EQ(gl_mc_ops.set_accel(mc, 0, 1), NO_ERROR);
    EXPECT_EQ(gl_mc_ops.set_accel(mc, 0, 32767), NO_ERROR);
    EXPECT_EQ(gl_mc_ops.set_velocity(mc, 0, 16383), NO_ERROR);
    // The accepted values reach the library converted: 977000000 / (value x 16) for acceleration
    // and value x 8000000 / (16 x 32768) for velocity.
    EXPECT_EQ(calls(), "SetAcceleration_MWI(0, " + sim_double(977000000.0 / 16) + ")\nSetAcceleration_MWI(0, " +
                           sim_double(977000000.0 / (32767 * 16.0)) + ")\nSetVelocity_MWI(0, " +
                           sim_double(16383 * 8000000.0 / (16 * 32768.0)) + ")\n");
}

// A forward correction table that doubles and knows -10..10.
class Doubling : public McCorrectionTable {
public:
    // Returns false outside -10..10 and leaves *out unwritten.
    bool map(double in, double* out) const override {
        if (in < -10 || in > 10) return false;
        *out = 2 * in;
        return true;
    }
};

TEST_F(PxxSlots, MovesRoundTheirCountsAndRefuseWhatDoesNotFit) {
    McInfo* mc = ready();
    // Under the joystick an axis does not move.
    EXPECT_EQ(gl_mc_ops.move(mc, 0, 1.0f), ERR_MC_MISC);
    // mc_init enabled every joystick, so moves are refused until disable_joy turns them off.
    EXPECT_EQ(messages_.text(), "mc_move_pxx failed: joy_on\n");
    ASSERT_EQ(gl_mc_ops.disable_joy(mc, MC_ALL_AXES), NO_ERROR);
    calls();
    // Pitch 1000 counts per unit: half a count rounds away from zero.
    EXPECT_EQ(gl_mc_ops.move(mc, 0, 0.0005f), NO_ERROR);
    EXPECT_EQ(gl_mc_ops.move(mc, 0, -0.0005f), NO_ERROR);
    EXPECT_EQ(calls(), "Move_MWI(0, 1)\nMove_MWI(0, -1)\n");
    EXPECT_EQ(mc->axes[0].moving, 1);
    // Counts beyond 32 bits are refused before any call.
    EXPECT_EQ(gl_mc_ops.move(mc, 0, 3e6f), ERR_MC_RANGE);
    EXPECT_EQ(gl_mc_ops.move(mc, 0, -3e6f), ERR_MC_RANGE);
    EXPECT_EQ(count(calls(), "Move_MWI"), 0);
    EXPECT_EQ(gl_mc_ops.move(mc, 6, 1.0f), ERR_MC_INVALID_AXIS);
    // Absolute: the raw position is the target; relative: added when known.
    ASSERT_EQ(gl_mc_ops.set_mode(mc, 1, MC_MODE_ABSOLUTE), NO_ERROR);
    // In absolute mode 2.0 x 1000 = 2000 counts becomes rawPos directly.
    EXPECT_EQ(gl_mc_ops.move(mc, 1, 2.0f), NO_ERROR);
    EXPECT_EQ(mc->axes[1].rawPos, 2000);
    ASSERT_EQ(gl_mc_ops.set_mode(mc, 1, MC_MODE_RELATIVE), NO_ERROR);
    // Relative: -0.5 gives -500 counts, added to 2000 for 1500.
    EXPECT_EQ(gl_mc_ops.move(mc, 1, -0.5f), NO_ERROR);
    EXPECT_EQ(mc->axes[1].rawPos, 1500);
    // A sum beyond 32 bits is not known.
    mc->axes[1].rawPos = 2147483000;
    EXPECT_EQ(gl_mc_ops.move(mc, 1, 1.0f), NO_ERROR);
    EXPECT_EQ(mc->axes[1].rawPos, MC_RAW_POS_NA);
    // Through the forward correction table, and a value outside it.
    mc->axes[2].fwdTable = new Doubling;
    ASSERT_EQ(gl_mc_ops.set_mode(mc, 2, MC_MODE_ABSOLUTE), NO_ERROR);
    calls();
    // 3.0 maps to 6.0 through the table, then x 1000 pitch gives 6000 counts.
    EXPECT_EQ(gl_mc_ops.move(mc, 2, 3.0f), NO_ERROR);
    // 11 is outside the table, so there is no Move call, only the error-text read of the failure
    // line.
    EXPECT_EQ(gl_mc_ops.move(mc, 2, 11.0f), ERR_MC_RANGE);
    EXPECT_EQ(calls(), "Move_MWI(2, 6000)\nGetErrorString_MWI()\n");
}

TEST_F(PxxSlots, PositionsThatDoNotFitAreNoValue) {
    McInfo* mc = ready();
    for (McAxis& a : mc->axes) a.homeFound = 1;
    // Axes 0 to 3 get values that are not finite or do not fit in 32 bits; axes 4 and 5 sit just
    // past the ends of the range and are cut toward zero to INT32_MIN and INT32_MAX.
    const char* presets[] = {"0,1.7976931348623157e308", "1,nan", "2,inf", "3,1e10", "4,-2147483648.5",
                             "5,2147483647.9"};
    for (const char* p : presets) ASSERT_TRUE(sim_->preset("position", p)) << p;
    int32_t counts[MC_MAX_AXES];
    ASSERT_EQ(gl_mc_ops.get_ipos(mc, MC_ALL_AXES, counts), NO_ERROR);
    // Axes 6 and 7 have no label and report MC_RAW_POS_NA as well.
    const std::array<int32_t, MC_MAX_AXES> want{kNa, kNa, kNa, kNa, INT32_MIN, INT32_MAX, kNa, kNa};
    EXPECT_EQ(joined(counts, MC_MAX_AXES), joined(want.data(), MC_MAX_AXES));
    float pos = 0;
    // Axis 1 read nan, so the position in units is refused too.
    EXPECT_EQ(mc_get_pos(mc, 1, &pos), ERR_MC_GET_POS);
}

// Each slot here answers from fixed values or the stored table; the empty log at the end shows
// that none of them called the library.
TEST_F(PxxSlots, AnsweredWithoutTheLibrary) {
    McInfo* mc = ready();
    calls();
    uint16_t major = 9;
    uint16_t minor = 9;
    EXPECT_EQ(gl_mc_ops.get_revision(mc, &major, &minor), NO_ERROR);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(messages_.text(), "Motion Controller Firmware version: major = 1\tminor = 0\n");
    char name[MC_CONFIG_NAME_SIZE] = {};
    EXPECT_EQ(gl_mc_ops.get_config(mc, name, &major, &minor), NO_ERROR);
    EXPECT_STREQ(name, "file.cfg");
    EXPECT_EQ(major, 1);
    int32_t value = 7;
    EXPECT_EQ(gl_mc_ops.get_vect_motion(mc, &value), NO_ERROR);
    EXPECT_EQ(value, 0);
    value = 7;
    EXPECT_EQ(gl_mc_ops.is_stage_clamped(mc, 0, &value), NO_ERROR);
    EXPECT_EQ(value, 0);
    // Nothing is held back: moves bracketed by delay_motion start at once.
    EXPECT_EQ(gl_mc_ops.delay_motion(mc, 1), NO_ERROR);
    EXPECT_EQ(gl_mc_ops.get_delay_motion(mc, &value), NO_ERROR);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(gl_mc_ops.set_ss_vel(mc, 0, 5), NO_ERROR);
    EXPECT_EQ(gl_mc_ops.flush_comm(mc), NO_ERROR);
    EXPECT_EQ(gl_mc_ops.fkey_label(mc, "ABCD"), NO_ERROR);
    EXPECT_EQ(gl_mc_ops.get_kind(mc), 3);
    EXPECT_EQ(gl_mc_ops.get_axis_count(mc), 6);
    EXPECT_EQ(calls(), "");
}

TEST_F(PxxSlots, CommandedPositionsArePreferred) {
    // With this simulator get_ipos reads the commanded position instead of GetPosition_MWI.
    use_simulator("mwi_pair_positions");
    McInfo* mc = ready();
    mc->axes[0].homeFound = 1;
    sim_->preset("position", "0,42");
    int32_t counts = 0;
    calls();
    ASSERT_EQ(gl_mc_ops.get_ipos(mc, 0, &counts), NO_ERROR);
    EXPECT_EQ(counts, 42);
    EXPECT_EQ(calls(), "GetCommandedPosition_MWI(0)\n");
}

TEST_F(PxxSlots, ClosedLoopWithoutTheExportGroup) {
    // With this simulator set-up leaves zSupportsExternalClosedLoop at 0, the two reads answer 0
    // without a call, and enabling or reading the amplifier fault fails with the notice and one
    // error-text read each.
    use_simulator("mwi_part_closed_loop");
    McInfo* mc = ready();
    EXPECT_EQ(sys_.motion.zSupportsExternalClosedLoop, 0);
    calls();
    uint8_t flag = 9;
    EXPECT_EQ(gl_mc_ops.get_supports_external_closed_loop(mc, 2, &flag), NO_ERROR);
    EXPECT_EQ(flag, 0);
    flag = 9;
    EXPECT_EQ(gl_mc_ops.get_external_closed_loop_enabled(mc, 2, &flag), NO_ERROR);
    EXPECT_EQ(flag, 0);
    const char* notice =
        "Support for motion axes with external closed loop requires v1.5.1.17780 or later of the motion DLL\n";
    messages_.clear();
    EXPECT_EQ(gl_mc_ops.set_external_closed_loop_enabled(mc, 2, 1), ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION);
    EXPECT_TRUE(messages_.text().starts_with(notice)) << messages_.text();
    messages_.clear();
    EXPECT_EQ(gl_mc_ops.get_external_closed_loop_amp_fault(mc, 2, &flag), ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION);
    EXPECT_TRUE(messages_.text().starts_with(notice));
    EXPECT_EQ(calls(), "GetErrorString_MWI()\nGetErrorString_MWI()\n");
}

TEST_F(PxxSlots, AlignViewIndicator) {
    McInfo* mc = ready_with_gaps();
    calls();
    EXPECT_EQ(gl_mc_ops.set_align_view_indicator(mc, 1), NO_ERROR);
    // Axes 0, 1, 2 and 5 have a node; axes 3 and 4 get no call.
    EXPECT_EQ(count(calls(), "SetAlignViewIndicator_MWI(1)"), 4);  // once per axis with a node
}

TEST_F(PxxSlots, AlignViewWithoutTheExport) {
    use_simulator("mwi_no_optional");
    McInfo* mc = ready();
    EXPECT_EQ(gl_mc_ops.set_align_view_indicator(mc, 1), ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION);
    EXPECT_EQ(messages_.text(),
              "Support for setting the align/view indicator requires v1.5.1.17787 or later of the motion DLL\n");
    // Without an axis that has a node there is nothing to set.
    sb_release(&sys_);
    sim_->reset();
    // Node -1 on all six labelled axes leaves none with a node, so the missing export is never
    // needed and no notice is printed.
    for (int i = 0; i < 6; ++i) sim_->preset("node_id", (std::to_string(i) + ",-1").c_str());
    mc = ready();
    EXPECT_EQ(gl_mc_ops.set_align_view_indicator(mc, 1), NO_ERROR);
    EXPECT_EQ(messages_.text(), "");
}

}  // namespace
