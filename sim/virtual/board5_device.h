// kelm-sim-device's board5: the board-5 bus board model served as board 0
// on the socket "wrtdev0" of a folder of its own, made in the temporary
// folder; a library reaches it with that folder as its board sockets
// folder (plat::BOARD_SOCKETS_ENV).
#pragma once

#include <memory>
#include <string>

#include "sim/board5/board5_model.h"
#include "sim/boardsocket/board_socket_server.h"

namespace kelm::virt {

class Board5Device {
public:
    // Makes the folder and serves the board there. Throws std::runtime_error
    // when it cannot.
    Board5Device();
    // Stops serving and removes the folder.
    ~Board5Device();
    Board5Device(const Board5Device&) = delete;
    Board5Device& operator=(const Board5Device&) = delete;

    // The folder of the board's socket.
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
    kelm::sim::Board5Model model_;
    std::unique_ptr<kelm::sim::BoardSocketServer> server_;
};

}  // namespace kelm::virt
