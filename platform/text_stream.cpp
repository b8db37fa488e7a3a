#include "platform/text_stream.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace plat {

namespace {

// State of one translating stream. `held_cr` is a CR read at the end of a
// raw chunk whose follower has not been seen yet.
struct TextCookie {
    int fd;
    bool held_cr = false;
    int pending = -1;
    // Position in characters as the stream delivers them (a CR LF pair is
    // one); negative when unknown (after a write in append mode).
    off64_t position = 0;
    char raw[8192];
};

// A place in the file both as raw offset and as stream position.
struct Place {
    off64_t raw = 0;
    off64_t chars = 0;
};

// Walks the file from its start over the characters the stream delivers
// (a CR LF pair is one, any other byte one) and stops before the first that
// would pass `raw_limit` bytes or `char_limit` characters.
bool walk(int fd, off64_t raw_limit, off64_t char_limit, Place& at) {
    at = Place{};
    auto take = [&](off64_t bytes) {
        if (at.chars >= char_limit || at.raw + bytes > raw_limit) return false;
        at.raw += bytes;
        at.chars += 1;
        return true;
    };
    char chunk[8192];
    bool cr = false;  // a CR at at.raw whose follower is not seen yet
    for (off64_t offset = 0;;) {
        const ssize_t n = ::pread64(fd, chunk, sizeof chunk, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        offset += n;
        for (ssize_t i = 0; i < n; ++i) {
            if (cr) {
                cr = false;
                if (chunk[i] == '\n') {
                    if (!take(2)) return true;
                    continue;
                }
                if (!take(1)) return true;
            }
            if (chunk[i] == '\r') {
                cr = true;
            } else if (!take(1)) {
                return true;
            }
        }
    }
    if (cr) take(1);
    return true;
}

ssize_t write_all(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

ssize_t text_read(void* cookie, char* buf, size_t size) {
    auto* c = static_cast<TextCookie*>(cookie);
    if (size == 0) return 0;
    size_t out = 0;
    // A held CR emitted before a non-LF byte can make one byte more than
    // was read; it waits in `pending` for the next call.
    auto emit = [&](char ch) {
        if (out < size)
            buf[out++] = ch;
        else
            c->pending = static_cast<unsigned char>(ch);
    };
    if (c->pending >= 0) {
        buf[out++] = static_cast<char>(c->pending);
        c->pending = -1;
        return static_cast<ssize_t>(out);
    }
    while (out == 0) {
        ssize_t n;
        do {
            n = ::read(c->fd, c->raw, std::min(size, sizeof c->raw));
        } while (n < 0 && errno == EINTR);
        if (n < 0) return -1;
        if (n == 0) {
            if (c->held_cr) emit('\r');
            c->held_cr = false;
            break;
        }
        for (ssize_t i = 0; i < n; ++i) {
            const char ch = c->raw[i];
            if (c->held_cr) {
                c->held_cr = false;
                if (ch != '\n') emit('\r');
            }
            if (ch == '\r')
                c->held_cr = true;
            else
                emit(ch);
        }
    }
    if (c->position >= 0) c->position += static_cast<off64_t>(out);
    return static_cast<ssize_t>(out);
}

ssize_t text_write(void* cookie, const char* buf, size_t size) {
    auto* c = static_cast<TextCookie*>(cookie);
    char out[2 * 4096];
    size_t used = 0;
    for (size_t i = 0; i < size; ++i) {
        if (used + 2 > sizeof out) {
            if (write_all(c->fd, out, used) < 0) return -1;
            used = 0;
        }
        if (buf[i] == '\n') out[used++] = '\r';
        out[used++] = buf[i];
    }
    if (used > 0 && write_all(c->fd, out, used) < 0) return -1;
    if (c->position >= 0) c->position = (::fcntl(c->fd, F_GETFL) & O_APPEND) != 0 ? -1 : c->position + static_cast<off64_t>(size);
    return static_cast<ssize_t>(size);
}

// Positions count characters as the stream delivers them (a CR LF pair is
// one), so that the stream's own buffer arithmetic holds and a position
// told can be sought back to. Seeking to a position other than the start
// walks the file from its start.
int text_seek(void* cookie, off64_t* offset, int whence) {
    auto* c = static_cast<TextCookie*>(cookie);
    constexpr off64_t kEverything = std::numeric_limits<off64_t>::max();
    Place at;
    off64_t target = *offset;
    if (whence == SEEK_CUR) {
        if (c->position < 0) {
            // Where the descriptor stands, less a CR read but not delivered.
            const off64_t raw = ::lseek64(c->fd, 0, SEEK_CUR);
            if (raw < 0 || !walk(c->fd, raw - (c->held_cr ? 1 : 0), kEverything, at)) return -1;
            c->position = at.chars - (c->pending >= 0 ? 1 : 0);
        }
        target += c->position;
    } else if (whence == SEEK_END) {
        if (!walk(c->fd, kEverything, kEverything, at)) return -1;
        target += at.chars;
    } else if (whence != SEEK_SET) {
        errno = EINVAL;
        return -1;
    }
    if (target < 0) {
        errno = EINVAL;
        return -1;
    }
    off64_t raw = 0;
    if (target > 0) {
        if (!walk(c->fd, kEverything, target, at)) return -1;
        raw = at.raw + (target - at.chars);  // past the end: as many bytes
    }
    if (::lseek64(c->fd, raw, SEEK_SET) < 0) return -1;
    c->held_cr = false;
    c->pending = -1;
    c->position = target;
    *offset = target;
    return 0;
}

std::mutex g_streams_lock;
std::map<const FILE*, int>& streams() {
    static std::map<const FILE*, int> open_streams;
    return open_streams;
}

int text_close(void* cookie) {
    auto* c = static_cast<TextCookie*>(cookie);
    {
        const std::lock_guard<std::mutex> hold(g_streams_lock);
        std::erase_if(streams(), [c](const auto& entry) { return entry.second == c->fd; });
    }
    const int rc = ::close(c->fd);
    delete c;
    return rc;
}

}  // namespace

FILE* fdopen_text(int fd, const char* mode) {
    auto* cookie = new TextCookie;
    cookie->fd = fd;
    cookie_io_functions_t io{text_read, text_write, text_seek, text_close};
    FILE* f = ::fopencookie(cookie, mode, io);
    if (f == nullptr) {
        delete cookie;
        return nullptr;
    }
    const std::lock_guard<std::mutex> hold(g_streams_lock);
    streams()[f] = fd;
    return f;
}

int text_stream_descriptor(FILE* stream) {
    const std::lock_guard<std::mutex> hold(g_streams_lock);
    const auto found = streams().find(stream);
    return found != streams().end() ? found->second : -1;
}

}  // namespace plat
