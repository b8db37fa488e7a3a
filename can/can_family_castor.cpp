// Start-up of the brush-motor families: Castor/Mimosa (with Algol,
// Alpheratz, Hadar, Gacrux) and Acrux/Shaula.
#include <algorithm>
#include <iterator>

#include "calibration/system_info.h"
#include "can/can_events.h"
#include "can/can_family.h"
#include "can/can_node_ids.h"
#include "can/can_node_ops.h"
#include "can/can_nodes.h"
#include "can/can_pdo_cobids.h"
#include "errors/err_codes.h"
#include "errors/msg.h"

namespace {

// The array size is deduced from the table, so any fixed product list fits. The search is linear
// and is false for an id that is in no slot.
template <size_t N>
bool accepted(uint32_t id, const uint32_t (&ids)[N]) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// The LED node, operational and of an accepted product.
int32_t bring_up_led(SystemInfo* si, CanInfo* info, const char* who) {
    // The product id is checked only after the node is operational. info->ledProductId changes
    // only when the id is in CAN_LED_PRODUCT_IDS; a rejected id leaves it as it was.
    uint32_t product = 0;
    if (!get_operational_node(si, CAN_NODE_ID_LED, "CAN_NODE_ID_LED", &product)) return ERR_CAN_LED_ERROR;
    if (!accepted(product, CAN_LED_PRODUCT_IDS)) {
        gl_msg_print("%s: Invalid productID = %u for CAN_NODE_ID_LED\n", who, product);
        return ERR_CAN_INVALID_PRODUCTID;
    }
    info->ledProductId = static_cast<int32_t>(product);
    return NO_ERROR;
}

// The brush-motor node; a failure to come up clears its presence when
// `clearOnFailure`.
int32_t bring_up_brush_motor(SystemInfo* si, CanInfo* info, const char* who, bool clearOnFailure) {
    uint32_t product = 0;
    // Presence is cleared only when the node does not come up. A node that comes up with a
    // rejected product keeps its presence flag.
    if (!get_operational_node(si, CAN_NODE_ID_BRUSHMOTOR, "CAN_NODE_ID_BRUSHMOTOR", &product)) {
        if (clearOnFailure) si->can.hasDualBrushMotor = 0;
        return ERR_CAN_BRMOTOR_ERROR;
    }
    if (!accepted(product, CAN_BRMOTOR_PRODUCT_IDS)) {
        gl_msg_print("%s: Invalid productID = %u for CAN_NODE_ID_BRUSHMOTOR\n", who, product);
        return ERR_CAN_INVALID_PRODUCTID;
    }
    info->brushMotorProductId = static_cast<int32_t>(product);
    return NO_ERROR;
}

// LED off and set up for the active light source, with the default range.
int32_t set_up_led(SystemInfo* si) {
    // Channel 1 is used only when llcCurChannel is exactly 1; any other value selects channel 0.
    // The steps run in order: LED off (level 0), PWM frequency (a negative freq becomes 0), setup
    // byte, then range -1, which keeps the default limits. The first failure stops the chain.
    const LlcChannel& light = si->llcChannel[si->light.llcCurChannel == 1 ? 1 : 0];
    int32_t err = can_write_llc(si, 0, false);
    if (err == NO_ERROR) err = can_write_llc_pwmfreq(si, static_cast<uint32_t>(std::max(light.freq, 0)));
    if (err == NO_ERROR) err = can_write_led_setup(si, light.config);
    if (err == NO_ERROR) err = can_set_llc_range(si, -1);
    return err;
}

int32_t scanner_missing() {
    gl_msg_print("Scanner verification failed. Verify connections and configuration.\n");
    return ERR_CAN_DIGITAL_SCANNER_MISSING;
}

// The PI digital scanner answers: a ramp amplitude (second kind) or its
// DDL tables (first kind).
int32_t verify_pi_scanner(SystemInfo* si) {
    // Kinds other than 1 and 2 pass without any check. For kind 2, a failing ramp select or
    // amplitude read forces the amplitude to 0, so it reports a missing scanner the same way a
    // real zero amplitude does.
    const int32_t kind = can_pi_scanner_kind(si);
    if (kind == 2) {
        float amplitude = 0;
        if (can_write_pi_ramp_select(si, 1) != NO_ERROR || can_read_pi_ramp_amplitude(si, &amplitude) != NO_ERROR) {
            amplitude = 0;
        }
        if (amplitude == 0) return scanner_missing();
    }
    if (kind == 1) {
        uint16_t tables = 0;
        const int32_t err = can_pi_load_ddl_tables(si, &tables);
        if (err == NO_ERROR) gl_msg_print("Loaded %d PI 751 digital scanner DDL tables\n", tables);
        // A load that succeeds but returns 0 tables also counts as a missing scanner.
        if (err != NO_ERROR || tables == 0) return scanner_missing();
    }
    return NO_ERROR;
}

}  // namespace

