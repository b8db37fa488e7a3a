// The board-5 layer against the board-5 register model installed as board
// 0, under a virtual clock, with an Antares instrument record.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "board5/antares.h"
#include "board5/antares_regs.h"
#include "board5/antares_state.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "platform/clock.h"
#include "sim/board5/board5_model.h"
#include "support/test_support.h"

namespace board5_test {

using kelm::sim::RegAccess;
using kelm::sim::RegisterAccess;

// These build expected log entries for one write or one read at an offset with its value, to
// compare against log().
inline RegisterAccess wr(uint32_t offset, uint32_t value) { return {RegAccess::write, offset, 1, value, 0}; }
inline RegisterAccess rd(uint32_t offset, uint32_t value) { return {RegAccess::read, offset, 1, value, 0}; }

class Board5 : public ::testing::Test {
protected:
    // The layer's state is reset before the instrument record is filled, and reset again on
    // destruction so nothing carries into the next test.
    Board5() {
        antares_state_reset();
        info_->instrBdType = 5;
        info_->systemType = 14;
        info_->llcInstr = 3;
    }
    ~Board5() override { antares_state_reset(); }

    // Initialises the layer and forgets the initialisation's accesses.
    void init() {
        // Because ASSERT_EQ sits in a helper, a failure returns only from init(), not from the
        // calling test.
        ASSERT_EQ(antaresHwInit(), ANTARES_OK);
        model_.board()->clear_log();
        messages_.clear();
    }
    std::vector<RegisterAccess> log() const { return model_.board()->log(); }
    // Returns the first n accesses, or the whole log when it is shorter.
    std::vector<RegisterAccess> log_head(size_t n) const {
        std::vector<RegisterAccess> all = log();
        all.resize(std::min(n, all.size()));
        return all;
    }
    // Returns the last n accesses, clamped the same way to the log's length.
    std::vector<RegisterAccess> log_tail(size_t n) const {
        const std::vector<RegisterAccess> all = log();
        return {all.end() - static_cast<ptrdiff_t>(std::min(n, all.size())), all.end()};
    }
    // Counts the accesses of one kind at one offset across the whole log.
    size_t count(RegAccess access, uint32_t offset) const {
        size_t n = 0;
        for (const RegisterAccess& a : log()) n += a.access == access && a.offset == offset ? 1 : 0;
        return n;
    }

    // The complete DAC values written after the first `n`.
    std::vector<uint16_t> dac_writes_since(size_t n) const {
        // When n is at least the number of writes, the result is empty.
        const std::vector<uint16_t> all = model_.dac_writes();
        return n < all.size() ? std::vector<uint16_t>(all.begin() + static_cast<ptrdiff_t>(n), all.end())
                              : std::vector<uint16_t>{};
    }

    // Members are built in declaration order, so the clock exists before the scoped clock takes
    // it, and the model exists before its board is installed. Destruction runs in reverse, so the
    // board is uninstalled before the model goes away.
    plat::VirtualClock clock_;
    plat::ScopedClock scoped_clock_{clock_};
    kelm::sim::Board5Model model_;
    kelm::sim::ScopedRegisterBoard installed_{0, model_.board()};
    std::unique_ptr<SystemInfo> info_ = std::make_unique<SystemInfo>();
    // Captures messages for the test to read; init() empties it.
    testing_support::CaptureMessages messages_;
};

}  // namespace board5_test
