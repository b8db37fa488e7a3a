// Writing at a given offset of an open file without moving its position, so
// that several threads can fill their parts of one file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// Writes all `size` bytes at `offset` of descriptor `fd`. Returns 0 or the
// system error number.
int write_at(int fd, const void* data, size_t size, uint64_t offset);

// Asks the system to start writing `size` bytes at `offset` of `fd` to the
// disk now, without waiting: a later fsync then waits only for what was
// written after. A hint: does nothing where the system has no such call.
void start_writeback(int fd, uint64_t offset, uint64_t size);

}  // namespace plat
