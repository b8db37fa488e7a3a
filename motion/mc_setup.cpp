// Setting the motion controller up: reading its description, opening it
// through the selected backend, and homing the axes that home at set-up.
#include <cfloat>
#include <cstring>
#include <string>

#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "motion/mc_backend.h"
#include "motion/mc_ccl.h"
#include "motion/mc_load_config.h"
#include "motion/mc_model.h"
#include "motion/mc_ops.h"
#include "motion/mc_zero.h"
#include "util/dev_table.h"
#include "util/dirs.h"
#include "util/files.h"

namespace {

// Whether the Z axis is left to the focus drive, which homes itself.
bool z_homes_itself(const SystemInfo& sys, const McInfo& info) {
    // Both must hold: the system type has kZHomedByDrive and feature 2 is supported for the id
    // mc_pzt_id gives for this system.
    return system_has(sys.systemType, kZHomedByDrive) && mc_feature_supported(2, &info, mc_pzt_id(&sys));
}

// A fresh record that keeps its stack arrays (they live as long as McInfo)
// and releases the correction tables of the axes it forgets.
void clear_info(McInfo* info) {
    // Correction tables are released before the memset, which would otherwise drop their pointers.
    for (McAxis& axis : info->axes) mc_release_corrections(&axis);
    // The stack buffers and their sizes are saved across the memset so later pushes reuse them
    // instead of allocating again.
    uint8_t* joy = info->joyStack;
    const int32_t joy_size = info->joyStackSize;
    uint8_t* reports = info->posReportStack;
    const int32_t reports_size = info->posReportStackSize;
    std::memset(static_cast<void*>(info), 0, sizeof *info);
    info->handle = MC_HANDLE_CLOSED;
    info->joyStack = joy;
    info->joyStackSize = joy_size;
    // -1 is the empty stack: a push stores at ++index, so the first entry lands at 0.
    info->joyStackIndex = -1;
    info->posReportStack = reports;
    info->posReportStackSize = reports_size;
    info->posReportStackIndex = -1;
    // Nothing is known of the positions yet.
    for (McAxis& axis : info->axes) {
        // MC_RAW_POS_NA and FLT_MAX mark raw and reported positions as unknown until the
        // controller reports them.
        axis.rawPos = MC_RAW_POS_NA;
        axis.reportedPos = FLT_MAX;
    }
}

int32_t register_controller(McInfo* info) {
    // The device test is installed before the device table is initialised and the controller is
    // added under its handle with the record as its data.
    mc_install_device_test();
    int32_t err = dev_init_cntrl(false);
    if (err == NO_ERROR) err = dev_add_device(DEV_TYPE_MOTION, info->handle, info);
    return err;
}

// Step 2 of the initialisation: the axis table and an open connection.
int32_t open_controller(SystemInfo* sys, McInfo* info, const char* config_file, const char* device, int32_t flags) {
    // The wrapper library gets the configuration file in place of the device word and supplies the
    // axis table itself after opening; other kinds load the configuration file first.
    const bool library = mc_backend_kind_of(device) == MC_KIND_PXX;
    int32_t err = NO_ERROR;
    // Any load failure is reported as ERR_MC_CONFIG; the loader's own code is not passed on.
    if (!library && mc_load_config(info, config_file) != NO_ERROR) return ERR_MC_CONFIG;
    err = mc_select_backend(sys, info, device);
    // open_comm is called through the table mc_select_backend just filled, so the order of these
    // two calls matters.
    if (err == NO_ERROR) err = gl_mc_ops.open_comm(sys, info, library ? config_file : device, flags);
    if (err == NO_ERROR) err = register_controller(info);
    if (err == NO_ERROR && library) err = mc_read_axis_table(info);
    return err;
}

// Step 5: the controller must run the configuration just read.
int32_t check_config(McInfo* info) {
    char name[MC_CONFIG_NAME_SIZE] = {};
    uint16_t major = 0;
    uint16_t minor = 0;
    int32_t err = gl_mc_ops.get_config(info, name, &major, &minor);
    if (err != NO_ERROR) return err;
    // Forced termination keeps name a string even if the controller filled every character.
    name[MC_CONFIG_NAME_SIZE - 1] = '\0';
    if (std::strncmp(name, info->configName, MC_CONFIG_NAME_SIZE) != 0) {
        gl_msg_print("file name\n");
        return ERR_MC_CONFIG;
    }
    if (major != info->configMajor || minor != info->configMinor) {
        gl_msg_print("vers number\n");
        return ERR_MC_CONFIG;
    }
    // Firmware revision is read into the record only once name and version match; its error is the
    // result.
    return gl_mc_ops.get_revision(info, &info->fwMajor, &info->fwMinor);
}

int32_t init_steps(SystemInfo* sys, McInfo* info, const char* config_file, const char* device, int32_t flags) {
    int32_t err = open_controller(sys, info, config_file, device, flags);
    if (err != NO_ERROR) return err;

    int32_t controller_error = 0;
    if ((err = gl_mc_ops.get_error(info, MC_CONTROLLER, &controller_error)) != NO_ERROR) return err;
    // A kill switch leaves the state at emergency stop and fails the initialisation; mc_init then
    // closes the controller.
    if (controller_error == MC_ERR_KILL_SWITCH) {
        info->state = MC_STATE_ESTOP;
        return ERR_MC_KILL_SWITCH;
    }
    // Joysticks, function keys and reports are set directly, not through the stacks, so both stack
    // indexes are reset to empty afterwards.
    if ((err = gl_mc_ops.enable_joy(info, MC_ALL_AXES)) != NO_ERROR) return err;
    if (info->kind != MC_KIND_PXX && (err = check_config(info)) != NO_ERROR) return err;
    if ((err = gl_mc_ops.disable_fkey(info)) != NO_ERROR) return err;
    if ((err = gl_mc_ops.disable_pos_report(info)) != NO_ERROR) return err;
    info->joyStackIndex = -1;
    info->posReportStackIndex = -1;

    // Without feature 1 the home states are not read and homeFound stays 0 from clear_info, so
    // home_at_setup will run find_home for each auto-homing axis.
    if (mc_feature_supported(1, info, 0)) {
        for (int32_t axis = 0; axis < MC_MAX_AXES; ++axis) {
            if (info->axes[axis].active == 0) continue;
            uint8_t found = 0;
            if ((err = gl_mc_ops.home_state(info, axis, &found)) != NO_ERROR) return err;
            info->axes[axis].homeFound = found;
        }
    }
    mc_find_axes(info);
    for (int32_t axis = 0; axis < MC_MAX_AXES; ++axis) {
        McAxis& a = info->axes[axis];
        if (a.active == 0) continue;
        a.mode = MC_MODE_UNSET;
        // Every active axis is put into relative mode; any failure ends the initialisation.
        if ((err = gl_mc_ops.set_mode(info, axis, MC_MODE_RELATIVE)) != NO_ERROR) return err;
        if (a.can_closed_loop == 1) {
            err = mc_ccl_init(info, axis);
            // A closed-loop init failing with ERR_MC_CAN_CLOSED_LOOP_DMI_INIT is tolerated and the
            // remaining axes still initialise.
            if (err != NO_ERROR && err != ERR_MC_CAN_CLOSED_LOOP_DMI_INIT) return err;
        }
    }
    if (info->z_axis != MC_AXIS_NOT_FOUND) {
        uint8_t supports = 0;
        err = gl_mc_ops.get_supports_external_closed_loop(info, info->z_axis, &supports);
        if (err != NO_ERROR) return err;
        sys->motion.zSupportsExternalClosedLoop = supports;
    }
    info->pollMs = info->kind == MC_KIND_PMAC ? 60 : 5;
    return NO_ERROR;
}

// Step 5 of the set-up: the Z calibration and the axes homed at set-up.
int32_t home_at_setup(SystemInfo* sys, McInfo* info) {
    for (int32_t axis = 0; axis < MC_MAX_AXES; ++axis) {
        McAxis& a = info->axes[axis];
        if (a.active == 0) continue;
        const bool is_z = axis == info->z_axis;
        // The Z pitch is scaled for every active Z axis, auto-homing or not, and only when
        // zAxisCal is non-zero, avoiding a division by zero; e.g. pitch 2000 with zAxisCal 0.5
        // becomes 4000.
        if (is_z && sys->zAxisCal != 0.0f) a.pitch /= sys->zAxisCal;
        if (a.homeType != MC_HOME_TYPE_AUTO) continue;
        if (is_z && z_homes_itself(*sys, *info)) continue;
        int32_t err = NO_ERROR;
        // find_home runs only for an axis whose home is not yet found; focus zero is then set for
        // Z only if homeFound is non-zero at that point.
        if (a.homeFound == 0 && (err = gl_mc_ops.find_home(info, axis)) != NO_ERROR) return err;
        if (is_z && a.homeFound != 0 && (err = mc_set_focus_zero(info)) != NO_ERROR) return err;
    }
    // Position reports are switched off for the A2 and B2 axes, when found.
    for (uint16_t axis : {info->a2_axis, info->b2_axis}) {
        if (axis == MC_AXIS_NOT_FOUND) continue;
        if (const int32_t err = gl_mc_ops.axis_pos_report(info, axis, 0); err != NO_ERROR) return err;
    }
    return NO_ERROR;
}

// Step 3 of the set-up: a relative name is taken from the configuration
// directory.
int32_t resolve_config(const char* name, std::string* path) {
    // An absolute path is taken as is, without an existence check; a relative one must exist under
    // the configuration directory, and a missing directory is the same error.
    if (name[0] == '/') {
        *path = name;
        return NO_ERROR;
    }
    const char* dir = u_config_dir();
    if (dir != nullptr) {
        *path = std::string(dir) + "/" + name;
        if (u_file_exists(path->c_str())) return NO_ERROR;
    }
    gl_msg_print("Cannot access motion controller config file %s\n", name);
    return ERR_CANT_READ_FILE;
}

int32_t setup_steps(SystemInfo* sys, int32_t flag) {
    // An open controller from an earlier set-up is closed before its settings are read again.
    if (sys->motionCtrlInfo != nullptr && sys->motionCtrlInfo->handle != MC_HANDLE_CLOSED) {
        mc_close(sys, sys->motionCtrlInfo);
    }
    const char* config_name = sys->motionCtrl[0].c_str();
    const char* device = sys->motionCtrl[1].c_str();
    if (config_name[0] == '\0' || device[0] == '\0') {
        gl_msg_print("Missing motion controller config file or device file specification\n");
        return ERR_INVALID_PARAM;
    }
    std::string config_path;
    int32_t err = resolve_config(config_name, &config_path);
    if (err != NO_ERROR) return err;
    // The record is allocated once and reused by later set-ups.
    if (sys->motionCtrlInfo == nullptr && (sys->motionCtrlInfo = mc_alloc_info()) == nullptr) return ERR_NO_MEM;
    gl_msg_print("Initializing motion controller\n");
    gl_msg_print("\tConfig file: %s\n", config_path.c_str());
    gl_msg_print("\tDevice file: %s\n", device);
    if ((err = mc_init(sys, config_path.c_str(), device, flag, 0)) != NO_ERROR) return err;
    return home_at_setup(sys, sys->motionCtrlInfo);
}

}  // namespace

