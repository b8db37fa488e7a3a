// An instrument in slot 0 whose board port is open on a simulated board of
// the test's board type, with serial time on a line clock: silent or cut
// answers cost no real time, and every byte gap and time-out is exact.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "calibration/sb_release.h"
#include "errors/err_codes.h"
#include "seriallink/sio.h"
#include "seriallink/uz_commands.h"
#include "seriallink/uz_link.h"
#include "platform/line_clock.h"
#include "platform/serial_device.h"
#include "sim/board/board_simulator.h"
#include "util/dev_table.h"

namespace board_test {

class BoardFixture {
public:
    explicit BoardFixture(int32_t board) : sim(board) {}

    void open() {
        ASSERT_EQ(dev_init_cntrl(false), NO_ERROR);
        si = &gl_sys_info[0];
        sb_release(si);
        si->instrBdType = sim.board();
        si->instrComm.set(sim.device_path());
        ASSERT_EQ(ur_initUZ(si), NO_ERROR);
    }

    void close() {
        if (si != nullptr && sb_handle_is_open(si->link.boardPort)) {
            EXPECT_EQ(ur_closeUZ(&si->link.boardPort), NO_ERROR);
        }
        sb_release(si);
    }

    // The command named `base` on the board ("RAMP_LOAD").
    const uz_cmd_def_t& cmd(std::string_view base) const {
        const uz_cmd_def_t* def = uz_find_command(sim.board(), base);
        EXPECT_NE(def, nullptr) << base;
        static const uz_cmd_def_t none{};
        return def != nullptr ? *def : none;
    }

    // Requests the board received with `code`.
    int32_t count_of(uint8_t code) {
        int32_t n = 0;
        for (const auto& r : sim.requests()) n += r.code == code ? 1 : 0;
        return n;
    }

    plat::ScopedLineClock line_time;
    kelm::sim::BoardSimulator sim;
    SystemInfo* si = nullptr;
};

// Every serial board type, for parameterised tests.
inline constexpr int32_t k_boards[] = {1, 3, 6, 7};

class PerBoard : public ::testing::TestWithParam<int32_t>, public BoardFixture {
public:
    PerBoard() : BoardFixture(GetParam()) {}
    void SetUp() override { open(); }
    void TearDown() override { close(); }
};

inline std::string board_name(const ::testing::TestParamInfo<int32_t>& info) {
    return "Board" + std::to_string(info.param);
}

}  // namespace board_test
