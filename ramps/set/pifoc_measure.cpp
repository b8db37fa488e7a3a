// The PIFOC's leakage current and the compensation gain of a scan, both
// measured by board 1 and written to the diagnostic log.
#include <cmath>
#include <cstdio>
#include <string>

#include "calibration/cal_names.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "ramps/ramp_set.h"
#include "ramps/set/pifoc.h"
#include "ramps/set/pifoc_log.h"
#include "ramps/set/pifoc_state.h"
#include "seriallink/uz_ops.h"
#include "util/pause.h"

namespace {

constexpr double kLeakageMinUa = -14.0;
constexpr double kLeakageMaxUa = 0.0;
constexpr double kRestBeforeLeakageS = 60.0;
// The ADC's sample count; the board needs count x 9000 / 15625 ms to settle.
constexpr uint16_t kAdcCount = 625;
// 625 × 9000 / 15625 = 360 ms exactly in integer arithmetic.
constexpr int32_t kAdcSettleMs = kAdcCount * 9000 / 15625;
constexpr int32_t kLeakageReadings = 10;
constexpr double kUndefinedGain = 9.9999;
constexpr double kRecentSetupS = 600.0;

// Board 1's leakage measurement: the mean of ten readings after a first
// one that is discarded, truncated.
int32_t measure_leakage(SystemInfo* si, int32_t* counts) {
    if (si->instrBdType != CAL_BOARD_WEZEN) return ERR_WRONG_INSTR_BOARD;
    // The reading taken after this first set is discarded. The ten readings are taken after the
    // second set.
    if (int32_t err = uz_pc_adc_set(si, 1, 2, 1, kAdcCount); err != NO_ERROR) return err;
    u_pause_ms(kAdcSettleMs);
    int32_t reading = 0;
    if (int32_t err = uz_pc_adc_read(si, &reading); err != NO_ERROR) return err;
    if (int32_t err = uz_pc_adc_set(si, 0, 2, 1, kAdcCount); err != NO_ERROR) return err;
    int64_t sum = 0;
    for (int32_t i = 0; i < kLeakageReadings; ++i) {
        if (int32_t err = uz_pc_adc_read(si, &reading); err != NO_ERROR) return err;
        sum += reading;
    }
    *counts = static_cast<int32_t>(sum / kLeakageReadings);
    return NO_ERROR;
}

int64_t seconds_since_first_setup() {
    return static_cast<int64_t>(kelm::pifoc_clock_seconds() - kelm::pifoc_first_setup());
}

std::string range_text(const char* fmt, double low, double high) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, fmt, low, high);
    return buffer;
}

}  // namespace

int32_t qv_update_pifoc_leakage(SystemInfo* si, int32_t logFlag) {
    if (si == nullptr) return ERR_INVALID_PARAM;
    if (kelm::pifoc_on_can(si)) return ERR_WRONG_INSTR_BOARD;
    // Without compensation nothing is measured or logged, and the call succeeds.
    if (si->pifocInfo == nullptr || si->link.boardHasPifocComp == 0) return NO_ERROR;
    PifocRunState& run = si->pifocInfo->run;
    // A measurement is tried only when the PIFOC is powered, sits at the 'b' offset and has rested
    // more than 60 s since its last level change.
    const bool attempted = si->link.pifocPowered != 0 && run.level == run.bOffset &&
                           kelm::pifoc_clock_seconds() - run.levelTime > kRestBeforeLeakageS;
    int32_t result = NO_ERROR;
    bool measured = false;
    std::string remark;
    if (attempted) {
        int32_t counts = 0;
        result = measure_leakage(si, &counts);
        // ua is computed even after a failed read, but it is used only when the read succeeded.
        const double ua = counts * QV_PIFOC_UA_PER_COUNT;
        if (result != NO_ERROR) {
            remark = "### INVALID LEAKAGE MEASUREMENT\n";
        } else if (ua < kLeakageMinUa || ua > kLeakageMaxUa) {
            remark = range_text("### LEAKAGE IS OUT OF RANGE [%g,%g] uA\n", kLeakageMinUa, kLeakageMaxUa);
            gl_msg_print("qv_update_pifoc_leakage: leakage = %g uA is out of range [%g,%g]\n", ua, kLeakageMinUa,
                         kLeakageMaxUa);
            result = ERR_PIFOC_LEAKAGE;
        } else {
            // Only an in-range result replaces run.leakage. An invalid or out-of-range reading
            // keeps the previous value.
            run.leakage = counts;
            measured = true;
        }
    }
    // With logFlag 0 nothing is logged unless a measurement was tried.
    if (logFlag == 0 && !attempted) return NO_ERROR;
    // With logFlag 0 and no good measurement the line shows 0. Otherwise it shows run.leakage,
    // which may be the new value or the previous one.
    const double shown = logFlag == 0 && !measured ? 0.0 : run.leakage * QV_PIFOC_UA_PER_COUNT;
    kelm::PifocPendingLine line{kelm::pifoc_line_first(seconds_since_first_setup(), shown, attempted),
                                kelm::pifoc_date_text(kelm::pifoc_now())};
    // On success with logFlag set, the line is held pending so qv_get_pifoc_comp_gain can complete
    // it with the scan's currents. Otherwise it is logged now with a zero second part and the
    // remark.
    if (logFlag != 0 && result == NO_ERROR) {
        kelm::pifoc_set_pending(std::move(line));
        return NO_ERROR;
    }
    const int32_t logged =
        kelm::pifoc_log_line(si, line.first, kelm::pifoc_line_second(0, 0, 0, 0, 0), line.date, remark);
    // A measurement error takes precedence over a logging error.
    return result != NO_ERROR ? result : logged;
}

