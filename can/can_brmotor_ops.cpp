// The dual brush motor, node 63: objective turret and zoom changer.
#include <array>

#include "calibration/system_info.h"
#include "can/can_events.h"
#include "can/can_node_ops.h"
#include "can/can_pdo_cobids.h"
#include "can/can_pdo_decode.h"
#include "can/can_sdo_ops.h"
#include "errors/err_codes.h"

namespace {

// The code for "no zoom code". A D5 reports raw value 15 for this, and every slot of zoomCodes is
// set to it before the all-zoom read.
constexpr int32_t kNoZoomCode = -2;
constexpr uint8_t kRawNoPosition = 15;
constexpr size_t kZoomCodesRead = 6;  // bytes of the all-zoom object

// Only turret values 1 and 2 pass this check. Any other value, including 0, gives the
// turret-not-available error.
int32_t need_turret(const SystemInfo* si) {
    if (!can_on_can(si)) return ERR_WRONG_INSTR_BOARD;
    return si->turret == 1 || si->turret == 2 ? NO_ERROR : ERR_MOTORIZED_OR_ENCODED_TURRET_NOT_AVAILABLE;
}

int32_t need_zoom(const SystemInfo* si) {
    if (!can_on_can(si)) return ERR_WRONG_INSTR_BOARD;
    return si->zoom != 0 ? NO_ERROR : ERR_ZOOM_NOT_AVAILABLE;
}

// -1 stands for no product id when canInfo is null.
int32_t product_of(const SystemInfo* si) { return si->canInfo != nullptr ? si->canInfo->brushMotorProductId : -1; }

}  // namespace

namespace {

// Both turret reads share this check and keep only the low byte of the 32-bit read. On any error
// `*out` is left untouched.
int32_t read_turret_byte(CanOp op, const SystemInfo* si, uint8_t* out) {
    if (const int32_t err = need_turret(si); err != NO_ERROR) return err;
    uint32_t v = 0;
    const int32_t err = can_op_read(op, si, {}, &v);
    if (err == NO_ERROR && out != nullptr) *out = static_cast<uint8_t>(v);
    return err;
}

}  // namespace

int32_t can_read_turret_status(const SystemInfo* si, uint8_t* status) {
    return read_turret_byte(CanOp::readTurretStatus, si, status);
}

int32_t can_read_turret(const SystemInfo* si, uint8_t* position) {
    return read_turret_byte(CanOp::readTurret, si, position);
}

int32_t can_read_zoom(const SystemInfo* si, int32_t* position) {
    if (const int32_t err = need_zoom(si); err != NO_ERROR) return err;
    uint32_t raw = 0;
    if (const int32_t err = can_op_read(CanOp::readZoom, si, {}, &raw); err != NO_ERROR) return err;
    int32_t pos = static_cast<int32_t>(raw);
    // With zoom type 1 on a D7, the raw value indexes kCanZoomTable. For example, raw 2 gives
    // kCanZoomTable[2], and that value is also recorded as the last zoom position if none was
    // noted yet. An index past the table gives 0 and ERR_PARAM_OUT_OF_RANGE.
    if (si->zoom == 1 && product_of(si) == CAN_BRMOTOR_PRODUCT_D7) {
        if (raw >= kCanZoomTable.size()) {
            if (position != nullptr) *position = 0;
            return ERR_PARAM_OUT_OF_RANGE;
        }
        pos = kCanZoomTable[raw];
        can_note_first_zoom_position(pos);
    } else if (product_of(si) == CAN_BRMOTOR_PRODUCT_D5 && raw == kRawNoPosition) {
        pos = kNoZoomCode;
    }
    if (position != nullptr) *position = pos;
    return NO_ERROR;
}

int32_t can_read_all_zoom(SystemInfo* si) {
    if (const int32_t err = need_zoom(si); err != NO_ERROR) return err;
    // The D7 on zoom type 1 is refused here, as it is treated as table-indexed in can_read_zoom.
    if (si->zoom == 1 && product_of(si) == CAN_BRMOTOR_PRODUCT_D7) return ERR_INVALID_PARAM;
    CanInfo* info = si->canInfo;
    if (info == nullptr) return ERR_INVALID_PARAM;
    // Every slot is reset first. Slots past the node's position count, or all slots after a failed
    // read, therefore read -2.
    for (int32_t& code : info->zoomCodes) code = kNoZoomCode;
    uint8_t zoomPositions = 0;
    if (const int32_t err = can_get_brmtr_config(si, &zoomPositions, nullptr); err != NO_ERROR) return err;
    std::array<uint8_t, kZoomCodesRead> raw{};
    if (const int32_t err = can_op_read_bytes(CanOp::readAllZoom, si, {}, raw.data(), raw.size()); err != NO_ERROR) {
        return err;
    }
    // Six bytes hold six codes; a seventh position keeps "no code".
    for (size_t i = 0; i < zoomPositions && i < raw.size(); ++i) {
        info->zoomCodes[i] = raw[i] == kRawNoPosition ? kNoZoomCode : raw[i];
    }
    return NO_ERROR;
}

int32_t can_get_brmtr_config(const SystemInfo* si, uint8_t* zoomPositions, uint8_t* turretPositions) {
    uint32_t v = 0;
    const int32_t err = can_op_read(CanOp::getBrmtrConfig, si, {}, &v);
    if (err != NO_ERROR) return err;
    // The zoom count is bits 0-2 and the turret count is bits 8-10. For example, v = 0x0305 gives
    // 5 zoom and 3 turret positions. This read does no board or device check of its own.
    if (zoomPositions != nullptr) *zoomPositions = static_cast<uint8_t>(v & 0x07);
    if (turretPositions != nullptr) *turretPositions = static_cast<uint8_t>((v >> 8) & 0x07);
    return NO_ERROR;
}
