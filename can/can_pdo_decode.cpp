/*
 * Turns one received PDO into event codes. It uses the system type's family flags, the node and
 * function taken from the COB-ID, and a PdoDecodeState the caller keeps between PDOs.
 * can_decode_pdo dispatches by node: 63 for the turret (TPDO1) and zoom (TPDO2), 72 and 73 for the
 * wands, 68 for ring/spot, and 64 for focus and the ND-wheel status. Helpers append codes through
 * emit. The turret and zoom emit only on a change, and the zoom also runs a moving, settling,
 * settled state machine.
 */
#include "can/can_pdo_decode.h"

#include "calibration/system_traits.h"

namespace {

constexpr uint32_t kNodeBrushMotor = 63;
constexpr uint32_t kNodeFocusNdw = 64;
constexpr uint32_t kNodeRingSpot = 68;
constexpr uint32_t kNodeWand = 72;
constexpr uint32_t kNodeWand2 = 73;

constexpr uint8_t kZoomMovingBit = 0x08;
constexpr uint8_t kZoomBusyBit = 0x20;
constexpr uint8_t kNdwHomeMask = 0x18;
constexpr uint8_t kMovingBit = 0x02;

void emit(PdoDecodeResult& r, int32_t code) {
    // Codes beyond the four slots are dropped without notice.
    if (r.count < static_cast<int32_t>(r.codes.size())) r.codes[static_cast<size_t>(r.count++)] = code;
}

// Node 63's second transmit PDO: settled (3), moving (12), new position
// (4), in this order.
void decode_zoom(PdoDecodeState& s, const PdoRecord& pdo, PdoDecodeResult& r) {
    const uint8_t flags = pdo.data[0];
    // The settled check runs before the moving check, so one PDO can give settled and then moving.
    // Example: in MOVING, a PDO with the moving bit clear only switches to SETTLING, and a later
    // PDO with the busy bit clear emits SETTLED and returns to IDLE.
    if (s.zoomState == CAN_ZOOM_SETTLING && (flags & kZoomBusyBit) == 0) {
        emit(r, CAN_EV_ZOOM_SETTLED);
        s.zoomState = CAN_ZOOM_IDLE;
    }
    if ((flags & kZoomMovingBit) != 0) {
        emit(r, CAN_EV_ZOOM_MOVING);
        s.zoomState = CAN_ZOOM_MOVING;
    } else if (s.zoomState == CAN_ZOOM_MOVING) {
        s.zoomState = CAN_ZOOM_SETTLING;
    }
    // A raw value beyond the table tells nothing about the position.
    const uint8_t raw = pdo.data[1];
    if (raw < kCanZoomTable.size()) {
        // Maps the raw value to a position, for example raw 1 gives position 6 and raw 7 gives 7.
        const int32_t position = kCanZoomTable[raw];
        // A position equal to lastZoom emits nothing, so with the default lastZoom of 0 a first
        // raw value of 0 gives no event.
        if (position != s.lastZoom) {
            emit(r, CAN_EV_ZOOM_POSITION);
            s.lastZoom = position;
        }
    }
}

void decode_turret(const PdoDecodeFacts& facts, PdoDecodeState& s, const PdoRecord& pdo, PdoDecodeResult& r) {
    // Only an encoded turret is decoded, and only a data byte that differs from the last one seen
    // emits an event.
    if (facts.turret != CAN_TURRET_ENCODED || pdo.data[0] == s.lastTurret) return;
    emit(r, CAN_EV_TURRET);
    s.lastTurret = pdo.data[0];
}

void decode_wand(const PdoRecord& pdo, PdoDecodeResult& r) {
    // Values other than 1 to 3 give no event.
    switch (pdo.data[0]) {
        case 1: emit(r, CAN_EV_WAND_1); break;
        case 2: emit(r, CAN_EV_WAND_2); break;
        case 3: emit(r, CAN_EV_WAND_3); break;
        default: break;
    }
}

void decode_ring_spot(const PdoRecord& pdo, PdoDecodeResult& r) {
    // No event while the moving bit is set; data byte 2 then selects ring (1) or spot (2).
    if ((pdo.data[0] & kMovingBit) != 0) return;
    if (pdo.data[2] == 1) emit(r, CAN_EV_RING_SPOT_1);
    if (pdo.data[2] == 2) emit(r, CAN_EV_RING_SPOT_2);
}

}  // namespace

PdoFamily can_pdo_family(int32_t systemType) {
    const uint64_t facts = system_traits(systemType).facts;
    return PdoFamily{.brushMotor = (facts & kPdoBrushMotor) != 0,
                     .wand = (facts & kPdoWand) != 0,
                     .ndw = (facts & kPdoNdWheel) != 0,
                     .ringSpot = (facts & kPdoRingSpot) != 0,
                     .focus = (facts & kPdoFocus) != 0};
}

PdoDecodeResult can_decode_pdo(const PdoDecodeFacts& facts, PdoDecodeState& state, const PdoRecord& pdo) {
    PdoDecodeResult r;
    // Off CAN the result is empty and `state` is left unchanged.
    if (!facts.onCan) return r;
    const PdoFamily family = can_pdo_family(facts.systemType);
    const uint32_t node = can_cob_node(pdo.cobId);
    const uint32_t function = can_cob_function(pdo.cobId);
    const bool tpdo1 = function == CAN_FUNC_TPDO1;
    const bool tpdo2 = function == CAN_FUNC_TPDO2;

    if (family.brushMotor && node == kNodeBrushMotor) {
        if (tpdo1) decode_turret(facts, state, pdo, r);
        if (tpdo2) decode_zoom(state, pdo, r);
    }
    if (family.wand && tpdo1 && (node == kNodeWand || node == kNodeWand2)) decode_wand(pdo, r);
    if (family.ringSpot && tpdo2 && node == kNodeRingSpot) decode_ring_spot(pdo, r);
    // Node 64 carries focus on TPDO1 and the ND-wheel status on TPDO2; the status is masked from
    // data byte 0 and flagged present for the caller to store.
    if (node == kNodeFocusNdw) {
        if (family.focus && tpdo1) emit(r, CAN_EV_FOCUS);
        if (family.ndw && tpdo2) {
            r.ndw = NdwStatusUpdate{true, pdo.data[0] & kNdwHomeMask, pdo.data[0] & kMovingBit};
        }
    }
    return r;
}
