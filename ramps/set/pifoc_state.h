// What the PIFOC operations share across instruments for the life of the
// process: the set-up times, the log line waiting for its compensation
// gain, the conditioning and deglitching switches and the log size limit,
// all behind one lock that lives as long as the process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "calibration/system_info.h"

namespace kelm {

// A log line's parts made when the leakage is measured.
struct PifocPendingLine {
    std::string first;  // "%8d %7.4f   %1d "
    std::string date;   // "mm/dd/yy HH:MM:SS"
};

// Notes a set-up at clock second `now` (the first one is kept too).
void pifoc_note_setup(double now);
// Clock seconds of the first and the latest set-up; 0 before any.
double pifoc_first_setup();
double pifoc_latest_setup();

void pifoc_set_pending(PifocPendingLine line);
// The pending line, taken away; none when nothing waits.
std::optional<PifocPendingLine> pifoc_take_pending();

bool pifoc_cook_enabled();
bool pifoc_deglitch_enabled();
int32_t pifoc_log_limit();

// Back to the start of a process: no set-up, nothing pending, switches on,
// limit 1000000.
void reset_pifoc_globals_for_test();

// The clock's monotonic time in seconds (levelTime, set-up times).
double pifoc_clock_seconds();
// The calendar time in seconds.
int64_t pifoc_now();

// Waits until 0.131 s have passed since the last level change.
void pifoc_settle(const SystemInfo* instrument);

// Whether the instrument is on the CAN network (refused by every operation).
bool pifoc_on_can(const SystemInfo* instrument);
// The refusal of the board operations: ERR_WRONG_INSTR_BOARD on CAN,
// ERR_INVALID_PARAM without an instrument or pifocInfo, else NO_ERROR.
int32_t pifoc_board_refusal(const SystemInfo* instrument);

// "<configuration>/ramps/<name>.<id>", or "./<name>.<id>" without a
// configuration directory.
std::string pifoc_file_path(const char* name, int32_t id);

}  // namespace kelm
