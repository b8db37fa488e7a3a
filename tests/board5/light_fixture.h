// A board-5 instrument of the light-instrument system type: the register
// model as board 0 under a virtual clock (board5_fixture.h), and the light
// instrument simulator of one variant on a pseudo-terminal, on a line clock.
#pragma once

#include <string>
#include <vector>

#include "board5/kochab_llc.h"
#include "board5_fixture.h"
#include "platform/line_clock.h"
#include "seriallink/sio.h"
#include "sim/lightinstr/light_instrument_model.h"
#include "sim/serial/model_simulator.h"

namespace board5_test {

using kelm::sim::LightFault;
using kelm::sim::LightInstrumentState;

template <typename Model>
class LightBoard : public Board5 {
protected:
    LightBoard() {
        info_->systemType = 17;
        info_->llcInstr = variant();
        info_->llcInstrComm.set(sim_.device_path());
        info_->llcRange[0] = 500;
        info_->llcRange[1] = 9000;
    }
    ~LightBoard() override { kochab_close_llc(info_.get()); }

    static int32_t variant() { return std::is_same_v<Model, kelm::sim::LightInstrumentModel1> ? 1 : 2; }
    LightInstrumentState state() {
        LightInstrumentState copy;
        sim_.with_state([&](LightInstrumentState& s) { copy = s; });
        return copy;
    }
    std::vector<std::string> commands() { return state().commands; }
    void forget() {
        sim_.with_state([](LightInstrumentState& s) { s.commands.clear(); });
        sim_.serial().clear_received();
        messages_.clear();
    }
    bool port_open() const { return sb_handle_is_open(info_->instr.llcInstrPort); }
    // The layer initialised and the instrument open, logs cleared.
    void open_instrument() {
        init();
        ASSERT_EQ(kochabInitLLC(info_.get()), NO_ERROR);
        forget();
    }
    // A line end, variant by variant.
    static std::string end() { return variant() == 1 ? "\n" : "\r"; }

    plat::ScopedLineClock line_time_;
    kelm::sim::ModelSimulator<Model> sim_;
};

}  // namespace board5_test
