// Operations on the instrument's CAN nodes, one object each (see the table
// in can_sdo_table.cpp), and the compound operations built on them. Every
// operation first checks that the instrument is on CAN (board type 8):
// ERR_WRONG_INSTR_BOARD otherwise, ERR_INVALID_PARAM for the generic motor
// operations. An SDO failure of the node returns the operation's own error
// code; a failure of the bridge library its status mapped.
#pragma once

#include <cstdint>

struct SystemInfo;
struct rr_ramp_hdr_t;

// Bridge firmware newer than 1.11 (major above 1 or minor above 11).
bool can_bridge_firmware_newer(const SystemInfo* si);
// A PI digital scanner: on CAN with a PIFOC record of type 1 (15 ramps,
// DDL tables) or 2 (100 ramps); 0 when none.
int32_t can_pi_scanner_kind(const SystemInfo* si);

// --- identity (any node) ---
int32_t can_read_productID(const SystemInfo* si, uint8_t node, uint32_t* productId);
int32_t can_read_version(const SystemInfo* si, uint8_t node, uint16_t* major, uint16_t* minor);

// --- bridge and ramp node 127 ---
int32_t can_read_bridge_status(const SystemInfo* si, uint8_t* status);
int32_t can_bridge_read_config(const SystemInfo* si, uint16_t* config);
int32_t can_bridge_write_config(const SystemInfo* si, uint16_t config);
int32_t can_write_fg_trigger(const SystemInfo* si, uint16_t value);
int32_t can_write_syncgen(const SystemInfo* si, double frameRate);
int32_t can_bridge_read_digitalout(const SystemInfo* si, uint8_t* value);
int32_t can_bridge_write_digitalout(const SystemInfo* si, uint8_t value);
int32_t can_set_align_illumination_diode(const SystemInfo* si, bool on);
int32_t can_ramp_start(const SystemInfo* si);
int32_t can_read_ramp_status(const SystemInfo* si, uint8_t* status);
int32_t can_write_ramp_select(const SystemInfo* si, int32_t slot);
int32_t can_read_ramp_valid(const SystemInfo* si, int32_t slot, uint8_t* valid);
int32_t can_write_ramp_trigger(const SystemInfo* si, int32_t slot, const rr_ramp_hdr_t& hdr);
int32_t can_write_ramp_rate(const SystemInfo* si, int32_t slot, double rate);
// `data` holds CAN_RAMP_DATA_BYTES bytes.
inline constexpr uint32_t CAN_RAMP_DATA_BYTES = 32768;
int32_t can_write_ramp_data(const SystemInfo* si, int32_t slot, const uint8_t* data);
// After the write the PIFOC record's level time is stamped; with `wait` the
// ramp status is polled (20 times, 100 ms apart) until it reads 0.
int32_t can_write_pifoc_offset(SystemInfo* si, uint32_t value, bool wait);
int32_t can_write_pi_ramp_select(const SystemInfo* si, int32_t ramp);
int32_t can_read_pi_ramp_amplitude(const SystemInfo* si, float* amplitude);
int32_t can_read_pi_ramp_velocity(const SystemInfo* si, float* velocity);
int32_t can_pi_ramp_start(const SystemInfo* si);
// 3 (busy) for a non-zero status, else 0.
int32_t can_read_pi_ramp_status(const SystemInfo* si, uint8_t* status);
int32_t can_pi_load_ddl_tables(const SystemInfo* si, uint16_t* tables);
int32_t can_read_pi_serial_integer(const SystemInfo* si, uint16_t* value);

// --- LED 61 ---
int32_t can_write_led_setup(const SystemInfo* si, uint8_t setup);
int32_t can_write_llc(const SystemInfo* si, uint16_t level, bool inverted);
int32_t can_read_llc(const SystemInfo* si, uint16_t* level, bool inverted);
int32_t can_write_llc_avgcurlmt(const SystemInfo* si, uint32_t limit);
int32_t can_write_llc_fwdvlt(const SystemInfo* si, uint32_t voltage);
int32_t can_write_llc_pwmfreq(const SystemInfo* si, uint32_t frequency);
// Range 0 or 1 of the active light source, any other the defaults.
int32_t can_set_llc_range(const SystemInfo* si, int32_t range);

// --- brush motor 63 ---
int32_t can_read_turret_status(const SystemInfo* si, uint8_t* status);
int32_t can_read_turret(const SystemInfo* si, uint8_t* position);
// The zoom position (−2: none) by the changer's kind and product.
int32_t can_read_zoom(const SystemInfo* si, int32_t* position);
// Fills the zoom position codes of the CanInfo.
int32_t can_read_all_zoom(SystemInfo* si);
int32_t can_get_brmtr_config(const SystemInfo* si, uint8_t* zoomPositions, uint8_t* turretPositions);

// --- generic motors (node given) ---
int32_t can_read_dmd_motor1_control(const SystemInfo* si, uint8_t node, uint8_t* control);
int32_t can_write_dmd_motor1_control(const SystemInfo* si, uint8_t node, uint8_t control);
int32_t can_write_dmd_motor1_mode(const SystemInfo* si, uint8_t node, int32_t mode);
int32_t can_write_dmd_motor1_targetVel(const SystemInfo* si, uint8_t node, double velocity);
int32_t can_write_dmd_motor2_control(const SystemInfo* si, uint8_t node, uint8_t control);
int32_t can_read_dmd_motor2_status(const SystemInfo* si, uint8_t node, uint8_t* status);
int32_t can_read_dmd_motor2_llcLevel(const SystemInfo* si, uint8_t node, uint16_t* level, bool inverted);
int32_t can_write_dmd_motor2_llcLevel(const SystemInfo* si, uint8_t node, uint16_t level, bool inverted);
int32_t can_write_dmd_motor2_current(const SystemInfo* si, uint8_t node, int16_t current);
int32_t can_read_dmd_motor2_maxCurrent(const SystemInfo* si, uint8_t node, uint16_t* current);
int32_t can_read_dmd_motor2_position(const SystemInfo* si, uint8_t node, uint8_t* position);
int32_t can_read_dmd_keypress_mode(const SystemInfo* si, uint8_t node, uint8_t* mode);
int32_t can_write_dmd_keypress_mode(const SystemInfo* si, uint8_t node, uint8_t mode);

