// Boards served over Unix-domain sockets, end to end: the library's
// register access (rtio) and the board driver against the board-5 model
// served by a thread of the test or by kelm-sim-device, a process of its
// own. Opening, exclusivity across clients, registers read and written,
// the board's own failures passed on, many threads on one board, and a
// peer that dies mid-request or is killed giving an error, never a hang.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "boardio/rtio.h"
#include "errors/err_codes.h"
#include "platform/board_driver.h"
#include "sim/board5/board5_model.h"
#include "sim/boardsocket/board_socket_server.h"
#include "support/test_support.h"

namespace {

using plat::BOARD_BLOCK_SIZE;
using plat::BOARD_CLOSED;

// Board-5 registers the tests use.
constexpr uint32_t kBoardType = 13;
constexpr uint32_t kLightLow = 12;
constexpr uint32_t kLightHigh = 13;
constexpr uint32_t kStatusA = 0;

// The board-5 model served as board 0 in a folder of the test's own, the
// process's boards being that folder's sockets.
class ServedBoard5 : public ::testing::Test {
protected:
    ~ServedBoard5() override {
        if (handle_ != BOARD_CLOSED) rtio_close(&handle_);
    }

    testing_support::TempDir dir_;
    kelm::sim::Board5Model model_;
    kelm::sim::BoardSocketServer server_{dir_.file("wrtdev0"), model_.board()};
    plat::SocketBoards sockets_{dir_.path()};
    plat::ScopedBoardBackend use_{sockets_};
    testing_support::CaptureMessages messages_;
    int32_t handle_ = BOARD_CLOSED;
};

TEST_F(ServedBoard5, RegistersReadAndWritten) {
    ASSERT_EQ(rtio_open(0, &handle_), NO_ERROR) << messages_.text();
    EXPECT_TRUE(model_.board()->is_open());
    uint8_t type = 0;
    EXPECT_EQ(rtio_read8(handle_, kBoardType, &type), NO_ERROR);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(rtio_write8(handle_, kLightLow, 0x34), NO_ERROR);
    EXPECT_EQ(rtio_write8(handle_, kLightHigh, 0x12), NO_ERROR);
    EXPECT_EQ(model_.state().light, 0x1234);
    model_.set_supply(true, false);
    uint8_t status = 0;
    EXPECT_EQ(rtio_read8(handle_, kStatusA, &status), NO_ERROR);
    EXPECT_EQ(status & 0xC0, 0x40) << "controller supply good, instrument supply not";
    EXPECT_EQ(server_.answered(), 4u);
    EXPECT_EQ(rtio_close(&handle_), NO_ERROR);
    EXPECT_EQ(handle_, -1);
    EXPECT_TRUE(messages_.text().empty()) << messages_.text();
}

// The board's own failures travel as they are: a refused access, an
// unknown control code.
TEST_F(ServedBoard5, TheBoardsFailuresArePassedOn) {
    ASSERT_EQ(rtio_open(0, &handle_), NO_ERROR);
    model_.fail_access(kelm::sim::RegAccess::read, kBoardType, 1, EIO);
    uint8_t type = 0;
    EXPECT_EQ(rtio_read8(handle_, kBoardType, &type), ERR_RTIO);
    EXPECT_NE(messages_.text().find("win_err = 5"), std::string::npos) << messages_.text();
    EXPECT_EQ(rtio_read8(handle_, kBoardType, &type), NO_ERROR) << "the board goes on";

    int32_t raw = BOARD_CLOSED;
    ASSERT_EQ(rtio_close(&handle_), NO_ERROR);
    ASSERT_EQ(plat::board_open(0, raw), 0);
    std::array<uint8_t, BOARD_BLOCK_SIZE> block{};
    EXPECT_EQ(plat::board_request(raw, 0x1234u, block), EINVAL);
    EXPECT_EQ(plat::board_close(raw), 0);

    model_.refuse_open(EACCES);
    EXPECT_EQ(plat::board_open(0, raw), EACCES);
    EXPECT_EQ(raw, BOARD_CLOSED);
}

// One client at a time, as a character device's lock allows: in this
// process the driver refuses, and another client (another process's
// backend) is refused by the server until the board is free again.
TEST_F(ServedBoard5, ExclusiveToOneClient) {
    int32_t first = BOARD_CLOSED, second = BOARD_CLOSED;
    ASSERT_EQ(plat::board_open(0, first), 0);
    EXPECT_EQ(plat::board_open(0, second), EBUSY);

    plat::SocketBoards elsewhere(dir_.path());
    intptr_t token = 0;
    EXPECT_EQ(elsewhere.open(0, token), EBUSY);
    EXPECT_EQ(plat::board_close(first), 0);
    // The server sees the first client gone before it takes the next one
    // only in its own order: the open is retried until the board is free.
    int error = EBUSY;
    while ((error = elsewhere.open(0, token)) == EBUSY) {
        std::this_thread::yield();
    }
    ASSERT_EQ(error, 0);
    EXPECT_EQ(plat::board_open(0, second), EBUSY) << "held by the other client";
    EXPECT_EQ(elsewhere.close(token), 0);
}

TEST_F(ServedBoard5, MissingAndAbandonedBoards) {
    int32_t h = 7;
    EXPECT_EQ(plat::board_open(1, h), ENOENT) << "no socket";
    EXPECT_EQ(h, BOARD_CLOSED);
    // A socket whose server ended without removing it.
    const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = dir_.file("wrtdev2");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(left, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(left);
    EXPECT_EQ(plat::board_open(2, h), ENODEV);
    testing_support::write_file(dir_.file("wrtdev3"), "not a socket");
    EXPECT_NE(plat::board_open(3, h), 0);
    EXPECT_EQ(h, BOARD_CLOSED);
    plat::SocketBoards far(std::string(200, 'x'));
    intptr_t token = 0;
    EXPECT_EQ(far.open(0, token), ENAMETOOLONG);
}

// The server reads a request and closes the connection without an answer:
// the request fails, and so does every later one on the handle, until it
// is closed; opened again, the board answers.
TEST_F(ServedBoard5, APeerGoneMidRequestIsAnError) {
    ASSERT_EQ(rtio_open(0, &handle_), NO_ERROR);
    server_.drop_next_request();
    uint8_t type = 0;
    EXPECT_EQ(rtio_read8(handle_, kBoardType, &type), ERR_RTIO);
    EXPECT_NE(messages_.text().find("win_err = 19"), std::string::npos) << "ENODEV: " << messages_.text();
    EXPECT_EQ(rtio_write8(handle_, kLightLow, 1), ERR_RTIO);
    EXPECT_EQ(rtio_close(&handle_), NO_ERROR);
    int error = EBUSY;
    while ((error = plat::board_open(0, handle_)) == EBUSY) {
        std::this_thread::yield();
    }
    ASSERT_EQ(error, 0);
    EXPECT_EQ(rtio_read8(handle_, kBoardType, &type), NO_ERROR);
    EXPECT_EQ(type, 5);
}

// Threads sharing one board: each request's frames stay together, so
// every thread reads its own register's value, never another's answer.
TEST_F(ServedBoard5, ThreadsShareOneBoard) {
    model_.set_identity(5, 0x32);
    model_.set_switches(false, 0x06);
    ASSERT_EQ(rtio_open(0, &handle_), NO_ERROR);
    // Versions, board type, switches: three registers of different values.
    constexpr std::array<std::pair<uint32_t, uint8_t>, 3> kRegisters = {{{12, 0x32}, {13, 5}, {14, 0x06}}};
    constexpr int kThreads = 6;
    constexpr int kRounds = 200;
    std::vector<int> wrong(kThreads, 0);
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                const auto [offset, expected] = kRegisters[static_cast<std::size_t>(t) % kRegisters.size()];
                for (int i = 0; i < kRounds; ++i) {
                    uint8_t value = 0;
                    if (rtio_read8(handle_, offset, &value) != NO_ERROR || value != expected) ++wrong[t];
                }
            });
        }
    }
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
    EXPECT_EQ(server_.answered(), static_cast<uint64_t>(kThreads * kRounds));
}

