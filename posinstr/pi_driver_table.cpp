/*
 * Holds one atomic driver row per kind, filled on first use with each built driver's operations,
 * and hands rows out by kind. A test replacement swaps a row atomically and gets the old one back.
 * Kinds 0 and 5 get no row.
 */
#include <array>
#include <cstddef>
#include <atomic>

#include "posinstr/drivers/pi_corvel.h"
#include "posinstr/drivers/pi_heid.h"
#include "posinstr/drivers/pi_lcdmi.h"
#include "posinstr/drivers/pi_metronics.h"
#include "posinstr/drivers/pi_pxx_vex501.h"
#include "posinstr/drivers/pi_stepnet.h"
#include "posinstr/drivers/pi_usded2.h"
#include "posinstr/drivers/pi_vex.h"
#include "posinstr/drivers/pi_vex501.h"
#include "posinstr/drivers/pi_zencoder.h"
#include "posinstr/pi_dmi_ctrl.h"
#include "posinstr/pi_driver_ops.h"
#include "posinstr/pi_driver_stand_in.h"

namespace {

using Rows = std::array<std::atomic<const PiDriverOps*>, PI_KIND_COUNT>;

// The drivers built so far; the other kinds' rows stay empty until their
// drivers exist. Lives as long as the process: a release hook may run late.
Rows& rows() {
    // The table is built on the first call by a thread-safe static initialiser and never deleted,
    // so a release hook that runs during shutdown still finds it.
    static Rows* const table = [] {
        // Rows{} starts every atomic pointer at null, which marks a kind without a driver.
        auto* t = new Rows{};
        (*t)[PI_KIND_CORVEL] = &pi_corvel_ops();
        (*t)[PI_KIND_VEX] = &pi_vex_ops();
        (*t)[PI_KIND_LCDMI] = &pi_lcdmi_ops();
        (*t)[PI_KIND_ZENCODER] = &pi_zencoder_ops();
        (*t)[PI_KIND_HEID] = &pi_heid_ops();
        (*t)[PI_KIND_USDED2] = &pi_usded2_ops();
        (*t)[PI_KIND_METRONICS] = &pi_metronics_ops();
        (*t)[PI_KIND_RENISHAW_STEPNET] = &pi_renishaw_stepnet_ops();
        (*t)[PI_KIND_STEPNET] = &pi_stepnet_ops();
        (*t)[PI_KIND_VEX501] = &pi_vex501_ops();
        (*t)[PI_KIND_PXXVEX501] = &pi_pxx_vex501_ops();
        return t;
    }();
    return *table;
}

// Kinds outside 0 to 12 get null from both accessors instead of indexing out of range.
bool known_kind(int32_t kind) { return kind >= 0 && kind < PI_KIND_COUNT; }

}  // namespace

const PiDriverOps* pi_driver_row(int32_t kind) {
    return known_kind(kind) ? rows()[static_cast<size_t>(kind)].load() : nullptr;
}

const PiDriverOps* pi_driver_row_replace(int32_t kind, const PiDriverOps* row) {
    return known_kind(kind) ? rows()[static_cast<size_t>(kind)].exchange(row) : nullptr;
}
