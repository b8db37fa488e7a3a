// The PIFOC current commands of a type-1 board, from a script: PC_ADC_READ
// answers a sequence of readings (status byte and signed count) and PC_READ
// a sequence of scan currents, each the last one again once its script has
// run out; PC_ADC_SET and RAMP_COMP_LOAD are kept with their parameter
// bytes, PC_RAMP_DONE is counted. The board's faults apply to each of them.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "sim/board/board_simulator.h"

namespace kelm::sim {

struct PifocAdcReading {
    uint8_t status = 0;
    int32_t count = 0;
};

// One PC_READ answer: status, two 16-bit and five 32-bit values, the last
// three the scan's first, mid and last currents.
struct PifocScanCurrents {
    uint8_t status = 0;
    uint16_t words[2] = {0, 0};
    int32_t values[2] = {0, 0};
    int32_t first = 0;
    int32_t mid = 0;
    int32_t last = 0;
};

class PifocScript {
public:
    // Installs the handlers on `sim`'s board, which must outlive the script.
    explicit PifocScript(BoardSimulator& sim);

    void push_reading(PifocAdcReading reading);
    void push_currents(PifocScanCurrents currents);

    // The parameter bytes of each PC_ADC_SET and RAMP_COMP_LOAD received.
    std::vector<std::vector<uint8_t>> adc_sets();
    std::vector<std::vector<uint8_t>> comp_loads();
    uint32_t adc_reads();
    uint32_t ramp_dones();

private:
    struct State {
        std::deque<PifocAdcReading> readings;
        PifocAdcReading lastReading;
        std::deque<PifocScanCurrents> currents;
        PifocScanCurrents lastCurrents;
        std::vector<std::vector<uint8_t>> adcSets;
        std::vector<std::vector<uint8_t>> compLoads;
        uint32_t adcReads = 0;
        uint32_t rampDones = 0;
    };
    template <typename T>
    T read(T State::*member);

    BoardSimulator& sim_;
    std::shared_ptr<State> state_;  // shared with the handlers on the board's thread
};

}  // namespace kelm::sim
