// Resampling a ramp to a shorter scan: the lead-in is scaled so that it
// ends where the shortened scan begins, and the middle part of the trigger
// window (with the tail after it) is stretched over the points from the
// trigger start on.
#include <cmath>
#include <cstdint>

#include "errors/err_codes.h"
#include "ramps/set/ramp_loader.h"

namespace {

uint16_t drive_value(double value) {
    if (!(value > 0)) return 0;
    return value >= 65535 ? 65535 : static_cast<uint16_t>(value);
}

// Writes values in order and never past the end of the array.
class PointWriter {
public:
    PointWriter(uint16_t* points, int64_t start, int64_t end) : points_(points), next_(start), end_(end) {}
    void put(double value) {
        last_ = drive_value(value);
        if (next_ < end_) points_[next_] = last_;
        ++next_;
    }
    bool full() const { return next_ >= end_; }
    uint16_t last() const { return last_; }

private:
    uint16_t* points_;
    int64_t next_;
    int64_t end_;
    uint16_t last_ = 0;
};

}  // namespace

int32_t rr_resample_ramp(double scan_len, const rr_ramp_t& base, rr_ramp_t& derived) {
    const rr_ramp_hdr_t& b = base.hdr;
    if (base.points == nullptr || derived.points == nullptr) return ERR_INVALID_PARAM;
    if (!rr_trigger_window_ok(b)) return ERR_CORRUPT_RAMP_FILE;
    const double w = scan_len / b.scanLen;
    if (!(w > 0 && w <= 1)) return ERR_INVALID_PARAM;

    const uint16_t* p = base.points;
    const int64_t start = b.trigStartAddr;
    const int64_t end = b.trigEndAddr;
    const int64_t count = b.nPoints;
    const double offset = b.offset;
    // The middle fraction w of the trigger window.
    const int64_t s1 = start + static_cast<int64_t>(std::trunc((1 - w) * static_cast<double>(end - start) / 2));
    const int64_t e1 = start + static_cast<int64_t>(std::trunc((1 + w) * static_cast<double>(end - start) / 2));

    if (start > 0) {
        const double ratio = (p[start] - offset) / (p[s1] - offset);
        if (!std::isfinite(ratio) || ratio == 0) return ERR_INVALID_PARAM;
        for (int64_t j = 0; j < start; ++j) {
            derived.points[j] = drive_value(std::trunc((p[j] - offset) / ratio) + offset);
        }
    }

    const int64_t tail = count - end;
    const int64_t span = e1 + tail - s1;
    if (span <= 0) return ERR_INVALID_PARAM;
    const double stretch = static_cast<double>(count - start) / static_cast<double>(span);
    const double whole = std::trunc(stretch);
    const double fraction = stretch - whole;

    PointWriter out(derived.points, start, count);
    double v = p[s1];
    double carry = 0;
    for (int64_t i = s1; i < e1 + tail && !out.full(); ++i) {
        const double next = i + 1 < count ? p[i + 1] : p[i];
        const double step = (next - p[i]) / stretch;
        for (double n = 0; n < whole; ++n) {
            out.put(std::trunc(v));
            v += step;
        }
        carry += fraction;
        if (carry > 1) {
            carry -= 1;
            out.put(std::floor((out.last() + std::trunc(v)) / 2));
            v += step;
        }
    }
    if (carry > 0.5) out.put(std::trunc(v));

    derived.hdr.sampleClkFreq = static_cast<float>(derived.hdr.sampleClkFreq * stretch);
    derived.hdr.scanLen = static_cast<float>(scan_len);
    return NO_ERROR;
}