int32_t qv_get_pifoc_comp_gain(SystemInfo* si, double* gain) {
    // gain is zeroed first, so every failure after this leaves 0 in it when it is non-null.
    if (gain != nullptr) *gain = 0;
    if (si == nullptr || gain == nullptr) return ERR_INVALID_PARAM;
    if (kelm::pifoc_on_can(si)) return ERR_WRONG_INSTR_BOARD;
    if (si->link.boardHasPifocComp == 0 || si->pifocInfo == nullptr) return ERR_INVALID_PARAM;
    if (si->ramps.set == nullptr || si->ramps.count <= 0) return ERR_NO_RAMP_INFO;
    if (si->ramps.inUse < 0 || si->ramps.inUse >= si->ramps.count) return ERR_INVALID_PARAM;
    const rr_ramp_t& ramp = si->ramps.set[si->ramps.inUse];
    if (ramp.hdr.adcMid == 0) return ERR_INVALID_PARAM;
    if (si->instrBdType != CAL_BOARD_WEZEN) return ERR_WRONG_INSTR_BOARD;

    uz_pc_currents_t currents;
    int32_t err = uz_pc_ramp_done(si);
    if (err == NO_ERROR) err = uz_pc_read(si, &currents);
    if (err != NO_ERROR) {
        // A failed read drops the pending line, so a later scan does not reuse it.
        kelm::pifoc_take_pending();  // its scan was not measured
        return err;
    }
    // The work is done in int64_t so the subtraction cannot overflow int32_t. For example, adcMid
    // 1000 and hdr.leakage −200 give 1200; mid 1100 and run.leakage −100 also give 1200, so g =
    // 1.0.
    const int64_t divisor = int64_t{currents.mid} - si->pifocInfo->run.leakage;
    // A zero divisor gives 9.9999, which is above every upper limit below, so it always ends in
    // ERR_PIFOC_GAIN.
    double g = divisor == 0 ? kUndefinedGain
                            : static_cast<double>(int64_t{ramp.hdr.adcMid} - ramp.hdr.leakage) /
                                  static_cast<double>(divisor);

    // Within 600 s of the latest set-up, the upper limit is wider.
    const bool recent = kelm::pifoc_clock_seconds() - kelm::pifoc_latest_setup() <= kRecentSetupS;
    const bool fine_ramp = ramp.hdr.grabSkip < 3;
    // grabSkip below 3 gives [0.8, 1.3], or [0.8, 1.5] when recent. Otherwise the range is [0.2,
    // 2.2], or [0.2, 3.0] when recent.
    const double low = fine_ramp ? 0.8 : 0.2;
    const double high = fine_ramp ? (recent ? 1.5 : 1.3) : (recent ? 3.0 : 2.2);
    const bool in_range = g >= low && g <= high;

    auto pending = kelm::pifoc_take_pending();
    // With no pending line, the first part is built now from the stored leakage, with attempted
    // false.
    if (!pending) {
        pending = kelm::PifocPendingLine{
            kelm::pifoc_line_first(seconds_since_first_setup(), si->pifocInfo->run.leakage * QV_PIFOC_UA_PER_COUNT,
                                   false),
            kelm::pifoc_date_text(kelm::pifoc_now())};
    }
    const double k = QV_PIFOC_UA_PER_COUNT;
    // The line is logged before the range verdict, and its own result is not used.
    kelm::pifoc_log_line(si, pending->first,
                         kelm::pifoc_line_second(ramp.sortKey, currents.first * k, currents.mid * k,
                                                 currents.last * k, g),
                         pending->date, in_range ? "" : range_text("### GAIN IS OUT OF RANGE [%g,%g]\n", low, high));
    if (!in_range) {
        gl_msg_print("qv_get_pifoc_comp_gain: gain = %g is out of range [%g,%g]\n", g, low, high);
        return ERR_PIFOC_GAIN;
    }
    // scanCal divides the gain only after the range check, so the limits apply to the raw gain.
    if (ramp.hdr.scanCal > 0) g /= ramp.hdr.scanCal;
    *gain = g;
    return NO_ERROR;
}
