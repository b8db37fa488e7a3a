#include "platform/replace_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.h"
#include "platform/path.h"
#include "platform/signal_cleanup.h"
#include "platform/text_stream.h"

namespace plat {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit for a path

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

FILE* stream_on(int fd, FileReplacement::Mode mode) {
    return mode == FileReplacement::Mode::Text ? fdopen_text(fd, "w") : ::fdopen(fd, "wb");
}

// The permissions a file created by this process would get.
mode_t new_file_mode() { return 0666 & ~static_cast<mode_t>(process_umask()); }

// Gives the new file the owner, group and mode of the file it replaces.
// Owner and group are kept where the process may set them (the owner only
// as root; the group when the process belongs to it); the mode is set
// after them because a change of owner clears set-id bits.
int take_over_attributes(int fd, const std::string& target) {
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0) return ::fchmod(fd, new_file_mode()) == 0 ? 0 : errno;
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    return ::fchmod(fd, old.st_mode & 07777) == 0 ? 0 : errno;
}

// Makes the rename itself durable. A folder that cannot be opened or synced
// (some file systems refuse) costs only that durability.
void sync_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

int resolve_final_link(const std::string& path, std::string& resolved) {
    std::string current = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            resolved = current;
            return 0;
        }
        std::string content(PATH_MAX, '\0');
        const ssize_t n = ::readlink(current.c_str(), content.data(), content.size());
        if (n < 0) return errno;
        if (static_cast<size_t>(n) >= content.size()) return ENAMETOOLONG;
        content.resize(static_cast<size_t>(n));
        if (content.empty()) return ENOENT;
        current = content.front() == '/' ? content : folder_of(current) + "/" + content;
    }
    return ELOOP;
}

FileReplacement::FileReplacement() = default;

FileReplacement::~FileReplacement() { discard(); }

void FileReplacement::remove_on_signal() {
    guard_wanted_ = true;
    if (!temp_.empty() && !signal_guard_) signal_guard_ = std::make_unique<RemoveOnSignal>(temp_);
}

int FileReplacement::open(const char* path, Mode mode, const char* temp_prefix) {
    if (is_open() || path == nullptr) return EINVAL;
    const std::string native = native_path(path);
    if (native.empty()) return ENOENT;
    // What the path names, as the kernel follows it: this also sees through
    // links whose content is no path (/dev/stdout on a pipe).
    struct stat st {};
    if (::stat(native.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return open_in_place(native, mode);
        if (!S_ISREG(st.st_mode)) return EINVAL;
    } else if (errno != ENOENT) {
        return errno;
    }
    std::string target;
    if (const int err = resolve_final_link(native, target); err != 0) return err;
    return open_temporary(target, mode, temp_prefix);
}

int FileReplacement::open_in_place(const std::string& native, Mode mode) {
    const int fd = ::open(native.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    FILE* stream = stream_on(fd, mode);
    if (stream == nullptr) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    stream_.reset(stream);
    fd_ = fd;
    in_place_ = true;
    return 0;
}

int FileReplacement::open_temporary(const std::string& target, Mode mode, const char* temp_prefix) {
    std::string temp = folder_of(target);
    temp.push_back('/');
    if (temp_prefix != nullptr)
        temp.append(temp_prefix);
    else
        temp.append(".").append(name_of(target)).append(".part-");
    temp.append("XXXXXX");
    // A terminal signal that comes between the file's creation and its guard
    // waits until the guard is armed, so it never leaves the file behind.
    sigset_t terminal {};
    sigset_t previous {};
    sigemptyset(&terminal);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&terminal, sig);
    if (guard_wanted_) ::pthread_sigmask(SIG_BLOCK, &terminal, &previous);
    // mkostemp creates the name with O_EXCL and hands back its descriptor:
    // the file is never looked up by name again before the rename.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    const int create_error = errno;
    if (guard_wanted_) {
        if (fd >= 0) signal_guard_ = std::make_unique<RemoveOnSignal>(temp);
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    if (fd < 0) return create_error;
    FILE* stream = stream_on(fd, mode);
    if (stream == nullptr) {
        const int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        signal_guard_.reset();
        return err;
    }
    stream_.reset(stream);
    fd_ = fd;
    in_place_ = false;
    target_ = target;
    temp_ = std::move(temp);
    return 0;
}

int FileReplacement::close_stream() {
    fd_ = -1;
    if (!stream_) return 0;
    // A write that failed earlier left only the stream's error flag.
    const bool failed = std::ferror(stream_.get()) != 0;
    if (const int err = stream_.close(); err != 0) return err;
    return failed ? EIO : 0;
}

int FileReplacement::commit() {
    if (!is_open()) return EBADF;
    int err = 0;
    errno = 0;
    if (std::fflush(stream_.get()) != 0) err = errno != 0 ? errno : EIO;
    // Devices and FIFOs cannot be synced (EINVAL) and need not be.
    if (err == 0 && !in_place_ && ::fsync(fd_) != 0) err = errno;
    if (err == 0 && !in_place_) err = take_over_attributes(fd_, target_);
    if (const int closed = close_stream(); err == 0) err = closed;
    if (in_place_) {
        in_place_ = false;
        return err;
    }
    if (err == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temp_.c_str());
    } else {
        sync_folder(folder_of(target_));
    }
    signal_guard_.reset();
    temp_.clear();
    target_.clear();
    return err;
}

void FileReplacement::discard() {
    (void)close_stream();
    if (!temp_.empty()) ::unlink(temp_.c_str());
    signal_guard_.reset();
    temp_.clear();
    target_.clear();
    in_place_ = false;
}

}  // namespace plat
