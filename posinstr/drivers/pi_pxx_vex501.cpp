/*
 * Drives the two-channel VEX board through the motion wrapper library's DMI exports, on the
 * connection that the motion controller already holds. Each library step (status, reset, preset,
 * count, capture length, capture values) looks up its export, calls it with the handle kept in
 * posInstr.piHandle and maps the library status through mc_pxx_map_status. These steps and the
 * board's names are gathered in one Vex501Transport, which the shared vex501_ routines receive.
 * Open checks the controller, the kind and the device parameter, then copies the controller's
 * handle. Init, read, capture and close hand that transport to the shared routines, and
 * check_connection lets those routines refuse a handle that the controller no longer holds.
 */
#include "posinstr/drivers/pi_pxx_vex501.h"

#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "motion/mc_info.h"
#include "motion/mc_ops.h"
#include "motion/mc_pxx.h"
#include "motion/mwi_bind.h"
#include "posinstr/drivers/vex501_board.h"
#include "posinstr/pi_dmi_ctrl.h"

namespace {

constexpr const char* kNoMotion = "Cannot open PXX VEX501, PXX motion not available\n";

// piHandle holds the controller's handle, copied in open_steps; this turns it back into the
// library's handle type.
MWI_Handle handle_of(const SystemInfo& info) { return static_cast<MWI_Handle>(info.posInstr.piHandle); }

// The bound export, or null after the notice that the library is too old
// (the binding drops the whole DMI group when one of it is missing).
template <typename Fn>
Fn export_of(Fn MwiFunctions::*member) {
    const MwiFunctions* lib = mwi();
    // With no library bound, every export counts as missing and the notice is printed, once for
    // each lookup.
    Fn fn = lib != nullptr ? lib->*member : nullptr;
    if (fn == nullptr)
        gl_msg_print("Support for motion DLL controlled DMI position instrument requires v1.5.1.17780 or later of "
                     "the motion DLL\n");
    return fn;
}

int32_t read_status(SystemInfo& info, uint32_t* word) {
    const auto fn = export_of(&MwiFunctions::GetDmiStatus_MWI);
    // A missing export gives ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION, which a caller can tell apart
    // from a library error mapped below.
    if (fn == nullptr) return ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION;
    int32_t status = 0;
    const int32_t err = mc_pxx_map_status(fn(handle_of(info), &status));
    // The word is written only on success, so a failed read leaves the caller's word as it was;
    // the signed library value keeps its bit pattern as unsigned.
    if (err == NO_ERROR) *word = static_cast<uint32_t>(status);
    return err;
}

int32_t reset(SystemInfo& info) {
    const auto fn = export_of(&MwiFunctions::DmiReset_MWI);
    return fn == nullptr ? ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION : mc_pxx_map_status(fn(handle_of(info)));
}

int32_t preset_zero(SystemInfo& info, int32_t channel) {
    const auto fn = export_of(&MwiFunctions::SetDmiPreset_MWI);
    // The preset value is always 0, so this step zeroes the given channel's count.
    return fn == nullptr ? ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION : mc_pxx_map_status(fn(handle_of(info), channel, 0));
}

int32_t read_count(SystemInfo& info, int32_t channel, int32_t* count) {
    const auto fn = export_of(&MwiFunctions::GetDmiPosition_MWI);
    return fn == nullptr ? ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION
                         : mc_pxx_map_status(fn(handle_of(info), channel, count));
}

// A library without the size export has an empty buffer: no notice.
int32_t capture_length(SystemInfo& info, uint32_t* length) {
    *length = 0;
    const MwiFunctions* lib = mwi();
    const auto fn = lib != nullptr ? lib->GetDmiCaptureBufferSize_MWI : nullptr;
    if (fn == nullptr) return NO_ERROR;
    int32_t size = 0;
    const int32_t err = mc_pxx_map_status(fn(handle_of(info), &size));
    // A zero or negative size from the library leaves *length at 0, so nothing is read afterwards.
    if (err == NO_ERROR && size > 0) *length = static_cast<uint32_t>(size);
    return err;
}

int32_t capture_values(SystemInfo& info, int32_t* values, uint32_t length, uint32_t* delivered) {
    *delivered = 0;
    const auto fn = export_of(&MwiFunctions::GetDmiCaptureBuffer_MWI);
    if (fn == nullptr) return ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION;
    int32_t given = 0;
    // The library reports in `given` how many values it actually wrote, which can be fewer than
    // `length`.
    const int32_t err = mc_pxx_map_status(fn(handle_of(info), values, static_cast<int32_t>(length), &given));
    // As with the size, a non-positive count leaves *delivered at 0.
    if (err == NO_ERROR && given > 0) *delivered = static_cast<uint32_t>(given);
    return err;
}

// The controller must still hold the connection the open took: a closed or
// replaced one is never handed to the library, and the board opens again.
int32_t check_connection(SystemInfo& info) {
    const McInfo* mc = info.motionCtrlInfo;
    // All three must hold: a controller record exists, its connection is not closed, and its
    // handle is the one that open copied.
    if (mc != nullptr && mc->handle != MC_HANDLE_CLOSED && mc->handle == handle_of(info)) return NO_ERROR;
    gl_msg_print("%s", kNoMotion);
    info.posInstr.piHandle = kSysInfoClosedHandle;
    return ERR_POS_INSTR_COMM;
}

// After a board reset, the PXX controller's home states are read again through the motion layer.
int32_t after_reset(SystemInfo& info) { return mc_update_home_states_pxx(info.motionCtrlInfo); }

// The one transport that every entry point below passes on: the kind, the board's name in three
// spellings, the init name and the library steps above.
const Vex501Transport kWrapper = {
    .kind = PI_KIND_PXXVEX501,
    .word = "PXX VEX501",
    .paramWord = "PXXVEX501",
    .closeWord = "PXX VEX 501",
    .initName = "pi_pxx_vex501_init",
    .read_status = read_status,
    .reset = reset,
    .preset_zero = preset_zero,
    .read_count = read_count,
    .capture_length = capture_length,
    .capture_values = capture_values,
    .check_connection = check_connection,
    .after_reset = after_reset,
};

// Checks run in a fixed order (record, controller, controller kind, position kind, device
// parameter), and the first failure is the error returned; the handle is taken only after all of
// them pass.
int32_t open_steps(SystemInfo* info) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    McInfo* mc = info->motionCtrlInfo;
    if (mc == nullptr) return ERR_MC_NOT_AVAIL;
    if (gl_mc_ops.get_kind(mc) != MC_KIND_PXX) return ERR_MC_WRONG_MC;
    if (info->posInstrType != PI_KIND_PXXVEX501) return ERR_INVALID_PARAM;
    if (const int32_t err = vex501_check_param(kWrapper, *info, true); err != NO_ERROR) return err;
    info->posInstr.piHandle = mc->handle;
    if (mc->handle == MC_HANDLE_CLOSED) {
        gl_msg_print("%s", kNoMotion);
        return ERR_POS_INSTR_COMM;
    }
    vex501_release_record(*info);
    return NO_ERROR;
}

}  // namespace

