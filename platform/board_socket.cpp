// Boards served by another process over Unix-domain sockets.
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/board_driver.h"
#include "platform/board_frame.h"

namespace plat {

namespace {

// A peer that neither answers nor goes away is given up on after this long:
// far beyond any simulated board's answer, short of a hang.
constexpr time_t k_answer_wait_s = 30;

// One open board: its connection, and the lock that keeps one request's
// frames together when several threads use the board.
struct Connection {
    explicit Connection(int descriptor) : fd(descriptor) {}
    ~Connection() {
        if (fd >= 0) ::close(fd);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    int fd;
    std::mutex mutex;
    bool broken = false;  // guarded by mutex: the stream is out of step
};

// A system error of the socket as the board's: a peer gone is ENODEV, a
// wait given up or anything else EIO.
int peer_error(int error) {
    return error == EPIPE || error == ECONNRESET || error == ENOTCONN ? ENODEV : EIO;
}

int send_all(int fd, const BoardFrame& frame) {
    std::size_t sent = 0;
    while (sent < frame.size()) {
        // MSG_NOSIGNAL: a peer gone is an error here, not SIGPIPE.
        const ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return peer_error(errno);
        sent += static_cast<std::size_t>(n);
    }
    return 0;
}

// One whole frame; its end before the frame's end is a peer gone.
int receive_all(int fd, BoardFrame& frame) {
    std::size_t got = 0;
    while (got < frame.size()) {
        const ssize_t n = ::recv(fd, frame.data() + got, frame.size() - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return peer_error(errno);
        if (n == 0) return ENODEV;
        got += static_cast<std::size_t>(n);
    }
    return 0;
}

// Both directions give up after k_answer_wait_s.
int limit_waits(int fd) {
    const timeval limit{k_answer_wait_s, 0};
    for (const int option : {SO_RCVTIMEO, SO_SNDTIMEO}) {
        if (::setsockopt(fd, SOL_SOCKET, option, &limit, sizeof limit) != 0) return errno;
    }
    return 0;
}

Connection* connection_of(intptr_t token) { return reinterpret_cast<Connection*>(token); }

}  // namespace

std::string SocketBoards::socket_path(int32_t number) const { return folder_ + "/wrtdev" + std::to_string(number); }

int SocketBoards::open(int32_t number, intptr_t& token) {
    const std::string path = socket_path(number);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return ENAMETOOLONG;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    auto connection = std::make_unique<Connection>(fd);
    if (const int error = limit_waits(fd); error != 0) return error;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // A socket left behind by a server that ended: the board is gone.
        return errno == ECONNREFUSED ? ENODEV : errno;
    }
    // The server's answer: whether the board is ours.
    BoardFrame greeting{};
    if (const int error = receive_all(fd, greeting); error != 0) return error;
    uint32_t status = 0;
    std::array<uint8_t, BOARD_BLOCK_SIZE> unused{};
    board_frame_decode(greeting, status, unused);
    if (const int error = board_answer_error(status); error != 0) return error;
    token = reinterpret_cast<intptr_t>(connection.release());
    return 0;
}

int SocketBoards::close(intptr_t token) {
    // The board table closes a board only when no request runs on it.
    const std::unique_ptr<Connection> connection(connection_of(token));
    const int fd = std::exchange(connection->fd, -1);
    return ::close(fd) == 0 ? 0 : errno;
}

int SocketBoards::request(intptr_t token, uint32_t control_code, std::span<uint8_t, BOARD_BLOCK_SIZE> block) {
    Connection& connection = *connection_of(token);
    std::lock_guard lock(connection.mutex);
    if (connection.broken) return ENODEV;
    BoardFrame frame = board_frame_encode(control_code, block);
    int error = send_all(connection.fd, frame);
    if (error == 0) error = receive_all(connection.fd, frame);
    if (error != 0) {
        connection.broken = true;
        return error;
    }
    uint32_t status = 0;
    board_frame_decode(frame, status, block);
    return board_answer_error(status);
}

}  // namespace plat
