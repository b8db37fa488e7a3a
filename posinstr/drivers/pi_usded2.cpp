/*
 * Drives a position encoder through a dynamically bound vendor library, whose function table
 * SeiDrv is built from the same export list as kExports. pi_usded2_open binds the library once,
 * sets the process-wide g_bound flag and initialises the interface. Position, zero and reset reach
 * the table only through bound(), so they give ERR_USDED2_LIB_NOT_LOADED until an open has bound
 * it, and again after pi_usded2_unbind clears the flag. The binding object itself is never
 * destroyed, so clearing the flag stops new calls without unloading anything.
 */
#include "posinstr/drivers/pi_usded2.h"

#include <atomic>
#include <cctype>
#include <limits>

#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "posinstr/pi_dmi_ctrl.h"
#include "posinstr/seidrv_api.h"
#include "util/vendor_binding.h"

namespace {

// One member per export, named as the export.
struct SeiDrv {
    KELM_SEIDRV_EXPORTS(KELM_VENDOR_MEMBER)
};

enum class Group { Required };

// Built from the same export macro as SeiDrv, so each entry names the member it fills; Group has
// only Required, so every export is a required one.
constexpr kelm::VendorExport<SeiDrv> kExports[] = {
#define KELM_SEIDRV_ENTRY(group, name) KELM_VENDOR_ENTRY(SeiDrv, Group, group, name)
    KELM_SEIDRV_EXPORTS(KELM_SEIDRV_ENTRY)
#undef KELM_SEIDRV_ENTRY
};

constexpr int32_t kMode = 44;
constexpr int32_t kModeAfterReset = 4;

// Kept loaded: the unbinding clears the flag only, and a read on another
// thread may still be inside the library.
kelm::VendorBinding<SeiDrv>& binding() {
    // Allocated with new and never deleted, so the binding outlives static destruction; the
    // function-local static is initialised once even when first calls race.
    static auto& b = *new kelm::VendorBinding<SeiDrv>({kSeiDrvName, kExports, ~0u, true, {"pi_usded2"}});
    return b;
}

// Stored with release after bind_once has filled the table and loaded with acquire in bound(), so
// a thread that sees true also sees the filled table.
std::atomic<bool> g_bound{false};

// The bound functions, or null while the flag is clear.
const SeiDrv* bound() { return g_bound.load(std::memory_order_acquire) ? binding().table() : nullptr; }

// The device number: the last character of the first word, a digit.
bool device_of(const SystemInfo& info, int32_t* device) {
    const std::string_view word = info.posInstrArg[0].view();
    // The cast keeps std::isdigit's argument non-negative for chars above 127. Only one digit is
    // read: a word "enc12" gives device 2.
    if (word.empty() || std::isdigit(static_cast<unsigned char>(word.back())) == 0) return false;
    *device = word.back() - '0';
    return true;
}

int32_t initialise(const SeiDrv& dll, const SystemInfo& info, uint8_t flag) {
    int32_t device = 0;
    if (!device_of(info, &device)) {
        gl_msg_print("\"%s\" does not end with a digit\r\n", info.posInstrArg[0].c_str());
        return ERR_INVALID_PARAM;
    }
    int32_t mode = kMode;
    // Flag 1 uses the other mode and resets first, but only an interface that reports itself
    // initialised; any other flag uses kMode without a reset.
    if (flag == 1) {
        mode = kModeAfterReset;
        if (dll.IsInitialized() != 0) {
            // Goes through bound(), which works here only because the open sets g_bound before
            // calling initialise.
            if (const int32_t err = pi_usded2_reset(); err != NO_ERROR) return err;
        }
    }
    if (dll.InitializeSEI(device, mode) != 0) {
        gl_msg_print("InitializeSEI() failed\n");
        return ERR_POS_INSTR_COMM;
    }
    // InitializeSEI returning 0 is not taken as enough; the interface must also report itself
    // initialised.
    if (dll.IsInitialized() == 0) {
        gl_msg_print("IsInitialized() returned NOT INITIALIZED\n");
        return ERR_POS_INSTR_COMM;
    }
    return NO_ERROR;
}

}  // namespace

