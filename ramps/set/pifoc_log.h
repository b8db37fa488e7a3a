// The lines of the PIFOC diagnostic log: "<first> <second> <date>\n" with
// remarks on lines of their own beginning "###".
#pragma once

#include <cstdint>
#include <string>

#include "calibration/system_info.h"

namespace kelm {

// "%8d %7.4f   %1d ": seconds since the first set-up, leakage in uA and
// whether a leakage measurement was attempted.
std::string pifoc_line_first(int64_t seconds, double leakageUa, bool attempted);
// "%4.0f %7.4f %7.4f %7.4f %6.4f": the ramp's sortKey, the scan's first,
// mid and last currents in uA and the gain; all zero without a scan.
std::string pifoc_line_second(double sortKey, double firstUa, double midUa, double lastUa, double gain);
// Local date and time of calendar second `t`: "mm/dd/yy HH:MM:SS".
std::string pifoc_date_text(int64_t t);

// Writes "<first> <second> <date>\n" and `remark` (may be empty) to the
// instrument's log.
int32_t pifoc_log_line(SystemInfo* instrument, const std::string& first, const std::string& second,
                       const std::string& date, const std::string& remark);

}  // namespace kelm
