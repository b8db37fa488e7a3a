// Allocator hooks: every dynamically sized library array and working buffer
// is obtained and released through these, so one place decides which
// allocator the library uses. They start as the runtime's allocator and are
// constant-initialised, so static initialisers elsewhere may use them. A
// host may replace them before it uses the library; memory obtained through
// a hook is released through gl_mem_free only.
#pragma once

#include <cstddef>

// Allocates `bytes` bytes, like malloc.
using mem_alloc_fn = void* (*)(size_t bytes);
// Resizes the block `p` to `bytes` bytes, like realloc.
using mem_realloc_fn = void* (*)(void* p, size_t bytes);
// Allocates `count` zeroed elements of `size` bytes, like calloc.
using mem_calloc_fn = void* (*)(size_t count, size_t size);
// Releases a block obtained through one of the other hooks, like free.
using mem_free_fn = void (*)(void* p);

// The library's allocation hook.
extern mem_alloc_fn gl_mem_alloc;
// The library's resizing hook.
extern mem_realloc_fn gl_mem_realloc;
// The library's zeroed-allocation hook.
extern mem_calloc_fn gl_mem_calloc;
// The library's release hook: the only way to free the hooks' memory.
extern mem_free_fn gl_mem_free;
