// The one owner of an open FILE* stream: closed when the owner goes out of
// scope, or earlier by close() when the caller needs the result of the last
// flush. Every stream the library opens is held by one.
#pragma once

#include <cerrno>
#include <cstdio>

namespace plat {

// Owns one open stream and closes it.
class FileOwner {
public:
    FileOwner() = default;
    // Owns `stream` (may be null).
    explicit FileOwner(FILE* stream) : stream_(stream) {}
    ~FileOwner() { reset(); }
    // Takes the stream of `other`, which holds none after.
    FileOwner(FileOwner&& other) noexcept : stream_(other.release()) {}
    // Closes the stream held and takes that of `other`.
    FileOwner& operator=(FileOwner&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    FileOwner(const FileOwner&) = delete;
    FileOwner& operator=(const FileOwner&) = delete;

    // True when a stream is held.
    explicit operator bool() const { return stream_ != nullptr; }
    // The stream held, or null.
    FILE* get() const { return stream_; }

    // Gives up the stream without closing it.
    FILE* release() {
        FILE* stream = stream_;
        stream_ = nullptr;
        return stream;
    }
    // Closes the stream held (ignoring the result) and holds `next`.
    void reset(FILE* next = nullptr) {
        if (stream_ != nullptr) std::fclose(stream_);
        stream_ = next;
    }
    // Closes the stream: 0, or the system error number when the final
    // flush or close failed (EIO when the system gave none). 0 when nothing
    // was held.
    int close() {
        FILE* stream = release();
        if (stream == nullptr) return 0;
        errno = 0;
        return std::fclose(stream) == 0 ? 0 : errno != 0 ? errno : EIO;
    }

private:
    FILE* stream_ = nullptr;
};

}  // namespace plat
