// Giving a ramp an ID no other ramp of the set uses.
#include <array>

#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "ramps/ramp_set.h"
#include "ramps/set/ramp_slots.h"

namespace {
// 255 marks an empty slot in the instrument, so it is never an ID.
constexpr int32_t kRampIdMax = 254;
}  // namespace

int32_t rr_assign_ramp_id(SystemInfo* si, int32_t index) {
    if (si == nullptr || si->ramps.set == nullptr) return ERR_NO_RAMP_INFO;
    if (index < 0 || index >= si->ramps.count) return ERR_INVALID_RAMP_INDEX;
    std::array<bool, kRampIdMax + 1> used{};
    for (int32_t i = 0; i < si->ramps.count; ++i) {
        const int32_t id = si->ramps.set[i].hdr.rampID;
        if (i != index && id >= 0 && id <= kRampIdMax) used[static_cast<std::size_t>(id)] = true;
    }
    for (int32_t id = 0; id <= kRampIdMax; ++id) {
        if (!used[static_cast<std::size_t>(id)]) {
            si->ramps.set[index].hdr.rampID = id;
            return NO_ERROR;
        }
    }
    gl_msg_print("rr_assign_ramp_id: no available ramp ID values\n");
    return ERR_PARAM_OUT_OF_RANGE;
}
