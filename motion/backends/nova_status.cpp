// What the serial controller reports: axis status and errors, raw
// positions, firmware and configuration versions, axis configuration and
// home state.
#include <algorithm>
#include <array>
#include <cstdio>

#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "motion/backends/nova_backend.h"
#include "motion/backends/nova_common.h"
#include "motion/backends/nova_link.h"
#include "motion/mc_ccl.h"
#include "motion/mc_model.h"
#include "seriallink/sio.h"
#include "seriallink/sio_exchange.h"
#include "util/pause.h"

namespace {

using kelm::NovaAxes;

// The status of an axis the controller does not have.
constexpr int32_t kStatusInactive = 254;
// What the all-axes form reports for axes 6 and 7.
constexpr int32_t kStatusUnavailable = 4;
// What the all-axes error query reports for axes 6 and 7.
constexpr int32_t kErrorUnavailable = 255;
// Number of status attempts, counting the first.
constexpr int32_t kStatusTries = 5;

// The six axis values and the controller's value of an "RS" or "RE" reply.
using AxisValues = std::array<uint16_t, 7>;

// Sends "<code> " and expects a reply beginning with code. The reply must carry exactly seven
// fields, or the call counts as a receive failure.
int32_t read_values(McInfo* info, const char* code, AxisValues& values) {
    char reply[MC_NOVA_LINE_MAX];
    int32_t err = kelm::nova_exchange(info, kelm::nova_text("%2s ", code), code, reply);
    if (err == NO_ERROR && !kelm::nova_decode_u16(reply, code, values)) err = ERR_MC_RECV_FAILED;
    return err;
}

// Hands out the values for `wire`: one, or eight with `unavailable` for
// axes 6 and 7.
void hand_out(const AxisValues& values, int32_t wire, int32_t unavailable, int32_t* out) {
    // Here out must have room for eight values.
    if (wire == kelm::kNovaWireAll) {
        for (int32_t i = 0; i < kelm::kNovaAxes; ++i) out[i] = values[static_cast<size_t>(i)];
        out[6] = unavailable;
        out[7] = unavailable;
    } else {
        // The controller's own value follows the six axes.
        out[0] = values[static_cast<size_t>(std::min(wire, kelm::kNovaAxes))];
    }
}

}  // namespace

int32_t mc_get_status_nova(McInfo* info, int32_t axis, int32_t* status) {
    int32_t err = mc_check_ready(info);
    int32_t wire = 0;
    if (err == NO_ERROR) err = kelm::nova_wire_axis(axis, NovaAxes::or_all_or_controller, &wire);
    if (err == NO_ERROR && status == nullptr) err = ERR_INVALID_PARAM;
    if (err != NO_ERROR) {
        gl_msg_print("mc_get_status_nova failed: %s\n", err_name(err));
        return err;
    }
    // An inactive single axis gets kStatusInactive without any exchange. Wire 6 or 7 is not
    // checked against the axis table.
    if (wire < kelm::kNovaAxes && info->axes[wire].active == 0) {
        *status = kStatusInactive;
        return NO_ERROR;
    }
    AxisValues values{};
    // Each failed send or read is logged and retried after info->pollMs. After kStatusTries
    // failures, the specific code is replaced by ERR_MC_CANT_GET_STATUS.
    for (int32_t attempt = 0; attempt < kStatusTries; ++attempt) {
        if (attempt > 0) {
            gl_msg_print("mc_get_status_nova retry\n");
            u_pause_ms(info->pollMs);
        }
        // hold is destroyed at the end of each attempt, so its scope covers exactly one send and
        // its read, and it has ended before the next pause.
        kelm::SioExchange hold(info->handle);
        err = mc_nova_send(info, "RS ");
        if (err != NO_ERROR) {
            gl_msg_print("mc_get_status_nova: send error %d\n", err);
            continue;
        }
        char reply[MC_NOVA_LINE_MAX];
        err = mc_nova_read_line(info, reply, MC_NOVA_READ_EXPECTED, "RS", &info->state);
        if (err == NO_ERROR && !kelm::nova_decode_u16(reply, "RS", values)) err = ERR_MC_RECV_FAILED;
        if (err == NO_ERROR) {
            // For wire 7 (the controller), hand_out picks values[6], the seventh field.
            hand_out(values, wire, kStatusUnavailable, status);
            return NO_ERROR;
        }
        gl_msg_print("mc_get_status_nova: recv error %d\n", err);
    }
    gl_msg_print("mc_get_status_nova failed: %s\n", err_name(ERR_MC_CANT_GET_STATUS));
    return ERR_MC_CANT_GET_STATUS;
}

