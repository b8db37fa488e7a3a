/*
 * Implements a scripted motion-controller backend for the tests. Each operation in the McOps table
 * it builds appends a text line such as "get_ipos 2" to the shared FakeController's call list and
 * returns the error scripted under that operation's name in the fail map, or NO_ERROR. Reads
 * answer from the controller's fields: position counts, status scripts, error codes and home
 * states. Several operations also change McInfo as the controller would, such as the joystick
 * mask, mode, velocity, position reporting and the home flags. fake_reset clears the controller
 * and registers the table for the NOVA, PMAC and PXX kinds, fake_unregister removes them, and take
 * hands the recorded calls to a test and empties the list.
 */
#include "fake_backend.h"

#include <cstdio>
#include <cstring>

#include "errors/err_codes.h"
#include "motion/mc_backend.h"

namespace {

// Shared by every operation and by fake(). Its contents last until fake_reset replaces them.
FakeController g_fake;

// The failure is looked up by the bare name, so a scripted "get_ipos" failure hits every axis. An
// argument list of 2 and 1 gives "name 2 1".
int32_t record(const std::string& name, std::initializer_list<int64_t> args = {}) {
    std::string call = name;
    for (int64_t a : args) {
        call.push_back(' ');
        call.append(std::to_string(a));
    }
    g_fake.calls.push_back(call);
    const auto it = g_fake.fail.find(name);
    return it != g_fake.fail.end() ? it->second : NO_ERROR;
}

int32_t read_status(int32_t axis) {
    std::deque<int32_t>& script = g_fake.status[axis];
    // With no script the axis reports 2. The last entry is never popped, so a script {1, 3} gives
    // 1, then 3 on every later read.
    if (script.empty()) return 2;
    const int32_t s = script.front();
    if (script.size() > 1) script.pop_front();
    return s;
}

void set_joy(McInfo* info, int32_t axis, bool on) {
    McAxis& a = info->axes[axis];
    a.joyOn = on;
    if (on) {
        // Turning the joystick on drops the stored raw position, so the next position read asks
        // the controller.
        a.rawPos = MC_RAW_POS_NA;
        info->joyMask = static_cast<uint8_t>(info->joyMask | (1U << axis));
    } else {
        info->joyMask = static_cast<uint8_t>(info->joyMask & ~(1U << axis));
    }
}

int32_t joy(McInfo* info, int32_t axis, bool on) {
    const int32_t err = record(on ? "enable_joy" : "disable_joy", {axis});
    if (err != NO_ERROR) return err;
    if (axis == MC_ALL_AXES) {
        for (int32_t i = 0; i < MC_MAX_AXES; ++i) set_joy(info, i, on);
        // After the loop the mask is overwritten with 0x3F or 0, whatever bits the loop set.
        info->joyMask = on ? 0x3F : 0;
    } else {
        set_joy(info, axis, on);
    }
    return NO_ERROR;
}

McOps make_ops() {
    // Starts from the table mc_reset_ops returns and replaces its entries.
    McOps ops = mc_reset_ops();
    ops.get_axis_config = [](McInfo*, int32_t axis) { return record("get_axis_config", {axis}); };
    ops.set_accel = [](McInfo*, int32_t axis, int32_t v) { return record("set_accel", {axis, v}); };
    ops.set_velocity = [](McInfo* info, int32_t axis, int32_t v) {
        const int32_t err = record("set_velocity", {axis, v});
        // The stored velocity is narrowed to int16_t and written only when no failure is scripted.
        if (err == NO_ERROR) info->axes[axis].velocity = static_cast<int16_t>(v);
        return err;
    };
    ops.set_mode = [](McInfo* info, int32_t axis, int32_t mode) {
        const int32_t err = record("set_mode", {axis, mode});
        if (err == NO_ERROR) info->axes[axis].mode = static_cast<int16_t>(mode);
        return err;
    };
    ops.enable_fkey = [](McInfo*) { return record("enable_fkey"); };
    ops.disable_fkey = [](McInfo*) { return record("disable_fkey"); };
    ops.enable_joy = [](McInfo* info, int32_t axis) { return joy(info, axis, true); };
    ops.disable_joy = [](McInfo* info, int32_t axis) { return joy(info, axis, false); };
    ops.enable_pos_report = [](McInfo* info) {
        const int32_t err = record("enable_pos_report");
        if (err == NO_ERROR) info->posReportState = 1;
        return err;
    };
    ops.disable_pos_report = [](McInfo* info) {
        const int32_t err = record("disable_pos_report");
        if (err == NO_ERROR) info->posReportState = 0;
        return err;
    };
    ops.get_error = [](McInfo*, int32_t axis, int32_t* error) {
        // The output is filled before the failure lookup, so it is written even when the call is
        // made to fail.
        if (axis == MC_ALL_AXES) std::memcpy(error, g_fake.axisError, sizeof g_fake.axisError);
        else *error = axis == MC_CONTROLLER ? g_fake.controllerError : g_fake.axisError[axis];
        return record("get_error", {axis});
    };
    ops.get_status = [](McInfo*, int32_t axis, int32_t* status) -> int32_t {
        const int32_t err = record("get_status", {axis});
        if (err != NO_ERROR) return err;
        if (axis == MC_ALL_AXES) {
            for (int32_t i = 0; i < MC_MAX_AXES; ++i) status[i] = read_status(i);
        } else {
            *status = axis == MC_CONTROLLER ? g_fake.controllerStatus : read_status(axis);
        }
        return NO_ERROR;
    };
    // A move is recorded by hand because its float argument is printed with %g, not as an integer.
    // The axis is marked moving only on success.
    ops.move = [](McInfo* info, int32_t axis, float value) -> int32_t {
        char text[64];
        std::snprintf(text, sizeof text, "move %d %g", axis, static_cast<double>(value));
        g_fake.calls.push_back(text);
        const auto it = g_fake.fail.find("move");
        if (it != g_fake.fail.end()) return it->second;
        info->axes[axis].moving = 1;
        return NO_ERROR;
    };
    ops.delay_motion = [](McInfo*, int32_t hold) { return record("delay_motion", {hold}); };
    ops.cancel_delayed_motion = [](McInfo*) { return record("cancel_delayed_motion"); };
    ops.z_home = [](McInfo* info, int32_t option) {
        const int32_t err = record("z_home", {option});
        // The home flag is set only when the Z index lies inside the axis array.
        if (err == NO_ERROR && info->z_axis < MC_MAX_AXES) info->axes[info->z_axis].homeFound = 1;
        return err;
    };
    ops.set_external_closed_loop_enabled = [](McInfo*, int32_t axis, uint8_t on) {
        return record("set_external_closed_loop_enabled", {axis, on});
    };
    ops.get_external_closed_loop_amp_fault = [](McInfo*, int32_t axis, uint8_t* flag) {
        *flag = g_fake.ampFault[axis];
        return record("get_external_closed_loop_amp_fault", {axis});
    };
    ops.get_ipos = [](McInfo*, int32_t axis, int32_t* counts) {
        if (axis == MC_ALL_AXES) std::memcpy(counts, g_fake.ipos, sizeof g_fake.ipos);
        else *counts = g_fake.ipos[axis];
        return record("get_ipos", {axis});
    };
    ops.get_revision = [](McInfo*, uint16_t* major, uint16_t* minor) {
        *major = g_fake.fwMajor;
        *minor = g_fake.fwMinor;
        return record("get_revision");
    };
    ops.stop = [](McInfo*, int32_t axis) { return record("stop", {axis}); };
    // Recorded with its text and never failing.
    ops.fkey_label = [](McInfo*, const char* text) -> int32_t {
        g_fake.calls.push_back(std::string("fkey_label ") + text);
        return NO_ERROR;
    };
    ops.find_home = [](McInfo* info, int32_t axis) {
        const int32_t err = record("find_home", {axis});
        if (err == NO_ERROR) info->axes[axis].homeFound = 1;
        return err;
    };
    ops.get_config = [](McInfo*, char* name, uint16_t* major, uint16_t* minor) {
        std::snprintf(name, MC_CONFIG_NAME_SIZE, "%s", g_fake.configName.c_str());
        *major = g_fake.configMajor;
        *minor = g_fake.configMinor;
        return record("get_config");
    };
    ops.home_state = [](McInfo* info, int32_t axis, uint8_t* found) {
        *found = g_fake.homeState[axis];
        // The home flag is copied onto the axis before a scripted failure is returned.
        info->axes[axis].homeFound = *found;
        return record("home_state", {axis});
    };
    ops.axis_pos_report = [](McInfo*, int32_t axis, int32_t on) { return record("axis_pos_report", {axis, on}); };
    ops.get_kind = [](McInfo* info) { return info->kind; };
    ops.queue_joystick = [](McInfo* info, int32_t axis, int32_t code) -> int32_t {
        const int32_t err = record("queue_joystick", {axis, code});
        if (err != NO_ERROR) return err;
        // Each queued entry packs the axis and the code as axis * 2 + code.
        if (code == MC_JOY_QUEUE_ON || code == MC_JOY_QUEUE_OFF) g_fake.queued.push_back(axis * 2 + code);
        if (code == MC_JOY_QUEUE_EXECUTE) {
            // Execute unpacks each entry as axis q / 2 and turns that axis's joystick on when the
            // remainder equals MC_JOY_QUEUE_ON. The queue is then emptied.
            for (int32_t q : g_fake.queued) set_joy(info, q / 2, q % 2 == MC_JOY_QUEUE_ON);
            g_fake.queued.clear();
        }
        if (code == MC_JOY_QUEUE_CLEAR) g_fake.queued.clear();
        return NO_ERROR;
    };
    // Not recorded, so it never shows in the call list.
    ops.get_axis_count = [](McInfo*) { return g_fake.axisCount; };
    ops.get_supports_external_closed_loop = [](McInfo*, int32_t axis, uint8_t* flag) {
        *flag = g_fake.zSupportsClosedLoop;
        return record("get_supports_external_closed_loop", {axis});
    };
    ops.close_comm = [](McInfo* info) {
        const int32_t err = record("close_comm");
        // The handle is marked closed only on success.
        if (err == NO_ERROR) info->handle = MC_HANDLE_CLOSED;
        return err;
    };
    ops.open_comm = [](SystemInfo*, McInfo* info, const char* device, int32_t flags) -> int32_t {
        g_fake.calls.push_back(std::string("open_comm ") + device + " " + std::to_string(flags));
        const auto it = g_fake.fail.find("open_comm");
        if (it != g_fake.fail.end()) return it->second;
        // A successful open takes the handle scripted in openHandle.
        info->handle = g_fake.openHandle;
        return NO_ERROR;
    };
    ops.flush_comm = [](McInfo*) { return record("flush_comm"); };
    return ops;
}

// Built once, and shared by every registration and by fake_ops.
const McOps k_fake_ops = make_ops();

// The wrapper library reads its axes from the controller: X, Y and Z.
int32_t read_axes(McInfo* info) {
    // Each axis gets 1 step x 1 microstep / pitch 1000, and velScale 16.
    g_fake.calls.push_back("read_axis_table");
    const char labels[] = {'X', 'Y', 'Z'};
    for (int32_t i = 0; i < 3; ++i) {
        McAxis& a = info->axes[i];
        a.label = labels[i];
        a.active = 1;
        a.steps = 1;
        a.microsteps = 1;
        a.pitch = 1000;
        a.velScale = 16;
    }
    return NO_ERROR;
}

// Never reports pending data.
int32_t no_event(McInfo*) { return 0; }

}  // namespace

std::vector<std::string> FakeController::take() {
    // Swapping leaves the call list empty for the next step of a test.
    std::vector<std::string> out;
    out.swap(calls);
    return out;
}

FakeController& fake() { return g_fake; }

const McOps& fake_ops() { return k_fake_ops; }

void fake_reset() {
    // Reset before registering, so no script from an earlier test survives.
    g_fake = FakeController{};
    for (int32_t kind : {MC_KIND_NOVA, MC_KIND_PMAC, MC_KIND_PXX}) {
        mc_register_backend(kind, &k_fake_ops, no_event, read_axes);
    }
    mc_install_reset_ops();
}

void fake_unregister() {
    // Passing null as the ops removes each kind's registration.
    for (int32_t kind : {MC_KIND_NOVA, MC_KIND_PMAC, MC_KIND_PXX}) mc_register_backend(kind, nullptr);
    mc_install_reset_ops();
}
