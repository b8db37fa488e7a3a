// Whether a ramp of the set fits a wanted acquisition, and the first ramp
// that does.
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "calibration/system_info.h"
#include "errors/msg.h"
#include "ramps/ramp_set.h"
#include "ramps/set/ramp_slots.h"

namespace {

// Ramp types outside 0 to this value are refused, both in the request and in a ramp header, before
// the PMI test or the type names are used.
constexpr int32_t kRampTypeMax = 20;

bool valid_type(int32_t type) { return type >= 0 && type <= kRampTypeMax; }

// Writes the reason (bounded by the caller's capacity) and answers "no".
bool refuse(char* text, std::size_t capacity, const char* format, ...) KELM_PRINTF(3, 4);
// Always answers false, so each check in matches can refuse and stop in one statement. With a null
// text or zero capacity nothing is written, which is how rr_find_ramp calls it. vsnprintf cuts a
// long reason short and still ends it with a zero.
bool refuse(char* text, std::size_t capacity, const char* format, ...) {
    if (text != nullptr && capacity > 0) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, capacity, format, args);
        va_end(args);
    }
    return false;
}

// A ramp for board 0 fits every board. Board type 8 also takes ramps made for 1 or 8. For example,
// rampBoard 1 fits on board 8, but rampBoard 7 does not. On board 7 only 0 and 7 fit.
bool board_fits(const SystemInfo& si, int32_t rampBoard) {
    if (si.instrBdType == 8) return rampBoard == 0 || rampBoard == 1 || rampBoard == 8;
    return rampBoard == 0 || rampBoard == si.instrBdType;
}

// What the caller asks of a ramp; "any" values are <= 0 (< 0 for rampMux and grabSkip).
struct RampWanted {
    int32_t rampType;
    int32_t nBuckets;
    double scanLen;
    int32_t rampMux;
    double cameraRate;
    int32_t grabSkip;
};

// The checks run in a fixed order, and the first failure is the reason reported. The order is set
// and index, the two types, then nBuckets, scanLen, rampMux, cameraRate, grabSkip and board. Text
// is emptied first, so a fit leaves an empty string.
bool matches(const SystemInfo* si, int32_t index, const RampWanted& want, char* text, std::size_t capacity) {
    if (text != nullptr && capacity > 0) text[0] = '\0';
    if (si == nullptr || si->ramps.set == nullptr) return refuse(text, capacity, "invalid sysInfo");
    if (index < 0 || index >= si->ramps.count) return refuse(text, capacity, "invalid rampIndex");
    if (!valid_type(want.rampType)) return refuse(text, capacity, "expected rampType = %d is invalid", want.rampType);
    const rr_ramp_hdr_t& h = si->ramps.set[index].hdr;
    if (!valid_type(h.rampType)) return refuse(text, capacity, "ramp rampType = %d is invalid", h.rampType);
    // Every PMI ramp answers a request for PMI (type 1).
    const bool type_fits = rr_is_pmi(h.rampType) ? want.rampType == RR_RAMP_PMI_FIRST : h.rampType == want.rampType;
    if (!type_fits) {
        return refuse(text, capacity, "ramp rampType = %d (%s)  expected %d (%s)", h.rampType,
                      rr_ramp_type_name(h.rampType), want.rampType, rr_ramp_type_name(want.rampType));
    }
    if (want.nBuckets > 0 && h.nBuckets != want.nBuckets) {
        return refuse(text, capacity, "ramp nBuckets = %d  expected nBuckets = %d", h.nBuckets, want.nBuckets);
    }
    // The test is strict. A wanted 101 fits scanLen 100.4 (0.6 apart) and 100.0 (exactly 1.0
    // apart), but not 102.5.
    if (want.scanLen > 0 && std::fabs(h.scanLen - want.scanLen) > 1.0) {
        return refuse(text, capacity, "ramp scanLen = %g  expected scanLen = %g", static_cast<double>(h.scanLen),
                      want.scanLen);
    }
    if (want.rampMux >= 0 && h.rampMux != want.rampMux) {
        return refuse(text, capacity, "ramp rampMux = %d  expected rampMux = %d", h.rampMux, want.rampMux);
    }
    // The same strict test with 0.1. A wanted 30 fits 30.05 but not 30.2.
    if (want.cameraRate > 0 && std::fabs(h.cameraRate - want.cameraRate) > 0.1) {
        return refuse(text, capacity, "ramp cameraRate = %g  expected cameraRate = %g",
                      static_cast<double>(h.cameraRate), want.cameraRate);
    }
    if (want.grabSkip >= 0 && h.grabSkip != want.grabSkip) {
        return refuse(text, capacity, "ramp grabSkip = %d  expected grabSkip = %d", h.grabSkip, want.grabSkip);
    }
    if (!board_fits(*si, h.instrBdType)) {
        return refuse(text, capacity, "ramp instrBdType = %d  expected instrBdType = %d", h.instrBdType,
                      si->instrBdType);
    }
    return true;
}

}  // namespace

bool rr_ramp_matches(const SystemInfo* si, int32_t index, int32_t rampType, int32_t nBuckets, double scanLen,
                     int32_t rampMux, double cameraRate, int32_t grabSkip, char* text, std::size_t capacity) {
    return matches(si, index, {rampType, nBuckets, scanLen, rampMux, cameraRate, grabSkip}, text, capacity);
}

int32_t rr_find_ramp(const SystemInfo* si, int32_t rampType, int32_t nBuckets, double scanLen, int32_t rampMux,
                     double cameraRate, int32_t grabSkip) {
    // The lowest fitting index wins, so set order decides between several fitting ramps. A scanned
    // set is sorted when it is built.
    if (si == nullptr || si->ramps.set == nullptr) return -1;
    const RampWanted want{rampType, nBuckets, scanLen, rampMux, cameraRate, grabSkip};
    for (int32_t i = 0; i < si->ramps.count; ++i) {
        // nullptr and 0 keep refuse from writing; only the yes or no counts here.
        if (matches(si, i, want, nullptr, 0)) return i;
    }
    return -1;
}
