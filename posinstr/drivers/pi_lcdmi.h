// Kind 4: the LCDMI three-channel interferometer board, driven through its
// registers (boardio/rtio.h). The board number is the last character of the
// first PosInstr word; the optional second word names the configuration
// file (lcdmi_config.h). The open board's handle is posInstr.piHandle and
// its configuration record posInstr.lcdmiConfig.
//
// Every operation holds the driver's process-lifetime lock for its whole
// run, so a slot's release (which closes the board and frees the record)
// waits for a read in flight on another thread.
#pragma once

#include <cstdint>

#include "posinstr/pi_driver_ops.h"

struct SystemInfo;

// Opens the board and reads the configuration file. A board open already
// is closed first.
int32_t pi_lcdmi_open(SystemInfo* info);
// Programs the board: command, cleared registers, the channels' control words.
int32_t pi_lcdmi_init(SystemInfo* info);
// Reads the position of `channel` (outside 1 to 3: the primary channel),
// or the mean of the averaged channels, in millimetres; `index` is the
// air's refractive index.
int32_t pi_lcdmi_read_pos(SystemInfo* info, int32_t channel, double index, double* value);
// Closes the board and frees the record; a closed board is success.
int32_t pi_lcdmi_close(SystemInfo* info);

// The control word of a channel's settings.
uint16_t lcdmi_control_word(const struct LcdmiChannel& channel);

// The row of kind 4 (reads channel 0: the primary channel).
const PiDriverOps& pi_lcdmi_ops();
