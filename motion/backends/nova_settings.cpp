// Settings of the serial controller: accelerations, velocities, modes,
// function keys, stops and position reports per axis.
#include <cstring>

#include "errors/err_codes.h"
#include "motion/backends/nova_backend.h"
#include "motion/backends/nova_common.h"
#include "motion/backends/nova_link.h"
#include "motion/mc_model.h"

namespace {

using kelm::NovaAxes;

// What a setting writes into the axis table once the controller took it.
using Mirror = void (*)(McAxis& axis, int32_t value);

// "<code> <axis> <value> " for an axis or every axis, `value` within
// [low, high]; on success `mirror` runs for the addressed active axes.
int32_t set_value(McInfo* info, const char* code, int32_t axis, int32_t value, int32_t low, int32_t high,
                  Mirror mirror) {
    // Each step runs only while err is still NO_ERROR. The first failure is the one returned, and
    // nothing is sent after it.
    int32_t err = mc_check_ready(info);
    int32_t wire = 0;
    // NovaAxes::or_all accepts the every-axis form, which yields wire kNovaWireAll.
    if (err == NO_ERROR) err = kelm::nova_wire_axis(axis, NovaAxes::or_all, &wire);
    if (err == NO_ERROR && (value < low || value > high)) err = ERR_PARAM_OUT_OF_RANGE;
    // The range checks keep every value within what %hu carries. For example, "AA" with axis 2 and
    // value 100 sends "AA 2 100 ".
    if (err == NO_ERROR) err = kelm::nova_exchange(info, kelm::nova_text("%2s %hu %hu ", code, static_cast<uint16_t>(wire),
                                                                   static_cast<uint16_t>(value)));
    if (err == NO_ERROR && mirror != nullptr) {
        // nova_addressed gives one bit per axis, with bit i for axis i. Only those entries are
        // mirrored, and only after the exchange succeeded, so a refused command leaves the table
        // as it was.
        const uint8_t mask = kelm::nova_addressed(info, wire);
        for (int32_t i = 0; i < kelm::kNovaAxes; ++i) {
            if ((mask & (1u << i)) != 0) mirror(info->axes[i], value);
        }
    }
    return err;
}

// The ready check and one exchange of fixed text, for commands that take no axis or value.
int32_t plain(McInfo* info, const char* text) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR) err = kelm::nova_exchange(info, text);
    return err;
}

}  // namespace

int32_t mc_set_accel_nova(McInfo* info, int32_t axis, int32_t value) {
    // The table fields are int16_t. The upper bounds of 32767 here and 16383 for velocity keep the
    // mirrored cast lossless.
    const int32_t err = set_value(info, "AA", axis, value, 1, 32767,
                                  [](McAxis& a, int32_t v) { a.accel = static_cast<int16_t>(v); });
    return kelm::nova_end("mc_set_accel_nova() failed - ", err);
}

int32_t mc_set_velocity_nova(McInfo* info, int32_t axis, int32_t value) {
    const int32_t err = set_value(info, "AR", axis, value, 1, 16383,
                                  [](McAxis& a, int32_t v) { a.velocity = static_cast<int16_t>(v); });
    return kelm::nova_end("mc_set_velocity_nova() failed - ", err);
}

int32_t mc_set_ss_vel_nova(McInfo* info, int32_t axis, int32_t value) {
    // The start-stop rate has no range of its own: what "%hu" carries.
    const int32_t err = set_value(info, "AS", axis, value, 0, 65535, nullptr);
    return kelm::nova_end("mc_set_ss_vel_nova() failed - ", err);
}

int32_t mc_set_mode_nova(McInfo* info, int32_t axis, int32_t mode) {
    int32_t err = mc_check_ready(info);
    int32_t wire = 0;
    if (err == NO_ERROR) err = kelm::nova_wire_axis(axis, NovaAxes::or_all, &wire);
    // Only the two mode constants are accepted. They are also handed to set_value as its low and
    // high bounds.
    if (err == NO_ERROR && mode != MC_MODE_RELATIVE && mode != MC_MODE_ABSOLUTE) err = ERR_PARAM_OUT_OF_RANGE;
    // A single axis already in the mode is left alone.
    if (err == NO_ERROR && wire != kelm::kNovaWireAll && info->axes[wire].mode == mode) return NO_ERROR;
    if (err == NO_ERROR) {
        // set_value repeats the ready and axis checks and resolves the same wire again before
        // sending.
        err = set_value(info, "MM", axis, mode, MC_MODE_RELATIVE, MC_MODE_ABSOLUTE,
                        [](McAxis& a, int32_t v) { a.mode = static_cast<int16_t>(v); });
    }
    return kelm::nova_end("mc_set_mode_nova() failed - ", err);
}

int32_t mc_enable_fkey_nova(McInfo* info) { return kelm::nova_end("mc_enable_fkey_nova() failed - ", plain(info, "FE ")); }

int32_t mc_disable_fkey_nova(McInfo* info) {
    return kelm::nova_end("mc_disable_fkey_nova() failed - ", plain(info, "FD "));
}

int32_t mc_fkey_label_nova(McInfo* info, const char* text) {
    // A null label, or one longer than kNovaLabelMax, is refused before the ready check and before
    // anything is sent.
    int32_t err = text != nullptr && std::strlen(text) <= kelm::kNovaLabelMax ? NO_ERROR : ERR_PARAM_OUT_OF_RANGE;
    if (err == NO_ERROR) err = plain(info, kelm::nova_text("%2s %4s ", "FK", text).c_str());
    return kelm::nova_end("mc_fkey_label_nova() failed - ", err);
}

int32_t mc_stop_nova(McInfo* info, int32_t axis) {
    int32_t err = mc_check_ready(info);
    int32_t wire = 0;
    if (err == NO_ERROR) err = kelm::nova_wire_axis(axis, NovaAxes::or_all, &wire);
    // Stop sends only the wire axis and leaves the axis table unchanged.
    if (err == NO_ERROR) err = kelm::nova_exchange(info, kelm::nova_text("%2s %hu ", "ST", static_cast<uint16_t>(wire)));
    return kelm::nova_end("mc_stop_nova() failed - ", err);
}

int32_t mc_axis_pos_report_nova(McInfo* info, int32_t axis, int32_t on) {
    // Any nonzero on becomes 1, so the 0..1 range check in set_value always passes for a valid
    // axis.
    const int32_t flag = on != 0 ? 1 : 0;
    const int32_t err = set_value(info, "AP", axis, flag, 0, 1,
                                  [](McAxis& a, int32_t v) { a.posReportOn = static_cast<uint8_t>(v); });
    return kelm::nova_end("mc_axis_pos_report_nova() failed - ", err);
}
