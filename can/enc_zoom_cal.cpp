/*
 * Reads the encoded-zoom magnification calibration, a text file with a header line followed by
 * position and magnification pairs, and keeps it loaded in an EncZoomInfo's run state.
 * vega_enc_zoom_read_cal_file parses and checks the lines into a vector, appending any message to
 * the optional report. vega_enc_zoom_load_cal finds the file, skips rereading while its size and
 * modification time match the remembered ones, and moves a good table into gl_mem_alloc storage.
 * Each failure past the null check drops the loaded table and the remembered file, so the next
 * load starts from the configured name.
 */
#include "can/enc_zoom_cal.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "calibration/cal_subrecords.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/file.h"
#include "platform/file_owner.h"
#include "util/dirs.h"
#include "util/memhooks.h"

namespace {

// Up to 511 characters of a line are kept; the fgets buffer adds room for the newline and the
// terminator.
constexpr size_t kMaxLine = 511;
// Magnifications outside 0.5 to 6.0 inclusive are refused: 6.0 passes, 6.01 fails.
constexpr double kMinMag = 0.5;
constexpr double kMaxMag = 6.0;

void append(std::string* report, const char* format, auto... args) {
    if (report == nullptr) return;
    // Measures the text first, then formats into a buffer one longer for the terminating NUL and
    // drops that NUL; a format error or empty text appends nothing.
    const int n = std::snprintf(nullptr, 0, format, args...);
    if (n <= 0) return;
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.pop_back();
    *report += text;
}

void skip_blanks(std::string_view& s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
}

// One number as the reader's "%lf" takes it: blanks, an optional sign, the
// number.
std::optional<double> number(std::string_view& s) {
    skip_blanks(s);
    // std::from_chars accepts a leading '-' but not '+', so a plus sign is removed first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec == std::errc::invalid_argument) return std::nullopt;
    if (ec == std::errc::result_out_of_range) v = HUGE_VAL;  // caught by the magnitude check
    s.remove_prefix(static_cast<size_t>(end - s.data()));
    return v;
}

// Two numbers in the forms "a b", "a,b" or "a, b", tried in that order.
std::optional<std::pair<double, double>> pair_of(std::string_view line) {
    // For "1,2" the blank-separated try fails at the comma and the comma try succeeds; for "1 , 2"
    // both fail, since the comma must follow the first number directly.
    for (const bool comma : {false, true}) {
        std::string_view s = line;
        const std::optional<double> a = number(s);
        if (!a) return std::nullopt;
        if (comma) {
            if (s.empty() || s.front() != ',') continue;
            s.remove_prefix(1);
        }
        if (const std::optional<double> b = number(s)) return std::pair{*a, *b};
    }
    return std::nullopt;
}

// Magnifications are stored as float, so each number must be finite and within float's range.
bool reasonable(double v) { return std::isfinite(v) && std::fabs(v) <= FLT_MAX; }

// The checks of one pair after the previous ones, in the file's order:
// the specific report line, or null.
const char* check_pair(double pos, double mag, const std::vector<ZoomCalPoint>& table, std::string& fault) {
    char text[160];
    if (pos < 0 || pos > FLT_MAX) {
        std::snprintf(text, sizeof text, " Position value is out of range [%g,%g] \n", 0.0, static_cast<double>(FLT_MAX));
        // Formatted messages live in the caller's fault string, so the returned pointer is valid
        // only while that string lives unchanged.
        fault = text;
        return fault.c_str();
    }
    if (mag < kMinMag || mag > kMaxMag) {
        std::snprintf(text, sizeof text, " Magnification value is out of range [%g,%g] \n", kMinMag, kMaxMag);
        fault = text;
        return fault.c_str();
    }
    if (!table.empty() && pos <= table.back().position) return " Position values are not in strictly increasing order. \n";
    // The comparison is made after rounding to float, as stored, so two magnifications that differ
    // only beyond float precision count as equal and are refused.
    if (!table.empty() && static_cast<float>(mag) <= table.back().magnification) {
        return " Magnification values are not in strictly increasing order. \n";
    }
    return nullptr;
}

}  // namespace

