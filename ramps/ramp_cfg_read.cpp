// Reading the ramp configuration file, line by line with diagnostics.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/file.h"
#include "platform/file_owner.h"
#include "ramps/ramp_cfg.h"
#include "util/decimal.h"
#include "util/memhooks.h"

namespace {

// Longest accepted line, not counting its newline. A longer line ends the whole read as a corrupt
// file and discards any entries already accepted.
constexpr int kMaxLineLength = 200;
// Reporting the 21st rejected line stops the read, because the check runs after the count is
// raised. Twenty rejected lines are all reported and still allow success.
constexpr int kMaxErrors = 20;
constexpr int kGrowBy = 5;
// Newline is a delimiter too, so the newline that fgets keeps never forms part of a token.
constexpr const char* kDelimiters = " \t\n";

// Why a line was rejected: a first and an optional second message line.
struct LineError {
    // Printed first, followed by the line number and the line's text when they are known.
    std::string first;
    std::string second;
};

std::string format(const char* fmt, ...) KELM_PRINTF(1, 2);
// Messages longer than 255 characters are cut short by vsnprintf, which always terminates the
// buffer.
std::string format(const char* fmt, ...) {
    char buf[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

// Splits a line into at most twelve tokens.
struct Tokens {
    std::string_view items[12];
    int count = 0;
    // Tokens past the twelfth are never scanned, so anything after them is ignored. A line of only
    // delimiters yields count 0.
    explicit Tokens(std::string_view line) {
        size_t pos = 0;
        while (count < 12) {
            const size_t begin = line.find_first_not_of(kDelimiters, pos);
            if (begin == std::string_view::npos) break;
            size_t end = line.find_first_of(kDelimiters, begin);
            if (end == std::string_view::npos) end = line.size();
            items[count++] = line.substr(begin, end - begin);
            pos = end;
        }
    }
};

// The leading decimal number of a token; false when nothing converts or
// the magnitude is beyond a double (hexadecimal, inf and nan never convert).
bool leading_real(std::string_view token, double& value) {
    return kelm::scan_decimal(token, value) != 0 && std::isfinite(value);
}

// Accepts any text that begins with a base-10 integer and ignores the rest, so "1x" reads as 1. A
// value beyond long is clamped by strtol and then fails the caller's range check.
bool leading_int(std::string_view token, long& value) {
    const std::string text(token);
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str();
}

// Parses one ramp line into `entry`; returns false with `error`
// filled for the first failing field.
bool parse_spec(const Tokens& tokens, rr_ramp_cfg_t& entry, LineError& error) {
    // The 1-based number of the field being read. next() raises it even when the token is missing,
    // so the line "SWLI f 10" reports CameraRate as missing field 4.
    int field = 0;
    auto missing = [&](const char* keyword) {
        error.first = format("Missing %s value (field %d)", keyword, field);
        return false;
    };
    auto next = [&](std::string_view& token) {
        ++field;
        if (field > tokens.count) return false;
        token = tokens.items[field - 1];
        return true;
    };
    // Reads a real field and checks it with `valid`; on failure composes the
    // "Invalid" line and the field's own second line.
    auto real_field = [&](const char* keyword, float& out, auto valid, const std::string& second) {
        std::string_view token;
        if (!next(token)) return missing(keyword);
        double value = 0;
        if (!leading_real(token, value) || !valid(value)) {
            error.first = format("Invalid %s value %g (field %d)", keyword, value, field);
            error.second = second;
            return false;
        }
        out = static_cast<float>(value);
        return true;
    };
    auto int_field = [&](const char* keyword, int32_t& out, long min, long max, const std::string& second) {
        std::string_view token;
        if (!next(token)) return missing(keyword);
        long value = 0;
        if (!leading_int(token, value) || value < min || value > max) {
            error.first = format("Invalid %s value %d (field %d)", keyword, static_cast<int>(value), field);
            error.second = second;
            return false;
        }
        out = static_cast<int32_t>(value);
        return true;
    };

    // 1: RampType. Only the first four characters count.
    std::string_view token;
    if (!next(token)) return missing("RampType");
    // Five zero-filled bytes, so a token shorter than four characters leaves nulls that the
    // comparisons see. "PMI" matches only with the null at head[3], so "PMIX" fails, while "SWLIX"
    // matches SWLI because just four characters are copied.
    char head[5] = {};
    std::memcpy(head, token.data(), std::min<size_t>(token.size(), 4));
    if (std::strncmp(head, "SWLI", 4) == 0) {
        entry.rampType = 0;
    } else if (std::strncmp(head, "PMI", 4) == 0) {
        entry.rampType = 1;
    } else if (std::strncmp(head, "BTW", 3) == 0) {
        entry.rampType = 17;
        if (head[3] != '\0') {
            if (head[3] < '1' || head[3] > '4') {
                error.first = format("Invalid BTW wavelength index (field %d)", field);
                error.second = format("Wavelength index must be an integer in the range [%d,%d]\n", 1, 4);
                return false;
            }
            entry.wavelenSelect = head[3] - '0';
        }
    } else {
        error.first = format("Invalid %s value (field %d)", "RampType", field);
        error.second = format("Allowed %s values are SWLI, PMI, BTW, and BTWX\nwhere X is a wavelength index in the range [%d,%d]\n",
                              "RampType", 1, 4);
        return false;
    }
    const bool pmi = entry.rampType == 1;
    const bool btw = entry.rampType == 17;

    // 2: FileName.
    if (!next(token)) return missing("FileName");
    // A name of exactly 80 characters still fits fileName together with its terminator.
    if (token.size() > RR_CFG_FILE_NAME_MAX) {
        error.first = format("%s is too long (field %d)", "FileName", field);
        error.second = format("The %s may be up to %d characters\n", "FileName", RR_CFG_FILE_NAME_MAX);
        return false;
    }
    std::memcpy(entry.fileName, token.data(), token.size());
    entry.fileName[token.size()] = '\0';

    // Range checks are written so that NaN fails them.
    return real_field("ScanLen", entry.scanLen,
                      [&](double v) { return v >= 0 && v < 1000 && (pmi ? v == 0 : v != 0); },
                      format("For PMI ramps, the %s value must be 0\nFor SWLI or BTW ramps, it must be greater than %g and less than %g (um)\n",
                             "ScanLen", 0.0, 1000.0)) &&
           real_field("CameraRate", entry.cameraRate, [](double v) { return v > 0 && v < 50000; },
                      format("The %s value must be greater than 0 and less than %g (Hz)\n", "CameraRate", 50000.0)) &&
           int_field("CameraInterlace", entry.cameraInterlace, 0, 1,
                     format("The %s value must be 0 or 1\n", "CameraInterlace")) &&
           int_field("GrabSkip", entry.grabSkip, 0, 99,
                     format("The %s value must be greater than or equal to %d and less than %d\n", "GrabSkip", 0, 100)) &&
           real_field("FringesPerFrame", entry.fringesPerFrame, [](double v) { return v > 0 && v < 10; },
                      format("The %s value must be greater than %g and less than %g\n", "FringesPerFrame", 0.0, 10.0)) &&
           real_field("RampSlope", entry.rampSlope,
                      [&](double v) { return v >= 0 && v < 4000 && (pmi || v != 0); },
                      format("For PMI ramps, the %s value may be 0\nFor SWLI or BTW ramps, it must be greater than %g and less than %g (nm/frm)\n",
                             "RampSlope", 0.0, 4000.0)) &&
           real_field("ObjMag", entry.objMag, [&](double v) { return v >= 0 && v < 1000 && (!btw || v != 0); },
                      format("For PMI or SWLI ramps, the %s value may be 0\nFor BTW ramps, it must be greater than %g and less than %g\n",
                             "ObjMag", 0.0, 1000.0)) &&
           real_field("ScanCal", entry.scanCal, [&](double v) { return pmi ? v == 0 : (v > 0.5 && v < 1.5); },
                      format("For PMI ramps, the %s value must be 0\nFor SWLI or BTW ramps, it must be greater than %g and less than %g\n",
                             "ScanCal", 0.5, 1.5)) &&
           [&] {
               // 11: Hide, optional; a trailing comment counts as absent.
               if (tokens.count <= field) return true;
               // After ScanCal, field is 10, so items[field] is the eleventh token. It is looked
               // at here without being consumed, so that a comment can be skipped.
               const std::string_view hide = tokens.items[field];
               // A token beginning with '#' makes the rest of the line a comment, and hide keeps
               // the zero from the caller's entry.
               if (hide.starts_with('\n') || hide.starts_with('#')) return true;
               // Anything after the Hide value is ignored.
               return int_field("Hide", entry.hide, 0, 1, format("The %s value must be blank, 0 or 1\n", "Hide"));
           }();
}

// The entry array, grown five entries at a time through the allocator
// hooks.
struct EntryArray {
    // The buffer belongs to this object until release(), and the destructor frees whatever is
    // still held, so the entries of a failed read are freed.
    rr_ramp_cfg_t* data = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    ~EntryArray() { gl_mem_free(data); }
    bool append(const rr_ramp_cfg_t& entry) {
        // Capacity grows in steps of kGrowBy: 0, 5, 10 and so on. A failed realloc leaves data and
        // its entries untouched for the destructor.
        if (count == capacity) {
            auto* grown = static_cast<rr_ramp_cfg_t*>(
                gl_mem_realloc(data, sizeof(rr_ramp_cfg_t) * static_cast<size_t>(capacity + kGrowBy)));
            if (grown == nullptr) return false;
            // The new slots are zeroed, so slots beyond count hold zeros rather than leftover
            // memory.
            std::memset(grown + capacity, 0, sizeof(rr_ramp_cfg_t) * kGrowBy);
            data = grown;
            capacity += kGrowBy;
        }
        data[count++] = entry;
        return true;
    }
    // Hands the buffer to the caller, who frees it with gl_mem_free. count is left as it is for
    // the caller to read.
    rr_ramp_cfg_t* release() {
        rr_ramp_cfg_t* out = data;
        data = nullptr;
        return out;
    }
};

}  // namespace

const char* const rr_ramp_cfg_format_text =
    "#\n"
    "# RT  = RampType: PMI, SWLI, BTW, or BTWX where X is a filter number\n"
    "# FN  = FileName: name of ramp data file or \"+\" if derived from previous\n"
    "# SL  = ScanLen: scan length in microns for SWLI or BTW ramps\n"
    "# CR  = CameraRate: frame rate in Hz\n"
    "# CI  = CameraInterlace: 1 if interlaced fields, otherwise 0\n"
    "# GS  = GrabSkip: (GrabSkip+1 specifies camera frame sampling)\n"
    "# FPF = FringesPerFrame: normal 0.125 or 0.25, subnyquist 0.75 or 1.25\n"
    "# RS  = RampSlope: nm/frm for SWLI or BTW ramps\n"
    "# OM  = ObjMag: nominal objective magnification, required for BTW ramps\n"
    "# SC  = ScanCal: factor near 1.0 to calibrate SWLI or BTW ramps\n"
    "# H   = Optional hide flag: 0 is normal, 1 to hide ramp from user\n"
    "#\n"
    "# RT    FN                     SL    CR   CI GS  FPF    RS       OM   SC      H";

const char* const rr_ramp_cfg_sample_line =
    " SWLI d10s81c25.b12345      010.20 025.00 00 00 0.250 081.0000 000.00 1.00000 0";

int32_t rr_read_ramp_cfg_file(const char* path, rr_ramp_cfg_t** entries, int32_t* count) {
    // *entries must be null, so a caller's earlier array is never overwritten. *count is zeroed
    // before anything can fail.
    if (entries == nullptr || *entries != nullptr || count == nullptr) return ERR_INVALID_PARAM;
    *count = 0;
    plat::FileOwner file(plat::open_regular_file(path, "r"));
    if (!file) {
        gl_msg_print("Cannot open ramp config file \"%s\"\n", path);
        return ERR_CANT_OPEN_FILE;
    }

    EntryArray array;
    int32_t result = NO_ERROR;
    int errors = 0;
    int line_number = 0;
    int spec_lines = 0;
    char line[512];
    // Reports one rejected line in the file's error style.
    auto report = [&](const LineError& error, int number, const char* text) {
        // The file heading is printed only once, before the first rejected line.
        if (++errors == 1) gl_msg_print("Error reading ramp config file \"%s\"\n", path);
        gl_msg_print("%s", error.first.c_str());
        if (number > 0 && text != nullptr && text[0] != '\0') {
            const size_t len = std::strlen(text);
            // Echoes the offending line, adding a newline when the last line of the file had none.
            gl_msg_print(" in line %d:\n  %s%s", number, text, text[len - 1] == '\n' ? "" : "\n");
        } else if (number > 0) {
            gl_msg_print(" in line %d\n", number);
        } else {
            gl_msg_print("\n");
        }
        if (!error.second.empty()) gl_msg_print("%s", error.second.c_str());
    };

    // fgets keeps at most 511 characters. A longer line arrives in pieces, but its first piece
    // already exceeds kMaxLineLength and stops the read.
    while (std::fgets(line, sizeof line, file.get()) != nullptr) {
        ++line_number;
        size_t length = std::strlen(line);
        if (length > 0 && line[length - 1] == '\n') --length;
        if (length > kMaxLineLength) {
            report({format("Line longer than %d characters", kMaxLineLength), {}}, line_number, nullptr);
            result = ERR_CORRUPT_RAMP_CFG_FILE;
            break;
        }
        const Tokens tokens{std::string_view(line)};
        // Blank lines and lines whose first token starts with '#' are neither parsed nor counted
        // as ramp specs.
        if (tokens.count == 0 || tokens.items[0].starts_with('#')) continue;
        ++spec_lines;
        // Zero-initialised, so fields the line may leave unset (wavelenSelect, hide) default to 0.
        rr_ramp_cfg_t entry{};
        LineError error;
        if (parse_spec(tokens, entry, error)) {
            if (!array.append(entry)) {
                // Line number 0 makes report print only the message, with no line reference.
                report({"Out of memory", {}}, 0, nullptr);
                result = ERR_NO_MEM;
                break;
            }
            continue;
        }
        // A rejected line is reported and skipped, and reading goes on, so every bad line up to
        // the limit is listed.
        report(error, line_number, line);
        if (errors > kMaxErrors) {
            gl_msg_print("Too many errors reading ramp config file \"%s\"\n", path);
            result = ERR_CORRUPT_RAMP_CFG_FILE;
            break;
        }
    }

    // Even with no read error, a file without a single accepted line fails. The format text and
    // sample line are shown to help the user correct it.
    if (array.count == 0) {
        gl_msg_print("No acceptable ramp specs in ramp config file \"%s\"\n", path);
        gl_msg_print("Format description and sample:\n%s\n%s\n", rr_ramp_cfg_format_text, rr_ramp_cfg_sample_line);
        if (result == NO_ERROR) result = ERR_CORRUPT_RAMP_CFG_FILE;
    } else if (array.count < spec_lines) {
        // Accepting only some lines is still success. For example, 3 of 4 specs accepted prints
        // this note and returns the 3 entries.
        gl_msg_print("Accepted %d of %d ramp specs in ramp config file \"%s\"\n", array.count, spec_lines, path);
    }
    // Any error, including stopping after too many rejected lines, hands nothing over. The array's
    // destructor frees the entries read so far.
    if (result != NO_ERROR) return result;
    *count = array.count;
    *entries = array.release();
    return NO_ERROR;
}
