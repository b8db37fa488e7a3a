// Light-level control: the one place that knows how each instrument board
// sets and reads its light (board commands, CAN nodes, the board-5
// hardware, the camera exposure), the level in percent of the calibrated
// range, the manual and automatic modes, and the wait for the light to
// settle. Every operation works on the channel selected by
// light.llcCurChannel and keeps that channel's state (light.channel[]) in
// the record, read and written under the slot lock, as the automatic light
// control's thread shares it.
#pragma once

#include <cstdint>

struct SystemInfo;

/// Whether the instrument has automatic light modes: board 3, or a CAN
/// board on a system with an ND wheel.
bool ac_llc_has_modes(const SystemInfo* si);

/// Clamps `level` to the channel's range and sends it by the board's route
/// (manual mode). On success the channel's llcMode becomes 0, llcPrevLevel
/// takes llcLevel and llcLevel the clamped level; on failure the error is
/// returned and the state stays as it was. A level beyond what the board
/// takes gives ERR_PARAM_OUT_OF_RANGE before anything is sent; board 1 on
/// channel 1 sends nothing and succeeds. On an ND-wheel system the
/// automatic light control is stopped first; its error is returned and
/// nothing is written when it does not stop.
int32_t ac_llc_set(SystemInfo* si, uint16_t level);

/// The channel's llcLevel, without asking the hardware (0 without a record).
uint16_t ac_llc_get(SystemInfo* si);

/// Reads the level from the hardware; on success it is stored in llcLevel
/// (llcPrevLevel stays) and returned in `level`, on failure `level` is 0.
int32_t ac_llc_read(SystemInfo* si, uint16_t* level);

/// ac_llc_read, then the mode: board 3 asks the board, an ND-wheel system
/// with its focus & ND wheel node gives the automatic control's mode,
/// others 0. Both outputs are 0 when the level cannot be read.
int32_t ac_llc_read_mode(SystemInfo* si, uint16_t* level, int32_t* mode);

/// Switches the channel to manual (0) or automatic (1, 2) mode. Without
/// automatic modes a non-zero mode returns 0 and changes nothing; another
/// mode gives ERR_INVALID_PARAM. Mode 0 takes the level read from the
/// hardware, modes 1 and 2 the channel's target; boards 1 and 3 send both
/// with uz_write_llcMode, ND-wheel systems stop and (modes 1 and 2) start
/// the automatic light control. Then llcMode, llcPrevLevel and llcLevel are
/// updated.
int32_t ac_llc_mode(SystemInfo* si, int32_t mode);

/// Sets the level by a percentage of the range, 0 % being its high end and
/// 100 % its low end; `absolute` 0 adds `percent` to the current one. The
/// percentage is clamped to 0..100. ERR_INVALID_PARAM for a percentage
/// that is not a number or an empty range, before anything is sent.
int32_t ac_llc_set_percent(SystemInfo* si, float percent, int32_t absolute);

/// The current level in percent of the range: 100 (high - llcLevel) /
/// (high - low). ERR_INVALID_PARAM (and 0) for an empty range.
int32_t ac_llc_get_percent(SystemInfo* si, float* percent);

/// Sets the level back to llcPrevLevel (ac_llc_set).
int32_t ac_llc_restore(SystemInfo* si);

/// Waits until the light has settled after a change, as the board needs: a
/// pause, the ND wheel's stopped event, or polls of the board until its
/// readings or its settled flag say so (ERR_HW_FAIL when they never do).
int32_t ac_llc_wait(SystemInfo* si);

/// ac_llc_set, then ac_llc_wait when the set succeeded. A clamped level
/// equal to llcLevel returns 0 at once, except on boards 3, 6 and 8.
int32_t ac_llc_set_wait(SystemInfo* si, uint16_t level);

/// The level for `value` on the scale `lower`..`upper` mapped linearly onto
/// the channel's range (value clamped to the scale, result rounded half
/// away from zero and clamped to the range). An empty scale, or a value
/// that is not a number, gives the low end of the range.
uint16_t ac_llc_from_scale(SystemInfo* si, double value, double lower, double upper);

/// The value on the scale `lower`..`upper` of `level` (clamped to the
/// channel's range), limited to the scale. An empty range gives `lower`.
double ac_llc_to_scale(SystemInfo* si, uint16_t level, double lower, double upper);

/// The percentage one count of the channel's range is worth; 0 for an
/// empty range.
float ac_llc_percent_per_count(SystemInfo* si);

/// The percentage step of a light-level control: 0.5 coarse and 0.01 fine
/// on systems with fine steps, else 1.0 and 0.2.
float ac_llc_step(SystemInfo* si, bool coarse);
