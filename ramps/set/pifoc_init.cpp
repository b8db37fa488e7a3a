// Setting the PIFOC up after switch-on.
#include "calibration/cal_names.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "ramps/ramp_set.h"
#include "ramps/set/pifoc.h"
#include "ramps/set/pifoc_log.h"
#include "ramps/set/pifoc_state.h"
#include "util/pause.h"

namespace {

// Board software below this version needs the compensation deglitch.
constexpr int32_t kDeglitchBelowVersion = 6;

// The polarity letter is the low byte of hdr.polar.
char polar_letter(const rr_ramp_t& r) { return static_cast<char>(r.hdr.polar & 0xFF); }

// "The board has PIFOC compensation": board 1 with a ramp that uses it.
bool board_compensates(const SystemInfo* si) {
    if (si->instrBdType != CAL_BOARD_WEZEN) return false;
    for (int32_t i = 0; i < si->ramps.count; ++i) {
        if (si->ramps.set[i].hdr.compFilter > 0) return true;
    }
    return false;
}

// The offsets of the first "b" ramp and of the first "u" ramp after it.
bool find_offsets(const SystemInfo* si, PifocRunState& run, bool& have_b) {
    have_b = false;
    bool have_u = false;
    // A 'u' ramp counts only after the first 'b' ramp, and the loop stops at that 'u'. A 'u' ahead
    // of every 'b' is ignored.
    for (int32_t i = 0; i < si->ramps.count && !have_u; ++i) {
        const rr_ramp_t& r = si->ramps.set[i];
        if (!have_b && polar_letter(r) == 'b') {
            run.bOffset = r.hdr.offset;
            have_b = true;
        } else if (have_b && polar_letter(r) == 'u') {
            run.uOffset = r.hdr.offset;
            have_u = true;
        }
    }
    return have_b || have_u;
}

// The information file, or a fresh start when it cannot be read.
void load_or_start(SystemInfo* si) {
    PifocRunState& run = si->pifocInfo->run;
    // When the file cannot be read, counting starts afresh: effTime 1, updateTime now, leakage 0.
    // state is left as it was.
    if (qv_load_pifoc_info(si) != NO_ERROR) {
        run.effTime = 1;
        run.updateTime = kelm::pifoc_now();
        run.leakage = 0;
        return;
    }
    run.state = -1;
    qv_update_eff_time(si, 0);
}

void log_start(SystemInfo* si) {
    qv_log_pifoc_diagnostic(si, nullptr);
    const double ua = si->pifocInfo->run.leakage * QV_PIFOC_UA_PER_COUNT;
    // qv_init_pifoc calls pifoc_note_setup before this, so the first set-up time is already set
    // when it is subtracted here.
    const auto seconds = static_cast<int64_t>(kelm::pifoc_clock_seconds() - kelm::pifoc_first_setup());
    // The second part is all zeros because no scan has been measured at start.
    kelm::pifoc_log_line(si, kelm::pifoc_line_first(seconds, ua, false), kelm::pifoc_line_second(0, 0, 0, 0, 0),
                         kelm::pifoc_date_text(kelm::pifoc_now()), "");
}

}  // namespace

int32_t qv_init_pifoc(SystemInfo* si) {
    // The refusal check guarantees si and pifocInfo are non-null before they are dereferenced
    // below.
    if (int32_t err = kelm::pifoc_board_refusal(si); err != NO_ERROR) return err;
    if (si->ramps.set == nullptr || si->ramps.count <= 0) return ERR_NO_RAMP_INFO;
    PifocInfo& p = *si->pifocInfo;
    PifocRunState& run = p.run;

    const bool comp = board_compensates(si);
    si->link.boardHasPifocComp = comp ? 1 : 0;
    // Ageing is off only without compensation, with scale exactly 1.0 and with beta 0. When it is
    // off, the whole effective-time and cook block below is skipped.
    run.ageingOff = !comp && p.scale == 1.0 && p.beta == 0 ? 1 : 0;
    bool have_b = false;
    if (!find_offsets(si, run, have_b)) return ERR_NO_RAMP_INFO;
    run.levelKind = have_b ? 1 : 2;
    run.level = have_b ? run.bOffset : run.uOffset;

    // This must come before log_start, which measures time from the first set-up.
    kelm::pifoc_note_setup(kelm::pifoc_clock_seconds());

    if (run.ageingOff == 0) {
        // effTime 0 means the info file has not been loaded in this process. A later re-init keeps
        // the values it has and only logs a RESET on compensating boards.
        const bool known = run.effTime != 0;
        if (!known) {
            load_or_start(si);
            if (comp) log_start(si);
        } else if (comp) {
            qv_log_pifoc_diagnostic(si, "### RESET\n");
        }
        if (run.cooked == 0) {
            if (kelm::pifoc_cook_enabled()) {
                if (int32_t err = qv_cook_pifoc(si, nullptr); err != NO_ERROR) return err;
            } else {
                gl_msg_print("qv_init_pifoc: skipped pifoc cook\n");
            }
        }
    }

    // The state is 1 only when the chosen level is the 'b' offset.
    run.state = run.level == run.bOffset ? 1 : -1;
    if (int32_t err = qv_set_pifoc_level(si, run.level, 0); err != NO_ERROR) return err;

    // Deglitching runs only on compensating boards below version 6. pifoc_settle first waits out
    // the settle time after the level set above. A deglitch error is printed but not returned.
    if (comp && si->instrBdVersion < kDeglitchBelowVersion && kelm::pifoc_deglitch_enabled()) {
        kelm::pifoc_settle(si);
        if (int32_t err = qv_pifoc_comp_deglitch(si, nullptr); err != NO_ERROR) {
            gl_msg_print("qv_init_pifoc: qv_pifoc_comp_deglitch error: %s\n", err_name(err));
        }
    }
    return NO_ERROR;
}
