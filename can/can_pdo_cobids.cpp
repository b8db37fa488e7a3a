/*
 * Builds the ordered list of PDO COB-IDs to register for an instrument. Brush motor families get
 * the turret PDO 0x1BF when the turret is encoded, and the zoom PDO 0x2BF when the zoom kind and
 * product report position. Other families get a fixed list chosen by the first matching flag:
 * focus, then ring/spot, then wand.
 */
#include "can/can_pdo_cobids.h"

#include <initializer_list>

#include "can/can_pdo_decode.h"

namespace {

PdoCobIds list(std::initializer_list<uint32_t> ids) {
    PdoCobIds r;
    // No caller here passes more than five IDs, which is the capacity of `ids`.
    for (uint32_t id : ids) r.ids[static_cast<size_t>(r.count++)] = id;
    return r;
}

// Zoom kind 2 reports position only with the D5 product, kind 1 with D5 or D7, and any other kind
// never does.
bool zoom_reports_position(int32_t zoom, int32_t product) {
    if (zoom == 2) return product == CAN_BRMOTOR_PRODUCT_D5;
    if (zoom == 1) return product == CAN_BRMOTOR_PRODUCT_D5 || product == CAN_BRMOTOR_PRODUCT_D7;
    return false;
}

}  // namespace

PdoCobIds can_pdo_cob_ids(int32_t systemType, int32_t turret, int32_t zoom, int32_t brushMotorProductId) {
    const PdoFamily family = can_pdo_family(systemType);
    if (family.brushMotor) {
        PdoCobIds r;
        if (turret == CAN_TURRET_ENCODED) r.ids[static_cast<size_t>(r.count++)] = 0x1BF;
        if (zoom_reports_position(zoom, brushMotorProductId)) r.ids[static_cast<size_t>(r.count++)] = 0x2BF;
        return r;
    }
    // The Vega families: the focus PDO, both wands, the ND wheel and, with a
    // ring/spot optic, its node.
    if (family.focus) return list({0x1C0, 0x1C8, 0x1C9, 0x2C0, 0x2C4});
    // Focus is checked first, so a family with several flags gets the focus list of five; a family
    // with none of these flags gets an empty list with a count of 0.
    if (family.ringSpot) return list({0x1C8, 0x1C9, 0x2C0, 0x2C4});
    if (family.wand) return list({0x1C8, 0x1C9, 0x2C0});
    return {};
}
