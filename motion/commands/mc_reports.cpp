// The status dump (to the caller's stream) and the configuration dump (to
// the message printer).
#include <array>

#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "motion/commands/mc_commands.h"
#include "motion/mc_model.h"
#include "motion/mc_ops.h"

namespace {

// Short names of statuses 0..7, 16 characters each; other statuses print
// with the name of 0.
constexpr std::array<const char*, 8> kShortNames{
    "Unknown         ", "Moving          ", "Not Moving      ", "Not Moving Error",
    "Unavailable     ", "Invalid Move    ", "Joystick Cntrl  ", "Kill Switch     ",
};

// Negative or too-large statuses fall back to entry 0, so status 9 prints as "Unknown".
const char* short_name(int32_t status) {
    const bool listed = status >= 0 && status < static_cast<int32_t>(kShortNames.size());
    return kShortNames[listed ? static_cast<size_t>(status) : 0];
}

const char* yes_no(int v) { return v != 0 ? "yes" : "no"; }

// Both status and error are fetched for all axes, each in one call, before anything is printed. A
// failure in either fetch leaves the stream untouched.
int32_t show_status(McInfo* info, FILE* out) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR && out == nullptr) err = ERR_INVALID_PARAM;
    // Zero-initialized, so any slot the backend does not fill reads as status 0 and no error.
    std::array<int32_t, MC_MAX_AXES> status{};
    std::array<int32_t, MC_MAX_AXES> error{};
    if (err == NO_ERROR) err = gl_mc_ops.get_status(info, MC_ALL_AXES, status.data());
    if (err == NO_ERROR) err = gl_mc_ops.get_error(info, MC_ALL_AXES, error.data());
    if (err != NO_ERROR) return err;
    for (size_t i = 0; i < MC_MAX_AXES; ++i) {
        const McAxis& a = info->axes[i];
        // Inactive axes get no line at all.
        if (a.active == 0) continue;
        // The line is the label, then the status number two wide, then its 16-character name.
        msg_to_file(out, "Axis %c  %2d", a.label, status[i]);
        msg_to_file(out, " %s", short_name(status[i]));
        // Only a positive error is shown. Zero or negative ends the line plainly.
        if (error[i] > 0) msg_to_file(out, "err=%d\n", error[i]);
        else msg_to_file(out, "\n");
    }
    return NO_ERROR;
}

// The configuration goes to the message printer, not to a stream.
void show_axis(const McAxis& a) {
    gl_msg_print("     label: %c\n", a.label);
    gl_msg_print("     steps: %d\n", a.steps);
    gl_msg_print("microsteps: %d\n", a.microsteps);
    gl_msg_print("     pitch: %f\n", static_cast<double>(a.pitch));
    gl_msg_print("  limit sw: %s\n", yes_no(a.limitSwitch));
    gl_msg_print(" home type: %d\n", a.homeType);
    gl_msg_print("       min: %f\n", static_cast<double>(a.min));
    gl_msg_print("       max: %f\n", static_cast<double>(a.max));
    gl_msg_print("      zero: %f\n", static_cast<double>(a.zero));
    gl_msg_print(" user zero: %f\n", static_cast<double>(a.userZero));
    gl_msg_print("      mode: %s\n", a.mode == MC_MODE_ABSOLUTE ? "abs" : "rel");
    gl_msg_print("      home: %s\n", yes_no(a.homeFound));
    gl_msg_print("     moved: %s\n", yes_no(a.moving));
    gl_msg_print("   pos rep: %f\n", static_cast<double>(a.reportedPos));
    gl_msg_print("    joy on: %s\n", yes_no(a.joyOn));
}

}  // namespace

int32_t mc_show_status(McInfo* info, FILE* out) {
    const int32_t err = show_status(info, out);
    if (err != NO_ERROR) gl_msg_print("mc_show_status failed: %s\n", err_name(err));
    return err;
}

// Unlike mc_show_status, a failed ready check returns without any message.
int32_t mc_show_config(McInfo* info) {
    const int32_t err = mc_check_ready(info);
    if (err != NO_ERROR) return err;
    // Every axis index is printed, inactive ones as " not active".
    for (int32_t i = 0; i < MC_MAX_AXES; ++i) {
        gl_msg_print("axis %d\n", i);
        if (info->axes[i].active == 0) gl_msg_print(" not active\n");
        else show_axis(info->axes[i]);
    }
    return NO_ERROR;
}