int32_t mc_close(SystemInfo*, McInfo* info) {
    if (info == nullptr) return ERR_MC_NOT_AVAIL;
    // The device-table entry goes before close_comm, so the table never refers to a connection
    // being closed.
    if (info->handle != MC_HANDLE_CLOSED && dev_is_registered(info->handle)) dev_remove_device(info->handle);
    const int32_t err = gl_mc_ops.close_comm(info);
    // Only a successful close resets the table and the handle; after a failure the handle stays
    // set, so a later mc_close tries again.
    if (err == NO_ERROR) {
        mc_install_reset_ops();
        info->kind = MC_KIND_NONE;
        info->handle = MC_HANDLE_CLOSED;
    }
    return err;
}

int32_t mc_init(SystemInfo* sys, const char* config_file, const char* device, int32_t flag1, int32_t) {
    if (sys == nullptr || sys->motionCtrlInfo == nullptr || config_file == nullptr || device == nullptr) {
        return ERR_INVALID_PARAM;
    }
    McInfo* info = sys->motionCtrlInfo;
    // Clearing an open controller's record would lose its connection and
    // leave its device-table entry behind: close it first.
    if (info->handle != MC_HANDLE_CLOSED) mc_close(sys, info);
    clear_info(info);
    info->sysInfo = sys;
    int32_t err = init_steps(sys, info, config_file, device, flag1);
    if (err != NO_ERROR) {
        gl_msg_print("mc_init failed: %s\n", err_name(err));
        mc_close(sys, info);
        return err;
    }
    // Function key labels are sent only when there are some; a failure here is returned but the
    // controller stays open.
    if (const char* labels = mc_fkey_labels()) err = gl_mc_ops.fkey_label(info, labels);
    return err;
}

void mc_release_slot(SystemInfo& sys) {
    McInfo* info = sys.motionCtrlInfo;
    if (info == nullptr) return;
    if (info->handle != MC_HANDLE_CLOSED) mc_close(&sys, info);
    // If mc_close failed the handle is still set, so the device entry is removed here so the table
    // does not keep a pointer to the freed record.
    if (info->handle != MC_HANDLE_CLOSED && dev_is_registered(info->handle)) dev_remove_device(info->handle);
    mc_free_info(info);
    sys.motionCtrlInfo = nullptr;
}

int32_t mc_setup(SystemInfo* sys, int32_t flag) {
    if (sys == nullptr) return ERR_INVALID_PARAM;
    // On failure the record is closed and freed, so sys->motionCtrlInfo is null afterwards and the
    // next set-up allocates a new one.
    const int32_t err = setup_steps(sys, flag);
    if (err != NO_ERROR) {
        // Nothing may keep using the record once it is freed: close the
        // controller (and its device-table entry) first.
        mc_release_slot(*sys);
        gl_msg_print("mc_setup failed: %s\n", err_name(err));
    }
    return err;
}
