// The portable half of the board driver interface: handles, exclusivity,
// request checks and the choice of backend.
#include "platform/board_driver.h"

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>

namespace plat {

namespace {

struct OpenBoard {
    BoardBackend* backend;
    int32_t number;
    intptr_t token;
};

// Process-lifetime: boards may be used from any thread until the end.
struct BoardTable {
    std::mutex mutex;
    std::map<int32_t, OpenBoard> open;
    int32_t next_handle = 1;
};

BoardTable& table() {
    static BoardTable& t = *new BoardTable;
    return t;
}

std::atomic<BoardBackend*> g_backend{nullptr};

// Copies the board open under `handle`, taking it out of the table when
// `take` is set; false when the handle is not open.
bool lookup(int32_t handle, OpenBoard& board, bool take) {
    BoardTable& t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.open.find(handle);
    if (it == t.open.end()) return false;
    board = it->second;
    if (take) t.open.erase(it);
    return true;
}

int fail(int error) {
    errno = error;
    return error;
}

}  // namespace

BoardBackend& board_backend() {
    static CharacterDeviceBoards& devices = *new CharacterDeviceBoards;
    BoardBackend* b = g_backend.load();
    return b != nullptr ? *b : devices;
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
        if (board.backend == &backend && board.number == number) return fail(EBUSY);
    }
    intptr_t token = 0;
    if (const int error = backend.open(number, token); error != 0) return fail(error);
    while (t.open.contains(t.next_handle)) t.next_handle = t.next_handle == INT32_MAX ? 1 : t.next_handle + 1;
    handle = t.next_handle;
    t.next_handle = handle == INT32_MAX ? 1 : handle + 1;
    t.open.emplace(handle, OpenBoard{&backend, number, token});
    return 0;
}

int board_close(int32_t& handle) {
    OpenBoard board{};
    if (!lookup(handle, board, true)) return fail(EBADF);
    handle = BOARD_CLOSED;
    const int error = board.backend->close(board.token);
    return error != 0 ? fail(error) : 0;
}

int board_request(int32_t handle, uint32_t control_code, std::span<uint8_t> block) {
    if (block.size() != BOARD_BLOCK_SIZE) return fail(EINVAL);
    OpenBoard board{};
    if (!lookup(handle, board, false)) return fail(EBADF);
    // Requests to different boards run at once; the caller does not close a
    // board while one of its own requests on it runs.
    const int error = board.backend->request(board.token, control_code, block.first<BOARD_BLOCK_SIZE>());
    return error != 0 ? fail(error) : 0;
}

}  // namespace plat
