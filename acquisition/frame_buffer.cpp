/*
 * Manages a frame store's memory. fb_alloc releases the store, then allocates blocks for the
 * window widened to multiples of 4; fb_resize reuses the present allocation when the request fits
 * and falls back to fb_alloc when it does not. Both check requests through valid_request and end
 * in record_use, so the alloc_ fields describe the memory while the use fields describe the latest
 * request. Blocks are either slices of one allocation reached through `blocks`, or separate
 * allocations owned through `blocks`; fb_free and fb_clear branch on separate_blocks for that
 * reason. fb_row_pointers turns a sub-window of one block into row addresses, stepping by the
 * widened layout's row length.
 */
#include "acquisition/frame_buffer.h"

#include <cstring>
#include <limits>

#include "errors/err_codes.h"
#include "util/memhooks.h"

namespace {

// The largest data total accepted. Totals end up in int32_t fields such as alloc_size, so anything
// above INT32_MAX is refused.
constexpr int64_t kMaxBytes = std::numeric_limits<int32_t>::max();

// Rounds toward negative infinity for either sign: 7 gives 4, -1 gives -((1 + 3) / 4 * 4) = -4,
// and -4 stays -4.
int32_t floor_to_4(int32_t v) { return v >= 0 ? v / 4 * 4 : -((-v + 3) / 4 * 4); }
// Rounds up by mirroring the floor: ceil_to_4(5) = -floor_to_4(-5) = -(-8) = 8.
int32_t ceil_to_4(int32_t v) { return -floor_to_4(-v); }

bool fits16(int32_t v) { return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max(); }

// Bytes of one block laid out in `stored`.
int64_t block_bytes(const matrix_window& stored, int32_t elem_size) {
    // Widened to 64 bits before multiplying, so width x height x elem_size cannot overflow before
    // it is compared with kMaxBytes.
    return int64_t{stored.width} * stored.height * elem_size;
}

// The checks every allocation and resize share: element size and
// resolution, a window of non-negative size whose widened form has rows and
// columns and fits 16 bits.
bool valid_request(const matrix_window& window, matrix_window& widened, int32_t elem_size, int32_t elem_res) {
    // The sign checks come before widen_to_4, and the widened size must be non-zero. A width-0
    // window at x = 5 still passes, because it widens to 4..8, which is width 4.
    return elem_size > 0 && elem_res >= 1 && window.width >= 0 && window.height >= 0 &&
           kelm::acquisition::widen_to_4(window, widened) && widened.width > 0 && widened.height > 0;
}

// Records the use of the store for a request (the allocation fields stay).
void record_use(frame_buffer& s, const matrix_window& window, const matrix_window& widened, int32_t count,
                int32_t elem_size, int32_t elem_res) {
    s.stored = widened;
    s.window = window;
    s.elem_size = elem_size;
    s.elem_res = elem_res;
    s.n_blocks = count;
    // blocksize and size use the requested window, not the widened one. A 10 x 3 window at the
    // origin with 2-byte elements gives blocksize 60, while each stored block is 12 x 4 x 2 = 96
    // bytes.
    s.blocksize = window.width * window.height * elem_size;
    s.size = s.blocksize * count;
    // n_buckets keeps only the low 16 bits of the count; qsize keeps the full count.
    s.n_buckets = static_cast<int16_t>(count);
    s.qsize = count;
}

uint8_t** new_pointer_array(int32_t count) {
    // Zero-filled so that entries not yet set read as null. fb_free relies on this when separate
    // blocks fail part way.
    return static_cast<uint8_t**>(gl_mem_calloc(static_cast<size_t>(count), sizeof(uint8_t*)));
}

}  // namespace

