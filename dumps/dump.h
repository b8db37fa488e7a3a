// Structure dumps: the library's measurement records printed one "name =
// value" line at a time to a stream (through msg_to_file, so every line is
// flushed), for comparing two runs line by line. Arrays show as their
// address (low 32 bits) and a CRC of their bytes. An absent record prints
// "NULL\n".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "kelm/acquisition/frame_buffer.h"
#include "kelm/datafile/matrix.h"
#include "kelm/datafile/matrix_holder.h"
#include "kelm/datafile/matrix_kinds.h"
#include "kelm/datafile/phase_stats.h"
#include "kelm/dumps/dump_records.h"

// The dumps' CRC: reflected, polynomial 0xEDB88320, start value 0, no final
// inversion. `crc` continues an earlier part (0 to start).
uint32_t dump_crc(const void* bytes, size_t count, uint32_t crc = 0);

// "0x" and the `size` bytes of the value at `value` from the most
// significant to the least, "%2.2X" each (size 1 to 8), in a buffer of the
// calling thread that the next call overwrites.
const char* dump_hex_bytes(const void* value, int size);

void dump_window(FILE* stream, const matrix_window* window);
void dump_matrix16(FILE* stream, const u16_matrix* matrix);
void dump_matrix16_b(FILE* stream, const i16_matrix* matrix);
void dump_matrix32(FILE* stream, const phase_matrix* matrix);
void dump_mask(FILE* stream, const bit_mask* mask);
void dump_frame_buffer(FILE* stream, const frame_buffer* store);
void dump_acq_params(FILE* stream, const acq_params* params);
void dump_phase_params(FILE* stream, const phase_params* params);
void dump_fit(FILE* stream, const surface_fit* fit);
void dump_all_fits(FILE* stream, const all_fits* fits);
void dump_line_fit(FILE* stream, const line_fit* fit);
void dump_stats(FILE* stream, const matrix_stats_t* stats);
void dump_coefs(FILE* stream, const coef_set* coefs);
void dump_value_pairs(FILE* stream, const value_pair_list* pairs);
// Returns the number of regions printed.
int32_t dump_regions(FILE* stream, const region_list* regions);
void dump_table30(FILE* stream, const table30* table);
void dump_fiducial_fit(FILE* stream, const fiducial_fit* fit);

// Prints `count` bytes in rows of ten, each row starting with the index of
// its first byte: base 0 decimal, 1 hexadecimal, 2 octal, 3 binary (any
// other base: decimal). Returns `count` (0 for absent bytes).
int32_t dump_bytes(FILE* stream, const uint8_t* bytes, int32_t count, int32_t base);
