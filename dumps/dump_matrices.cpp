// Dumps of windows, matrices, masks, the frame store, statistics and bytes.
#include <algorithm>
#include <cstdint>

#include "dumps/dump.h"
#include "errors/msg.h"

namespace {

// The low 32 bits of an address, as the dumps show it.
unsigned address(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p) & 0xFFFFFFFFu); }

// Prints "NULL\n" for an absent record; true when there is nothing more to
// print.
bool absent(FILE* stream, const void* record) {
    // Callers return at once on true, so an absent record prints only this line.
    if (record != nullptr) return false;
    msg_to_file(stream, "NULL\n");
    return true;
}

// Each value is right-aligned in four columns, so windows from two runs line up for comparison.
void window_lines(FILE* stream, int x, int y, int width, int height) {
    msg_to_file(stream, "x      = %4d\n", x);
    msg_to_file(stream, "y      = %4d\n", y);
    msg_to_file(stream, "width  = %4d\n", width);
    msg_to_file(stream, "height = %4d\n", height);
}

// The bracket lines mark where a nested window starts and ends, keeping the frame store's three
// windows apart.
void nested_window(FILE* stream, const char* name, const matrix_window& w) {
    msg_to_file(stream, "[ %s\n", name);
    dump_window(stream, &w);
    msg_to_file(stream, "] %s\n", name);
}

// size, window, address and CRC of a matrix of `element_size`-byte values.
// The CRC covers width x height elements, never more than a stated size.
template <class M>
void matrix_lines(FILE* stream, const M& m, size_t element_size) {
    msg_to_file(stream, "size   = %d\n", static_cast<int>(m.size));
    window_lines(stream, m.x, m.y, m.width, m.height);
    msg_to_file(stream, "matrix = 0x%8.8X\n", address(m.matrix));
    // Counted in 64 bits so a large window cannot overflow int; a non-positive width or height
    // gives 0 and no CRC line.
    int64_t count = m.width > 0 && m.height > 0 ? int64_t{m.width} * m.height : 0;
    // A positive size caps the count. Example: width 100, height 50, size 4000 hashes 4000
    // elements, 8000 bytes for a 16-bit matrix; size 0 or below leaves the 5000 uncapped.
    if (m.size > 0) count = std::min<int64_t>(count, m.size);
    if (count > 0 && m.matrix != nullptr)
        msg_to_file(stream, "crc    = 0x%8.8X\n", dump_crc(m.matrix, static_cast<size_t>(count) * element_size));
}

// The CRC of n_blocks x blocksize bytes taken block by block: each block
// gives at most one stored block's bytes, so separate blocks are never read
// past their end; for a single allocation this is the CRC of that many
// bytes from `matrix`.
uint32_t frame_store_crc(const frame_buffer& s, int64_t total) {
    // One stored block's bytes: stored width times height times element size.
    const int64_t stride = int64_t{s.stored.width} * s.stored.height * s.elem_size;
    uint32_t crc = 0;
    // Stops at whichever ends first: bytes left, n_blocks, alloc_ptrs, or a non-positive stride.
    for (int32_t i = 0; total > 0 && i < s.n_blocks && i < s.alloc_ptrs && stride > 0; ++i) {
        // Separate blocks come from the pointer table; otherwise blocks lie back to back in matrix
        // at stride steps.
        const uint8_t* block = s.separate_blocks != 0 ? s.blocks[i] : s.matrix + stride * i;
        if (block == nullptr) break;
        // Example: stride 1000 and total 2500 give pieces of 1000, 1000 and 500 bytes, the CRC
        // chained across them.
        const int64_t piece = std::min(total, stride);
        crc = dump_crc(block, static_cast<size_t>(piece), crc);
        total -= piece;
    }
    return crc;
}

}  // namespace

void dump_window(FILE* stream, const matrix_window* window) {
    if (absent(stream, window)) return;
    window_lines(stream, window->x, window->y, window->width, window->height);
}

void dump_matrix16(FILE* stream, const u16_matrix* matrix) {
    if (!absent(stream, matrix)) matrix_lines(stream, *matrix, 2);
}

void dump_matrix16_b(FILE* stream, const i16_matrix* matrix) {
    if (!absent(stream, matrix)) matrix_lines(stream, *matrix, 2);
}

void dump_matrix32(FILE* stream, const phase_matrix* matrix) {
    if (!absent(stream, matrix)) matrix_lines(stream, *matrix, 4);
}