// The steps run in this order: node availability, brush-motor presence, ramp node, scanner, LED
// node, brush motor (only when required), zoom-tracking reset, LED setup, and a zoom read for the
// D7 product. The first failure returns at once.
int32_t can_castor_mimosa_on(SystemInfo* si, CanInfo* info) {
    static constexpr const char* kWho = "can_castor_mimosa_on";
    if (si == nullptr || info == nullptr) return ERR_INVALID_PARAM;
    if (const int32_t err = can_init_node_availability(si); err != NO_ERROR) return err;
    const bool brushRequired = can_dual_brush_motor_required(si);
    if (brushRequired && si->can.hasDualBrushMotor == 0) {
        gl_msg_print("Missing the CAN Dual Brush Motor node\n");
        return ERR_CAN_NODE_MISSING;
    }
    if (!get_operational_node(si, CAN_NODE_ID_RAMP, "CAN_NODE_ID_RAMP", nullptr)) return ERR_CAN_RAMP_ERROR;
    if (const int32_t err = verify_pi_scanner(si); err != NO_ERROR) return err;
    if (const int32_t err = bring_up_led(si, info, kWho); err != NO_ERROR) return err;
    if (brushRequired) {
        if (const int32_t err = bring_up_brush_motor(si, info, kWho, true); err != NO_ERROR) return err;
    }
    // Tracking is reset before the zoom read below, so that read starts from idle with no position
    // seen.
    can_reset_zoom_tracking();
    if (const int32_t err = set_up_led(si); err != NO_ERROR) return err;
    // brushMotorProductId is set in this function only when the brush motor is required. Otherwise
    // the test sees whatever value info already held.
    if (info->brushMotorProductId == CAN_BRMOTOR_PRODUCT_D7) {
        int32_t position = 0;
        // The position read is discarded; only the read's status becomes the result.
        return can_read_zoom(si, &position);
    }
    return NO_ERROR;
}

// Unlike Castor/Mimosa, this path has no scanner check, zoom reset or zoom read. The triple-PZT
// node must be operational even when si->pzt is 0, and a brush-motor failure keeps its presence
// flag.
int32_t can_acrux_or_shaula_on(SystemInfo* si, CanInfo* info) {
    static constexpr const char* kWho = "can_acrux_or_shaula_on";
    if (si == nullptr || info == nullptr) return ERR_INVALID_PARAM;
    if (const int32_t err = can_init_node_availability(si); err != NO_ERROR) return err;
    if (si->pzt != 0 && si->can.hasTriplePzt == 0) {
        gl_msg_print("Missing the CAN Triple PZT node\n");
        return ERR_CAN_NODE_MISSING;
    }
    const bool brushRequired = can_dual_brush_motor_required(si);
    if (brushRequired && si->can.hasDualBrushMotor == 0) {
        gl_msg_print("Missing the CAN Dual Brush Motor node\n");
        return ERR_CAN_NODE_MISSING;
    }
    if (!get_operational_node(si, CAN_NODE_ID_RAMP, "CAN_NODE_ID_RAMP", nullptr) ||
        !get_operational_node(si, CAN_NODE_ID_TRIPLEPZT, "CAN_NODE_ID_TRIPLEPZT", nullptr)) {
        // A triple-PZT node that does not come up is also reported as a ramp error.
        return ERR_CAN_RAMP_ERROR;
    }
    // The node has just been shown operational, so its presence is set even when si->pzt did not
    // call for it.
    si->can.hasTriplePzt = 1;
    if (const int32_t err = bring_up_led(si, info, kWho); err != NO_ERROR) return err;
    if (brushRequired) {
        if (const int32_t err = bring_up_brush_motor(si, info, kWho, false); err != NO_ERROR) return err;
    }
    return set_up_led(si);
}
