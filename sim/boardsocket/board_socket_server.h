// A simulated board served on a Unix-domain socket, for a library in
// another process that reaches its boards over sockets: on each connection
// the server answers with one 16-byte frame whether the board is the
// client's (0: the board's on_open() succeeded; EBUSY while another client
// holds it), then answers every request frame (control code, 12-byte
// block) with one answer frame (status, 12-byte block) from the board's
// control(). A client that goes away hands the board back (on_close()).
//
// The frames are read and written here from the contract (both words
// little-endian first), not with the library's codec. One thread serves
// every connection in turn; the board guards itself against the threads
// that inspect it meanwhile.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/board_driver.h"

namespace kelm::sim {

class BoardSocketServer {
public:
    // Listens on a socket created at `path` and serves `board` there.
    // Throws std::runtime_error when it cannot.
    BoardSocketServer(std::string path, std::shared_ptr<plat::SimulatedBoard> board);
    // Stops serving, closes the client's connection and removes the socket.
    ~BoardSocketServer();
    BoardSocketServer(const BoardSocketServer&) = delete;
    BoardSocketServer& operator=(const BoardSocketServer&) = delete;

    const std::string& path() const { return path_; }

    // The next request is read and then the connection is closed without
    // an answer, as when the serving process dies mid-request.
    void drop_next_request() { dropNext_.store(true); }
    // Requests answered so far.
    uint64_t answered() const { return answered_.load(); }

private:
    void serve();
    void close_descriptors();
    // Takes a new connection: the board's, or refused with EBUSY.
    void take(int& client);
    // Reads from the client; false when its connection has ended.
    bool answer(int client);

    std::string path_;
    std::shared_ptr<plat::SimulatedBoard> board_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};  // the destructor's stop, readable on wake_[0]
    std::atomic<bool> dropNext_{false};
    std::atomic<uint64_t> answered_{0};
    // The frame being received, kept by the serving thread only.
    uint8_t pending_[16] = {};
    std::size_t have_ = 0;
    std::thread thread_;
};

}  // namespace kelm::sim
