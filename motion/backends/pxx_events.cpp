// Position reports and events through the wrapper library.
#include <cfloat>

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "motion/backends/pxx_backend.h"
#include "motion/backends/pxx_common.h"
#include "motion/backends/pxx_positions.h"
#include "motion/mc_model.h"
#include "platform/clock.h"

namespace {

using kelm::pxx_status;

// Position reports arriving this soon after they were switched on are
// ignored: the controller still reports positions from before.
constexpr int64_t kReportSettleSeconds = 3;

int64_t now_seconds() { return static_cast<int64_t>(plat::clock().wall_time()); }

// The readiness check of the event slots, which must also run while the
// kill switch is pressed or a reset is needed, to see those events end.
int32_t begin_events(McInfo* info, const MwiFunctions** lib) {
    const int32_t err = kelm::pxx_begin(info, lib);
    if (err == ERR_MC_KILL_SWITCH || err == ERR_MC_NEEDS_RESET) return *lib != nullptr ? NO_ERROR : ERR_PXX_NO_DLL;
    return err;
}

void apply_state(McInfo* info, int32_t code) {
    if (code == MC_EVENT_ESTOP) info->state = MC_STATE_ESTOP;
    else if (code == MC_EVENT_RESET) info->state = MC_STATE_RESET;
}

// A position report: each served axis's position in user units, FLT_MAX
// where the library has none.
int32_t take_positions(const MwiFunctions& lib, McInfo* info) {
    for (int32_t i = 0; i < MC_MAX_AXES; ++i) {
        McAxis& a = info->axes[i];
        if (i >= kelm::kPxxAxes || !kelm::pxx_served(info, i)) {
            a.reportedPos = FLT_MAX;
            continue;
        }
        int32_t counts = MC_RAW_POS_NA;
        if (const int32_t err = kelm::pxx_read_counts(lib, info, i, &counts); err != NO_ERROR) return err;
        a.reportedPos = counts == MC_RAW_POS_NA ? FLT_MAX : mc_counts_to_pos(info, i, counts);
    }
    return NO_ERROR;
}

}  // namespace

int32_t mc_enable_pos_report_pxx(McInfo* info) {
    const MwiFunctions* lib = nullptr;
    int32_t err = kelm::pxx_begin(info, &lib);
    if (err == NO_ERROR && info->posReportState == 0) {
        err = pxx_status(lib->EnablePositionReports_MWI(info->handle));
        if (err == NO_ERROR) {
            info->posReportOnTime = now_seconds();
            info->posReportState = 1;
        }
    }
    return kelm::pxx_end("mc_enable_pos_report_pxx", info, lib, err);
}

int32_t mc_disable_pos_report_pxx(McInfo* info) {
    const MwiFunctions* lib = nullptr;
    int32_t err = kelm::pxx_begin(info, &lib);
    if (err == NO_ERROR) err = pxx_status(lib->DisablePositionReports_MWI(info->handle));
    if (err == NO_ERROR) info->posReportState = 0;
    return kelm::pxx_end("mc_disable_pos_report_pxx", info, lib, err);
}

int32_t mc_axis_pos_report_pxx(McInfo* info, int32_t axis, int32_t on) {
    const MwiFunctions* lib = nullptr;
    int32_t err = kelm::pxx_begin(info, &lib);
    const auto flag = static_cast<uint8_t>(on != 0 ? 1 : 0);
    if (err == NO_ERROR && kelm::pxx_all_axes(axis)) {
        for (int32_t i = 0; i < kelm::kPxxAxes && err == NO_ERROR; ++i) {
            if (kelm::pxx_served(info, i)) err = pxx_status(lib->SetPositionReport_MWI(info->handle, i, flag));
        }
        // Axes without a node, and axes 6-7, report nothing.
        for (int32_t i = 0; i < MC_MAX_AXES && err == NO_ERROR; ++i) {
            info->axes[i].posReportOn = i < kelm::kPxxAxes && kelm::pxx_served(info, i) ? flag : 0;
        }
    } else if (err == NO_ERROR && axis >= 0 && axis < kelm::kPxxAxes) {
        err = pxx_status(lib->SetPositionReport_MWI(info->handle, axis, flag));
        if (err == NO_ERROR) info->axes[axis].posReportOn = flag;
    } else if (err == NO_ERROR) {
        gl_msg_print("axis %d\n", axis);
        err = ERR_MC_INVALID_AXIS;
    }
    return kelm::pxx_end("mc_axis_pos_report_pxx", info, lib, err);
}

int32_t mc_get_event_pxx(McInfo* info, int32_t* kind, int32_t* key) {
    if (kind != nullptr) *kind = 0;
    if (key != nullptr) *key = 0;
    const MwiFunctions* lib = nullptr;
    int32_t err = begin_events(info, &lib);
    if (err != NO_ERROR) return err;
    MWI_Event event{};
    err = pxx_status(lib->GetEvent_MWI(info->handle, &event));
    if (err != NO_ERROR) return kelm::pxx_end("mc_get_event_pxx", info, lib, err);
    apply_state(info, event.code);
    if (event.code == MC_EVENT_POS_REPORT && now_seconds() - info->posReportOnTime >= kReportSettleSeconds) {
        err = take_positions(*lib, info);
        if (err != NO_ERROR) return kelm::pxx_end("mc_get_ipos_pxx", info, lib, err);
    }
    // Function keys are not the library's: reported as no event.
    if (kind != nullptr) *kind = event.code == MC_EVENT_FKEY ? 0 : event.code;
    return NO_ERROR;
}

int32_t mc_drain_events_pxx(McInfo* info) {
    const MwiFunctions* lib = nullptr;
    int32_t err = begin_events(info, &lib);
    if (err != NO_ERROR) return err;
    MWI_Event event{};
    err = pxx_status(lib->GetEvent_MWI(info->handle, &event));
    if (err == NO_ERROR) apply_state(info, event.code);
    return kelm::pxx_end("mc_drain_events_pxx", info, lib, err);
}
