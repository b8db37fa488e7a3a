// board_registers: reads and writes the registers of a bus board, here a
// simulated register board, as a position instrument's driver does.
//
//   board_registers
//
// Shows the order of the register calls: rtio_open opens board number n
// exclusively and gives a handle, rtio_write8/16/32 and rtio_read8/16/32
// move one register at an offset (the value cut to its width), rtio_close
// closes the handle and sets it to -1. Every call returns NO_ERROR or the
// error code of the driver's refusal. The simulated board stands where the
// kernel driver's board would be.
#include <cstdio>
#include <memory>

#include "kelm/errors/err_name.h"
#include "kelm/boardio/rtio.h"
#include "sim/posinstr/register_board.h"

int main() {
    auto board = std::make_shared<kelm::sim::RegisterBoard>();
    board->add_register(0x10, 2);
    board->add_register(0x20, 4);
    const kelm::sim::ScopedRegisterBoard installed(3, board);

    int32_t handle = -1;
    if (const int32_t err = rtio_open(3, &handle); err != 0) {
        std::fprintf(stderr, "board_registers: cannot open board 3: %s\n", err_name(err));
        return 2;
    }
    uint16_t status = 0;
    uint32_t position = 0;
    int32_t err = rtio_write16(handle, 0x10, 0x0102);
    if (err == 0) err = rtio_write32(handle, 0x20, 123456);
    if (err == 0) err = rtio_read16(handle, 0x10, &status);
    if (err == 0) err = rtio_read32(handle, 0x20, &position);
    if (err != 0) std::fprintf(stderr, "board_registers: register access: %s\n", err_name(err));
    else std::printf("status register 0x%04X, position register %u\n", status, position);
    if (const int32_t closed = rtio_close(&handle); closed != 0 && err == 0) err = closed;
    return err == 0 ? 0 : 3;
}
