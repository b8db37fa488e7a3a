// kelm-sim-device's options on a board: the silence faults (from a named
// command, after a count of answers), the call log's lines, and the
// refusal of what it does not know. The board's model is driven directly,
// its answers counted.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/board/board_simulator.h"
#include "sim/virtual/device_options.h"
#include "support/test_support.h"

namespace {

using kelm::sim::BoardModel;
using kelm::sim::BoardSimulator;

// Counts the answers a model gives.
class Answers final : public kelm::sim::DeviceOutput {
public:
    void reply(std::string_view, std::string bytes) override { count += bytes.empty() ? 0 : 1; }
    void send(std::string) override {}
    void send_later(uint32_t, std::string) override {}
    int count = 0;
};

// The framed request of board 3's command `name` with `params`.
std::string request(std::string_view name, std::vector<uint8_t> params = {}) {
    for (const kelm::sim::BoardCommand& c : kelm::sim::board_commands()) {
        if (c.board == 3 && c.name == name) {
            params.insert(params.begin(), c.code);
            return kelm::sim::board_frame(params);
        }
    }
    ADD_FAILURE() << name;
    return {};
}

// Sends the requests to the board; the answers it gave.
int send(BoardSimulator& board, const std::vector<std::string>& requests) {
    Answers out;
    board.with_model([&](BoardModel& m) {
        for (const std::string& r : requests)
            m.receive(std::span(reinterpret_cast<const uint8_t*>(r.data()), r.size()), out);
    });
    return out.count;
}

// argv of `words`, with a program name first.
struct Argv {
    explicit Argv(std::vector<std::string> w) : words(std::move(w)) {
        for (std::string& word : words) pointers.push_back(word.data());
    }
    int argc() { return static_cast<int>(pointers.size()); }
    std::vector<std::string> words;
    std::vector<char*> pointers;
};

TEST(DeviceOptions, SilenceFromACommandOrAfterACount) {
    const std::string version = request("SW_VERSION");
    const std::string start = request("RAMP_START", {0});
    const struct {
        const char* fault;
        std::vector<std::string> requests;
        int answers;
    } cases[] = {
        {"silent-from=RAMP_START", {version, version, start, version}, 2},
        {"silent-from=LLC_SET", {version, start, version}, 3},  // never comes
        {"silent-after=2", {version, version, version, start}, 2},
        {"silent-after=1", {start, version}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        BoardSimulator board(3);
        kelm::sim::DeviceOptions options;
        options.fault = c.fault;
        std::string error;
        ASSERT_TRUE(kelm::sim::apply_board_options(options, board, error)) << error;
        EXPECT_EQ(send(board, c.requests), c.answers);
        // What goes unanswered is still received.
        EXPECT_EQ(board.requests().size(), c.requests.size());
    }
}

TEST(DeviceOptions, CallLogHasALinePerRequestInOrder) {
    testing_support::TempDir dir;
    BoardSimulator board(3);
    kelm::sim::DeviceOptions options;
    options.logFile = dir.file("board.log");
    options.fault = "silent-from=RAMP_START";
    std::string error;
    ASSERT_TRUE(kelm::sim::apply_board_options(options, board, error)) << error;
    std::string bad = request("SW_VERSION");
    bad.back() = static_cast<char>(bad.back() + 1);  // a wrong checksum
    EXPECT_EQ(send(board, {request("SW_VERSION"), request("LLC_SET", {7}), bad, request("RAMP_START", {2})}), 3);
    EXPECT_EQ(testing_support::read_file(dir.file("board.log")),
              "SW_VERSION\nLLC_SET 7\nSW_VERSION (refused)\nRAMP_START 2\n");
}

TEST(DeviceOptions, RefusesWhatItDoesNotKnow) {
    for (const char* fault : {"silent-after=0", "silent-after=x", "silent-from=", "smoke"}) {
        SCOPED_TRACE(fault);
        BoardSimulator board(3);
        kelm::sim::DeviceOptions options;
        options.fault = fault;
        std::string error;
        EXPECT_FALSE(kelm::sim::apply_board_options(options, board, error));
        EXPECT_NE(error.find("unknown fault"), std::string::npos) << error;
    }
    BoardSimulator board(3);
    kelm::sim::DeviceOptions options;
    options.logFile = "/nonexistent/folder/board.log";
    std::string error;
    EXPECT_FALSE(kelm::sim::apply_board_options(options, board, error));

    // Options before the kind; the kind's index, or -1.
    Argv good({"kelm-sim-device", "--log", "a.log", "--fault", "silent-after=3", "board", "3"});
    kelm::sim::DeviceOptions taken;
    EXPECT_EQ(kelm::sim::take_device_options(good.argc(), good.pointers.data(), taken), 5);
    EXPECT_EQ(taken.logFile, "a.log");
    EXPECT_EQ(taken.fault, "silent-after=3");
    for (std::vector<std::string> words : {std::vector<std::string>{"d", "--log"}, {"d", "--colour", "red", "board"}}) {
        Argv bad(words);
        EXPECT_EQ(kelm::sim::take_device_options(bad.argc(), bad.pointers.data(), taken), -1);
    }
}

}  // namespace
