// The CAN bridge simulator's own control exports, beside the common ones of
// sim/shlib/sim_control.h (reset, preset, inject a status fault, call log).
// Tests load "KelmCANopen.dll" through the platform's dynamic loading and
// look these up.
//
// Common presets (kelm_sim_preset): "bridges_reported" N makes
// CAN_EnumerateBridges report N entries whatever it filled (a misbehaving
// library; -1 switches it off); "bridgeK.listed_from" N lists bridge K
// (its index) from the N-th enumeration after the reset on, as a bridge
// still starting is missing from the earlier lists. Faults (kelm_sim_inject_fault): the value
// is the status the export returns; a failing CAN_GetPDO loses the PDO it
// would have delivered.
#pragma once

#include <stdint.h>

#include "can/kelm_canopen.h"
#include "platform/vendor_api.h"

KELM_VENDOR_BEGIN

// Adds a bridge; returns its index. Its configuration starts as (127, 1000)
// and its firmware as given.
KELM_VENDOR_VISIBLE int32_t kelm_sim_can_add_bridge(const uint8_t* ip, const uint8_t* mac, uint8_t fwMajor,
                                                    uint8_t fwMinor);
// Presets a bridge's active configuration.
KELM_VENDOR_VISIBLE int32_t kelm_sim_can_set_bridge_config(int32_t bridge, uint8_t nodeId, uint32_t bitRate);
// A pending bridge error that the next `resets` CAN_ResetBridge calls clear
// (-1: never cleared).
KELM_VENDOR_VISIBLE int32_t kelm_sim_can_set_bridge_error(int32_t bridge, uint32_t error, int32_t resets);
// A bridge's configuration as the bridge holds it (after a connect applied
// a pending change): 0 and the values, or -1.
KELM_VENDOR_VISIBLE int32_t kelm_sim_can_bridge_config(int32_t bridge, uint8_t* nodeId, uint32_t* bitRate);
// The connected bridge's index, or -1.
KELM_VENDOR_VISIBLE int32_t kelm_sim_can_connected_bridge(void);

// Adds or changes node `nodeId`: `present` in the enumeration, `found` by
// CAN_FindNode, operational after `operationalAfter` state polls (0: at
// once, -1: never).
KELM_VENDOR_VISIBLE int32_t kelm_sim_can_set_node(uint8_t nodeId, int32_t present, int32_t found,
                                                  int32_t operationalAfter);
// Gives node `nodeId` (present, found, operational at once unless set
// otherwise before) the objects and behaviour of a model: "bridge" (127),
// "led" (61), "pzt" (62, 52), "brushmotor" (63), "motor" (64, 66, 68, 70),
// "wand" (72, 73), "dmi" (48), "amplifier" (16, 18, 20, 22, 24: the
// servo amplifiers of closed-loop axes) or "stepnet" (any node: the drive
// of the CAN position readouts, can_sim_stepnet.cpp). Model parameters are presets
// "nodeNN.key" (see can_sim_nodes.cpp and can_sim_amplifier.cpp). Returns
// 0, or -1 for an unknown model.
KELM_VENDOR_VISIBLE int32_t kelm_sim_can_add_model(uint8_t nodeId, const char* model);
// Adds every node an instrument of `systemType` has, each with its model
// (the bridge node always; LED and brush motor, plus the triple PZT for 29
// and 35; the PZT nodes, wands, diffuser disks, ring/spot and focus & ND
// wheel for the Vega types, with the auxiliary motor for 26). Returns 0,
// or -1 for a type that is not a CAN family.
KELM_VENDOR_VISIBLE int32_t kelm_sim_can_add_family(int32_t systemType);
// Creates or overwrites an object of a node's dictionary (little-endian
// bytes, any length).
KELM_VENDOR_VISIBLE int32_t kelm_sim_can_set_object(uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                                    const uint8_t* data, uint32_t size);
// Copies an object's bytes (at most `size`); returns its length, or -1 when
// the node or object does not exist.
KELM_VENDOR_VISIBLE int32_t kelm_sim_can_get_object(uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                                    uint8_t* data, uint32_t size);

