// The board families of the instrument on/off dispatch, one row each: the
// board type (and, on board type 3, the system type) selects the row, the
// row names the family's switch-on, switch-off, supply check and reconnect.
// A row whose operation is null belongs to a family this build does not
// have yet: the dispatch prints "<family> instrument family not available"
// and fails with ERR_NOT_IMPLEMENTED, never reporting success.
#pragma once

#include <cstdint>
#include <span>

struct SystemInfo;

// The supply-check flags as sb_inst_power_check receives them; each family's
// entry passes on those it takes.
struct InstPowerFlags {
    uint8_t largeApCheck;
    uint8_t strict;
    uint8_t recover;
};

using inst_on_fn = int32_t (*)(SystemInfo* info, uint8_t option);
using inst_off_fn = int32_t (*)(SystemInfo* info);
using inst_power_fn = int32_t (*)(SystemInfo* info, const InstPowerFlags& flags);
using inst_reconnect_fn = int32_t (*)(SystemInfo* info);

// A row for every system type of its board that has no row of its own.
inline constexpr int32_t kInstAnySystemType = -1;

struct InstFamilyRow {
    int32_t board;
    int32_t systemType;  // kInstAnySystemType, or the one system type of the row
    const char* family;  // named in the "not available" message
    inst_on_fn on;
    inst_off_fn off;
    inst_power_fn powerCheck;
    inst_reconnect_fn reconnect;
};

// Every row, the rows of one system type before their board's catch-all.
std::span<const InstFamilyRow> inst_family_rows();

// The row of an instrument, or null for a board type without a family
// (0, 2, 4 and unknown values).
const InstFamilyRow* inst_family_row(int32_t board, int32_t systemType);

// Prints "<family> instrument family not available" and gives
// ERR_NOT_IMPLEMENTED: what a row without the operation answers.
int32_t inst_family_not_available(const InstFamilyRow& row);

// Closes the board port if open (ur_closeUZ, which also removes it from the
// device table) and opens it again with ur_initUZ: the serial boards'
// reconnect, and that of board types without a row.
int32_t inst_reconnect_serial_port(SystemInfo* info);