// --- ring/spot & diffuser disk 68, zoom & diffuser disk 70, focus & ND wheel 64 ---
int32_t can_read_rs_dd_control(const SystemInfo* si, uint8_t* control);
int32_t can_write_rs_dd_control(const SystemInfo* si, uint8_t control);
int32_t can_write_rs_dd_mode(const SystemInfo* si, int32_t mode);
int32_t can_read_rs_status(const SystemInfo* si, uint8_t* status);
int32_t can_write_rs_current(const SystemInfo* si, int16_t current);
int32_t can_read_rs_maxCurrent(const SystemInfo* si, uint16_t* current);
int32_t can_read_rs_position(const SystemInfo* si, uint8_t* position);
int32_t can_read_rs_keypress_mode(const SystemInfo* si, uint8_t* mode);
int32_t can_write_rs_keypress_mode(const SystemInfo* si, uint8_t mode);
int32_t can_read_zoom_dd_control(const SystemInfo* si, uint8_t* control);
int32_t can_write_zoom_dd_control(const SystemInfo* si, uint8_t control);
int32_t can_write_zoom_dd_mode(const SystemInfo* si, int32_t mode);
int32_t can_write_zoom_dd_targetVel(const SystemInfo* si, double velocity);
int32_t can_read_zoom_keypress_mode(const SystemInfo* si, uint8_t* mode);
int32_t can_write_zoom_keypress_mode(const SystemInfo* si, uint8_t mode);
int32_t can_read_ndw_llcLevel(const SystemInfo* si, uint16_t* level, bool inverted);
int32_t can_write_ndw_control(const SystemInfo* si, uint8_t control);
int32_t can_read_ndw_status(const SystemInfo* si, uint8_t* status);
int32_t can_read_focus_keypress_mode(const SystemInfo* si, uint8_t* mode);
int32_t can_write_focus_keypress_mode(const SystemInfo* si, uint8_t mode);
// Resets "CAN_NDWHEEL_STOPPED" and writes the level (the event is set
// again when the write fails).
int32_t can_write_ndw_llcLevel(const SystemInfo* si, uint16_t level, bool inverted);
// Homes the ND wheel within `limitMs`, refreshing the status by SDO reads
// or by the PDO decoding.
int32_t can_home_ndw(const SystemInfo* si, bool pollBySdo, int32_t limitMs);
// Moves the ring/spot optic to position 0 or 1.
int32_t can_set_ring_spot(const SystemInfo* si, int32_t position, bool wait);

// --- PZT ramps: node 62 (rampMux 0) or 52 (rampMux 1) ---
int32_t can_pztramp_start(const SystemInfo* si);
int32_t can_read_pztramp_status(const SystemInfo* si, uint8_t* status);
int32_t can_write_pztramp_select(const SystemInfo* si, int32_t slot);
int32_t can_read_pztramp_valid(const SystemInfo* si, int32_t slot, uint8_t* valid);
int32_t can_write_pztramp_trigger(const SystemInfo* si, int32_t slot, const rr_ramp_hdr_t& hdr);
int32_t can_write_pztramp_rate(const SystemInfo* si, int32_t slot, double rate);
int32_t can_write_pztramp_data(const SystemInfo* si, int32_t slot, const uint16_t* points, int32_t count);
// Gain kind 1, 2 or 3.
int32_t can_write_pztramp_gain(const SystemInfo* si, int32_t slot, int32_t kind, uint32_t gain);
// The fault byte: the high-order byte of the error word.
int32_t can_read_pztramp_errchk(const SystemInfo* si, uint8_t* faults);

// --- DMI 48 ---
int32_t can_dmi_read_pos(const SystemInfo* si, int32_t axis, int32_t* position);
int32_t can_dmi_preset_pos(const SystemInfo* si, int32_t axis, int32_t position);
int32_t can_dmi_read_all_status(const SystemInfo* si, uint32_t* status);
// Bit 22 of the status only; 1 before the read and after a failure.
int32_t can_dmi_read_status_bit22(const SystemInfo* si, uint32_t* bit);
int32_t can_dmi_reset(const SystemInfo* si);
int32_t can_dmi_reset_home_required(const SystemInfo* si);
int32_t can_dmi_read_capture_buffer_count(const SystemInfo* si, uint32_t* count);
// Reads `count` values, each sent big-endian.
int32_t can_dmi_read_capture_buffer_array(const SystemInfo* si, int32_t* values, uint32_t count);

// --- encoded zoom, node 64 ---
int32_t vega_enc_zoom_set_motion_mode(const SystemInfo* si);
int32_t vega_enc_zoom_set_soft_limits(const SystemInfo* si);
// The encoded-zoom set-up: firmware check, motion mode and limits,
// backlash, calibration file.
int32_t vega_enc_zoom_set_backlash(SystemInfo* si);

// Starts ramp `index` of the loaded set.
int32_t can_start_ramp(SystemInfo* si, int32_t index);
