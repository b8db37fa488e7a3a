/*
 * Holds the per-kind traits as a compile-time table and joins them with the driver rows.
 * pi_kind_traits refuses kinds 0, 5 and unknown ones. pi_kind_of accepts a slot's kind only when
 * its row has read plus every open or init the traits ask for. Init and update use this pair for
 * each open, init and read, and an empty pair makes them answer ERR_NO_ACTIVE_DMI_FOR_INSTR.
 */
#include "posinstr/pi_kind_table.h"

#include <array>
#include <cstddef>

#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "posinstr/pi_dmi_ctrl.h"

namespace {

using F = PiReadForm;

// Kinds 0 and 5 stay empty: refused.
constexpr std::array<PiKindTraits, PI_KIND_COUNT> kKinds = [] {
    // t{} leaves kinds 0 and 5 at the defaults (value form, no open, no init, no messages);
    // pi_kind_traits never returns them.
    std::array<PiKindTraits, PI_KIND_COUNT> t{};
    // Kind 1 has no open, so the flag is not used for it, and a non-zero init status fails the
    // initialisation with ERR_POS_INSTR_READ. There is no readStatusFailed because the update
    // prints its own line when a reading is refused.
    t[PI_KIND_CORVEL] = {
        .form = F::corvel,
        .hasInit = true,
        .initFailed = "pi_dmiCtrl::initCorvel - Error calling pi_corvel_init: %s\n",
        .initStatusFailed = "pi_dmiCtrl::initCorvel - pi_corvel_init status: %d\n",
        .readFailed = "pi_dmiCtrl::readPosCorvel - Error calling pi_corvel_pos: %s\n",
    };
    // Kind 2's readStatusFailed is printed by the update for any read status other than 0 or 6.
    t[PI_KIND_VEX] = {
        .form = F::vex,
        .hasOpen = true,
        .hasInit = true,
        .openFailed = "pi_dmiCtrl::initVex - Error calling pi_vex_open: %s\n",
        .initFailed = "pi_dmiCtrl::initVex - Error calling pi_vex_init: %s\n",
        .initStatusFailed = "pi_dmiCtrl::initVex - pi_vex_init status: %d\n",
        .readFailed = "pi_dmiCtrl::readPosVex - Error calling pi_vex_pos: %s\n",
        .readStatusFailed = "pi_dmiCtrl::readPosVex - pi_vex_pos status: %d\n",
    };
    // Kind 3 is the only checkedValue kind, so any non-zero read status is refused. It is zeroed
    // at start, so its first reading becomes the offset.
    t[PI_KIND_HEID] = {
        .form = F::checkedValue,
        .hasOpen = true,
        .hasInit = true,
        .zeroedAtStart = true,
        .openFailed = "pi_dmiCtrl::initHeid - Error calling pi_heid_open: %s\n",
        .initFailed = "pi_dmiCtrl::initHeid - Error calling pi_heid_init: %s\n",
        .initStatusFailed = "pi_dmiCtrl::initHeid - pi_heid_init status: %d\n",
        .readFailed = "pi_dmiCtrl::readPosHeid - Error calling pi_heid_pos: %s\n",
        .readStatusFailed = "pi_dmiCtrl::readPosHeid - pi_heid_pos status: %d\n",
    };
    // LCDMI has an init but no initStatusFailed, so its init status word is ignored; wave code 24
    // negates its value.
    t[PI_KIND_LCDMI] = {
        .form = F::signedValue,
        .hasOpen = true,
        .hasInit = true,
        .openFailed = "pi_dmiCtrl::initLcdmi - Error calling pi_lcdmi_open: %s\n",
        .initFailed = "pi_dmiCtrl::initLcdmi - Error calling pi_lcdmi_init: %s\n",
        .readFailed = "pi_dmiCtrl::readPosLcdmi - Error calling pi_lcdmi_read_pos: %s\n",
    };
    // The Z encoder's row prints its own lines (no controller, no Z axis,
    // the find-home and get_ipos failures).
    t[PI_KIND_ZENCODER] = {.form = F::value, .hasInit = true, .zeroedAtStart = true};
    // USDED2 has no init and gets the flag in its open. A failing open returns
    // ERR_CANT_ACCESS_USDED2 whatever the driver answered, and only the message names the driver's
    // error.
    t[PI_KIND_USDED2] = {
        .form = F::value,
        .hasOpen = true,
        .flagToOpen = true,
        .zeroedAtStart = true,
        .openError = ERR_CANT_ACCESS_USDED2,
        .openFailed = "pi_dmiCtrl::initUsded2 - Error calling pi_usded2_open: %s\n",
        .readFailed = "pi_dmiCtrl::readPosUsded2 - Error calling pi_usded2_pos: %s\n",
    };
    // Kind 8 passes the flag to its init only; its open always gets 0.
    t[PI_KIND_VEX501] = {
        .form = F::signedValue,
        .hasOpen = true,
        .hasInit = true,
        .flagToInit = true,
        .openFailed = "pi_dmiCtrl::initVex501 - Error calling pi_vex501_open: %s\n",
        .initFailed = "pi_dmiCtrl::initVex501 - Error calling pi_vex501_init: %s\n",
        .readFailed = "pi_dmiCtrl::readPosVex501 - Error calling pi_vex501_read_pos: %s\n",
    };
    // Metronics gets no flag and, like kinds 3, 6 and 7, is zeroed at start.
    t[PI_KIND_METRONICS] = {
        .form = F::value,
        .hasOpen = true,
        .hasInit = true,
        .zeroedAtStart = true,
        .openFailed = "pi_dmiCtrl::initMetronics - Error calling pi_metronics_open: %s\n",
        .initFailed = "pi_dmiCtrl::initMetronics - Error calling pi_metronics_init: %s\n",
        .readFailed = "pi_dmiCtrl::readPosMetronics - Error calling pi_metronics_pos: %s\n",
    };
    // The only kind that gives the flag to both its open and its init.
    t[PI_KIND_PXXVEX501] = {
        .form = F::signedValue,
        .hasOpen = true,
        .hasInit = true,
        .flagToOpen = true,
        .flagToInit = true,
        .openFailed = "pi_dmiCtrl::initPxxVex501 - Error calling pi_pxx_vex501_open: %s\n",
        .initFailed = "pi_dmiCtrl::initPxxVex501 - Error calling pi_pxx_vex501_init: %s\n",
        .readFailed = "pi_dmiCtrl::readPosPxxVex501 - Error calling pi_pxx_vex501_read_pos: %s\n",
    };
    // Kinds 11 and 12 have the same traits apart from their messages: the flag goes to init, and
    // the value is taken as read.
    t[PI_KIND_RENISHAW_STEPNET] = {
        .form = F::value,
        .hasOpen = true,
        .hasInit = true,
        .flagToInit = true,
        .openFailed = "pi_dmiCtrl::initRenishawStepnet - Error calling pi_renishaw_stepnet_open: %s\n",
        .initFailed = "pi_dmiCtrl::initRenishawStepnet - Error calling pi_renishaw_stepnet_init: %s\n",
        .readFailed = "pi_dmiCtrl::readRenishawStepnet - Error calling pi_renishaw_stepnet_read_pos: %s\n",
    };
    // Neither this kind nor kind 11 has an initStatusFailed, so a non-zero init status word does
    // not fail the initialisation.
    t[PI_KIND_STEPNET] = {
        .form = F::value,
        .hasOpen = true,
        .hasInit = true,
        .flagToInit = true,
        .openFailed = "pi_dmiCtrl::initStepnet - Error calling pi_stepnet_open: %s\n",
        .initFailed = "pi_dmiCtrl::initStepnet - Error calling pi_stepnet_init: %s\n",
        .readFailed = "pi_dmiCtrl::readStepnet - Error calling pi_stepnet_read_pos: %s\n",
    };
    return t;
}();

}  // namespace

const PiKindTraits* pi_kind_traits(int32_t kind) {
    // Kind 5 is refused here, before any row is looked up, although toUnit still returns its
    // position unconverted.
    if (kind <= PI_KIND_NONE || kind >= PI_KIND_COUNT || kind == PI_KIND_MICROLYNX) return nullptr;
    return &kKinds[static_cast<size_t>(kind)];
}

PiKind pi_kind_of(const SystemInfo* si) {
    if (si == nullptr) return {};
    const PiKindTraits* traits = pi_kind_traits(si->posInstrType);
    // A row is looked up only for kinds with traits, so a test row put in place of kind 0 or 5 is
    // never used.
    const PiDriverOps* ops = traits != nullptr ? pi_driver_row(si->posInstrType) : nullptr;
    // A row without read is refused whatever the kind.
    if (ops == nullptr || ops->read == nullptr) return {};
    // Open and init are required only where the traits use them: kind 6 has an init but no open,
    // so its row may leave open null.
    if ((traits->hasOpen && ops->open == nullptr) || (traits->hasInit && ops->init == nullptr)) return {};
    return {traits, ops};
}
