// The portable half of the board driver interface: handles, exclusivity,
// request checks and the choice of backend.
#include "platform/board_driver.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>

#include "platform/clock.h"
#include "platform/env.h"

namespace plat {

namespace {

// One open board. The record is shared by the table and every request
// running on it; close takes the board out of use, waits until no request
// runs on it and only then closes it, so its descriptor is never closed
// (and its number never reused) under a request.
struct OpenBoard {
    OpenBoard(BoardBackend* b, int32_t n, intptr_t t) : backend(b), number(n), token(t) {}
    BoardBackend* const backend;
    const int32_t number;
    const intptr_t token;
    // Guarded by the table's mutex.
    uint32_t in_flight = 0;
    bool closing = false;
};

// Process-lifetime: boards may be used from any thread until the end.
struct BoardTable {
    std::mutex mutex;
    // Signalled when a closing board's last request ends.
    std::condition_variable request_ended;
    // A board stays here, marked closing, until it is closed: its number
    // and handle are not given out again meanwhile.
    std::map<int32_t, std::shared_ptr<OpenBoard>> open;
    int32_t next_handle = 1;
};

BoardTable& table() {
    static BoardTable& t = *new BoardTable;
    return t;
}

std::atomic<BoardBackend*> g_backend{nullptr};

// A request in flight on the board of `handle`: empty when the handle is
// not open or its board is closing.
class RequestInFlight {
public:
    explicit RequestInFlight(int32_t handle) {
        BoardTable& t = table();
        std::lock_guard lock(t.mutex);
        const auto it = t.open.find(handle);
        if (it == t.open.end() || it->second->closing) return;
        board_ = it->second;
        ++board_->in_flight;
    }
    ~RequestInFlight() {
        if (!board_) return;
        BoardTable& t = table();
        std::lock_guard lock(t.mutex);
        if (--board_->in_flight == 0 && board_->closing) t.request_ended.notify_all();
    }
    RequestInFlight(const RequestInFlight&) = delete;
    RequestInFlight& operator=(const RequestInFlight&) = delete;
    const OpenBoard* operator->() const { return board_.get(); }
    explicit operator bool() const { return board_ != nullptr; }

private:
    std::shared_ptr<OpenBoard> board_;
};

int fail(int error) {
    errno = error;
    return error;
}

// Real hardware unless the environment names a folder of served boards.
BoardBackend& environment_backend() {
    if (const auto folder = get_env(BOARD_SOCKETS_ENV); folder && !folder->empty()) return *new SocketBoards(*folder);
    return *new CharacterDeviceBoards;
}

}  // namespace

BoardBackend& board_backend() {
    static BoardBackend& standard = environment_backend();
    BoardBackend* b = g_backend.load();
    return b != nullptr ? *b : standard;
}

void set_board_backend(BoardBackend* backend) { g_backend.store(backend); }

SimulatedBoards& simulated_boards() {
    static SimulatedBoards& boards = *new SimulatedBoards;
    return boards;
}

int board_open(int32_t number, int32_t& handle) {
    handle = BOARD_CLOSED;
    if (number < 0) return fail(ENOENT);
    BoardBackend& backend = board_backend();
    BoardTable& t = table();
    // The table stays locked while the backend opens, so two threads cannot
    // both take one board.
    std::lock_guard lock(t.mutex);
    for (const auto& [h, board] : t.open) {
        if (board->backend == &backend && board->number == number) return fail(EBUSY);
    }
    intptr_t token = 0;
    if (const int error = backend.open(number, token); error != 0) return fail(error);
    while (t.open.contains(t.next_handle)) t.next_handle = t.next_handle == INT32_MAX ? 1 : t.next_handle + 1;
    handle = t.next_handle;
    t.next_handle = handle == INT32_MAX ? 1 : handle + 1;
    t.open.emplace(handle, std::make_shared<OpenBoard>(&backend, number, token));
    return 0;
}

int board_close(int32_t& handle) {
    BoardTable& t = table();
    const int32_t key = handle;
    std::shared_ptr<OpenBoard> board;
    {
        std::unique_lock lock(t.mutex);
        const auto it = t.open.find(handle);
        if (it == t.open.end() || it->second->closing) return fail(EBADF);
        board = it->second;
        board->closing = true;
        handle = BOARD_CLOSED;
        if (board->in_flight > 0) {
            // Another thread's request: it runs outside the clock's sight.
            const ExternalWait other_thread;
            t.request_ended.wait(lock, [&] { return board->in_flight == 0; });
        }
    }
    const int error = board->backend->close(board->token);
    {
        std::lock_guard lock(t.mutex);
        t.open.erase(key);
    }
    return error != 0 ? fail(error) : 0;
}

int board_request(int32_t handle, uint32_t control_code, std::span<uint8_t> block) {
    if (block.size() != BOARD_BLOCK_SIZE) return fail(EINVAL);
    const RequestInFlight board(handle);
    if (!board) return fail(EBADF);
    // Requests to one board or to different boards run at once.
    const int error = board->backend->request(board->token, control_code, block.first<BOARD_BLOCK_SIZE>());
    return error != 0 ? fail(error) : 0;
}

}  // namespace plat
