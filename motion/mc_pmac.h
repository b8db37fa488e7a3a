/// @file
/// The PMAC backend as an application reaches it: the board's devices, its
/// numbered variables by map and identifier, commands, and the actions its
/// control program runs through a handshake in variables.
///
/// Every variable function takes the controller record, which must be of
/// the PMAC kind with an open connection (ERR_MC_NOT_AVAIL,
/// ERR_MC_WRONG_MC), maps the identifier with the board's version
/// (ERR_MC_VAR_NOT_DEFINED, ERR_MC_WRONG_VERSION, ERR_PARAM_OUT_OF_RANGE for
/// a motor outside 1..8), checks the value type (ERR_PMAC_WRONG_VAR_TYPE),
/// drains the board's unsolicited output and reads or writes the variable.
/// A read passes the value in `*value` as the default the board answers
/// for a variable it does not deliver. Failures print "<function>() failed -
/// <error name>".
#pragma once

#include <cstddef>
#include <cstdint>

struct McInfo;
struct SystemInfo;

/// The handle of an open controller is the device number XORed with this
/// ("PMAC").
inline constexpr intptr_t MC_PMAC_HANDLE_KEY = 0x504D4143;

/// Opens PMAC device `device` for one more user: the first open loads the
/// library, opens the board, clears I64, reads the board version and copies
/// the saved automatic clamp and focus enables. ERR_PMAC_TOO_MANY_PMAC_BOARDS,
/// ERR_PMAC_NO_DLL, ERR_PMAC_FUNCTION_MAP, ERR_PMAC_OPEN_DEVICE or 0.
int32_t mc_pmac_open_device(int32_t device);
/// Closes one user of `device`; the last closes the board. 0 when no device
/// stays open (the library stays loaded), ERR_PMAC_DEVICE_STILL_OPEN when
/// one does, ERR_PMAC_DEVICE_NOT_OPENED or ERR_PMAC_CLOSE_DEVICE.
int32_t mc_pmac_close_device(int32_t device);

/// Reads general variable `id`.
int32_t mc_pmac_get_general_var_long(McInfo* info, int32_t id, int32_t* value);
/// Writes general variable `id`.
int32_t mc_pmac_put_general_var_long(McInfo* info, int32_t id, int32_t value);
/// Reads interrupt variable `id`.
int32_t mc_pmac_get_interrupt_var_long(McInfo* info, int32_t id, int32_t* value);
/// Writes interrupt variable `id`.
int32_t mc_pmac_put_interrupt_var_long(McInfo* info, int32_t id, int32_t value);
/// Writes joystick variable `id`.
int32_t mc_pmac_put_joy_var_long(McInfo* info, int32_t id, int32_t value);
/// Reads configuration variable `id` (a long).
int32_t mc_pmac_get_config_var_long(McInfo* info, int32_t id, int32_t* value);
/// Reads configuration variable `id` (a text): its four characters, lowest
/// byte first, into `text` (not terminated).
int32_t mc_pmac_get_config_var_string(McInfo* info, int32_t id, char text[4]);
/// Reads motor configuration variable `id` of motor `motor` (1..8).
int32_t mc_pmac_get_motor_config_var_long(McInfo* info, int32_t id, int32_t motor, int32_t* value);
/// Reads motor variable `id` of motor `motor` (a long).
int32_t mc_pmac_get_motor_var_long(McInfo* info, int32_t id, int32_t motor, int32_t* value);
/// Writes motor variable `id` of motor `motor` (a long).
int32_t mc_pmac_put_motor_var_long(McInfo* info, int32_t id, int32_t motor, int32_t value);
/// Reads motor variable `id` of motor `motor` (a double).
int32_t mc_pmac_get_motor_var_double(McInfo* info, int32_t id, int32_t motor, double* value);
/// Writes motor variable `id` of motor `motor` (a double).
int32_t mc_pmac_put_motor_var_double(McInfo* info, int32_t id, int32_t motor, double value);
/// Reads action variable `id`.
int32_t mc_pmac_get_action_var_long(McInfo* info, int32_t id, int32_t* value);
/// Writes action variable `id`.
int32_t mc_pmac_put_action_var_long(McInfo* info, int32_t id, int32_t value);

/// Sends a command text after draining the unsolicited output; the reply
/// goes to `reply` (NUL-terminated within `size`; null: discarded), and its
/// characters 3 and 5 set the controller state to reset or emergency stop.
int32_t mc_pmac_command(McInfo* info, const char* text, char* reply = nullptr, size_t size = 0);

/// Asks the board's control program to run `action` with `flag` (0 or 1)
/// and polls the toggle flag every 250 ms until it changes (the action was
/// taken), for `timeout_ms` / 250 polls (ERR_MC_RECV_TIMEOUT). A toggle
/// flag of 0 sends nothing or ends the poll, without error. With `wait`,
/// then waits for the action's end with the time left.
int32_t mc_pmac_run_action(McInfo* info, int32_t action, int32_t flag, int32_t wait, int32_t timeout_ms);
/// Reads the busy word every 250 ms until it is 0, for `timeout_ms` / 250
/// reads (ERR_MC_RECV_TIMEOUT).
int32_t mc_pmac_wait_for_action(McInfo* info, int32_t timeout_ms);

/// Opens the controller of device word `device` ("PMAC", "PMAC2", "pmac2",
/// or a device number such as "3"): the device, the board version,
/// host mode, the interrupts the version has, and the board's interrupt
/// notification (McInfo::dataEvent, none when it cannot be set up).
/// ERR_MC_WRONG_MC for another kind of record, ERR_MC_COMM.
int32_t mc_open_comm_pmac(SystemInfo* sys, McInfo* info, const char* device, int32_t flags);
/// Closes the controller: interrupts off, stand-alone mode, notification
/// ended, device closed. 0 when closed already or when only another user
/// of the device stays open.
int32_t mc_close_comm_pmac(McInfo* info);
/// Discards the board's waiting output.
int32_t mc_flush_comm_pmac(McInfo* info);
