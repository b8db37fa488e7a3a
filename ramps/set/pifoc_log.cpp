// The PIFOC diagnostic log, "<configuration>/ramps/pifoclog.<id>", kept
// within its size limit by u_log_to_file.
#include "ramps/set/pifoc_log.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/log.h"
#include "errors/msg.h"
#include "platform/c_numbers.h"
#include "platform/clock.h"
#include "ramps/set/pifoc.h"
#include "ramps/set/pifoc_state.h"

namespace kelm {
namespace {

// This header is written when qv_log_pifoc_diagnostic gets null text.
constexpr const char* kHeader =
    "#--------------------------------------------------------------------------\n"
    "# Since  Leakage Meas Scan  First    Mid    Last    Gain    Date     Time  \n"
    "# Start  Current      Len  Current Current Current                         \n"
    "# (secs)   (uA)       (um)   (uA)    (uA)    (uA)                          \n"
    "#------- ------- ---- ---- ------- ------- ------- ------ -------- --------\n";

// Log lines have '.' as their decimal point whatever the host's locale.
template <typename... Args>
std::string format(const char* fmt, Args... args) {
    const plat::ScopedCNumbers c_numbers;
    char buffer[160];
    // snprintf cuts output at 159 characters plus the terminating zero; the formats used here stay
    // well below that.
    std::snprintf(buffer, sizeof buffer, fmt, args...);
    return buffer;
}

}  // namespace

std::string pifoc_line_first(int64_t seconds, double leakageUa, bool attempted) {
    // For example, 125 s, −3.5 uA and attempted give "     125 -3.5000   1 ".
    return format("%8" PRId64 " %7.4f   %1d ", seconds, leakageUa, attempted ? 1 : 0);
}

std::string pifoc_line_second(double sortKey, double firstUa, double midUa, double lastUa, double gain) {
    return format("%4.0f %7.4f %7.4f %7.4f %6.4f", sortKey, firstUa, midUa, lastUa, gain);
}

std::string pifoc_date_text(int64_t t) {
    const std::tm tm = plat::local_time(static_cast<std::time_t>(t));
    // tm_mon counts from 0, hence the +1. tm_year counts from 1900, so % 100 gives the year's last
    // two digits.
    return format("%02d/%02d/%02d %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
}

int32_t pifoc_log_line(SystemInfo* si, const std::string& first, const std::string& second, const std::string& date,
                       const std::string& remark) {
    // The remark follows the newline as it is, so a non-empty remark must end with its own
    // newline.
    const std::string text = first + " " + second + " " + date + "\n" + remark;
    return qv_log_pifoc_diagnostic(si, text.c_str());
}

}  // namespace kelm

int32_t qv_log_pifoc_diagnostic(SystemInfo* si, const char* text) {
    // Null instruments and CAN boards are refused before the limit is read.
    if (si == nullptr || si->pifocInfo == nullptr || kelm::pifoc_on_can(si)) return ERR_INVALID_PARAM;
    const int32_t limit = kelm::pifoc_log_limit();
    // A limit of 0 turns logging off. Only the null-text start-up call reports this.
    if (limit == 0) {
        if (text == nullptr) gl_msg_print("Pifoc diagnostic log disabled\n");
        return NO_ERROR;
    }
    const std::string path = kelm::pifoc_file_path("pifoclog", si->pifocInfo->id);
    // u_log_to_file takes 0 for "no limit".
    const int64_t max_size = limit < 0 ? 0 : limit;
    // Null text writes the column header in place of a line.
    const int32_t err = u_log_to_file(path.c_str(), text != nullptr ? text : kelm::kHeader, max_size, max_size / 2);
    if (err != NO_ERROR) {
        gl_msg_print("qv_log_pifoc_diagnostic: u_log_to_file failed: %s\n", err_name(err));
        return err;
    }
    if (text == nullptr) {
        gl_msg_print("Pifoc diagnostic log file is %s\n", path.c_str());
        // Limit 0 returned earlier, so here limit < 1 means a negative limit, which is unlimited.
        if (limit < 1) {
            gl_msg_print("(size unlimited)\n");
        } else {
            gl_msg_print("(size limited to %d bytes)\n", limit);
        }
    }
    return NO_ERROR;
}
