// The frame store: blocks ("buckets") of image data for one window of the
// camera image. The allocation is made for the window widened to multiples
// of 4 pixels and is reused for smaller requests; the use fields always
// describe the last request exactly. Blocks lie one after another in one
// allocation, or (`separate_blocks` set by the caller) are allocated one by
// one. Memory comes from the allocator hooks.
#pragma once

#include <cstdint>

#include "kelm/datafile/matrix_holder.h"

// A frame store: its allocation and the use made of it by the last request.
struct frame_buffer {
    int32_t alloc_size;        // bytes allocated for data (single allocation): blocks x alloc_blocksize
    matrix_window alloc_win;   // aligned window of the allocation, each value x element size
    int32_t alloc_blocks;      // blocks allocated
    int32_t alloc_blocksize;   // bytes per allocated block
    int32_t alloc_elem_size;   // element size of the allocation
    int32_t alloc_ptrs;        // entries of `blocks`
    int32_t separate_blocks;   // 0: one allocation; else one allocation per block (set by the caller)
    int32_t elem_size;         // bytes per element
    int32_t elem_res;          // bits per element, at least 1
    int32_t size;              // bytes in use: blocksize x n_blocks
    int32_t blocksize;         // bytes per block in use: window width x height x elem_size
    int32_t n_blocks;          // blocks in use
    matrix_window window;      // the window in use, as requested
    matrix_window stored;      // the window widened to multiples of 4: the layout of every block
    uint8_t* matrix;           // the first block
    uint8_t** blocks;          // alloc_ptrs block starts
    int32_t qsize;             // blocks wanted by fb_realloc_queue
    int16_t n_buckets;         // blocks (low 16 bits of the count)
};

// Sets every field to zero. An absent store is ignored.
void fb_init(frame_buffer* store);

// Releases what the store holds and allocates `count` blocks for `window`
// widened to multiples of 4. ERR_INVALID_PARAM for an absent store;
// ERR_PARAM_OUT_OF_RANGE (store left released) for elem_size <= 0,
// elem_res < 1, count <= 0, a negative window width or height, a widened
// width or height of 0 or beyond 16 bits, or a total beyond 32 bits;
// ERR_NO_MEM when memory cannot be had (nothing kept).
int32_t fb_alloc(frame_buffer* store, const matrix_window* window, int32_t count, int32_t elem_size,
                 int32_t elem_res);

// Makes the store hold `count` blocks for `window`, reusing the allocation
// when it is large enough (and, unless `keep`, not larger). Same refusals as
// fb_alloc, and a negative count; a need of 0 bytes releases the store.
int32_t fb_resize(frame_buffer* store, const matrix_window* window, int32_t count, int32_t elem_size,
                  int32_t elem_res, uint8_t keep);

// Releases the data. The request (window, n_blocks, elem_size, elem_res,
// qsize, n_buckets) and separate_blocks stay, for fb_realloc. An absent
// store is ignored.
void fb_free(frame_buffer* store);

// Sets every allocated data byte to zero. An absent store is ignored.
void fb_clear(frame_buffer* store);

// fb_alloc with the store's own window, n_buckets, elem_size and elem_res.
int32_t fb_realloc(frame_buffer* store);
// Sets n_buckets to qsize, then fb_realloc.
int32_t fb_realloc_queue(frame_buffer* store);
// fb_resize with the store's own elem_size and elem_res.
int32_t fb_resize_window(frame_buffer* store, const matrix_window* window, int32_t count, uint8_t keep);

// Fills `rows` with the address of each row of `window` (absent: the
// store's window) in block `block`: window height entries, at least one.
// ERR_INVALID_PARAM for an absent store, `rows` or data; ERR_IMPROPER_WINDOW
// for a window outside `stored`; ERR_PARAM_OUT_OF_RANGE for a block outside
// 0 .. n_blocks - 1.
int32_t fb_row_pointers(const frame_buffer* store, const matrix_window* window, int32_t block, uint8_t** rows);

namespace kelm::acquisition {

// `window` widened to multiples of 4 (x, y rounded down; right and bottom
// edges rounded up); false when the result does not fit 16 bits.
bool widen_to_4(const matrix_window& window, matrix_window& widened);

}  // namespace kelm::acquisition
