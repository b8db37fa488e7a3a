// Switching a CAN instrument on and off: the bridge is found by its MAC
// address, connected, configured and cleared of errors, the instrument
// family started, and the instrument's services (ramps, wave monitor, light,
// events, sleep mode) brought into service; switching off undoes it and
// releases the slot's CAN record.
#pragma once

#include <cstdint>

struct SystemInfo;

/// Switches the CAN instrument of `si` on, step by step; the first failing
/// step ends the sequence with the code it names (ERR_WRONG_INSTR_BOARD off
/// CAN, ERR_HW_FAIL without a CAN record, ERR_CAN_MACADDRESS_ERROR without
/// a MAC address, the bridge search's, ERR_CAN_FINDING_BRIDGE when the
/// bridge does not connect, ERR_CAN_BRIDGE_ERROR for its firmware,
/// configuration and errors, or the error of the family start-up and the
/// services). A failure stops the automatic light control and prints
/// "can_inst_on: <error name>"; the bridge stays connected and the next
/// switch-on copes. Installs the library's upcalls first (once per process).
/// The device table must have been initialised by the application
/// (dev_init_cntrl) for the event device to be added.
int32_t can_inst_on(SystemInfo* si);

/// Switches the CAN instrument of `si` off: focus drive and light to rest,
/// sleep mode and automatic light control stopped, the diffuser disks
/// stopped, the bridge's triggering mode left, the event device removed and
/// the handlers unregistered, the bridge disconnected and the slot's CAN
/// record freed (canInfo is null afterwards: a new switch-on needs the
/// calibration file read again). The steps' results are not examined but
/// for the bridge configuration read of newer firmware, which is returned.
/// ERR_WRONG_INSTR_BOARD off CAN.
int32_t can_inst_off(SystemInfo* si);
