// The FTP family (board type 7): switch-on, switch-off and supply check.
#pragma once

#include <cstdint>

struct SystemInfo;

// Switches an FTP instrument on: the common serial start; PIFOC mode 1 and
// manual light; light 0 %, PIFOC level 0, the supply check, the ramp set,
// the PIFOC set-up and light 100 %; the camera's single mode and the image
// windows; the materials file; on a later switch-on in the process the
// interferometer laser check and reset; the temperature controller; the
// log file. Prints "FTP Instrument on <time>" (first switch-on of the
// process) or "FTP Instrument reset <time>". A failing step prints
// "ftp_inst_on failed: <error>" and returns its error; the board port
// stays open.
int32_t ftp_inst_on(SystemInfo* info);

// Switches an FTP instrument off: sends the current light level again,
// closes the temperature controller's port and the board port and prints
// "FTP Instrument off at <seconds> <time>". Both ports are closed whatever
// the light step gave; its error, else a closing error, is returned.
// ftpInfo is kept for the next switch-on. Another board type gives
// ERR_WRONG_INSTR_BOARD.
int32_t ftp_inst_off(SystemInfo* info);

// The FTP supply check: the common rule by the board's POWER_CHK byte.
int32_t ftp_power_check(SystemInfo* info);

// Whether an FTP instrument was switched on before in this process.
bool ftp_switched_on_before();

namespace kelm {
// Forgets earlier FTP switch-ons, as at the start of a process (tests).
void reset_ftp_switched_on_for_test();
}  // namespace kelm
