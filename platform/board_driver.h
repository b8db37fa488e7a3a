// Bus boards behind a kernel driver: open a board by its number for
// exclusive use, send it device-control requests that exchange one 12-byte
// block in place, close it. Every call returns 0 or a system error number
// (also left in errno).
//
// The numbering, the exclusivity and the checks of a request are done here
// once; where the boards are is a backend chosen at run time: character
// devices for real hardware (the default), boards served by another
// process over sockets (chosen by the environment: BOARD_SOCKETS_ENV), or
// boards simulated inside the process, which is what the tests use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace plat {

// The size of the block every request sends and receives.
inline constexpr std::size_t BOARD_BLOCK_SIZE = 12;
// The handle of a board that is not open.
inline constexpr int32_t BOARD_CLOSED = -1;

// Opens board `number`; `handle` is BOARD_CLOSED unless it succeeds. EBUSY
// when the board is open already (in this process or, for character
// devices, in another), ENOENT when there is no such board.
int board_open(int32_t number, int32_t& handle);
// Closes the board and sets `handle` to BOARD_CLOSED (also when the
// backend reports a failure: the board is no longer usable). EBADF for a
// handle that is not open.
int board_close(int32_t& handle);
// Sends `block` (exactly BOARD_BLOCK_SIZE bytes, else EINVAL) with the
// device-control code `control_code` and receives the answer into it.
int board_request(int32_t handle, uint32_t control_code, std::span<uint8_t> block);

// Where boards are.
class BoardBackend {
public:
    virtual ~BoardBackend() = default;
    // Opens board `number`, storing what close and request need in `token`.
    virtual int open(int32_t number, intptr_t& token) = 0;
    // Closes the board opened as `token`.
    virtual int close(intptr_t token) = 0;
    // Exchanges `block` in place with the board opened as `token`.
    virtual int request(intptr_t token, uint32_t control_code, std::span<uint8_t, BOARD_BLOCK_SIZE> block) = 0;
};

// Real boards: the character device "wrtdev<number>" in a folder (/dev),
// taken with an exclusive lock; a request is ioctl(control_code, block).
class CharacterDeviceBoards final : public BoardBackend {
public:
    // Boards are the devices in `folder`.
    explicit CharacterDeviceBoards(std::string folder = "/dev") : folder_(std::move(folder)) {}
    int open(int32_t number, intptr_t& token) override;
    // Closes the device (which releases its lock).
    int close(intptr_t token) override;
    // ioctl(control_code, block) on the device.
    int request(intptr_t token, uint32_t control_code, std::span<uint8_t, BOARD_BLOCK_SIZE> block) override;
    // The device of board `number`: "<folder>/wrtdev<number>".
    std::string device_path(int32_t number) const;

private:
    std::string folder_;
};

// Boards served by another process (a simulator): the Unix-domain socket
// "wrtdev<number>" in a folder, laid out as the character devices are. On
// connecting, the server answers whether the board is this client's (0) or
// not (EBUSY while another client holds it, or the board's own refusal):
// the exclusivity of the character devices' lock. A request is one frame
// out and one back (board_frame.h), one at a time per board. A peer that
// goes away (its end of the socket closed or reset, its socket without a
// listener) gives ENODEV, a peer that does not answer within 30 s or
// answers a cut frame EIO; after either the board answers every request
// with ENODEV until it is closed, as the stream is out of step.
class SocketBoards final : public BoardBackend {
public:
    // Boards are the sockets in `folder`.
    explicit SocketBoards(std::string folder) : folder_(std::move(folder)) {}
    // Connects to the board's socket: ENOENT when there is none, ENODEV when
    // nobody listens on it, else the server's answer.
    int open(int32_t number, intptr_t& token) override;
    // Closes the connection, which hands the board back to the server.
    int close(intptr_t token) override;
    // Sends the control code and the block, receives the status and the block.
    int request(intptr_t token, uint32_t control_code, std::span<uint8_t, BOARD_BLOCK_SIZE> block) override;
    // The socket of board `number`: "<folder>/wrtdev<number>".
    std::string socket_path(int32_t number) const;

private:
    std::string folder_;
};

// The environment variable that, set to a folder, makes boards served
// over sockets there (SocketBoards) the process's boards instead of the
// character devices; read once, at the first use of a board.
inline constexpr const char* BOARD_SOCKETS_ENV = "KELM_BOARD_SOCKETS";

// One board simulated inside the process. Called on the thread that uses
// the board; a model shared by several threads guards itself.
class SimulatedBoard {
public:
    virtual ~SimulatedBoard() = default;
    // Answers one request in place: 0 or the system error number.
    virtual int control(uint32_t control_code, std::span<uint8_t, BOARD_BLOCK_SIZE> block) = 0;
    // Whether the board may be opened, and whether closing works: 0 or an error.
    virtual int on_open() { return 0; }
    // Whether closing works: 0 or an error.
    virtual int on_close() { return 0; }
};

// Simulated boards by number. A board number without a board does not exist.
class SimulatedBoards final : public BoardBackend {
public:
    // Puts `board` in place of whatever had `number` (null removes it).
    void install(int32_t number, std::shared_ptr<SimulatedBoard> board);
    // Removes every board.
    void remove_all();
    // Opens the board installed as `number`: ENOENT when none, else its on_open().
    int open(int32_t number, intptr_t& token) override;
    // The board's on_close(); ENODEV when it was removed meanwhile.
    int close(intptr_t token) override;
    // The board's control(); ENODEV when it was removed meanwhile.
    int request(intptr_t token, uint32_t control_code, std::span<uint8_t, BOARD_BLOCK_SIZE> block) override;

private:
    std::shared_ptr<SimulatedBoard> find(int32_t number);
    std::mutex mutex_;
    std::map<int32_t, std::shared_ptr<SimulatedBoard>> boards_;
};

// The backend of boards opened from now on; unless another was selected,
// the sockets of the folder BOARD_SOCKETS_ENV names when it is set and not
// empty, else the character devices of /dev. Open boards keep the backend
// they were opened with.
BoardBackend& board_backend();
// Selects `backend` (not owned); null restores the environment's choice.
void set_board_backend(BoardBackend* backend);
// The process's simulated boards (what tests install their models in).
SimulatedBoards& simulated_boards();

// Selects a backend for the lifetime of a scope.
class ScopedBoardBackend {
public:
    // Selects `backend` until the end of the scope.
    explicit ScopedBoardBackend(BoardBackend& backend) { set_board_backend(&backend); }
    ~ScopedBoardBackend() { set_board_backend(nullptr); }
    ScopedBoardBackend(const ScopedBoardBackend&) = delete;
    ScopedBoardBackend& operator=(const ScopedBoardBackend&) = delete;
};

}  // namespace plat