// Queues PDOs for delivery: those whose COB-ID is registered go to the
// library's buffer and one PDO-handler call announces them with `overrun`;
// the others are dropped. Returns the number announced. With `count` 0 the
// handler is still called (count 0, the overrun flag).
KELM_VENDOR_VISIBLE int32_t kelm_sim_can_inject_pdos(const CAN_PdoRecord* pdos, uint32_t count, int32_t overrun);
// Queues one emergency for the EMCY handler.
KELM_VENDOR_VISIBLE int32_t kelm_sim_can_inject_emcy(int32_t word1, int32_t word2, const uint8_t* block, uint8_t last);
// Waits until every queued delivery has been made and no handler runs.
KELM_VENDOR_VISIBLE void kelm_sim_can_wait_idle(void);
// Non-zero: deliveries are made inline, on the thread that injects them,
// before kelm_sim_can_inject_pdos and _emcy return (never under the
// simulator's lock), instead of on the simulator's own thread; for tests
// on the shared virtual clock. A reset switches it off.
KELM_VENDOR_VISIBLE void kelm_sim_can_inline_delivery(int32_t on);

// After `skip` further calls of `exportName` succeed, the next `count` fail
// with `status`. Returns 0, or -1 for an unknown export.
KELM_VENDOR_VISIBLE int32_t kelm_sim_can_fail_later(const char* exportName, uint32_t skip, int32_t status,
                                                    uint32_t count);
// The next `count` transfers of CAN_SDORead or CAN_SDOWrite are answered by
// the node with SDO abort `abortCode` (call status 1, result 0).
KELM_VENDOR_VISIBLE int32_t kelm_sim_can_inject_sdo_abort(const char* exportName, uint32_t abortCode,
                                                          uint32_t count);
// As kelm_sim_can_inject_sdo_abort, after `skip` further transfers of that
// export are answered normally.
KELM_VENDOR_VISIBLE int32_t kelm_sim_can_sdo_abort_later(const char* exportName, uint32_t skip, uint32_t abortCode,
                                                        uint32_t count);

// Holds the ND wheel's moves: from now on a level write reports the wheel
// moving and keeps its stopped report back until
// kelm_sim_can_release_ndw_stops, so a test can act while the library
// waits for the wheel. The count of kept reports starts at 0. A reset ends
// the hold and drops what it kept.
KELM_VENDOR_VISIBLE void kelm_sim_can_hold_ndw_stops(void);
// Ends the hold and sends the kept stopped reports as one PDO delivery
// (inline, on this thread, when inline delivery is on). Returns the number
// announced.
KELM_VENDOR_VISIBLE int32_t kelm_sim_can_release_ndw_stops(void);
// Waits until `count` stopped reports have been kept since the hold began;
// returns how many have.
KELM_VENDOR_VISIBLE int32_t kelm_sim_can_wait_held_ndw_stops(int32_t count);

// The SDO writes handed to a node since the load or the last reset (the
// node's own aborts included, injected ones not), each counted once the
// object holds what was written. A test reads the count, looks at
// the objects, and waits for one more write while what it waits for has
// not come: the next write wakes it, however long the library takes.
KELM_VENDOR_VISIBLE int32_t kelm_sim_can_sdo_writes(void);
// Waits until the count reaches `count`; returns it.
KELM_VENDOR_VISIBLE int32_t kelm_sim_can_wait_sdo_writes(int32_t count);

// The registered COB-IDs in registration order (at most `capacity`);
// returns how many there are.
KELM_VENDOR_VISIBLE int32_t kelm_sim_can_registered_pdos(uint32_t* cobIds, int32_t capacity);
// Bit 0: a PDO handler is installed; bit 1: an EMCY handler.
KELM_VENDOR_VISIBLE int32_t kelm_sim_can_handlers(void);

KELM_VENDOR_END