namespace kelm::acquisition {

bool widen_to_4(const matrix_window& window, matrix_window& widened) {
    const int32_t x0 = floor_to_4(window.x);
    const int32_t y0 = floor_to_4(window.y);
    const int32_t x1 = ceil_to_4(int32_t{window.x} + window.width);
    const int32_t y1 = ceil_to_4(int32_t{window.y} + window.height);
    // The widened extents are checked against the int16 range before the narrowing casts below.
    // For example, x = 5 and width 10 give x0 = 4 and x1 = ceil_to_4(15) = 16, so the width is 12.
    if (!fits16(x1 - x0) || !fits16(y1 - y0)) return false;
    widened = {static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<int16_t>(x1 - x0),
               static_cast<int16_t>(y1 - y0)};
    return true;
}

}  // namespace kelm::acquisition

void fb_init(frame_buffer* store) {
    // Zeroing every byte also clears separate_blocks, so a caller who wants separate blocks sets
    // that field after fb_init.
    if (store != nullptr) std::memset(static_cast<void*>(store), 0, sizeof *store);
}

void fb_free(frame_buffer* store) {
    if (store == nullptr) return;
    frame_buffer& s = *store;
    // In the single layout every block pointer points into `matrix`, so only `matrix` is released.
    // In the separate layout each block is released, and `matrix` merely aliases blocks[0].
    if (s.separate_blocks == 0) {
        if (s.matrix != nullptr) gl_mem_free(s.matrix);
    } else if (s.blocks != nullptr) {
        // Only entries inside both counts are visited. Null entries left by a partly failed
        // allocation are skipped.
        for (int32_t i = 0; i < s.alloc_blocks && i < s.alloc_ptrs; ++i)
            if (s.blocks[i] != nullptr) gl_mem_free(s.blocks[i]);
    }
    s.matrix = nullptr;
    if (s.blocks != nullptr) gl_mem_free(s.blocks);
    s.blocks = nullptr;
    // Only the allocation fields, the sizes and the stored extent are cleared. The request fields
    // stay for fb_realloc.
    s.alloc_size = 0;
    s.alloc_win.width = s.alloc_win.height = 0;
    s.alloc_blocks = s.alloc_blocksize = s.alloc_elem_size = s.alloc_ptrs = 0;
    s.size = s.blocksize = 0;
    s.stored.width = s.stored.height = 0;
}

int32_t fb_alloc(frame_buffer* store, const matrix_window* window, int32_t count, int32_t elem_size,
                 int32_t elem_res) {
    if (store == nullptr || window == nullptr) return ERR_INVALID_PARAM;
    // The copy is needed because fb_free below zeroes stored.width and stored.height. A pointer to
    // the store's own stored window therefore still yields the intended request.
    const matrix_window request = *window;  // `window` may be the store's own
    frame_buffer& s = *store;
    // The store is released before the request is checked, so a refused request leaves it empty
    // rather than unchanged.
    fb_free(&s);
    matrix_window widened{};
    if (!valid_request(request, widened, elem_size, elem_res) || count <= 0) return ERR_PARAM_OUT_OF_RANGE;
    const int64_t block = block_bytes(widened, elem_size);
    const int64_t total = block * count;
    // Checked in 64 bits. For example, 1024 x 1024 blocks of 4 bytes are 4,194,304 bytes each, and
    // 512 of them total 2,147,483,648, which is one byte past the limit and is refused.
    if (total > kMaxBytes) return ERR_PARAM_OUT_OF_RANGE;
    s.stored = widened;

    s.blocks = new_pointer_array(count);
    if (s.blocks == nullptr) return ERR_NO_MEM;
    // The counts are set before the data is allocated, so the fb_free calls on the failure paths
    // below walk the pointer array.
    s.alloc_blocks = s.alloc_ptrs = count;
    if (s.separate_blocks == 0) {
        s.matrix = static_cast<uint8_t*>(gl_mem_alloc(static_cast<size_t>(total)));
        if (s.matrix == nullptr) {
            fb_free(&s);
            return ERR_NO_MEM;
        }
        // Block i starts i x block bytes into the single allocation, each block laid out as the
        // widened window.
        for (int32_t i = 0; i < count; ++i) s.blocks[i] = s.matrix + block * i;
    } else {
        for (int32_t i = 0; i < count; ++i) {
            s.blocks[i] = static_cast<uint8_t*>(gl_mem_alloc(static_cast<size_t>(block)));
            if (s.blocks[i] == nullptr) {
                fb_free(&s);
                return ERR_NO_MEM;
            }
        }
        // `matrix` aliases the first block, so the null checks on `matrix` elsewhere also hold for
        // the separate layout.
        s.matrix = s.blocks[0];
    }
    // Each widened coordinate is multiplied by the element size. For example, a widened width of
    // 12 with 2-byte elements is recorded as 24.
    s.alloc_win = {static_cast<int16_t>(widened.x * elem_size), static_cast<int16_t>(widened.y * elem_size),
                   static_cast<int16_t>(widened.width * elem_size), static_cast<int16_t>(widened.height * elem_size)};
    s.alloc_elem_size = elem_size;
    // These casts stay in range because total passed the kMaxBytes check, and block is no larger
    // than total since count is at least 1.
    s.alloc_size = static_cast<int32_t>(total);
    s.alloc_blocksize = static_cast<int32_t>(block);
    record_use(s, request, widened, count, elem_size, elem_res);
    return NO_ERROR;
}

