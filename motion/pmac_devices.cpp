// The process-wide table of open PMAC devices: each device's open count and
// the board version read at its first open.
#include <array>
#include <mutex>

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "motion/mc_pmac.h"
#include "motion/pmac_bind.h"
#include "util/vendor_binding.h"

namespace kelm {
namespace {

// One slot of the device table. A slot is claimed at open and reset to its defaults when the last
// close of its device succeeds.
struct Device {
    int32_t number = -1;  // -1: free
    // Opens not yet matched by a close. The library device is opened only when the count leaves 0
    // and closed only when a close finds it at 1.
    int32_t count = 0;
    PmacVersion version;
};

struct DeviceTable {
    std::mutex lock;
    std::array<Device, kPmacMaxDevices> entries;
};

// Lives as long as the process, with its lock.
DeviceTable& table() {
    // Allocated and never deleted, so destruction of statics at exit never tears down the mutex.
    static DeviceTable& t = *new DeviceTable;
    return t;
}

// Passing -1 returns the first free slot, which is how open claims one.
Device* find(DeviceTable& t, int32_t number) {
    for (Device& d : t.entries) {
        if (d.number == number) return &d;
    }
    return nullptr;
}

// Open rejects negative numbers, so this cast keeps the value there.
uint32_t dev(int32_t number) { return static_cast<uint32_t>(number); }

// A board variable by map and identifier for the board's version; false
// when the version lacks it.
bool variable(PmacMap map, int32_t id, PmacVersion version, PmacVariable* out) {
    // Motor 1 is passed because the maps used here are not per-motor. Both lookup errors, unknown
    // identifier and wrong version, collapse to false.
    return pmac_map_variable(map, id, 1, version, out) == NO_ERROR;
}

// Answers 0 when the version lacks the variable. Through the fallback argument it also answers 0
// when the board does not deliver the variable.
int32_t get_long(const PmacFunctions& f, int32_t number, PmacMap map, int32_t id, PmacVersion version) {
    PmacVariable v;
    if (!variable(map, id, version, &v)) return 0;
    return vendor_blocking_call(f.PmacGetVariableLong, dev(number), v.letter, v.number, 0);
}

void put_long(const PmacFunctions& f, int32_t number, PmacMap map, int32_t id, PmacVersion version, int32_t value) {
    PmacVariable v;
    if (variable(map, id, version, &v)) vendor_blocking_call(f.PmacSetVariableLong, dev(number), v.letter, v.number, value);
}

// The saved automatic clamp (bit 0) and focus (bit 1) enables, where the
// version has them, become the enables in force.
void copy_saved_enables(const PmacFunctions& f, const Device& d) {
    if (!pmac_variable_exists(PmacMap::configuration, pmac_id::kSavedEnables, d.version)) return;
    // Example: a saved value of 2 sets the clamp enable to 0 and the focus enable to 1.
    const int32_t saved = get_long(f, d.number, PmacMap::configuration, pmac_id::kSavedEnables, d.version);
    put_long(f, d.number, PmacMap::general, pmac_id::kAutoClamp, d.version, saved & 1);
    put_long(f, d.number, PmacMap::general, pmac_id::kAutoFocus, d.version, (saved >> 1) & 1);
}

bool all_free(const DeviceTable& t) {
    for (const Device& d : t.entries) {
        if (d.number != -1) return false;
    }
    return true;
}

}  // namespace

bool pmac_device_version(int32_t number, PmacVersion* version) {
    DeviceTable& t = table();
    std::lock_guard guard(t.lock);
    const Device* d = find(t, number);
    if (d == nullptr) return false;
    *version = d->version;
    return true;
}

}  // namespace kelm

using namespace kelm;

int32_t mc_pmac_open_device(int32_t number) {
    if (number < 0) return ERR_PARAM_OUT_OF_RANGE;
    DeviceTable& t = table();
    std::lock_guard guard(t.lock);
    Device* d = find(t, number);
    if (d == nullptr) {
        // number is set only after a successful library open, so a failed bind or open leaves the
        // claimed slot free.
        d = find(t, -1);
        if (d == nullptr) return ERR_PMAC_TOO_MANY_PMAC_BOARDS;
        *d = Device{};
    }
    if (const int32_t err = pmac_bind(); err != NO_ERROR) return err;
    const PmacFunctions& f = *pmac();
    if (d->count == 0) {
        if (vendor_blocking_call(f.OpenPmacDevice, dev(number)) == 0) {
            gl_msg_print("Failed to open PMAC Device %d\n", number);
            return ERR_PMAC_OPEN_DEVICE;
        }
        d->number = number;
        // d->version is still 0.0 here, so only rows open from version 0.0 can map. I64, P1 and P2
        // all are.
        put_long(f, number, PmacMap::general, pmac_id::kI64, d->version, 0);
        const int32_t major = get_long(f, number, PmacMap::general, pmac_id::kVersionMajor, d->version);
        const int32_t minor = get_long(f, number, PmacMap::general, pmac_id::kVersionMinor, d->version);
        d->version = {static_cast<uint16_t>(major), static_cast<uint16_t>(minor)};
        // Must follow the version read, because the saved-enables row exists only from version
        // 3.0.
        copy_saved_enables(f, *d);
    }
    ++d->count;
    return NO_ERROR;
}

int32_t mc_pmac_close_device(int32_t number) {
    // Without a bound library nothing can have been opened, so the close succeeds without touching
    // the table.
    const PmacFunctions* f = pmac();
    if (f == nullptr) return NO_ERROR;
    DeviceTable& t = table();
    std::lock_guard guard(t.lock);
    Device* d = find(t, number);
    // Without this check, -1 would match a free slot.
    if (d == nullptr || number == -1) return ERR_PMAC_DEVICE_NOT_OPENED;
    if (d->count == 1) {
        copy_saved_enables(*f, *d);
        // Interrupt notification ends before the device closes; once this returns, no signal runs
        // or will come for the device.
        vendor_blocking_call(f->PmacINTRTerminate, dev(number));
        if (vendor_blocking_call(f->ClosePmacDevice, dev(number)) == 0) {
            gl_msg_print("Failed to close PMAC Device %d\n", number);
            // On failure the slot keeps count 1 and stays in the table.
            return ERR_PMAC_CLOSE_DEVICE;
        }
        *d = Device{};
    } else {
        --d->count;
    }
    // Reports still-open whenever any slot is in use, even after a successful close. Example: a
    // device opened twice and closed once returns ERR_PMAC_DEVICE_STILL_OPEN.
    return all_free(t) ? NO_ERROR : ERR_PMAC_DEVICE_STILL_OPEN;
}
