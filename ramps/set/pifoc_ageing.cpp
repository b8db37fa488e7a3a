// The PIFOC's ageing model: its information file, the effective time on
// and the gain it gives.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "ramps/set/pifoc.h"
#include "ramps/set/pifoc_info_file.h"
#include "ramps/set/pifoc_state.h"

namespace {

// Accepted range of the time gain in qv_calc_pifoc_time_gain; a NaN gain fails both bounds.
constexpr double kTimeGainMin = 0.8;
constexpr double kTimeGainMax = 1.15;
constexpr int64_t kSecondsPerDay = 86400;
// Beyond this a double no longer converts to int64_t.
constexpr double kInt64Limit = 9.2e18;

// L(a, b, x): the gain line of the model.
double gain_line(double a, double b, double x) { return x > 0 ? a + b * std::log10(x) : a; }

// Checked before each conversion to int64_t, which is undefined for NaN or out-of-range doubles.
bool fits_int64(double v) { return std::isfinite(v) && v > -kInt64Limit && v < kInt64Limit; }

// The shared guard: instrument present, pifocInfo present, and not on a CAN board.
bool usable(const SystemInfo* si) { return si != nullptr && si->pifocInfo != nullptr && !kelm::pifoc_on_can(si); }

}  // namespace

int32_t qv_load_pifoc_info(SystemInfo* si) {
    if (!usable(si)) return ERR_INVALID_PARAM;
    PifocInfo& p = *si->pifocInfo;
    const std::string path = kelm::pifoc_file_path("pifoc", p.id);
    kelm::PifocFileValues v;
    const int32_t err = kelm::pifoc_read_info_file(path.c_str(), kelm::pifoc_now(), &v);
    // The run fields change only after a complete successful read, so a failed read leaves the old
    // values.
    if (err != NO_ERROR) return err;
    p.run.effTime = v.effTime;
    p.run.updateTime = v.updateTime;
    p.run.leakage = v.leakage;
    return NO_ERROR;
}

int32_t qv_save_pifoc_info(SystemInfo* si) {
    if (!usable(si)) return ERR_INVALID_PARAM;
    const PifocInfo& p = *si->pifocInfo;
    const std::string path = kelm::pifoc_file_path("pifoc", p.id);
    return kelm::pifoc_write_info_file(path.c_str(), {p.run.effTime, p.run.updateTime, p.run.leakage});
}

int32_t qv_update_eff_time(SystemInfo* si, int64_t time) {
    if (!usable(si)) return ERR_INVALID_PARAM;
    PifocInfo& p = *si->pifocInfo;
    const int64_t t = time <= 0 ? kelm::pifoc_now() : time;
    // A repeat update at the same second changes nothing.
    if (p.run.updateTime == t) return NO_ERROR;
    int64_t dt = 0;
    int64_t te = p.run.effTime;
    // Overflowing differences and sums return before any field is written.
    if (__builtin_sub_overflow(t, p.run.updateTime, &dt)) return ERR_INVALID_PARAM;
    const double s = p.scale;
    const double b = p.beta;
    if (p.run.state == 1) {
        // State 1 counts the elapsed seconds in full.
        if (__builtin_add_overflow(te, dt, &te)) return ERR_INVALID_PARAM;
    } else if (b > 0) {
        // Resting relaxes the gain along the mirrored line from s + 8b.
        const double u = std::pow(10.0, (s + 8 * b - gain_line(s, b, static_cast<double>(te))) / b);
        // u is the time on the falling line from s + 8b whose gain equals the current gain; adding
        // dt and mapping back gives the relaxed effTime. With s 1, b 0.01 and effTime 10^4: gain
        // 1.04, u 10^4; after dt 90000 the gain is 1.03 and effTime becomes about 10^3.
        if (!fits_int64(u)) return ERR_INVALID_PARAM;
        const double g = gain_line(s + 8 * b, -b, static_cast<double>(dt) + std::trunc(u));
        const double relaxed = std::pow(10.0, (g - s) / b);
        if (!fits_int64(relaxed)) return ERR_INVALID_PARAM;
        te = static_cast<int64_t>(relaxed);
    } else {
        // Without a positive beta, resting time is simply subtracted.
        if (__builtin_sub_overflow(te, dt, &te)) return ERR_INVALID_PARAM;
    }
    // Clamped after the step, so a long rest in the subtracting case bottoms out at 1.
    p.run.effTime = te < 1 ? 1 : te;
    p.run.updateTime = t;
    return NO_ERROR;
}

int32_t qv_calc_pifoc_time_gain(SystemInfo* si, double* gain) {
    if (gain != nullptr) *gain = 0;
    if (si == nullptr || gain == nullptr || kelm::pifoc_on_can(si)) return ERR_INVALID_PARAM;
    // A missing pifocInfo is not an error here: the gain stays 0.
    if (si->pifocInfo == nullptr) return NO_ERROR;
    const PifocInfo& p = *si->pifocInfo;
    double g = gain_line(p.scale, p.beta, static_cast<double>(p.run.effTime));
    // The gain never falls below scale, for example when beta is negative.
    if (g < p.scale) g = p.scale;
    if (!(g >= kTimeGainMin && g <= kTimeGainMax)) {
        gl_msg_print("qv_calc_pifoc_time_gain: gain = %g is out of range [%g,%g]\n", g, kTimeGainMin, kTimeGainMax);
        return ERR_PIFOC_GAIN;
    }
    *gain = g;
    return NO_ERROR;
}

int32_t qv_report_eff_time(SystemInfo* si) {
    if (!usable(si)) return ERR_INVALID_PARAM;
    const int64_t te = si->pifocInfo->run.effTime;
    // An effTime of 90061 s prints as 1 day, 01:01:01.
    const int64_t rest = te % kSecondsPerDay;
    char clock_text[64];
    std::snprintf(clock_text, sizeof clock_text, "%02.0f:%02.0f:%02.0f", static_cast<double>(rest / 3600),
                  static_cast<double>(rest % 3600 / 60), static_cast<double>(rest % 60));
    gl_msg_print("Pifoc effective time on: %" PRId64 " days, %s (%" PRId64 " secs)\n", te / kSecondsPerDay, clock_text,
                 te);
    return NO_ERROR;
}
