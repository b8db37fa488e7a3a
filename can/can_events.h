// The CAN event queues. Handlers that the bridge library (or the motion
// wrapper library, while it owns the bus) calls on its own threads append
// received PDOs and emergencies to two input queues; can_process_events,
// run by the device table's polling thread or by a waiting caller, moves
// emergencies to CanEventQueue and decodes PDOs into instrument events in
// InstrumentEventQueue. The application takes the records of the two
// output queues with can_take_can_event and can_take_instrument_event.
//
// Locks: three named automatic-reset events serve as locks,
// "KelmCanEventMutex" (the two output queues; always taken first),
// "KelmPdoQueueMutex" and "KelmEmcyQueueMutex". They are created once and
// kept for the life of the process, because a library thread or the device
// poll may be inside a locked region when the instrument is switched off.
#pragma once

#include <cstdint>

#include "kelm/can/can_event_records.h"

struct SystemInfo;

// Device table entry of the CAN network: type 64 with this handle ("CAN").
inline constexpr intptr_t CAN_EVENT_DEVICE_HANDLE = 0x43414E;

// Creates the three locks that do not exist yet; never recreates one.
// A lock that cannot be created: a message, ERR_UNKNOWN.
int32_t CanCreateSyncObjects();

// On: creates the locks, installs the handlers with CAN_RegisterEvents and
// registers the instrument's PDOs. Off: removes the handlers and
// unregisters the PDOs. A failing library call returns its status mapped.
int32_t can_register_events(SystemInfo* si, int32_t on);

// Registers the COB-IDs the instrument family sends; nothing unless the
// instrument is on CAN. Always 0.
int32_t can_register_pdos(const SystemInfo* si);

// Unregisters the PDOs. The locks are kept (see above).
void can_events_free_resources();

// The handlers given to the bridge library.
// This one fetches `count` PDOs from the library into the PDO queue.
void ReceivePdoHandler(int32_t count, int32_t overrun);
// Queues an emergency: the two words, the emergency block and the last byte.
void ReceiveEmcyHandler(int32_t word1, int32_t word2, const uint8_t* block, uint8_t last);

// The same for the motion wrapper library, with the values as arguments.
// `data` holds eight bytes; `manufacturer` five.
void mc_pdo_pass_through(uint32_t cobId, uint32_t word, const uint8_t* data);
// Queues an emergency from the motion wrapper library.
void mc_emcy_pass_through(int32_t word1, int32_t word2, uint32_t errorCode, uint8_t errorRegister,
                          const uint8_t* manufacturer, uint8_t last);

// Moves every queued emergency to CanEventQueue. The caller holds
// "KelmCanEventMutex" (can_process_events does).
void can_move_emcy_events();
// Decodes every queued PDO into instrument events for `si` (none for a
// null or non-CAN instrument). The caller holds "KelmCanEventMutex".
void can_decode_pdos(const SystemInfo* si);

// Moves and decodes what has arrived; true when CanEventQueue or
// InstrumentEventQueue holds anything. The device table's test of type 64.
bool can_process_events(const SystemInfo* si);

// Takes the oldest record of CanEventQueue / InstrumentEventQueue into
// `out`; false (and `out` untouched) when the queue is empty. Run
// can_process_events (or let the device table run it) to fill them.
bool can_take_can_event(CanEventRecord* out);
// Takes the oldest record of InstrumentEventQueue, as can_take_can_event.
bool can_take_instrument_event(InstrumentEventRecord* out);

// Appends an instrument event with `code` and no PDO (the sleep-mode timer).
void can_push_instrument_event(int32_t code);

// Zoom tracking of the PDO decoding, shared with the start-up and the zoom
// read: the state (idle, moving, settling) and the last position seen.
void can_reset_zoom_tracking();  // idle, no position seen (255)
// The zoom state: CAN_ZOOM_IDLE, CAN_ZOOM_MOVING or CAN_ZOOM_SETTLING.
int32_t can_zoom_state();
// The last zoom position seen (CAN_ZOOM_POSITION_NONE after the reset).
int32_t can_last_zoom_position();
// Sets the last zoom position when none has been seen since the reset.
void can_note_first_zoom_position(int32_t position);

// Installs can_process_events as the device table's test of type 64 (done
// at start-up; safe to repeat).
void can_install_device_test();
