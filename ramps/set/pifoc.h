// The PIFOC piezo objective drive on serial instrument boards: its
// information file (effective time on, last update, leakage), the ageing
// model, the leakage and compensation-gain measurements with their
// diagnostic log, level and mode changes, the set-up after switch-on and
// the conditioning runs. CAN instruments (board type 8) are refused by
// every operation.
#pragma once

#include <cstdint>

#include "kelm/calibration/system_info.h"

/// Progress of a conditioning run: the number of steps still to come.
using qv_progress_fn = void (*)(int32_t remaining);

/// Leakage ADC counts to microamperes.
inline constexpr double QV_PIFOC_UA_PER_COUNT = 4.4793068e-7;

/// Sets the PIFOC up after switch-on: rest levels from the ramp set, the
/// information file, the diagnostic log header, conditioning, the level and
/// the compensation deglitch. ERR_WRONG_INSTR_BOARD on CAN,
/// ERR_INVALID_PARAM without pifocInfo, ERR_NO_RAMP_INFO without a ramp set
/// or without a "b" or "u" ramp in it.
int32_t qv_init_pifoc(SystemInfo* instrument);

/// Reads "<configuration>/ramps/pifoc.<id>" (or "./pifoc.<id>") into
/// effTime, updateTime and leakage. ERR_INVALID_PARAM without pifocInfo or
/// on CAN; ERR_CANT_OPEN_FILE, ERR_CANT_READ_FILE for a file without a good
/// data line, ERR_PARAM_OUT_OF_RANGE for unreasonable times or a leakage
/// outside [-14, 0] uA. Nothing is stored on failure.
int32_t qv_load_pifoc_info(SystemInfo* instrument);

/// Writes the information file as "<effTime> <updateTime> <leakage>\n",
/// replacing the old file only once the new one is whole. ERR_INVALID_PARAM
/// without pifocInfo or on CAN; ERR_CANT_CREATE_FILE (or
/// ERR_CANT_WRITE_FILE) when it cannot be written, the old file kept.
int32_t qv_save_pifoc_info(SystemInfo* instrument);

/// Brings effTime up to calendar time `time` (<= 0: now) by the ageing
/// model: driven time counts in full, resting time relaxes it. effTime
/// stays at least 1. ERR_INVALID_PARAM on CAN, without pifocInfo, or when
/// beta and scale make a non-finite intermediate (effTime then unchanged).
int32_t qv_update_eff_time(SystemInfo* instrument, int64_t time);

/// The ageing gain scale + beta x log10(effTime), at least scale. Outside
/// [0.8, 1.15]: ERR_PIFOC_GAIN and gain 0. Without pifocInfo: gain 0 and
/// 0; ERR_INVALID_PARAM on CAN.
int32_t qv_calc_pifoc_time_gain(SystemInfo* instrument, double* gain);

/// Prints "Pifoc effective time on: <d> days, hh:mm:ss (<s> secs)".
/// ERR_INVALID_PARAM on CAN or without pifocInfo.
int32_t qv_report_eff_time(SystemInfo* instrument);

/// Measures the leakage current when the PIFOC is powered and has rested
/// at the "b" level for more than 60 s, and logs it. With `logFlag` set and
/// no error the log line waits for qv_get_pifoc_comp_gain, which completes
/// it; otherwise it is written at once (without `logFlag` only when a
/// measurement was attempted). Nothing (0) on a board without PIFOC
/// compensation or without pifocInfo; ERR_WRONG_INSTR_BOARD on CAN. A
/// failed measurement returns its error; a reading outside [-14, 0] uA
/// gives ERR_PIFOC_LEAKAGE and is not stored.
int32_t qv_update_pifoc_leakage(SystemInfo* instrument, int32_t logFlag);

/// Reads the currents of the last compensated scan and computes the
/// compensation gain of the ramp in use, logging it with the pending
/// line; divided by the ramp's scanCal on success. ERR_PIFOC_GAIN (gain
/// 0) outside the limits for the ramp's grabSkip and the time since the
/// latest set-up.
int32_t qv_get_pifoc_comp_gain(SystemInfo* instrument, double* gain);

/// Appends `text` to "<configuration>/ramps/pifoclog.<id>", or its header
/// when `text` is null, keeping the log within the size limit (half of it
/// kept when cut). ERR_INVALID_PARAM on CAN or without pifocInfo.
int32_t qv_log_pifoc_diagnostic(SystemInfo* instrument, const char* text);

/// Sends `level` to the board and notes the time; with `settle` waits
/// until 0.131 s have passed since.
int32_t qv_set_pifoc_level(SystemInfo* instrument, int32_t level, int32_t settle);

/// Changes the PIFOC mode to `mode` (power off, PZT type, power on, from
/// board software version 4), then in mode 1 sets the rest level of kind
/// `levelKind` (1: "b" ramp, 2: "u" ramp, else 0) and brings effTime up to
/// date.
int32_t qv_set_pifoc_mode(SystemInfo* instrument, int32_t mode, int32_t levelKind);

/// Compensation deglitch: plays the first SWLI ramp of about 10.2 um with
/// grabSkip 0 once with its compensation data loaded, then computes the
/// compensation gain. ERR_NO_RAMP_INFO without such a ramp,
/// ERR_RAMP_NOT_COMP when its compFilter is 0.
int32_t qv_pifoc_comp_deglitch(SystemInfo* instrument, qv_progress_fn progress);

/// Conditioning: level 50000 for 5 s, then 10000 for 7 s, the level
/// restored after; ERR_PELLAGOR_ABORTED when the application asks to abort.
int32_t qv_cook_pifoc(SystemInfo* instrument, qv_progress_fn progress);

/// Conditioning by ramp: plays the set's SWLI ramp of 25 um with grabSkip
/// 0 `repeat` times, or without one alternates the levels 40000 and 20000
/// `repeat` times; the level restored after.
int32_t qv_cook_pifoc_by_ramp(SystemInfo* instrument, int32_t repeat, qv_progress_fn progress);

/// Whether qv_init_pifoc runs the conditioning (default yes).
void qv_set_pifoc_cook_enabled(bool enabled);

/// Whether qv_init_pifoc runs the compensation deglitch (default yes).
void qv_set_pifoc_deglitch_enabled(bool enabled);

/// The diagnostic log's size limit in bytes (default 1000000); 0 disables
/// the log, a negative limit means no limit.
void qv_set_pifoc_log_limit(int32_t limit);
