// Smart Z homing by system type, with the Z user zero from the position
// instrument, and the Z axis's external closed loop.
#include <array>

#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "can/can_sdo.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "motion/commands/mc_cmd_support.h"
#include "motion/commands/mc_commands.h"
#include "motion/mc_ccl.h"
#include "motion/mc_model.h"
#include "motion/mc_ops.h"
#include "posinstr/pi_dmi_ctrl.h"
#include "posinstr/pi_units.h"

namespace kelm::mc_cmd {
namespace {

constexpr uint16_t kExternalLoopObject = 0x21D6;
// Written as the first of the two bytes sent to kExternalLoopObject.
constexpr uint8_t kExternalLoopOn = 2;  // bit 1

// The homing the system type asks for.
int32_t home_z(SystemInfo* sys, McInfo* info) {
    // A system with kZHomeCommand uses the dedicated Z home with the PZT id and skips the Z axis
    // lookup.
    if (system_has(sys->systemType, kZHomeCommand)) return gl_mc_ops.z_home(info, mc_pzt_id(sys));
    const McAxis* z = axis_at(info, info->z_axis);
    if (z == nullptr) return ERR_MC_INVALID_AXIS;
    // When the system does not demand a find-home and Z is already homed, only the focus zero is
    // set.
    if (!system_has(sys->systemType, kZHomeFindHome) && z->homeFound != 0) return mc_set_focus_zero(info);
    return gl_mc_ops.find_home(info, info->z_axis);
}

// Whether the Z user zero comes from the position instrument.
bool zero_from_instrument(const SystemInfo& sys, McInfo* info) {
    // All must hold: Z present, active and auto-homed; home type 5 not counted as 1 for this PZT;
    // an instrument type set; and the encoded radius scale flag set.
    const McAxis* z = axis_at(info, info->z_axis);
    if (z == nullptr || z->active == 0 || z->homeType != MC_HOME_TYPE_AUTO) return false;
    if (mc_home_type_5_counts_as_1(info, mc_pzt_id(&sys))) return false;
    return sys.posInstrType != 0 && sys.encodedRadiusScale.flag != 0;
}

// Readiness is checked again after homing, before the instrument is read.
int32_t smart_z_steps(SystemInfo* sys, McInfo* info) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR) err = home_z(sys, info);
    if (err == NO_ERROR) err = mc_check_ready(info);
    if (err != NO_ERROR || !zero_from_instrument(*sys, info)) return err;
    double inches = 0.0;
    err = pi_dmiCtrl_readPos(sys, PI_UNIT_INCH, &inches);
    // The user zero is the negated instrument reading in inches, so a reading of 0.25 gives -0.25.
    if (err == NO_ERROR) err = mc_set_user_zero(info, info->z_axis, static_cast<float>(-inches));
    return err;
}

}  // namespace
}  // namespace kelm::mc_cmd

using namespace kelm::mc_cmd;

// A null sys prints its own message and then the failed line, both with ERR_INVALID_PARAM.
int32_t mc_smart_z_home(SystemInfo* sys, McInfo* info) {
    int32_t err = ERR_INVALID_PARAM;
    if (sys == nullptr) gl_msg_print("mc_smart_z_home: System info parameter is NULL\n");
    else err = smart_z_steps(sys, info);
    if (err != NO_ERROR) gl_msg_print("mc_smart_z_home failed: %s\n", err_name(err));
    return err;
}

int32_t mc_set_z_external_closed_loop_enabled(McInfo* info, uint8_t on) {
    // A null info is not an error here: it selects the direct CAN path.
    if (info == nullptr) {
        // Without a controller record the Z amplifier is addressed directly.
        const std::array<uint8_t, 2> value{on != 0 ? kExternalLoopOn : uint8_t{0}, 0};
        return can_sdo_write2(MC_CCL_NODE_Z, kExternalLoopObject, 0, value.data(), value.size(), 1,
                              ERR_CAN_SDO_CLM_ERROR, "mc_set_z_external_closed_loop_enabled");
    }
    // With a controller record, Z must exist before the backend call.
    if (axis_at(info, info->z_axis) == nullptr) {
        gl_msg_print("mcinfo->z_axis == MC_AXIS_NOT_FOUND\n");
        return ERR_MC_INVALID_AXIS;
    }
    return gl_mc_ops.set_external_closed_loop_enabled(info, info->z_axis, on);
}
