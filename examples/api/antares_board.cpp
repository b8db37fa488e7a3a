// antares_board: brings up the board-5 hardware of an Antares instrument,
// here the simulated board-5 bus board, as a switch-on does.
//
//   antares_board
//
// Shows the order of the board-5 calls: antares_hw_init puts the board into
// its start state, antares_read_board_id and antares_supply_check check it,
// antares_pzt_power switches the PZT high voltage on, antares_change_zoom
// drives the zoom, antares_ramp_load and antares_ramp_start play a ramp from
// a slot, antares_set_light sets the light output, and antares_hw_done
// shuts it all down. Every call returns NO_ERROR or an error code and
// prints its own message.
#include <cstdio>
#include <memory>
#include <vector>

#include "kelm/board5/antares.h"
#include "kelm/calibration/system_info.h"
#include "kelm/errors/err_name.h"
#include "sim/board5/board5_model.h"

int main() {
    kelm::sim::Board5Model model;  // stands where the kernel driver's board 0 would be
    const kelm::sim::ScopedRegisterBoard installed(0, model.board());

    auto info = std::make_unique<SystemInfo>();  // normally filled by sb_readCal
    info->instrBdType = 5;
    info->systemType = 14;
    info->llcInstr = 3;

    int32_t err = antares_hw_init(info.get());
    int32_t type = 0, fault = 0, position = -1, level = 0;
    if (err == 0) err = antares_read_board_id(&type, nullptr, nullptr);
    if (err == 0) err = antares_supply_check(&fault);
    if (err == 0) err = antares_pzt_power(info.get(), 1);
    if (err == 0) err = antares_change_zoom(info.get(), 1);
    if (err == 0) err = antares_zoom_position(info.get(), &position);
    std::vector<uint16_t> ramp(256);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint16_t>(i * 60);
    if (err == 0) err = antares_ramp_load(info.get(), 0, 4095, 100, static_cast<int32_t>(ramp.size()), ramp.data());
    if (err == 0) err = antares_ramp_start(info.get(), 0);
    if (err == 0) err = antares_set_light(info.get(), 1200);
    if (err == 0) err = antares_get_light(info.get(), &level);
    antares_hw_done(info.get());
    if (err != 0) {
        std::fprintf(stderr, "antares_board: %s\n", err_name(err));
        return 2;
    }
    std::printf("board type %d, supply fault %d, zoom at %d, light %d\n", type, fault, position, level);
    return 0;
}
