// Position reports and the lines the serial controller sends on its own:
// emergency stop, reset, function keys and position reports.
#include <array>
#include <cfloat>

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "motion/backends/nova_backend.h"
#include "motion/backends/nova_common.h"
#include "motion/backends/nova_link.h"
#include "motion/mc_model.h"
#include "platform/clock.h"
#include "seriallink/sio.h"
#include "util/dev_table.h"

namespace {

// Position reports this soon after they were switched on still tell of
// positions from before: ignored.
constexpr int64_t kReportSettleSeconds = 3;

int64_t now_seconds() { return static_cast<int64_t>(plat::clock().wall_time()); }

// The device table polls the port for events only while reports are on.
void set_device_events(const McInfo* info, int32_t on) {
    if (dev_is_registered(info->handle)) dev_set_event_state(info->handle, on);
}

// Decodes one report into per-axis counts and stores them as reportedPos; a report within
// kReportSettleSeconds of switching on is checked for form but its values are dropped, e.g. on at
// 100 s and received at 102 s gives 2 < 3, so nothing is stored.
int32_t take_positions(McInfo* info, const char* line) {
    std::array<int32_t, kelm::kNovaAxes> raw{};
    if (!kelm::nova_decode_positions(line, raw)) return ERR_MC_RECV_FAILED;
    if (now_seconds() - info->posReportOnTime < kReportSettleSeconds) return NO_ERROR;
    for (int32_t i = 0; i < MC_MAX_AXES; ++i) {
        // Axes past the controller's six, and any axis whose count is MC_RAW_POS_NA, get FLT_MAX
        // instead of a converted position.
        const int32_t counts = i < kelm::kNovaAxes ? raw[static_cast<size_t>(i)] : MC_RAW_POS_NA;
        info->axes[i].reportedPos = counts == MC_RAW_POS_NA ? FLT_MAX : mc_counts_to_pos(info, i, counts);
    }
    return NO_ERROR;
}

}  // namespace

int32_t mc_enable_pos_report_nova(McInfo* info) {
    int32_t err = mc_check_ready(info);
    // Already on: the readiness check still runs, but no PE is sent and the settle window is not
    // restarted.
    if (err == NO_ERROR && info->posReportState != 0) return NO_ERROR;
    if (err == NO_ERROR && !mc_feature_supported(0, info, 0)) err = ERR_NOT_IMPLEMENTED;
    if (err == NO_ERROR) err = kelm::nova_exchange(info, "PE ");
    if (err == NO_ERROR) {
        // The switch-on time is stamped only after PE was accepted, so take_positions measures the
        // settle window from there.
        info->posReportOnTime = now_seconds();
        info->posReportState = 1;
        set_device_events(info, 1);
    }
    return kelm::nova_end("mc_enable_pos_report_nova() failed - ", err);
}

int32_t mc_disable_pos_report_nova(McInfo* info) {
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR) err = kelm::nova_exchange(info, "PD ");
    if (err == NO_ERROR) {
        // State and device polling change only once PD was accepted; on failure both stay on.
        info->posReportState = 0;
        set_device_events(info, 0);
    }
    return kelm::nova_end("mc_disable_pos_report_nova() failed - ", err);
}

int32_t mc_get_event_nova(McInfo* info, int32_t* kind, int32_t* key) {
    // Both outputs are zeroed first, so a caller sees kind 0 on any failure.
    if (kind != nullptr) *kind = 0;
    if (key != nullptr) *key = 0;
    if (info == nullptr) return ERR_MC_NOT_AVAIL;
    // No readiness check: the events are what ends an emergency stop or a
    // reset.
    char line[MC_NOVA_LINE_MAX];
    // In event mode the reader returns only RP, RF, EP and EL lines, and sets info->state itself
    // for EP and EL.
    int32_t err = mc_nova_read_line(info, line, MC_NOVA_READ_EVENT, nullptr, &info->state);
    if (err != NO_ERROR) return kelm::nova_end("mc_get_event_nova() failed - ", err);
    int32_t code = 0;
    if (kelm::nova_line_is(line, "EP")) {
        code = MC_EVENT_ESTOP;
        gl_msg_print("mc_get_event_nova *mcState = MC_STATE_ESTOP\n");
    } else if (kelm::nova_line_is(line, "EL")) {
        code = MC_EVENT_RESET;
        gl_msg_print("mc_get_event_nova *mcState = MC_STATE_RESET\n");
    } else if (kelm::nova_line_is(line, "RF")) {
        std::array<uint16_t, 1> number{};
        // A function-key line must carry a number from 1 to 3; anything else fails without setting
        // key.
        if (!kelm::nova_decode_u16(line, "RF", number) || number[0] < 1 || number[0] > 3) {
            err = ERR_MC_RECV_FAILED;
        } else {
            code = MC_EVENT_FKEY;
            if (key != nullptr) *key = number[0];
        }
    } else {
        code = MC_EVENT_POS_REPORT;
        err = take_positions(info, line);
    }
    if (err != NO_ERROR) return kelm::nova_end("mc_get_event_nova() failed - ", err);
    if (kind != nullptr) *kind = code;
    return NO_ERROR;
}

int32_t mc_drain_events_nova(McInfo* info) {
    if (info == nullptr) return ERR_MC_NOT_AVAIL;
    // Handles events until no input is pending or one fails; that first error, already logged by
    // mc_get_event_nova, is returned.
    int32_t err = NO_ERROR;
    while (err == NO_ERROR && sio_has_input(info->handle)) err = mc_get_event_nova(info, nullptr, nullptr);
    return err;
}