void dump_mask(FILE* stream, const bit_mask* mask) {
    if (absent(stream, mask)) return;
    msg_to_file(stream, "size = %d\n", mask->size);
    window_lines(stream, mask->x, mask->y, mask->width, mask->height);
    msg_to_file(stream, "matrix = 0x%8.8X\n", address(mask->matrix));
    // In the alternate form a zero prints as "00" without "0x"; other values get the prefix.
    msg_to_file(stream, "bits = %#2.2x\n", unsigned{mask->bits});
}

void dump_frame_buffer(FILE* stream, const frame_buffer* store) {
    if (absent(stream, store)) return;
    const frame_buffer& s = *store;
    msg_to_file(stream, "alloc_size       = %d\n", s.alloc_size);
    nested_window(stream, "alloc_win", s.alloc_win);
    msg_to_file(stream, "alloc_blocks     = %d\n", s.alloc_blocks);
    msg_to_file(stream, "alloc_blocksize  = %d\n", s.alloc_blocksize);
    msg_to_file(stream, "alloc_elem_size  = %d\n", s.alloc_elem_size);
    msg_to_file(stream, "elem_size        = %d\n", s.elem_size);
    msg_to_file(stream, "elem_res         = %d\n", s.elem_res);
    msg_to_file(stream, "size             = %d\n", s.size);
    msg_to_file(stream, "blocksize        = %d\n", s.blocksize);
    msg_to_file(stream, "n_blocks         = %d\n", s.n_blocks);
    nested_window(stream, "window", s.window);
    nested_window(stream, "stored", s.stored);
    msg_to_file(stream, "matrix           = 0x%8.8X\n", address(s.matrix));
    msg_to_file(stream, "qsize            = %d\n", s.qsize);
    msg_to_file(stream, "n_buckets        = %d\n", s.n_buckets);
    // Taken in 64 bits; the CRC line needs both matrix and blocks non-null, whichever one
    // separate_blocks selects.
    const int64_t total = int64_t{s.n_blocks} * s.blocksize;
    if (total > 0 && s.matrix != nullptr && s.blocks != nullptr)
        msg_to_file(stream, "crc    = 0x%8.8X\n", frame_store_crc(s, total));
}

void dump_stats(FILE* stream, const matrix_stats_t* stats) {
    if (absent(stream, stats)) return;
    msg_to_file(stream, "pv       = %8d\n", stats->pv);
    msg_to_file(stream, "peak     = %8d\n", stats->peak);
    msg_to_file(stream, "valley   = %8d\n", stats->valley);
    msg_to_file(stream, "mean     = %8g\n", stats->mean);
    msg_to_file(stream, "peak_x   = %8d\n", stats->peak_x);
    msg_to_file(stream, "peak_y   = %8d\n", stats->peak_y);
    msg_to_file(stream, "valley_x = %8d\n", stats->valley_x);
    msg_to_file(stream, "valley_y = %8d\n", stats->valley_y);
    msg_to_file(stream, "npoints  = %8d\n", stats->npoints);
}

int32_t dump_bytes(FILE* stream, const uint8_t* bytes, int32_t count, int32_t base) {
    // Absent bytes or a non-positive count print nothing and return 0.
    if (bytes == nullptr || count <= 0) return 0;
    for (int32_t i = 0; i < count; ++i) {
        // Each row starts with the index of its first byte, five columns wide.
        if (i % 10 == 0) msg_to_file(stream, "%5d", i);
        const unsigned b = bytes[i];
        switch (base) {
        case 1: msg_to_file(stream, " %2.2x", b); break;
        case 2: msg_to_file(stream, " %3.3o", b); break;
        case 3: {
            // A leading blank, then eight digits from the most significant bit: byte 5 gives "
            // 00000101".
            char bits[10] = {' '};
            for (int bit = 0; bit < 8; ++bit) bits[1 + bit] = (b >> (7 - bit)) & 1u ? '1' : '0';
            bits[9] = '\0';
            msg_to_file(stream, "%s", bits);
            break;
        }
        default: msg_to_file(stream, " %3d", b); break;
        }
        // A row ends after its tenth byte or after the last byte, so with 23 bytes the rows start
        // at 0, 10 and 20 and the last holds three.
        if (i % 10 == 9 || i == count - 1) msg_to_file(stream, "\n");
    }
    return count;
}
