#include "sim/posinstr/readout_models.h"

#include <cmath>
#include <cstdio>

namespace kelm::sim {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr size_t kLongLine = 100;

}  // namespace

// The request's last byte becomes the LineDevice terminator ("\x02" or "\n"), so each whole
// request arrives as one line, which answer() compares with request_ in full. request must not be
// empty.
ReadoutModel::ReadoutModel(std::string request, bool metronics)
    : LineDevice(std::string(1, request.back())), request_(std::move(request)), metronics_(metronics) {}

// With inches set, Metronics converts: 25.4 mm reads "1.0000 in". Heidenhain gives the sign, then
// the magnitude in 9 columns: -12.345 reads "-  12.3450".
std::string ReadoutModel::reading() const {
    if (!state_.text.empty()) return state_.text;
    char buf[64];
    if (metronics_) {
        const double v = state_.inches ? state_.positionMm / kMmPerInch : state_.positionMm;
        std::snprintf(buf, sizeof buf, "%.4f %s", v, state_.inches ? "in" : "mm");
    } else {
        std::snprintf(buf, sizeof buf, "%c%9.4f", state_.positionMm < 0 ? '-' : '+', std::fabs(state_.positionMm));
    }
    return buf;
}

std::string ReadoutModel::answer(std::string_view line, DeviceOutput& out) {
    if (line != request_) {
        ++state_.strayRequests;
        return {};
    }
    ++state_.requests;
    ReadoutState& s = state_;
    const ReadoutFault fault = s.fault;
    // The fault is captured before the count goes down, so the reply that brings faultReplies to 0
    // is still spoilt. With 2, the first two replies are spoilt and the third is good; with 0 the
    // fault stays on.
    if (fault != ReadoutFault::none && s.faultReplies > 0 && --s.faultReplies == 0) s.fault = ReadoutFault::none;
    switch (fault) {
        case ReadoutFault::none: break;
        case ReadoutFault::silence: return {};
        case ReadoutFault::noLineEnd: return std::string(kLongLine, '1');
        case ReadoutFault::emptyLine: return s.lineEnd;
        case ReadoutFault::nonAscii: return std::string(1, '\xB0').append(reading()).append(s.lineEnd);
        case ReadoutFault::noNumber: return std::string("ERROR").append(s.lineEnd);
        // The reply is scheduled separately, and the empty return counts as no reply.
        case ReadoutFault::late: out.send_later(s.lateMs, reading() + s.lineEnd); return {};
    }
    return reading() + s.lineEnd;
}

}  // namespace kelm::sim
