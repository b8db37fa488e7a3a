// Replacing a file whole: the new contents are written to a temporary file
// beside the file they replace and renamed over it only when complete, so a
// reader of the path sees the old file or the new one, never a part.
//
//     plat::FileReplacement out;
//     if (int err = out.open(path, plat::FileReplacement::Mode::Binary)) ...
//     fwrite(..., out.stream());
//     if (int err = out.commit()) ...      // or just let `out` go: discarded
//
// - The temporary file is created once, with O_EXCL, in the folder of the
//   file it replaces, and kept open until the commit.
// - A symbolic link at the path is followed (link by link, a dangling one
//   included): the file it points to is replaced in its own folder and the
//   link stays a link.
// - Commit: flush, fsync, give the new file the old one's mode and, where
//   the process may set them, its owner and group (a new file gets 0666 less
//   the umask), rename over the target, fsync the folder.
// - An existing character device or FIFO at the path is not replaced: it is
//   opened and written directly. A directory or any other kind of entry is
//   refused (EISDIR, EINVAL).
// - Other names of the old file (hard links) keep the old contents.
//
// Every operation returns 0 or a system error number.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "kelm/platform/file_owner.h"

namespace plat {

class RemoveOnSignal;

// The replacement of one file, written under a temporary name.
class FileReplacement {
public:
    // How the stream writes: bytes as they are, or text with CR LF line ends.
    enum class Mode { Binary, Text };

    FileReplacement();
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Opens the stream that will replace `path` (library path convention).
    // `temp_prefix` starts the temporary file's name; by default it is
    // "." + the target's name + ".part-". Fails when already open.
    int open(const char* path, Mode mode, const char* temp_prefix = nullptr);

    // True between a successful open and the commit or discard.
    bool is_open() const { return static_cast<bool>(stream_); }
    // The stream to write the new contents to; null when closed.
    FILE* stream() const { return stream_.get(); }
    // The open descriptor under the stream (for positioned writes to a
    // binary replacement); -1 when closed.
    int descriptor() const { return fd_; }
    // True when the target is a device or FIFO written in place: its
    // contents cannot be positioned or taken back.
    bool writes_in_place() const { return in_place_; }
    // The file that is replaced (links resolved) and the temporary file;
    // empty when closed or written in place.
    const std::string& target_path() const { return target_; }
    // The temporary file; empty when closed or written in place.
    const std::string& temp_path() const { return temp_; }

    // For programs: the temporary file is removed also when the process is
    // ended by SIGINT, SIGTERM or SIGHUP before the commit (signal_cleanup.h).
    // Called before open, the file is guarded from the moment it exists.
    void remove_on_signal();

    // Puts the written contents in place of the target and closes. On
    // failure the temporary file is removed and the target is as it was.
    int commit();
    // Closes and removes the temporary file; the target is untouched.
    void discard();

private:
    int open_in_place(const std::string& native, Mode mode);
    int open_temporary(const std::string& target, Mode mode, const char* temp_prefix);
    int close_stream();

    FileOwner stream_;
    int fd_ = -1;
    bool in_place_ = false;
    std::string target_;
    std::string temp_;
    std::unique_ptr<RemoveOnSignal> signal_guard_;
    bool guard_wanted_ = false;
};

// The path that `path` (native) names once every symbolic link on its last
// component is followed, a dangling link's target included; relative link
// contents are taken from the link's folder. ELOOP after 40 links.
int resolve_final_link(const std::string& path, std::string& resolved);

}  // namespace plat
