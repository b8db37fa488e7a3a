// Position reads per named axis, one table of axes and messages.
#include <cfloat>

#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "motion/commands/mc_cmd_support.h"
#include "motion/commands/mc_commands.h"
#include "motion/mc_model.h"

namespace kelm::mc_cmd {
namespace {

// One row per named axis. The member pointer picks which McInfo index field is read, and the
// strings are the messages for each failure.
struct NamedAxis {
    uint16_t McInfo::*index;
    const char* missing;  // null: the error only
    const char* inactive;
    const char* no_home;
    const char* failed;
};

constexpr NamedAxis kX{&McInfo::x_axis, "mc_get_x_pos: X axis does not exist\n", "mc_get_x_pos: X axis is inactive\n",
                       "mc_get_x_pos: X axis does not have a home position\n", "mc_get_x_pos() failed: %s\n"};
constexpr NamedAxis kY{&McInfo::y_axis, "mc_get_y_pos: Y axis does not exist\n", "mc_get_y_pos: Y axis is inactive\n",
                       "mc_get_y_pos: Y axis does not have a home position\n", "mc_get_y_pos() failed: %s\n"};
constexpr NamedAxis kZ{&McInfo::z_axis, "mc_get_z_pos: Z axis does not exist\n", "mc_get_z_pos: Z axis is inactive\n",
                       "mc_get_z_pos: Z axis does not have a home position\n", "mc_get_z_pos() failed: %s\n"};
// Pitch and roll have no missing message, so an absent axis returns ERR_MC_INVALID_AXIS with only
// get_named's failed line printed.
constexpr NamedAxis kPitch{&McInfo::pitch_axis, nullptr, "mc_get_pitch_pos: Pitch axis is inactive\n",
                           "mc_get_pitch_pos: Pitch axis does not have a home position\n",
                           "mc_get_pitch_pos() failed: %s\n"};
constexpr NamedAxis kRoll{&McInfo::roll_axis, nullptr, "mc_get_roll_pos: Roll axis is inactive\n",
                          "mc_get_roll_pos: Roll axis does not have a home position\n",
                          "mc_get_roll_pos() failed: %s\n"};

// The checks run in order: ready, axis present, active, homed. Only then does mc_get_pos fill pos.
int32_t read_named(McInfo* info, const NamedAxis& n, float* pos) {
    if (pos == nullptr) return ERR_INVALID_PARAM;
    *pos = FLT_MAX;
    const int32_t err = mc_check_ready(info);
    if (err != NO_ERROR) return err;
    // This reads the index field chosen by the row, for example info->z_axis for kZ.
    const uint16_t index = info->*n.index;
    const McAxis* a = axis_at(info, index);
    if (a == nullptr) {
        if (n.missing != nullptr) gl_msg_print("%s", n.missing);
        return ERR_MC_INVALID_AXIS;
    }
    if (a->active == 0) {
        gl_msg_print("%s", n.inactive);
        return ERR_MC_AXIS_INACTIVE;
    }
    if (a->homeFound == 0) {
        gl_msg_print("%s", n.no_home);
        return ERR_MC_NO_HOME;
    }
    return mc_get_pos(info, index, pos);
}

// A failure normally prints two lines, the specific message and then the failed line. A null pos
// prints only the failed line.
int32_t get_named(McInfo* info, const NamedAxis& n, float* pos) {
    const int32_t err = read_named(info, n, pos);
    if (err != NO_ERROR) gl_msg_print(n.failed, err_name(err));
    return err;
}

}  // namespace
}  // namespace kelm::mc_cmd

using namespace kelm::mc_cmd;

// Each public read is one table row passed through get_named.
int32_t mc_get_x_pos(McInfo* info, float* pos) { return get_named(info, kX, pos); }
int32_t mc_get_y_pos(McInfo* info, float* pos) { return get_named(info, kY, pos); }
int32_t mc_get_z_pos(McInfo* info, float* pos) { return get_named(info, kZ, pos); }
int32_t mc_get_pitch_pos(McInfo* info, float* pos) { return get_named(info, kPitch, pos); }
int32_t mc_get_roll_pos(McInfo* info, float* pos) { return get_named(info, kRoll, pos); }
