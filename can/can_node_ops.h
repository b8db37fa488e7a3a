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
// The product ID of `node` (object 0x1018:2); ERR_CAN_ERROR when the transfer fails.
int32_t can_read_productID(const SystemInfo* si, uint8_t node, uint32_t* productId);
// The firmware version of `node` (object 0x1018:3: major in the high 16 bits, minor in the low);
// ERR_CAN_ERROR when the transfer fails.
int32_t can_read_version(const SystemInfo* si, uint8_t node, uint16_t* major, uint16_t* minor);

// --- bridge and ramp node 127 ---
// The bridge status byte (0x2010:1); ERR_CAN_SDO_BRIDGE_ERROR when the transfer fails.
int32_t can_read_bridge_status(const SystemInfo* si, uint8_t* status);
// The bridge configuration word (0x2010:2). Ramp-node transfers fail with ERR_CAN_SDO_RAMP_ERROR.
int32_t can_bridge_read_config(const SystemInfo* si, uint16_t* config);
// Writes the bridge configuration word (0x2010:2).
int32_t can_bridge_write_config(const SystemInfo* si, uint16_t config);
// Writes the frame-grabber trigger (0x2010:5): both bytes with bridge firmware newer than 1.11,
// else the low byte.
int32_t can_write_fg_trigger(const SystemInfo* si, uint16_t value);
// Writes the camera sync generator's frame rate (0x2030, 0..100000, else ERR_PARAM_OUT_OF_RANGE).
int32_t can_write_syncgen(const SystemInfo* si, double frameRate);
// The bridge's digital output byte (0x6200:1); ERR_CAN_SDO_BRIDGE_ERROR when the transfer fails.
int32_t can_bridge_read_digitalout(const SystemInfo* si, uint8_t* value);
// Writes the bridge's digital output byte (0x6200:1).
int32_t can_bridge_write_digitalout(const SystemInfo* si, uint8_t value);
// Switches the alignment illumination diode: through bit 0 of the digital output (clear is on) with
// firmware below 10.9, else objects 0x6240:1 and 0x6220:1. Nothing without bridge firmware
// information.
int32_t can_set_align_illumination_diode(const SystemInfo* si, bool on);
// Starts the selected ramp (0x2000; the PI scanner's start on a PI digital scanner).
int32_t can_ramp_start(const SystemInfo* si);
// The ramp status byte (0x2000; the PI scanner's status on a PI digital scanner).
int32_t can_read_ramp_status(const SystemInfo* si, uint8_t* status);
// Selects ramp slot 0..3 (0x2001, else ERR_PARAM_OUT_OF_RANGE; the PI scanner's ramp on a PI
// digital scanner).
int32_t can_write_ramp_select(const SystemInfo* si, int32_t slot);
// Whether ramp `slot` holds a valid ramp (object 0x2003 + slot, sub 1); always 1 on a PI digital
// scanner.
int32_t can_read_ramp_valid(const SystemInfo* si, int32_t slot, uint8_t* valid);
// Writes the trigger frame number the header gives for `slot` (0x2003 + slot, sub 2);
// ERR_PARAM_OUT_OF_RANGE when it is beyond 0..255.
int32_t can_write_ramp_trigger(const SystemInfo* si, int32_t slot, const rr_ramp_hdr_t& hdr);
// Writes the point rate of `slot` (0x2003 + slot, sub 4): `rate` kHz x 1000, at most 200000 (else
// ERR_PARAM_OUT_OF_RANGE).
int32_t can_write_ramp_rate(const SystemInfo* si, int32_t slot, double rate);
// `data` holds CAN_RAMP_DATA_BYTES bytes.
inline constexpr uint32_t CAN_RAMP_DATA_BYTES = 32768;
// Writes a ramp's CAN_RAMP_DATA_BYTES bytes into `slot` (0x2003 + slot, sub 5); ERR_INVALID_PARAM
// without data.
int32_t can_write_ramp_data(const SystemInfo* si, int32_t slot, const uint8_t* data);
// Writes the PIFOC offset (0x2009:1; nothing on a PI digital scanner).
// After the write the PIFOC record's level time is stamped; with `wait` the
// ramp status is polled (20 times, 100 ms apart) until it reads 0, else
// ERR_RAMP_WAIT_TIMEOUT.
int32_t can_write_pifoc_offset(SystemInfo* si, uint32_t value, bool wait);
// Selects PI scanner ramp 1..15 (kind 1) or 1..100 (kind 2), else ERR_PARAM_OUT_OF_RANGE. The PI
// operations need a PI digital scanner.
int32_t can_write_pi_ramp_select(const SystemInfo* si, int32_t ramp);
// The PI scanner's ramp amplitude (0x2041:2).
int32_t can_read_pi_ramp_amplitude(const SystemInfo* si, float* amplitude);
// The PI scanner's ramp velocity (0x2041:3).
int32_t can_read_pi_ramp_velocity(const SystemInfo* si, float* velocity);
// Starts the PI scanner's selected ramp (0x2041:6).
int32_t can_pi_ramp_start(const SystemInfo* si);
// 3 (busy) for a non-zero status, else 0.
// The PI scanner's ramp status (0x2040, or 0x2041:11 with older firmware):
int32_t can_read_pi_ramp_status(const SystemInfo* si, uint8_t* status);
// Loads the PI scanner's DDL tables (kind 1 only, else ERR_INVALID_PARAM) and reads back the table
// count (can_read_pi_serial_integer).
int32_t can_pi_load_ddl_tables(const SystemInfo* si, uint16_t* tables);
// The PI scanner's serial integer (0x2041:20).
int32_t can_read_pi_serial_integer(const SystemInfo* si, uint16_t* value);

