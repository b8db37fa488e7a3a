// The ramp set prepared for the wave monitor, and the monitor's own ramp
// descriptions kept beside it.
#include <cstring>

#include "calibration/system_traits.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "ramps/ramp_set.h"
#include "seriallink/wm_status.h"
#include "seriallink/wm_status_answer.h"

namespace {

constexpr size_t kWord188 = 0;  // offsets in rr_ramp_hdr_t::reserved188
constexpr size_t kWord192 = 4;
constexpr uint8_t kNoSlot = 0xFF;

void put_word(uint8_t* at, int32_t value) { std::memcpy(at, &value, sizeof value); }

// The monitor plays the ramps itself: each one is "loaded" in the slot of
// its own index.
void mark_set(RampState& ramps, int32_t word188) {
    if (ramps.set == nullptr) return;
    for (int32_t i = 0; i < ramps.count; ++i) {
        rr_ramp_t& ramp = ramps.set[i];
        ramp.instrSlot = i < kNoSlot ? static_cast<uint8_t>(i) : kNoSlot;
        put_word(ramp.hdr.reserved188 + kWord188, word188);
        put_word(ramp.hdr.reserved188 + kWord192, 1);
    }
}

// Identifier 1 always; identifier 2 by the calibration kind.
void install_descriptions(WaveMonitorState& wm) {
    const auto kind = static_cast<uint32_t>(wm.wmCalKind);
    wm.wmRampDesc[0] = {1, {1, 1}, 0, {0.0, 0.0, 0.0}};
    wm.wmRampDescCount = 1;
    if ((kind & kWmKindFull) != 0) {
        wm.wmRampDesc[1] = {2, {1, 1}, 80, {19000.0, 4000.0, 1250.0}};
    } else if ((kind & kWmKindGain) != 0) {
        wm.wmRampDesc[1] = {2, {1, 1}, 240, {30000.0, 1000.0, 1.625}};
    } else {
        return;
    }
    wm.wmRampDescCount = 2;
}

}  // namespace

int32_t wm_init_ramp_info(SystemInfo* si) {
    if (si == nullptr) return ERR_INVALID_PARAM;
    const int32_t type = si->systemType;
    if (!system_has(type, kWaveMonitor)) {
        gl_msg_print("%s: invalid system type\n", "wm_init_ramp_info");
        return ERR_UNKNOWN;
    }
    mark_set(si->ramps, system_has(type, kSystemGain) ? 0 : 1);
    WaveMonitorState& wm = si->wm;
    for (wm_ramp_desc_t& desc : wm.wmRampDesc) desc = {};
    wm.wmRampDescCount = 0;
    if (system_has(type, kWaveMonitorOpd)) install_descriptions(wm);
    return NO_ERROR;
}

int32_t wm_ramp_description_count(const SystemInfo* si) {
    if (si == nullptr) return 0;
    const int32_t count = si->wm.wmRampDescCount;
    return count < 0 || count > kWmRampDescMax ? 0 : count;
}

const wm_ramp_desc_t* wm_ramp_description(const SystemInfo* si, int32_t index) {
    if (index < 0 || index >= wm_ramp_description_count(si)) return nullptr;
    return &si->wm.wmRampDesc[index];
}
