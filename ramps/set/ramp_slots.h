// The instrument's ramp slots: how many the board has, and removing the
// ramp in one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kelm/calibration/system_info.h"

// Slots of the instrument's board: 12 on board types 1 and 7; on type 8,
// 15 with a PIFOC of type 1, 100 with type 2, else 4; 4 on types 3, 5 and
// 6. Any other board type gives 0 after "rr_get_max_num_instr_ramps:
// unknown instrBdType %d"; no instrument gives 0.
int32_t rr_get_max_num_instr_ramps(const SystemInfo* instrument);

// Removes the ramp in `slot` of a serial instrument board (RAMP_DELETE) and
// marks the slot empty in the slot table and in the ramp that held it.
// Other board types keep their ramps elsewhere: 0 without anything sent.
// ERR_SYS_INFO_NOT_AVAIL without an instrument.
int32_t rr_ramp_delete(SystemInfo* instrument, int32_t slot);

struct rr_ramp_t;

/// Whether ramp `index` of the instrument's set fits a wanted acquisition:
/// its type (every PMI ramp fits the wanted type 1), nBuckets (<= 0: any),
/// scan length within 1.0 (<= 0: any), rampMux (< 0: any), camera rate
/// within 0.1 (<= 0: any), grabSkip (< 0: any) and board type. When it does
/// not, the first reason is written into `text` (may be null), never more
/// than `capacity` bytes with the terminating zero.
bool rr_ramp_matches(const SystemInfo* instrument, int32_t index, int32_t rampType, int32_t nBuckets, double scanLen,
                     int32_t rampMux, double cameraRate, int32_t grabSkip, char* text, std::size_t capacity);

/// Index of the first ramp of the set that fits (as rr_ramp_matches), or -1
/// (also without an instrument or a set).
int32_t rr_find_ramp(const SystemInfo* instrument, int32_t rampType, int32_t nBuckets, double scanLen,
                     int32_t rampMux, double cameraRate, int32_t grabSkip);

/// Makes sure ramp `index` of the set sits in an instrument slot: a free
/// slot, else the slot of the loaded ramp started longest ago is taken
/// over; then the board's load. A ramp already loaded and never started is
/// checked on a PI digital scanner (rr_verify_pi_ramp). An index outside the
/// set gives ERR_INVALID_RAMP_INDEX, a board without slots ERR_INVALID_PARAM.
int32_t rr_load_ramp(SystemInfo* instrument, int32_t index);

/// Starts the loaded ramp in `slot`: RAMP_START on the serial boards, the
/// board-5 start, or on CAN the CAN start of the set's ramp in that slot. A
/// slot outside the board's count gives ERR_INVALID_PARAM before anything is
/// sent; other board types ERR_WRONG_INSTR_BOARD.
int32_t rr_ramp_start_slot(SystemInfo* instrument, int32_t slot);

/// Starts ramp `index` of the set from its own slot (ERR_INVALID_RAMP_INDEX
/// outside the set, ERR_INVALID_PARAM when the ramp holds no slot).
int32_t rr_ramp_start_index(SystemInfo* instrument, int32_t index);

/// Polls the ramp generator 20 times per second requested until it is
/// idle; a read error ends the wait with that error. Without idle:
/// ERR_RAMP_WAIT_TIMEOUT, after WRITE_IO 4240 = 255 on the serial boards.
int32_t rr_wait_ramp_idle(SystemInfo* instrument, double seconds);

/// Sets the drive gain of the ramp in use: PZT gains (serial boards, CAN
/// PZT node), a wave-monitor tuning request ("RR="), or a board-5 reload.
/// A gain outside the board's range (computed in 32 bits) is refused with
/// ERR_PARAM_OUT_OF_RANGE before anything is sent. The ramp's `gain`
/// changes only on success.
int32_t rr_setRampGain(SystemInfo* instrument, int32_t gain);

/// Scales the slope of SWLI or BTW ramp `index` by `factor` (finite, > 0,
/// else ERR_INVALID_PARAM before anything changes) and derives its
/// updateRate and nBuckets again. A loaded ramp keeps its slot with a new
/// RAMP_UPDATERATE on boards 1 and 7 from software version 12; elsewhere its
/// slot is freed (RAMP_DELETE on the serial boards) so the next load
/// uploads it at the new rate.
int32_t rr_adjust_ramp_slope(SystemInfo* instrument, int32_t index, double factor);

/// Gives ramp `index` the smallest rampID 0..254 no other ramp of the set
/// uses (ERR_PARAM_OUT_OF_RANGE when none is free).
int32_t rr_assign_ramp_id(SystemInfo* instrument, int32_t index);

/// Checks the PI digital scanner's profile ramp of the same rampID against
/// the ramp's header: amplitude within 1.0 of scanLen, velocity within 1.0
/// of rampSlope x cameraRate / 1000 (negated for a falling ramp), else
/// ERR_MISMATCHED_PI_DIG_RAMP_PARAMS. An ID outside 1 to the scanner's ramp
/// count gives ERR_PARAM_OUT_OF_RANGE.
int32_t rr_verify_pi_ramp(SystemInfo* instrument, const rr_ramp_t* ramp);

/// rr_verify_pi_ramp for ramp `index` of the set: the PI verification the
/// CAN ramp start calls through its upcall.
int32_t rr_verify_pi_ramp_index(SystemInfo* instrument, int32_t index);
