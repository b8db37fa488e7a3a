/*
 * Runs a simulated board's socket side on its own thread. The constructor binds and listens, then
 * starts serve(), which polls a wake pipe, the listener and at most one client. take() accepts a
 * connection and, for a first client, opens the board and sends the status frame. answer() gathers
 * one request frame at a time into pending_, passes it to the board's control() and sends the
 * status and the block back. The destructor writes to the wake pipe, joins the thread and removes
 * the socket file; pending_, have_ and the client descriptor belong to the serving thread alone.
 */
#include "sim/boardsocket/board_socket_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <stdexcept>

namespace kelm::sim {

namespace {

// A frame: a 32-bit word (control code or status), low byte first, then the
// 12-byte block.
constexpr std::size_t k_word = 4;
// With the 12-byte block this is 16 bytes, the size of pending_.
constexpr std::size_t k_frame = k_word + plat::BOARD_BLOCK_SIZE;

// Little-endian: bytes 01 02 00 00 give 0x0201.
uint32_t word_at(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Sends the answer `status` with `block`; false when the client is gone.
bool send_answer(int client, uint32_t status, std::span<const uint8_t, plat::BOARD_BLOCK_SIZE> block) {
    std::array<uint8_t, k_frame> frame{};
    for (std::size_t i = 0; i < k_word; ++i) frame[i] = static_cast<uint8_t>(status >> (8 * i));
    std::memcpy(frame.data() + k_word, block.data(), block.size());
    std::size_t sent = 0;
    while (sent < frame.size()) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE; short
        // sends are continued from where they stopped.
        const ssize_t n = ::send(client, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool send_status(int client, int status) {
    const std::array<uint8_t, plat::BOARD_BLOCK_SIZE> empty{};
    return send_answer(client, static_cast<uint32_t>(status), empty);
}

}  // namespace

BoardSocketServer::BoardSocketServer(std::string path, std::shared_ptr<plat::SimulatedBoard> board)
    : path_(std::move(path)), board_(std::move(board)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL that the memcpy below copies, so the path must
    // be strictly shorter than it.
    if (path_.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + path_);
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The steps short-circuit, so errno still describes the first step that failed.
    const bool ready = listener_ >= 0 && ::pipe2(wake_, O_CLOEXEC) == 0 &&
                       ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                       ::listen(listener_, 8) == 0;
    if (!ready) {
        // errno is captured before close_descriptors(), whose close calls could change it.
        const std::string why = std::strerror(errno);
        close_descriptors();
        throw std::runtime_error("cannot listen on " + path_ + ": " + why);
    }
    // The thread starts only once every descriptor is ready, so serve() never sees a -1 listener
    // or pipe.
    thread_ = std::thread([this] { serve(); });
}

BoardSocketServer::~BoardSocketServer() {
    if (thread_.joinable()) {
        const char stop = 0;
        // One byte on the pipe wakes poll() in serve(); the write is retried if a signal
        // interrupts it.
        while (::write(wake_[1], &stop, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
        ::unlink(path_.c_str());
    }
    close_descriptors();
}

void BoardSocketServer::close_descriptors() {
    for (int* fd : {&listener_, &wake_[0], &wake_[1]}) {
        // Setting each to -1 lets a second call do nothing.
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void BoardSocketServer::serve() {
    int client = -1;
    for (;;) {
        pollfd waits[3] = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}, {client, POLLIN, 0}};
        // With no client the third entry is left out, so a -1 descriptor is never polled.
        if (::poll(waits, client >= 0 ? 3 : 2, -1) < 0) continue;  // EINTR
        // The stop is checked first, so it wins over pending client traffic.
        if (waits[0].revents != 0) break;
        if (client >= 0 && waits[2].revents != 0 && !answer(client)) {
            ::close(client);
            client = -1;
            (void)board_->on_close();
        }
        // New connections are handled after the client, so a client that left this round frees the
        // board for the one now waiting.
        if (waits[1].revents != 0) take(client);
    }
    if (client >= 0) {
        ::close(client);
        (void)board_->on_close();
    }
}

void BoardSocketServer::take(int& client) {
    const int fresh = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fresh < 0) return;
    // Another client holds the board: this one is told and let go.
    const int status = client >= 0 ? EBUSY : board_->on_open();
    if (!send_status(fresh, status) || status != 0) {
        ::close(fresh);
        return;
    }
    client = fresh;
    // Bytes of a frame left by an earlier client are forgotten.
    have_ = 0;
}

bool BoardSocketServer::answer(int client) {
    // Only the bytes missing from the current frame are asked for, so the next frame's bytes stay
    // in the socket.
    const ssize_t n = ::recv(client, pending_ + have_, k_frame - have_, 0);
    if (n < 0) return errno == EINTR;
    if (n == 0) return false;
    have_ += static_cast<std::size_t>(n);
    // A partial frame waits for later polls to complete it.
    if (have_ < k_frame) return true;
    have_ = 0;
    // exchange clears the flag, so exactly one request is dropped; returning false makes serve()
    // close the connection unanswered.
    if (dropNext_.exchange(false)) return false;
    std::array<uint8_t, plat::BOARD_BLOCK_SIZE> block{};
    std::memcpy(block.data(), pending_ + k_word, block.size());
    // control() may rewrite the block; the rewritten block is the one sent back.
    const int status = board_->control(word_at(pending_), block);
    answered_.fetch_add(1);
    return send_answer(client, static_cast<uint32_t>(status), block);
}

}  // namespace kelm::sim
