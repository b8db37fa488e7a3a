// Removing a file when the process is ended by a terminal signal.
//
// A program that writes a large temporary file registers its path; when
// SIGINT, SIGTERM or SIGHUP arrives (Ctrl-C, kill, a closed terminal) the
// file is unlinked and the process then ends with the signal's usual status,
// as it would have without the handler. A signal the process ignores (for
// example SIGHUP under nohup) stays ignored. Library code never installs
// this: only programs, for the files they own.
#pragma once

#include <string>

namespace plat {

// While it lives, the file at `native_path` is removed on a terminal signal.
// Several may live at once (up to 8; more are not guarded).
class RemoveOnSignal {
public:
    // Guards the file at `native_path` (a system path).
    explicit RemoveOnSignal(const std::string& native_path);
    ~RemoveOnSignal();
    RemoveOnSignal(const RemoveOnSignal&) = delete;
    RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;

private:
    int slot_;
};

}  // namespace plat
