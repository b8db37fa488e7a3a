/*
 * Wraps the bridge library's SDO read and write. Each loads the library table, makes the blocking
 * call with a zeroed status, and passes the library status and SDO result to finish. finish sets
 * the activity signal, maps a library failure to an error code, or returns the caller's `err` when
 * the SDO result is not 1. Reads print with gl_msg_print and writes with msg_stamped.
 */
#include "can/can_sdo.h"

#include "can/can_activity.h"
#include "can/can_dll.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "util/vendor_binding.h"

namespace {

using Printer = int (*)(const char*, ...);

// Steps 2 to 5 of both transfers; `print` is the read's plain output or the
// write's time-stamped one.
int32_t finish(const char* what, Printer print, int32_t status, const CAN_SdoStatus& sdo, int32_t signal,
               int32_t err, const char* caller) {
    // The signal is set before the error checks, so a failed transfer also counts as activity.
    if (signal == 1) can_signal_activity();
    if (status != CAN_STATUS_OK) {
        const int32_t mapped = can_map_status(status);
        print("%s called by %s: err=%s\n", what, caller, err_name(mapped));
        return mapped;
    }
    // Only result 1 counts as success; otherwise the abort code is printed as eight hex digits.
    if (sdo.result != 1) {
        print("%s called by %s: err=%s, result=%d, abortcode=%8.8X\n", what, caller, err_name(err), sdo.result,
              sdo.abortCode);
        return err;
    }
    return NO_ERROR;
}

}  // namespace

int32_t can_sdo_read2(uint8_t node, uint16_t index, uint8_t sub, void* data, uint32_t count, int32_t signal,
                      int32_t err, const char* caller) {
    int32_t loadErr = NO_ERROR;
    const CanDll* dll = can_dll(&loadErr);
    // A load failure returns its own code without a message here.
    if (dll == nullptr) return loadErr;
    CAN_SdoStatus sdo{};
    const int32_t status =
        kelm::vendor_blocking_call(dll->CAN_SDORead, node, index, sub, static_cast<uint8_t*>(data), count, &sdo);
    return finish("can_sdo_read2", gl_msg_print, status, sdo, signal, err, caller);
}

int32_t can_sdo_write2(uint8_t node, uint16_t index, uint8_t sub, const void* data, uint32_t count, int32_t signal,
                       int32_t err, const char* caller) {
    int32_t loadErr = NO_ERROR;
    const CanDll* dll = can_dll(&loadErr);
    if (dll == nullptr) return loadErr;
    CAN_SdoStatus sdo{};
    const int32_t status = kelm::vendor_blocking_call(dll->CAN_SDOWrite, node, index, sub,
                                                      static_cast<const uint8_t*>(data), count, &sdo);
    return finish("can_sdo_write2", msg_stamped, status, sdo, signal, err, caller);
}
