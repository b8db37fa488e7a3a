// The PIFOC information file: comment lines ("#") and blank lines, then one
// data line "<effTime> <updateTime> [<leakage>]".
#include "ramps/set/pifoc_info_file.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/file.h"
#include "platform/file_owner.h"
#include "ramps/set/pifoc.h"
#include "util/write_replacing.h"

namespace kelm {
namespace {

// fgets stores at most sizeof buffer − 1 characters and then a terminating zero.
constexpr int kLineBytes = 512;  // 511 characters and the terminating zero
constexpr const char* kBlanks = " \t\r\n";
// These are the same limits, in uA, that the leakage measurement checks.
constexpr double kLeakageMinUa = -14.0;
constexpr double kLeakageMaxUa = 0.0;

// The next blank-separated token of `line` from `pos`; empty at the end.
std::string_view next_token(std::string_view line, size_t& pos) {
    // For example, "12 34" gives "12" with pos 2, then "34" with pos 5, then an empty token. The
    // empty token is what tells parse_data_line that no third value exists.
    const size_t begin = line.find_first_not_of(kBlanks, pos);
    if (begin == std::string_view::npos) {
        pos = line.size();
        return {};
    }
    size_t end = line.find_first_of(kBlanks, begin);
    if (end == std::string_view::npos) end = line.size();
    pos = end;
    return line.substr(begin, end - begin);
}

// A whole token as a decimal integer of T (an optional sign, digits);
// false for anything else or a value beyond T.
template <typename T>
bool whole_integer(std::string_view token, T& value) {
    // std::from_chars does not accept a leading '+', so the '+' is removed here; a lone "+" is
    // then empty and rejected.
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    if (token.empty()) return false;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    // The end check rejects tokens such as "12abc", where from_chars stops at 'a'. A value beyond
    // T gives result_out_of_range and is also rejected.
    return ec == std::errc{} && end == token.data() + token.size();
}

// Parses a data line; false when it is not one of two or three numbers.
bool parse_data_line(std::string_view line, PifocFileValues& v) {
    size_t pos = 0;
    if (!whole_integer(next_token(line, pos), v.effTime)) return false;
    if (!whole_integer(next_token(line, pos), v.updateTime)) return false;
    const std::string_view third = next_token(line, pos);
    // A missing third value leaves the leakage at 0, so "100 200" reads as leakage 0.
    v.leakage = 0;
    return third.empty() || whole_integer(third, v.leakage);
}

bool is_skipped(std::string_view line) {
    // front() is reached only when the line has a non-blank character, so it is never empty there.
    // Only a '#' in the first column marks a comment: "  # x" is not skipped and fails the parse.
    return line.find_first_not_of(kBlanks) == std::string_view::npos || line.front() == '#';
}

}  // namespace

int32_t pifoc_read_info_file(const char* path, int64_t now, PifocFileValues* out) {
    plat::FileOwner file(plat::open_regular_file(path, "r"));
    if (!file) {
        gl_msg_print("Cannot open pifoc info file %s\n", path);
        return ERR_CANT_OPEN_FILE;
    }
    char buffer[kLineBytes];
    int32_t number = 0;
    // Only the first data line is used, because each path inside the loop returns. number counts
    // skipped lines too, so the reported line number matches the file.
    while (std::fgets(buffer, sizeof buffer, file.get()) != nullptr) {
        ++number;
        const std::string_view line(buffer, std::strlen(buffer));
        if (is_skipped(line)) continue;
        PifocFileValues v;
        if (!parse_data_line(line, v)) {
            gl_msg_print("qv_load_pifoc_info: error in file %s\n", path);
            // Trailing CR and LF are cut off so that the printed line ends where the text does.
            const std::string_view text = line.substr(0, line.find_last_not_of("\r\n") + 1);
            gl_msg_print("Line %d:\n%.*s\n", number, static_cast<int>(text.size()), text.data());
            return ERR_CANT_READ_FILE;
        }
        const double ua = v.leakage * QV_PIFOC_UA_PER_COUNT;
        gl_msg_print("Pifoc info file is %s\n", path);
        gl_msg_print("te = %" PRId64 "  t1 = %" PRId64 "  leakage = %d (%g uA)\n", v.effTime, v.updateTime,
                     v.leakage, ua);
        // For example, te = 100 with t1 = 50 fails because t1 < te. A t1 later than `now` fails
        // too, so a file stamped in the future is refused.
        if (v.effTime < 1 || v.updateTime < 0 || v.updateTime < v.effTime || v.updateTime > now) {
            gl_msg_print("qv_load_pifoc_info: unreasonable te or t1 value\n");
            gl_msg_print("te  = %" PRId64 "\n", v.effTime);
            gl_msg_print("t1  = %" PRId64 "\n", v.updateTime);
            gl_msg_print("now = %" PRId64 "\n", now);
            return ERR_PARAM_OUT_OF_RANGE;
        }
        // The range is checked on the value in uA, after leakage counts are scaled by
        // QV_PIFOC_UA_PER_COUNT.
        if (ua < kLeakageMinUa || ua > kLeakageMaxUa) {
            gl_msg_print("qv_load_pifoc_info: leakage = %g uA is out of range [%g,%g]\n", ua, kLeakageMinUa,
                         kLeakageMaxUa);
            return ERR_PARAM_OUT_OF_RANGE;
        }
        *out = v;
        return NO_ERROR;
    }
    // This is reached when the file holds no data line: it is empty, or it has only comments and
    // blanks.
    gl_msg_print("qv_load_pifoc_info: empty file %s\n", path);
    return ERR_CANT_READ_FILE;
}

int32_t pifoc_write_info_file(const char* path, const PifocFileValues& v) {
    // Only the data line is written, with no comments, so pifoc_read_info_file finds it as the
    // first data line.
    const int32_t err = write_replacing(path, plat::FileReplacement::Mode::Text, ERR_CANT_CREATE_FILE, [&](FILE* f) {
        std::fprintf(f, "%" PRId64 " %" PRId64 " %d\n", v.effTime, v.updateTime, v.leakage);
        return NO_ERROR;
    });
    if (err != NO_ERROR) gl_msg_print("qv_save_pifoc_info: cannot create %s\n", path);
    return err;
}

}  // namespace kelm