int32_t fb_resize(frame_buffer* store, const matrix_window* window, int32_t count, int32_t elem_size,
                  int32_t elem_res, uint8_t keep) {
    if (store == nullptr || window == nullptr) return ERR_INVALID_PARAM;
    const matrix_window request = *window;
    frame_buffer& s = *store;
    matrix_window widened{};
    // Unlike fb_alloc, a count of 0 passes here and leads to release below. Checking before
    // anything is freed means a refused request leaves the store intact.
    if (!valid_request(request, widened, elem_size, elem_res) || count < 0) return ERR_PARAM_OUT_OF_RANGE;
    // A store without data counts as having no bytes, so any non-zero need leads to reallocation.
    if (s.matrix == nullptr || s.blocks == nullptr) s.alloc_size = 0;
    const bool single = s.separate_blocks == 0;
    const int64_t block = block_bytes(widened, elem_size);
    // The single layout needs all blocks in one allocation. The separate layout needs one block's
    // bytes, compared with alloc_blocksize: three 96-byte blocks need 96.
    const int64_t need = single ? block * count : (count > 0 ? block : 0);
    // Checked for both layouts, so resize refuses the same totals that fb_alloc would.
    if (block * count > kMaxBytes) return ERR_PARAM_OUT_OF_RANGE;
    const int64_t available = single ? s.alloc_size : s.alloc_blocksize;
    // need is 0 only for a count of 0, since the widened sizes and elem_size are positive.
    if (need == 0) {
        fb_free(&s);
        return NO_ERROR;
    }
    // Reallocates when the memory is too small, when it is larger and keep is 0, or when the
    // separate layout has too few blocks. For example, with 200 bytes held and 96 needed, the
    // memory is reused when keep is set and reallocated when it is not.
    if (need > available || (need < available && keep == 0) || (!single && count > s.alloc_blocks)) {
        fb_free(&s);
        // The request is passed as the local copy, so the free cannot alter it.
        return fb_alloc(&s, &request, count, elem_size, elem_res);
    }
    if (single) {
        // The pointer array grows only when more entries are needed. The data already fits,
        // because need is no more than available.
        if (count > s.alloc_ptrs) {
            uint8_t** wider = new_pointer_array(count);
            if (wider == nullptr) {
                fb_free(&s);
                return ERR_NO_MEM;
            }
            // The old array is freed only once the wider one exists. If that allocation fails, the
            // whole store is released instead.
            gl_mem_free(s.blocks);
            s.blocks = wider;
            s.alloc_ptrs = count;
        }
        // Block starts are recomputed for the new widened layout, whose block size may differ from
        // the allocation's. Separate blocks keep their pointers, because each holds at least
        // `need` bytes.
        for (int32_t i = 0; i < count; ++i) s.blocks[i] = s.matrix + block * i;
    }
    record_use(s, request, widened, count, elem_size, elem_res);
    return NO_ERROR;
}

