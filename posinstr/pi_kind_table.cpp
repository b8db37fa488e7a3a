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
    std::array<PiKindTraits, PI_KIND_COUNT> t{};
    t[PI_KIND_CORVEL] = {false, true, false, false, false, F::corvel, 0, nullptr,
                         "pi_dmiCtrl::initCorvel - Error calling pi_corvel_init: %s\n",
                         "pi_dmiCtrl::initCorvel - pi_corvel_init status: %d\n",
                         "pi_dmiCtrl::readPosCorvel - Error calling pi_corvel_pos: %s\n", nullptr};
    t[PI_KIND_VEX] = {true, true, false, false, false, F::vex, 0,
                      "pi_dmiCtrl::initVex - Error calling pi_vex_open: %s\n",
                      "pi_dmiCtrl::initVex - Error calling pi_vex_init: %s\n",
                      "pi_dmiCtrl::initVex - pi_vex_init status: %d\n",
                      "pi_dmiCtrl::readPosVex - Error calling pi_vex_pos: %s\n",
                      "pi_dmiCtrl::readPosVex - pi_vex_pos status: %d\n"};
    t[PI_KIND_HEID] = {true, true, false, false, true, F::checkedValue, 0,
                       "pi_dmiCtrl::initHeid - Error calling pi_heid_open: %s\n",
                       "pi_dmiCtrl::initHeid - Error calling pi_heid_init: %s\n",
                       "pi_dmiCtrl::initHeid - pi_heid_init status: %d\n",
                       "pi_dmiCtrl::readPosHeid - Error calling pi_heid_pos: %s\n",
                       "pi_dmiCtrl::readPosHeid - pi_heid_pos status: %d\n"};
    t[PI_KIND_LCDMI] = {true, true, false, false, false, F::signedValue, 0,
                        "pi_dmiCtrl::initLcdmi - Error calling pi_lcdmi_open: %s\n",
                        "pi_dmiCtrl::initLcdmi - Error calling pi_lcdmi_init: %s\n", nullptr,
                        "pi_dmiCtrl::readPosLcdmi - Error calling pi_lcdmi_read_pos: %s\n", nullptr};
    // The Z encoder's row prints its own lines (no controller, no Z axis,
    // the find-home and get_ipos failures).
    t[PI_KIND_ZENCODER] = {false, true, false, false, true, F::value, 0, nullptr, nullptr, nullptr, nullptr, nullptr};
    t[PI_KIND_USDED2] = {true, false, true, false, true, F::value, ERR_CANT_ACCESS_USDED2,
                         "pi_dmiCtrl::initUsded2 - Error calling pi_usded2_open: %s\n", nullptr, nullptr,
                         "pi_dmiCtrl::readPosUsded2 - Error calling pi_usded2_pos: %s\n", nullptr};
    t[PI_KIND_VEX501] = {true, true, false, true, false, F::signedValue, 0,
                         "pi_dmiCtrl::initVex501 - Error calling pi_vex501_open: %s\n",
                         "pi_dmiCtrl::initVex501 - Error calling pi_vex501_init: %s\n", nullptr,
                         "pi_dmiCtrl::readPosVex501 - Error calling pi_vex501_read_pos: %s\n", nullptr};
    t[PI_KIND_METRONICS] = {true, true, false, false, true, F::value, 0,
                            "pi_dmiCtrl::initMetronics - Error calling pi_metronics_open: %s\n",
                            "pi_dmiCtrl::initMetronics - Error calling pi_metronics_init: %s\n", nullptr,
                            "pi_dmiCtrl::readPosMetronics - Error calling pi_metronics_pos: %s\n", nullptr};
    t[PI_KIND_PXXVEX501] = {true, true, true, true, false, F::signedValue, 0,
                            "pi_dmiCtrl::initPxxVex501 - Error calling pi_pxx_vex501_open: %s\n",
                            "pi_dmiCtrl::initPxxVex501 - Error calling pi_pxx_vex501_init: %s\n", nullptr,
                            "pi_dmiCtrl::readPosPxxVex501 - Error calling pi_pxx_vex501_read_pos: %s\n", nullptr};
    t[PI_KIND_RENISHAW_STEPNET] = {
        true, true, false, true, false, F::value, 0,
        "pi_dmiCtrl::initRenishawStepnet - Error calling pi_renishaw_stepnet_open: %s\n",
        "pi_dmiCtrl::initRenishawStepnet - Error calling pi_renishaw_stepnet_init: %s\n", nullptr,
        "pi_dmiCtrl::readRenishawStepnet - Error calling pi_renishaw_stepnet_read_pos: %s\n", nullptr};
    t[PI_KIND_STEPNET] = {true, true, false, true, false, F::value, 0,
                          "pi_dmiCtrl::initStepnet - Error calling pi_stepnet_open: %s\n",
                          "pi_dmiCtrl::initStepnet - Error calling pi_stepnet_init: %s\n", nullptr,
                          "pi_dmiCtrl::readStepnet - Error calling pi_stepnet_read_pos: %s\n", nullptr};
    return t;
}();

}  // namespace

const PiKindTraits* pi_kind_traits(int32_t kind) {
    if (kind <= PI_KIND_NONE || kind >= PI_KIND_COUNT || kind == PI_KIND_MICROLYNX) return nullptr;
    return &kKinds[static_cast<size_t>(kind)];
}

PiKind pi_kind_of(const SystemInfo* si) {
    if (si == nullptr) return {};
    const PiKindTraits* traits = pi_kind_traits(si->posInstrType);
    const PiDriverOps* ops = traits != nullptr ? pi_driver_row(si->posInstrType) : nullptr;
    if (ops == nullptr || ops->read == nullptr) return {};
    if ((traits->hasOpen && ops->open == nullptr) || (traits->hasInit && ops->init == nullptr)) return {};
    return {traits, ops};
}