// The same query as status, but with "RE": one attempt only, no inactive-axis shortcut, and 255
// for axes 6 and 7.
int32_t mc_get_error_nova(McInfo* info, int32_t axis, int32_t* error) {
    int32_t err = mc_check_ready(info);
    int32_t wire = 0;
    if (err == NO_ERROR) err = kelm::nova_wire_axis(axis, NovaAxes::or_all_or_controller, &wire);
    if (err == NO_ERROR && error == nullptr) err = ERR_INVALID_PARAM;
    AxisValues values{};
    if (err == NO_ERROR) err = read_values(info, "RE", values);
    if (err == NO_ERROR) hand_out(values, wire, kErrorUnavailable, error);
    return kelm::nova_end("mc_get_error_nova() failed - ", err);
}

int32_t mc_get_ipos_nova(McInfo* info, int32_t axis, int32_t* counts) {
    int32_t err = mc_check_ready(info);
    int32_t wire = 0;
    if (err == NO_ERROR) err = kelm::nova_wire_axis(axis, NovaAxes::or_all, &wire);
    if (err == NO_ERROR && counts == nullptr) err = ERR_INVALID_PARAM;
    if (err == NO_ERROR) {
        // In the all-axes form the caller's buffer must hold MC_MAX_AXES counts. All are preset to
        // MC_RAW_POS_NA, and those past the sixth keep that value.
        const int32_t n = wire == kelm::kNovaWireAll ? MC_MAX_AXES : 1;
        for (int32_t i = 0; i < n; ++i) counts[i] = MC_RAW_POS_NA;
        // A single axis must be active and homed. If either check fails, counts[0] keeps
        // MC_RAW_POS_NA.
        if (wire != kelm::kNovaWireAll && info->axes[wire].active == 0) err = ERR_MC_AXIS_INACTIVE;
        else if (wire != kelm::kNovaWireAll && info->axes[wire].homeFound == 0) err = ERR_MC_NO_HOME;
    }
    char reply[MC_NOVA_LINE_MAX];
    std::array<int32_t, kelm::kNovaAxes> raw{};
    // The reply always carries all six positions; a single axis picks its own field.
    if (err == NO_ERROR) err = kelm::nova_exchange(info, "RP ", "RP", reply);
    if (err == NO_ERROR && !kelm::nova_decode_positions(reply, raw)) err = ERR_MC_RECV_FAILED;
    if (err == NO_ERROR) {
        if (wire == kelm::kNovaWireAll) {
            for (int32_t i = 0; i < kelm::kNovaAxes; ++i) counts[i] = raw[static_cast<size_t>(i)];
        } else {
            counts[0] = raw[static_cast<size_t>(wire)];
        }
    }
    if (err != NO_ERROR) gl_msg_print("mc_get_ipos_nova() failed: %s\n", err_name(err));
    return err;
}

int32_t mc_get_revision_nova(McInfo* info, uint16_t* major, uint16_t* minor) {
    int32_t err = mc_check_ready(info);
    char reply[MC_NOVA_LINE_MAX];
    std::array<uint16_t, 2> version{};
    if (err == NO_ERROR) err = kelm::nova_exchange(info, "RR ", "RR", reply);
    if (err == NO_ERROR && !kelm::nova_decode_u16(reply, "RR", version)) err = ERR_MC_RECV_FAILED;
    if (err == NO_ERROR) {
        // The firmware version is stored in info before the optional outputs are written. A null
        // major or minor only skips that output.
        info->fwMajor = version[0];
        info->fwMinor = version[1];
        if (major != nullptr) *major = version[0];
        if (minor != nullptr) *minor = version[1];
        gl_msg_print("Motion Controller Firmware version: major = %hu\tminor = %hu\n", version[0], version[1]);
    }
    return kelm::nova_end("mc_get_revision_nova() failed - ", err);
}