int32_t pi_usded2_open(SystemInfo* info, uint8_t flag) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    if (info->posInstrType != PI_KIND_USDED2) return ERR_INVALID_PARAM;
    const SeiDrv* dll = binding().bind_once();
    if (dll == nullptr) return ERR_USDED2_UNABLE_TO_LOAD_LIB;
    // Must come before initialise, whose reset path reaches the library through bound(). A failed
    // bind returns above and leaves the flag as it was.
    g_bound.store(true, std::memory_order_release);
    const int32_t err = initialise(*dll, *info, flag);
    if (err != NO_ERROR) {
        // The flag stays set after this close, so later calls still reach the library.
        dll->CloseSEI();
        return err;
    }
    // Only a fully initialised interface gets the handle 1; every failure leaves piHandle
    // unchanged.
    info->posInstr.piHandle = 1;
    return NO_ERROR;
}

int32_t pi_usded2_pos(SystemInfo* info, double* value) {
    // Written before any check, so every failing return after this leaves +infinity; a null value
    // is refused only after the library and info checks.
    if (value != nullptr) *value = std::numeric_limits<double>::infinity();
    const SeiDrv* dll = bound();
    if (dll == nullptr) return ERR_USDED2_LIB_NOT_LOADED;
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    int32_t device = 0;
    if (value == nullptr || !device_of(*info, &device)) return ERR_INVALID_PARAM;
    double position = 0.0;
    if (dll->ED2GetPosition1(device, &position) != 0) {
        gl_msg_print("pi_usded2_pos() failed");
        return ERR_POS_INSTR_COMM;
    }
    *value = position;
    return NO_ERROR;
}

int32_t pi_usded2_reset() {
    const SeiDrv* dll = bound();
    if (dll == nullptr) return ERR_USDED2_LIB_NOT_LOADED;
    if (dll->ResetSEI() != 0) {
        gl_msg_print("pi_usded2_reset() failed");
        return ERR_POS_INSTR_COMM;
    }
    return NO_ERROR;
}

int32_t pi_usded2_zero(SystemInfo* info) {
    const SeiDrv* dll = bound();
    if (dll == nullptr) return ERR_USDED2_LIB_NOT_LOADED;
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    int32_t device = 0;
    if (!device_of(*info, &device)) return ERR_INVALID_PARAM;
    if (dll->ED2SetOrigin(device) != 0) {
        gl_msg_print("pi_usded2_zero() failed");
        return ERR_POS_INSTR_COMM;
    }
    return NO_ERROR;
}

int32_t pi_usded2_close(SystemInfo* info) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    // The slot is marked closed before the library is checked, so it ends closed even when the
    // call returns ERR_USDED2_LIB_NOT_LOADED.
    info->posInstr.piHandle = kSysInfoClosedHandle;
    const SeiDrv* dll = bound();
    if (dll == nullptr) return ERR_USDED2_LIB_NOT_LOADED;
    return dll->CloseSEI() == 0 ? NO_ERROR : ERR_POS_INSTR_COMM;
}

int32_t pi_usded2_unbind() {
    bool expected = true;
    // Only the call that finds the flag set succeeds; a second or concurrent unbind gets
    // ERR_USDED2_LIB_NOT_LOADED.
    return g_bound.compare_exchange_strong(expected, false, std::memory_order_acq_rel) ? NO_ERROR
                                                                                         : ERR_USDED2_LIB_NOT_LOADED;
}

namespace {

// There is no init step (null); the read ignores the refractive index and fills only the reading's
// value.
const PiDriverOps kUsded2Ops = {
    [](SystemInfo* si, uint8_t flag) { return pi_usded2_open(si, flag); },
    nullptr,
    [](SystemInfo* si, double, PiReading* out) { return pi_usded2_pos(si, &out->value); },
    [](SystemInfo* si) { return pi_usded2_close(si); },
};

}  // namespace

const PiDriverOps& pi_usded2_ops() { return kUsded2Ops; }
