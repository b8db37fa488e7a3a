/*
 * Writes through pwrite, which takes the offset itself and leaves the descriptor's file position
 * untouched, and offers sync_file_range as a write-back hint where its flag is defined.
 */
#include "platform/positioned_write.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace plat {

int write_at(int fd, const void* data, size_t size, uint64_t offset) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A write of zero bytes would repeat forever, so it counts as an I/O error.
        if (n == 0) return EIO;
        bytes += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return 0;
}

void start_writeback(int fd, uint64_t offset, uint64_t size) {
#ifdef SYNC_FILE_RANGE_WRITE
    (void)::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
    (void)offset;
    (void)size;
#endif
}

}  // namespace plat
