// The two-channel VEX board's driver algorithm, shared by kind 8 (the board
// as CAN node 48) and kind 10 (the board behind the motion wrapper
// library): the two differ only in how each step reaches the board, the
// transport table below, and in their open.
//
// The device parameter (first PosInstr word): its first character is
// chan_id, the channel read ('1' or '2'); its second chan_select, the
// channels whose status is checked and which are preset ('1', '2', '3' as
// bits: bit 0 channel 1, bit 1 channel 2).
#pragma once

#include <cstdint>

#include "posinstr/pi_driver_ops.h"

struct SystemInfo;

struct Vex501Transport {
    int32_t kind;            // posInstrType of the driver
    const char* word;        // "VEX501": in the report, open and init lines
    const char* paramWord;   // "VEX501": in the device-parameter lines
    const char* closeWord;   // "VEX 501": in the close line
    const char* initName;    // the init's name in its failure line
    // Each step returns an error code; the board's own failures come back
    // unchanged.
    int32_t (*read_status)(SystemInfo& info, uint32_t* word);
    int32_t (*reset)(SystemInfo& info);
    int32_t (*preset_zero)(SystemInfo& info, int32_t channel);
    int32_t (*read_count)(SystemInfo& info, int32_t channel, int32_t* count);
    int32_t (*capture_length)(SystemInfo& info, uint32_t* length);
    // Reads `length` values; `*delivered` is how many the board says it
    // gave (the caller converts no more than `length`).
    int32_t (*capture_values)(SystemInfo& info, int32_t* values, uint32_t length, uint32_t* delivered);
    // Kind 10: the connection is still the one the open took; null for none.
    int32_t (*check_connection)(SystemInfo& info);
    // Kind 10: the motion controller's home states after a reset; null for none.
    int32_t (*after_reset)(SystemInfo& info);
};

// Checks the device parameter's first (`chan_id`, when asked) and second
// character with their lines: ERR_INVALID_PARAM, silently without a
// parameter.
int32_t vex501_check_param(const Vex501Transport& t, const SystemInfo& info, bool chan_id);
// Releases the configuration record kept beside piHandle (the LCDMI
// record): the board kinds keep none.
void vex501_release_record(SystemInfo& info);

// The status check: reads the status word; `*ready` is set when bit 0 is
// clear; a board not ready is reported (with `report`) line by line for the
// channels of `chan_select`. Returns 0 whenever the word was read.
int32_t vex501_status_check(const Vex501Transport& t, SystemInfo& info, int32_t chan_select, bool report,
                            bool* ready);

int32_t vex501_init(const Vex501Transport& t, SystemInfo* info, uint8_t flag);
int32_t vex501_read_pos(const Vex501Transport& t, SystemInfo* info, double index, double* value);
int32_t vex501_read_capture_buffer(const Vex501Transport& t, SystemInfo* info, double index, double* values,
                                   int32_t length);
int32_t vex501_close(const Vex501Transport& t, SystemInfo* info);

// A board kind's row of driver operations from its public operations: the
// open takes no flag, the init reports status 0 on success, the read gives
// millimetres.
template <int32_t (*Open)(SystemInfo*), int32_t (*Init)(SystemInfo*, uint8_t),
          int32_t (*Read)(SystemInfo*, double, double*), int32_t (*Close)(SystemInfo*)>
constexpr PiDriverOps vex501_row() {
    return {
        [](SystemInfo* si, uint8_t) { return Open(si); },
        [](SystemInfo* si, uint8_t flag, int32_t* status) {
            const int32_t err = Init(si, flag);
            if (err == 0) *status = 0;
            return err;
        },
        [](SystemInfo* si, double index, PiReading* out) { return Read(si, index, &out->value); },
        [](SystemInfo* si) { return Close(si); },
    };
}
