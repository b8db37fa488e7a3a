/*
 * Gives fopen-style opening and common file operations on POSIX calls, taking portable paths
 * through native_path and reporting failure as a system error number, errno or an empty optional.
 * Opening parses the mode into open(2) flags, opens a close-on-exec descriptor, then wraps it in a
 * stream: a plain stdio stream for binary modes, a text stream otherwise. Status, copy, rename,
 * mode and folder helpers are independent of one another and share no state.
 */
#include "platform/file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/env.h"
#include "platform/file_owner.h"
#include "platform/path.h"
#include "platform/text_stream.h"

namespace plat {

namespace {

// The result of parse_mode: open(2) flags, whether the stream is binary, and the stdio mode
// without 'b' or 't'.
struct ParsedMode {
    int flags = 0;
    bool binary = false;
    char stdio_mode[4] = {};
};

// Turns an fopen-style mode into open(2) flags and the mode to give the
// stream. Returns false for a mode that is not one of fopen's.
bool parse_mode(const char* mode, ParsedMode& out) {
    if (mode == nullptr) return false;
    bool plus = false;
    // Only '+', 'b' and 't' may follow the first letter; their order does not matter, so "rb+" and
    // "r+b" both give O_RDWR, binary, stdio mode "r+".
    for (const char* m = mode + 1; *m != '\0'; ++m) {
        if (*m == '+') plus = true;
        else if (*m == 'b') out.binary = true;
        else if (*m != 't') return false;
    }
    const int rw = plus ? O_RDWR : 0;
    switch (mode[0]) {
    case 'r': out.flags = plus ? O_RDWR : O_RDONLY; break;
    // For example "wt" gives O_WRONLY|O_CREAT|O_TRUNC, a text stream and stdio mode "w".
    case 'w': out.flags = (plus ? rw : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': out.flags = (plus ? rw : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: return false;
    }
    out.stdio_mode[0] = mode[0];
    if (plus) out.stdio_mode[1] = '+';
    return true;
}

}  // namespace

namespace {

// Gives an open descriptor its stream; closes it when that fails.
FILE* stream_of(int fd, const ParsedMode& pm) {
    FILE* f = pm.binary ? ::fdopen(fd, pm.stdio_mode) : fdopen_text(fd, pm.stdio_mode);
    if (f == nullptr) {
        // errno is kept across close so the caller sees why fdopen failed.
        const int saved = errno;
        ::close(fd);
        errno = saved;
    }
    return f;
}

}  // namespace

FILE* open_file(const char* path, const char* mode) {
    ParsedMode pm;
    if (path == nullptr || !parse_mode(mode, pm)) {
        errno = EINVAL;
        return nullptr;
    }
    const std::string native = native_path(path);
    // 0666 is reduced by the process umask, as for fopen.
    const int fd = ::open(native.c_str(), pm.flags | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    return stream_of(fd, pm);
}

FILE* open_regular_file(const char* path, const char* mode) {
    ParsedMode pm;
    // Only read-only modes are taken ("r", "rb", "rt"); a '+' or a write mode fails with EINVAL.
    if (path == nullptr || !parse_mode(mode, pm) || pm.flags != O_RDONLY) {
        errno = EINVAL;
        return nullptr;
    }
    const std::string native = native_path(path);
    // Opening without blocking returns at once for a FIFO without writer;
    // the descriptor's own status then decides, so nothing can swap the
    // entry between the check and the read.
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // FIFOs, devices and folders are refused here, after being opened without blocking.
        errno = kNotRegularFile;
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // O_NONBLOCK is cleared again so reads through the stream block like any regular file read.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return nullptr;
    }
    return stream_of(fd, pm);
}

std::optional<FileStatus> file_status(const char* path) {
    if (path == nullptr) return std::nullopt;
    const std::string native = native_path(path);
    // An empty native path is treated as not found.
    if (native.empty()) return std::nullopt;
    struct stat st {};
    // stat follows symbolic links, so a link reports the kind and size of its target.
    if (::stat(native.c_str(), &st) != 0) return std::nullopt;
    FileKind kind = S_ISREG(st.st_mode) ? FileKind::Regular
                    : S_ISDIR(st.st_mode) ? FileKind::Directory
                                          : FileKind::Other;
    return FileStatus{kind, static_cast<uint64_t>(st.st_size), static_cast<int64_t>(st.st_mtime)};
}

bool is_regular_file(const char* path) {
    const auto st = file_status(path);
    return st && st->kind == FileKind::Regular;
}

bool is_directory(const char* path) {
    const auto st = file_status(path);
    return st && st->kind == FileKind::Directory;
}

bool same_file(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return false;
    struct stat sa {};
    struct stat sb {};
    // Equal device and inode numbers mean one file, so two hard links, or a link and its target,
    // count as the same.
    return ::stat(native_path(a).c_str(), &sa) == 0 && ::stat(native_path(b).c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::optional<uint64_t> stream_size(FILE* stream) {
    if (stream == nullptr) return std::nullopt;
    int fd = ::fileno(stream);
    // fileno can fail for a text stream; its descriptor then comes from the text stream layer.
    if (fd < 0) fd = text_stream_descriptor(stream);
    struct stat st {};
    // Flushing first makes buffered writes count in the reported size.
    if (fd < 0 || ::fflush(stream) != 0 || ::fstat(fd, &st) != 0) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

int copy_file(const char* source, const char* destination) {
    if (source == nullptr || destination == nullptr) return EINVAL;
    std::error_code ec;
    std::filesystem::copy_file(native_path(source), native_path(destination),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec) return 0;
    // Errors from other categories have no errno meaning and are reported as EIO.
    return ec.category() == std::generic_category() || ec.category() == std::system_category()
               ? ec.value()
               : EIO;
}

int remove_file(const char* path) {
    if (path == nullptr) return EINVAL;
    return ::unlink(native_path(path).c_str()) == 0 ? 0 : errno;
}

int rename_file(const char* from, const char* to) {
    if (from == nullptr || to == nullptr) return EINVAL;
    return ::rename(native_path(from).c_str(), native_path(to).c_str()) == 0 ? 0 : errno;
}

unsigned process_umask() {
    // Read, never set: setting the mask to learn it would change it for
    // every other thread meanwhile.
    if (const FileOwner status(std::fopen("/proc/self/status", "re")); status) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        // Reads until the "Umask:" line, whose value is octal.
        while (!found && std::fgets(line, sizeof line, status.get()) != nullptr)
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        if (found) return mask & 0777;
    }
    return 022;  // the usual mask, when the system does not tell
}

int match_file_mode(const char* file, const char* model) {
    if (file == nullptr || model == nullptr) return EINVAL;
    mode_t mode;
    struct stat st {};
    if (::stat(native_path(model).c_str(), &st) == 0) {
        // The model's permission bits, with setuid, setgid and sticky, are copied as they are.
        mode = st.st_mode & 07777;
    } else {
        // Without a model, the file gets the mode a new file would get: with umask 022, 0666 &
        // ~022 = 0644.
        mode = 0666 & ~process_umask();
    }
    return ::chmod(native_path(file).c_str(), mode) == 0 ? 0 : errno;
}

std::string temp_dir() {
    if (auto dir = get_env("TMPDIR"); dir && !dir->empty()) return *dir;
    return "/tmp";
}

std::optional<std::string> temp_file_name(const char* prefix, const std::string& folder) {
    std::string name = folder.empty() ? temp_dir() : folder;
    if (name.back() != '/') name.push_back('/');
    name += prefix != nullptr ? prefix : "";
    name += "XXXXXX";
    // mkstemp replaces XXXXXX and creates the file; it is left on disk, empty, and only its name
    // is returned.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return std::nullopt;
    ::close(fd);
    return name;
}

int make_dir(const char* path) {
    if (path == nullptr) return EINVAL;
    // 0777 is reduced by the process umask.
    return ::mkdir(native_path(path).c_str(), 0777) == 0 ? 0 : errno;
}

std::optional<std::vector<std::string>> list_dir(const char* path) {
    if (path == nullptr) return std::nullopt;
    DIR* dir = ::opendir(native_path(path).c_str());
    if (dir == nullptr) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        // Names come in readdir's order, not sorted.
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

std::string current_dir() {
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    // An empty string means the current folder could not be read.
    return ec ? std::string{} : p.string();
}

}  // namespace plat
