// The external-closed-loop slots of the serial and PMAC backends: a table
// of axes and flags with their results and failure lines.
#include <functional>

#include "ccl_fixture.h"
#include "errors/err_name.h"
#include "motion/mc_ccl_slots.h"

namespace {

using Slot = std::function<int32_t(McInfo*, int32_t, uint8_t*)>;

// Pairs a slot with the name used both in traces and in that slot's failure line.
struct NamedSlot {
    const char* name;
    Slot call;
};

// The set slot takes its flag by value, so a lambda passes *f and all four entries share the Slot
// signature. As a result, the set slot's flag is never changed by the call.
const NamedSlot kNova[] = {
    {"mc_get_supports_external_closed_loop_nova", mc_get_supports_external_closed_loop_nova},
    {"mc_get_external_closed_loop_enabled_nova", mc_get_external_closed_loop_enabled_nova},
    {"mc_set_external_closed_loop_enabled_nova",
     [](McInfo* i, int32_t a, uint8_t* f) { return mc_set_external_closed_loop_enabled_nova(i, a, *f); }},
    {"mc_get_external_closed_loop_amp_fault_nova", mc_get_external_closed_loop_amp_fault_nova},
};

// The PMAC slots are listed in the same order and wrapped the same way.
const NamedSlot kPmac[] = {
    {"mc_get_supports_external_closed_loop_pmac", mc_get_supports_external_closed_loop_pmac},
    {"mc_get_external_closed_loop_enabled_pmac", mc_get_external_closed_loop_enabled_pmac},
    {"mc_set_external_closed_loop_enabled_pmac",
     [](McInfo* i, int32_t a, uint8_t* f) { return mc_set_external_closed_loop_enabled_pmac(i, a, *f); }},
    {"mc_get_external_closed_loop_amp_fault_pmac", mc_get_external_closed_loop_amp_fault_pmac},
};

class CclSlots : public CclTest {
protected:
    void SetUp() override {
        CclTest::SetUp();
        // A serial controller new enough to report its state.
        info_->kind = MC_KIND_NOVA;
        info_->fwMajor = 3;
        for (McAxis& a : info_->axes) a.can_closed_loop = 0;
        info_->axes[kZ].can_closed_loop = 1;
        info_->axes[kY].active = 0;
    }
};

TEST_F(CclSlots, SerialSlotsAnswerThroughTheAmplifierForClosedLoopAxesOnly) {
    struct Case {
        const char* name;
        int32_t axis;
        // Arranges the simulator or the info block for the case before the four calls.
        std::function<void(CanSim&, McInfo&)> prepare;
        // Per slot: result and flag (the set slot's flag is the value written).
        std::array<int32_t, 4> results;
        std::array<uint8_t, 4> flags;
        std::vector<int> nodes;  // amplifier transfers of the four calls
    };
    // loopOn writes 2 to 0x21D6. fault leaves the loop off and sets object 0x6041 to 0x0408, which
    // the amp-fault slot reports as 1.
    const auto loopOn = [](CanSim& s, McInfo&) { s.set_value(20, 0x21D6, 0, 2, 2); };
    const auto fault = [](CanSim& s, McInfo&) { s.set_value(20, 0x6041, 0, 0x0408, 2); };
    const auto none = [](CanSim&, McInfo&) {};
    // In the loop-on case the three amplifier calls make four transfers between them. In the
    // unreachable case each of those calls stops at its first transfer, three in all. The supports
    // slot answers without any transfer.
    const Case cases[] = {
        {"closed-loop Z, loop on", kZ, loopOn, {0, 0, 0, 0}, {1, 1, 1, 0}, {20, 20, 20, 20}},
        {"closed-loop Z, loop off, fault", kZ, fault, {0, 0, 0, 0}, {1, 0, 1, 1}, {20, 20, 20, 20}},
        {"axis without amplifier", kX, loopOn, {0, 0, 0, 0}, {0, 0, 1, 0}, {}},
        {"inactive axis", kY, none,
         {ERR_MC_AXIS_INACTIVE, ERR_MC_AXIS_INACTIVE, ERR_MC_AXIS_INACTIVE, ERR_MC_AXIS_INACTIVE}, {7, 7, 1, 7}, {}},
        {"axis 6", 6, none,
         {ERR_MC_INVALID_AXIS, ERR_MC_INVALID_AXIS, ERR_MC_INVALID_AXIS, ERR_MC_INVALID_AXIS}, {7, 7, 1, 7}, {}},
        {"axis -1", -1, none,
         {ERR_MC_INVALID_AXIS, ERR_MC_INVALID_AXIS, ERR_MC_INVALID_AXIS, ERR_MC_INVALID_AXIS}, {7, 7, 1, 7}, {}},
        {"reset needed", kZ, [](CanSim&, McInfo& m) { m.state = MC_STATE_RESET; },
         {ERR_MC_NEEDS_RESET, ERR_MC_NEEDS_RESET, ERR_MC_NEEDS_RESET, ERR_MC_NEEDS_RESET}, {7, 7, 1, 7}, {}},
        {"amplifier unreachable", kZ,
         [](CanSim& s, McInfo&) { s.fail_later("CAN_SDORead", 0, CAN_STATUS_TIMEOUT, 100);
                                  // Both reads and writes are armed to time out, so every call
                                  // that touches the amplifier fails at its first transfer.
                                  s.fail_later("CAN_SDOWrite", 0, CAN_STATUS_TIMEOUT, 100); },
         {0, ERR_CAN_TIMEOUT, ERR_CAN_TIMEOUT, ERR_CAN_TIMEOUT}, {1, 7, 1, 7}, {20, 20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench_.start();
        // The state is reset to ready on each pass because the reset case leaves MC_STATE_RESET in
        // the info block.
        info_->state = MC_STATE_READY;
        c.prepare(sim(), *info_);
        messages_.clear();
        std::string lines;
        for (size_t s = 0; s < 4; ++s) {
            SCOPED_TRACE(kNova[s].name);
            // The get slots start from 7 so that an untouched flag shows. The set slot's flag is
            // the value written, 1.
            uint8_t flag = s == 2 ? 1 : 7;
            EXPECT_EQ(kNova[s].call(info_, c.axis, &flag), c.results[s]);
            EXPECT_EQ(flag, c.flags[s]);
            // Each failing call is expected to print one line: its name, "() failed - " and the
            // error's name.
            if (c.results[s] != NO_ERROR) {
                lines += std::string(kNova[s].name) + "() failed - " + err_name(c.results[s]) + "\n";
            }
        }
        EXPECT_EQ(bench_.take_sdo_nodes(), c.nodes);
        // The failure lines, after the SDO layer's own.
        const std::string text = messages_.text();
        std::string own;
        // Keeps only the lines carrying the serial slots' suffix, walking the text one
        // newline-ended line at a time.
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at + 1);
            if (line.find("_nova() failed - ") != std::string::npos) own += line;
            at = end + 1;
        }
        EXPECT_EQ(own, lines);
        bench_.disarm();
    }
    // Switching on through the slot.
    bench_.start();
    // After the cases, switching on through the set slot leaves 2 in 0x21D6.
    EXPECT_EQ(mc_set_external_closed_loop_enabled_nova(info_, kZ, 1), NO_ERROR);
    EXPECT_EQ(sim().value(20, 0x21D6, 0), 2u);
}

TEST_F(CclSlots, PmacSlotsReportNothingForAxesBelowEight) {
    // Axes 0 to 7 are accepted; -1, 8 and 9 are refused.
    for (int32_t axis : {-1, 0, 2, 7, 8, 9}) {
        const bool valid = axis >= 0 && axis < 8;
        for (const NamedSlot& slot : kPmac) {
            SCOPED_TRACE(std::string(slot.name) + " axis " + std::to_string(axis));
            messages_.clear();
            uint8_t flag = 7;
            EXPECT_EQ(slot.call(info_, axis, &flag), valid ? NO_ERROR : ERR_MC_INVALID_AXIS);
            const bool set = std::string_view(slot.name).starts_with("mc_set");
            // A valid get slot writes 0. The set slot and every refused call leave the 7.
            EXPECT_EQ(flag, valid && !set ? 0 : 7);
            // Refused calls print the slot's failure line; valid calls print nothing.
            EXPECT_EQ(messages_.text(),
                      valid ? "" : std::string(slot.name) + "() failed - ERR_MC_INVALID_AXIS\n");
        }
    }
    // No slot makes an SDO transfer, even for the closed-loop Z.
    EXPECT_TRUE(bench_.take_sdo_nodes().empty());
}

}  // namespace