// --- LED 61 ---
// Writes the LED set-up byte (0x2000). LED transfers fail with ERR_CAN_SDO_LED_ERROR.
int32_t can_write_led_setup(const SystemInfo* si, uint8_t setup);
// Writes the light level (0x2001); `inverted` writes 0xFFFF - level.
int32_t can_write_llc(const SystemInfo* si, uint16_t level, bool inverted);
// The light level (0x2001); `inverted` gives 0xFFFF - the value read.
int32_t can_read_llc(const SystemInfo* si, uint16_t* level, bool inverted);
// Writes the LED average current limit (0x2002, 0..1000, else ERR_PARAM_OUT_OF_RANGE).
int32_t can_write_llc_avgcurlmt(const SystemInfo* si, uint32_t limit);
// Writes the LED forward voltage (0x2004, 0..10000, else ERR_PARAM_OUT_OF_RANGE).
int32_t can_write_llc_fwdvlt(const SystemInfo* si, uint32_t voltage);
// Writes the LED PWM frequency (0x2006, 0..1000000, else ERR_PARAM_OUT_OF_RANGE).
int32_t can_write_llc_pwmfreq(const SystemInfo* si, uint32_t frequency);
// Range 0 or 1 of the active light source, any other the defaults.
int32_t can_set_llc_range(const SystemInfo* si, int32_t range);

// --- brush motor 63 ---
// The turret status byte (0x2001). Brush-motor transfers fail with ERR_CAN_SDO_BRMOTOR_ERROR.
int32_t can_read_turret_status(const SystemInfo* si, uint8_t* status);
// The turret position (0x2002).
int32_t can_read_turret(const SystemInfo* si, uint8_t* position);
// The zoom position (−2: none) by the changer's kind and product.
int32_t can_read_zoom(const SystemInfo* si, int32_t* position);
// Fills the zoom position codes of the CanInfo.
int32_t can_read_all_zoom(SystemInfo* si);
// The brush motor's zoom and turret position counts (0x2020:1, bits 0-2 and 8-10); either pointer
// may be null.
int32_t can_get_brmtr_config(const SystemInfo* si, uint8_t* zoomPositions, uint8_t* turretPositions);

