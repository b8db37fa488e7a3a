#include "platform/mapped_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/mapping_guard.h"
#include "platform/path.h"

namespace plat {

namespace {

size_t page_size() {
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<size_t>(page) : 4096;
}

// Large pages of the page cache can be mapped whole only where the file's
// offset and the address agree modulo their size.
constexpr size_t kLargePage = size_t{2} << 20;

// An inaccessible zero-filled area of `bytes`, starting at a large-page
// boundary when it is at least that long; MAP_FAILED when there is no room.
void* reserve_aligned(size_t bytes) {
    const size_t slack = bytes >= kLargePage ? kLargePage : 0;
    void* raw = ::mmap(nullptr, bytes + slack, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED || slack == 0) return raw;
    const auto address = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t start = (address + kLargePage - 1) & ~uintptr_t{kLargePage - 1};
    if (start > address) ::munmap(raw, start - address);
    if (const uintptr_t tail = address + slack - start; tail > 0)
        ::munmap(reinterpret_cast<void*>(start + bytes), tail);
    return reinterpret_cast<void*>(start);
}

// Reads a descriptor to its end into a buffer with zero padding after it;
// `expected` bytes (the size the file had) fit without growing.
int read_all(int fd, size_t expected, char*& data, size_t& size, size_t& reserved) {
    size_t capacity = std::max<size_t>(expected + 1, 1 << 16);
    size_t used = 0;
    char* buffer = static_cast<char*>(std::malloc(capacity + kMappedPadding));
    if (buffer == nullptr) return ENOMEM;
    for (;;) {
        if (used == capacity) {
            capacity *= 2;
            char* grown = static_cast<char*>(std::realloc(buffer, capacity + kMappedPadding));
            if (grown == nullptr) {
                std::free(buffer);
                return ENOMEM;
            }
            buffer = grown;
        }
        const ssize_t n = ::read(fd, buffer + used, capacity - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            std::free(buffer);
            return err;
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    std::memset(buffer + used, 0, kMappedPadding);
    data = buffer;
    size = used;
    reserved = capacity + kMappedPadding;
    return 0;
}

}  // namespace

MappedFile::~MappedFile() { release(); }

void MappedFile::release() {
    unguard_mapping(guard_slot_);
    guard_slot_ = -1;
    if (data_ != nullptr) {
        if (mapped_)
            ::munmap(data_, reserved_);
        else
            std::free(data_);
    }
    data_ = nullptr;
    size_ = reserved_ = 0;
    mapped_ = false;
}

int MappedFile::open(const char* path) {
    release();
    if (path == nullptr) return EINVAL;
    const std::string native = native_path(path);
    // Without blocking, so a FIFO without writer is seen at once; only a
    // regular file is read (a FIFO or device could be endless).
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st {};
    int err = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (err == 0 && !S_ISREG(st.st_mode)) err = ENODEV;
    if (err == 0 && st.st_size > 0) {
        // A zero-filled reservation one page longer than the file, with the
        // file mapped over its start: the padding after the data is the
        // rest of the last page and the page after it, whatever the size.
        const size_t size = static_cast<size_t>(st.st_size);
        const size_t page = page_size();
        const size_t reserved = (size + page - 1) / page * page + page;
        // Mapped only where a truncation by another process cannot end
        // the process (guarded, mapping_guard.h); read otherwise.
        void* area = mapped_inputs_guarded() ? reserve_aligned(reserved) : MAP_FAILED;
        if (area != MAP_FAILED) {
            if (::mmap(area, size, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) != MAP_FAILED)
                guard_slot_ = guard_mapping(area, reserved - page);
            if (guard_slot_ >= 0) {
                data_ = static_cast<char*>(area);
                size_ = size;
                reserved_ = reserved;
                mapped_ = true;
            } else {
                ::munmap(area, reserved);
            }
        }
    }
    if (err == 0 && !mapped_) err = read_all(fd, static_cast<size_t>(st.st_size), data_, size_, reserved_);
    ::close(fd);
    return err;
}

bool MappedFile::lost() const { return mapping_lost(guard_slot_); }

void MappedFile::advise_read_ahead() const {
    if (!mapped_) return;
    // Not MADV_SEQUENTIAL: it lets the pages go first once read (a file
    // converted again is then read from the disk again), and the two
    // conversion threads do not read front to back.
    (void)::madvise(data_, size_, MADV_WILLNEED);
}

}  // namespace plat
