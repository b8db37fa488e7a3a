// A Vega switched on in alignment view makes the secondary camera live:
// the board simulator says where the view is, the grabber simulator shows
// which camera went live.
#include <gtest/gtest.h>

#include <memory>

#include "errors/err_codes.h"
#include "instrument/vega.h"
#include "tests/acquisition/grab_fixture.h"
#include "tests/instrument/serial_family_fixture.h"

namespace {

using family_test::Names;
using family_test::operator+;

class VegaAlignmentView : public ::testing::Test {
protected:
    // The bench starts the grabber first and its acquisition fields are copied into the record, so
    // the switch-on sees the grabber's state; TearDown drops the board fixture before the bench.
    void SetUp() override {
        bench.set_up();
        bench.start_with(acq_test::kGrabber);
        const AcqState acquisition = bench.fields();
        f = std::make_unique<family_test::SerialFamily>(3, 4);
        f->si->acq = acquisition;
        f->si->pztPwr = -1;
    }
    void TearDown() override {
        f.reset();
        bench.tear_down();
    }
    void view(uint8_t position) {
        // Sets the position the board simulator reports for its alignment-view accessory.
        f->sim.with_state([&](kelm::sim::BoardState& s) { s.accessories["align_view"].position = position; });
    }

    acq_test::ManagerBench bench;
    std::unique_ptr<family_test::SerialFamily> f;
};

TEST_F(VegaAlignmentView, SelectsTheSecondaryCamera) {
    view(1);
    // calls() reports only the grabber calls made after this mark.
    bench.mark();
    ASSERT_EQ(vega_inst_on(f->si), NO_ERROR) << f->messages.text();
    EXPECT_EQ(f->sent().back(), "WAND_MODE");
    EXPECT_EQ(bench.fields().livePrimary, 0);
    EXPECT_EQ(bench.fields().openModeId, 33) << "the secondary camera's mode";
    EXPECT_NE(bench.calls(), "");
    EXPECT_EQ(f->messages.text(), f->ramps.no_ramps_lines() + f->time_line("Instrument on"));
}

TEST_F(VegaAlignmentView, OutOfAlignmentViewTheGrabberIsLeftAlone) {
    view(0);
    bench.mark();
    ASSERT_EQ(vega_inst_on(f->si), NO_ERROR) << f->messages.text();
    // Position 0 makes no grabber call, so the primary camera stays live.
    EXPECT_EQ(bench.calls(), "");
    EXPECT_EQ(bench.fields().livePrimary, 1);
}

}  // namespace