// --- generic motors (node given) ---
// The motor-1 control byte of `node` (0x2000). The generic motor operations give ERR_INVALID_PARAM
// off CAN and ERR_CAN_SDO_DMD_ERROR when a transfer fails.
int32_t can_read_dmd_motor1_control(const SystemInfo* si, uint8_t node, uint8_t* control);
// Writes the motor-1 control byte of `node` (0x2000).
int32_t can_write_dmd_motor1_control(const SystemInfo* si, uint8_t node, uint8_t control);
// Writes the motor-1 mode of `node` (0x2002), 0..4, else ERR_INVALID_PARAM.
int32_t can_write_dmd_motor1_mode(const SystemInfo* si, uint8_t node, int32_t mode);
// Writes the motor-1 target velocity of `node` (0x2004), 10..10000, else ERR_INVALID_PARAM.
int32_t can_write_dmd_motor1_targetVel(const SystemInfo* si, uint8_t node, double velocity);
// Writes the motor-2 control byte of `node` (0x2020).
int32_t can_write_dmd_motor2_control(const SystemInfo* si, uint8_t node, uint8_t control);
// The motor-2 status byte of `node` (0x2021).
int32_t can_read_dmd_motor2_status(const SystemInfo* si, uint8_t node, uint8_t* status);
// The motor-2 light level of `node` (0x2028); `inverted` gives 0xFFFF - the value read.
int32_t can_read_dmd_motor2_llcLevel(const SystemInfo* si, uint8_t node, uint16_t* level, bool inverted);
// Writes the motor-2 light level of `node` (0x2028); `inverted` writes 0xFFFF - level.
int32_t can_write_dmd_motor2_llcLevel(const SystemInfo* si, uint8_t node, uint16_t level, bool inverted);
// Reads the motor-2 maximum current of `node`, then writes its current (0x2034).
int32_t can_write_dmd_motor2_current(const SystemInfo* si, uint8_t node, int16_t current);
// The motor-2 maximum current of `node` (0x2036).
int32_t can_read_dmd_motor2_maxCurrent(const SystemInfo* si, uint8_t node, uint16_t* current);
// The motor-2 position of `node` (0x2047).
int32_t can_read_dmd_motor2_position(const SystemInfo* si, uint8_t node, uint8_t* position);
// The key-press mode of `node` (0x2044:8).
int32_t can_read_dmd_keypress_mode(const SystemInfo* si, uint8_t node, uint8_t* mode);
// Writes the key-press mode of `node` (0x2044:8).
int32_t can_write_dmd_keypress_mode(const SystemInfo* si, uint8_t node, uint8_t mode);

// --- ring/spot & diffuser disk 68, zoom & diffuser disk 70, focus & ND wheel 64 ---
// The ring/spot diffuser disk's motor-1 control byte. The node operations below give
// ERR_CAN_NODE_NOT_AVAIL while their node is absent and their node's own SDO error (ring/spot
// ERR_CAN_SDO_ROF_ERROR, zoom ERR_CAN_SDO_ZOOM_ERROR, ND wheel ERR_CAN_SDO_NDW_ERROR, focus keys
// ERR_CAN_SDO_FZM_ERROR).
int32_t can_read_rs_dd_control(const SystemInfo* si, uint8_t* control);
// Writes the ring/spot diffuser disk's motor-1 control byte.
int32_t can_write_rs_dd_control(const SystemInfo* si, uint8_t control);
// Writes the ring/spot diffuser disk's motor-1 mode (0..4).
int32_t can_write_rs_dd_mode(const SystemInfo* si, int32_t mode);
// The ring/spot motor-2 status byte.
int32_t can_read_rs_status(const SystemInfo* si, uint8_t* status);
// Writes the ring/spot motor-2 current.
int32_t can_write_rs_current(const SystemInfo* si, int16_t current);
// The ring/spot motor-2 maximum current.
int32_t can_read_rs_maxCurrent(const SystemInfo* si, uint16_t* current);
// The ring/spot motor-2 position.
int32_t can_read_rs_position(const SystemInfo* si, uint8_t* position);
// The ring/spot node's key-press mode.
int32_t can_read_rs_keypress_mode(const SystemInfo* si, uint8_t* mode);
// Writes the ring/spot node's key-press mode.
int32_t can_write_rs_keypress_mode(const SystemInfo* si, uint8_t mode);
// The zoom diffuser disk's motor-1 control byte.
int32_t can_read_zoom_dd_control(const SystemInfo* si, uint8_t* control);
// Writes the zoom diffuser disk's motor-1 control byte.
int32_t can_write_zoom_dd_control(const SystemInfo* si, uint8_t control);
// Writes the zoom diffuser disk's motor-1 mode (0..4).
int32_t can_write_zoom_dd_mode(const SystemInfo* si, int32_t mode);
// Writes the zoom diffuser disk's target velocity (10..10000).
int32_t can_write_zoom_dd_targetVel(const SystemInfo* si, double velocity);
// The zoom node's key-press mode.
int32_t can_read_zoom_keypress_mode(const SystemInfo* si, uint8_t* mode);
// Writes the zoom node's key-press mode.
int32_t can_write_zoom_keypress_mode(const SystemInfo* si, uint8_t mode);
// The ND wheel's light level.
int32_t can_read_ndw_llcLevel(const SystemInfo* si, uint16_t* level, bool inverted);
// Writes the ND wheel's motor-2 control byte.
int32_t can_write_ndw_control(const SystemInfo* si, uint8_t control);
// The ND wheel's motor-2 status byte.
int32_t can_read_ndw_status(const SystemInfo* si, uint8_t* status);
// The focus node's key-press mode.
int32_t can_read_focus_keypress_mode(const SystemInfo* si, uint8_t* mode);
// Writes the focus node's key-press mode.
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
// Starts the selected PZT ramp (0x2000). PZT-ramp transfers fail with the PZT or large-aperture SDO
// error, by rampMux.
int32_t can_pztramp_start(const SystemInfo* si);
// The PZT ramp status byte (0x2000).
int32_t can_read_pztramp_status(const SystemInfo* si, uint8_t* status);
// Selects PZT ramp slot 0..3 (0x2001, else ERR_PARAM_OUT_OF_RANGE).
int32_t can_write_pztramp_select(const SystemInfo* si, int32_t slot);
// Whether PZT ramp `slot` holds a valid ramp (0x2003 + slot, sub 1).
int32_t can_read_pztramp_valid(const SystemInfo* si, int32_t slot, uint8_t* valid);
// Writes the trigger frame number the header gives for `slot` (0x2003 +
// slot, sub 2; half frames on system type 25); ERR_PARAM_OUT_OF_RANGE when
// beyond 0..16383.
int32_t can_write_pztramp_trigger(const SystemInfo* si, int32_t slot, const rr_ramp_hdr_t& hdr);
// Writes the point rate of `slot` (0x2003 + slot, sub 4): `rate` kHz x 1000.
int32_t can_write_pztramp_rate(const SystemInfo* si, int32_t slot, double rate);
// Writes `count` points into `slot` (0x2003 + slot, sub 5);
// ERR_PARAM_OUT_OF_RANGE for no points or more than 16384.
int32_t can_write_pztramp_data(const SystemInfo* si, int32_t slot, const uint16_t* points, int32_t count);
// Gain kind 1, 2 or 3.
int32_t can_write_pztramp_gain(const SystemInfo* si, int32_t slot, int32_t kind, uint32_t gain);
// The fault byte: the high-order byte of the error word.
int32_t can_read_pztramp_errchk(const SystemInfo* si, uint8_t* faults);

