/*
 * Makes a unique folder in the temporary folder with mkdtemp and serves the board model's socket
 * in it. The destructor stops the server first, so that the socket is gone before the folder is
 * removed.
 */
#include "sim/virtual/board5_device.h"

#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/file.h"

namespace kelm::virt {

Board5Device::Board5Device() {
    std::string folder = plat::temp_dir() + "/kelm-board5-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) throw std::runtime_error("cannot make a folder in " + plat::temp_dir());
    folder_ = folder;
    try {
        // The destructor does not run when the constructor throws, so the empty folder is removed
        // here.
        server_ = std::make_unique<kelm::sim::BoardSocketServer>(folder_ + "/wrtdev0", model_.board());
    } catch (...) {
        ::rmdir(folder_.c_str());
        throw;
    }
}

Board5Device::~Board5Device() {
    server_.reset();  // removes the socket
    ::rmdir(folder_.c_str());
}

}  // namespace kelm::virt
