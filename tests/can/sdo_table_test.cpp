// The node-operation table's own consistency.
#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <tuple>

#include "can/can_node_ids.h"
#include "can/can_sdo_table.h"
#include "errors/err_codes.h"

namespace {

TEST(CanOpTable, RowsAreConsistent) {
    const auto table = can_op_table();
    ASSERT_EQ(table.size(), static_cast<size_t>(CanOp::count));
    std::set<std::tuple<uint8_t, uint16_t, uint8_t, int>> objects;
    for (size_t i = 0; i < table.size(); ++i) {
        const CanOpRow& r = table[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(static_cast<size_t>(r.op), i) << "rows in CanOp order";
        const std::string_view name(r.name);
        EXPECT_TRUE(name.starts_with("can_") || name.starts_with("vega_enc_zoom_"));
        EXPECT_EQ(r.node != 0, r.nodeRule == CanNodeRule::fixed) << "a node exactly for the fixed rule";
        EXPECT_EQ(r.index == 0, r.objRule == CanObjRule::slot) << "slot objects take their index from the slot";
        EXPECT_EQ(r.sdoError == 0, r.nodeRule == CanNodeRule::pztRamp) << "by rampMux exactly for the PZT rows";
        // Reads have no limits; a fixed width is 1, 2 or 4 bytes unless raw.
        EXPECT_TRUE(r.dir == CanDir::write || r.lo > r.hi);
        EXPECT_TRUE(r.kind == CanValueKind::bytes || r.bytes == 0 || r.bytes == 1 || r.bytes == 2 || r.bytes == 4);
        EXPECT_TRUE(r.kind != CanValueKind::real || r.bytes == 4);
        // Generic motor rows answer a non-CAN instrument with ERR_INVALID_PARAM.
        const bool generic = name.starts_with("can_read_dmd_") || name.starts_with("can_write_dmd_");
        EXPECT_EQ(r.boardError, generic ? ERR_INVALID_PARAM : ERR_WRONG_INSTR_BOARD);
        EXPECT_TRUE(!generic || r.sdoError == ERR_CAN_SDO_DMD_ERROR);
        // Bridge rows report as bridge or ramp errors.
        EXPECT_TRUE(r.node != CAN_NODE_ID_RAMP || r.sdoError == ERR_CAN_SDO_RAMP_ERROR ||
                    r.sdoError == ERR_CAN_SDO_BRIDGE_ERROR);
        // No two rows do the same to one object, except commands that write
        // fixed values (the DMI's reset and home-required words).
        const bool command = r.dir == CanDir::write && r.lo == r.hi;
        EXPECT_TRUE(objects.emplace(r.node, r.index, r.sub * 2 + static_cast<int>(r.dir), static_cast<int>(r.nodeRule))
                        .second || command);
    }
}

}  // namespace
