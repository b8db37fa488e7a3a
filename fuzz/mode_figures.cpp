// The grabber's figures of a mode as acquisition fields, for any figures
// under any names, and the choices made from a rate or an exposure. The
// input: records of one name byte (below 16: the figure of that number in
// the table below; else a name of that many bytes less 16 follows) and an
// 8-byte double; a figure named twice keeps its last value.
#include <cmath>
#include <cstring>
#include <map>
#include <span>
#include <string>

#include "acquisition/manager/camera_choices.h"
#include "acquisition/manager/mode_figures.h"
#include "errors/err_codes.h"
#include "fuzz_support.h"

namespace {

using namespace kelm::acquisition;

constexpr const char* kNames[] = {
    "DATA RATE",   "MAX USER WIDTH", "MAX USER HEIGHT", "X DATA SCALE", "Y DATA SCALE", "DATA RESOLUTION",
    "MEAS INTEGRATION PERIOD", "HORZ. PERIOD", "VERT. PERIOD", "PIXEL CLOCK", "DATA INTERLACE", "MAN SHUTTER",
};

std::map<std::string, double> read_figures(std::span<const uint8_t> bytes) {
    std::map<std::string, double> figures;
    while (!bytes.empty()) {
        const uint8_t selector = bytes[0];
        bytes = bytes.subspan(1);
        std::string name;
        if (selector < 16) {
            name = kNames[selector % std::size(kNames)];
        } else {
            const size_t length = std::min<size_t>(selector - 16u, bytes.size());
            name.assign(reinterpret_cast<const char*>(bytes.data()), length);
            bytes = bytes.subspan(length);
        }
        if (bytes.size() < 8) break;
        double value = 0;
        std::memcpy(&value, bytes.data(), 8);
        bytes = bytes.subspan(8);
        figures[name] = value;
    }
    return figures;
}

Figure figure(const std::map<std::string, double>& figures, const char* name) {
    const auto it = figures.find(name);
    return it == figures.end() ? std::nullopt : Figure(it->second);
}

// A figure's truncation, when it fits the range.
bool truncates_to(double v, int64_t expected) { return std::isfinite(v) && std::trunc(v) == double(expected); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    const std::map<std::string, double> figures = read_figures(std::span(data, size));
    const auto get = [&](const char* name) { return figure(figures, name); };

    ModeFields f;
    const int32_t result = mode_fields(get, &f);
    expect(result_in(result, {ERR_ACQ_INVALID_MODE}), "mode_fields result", result);
    if (result == NO_ERROR) {
        expect(f.bits >= 1 && f.bytes == (f.bits + 7) / 8, "bytes hold the bits", f.bits);
        const double w = get("MAX USER WIDTH").value_or(0) / data_scale(get("X DATA SCALE"));
        expect(truncates_to(w, f.width), "width is the size over the scale", f.width);
        const Figure measured = get("MEAS INTEGRATION PERIOD");
        if (measured) {
            expect(truncates_to(*measured, f.integration), "measured exposure", f.integration);
        } else if (f.rate == 0) {
            expect(f.integration == 0, "no rate, no exposure", f.integration);
        } else {
            expect(truncates_to(1000.0 / f.rate, f.integration), "exposure from the rate", f.integration);
        }
    }
    int32_t h = 0;
    int32_t v = 0;
    const int32_t periods = mode_periods(get("HORZ. PERIOD"), get("VERT. PERIOD"), &h, &v);
    expect(result_in(periods, {ERR_ACQ_INVALID_MODE}), "mode_periods result", periods);
    const int32_t buffers = count_field(get("GRAB DATA BUFFERS"), 16);
    expect(buffers >= -32768 && buffers <= 32767, "a 16-bit count", buffers);

    // The choices made from any rate and exposure.
    const double rate = get("DATA RATE").value_or(0);
    const int32_t camera = static_cast<int32_t>(figures.size() % 34);
    const int32_t rateCode = static_cast<int32_t>(size);
    can_rate_program(camera, rateCode, rate);
    uz_rate_program(static_cast<int32_t>(size % 8), camera, rateCode, rate);
    exposure_code(get("MAN SHUTTER").value_or(rate));
    default_modes(camera, static_cast<int32_t>(size % 40), static_cast<int32_t>(figures.size()));
    return 0;
}
