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

// Prints a window: x, y, width, height.
void dump_window(FILE* stream, const matrix_window* window);
// Prints a 16-bit matrix: size, window, the data's address and the CRC of its bytes.
void dump_matrix16(FILE* stream, const u16_matrix* matrix);
// Prints a signed 16-bit matrix, as dump_matrix16.
void dump_matrix16_b(FILE* stream, const i16_matrix* matrix);
// Prints a 32-bit matrix, as dump_matrix16.
void dump_matrix32(FILE* stream, const phase_matrix* matrix);
// Prints a bit mask: size, window, the data's address and the bits used.
void dump_mask(FILE* stream, const bit_mask* mask);
// Prints a frame store's fields and the CRC of the blocks in use.
void dump_frame_buffer(FILE* stream, const frame_buffer* store);
// Prints the acquisition parameters.
void dump_acq_params(FILE* stream, const acq_params* params);
// Prints the phase-analysis parameters, each real also as its bytes, and the reference mask.
void dump_phase_params(FILE* stream, const phase_params* params);
// Prints a surface fit: its type's name, the seven coefficients and the centre.
void dump_fit(FILE* stream, const surface_fit* fit);
// Prints the coefficients of all four surface fits.
void dump_all_fits(FILE* stream, const all_fits* fits);
// Prints a profile fit: its type's name, the coefficients and the points.
void dump_line_fit(FILE* stream, const line_fit* fit);
// Prints matrix statistics.
void dump_stats(FILE* stream, const matrix_stats_t* stats);
// Prints `count` coefficients, then the centre and the squared radius.
void dump_coefs(FILE* stream, const coef_set* coefs);
// Prints one line per pair; values of 3.4028235e38 or more as asterisks.
void dump_value_pairs(FILE* stream, const value_pair_list* pairs);
// Returns the number of regions printed.
int32_t dump_regions(FILE* stream, const region_list* regions);
// Prints the unity value and the 30 rows of the four columns.
void dump_table30(FILE* stream, const table30* table);
// Prints a fiducial fit.
void dump_fiducial_fit(FILE* stream, const fiducial_fit* fit);

// Prints `count` bytes in rows of ten, each row starting with the index of
// its first byte: base 0 decimal, 1 hexadecimal, 2 octal, 3 binary (any
// other base: decimal). Returns `count` (0 for absent bytes).
int32_t dump_bytes(FILE* stream, const uint8_t* bytes, int32_t count, int32_t base);
