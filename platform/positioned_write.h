// Writing at a given offset of an open file without moving its position, so
// that several threads can fill their parts of one file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// Writes all `size` bytes at `offset` of descriptor `fd`. Returns 0 or the
// system error number.
int write_at(int fd, const void* data, size_t size, uint64_t offset);

}  // namespace plat
