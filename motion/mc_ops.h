// The table of backend operations: 54 numbered slots through which the
// motion layer drives whichever controller is selected. Selecting a backend
// fills the table with its functions; without one every slot holds its
// reset entry (ERR_MC_NOT_AVAIL unless stated in mc_ops_reset.cpp).
//
// Axis arguments: 0..7 an axis, MC_ALL_AXES (8) every axis, MC_CONTROLLER
// (9) the controller itself where a slot says so. The table is filled and
// reset on the thread that sets the controller up or closes it; commands
// run on one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

struct McInfo;
struct SystemInfo;

// Kinds of get_event.
inline constexpr int32_t MC_EVENT_POS_REPORT = 1;
inline constexpr int32_t MC_EVENT_FKEY = 2;   // a function key
inline constexpr int32_t MC_EVENT_RESET = 3;  // a reset
inline constexpr int32_t MC_EVENT_ESTOP = 5;  // an emergency stop

// Codes of queue_joystick.
inline constexpr int32_t MC_JOY_QUEUE_ON = 0;
inline constexpr int32_t MC_JOY_QUEUE_OFF = 1;      // queue: joystick off
inline constexpr int32_t MC_JOY_QUEUE_EXECUTE = 2;  // execute the queue
inline constexpr int32_t MC_JOY_QUEUE_CLEAR = 3;    // clear the queue

// The controller's error code for the kill switch.
inline constexpr int32_t MC_ERR_KILL_SWITCH = 21;

// Numbered slots of the table.
inline constexpr int32_t MC_OPS_SLOTS = 54;

// The backend operations, slot by slot (the number after each).
struct McOps {
    int32_t (*get_axis_config)(McInfo* info, int32_t axis);                                    // 1
    int32_t (*set_accel)(McInfo* info, int32_t axis, int32_t value);                           // 2
    int32_t (*set_velocity)(McInfo* info, int32_t axis, int32_t value);                        // 3
    int32_t (*set_ss_vel)(McInfo* info, int32_t axis, int32_t value);                          // 4
    int32_t (*set_mode)(McInfo* info, int32_t axis, int32_t mode);                             // 5
    int32_t (*enable_fkey)(McInfo* info);                                                      // 6
    int32_t (*disable_fkey)(McInfo* info);                                                     // 7
    int32_t (*enable_joy)(McInfo* info, int32_t axis);                                         // 8
    int32_t (*disable_joy)(McInfo* info, int32_t axis);                                        // 9
    int32_t (*enable_pos_report)(McInfo* info);                                                // 10
    int32_t (*disable_pos_report)(McInfo* info);                                               // 11
    int32_t (*move)(McInfo* info, int32_t axis, float value);                                  // 12
    void* unused13;                                                                            // 13: never filled
    int32_t (*stop)(McInfo* info, int32_t axis);                                               // 14
    // status/error: one value for an axis or the controller, eight for MC_ALL_AXES.
    int32_t (*get_status)(McInfo* info, int32_t axis, int32_t* status);                        // 15
    int32_t (*get_error)(McInfo* info, int32_t axis, int32_t* error);                          // 16
    // counts: one value for an axis, eight for MC_ALL_AXES.
    int32_t (*get_ipos)(McInfo* info, int32_t axis, int32_t* counts);                          // 17
    int32_t (*get_revision)(McInfo* info, uint16_t* major, uint16_t* minor);                   // 18
    int32_t (*fkey_label)(McInfo* info, const char* text);                                     // 19
    int32_t (*z_home)(McInfo* info, int32_t option);                                           // 20
    int32_t (*find_home)(McInfo* info, int32_t axis);                                          // 21
    int32_t (*get_event)(McInfo* info, int32_t* kind, int32_t* key);                           // 22
    int32_t (*drain_events)(McInfo* info);                                                     // 23
    // name: at least MC_CONFIG_NAME_SIZE characters.
    int32_t (*get_config)(McInfo* info, char* name, uint16_t* major, uint16_t* minor);         // 24
    int32_t (*home_state)(McInfo* info, int32_t axis, uint8_t* found);                         // 25
    int32_t (*axis_pos_report)(McInfo* info, int32_t axis, int32_t on);                        // 26
    int32_t (*get_kind)(McInfo* info);                                                         // 27
    int32_t (*vect_motion)(McInfo* info, int32_t on);                                          // 28
    int32_t (*get_vect_motion)(McInfo* info, int32_t* on);                                     // 29
    int32_t (*queue_joystick)(McInfo* info, int32_t axis, int32_t code);                       // 30
    int32_t (*delay_motion)(McInfo* info, int32_t hold);                                       // 31
    int32_t (*get_delay_motion)(McInfo* info, int32_t* hold);                                  // 32
    int32_t (*home_multiple_axes)(McInfo* info, const int32_t* axes, int32_t count, int32_t flag);  // 33
    int32_t (*cancel_delayed_motion)(McInfo* info);                                            // 34
    int32_t (*clamp_stage)(McInfo* info, int32_t axis);                                        // 35
    int32_t (*unclamp_stage)(McInfo* info, int32_t axis);                                      // 36
    int32_t (*enable_auto_clamp)(McInfo* info);                                                // 37
    int32_t (*disable_auto_clamp)(McInfo* info);                                               // 38
    int32_t (*enable_auto_focus)(McInfo* info);                                                // 39
    int32_t (*disable_auto_focus)(McInfo* info);                                               // 40
    int32_t (*auto_focus_zero_set)(McInfo* info);                                              // 41
    int32_t (*auto_focus_zero_clear)(McInfo* info);                                            // 42
    int32_t (*is_auto_focus_enabled)(McInfo* info, int32_t* on);                               // 43
    int32_t (*is_auto_focus_zero_set)(McInfo* info, int32_t* set);                             // 44
    int32_t (*is_stage_clamped)(McInfo* info, int32_t axis, int32_t* clamped);                 // 45
    int32_t (*get_axis_count)(McInfo* info);                                                   // 46
    int32_t (*get_supports_external_closed_loop)(McInfo* info, int32_t axis, uint8_t* flag);   // 47
    int32_t (*get_external_closed_loop_enabled)(McInfo* info, int32_t axis, uint8_t* flag);    // 48
    int32_t (*set_external_closed_loop_enabled)(McInfo* info, int32_t axis, uint8_t on);       // 49
    int32_t (*get_external_closed_loop_amp_fault)(McInfo* info, int32_t axis, uint8_t* flag);  // 50
    int32_t (*set_align_view_indicator)(McInfo* info, uint8_t value);                          // 51
    int32_t (*close_comm)(McInfo* info);                                                       // 52
    // device: the device word, or the configuration file for the wrapper library.
    int32_t (*open_comm)(SystemInfo* sys, McInfo* info, const char* device, int32_t flags);    // 53
    int32_t (*flush_comm)(McInfo* info);                                                       // 54
};

static_assert(sizeof(McOps) == MC_OPS_SLOTS * sizeof(void*), "one pointer per slot");

// The process-wide table in force.
extern McOps gl_mc_ops;

// The reset entries: what the table holds without a backend.
const McOps& mc_reset_ops();
// Puts the reset entries back into gl_mc_ops.
void mc_install_reset_ops();
// `ops` with every empty slot filled with its reset entry, and slot 13 empty.
McOps mc_filled_ops(const McOps& ops);