// --- DMI 48 ---
// The DMI position of `axis` (1: subindex 1, any other: 2) of object 0x6020. DMI transfers fail
// with ERR_CAN_SDO_DMI_ERROR.
int32_t can_dmi_read_pos(const SystemInfo* si, int32_t axis, int32_t* position);
// Presets the DMI position of `axis` (object 0x6010, subindex as can_dmi_read_pos).
int32_t can_dmi_preset_pos(const SystemInfo* si, int32_t axis, int32_t position);
// The DMI status word (0x1002).
int32_t can_dmi_read_all_status(const SystemInfo* si, uint32_t* status);
// Bit 22 of the status only; 1 before the read and after a failure.
int32_t can_dmi_read_status_bit22(const SystemInfo* si, uint32_t* bit);
// Resets the DMI (0x2100 = 0x8000) and polls its reset state every 50 ms until ready; ERR_HW_FAIL
// (with a message) when it stays busy.
int32_t can_dmi_reset(const SystemInfo* si);
// Clears the DMI's home-required state (0x2100 = 64).
int32_t can_dmi_reset_home_required(const SystemInfo* si);
// The number of values in the DMI capture buffer (0x2002:3).
int32_t can_dmi_read_capture_buffer_count(const SystemInfo* si, uint32_t* count);
// Reads `count` values, each sent big-endian.
int32_t can_dmi_read_capture_buffer_array(const SystemInfo* si, int32_t* values, uint32_t count);

// --- encoded zoom, node 64 ---
// Sets the encoded zoom's motion mode (0x2002 = 3), then its soft limits. Encoded-zoom transfers
// fail with ERR_CAN_SDO_ENC_ZOOM_ERROR.
int32_t vega_enc_zoom_set_motion_mode(const SystemInfo* si);
// Writes the encoded zoom's soft limits (0x607D:1 and :2) from its wand limits; ERR_INVALID_PARAM
// without an encoded zoom record.
int32_t vega_enc_zoom_set_soft_limits(const SystemInfo* si);
// The encoded-zoom set-up: firmware check, motion mode and limits,
// backlash, calibration file.
int32_t vega_enc_zoom_set_backlash(SystemInfo* si);

// Starts ramp `index` of the loaded set.
int32_t can_start_ramp(SystemInfo* si, int32_t index);