int32_t vega_enc_zoom_read_cal_file(const char* path, std::vector<ZoomCalPoint>& table, std::string* report) {
    table.clear();
    // A null path opens nothing and is reported as an unopenable file with an empty name.
    plat::FileOwner file(path != nullptr ? plat::open_regular_file(path, "r") : nullptr);
    if (!file) {
        append(report, " Cannot open VEGA encoded zoom magnification calibration file \"%s\" \n", path ? path : "");
        return ERR_VEGA_ENC_ZOOM_CANT_OPEN_CAL_FILE;
    }
    // Reports the file, the reason and, for a positive line number, the line; it clears the table
    // so a caller never sees part of a rejected file.
    auto fail = [&](const char* what, int32_t lineNo, std::string_view text) {
        append(report, " Error reading VEGA encoded zoom magnification calibration file \"%s\" \n", path);
        append(report, "%s", what);
        if (lineNo > 0 && text.empty()) append(report, " Error in line %d \n", lineNo);
        if (lineNo > 0 && !text.empty()) {
            append(report, " Error in line %d: \n  %.*s \n", lineNo, static_cast<int>(text.size()), text.data());
        }
        table.clear();
        return ERR_VEGA_ENC_ZOOM_INVALID_CAL_FILE;
    };

    char buffer[kMaxLine + 2];
    int32_t lineNo = 0;
    bool header = false;
    while (std::fgets(buffer, sizeof buffer, file.get()) != nullptr) {
        std::string_view line(buffer, std::strlen(buffer));
        const bool complete = !line.empty() && line.back() == '\n';
        // A longer line is cut at its 511th character; the rest is skipped.
        if (!complete && line.size() > kMaxLine) {
            // Example: a 600-character line fills the 512 readable bytes without a newline, the
            // rest up to and including the newline is consumed here, and the cut below keeps 511
            // characters.
            int c;
            while ((c = std::fgetc(file.get())) != EOF && c != '\n') {
            }
        }
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        if (line.size() > kMaxLine) line = line.substr(0, kMaxLine);
        ++lineNo;
        // The first line is a header and is never parsed; a file with only a header ends with no
        // pairs and fails the minimum.
        if (!header) {
            header = true;
            continue;
        }
        const auto pair = pair_of(line);
        if (!pair) {
            return fail(" Expected two numbers (position and magnification) separated by a comma and/or space. \n",
                        lineNo, line);
        }
        if (!reasonable(pair->first) || !reasonable(pair->second)) {
            return fail(" Magnitude of number is unreasonable. \n", lineNo, line);
        }
        // The count limit is checked before the value checks, and its message carries no line
        // number.
        if (static_cast<int32_t>(table.size()) == kEncZoomMaxPairs) {
            char text[100];
            std::snprintf(text, sizeof text,
                          " Too many position and magnification value pairs (maximum is %d). \n", kEncZoomMaxPairs);
            return fail(text, 0, {});
        }
        std::string fault;
        if (const char* what = check_pair(pair->first, pair->second, table, fault)) return fail(what, lineNo, line);
        table.push_back(ZoomCalPoint{pair->first, static_cast<float>(pair->second)});
    }
    // An empty file has no header and fails here as well.
    if (!header || static_cast<int32_t>(table.size()) < kEncZoomMinPairs) {
        char text[100];
        std::snprintf(text, sizeof text, " Too few position and magnification value pairs (minimum is %d) \n",
                      kEncZoomMinPairs);
        return fail(text, 0, {});
    }
    return NO_ERROR;
}

void vega_enc_zoom_free_cal(EncZoomInfo* info) {
    if (info == nullptr) return;
    gl_mem_free(info->run.table);
    info->run.table = nullptr;
    info->run.count = 0;
}

namespace {

// The configured or default name under the configuration directory, with
// its backslashes turned into '/'; none when there is no such directory.
std::optional<std::string> resolve_name(const EncZoomInfo& info) {
    // For example "sub\\z.txt" becomes "sub/z.txt" under the configuration directory; only a name
    // starting with '/' is used as it stands.
    std::string name(info.calFile.empty() ? std::string_view(kEncZoomDefaultFile) : info.calFile.view());
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    if (!name.empty() && name.front() == '/') return name;
    const char* config = u_config_dir();
    if (config == nullptr) return std::nullopt;
    return std::string(config) + "/" + name;
}

void forget(EncZoomInfo& info) {
    vega_enc_zoom_free_cal(&info);
    info.run.loadedFile.clear();
    info.run.fileSize = 0;
    info.run.fileTime = 0;
}

}  // namespace

int32_t vega_enc_zoom_load_cal(EncZoomInfo* info, std::string* report) {
    if (info == nullptr) return ERR_INVALID_PARAM;
    EncZoomRunState& run = info->run;
    // A table is kept while its file's size and modification time are unchanged; if the file
    // cannot be examined, the remembered name is dropped and the name is resolved again.
    if (run.table != nullptr && !run.loadedFile.empty()) {
        const auto st = plat::file_status(run.loadedFile.c_str());
        if (!st) {
            run.loadedFile.clear();
        } else if (static_cast<int64_t>(st->size) == run.fileSize && st->modified == run.fileTime) {
            return NO_ERROR;
        }
    }
    std::string path;
    // Once a file has been loaded, its path is reused and calFile is not consulted until a failure
    // or an unexaminable file clears it.
    if (!run.loadedFile.empty()) {
        path = std::string(run.loadedFile.view());
    } else if (const auto resolved = resolve_name(*info)) {
        path = *resolved;
    } else {
        const std::string name(info->calFile.empty() ? std::string_view(kEncZoomDefaultFile) : info->calFile.view());
        append(report, " Cannot access VEGA encoded zoom magnification calibration file \"%s\" \n", name.c_str());
        forget(*info);
        return ERR_VEGA_ENC_ZOOM_CANT_OPEN_CAL_FILE;
    }
    std::vector<ZoomCalPoint> table;
    if (const int32_t err = vega_enc_zoom_read_cal_file(path.c_str(), table, report); err != NO_ERROR) {
        forget(*info);
        return err;
    }
    // The table goes into gl_mem_alloc storage because vega_enc_zoom_free_cal releases it with
    // gl_mem_free.
    auto* copy = static_cast<ZoomCalPoint*>(gl_mem_alloc(table.size() * sizeof(ZoomCalPoint)));
    if (copy == nullptr) {
        forget(*info);
        return ERR_NO_MEM;
    }
    std::memcpy(copy, table.data(), table.size() * sizeof(ZoomCalPoint));
    // forget also clears loadedFile, so it must come before the new name is set; path is its own
    // copy and survives.
    forget(*info);
    run.table = copy;
    run.count = static_cast<int32_t>(table.size());
    gl_msg_print("VEGA encoded zoom calibration data loaded from file %s\n", path.c_str());
    const auto st = plat::file_status(path.c_str());
    run.loadedFile.set(path);
    run.fileSize = st ? static_cast<int64_t>(st->size) : 0;
    run.fileTime = st ? st->modified : 0;
    return NO_ERROR;
}
