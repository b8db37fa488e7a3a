// Register accesses of the board-5 layer: the register map and 8- and
// 16-bit accesses on the layer's board handle, answering the layer's codes
// (0, or ANTARES_ACCESS_FAILED). Callers hold the layer's lock.
#pragma once

#include <cstdint>

namespace antares_reg {
inline constexpr uint32_t kStatusA = 0, kMotorControl = 0;
inline constexpr uint32_t kStatusB = 1, kRampControl = 1;
inline constexpr uint32_t kRampStart = 2;      // write, 16-bit
inline constexpr uint32_t kRampAddress = 4;    // read, 16-bit
inline constexpr uint32_t kRampEnd = 6;        // write, 16-bit
inline constexpr uint32_t kRampRate = 8;       // write, 16-bit
inline constexpr uint32_t kRampPage = 10;      // write, 16-bit, high byte first
inline constexpr uint32_t kVersions = 12, kLight = 12;
inline constexpr uint32_t kBoardType = 13;
inline constexpr uint32_t kSwitches = 14, kPztDac = 14;
inline constexpr uint32_t kRampWords = 16;     // word k at 16 + 2k, read and write
}  // namespace antares_reg

// Status A bits.
inline constexpr uint8_t ANTARES_A_ZOOM_POS0 = 0x04;
inline constexpr uint8_t ANTARES_A_ZOOM_POS1 = 0x08;
inline constexpr uint8_t ANTARES_A_ZOOM_OC = 0x10;
inline constexpr uint8_t ANTARES_A_SWITCH = 0x20;
inline constexpr uint8_t ANTARES_A_CTRLR_SUPPLY_GOOD = 0x40;
inline constexpr uint8_t ANTARES_A_INST_SUPPLY_GOOD = 0x80;
// Status B bits.
inline constexpr uint8_t ANTARES_B_RAMP_BUSY = 0x02;
inline constexpr uint8_t ANTARES_B_STACK_FAULT = 0x04;
inline constexpr uint8_t ANTARES_B_GROUND_FAULT = 0x10;
inline constexpr uint8_t ANTARES_B_HV_OFF = 0x40;

int32_t antares_write8(uint32_t offset, uint8_t value);
int32_t antares_read8(uint32_t offset, uint8_t* value);
// Low byte at `offset`, then high byte at offset + 1.
int32_t antares_write16(uint32_t offset, uint16_t value);
// High byte at offset + 1 first, then low byte at `offset`.
int32_t antares_read16(uint32_t offset, uint16_t* value);
// One bit of a status register as 0 or 1 (`set_means` 1) or its inverse.
int32_t antares_read_bit(uint32_t offset, uint8_t bit, int32_t* out, bool set_means = true);
// Selects ramp memory page `page` unless it is the one last selected:
// high byte, then low byte. The remembered page changes only once both
// bytes are written.
int32_t antares_select_page(uint16_t page);