void fb_clear(frame_buffer* store) {
    if (store == nullptr) return;
    const frame_buffer& s = *store;
    if (s.separate_blocks == 0) {
        // Clears alloc_size bytes, which is the whole allocation, not only the blocks in use.
        if (s.matrix != nullptr) std::memset(s.matrix, 0, static_cast<size_t>(s.alloc_size));
    } else if (s.blocks != nullptr) {
        for (int32_t i = 0; i < s.alloc_blocks && i < s.alloc_ptrs; ++i)
            if (s.blocks[i] != nullptr) std::memset(s.blocks[i], 0, static_cast<size_t>(s.alloc_blocksize));
    }
}

int32_t fb_realloc(frame_buffer* store) {
    if (store == nullptr) return ERR_INVALID_PARAM;
    // Rebuilds from the recorded request. fb_free, run inside fb_alloc, leaves window, n_buckets,
    // elem_size and elem_res in place.
    const matrix_window window = store->window;
    return fb_alloc(store, &window, store->n_buckets, store->elem_size, store->elem_res);
}

int32_t fb_realloc_queue(frame_buffer* store) {
    if (store == nullptr) return ERR_INVALID_PARAM;
    // The block count for the rebuild comes from qsize, narrowed to 16 bits by this assignment.
    store->n_buckets = static_cast<int16_t>(store->qsize);
    return fb_realloc(store);
}

int32_t fb_resize_window(frame_buffer* store, const matrix_window* window, int32_t count, uint8_t keep) {
    if (store == nullptr) return ERR_INVALID_PARAM;
    return fb_resize(store, window, count, store->elem_size, store->elem_res, keep);
}

int32_t fb_row_pointers(const frame_buffer* store, const matrix_window* window, int32_t block, uint8_t** rows) {
    if (store == nullptr || rows == nullptr || store->matrix == nullptr || store->blocks == nullptr)
        return ERR_INVALID_PARAM;
    const frame_buffer& s = *store;
    const matrix_window w = window != nullptr ? *window : s.window;
    // A zero-height window still yields one row pointer, so `rows` must hold at least one entry.
    const int32_t row_count = w.height > 0 ? w.height : 1;
    // The window must lie within stored, compared in int32 so that x + width cannot wrap. With
    // stored at x 4..16, a window at x = 5 with width 10 ends at 15 and is accepted; width 12 ends
    // at 17 and is refused.
    if (w.width < 0 || w.height < 0 || w.x < s.stored.x || w.y < s.stored.y ||
        int32_t{w.x} + w.width > int32_t{s.stored.x} + s.stored.width ||
        int32_t{w.y} + row_count > int32_t{s.stored.y} + s.stored.height)
        return ERR_IMPROPER_WINDOW;
    if (block < 0 || block >= s.n_blocks || block >= s.alloc_ptrs) return ERR_PARAM_OUT_OF_RANGE;
    // The row step is the widened layout's row length in bytes, not the requested window's.
    const int64_t stride = int64_t{s.stored.width} * s.elem_size;
    // The single layout computes the block start from the layout, while the separate layout reads
    // it from its pointer.
    uint8_t* const start = s.separate_blocks != 0 ? s.blocks[block] : s.matrix + block * s.stored.height * stride;
    if (start == nullptr) return ERR_INVALID_PARAM;
    // Offsets are taken from the stored origin. With stored at (4,4), a window at (5,6), a stride
    // of 24 and 2-byte elements, the first row is 2 x 24 + 1 x 2 = 50 bytes into the block.
    uint8_t* row = start + (w.y - s.stored.y) * stride + int64_t{w.x - s.stored.x} * s.elem_size;
    for (int32_t r = 0; r < row_count; ++r, row += stride) rows[r] = row;
    return NO_ERROR;
}
