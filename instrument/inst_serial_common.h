// What the switch-on and switch-off sequences of the serial board families
// share: the common start, the board port's close, the supply check by the
// board's error byte, and the time-stamped "Instrument on"/"Instrument off"
// line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "instrument/inst_ramp_set.h"

struct SystemInfo;

// Closes an open board port, opens it again (ur_initUZ) and drains it;
// the board's error byte (uz_syserr) through uz_board_error (reported);
// the EEPROM identity compared with the record (sb_inst_check_eeprom);
// the board software version into instrBdVersion. The first error ends it.
int32_t inst_serial_start(SystemInfo* info);

// Closes the board port if it is open (ur_closeUZ, which refuses a closed
// one); what a switch-off or a failed switch-on does, whatever the close
// gives.
void inst_close_board(SystemInfo* info);

// Whether a board error is a PZT stack or ground fault, the faults a
// switched-on PZT supply may recover from.
bool inst_is_pzt_fault(int32_t err);

// What a switch-on step gives: an error, and whether it ends the switch-on
// quietly (no failure line, the board port as it is), as a +200 V supply
// out of range does.
struct InstStep {
    int32_t err = 0;
    bool quiet = false;
};

// The three supplies whose ADC the board can read.
enum class InstSupply : uint8_t { p12, p15, n15 };

// The POWER_CHK error bytes that name one supply, and the raw ADC range it
// must read.
struct InstSupplyRange {
    InstSupply supply;
    uint8_t firstByte;
    uint8_t lastByte;
    int32_t low;
    int32_t high;
};

// The supply table of board type 1, 3, 6 or 7 (empty for any other).
std::span<const InstSupplyRange> inst_supply_ranges(int32_t board);

// POWER_CHK: byte 0 gives NO_ERROR. Any other byte gives its uz_board_error
// result (reported); when the byte names a supply of the board's table, its
// ADC is read and, if the read succeeds, "+12V PS test value %d out of
// range [%d,%d]" (or +15V, -15V) is printed. A failing exchange is returned.
int32_t inst_supply_check(SystemInfo* info);

// The 24 characters of "Wed Jan 02 02:03:55 1980" for calendar seconds
// `seconds` in local time: English names, day zero-padded.
inline constexpr std::size_t kInstCalendarTextSize = 32;
void inst_calendar_text(int64_t seconds, char (&text)[kInstCalendarTextSize]);

// Prints "<what> at <seconds> <calendar text>\n" for the clock's current
// time ("Instrument on", "Instrument off").
void inst_print_time_line(const char* what);
