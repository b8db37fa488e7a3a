// Switching an instrument on and off: one entry point per operation, which
// hands over to the sequence of the instrument's board family (by
// instrBdType, and by systemType on board type 3), and the comparison of the
// record with the identity in the instrument board's EEPROM.
#pragma once

#include <cstdint>

struct SystemInfo;

/// Switches the instrument of `info` on. Installs the library's upcalls
/// first (once per process). Runs the switch-on of the board family; its
/// error is returned unchanged. Then checks the configuration: camera type
/// 0, the camera against the frame grabber and the instrument-board
/// software, the CUSTOM camera's settings sent to the board (its error is
/// returned), and the light type (1 to 5). A refusal prints its reason and
/// gives ERR_SB_INST_CONFIG with `instr.instrOn` clear; the family stays on
/// (`instr.familyOn` set), so sb_inst_off can still switch it off. On
/// success sets `noIntensAvg` where the board and camera need it and
/// `instr.instrOn`.
///
/// `option` goes to the board type 5 sequence only. Board types 0, 2, 4 and
/// unknown ones give ERR_WRONG_INSTR_BOARD; board type 9 switches nothing on.
/// A family this build does not have prints "<family> instrument family
/// not available" and gives ERR_NOT_IMPLEMENTED.
int32_t sb_inst_on(SystemInfo* info, uint8_t option);

/// Switches the instrument off: runs the family's switch-off when the
/// instrument is on or its family's switch-on succeeded, clears both flags
/// whatever the switch-off returns, and returns its result. Does nothing and
/// returns NO_ERROR when neither flag is set.
int32_t sb_inst_off(SystemInfo* info);

/// Runs the supply-voltage check of the family. Each family takes the flags
/// it knows: Wezen and Antares `recover`; Rigel `strict`; Vega (and Lyra)
/// all three; Deneb and FTP none; CAN `recover`, which it ignores.
int32_t sb_inst_power_check(SystemInfo* info, uint8_t largeApCheck, uint8_t strict, uint8_t recover);

/// Re-establishes the link to the instrument board: nothing on board type 9;
/// on CAN a bridge reset, 6000 ms and the CAN switch-on; on any other board
/// type the board port is closed (and removed from the device table) if open,
/// then opened again with ur_initUZ, whose result is returned. Installs the
/// library's upcalls first (once per process).
int32_t sb_inst_reconnect(SystemInfo* info);

/// Reads the identity stored in the instrument board and copies it into the
/// record (`compare` false) or compares it with the record (`compare` true).
/// Board types 8 and 9: nothing, NO_ERROR. Board type 5: the board type
/// only, which is never stored. Serial boards: system, board, camera and
/// light type, serial number and build code, compared in this order up to
/// the first difference, which prints two lines ("Cal file says" naming the
/// record's value first) and gives ERR_SB_INST_CONFIG. Read errors are
/// returned unchanged.
int32_t sb_inst_check_eeprom(SystemInfo* info, bool compare);