// kelm-sim-device's board5: a process of its own that prints the folder of
// its socket; killed, its board gives ENODEV.
class DeviceProcess {
public:
    explicit DeviceProcess(const std::string& tmpdir) {
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("TMPDIR", tmpdir.c_str(), 1);
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            ::execl(KELM_SIM_DEVICE_PROGRAM, KELM_SIM_DEVICE_PROGRAM, "board5", static_cast<char*>(nullptr));
            ::_exit(126);
        }
        ::close(out[1]);
        FILE* in = ::fdopen(out[0], "r");
        for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in)) folder_.push_back(static_cast<char>(c));
        std::fclose(in);
    }
    ~DeviceProcess() { end(SIGTERM); }
    // Sends `signal` and waits for the process; its wait status.
    int end(int signal) {
        int status = 0;
        if (pid_ <= 0) return status;
        ::kill(pid_, signal);
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }
    const std::string& folder() const { return folder_; }

private:
    pid_t pid_ = -1;
    std::string folder_;
};

TEST(BoardSocketProcess, ServedByKelmSimDevice) {
    testing_support::TempDir tmp;
    testing_support::CaptureMessages messages;
    DeviceProcess device(tmp.path());
    ASSERT_TRUE(device.folder().starts_with(tmp.path() + "/")) << device.folder();
    plat::SocketBoards sockets(device.folder());
    plat::ScopedBoardBackend use(sockets);

    int32_t handle = BOARD_CLOSED;
    ASSERT_EQ(rtio_open(0, &handle), NO_ERROR) << messages.text();
    plat::SocketBoards elsewhere(device.folder());
    intptr_t token = 0;
    EXPECT_EQ(elsewhere.open(0, token), EBUSY) << "one client at a time";
    uint8_t type = 0;
    EXPECT_EQ(rtio_read8(handle, kBoardType, &type), NO_ERROR);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(rtio_write8(handle, kLightLow, 0x21), NO_ERROR);

    const int status = device.end(SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(rtio_read8(handle, kBoardType, &type), ERR_RTIO);
    EXPECT_NE(messages.text().find("win_err = 19"), std::string::npos) << "ENODEV: " << messages.text();
    EXPECT_EQ(rtio_close(&handle), NO_ERROR);
    int32_t again = BOARD_CLOSED;
    EXPECT_EQ(plat::board_open(0, again), ENODEV) << "its socket is left, nobody listens";
}

TEST(BoardSocketProcess, EndedBySignalRemovesItsFolder) {
    testing_support::TempDir tmp;
    DeviceProcess device(tmp.path());
    ASSERT_FALSE(device.folder().empty());
    const int status = device.end(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(::access(device.folder().c_str(), F_OK), 0) << device.folder();
}

}  // namespace
