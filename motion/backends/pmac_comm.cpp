// The PMAC controller's connection: the device word, the device, host or
// stand-alone mode, the interrupts, and the board's interrupt notification,
// which sets McInfo::dataEvent for the device-control table.
#include <cctype>
#include <charconv>
#include <string_view>

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "motion/backends/pmac_common.h"
#include "motion/mc_pmac.h"
#include "platform/event.h"
#include "util/vendor_binding.h"

namespace {

namespace id = kelm::pmac_id;

// The interrupt lines the notification asks for.
constexpr uint32_t kInterruptMask = 223;

// The device number of a device word: the decimal number after "PMAC" (0
// when none follows), or the whole word as a number.
int32_t device_number(std::string_view word) {
    if (word.size() >= 4 && std::toupper(static_cast<unsigned char>(word[0])) == 'P' &&
        std::toupper(static_cast<unsigned char>(word[1])) == 'M' &&
        std::toupper(static_cast<unsigned char>(word[2])) == 'A' &&
        std::toupper(static_cast<unsigned char>(word[3])) == 'C') {
        word.remove_prefix(4);
    }
    int32_t number = 0;
    std::from_chars(word.data(), word.data() + word.size(), number);
    return number;
}

// Called on the library's thread, never after PmacINTRTerminate returned.
void signal_data(void* context) { static_cast<plat::Event*>(context)->set(); }

// Interrupt variable `var` set to `value` where the board's version has it.
int32_t put_interrupt_if_any(McInfo* info, int32_t var, int32_t value) {
    if (!kelm::pmac_variable_exists(kelm::PmacMap::interrupt, var, kelm::pmac_version(info))) return NO_ERROR;
    return mc_pmac_put_interrupt_var_long(info, var, value);
}

// A manual-reset event registered for the board's interrupts; none when the
// library refuses it.
void register_event(McInfo* info, const PmacFunctions& f) {
    const auto device = static_cast<uint32_t>(kelm::pmac_device(info));
    auto* event = new plat::Event(plat::Event::Reset::manual);
    kelm::vendor_blocking_call(f.PmacINTRTerminate, device);
    if (kelm::vendor_blocking_call(f.PmacINTRFireEventInit, device, signal_data, static_cast<void*>(event),
                                   kInterruptMask) == 0) {
        delete event;
        return;
    }
    info->dataEvent = event;
}

// Ends the notification, then frees its event: no signal comes after the
// library's terminate returned.
void release_event(McInfo* info, const PmacFunctions* f) {
    if (f != nullptr) kelm::vendor_blocking_call(f->PmacINTRTerminate, static_cast<uint32_t>(kelm::pmac_device(info)));
    delete info->dataEvent;
    info->dataEvent = nullptr;
}

int32_t read_version(McInfo* info, const char* word) {
    int32_t major = info->boardMajor;
    if (mc_pmac_get_general_var_long(info, id::kVersionMajor, &major) != NO_ERROR) {
        gl_msg_print("mc_open_comm_pmac() error getting major version number for PMAC board %s err=%d\n", word,
                     ERR_MC_COMM);
        return ERR_MC_COMM;
    }
    int32_t minor = info->boardMinor;
    if (mc_pmac_get_general_var_long(info, id::kVersionMinor, &minor) != NO_ERROR) {
        gl_msg_print("mc_open_comm_pmac() error getting minor version number for PMAC board %s err=%d\n", word,
                     ERR_MC_COMM);
        return ERR_MC_COMM;
    }
    info->boardMajor = static_cast<uint16_t>(major);
    info->boardMinor = static_cast<uint16_t>(minor);
    return NO_ERROR;
}

}  // namespace

int32_t mc_open_comm_pmac(SystemInfo*, McInfo* info, const char* device, int32_t) {
    if (info == nullptr || device == nullptr) return ERR_INVALID_PARAM;
    if (info->kind != MC_KIND_PMAC) return ERR_MC_WRONG_MC;
    if (info->handle != MC_HANDLE_CLOSED) mc_close_comm_pmac(info);
    const int32_t number = device_number(device);
    if (const int32_t err = mc_pmac_open_device(number); err != NO_ERROR) {
        gl_msg_print("mc_open_comm_pmac() error opening %s err=%d\n", device, err);
        return ERR_MC_COMM;
    }
    info->handle = kelm::pmac_handle(number);
    info->boardMajor = 0;
    info->boardMinor = 0;
    if (const int32_t err = read_version(info, device); err != NO_ERROR) return err;
    if (mc_pmac_put_general_var_long(info, id::kStandAlone, 0) != NO_ERROR) {
        gl_msg_print("mc_open_comm_pmac() error setting stand alone mode for PMAC board %s err=%d\n", device,
                     ERR_MC_COMM);
        return ERR_MC_COMM;
    }
    if (const int32_t err = put_interrupt_if_any(info, id::kEventAck, 0); err != NO_ERROR) return err;
    if (const int32_t err = put_interrupt_if_any(info, id::kInterruptsOn, 1); err != NO_ERROR) return err;
    register_event(info, *kelm::pmac());
    return NO_ERROR;
}

int32_t mc_close_comm_pmac(McInfo* info) {
    if (info == nullptr) return ERR_MC_NOT_AVAIL;
    if (info->kind != MC_KIND_PMAC) return ERR_MC_WRONG_MC;
    if (info->handle == MC_HANDLE_CLOSED) return NO_ERROR;
    // Failures on the way do not keep the device open.
    put_interrupt_if_any(info, id::kInterruptsOn, 0);
    mc_pmac_put_general_var_long(info, id::kStandAlone, 1);
    release_event(info, kelm::pmac());
    const int32_t err = mc_pmac_close_device(kelm::pmac_device(info));
    // Another user of the device keeps it open: this connection is closed.
    if (err != NO_ERROR && err != ERR_PMAC_DEVICE_STILL_OPEN) return err;
    info->handle = MC_HANDLE_CLOSED;
    return NO_ERROR;
}

int32_t mc_flush_comm_pmac(McInfo* info) {
    if (info == nullptr || info->handle == MC_HANDLE_CLOSED) return ERR_MC_NOT_AVAIL;
    if (info->kind != MC_KIND_PMAC) return ERR_MC_WRONG_MC;
    const PmacFunctions* f = kelm::pmac();
    if (f == nullptr) return ERR_PMAC_NO_DLL;
    kelm::vendor_blocking_call(f->PmacFlush, static_cast<uint32_t>(kelm::pmac_device(info)));
    return NO_ERROR;
}
