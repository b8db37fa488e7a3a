// The one owner of an open FILE* stream: closed when the owner goes out of
// scope, or earlier by close() when the caller needs the result of the last
// flush. Every stream the library opens is held by one.
#pragma once

#include <cstdio>

namespace plat {

class FileOwner {
public:
    FileOwner() = default;
    explicit FileOwner(FILE* stream) : stream_(stream) {}
    ~FileOwner() { reset(); }
    FileOwner(FileOwner&& other) noexcept : stream_(other.release()) {}
    FileOwner& operator=(FileOwner&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    FileOwner(const FileOwner&) = delete;
    FileOwner& operator=(const FileOwner&) = delete;

    explicit operator bool() const { return stream_ != nullptr; }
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
    // Closes the stream; false when the final flush or close failed. True
    // when nothing was held.
    bool close() {
        FILE* stream = release();
        return stream == nullptr || std::fclose(stream) == 0;
    }

private:
    FILE* stream_ = nullptr;
};

}  // namespace plat
