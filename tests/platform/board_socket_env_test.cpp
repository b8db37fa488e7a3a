// The environment chooses the boards: with BOARD_SOCKETS_ENV naming a
// folder before the first board is used, the process's boards are that
// folder's sockets. A program of its own, as the choice is made once.
#include <gtest/gtest.h>

#include "boardio/rtio.h"
#include "errors/err_codes.h"
#include "platform/board_driver.h"
#include "platform/env.h"
#include "sim/board5/board5_model.h"
#include "sim/boardsocket/board_socket_server.h"
#include "support/test_support.h"

namespace {

TEST(BoardSocketEnvironment, NamesTheFolderOfTheBoards) {
    testing_support::TempDir dir;
    kelm::sim::Board5Model model;
    kelm::sim::BoardSocketServer server(dir.file("wrtdev0"), model.board());
    plat::set_env(plat::BOARD_SOCKETS_ENV, dir.path().c_str());

    auto* sockets = dynamic_cast<plat::SocketBoards*>(&plat::board_backend());
    ASSERT_NE(sockets, nullptr);
    EXPECT_EQ(sockets->socket_path(0), dir.file("wrtdev0"));
    int32_t handle = -1;
    ASSERT_EQ(rtio_open(0, &handle), NO_ERROR);
    uint8_t type = 0;
    EXPECT_EQ(rtio_read8(handle, 13, &type), NO_ERROR);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(rtio_close(&handle), NO_ERROR);
    plat::unset_env(plat::BOARD_SOCKETS_ENV);
}

}  // namespace
