// Kind 7: the US Digital encoder interface through its library
// "SEIDrv32.DLL" (posinstr/seidrv_api.h). The library is bound once per
// process and stays loaded (a read on another thread may be inside it); a
// process-wide flag says whether its functions are bound. The device
// number is the last character of the first PosInstr word; posInstr.piHandle
// is 1 while the interface is open.
#pragma once

#include <cstdint>

#include "posinstr/pi_driver_ops.h"

struct SystemInfo;

// Binds the library when not bound and initialises the interface in mode 44,
// or with `flag` 1 in mode 4 after a reset of an interface that reports
// itself initialised. On any failure after the binding the library's
// close is called.
int32_t pi_usded2_open(SystemInfo* info, uint8_t flag);
// The first channel's position (mm); `*value` stays +∞ on failure.
int32_t pi_usded2_pos(SystemInfo* info, double* value);
// Resets the interface.
int32_t pi_usded2_reset();
// Makes the current position the origin.
int32_t pi_usded2_zero(SystemInfo* info);
// Closes the interface (the library's close) and marks the slot closed.
int32_t pi_usded2_close(SystemInfo* info);
// Clears the bound flag: every later call but an open gives
// ERR_USDED2_LIB_NOT_LOADED. The library and its table stay (a call on
// another thread may be inside it); a later open binds again without
// loading it anew.
int32_t pi_usded2_unbind();

// The row of kind 7.
const PiDriverOps& pi_usded2_ops();