int32_t mc_get_config_nova(McInfo* info, char* name, uint16_t* major, uint16_t* minor) {
    int32_t err = mc_check_ready(info);
    char reply[MC_NOVA_LINE_MAX];
    // got has MC_CONFIG_NAME_SIZE bytes, so the decoder refuses any name that long or longer.
    char got[MC_CONFIG_NAME_SIZE];
    uint16_t got_major = 0;
    uint16_t got_minor = 0;
    if (err == NO_ERROR) err = kelm::nova_exchange(info, "RC ", "RC", reply);
    if (err == NO_ERROR && !kelm::nova_decode_config(reply, got, got_major, got_minor)) {
        // A name longer than the record holds, or a bad number.
        sio_clear_buffer(info->handle);
        err = ERR_MC_RECV_FAILED;
    }
    if (err == NO_ERROR) {
        // snprintf writes up to MC_CONFIG_NAME_SIZE bytes, so name must hold that many.
        if (name != nullptr) std::snprintf(name, MC_CONFIG_NAME_SIZE, "%s", got);
        if (major != nullptr) *major = got_major;
        if (minor != nullptr) *minor = got_minor;
    }
    return kelm::nova_end("mc_get_config_nova() failed - ", err);
}

int32_t mc_get_axis_config_nova(McInfo* info, int32_t axis) {
    int32_t err = mc_check_ready(info);
    int32_t wire = 0;
    // NovaAxes::single accepts neither the every-axis form nor the controller.
    if (err == NO_ERROR) err = kelm::nova_wire_axis(axis, NovaAxes::single, &wire);
    char reply[MC_NOVA_LINE_MAX];
    std::array<uint16_t, 2> got{};
    if (err == NO_ERROR) {
        err = kelm::nova_exchange(info, kelm::nova_text("%2s %hu ", "GC", static_cast<uint16_t>(wire)), "GC", reply);
    }
    // The reply echoes the axis. For example, asking "GC 2 " and getting "GC 3 ..." is a receive
    // failure.
    if (err == NO_ERROR && (!kelm::nova_decode_u16(reply, "GC", got) || got[0] != wire)) err = ERR_MC_RECV_FAILED;
    // On success the configuration value itself is returned instead of NO_ERROR; only failures
    // pass through nova_end.
    if (err == NO_ERROR) return got[1];
    return kelm::nova_end("mc_get_axis_config_nova() failed - ", err);
}

int32_t mc_home_state_nova(McInfo* info, int32_t axis, uint8_t* found) {
    int32_t err = mc_check_ready(info);
    int32_t wire = 0;
    if (err == NO_ERROR) err = kelm::nova_wire_axis(axis, NovaAxes::single, &wire);
    // axes[wire] is indexed only after nova_wire_axis has succeeded.
    if (err == NO_ERROR && info->axes[wire].active == 0) err = ERR_MC_AXIS_INACTIVE;
    char reply[MC_NOVA_LINE_MAX];
    std::array<uint16_t, 2> got{};
    if (err == NO_ERROR) {
        err = kelm::nova_exchange(info, kelm::nova_text("%2s %hu ", "HS", static_cast<uint16_t>(wire)), "HS", reply);
    }
    if (err == NO_ERROR && !kelm::nova_decode_u16(reply, "HS", got)) err = ERR_MC_RECV_FAILED;
    // An echo of another axis clears the serial input buffer and returns ERR_MC_MISC directly,
    // without going through nova_end.
    if (err == NO_ERROR && got[0] != wire) {
        sio_clear_buffer(info->handle);
        gl_msg_print("mc_home_state_nova failed\n");
        return ERR_MC_MISC;
    }
    if (err != NO_ERROR) return kelm::nova_end("mc_home_state_nova() failed - ", err);
    uint8_t flag = got[1] != 0 ? 1 : 0;
    McAxis& a = info->axes[wire];
    if (flag != 0 && a.can_closed_loop == 1) {
        // A closed-loop axis is homed only while its interferometer agrees.
        uint8_t ok = 0;
        // The return value is ignored. ok starts at 0, so if it is never set to 1 the flag is
        // cleared as well.
        mc_ccl_get_home_ok(info, wire, &ok);
        if (ok != 1) flag = 0;
    }
    // homeFound is the field mc_get_ipos_nova checks before it reads a single axis.
    a.homeFound = flag;
    if (found != nullptr) *found = flag;
    return NO_ERROR;
}
