// The time-stamped line of a switch-on or switch-off: the seconds as a
// 64-bit number (right beyond 2038) and their calendar text, with names of
// its own so that no locale changes them.
#include <cstdio>
#include <ctime>

#include "errors/msg.h"
#include "instrument/inst_serial_common.h"
#include "platform/clock.h"

namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

const char* name_of(std::span<const char* const> names, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < names.size() ? names[static_cast<std::size_t>(index)] : "???";
}

}  // namespace

void inst_calendar_text(int64_t seconds, char (&text)[kInstCalendarTextSize]) {
    const std::tm t = plat::local_time(static_cast<std::time_t>(seconds));
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d", name_of(kDays, t.tm_wday),
                  name_of(kMonths, t.tm_mon), t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900);
}

void inst_print_time_line(const char* what) {
    const auto now = static_cast<int64_t>(plat::clock().wall_time());
    char text[kInstCalendarTextSize];
    inst_calendar_text(now, text);
    gl_msg_print("%s at %lld %s\n", what, static_cast<long long>(now), text);
}
