// A whole file's bytes in memory for reading: mapped where the system can
// map it and the program guards its mapped inputs (mapping_guard.h), read
// otherwise (a pipe, a file system without mapping, a library in a program
// that installed no guard: there a file truncated by another process while
// mapped would end the program with SIGBUS).
//
// At least kMappedPadding zero bytes follow the data and may be read, so a
// parser can look a whole vector ahead and finds a NUL after the last byte.
#pragma once

#include <cstddef>

namespace plat {

// Zero bytes readable after the data.
inline constexpr size_t kMappedPadding = 128;

// A whole file's bytes, mapped or read, followed by kMappedPadding zeros.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Opens `path` (library path convention) and makes its bytes readable.
    // Returns 0 or a system error number.
    int open(const char* path);

    // The file's bytes (null before a successful open).
    const char* data() const { return data_; }
    // The number of the file's bytes, without the padding.
    size_t size() const { return size_; }
    // True when the bytes are mapped, false when they were read.
    bool mapped() const { return mapped_; }
    // True when the file shrank while mapped and pages past its new end
    // were read as zeros (only in a program that called
    // guard_mapped_inputs(), mapping_guard.h; elsewhere such a read ends
    // the process with SIGBUS).
    bool lost() const;

    // Tells the system all the bytes will be read soon, so it reads what is
    // not in memory yet ahead of the parser.
    void advise_read_ahead() const;

    // Releases the bytes (also done by the destructor): unmapping a large
    // file takes a while, which a program may spend on another thread.
    void close() { release(); }

private:
    void release();

    char* data_ = nullptr;
    size_t size_ = 0;
    size_t reserved_ = 0;  // bytes of the mapping or the buffer
    bool mapped_ = false;
    int guard_slot_ = -1;
};

}  // namespace plat