int32_t pi_pxx_vex501_open(SystemInfo* info) {
    const int32_t err = open_steps(info);
    // Every failure adds this line with the error's name, including the closed-connection case,
    // which has already printed its own notice.
    if (err != NO_ERROR) gl_msg_print("Error opening PXX VEX501: %s\n", err_name(err));
    return err;
}

int32_t pi_pxx_vex501_init(SystemInfo* info, uint8_t flag) { return vex501_init(kWrapper, info, flag); }

int32_t pi_pxx_vex501_read_pos(SystemInfo* info, double index, double* value) {
    return vex501_read_pos(kWrapper, info, index, value);
}

int32_t pi_pxx_vex501_read_capture_buffer(SystemInfo* info, double index, double* values, int32_t length) {
    return vex501_read_capture_buffer(kWrapper, info, index, values, length);
}

int32_t pi_pxx_vex501_close(SystemInfo* info) { return vex501_close(kWrapper, info); }

namespace {

// Built at compile time from the open, init, read and close entry points defined above.
constexpr PiDriverOps kPxxVex501Ops = vex501_row<pi_pxx_vex501_open, pi_pxx_vex501_init, pi_pxx_vex501_read_pos, pi_pxx_vex501_close>();

}  // namespace

const PiDriverOps& pi_pxx_vex501_ops() { return kPxxVex501Ops; }
