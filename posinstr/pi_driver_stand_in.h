// Stand-in rows for tests: a test puts its own operations in the place of a
// kind's row and gets the previous row back. The table is swapped atomically,
// but a test swaps rows only while no position instrument call runs.
#pragma once

#include <cstdint>

#include "posinstr/pi_driver_ops.h"

// Puts `row` (null: none) in the place of `kind`'s row; returns the row it
// replaces. Kinds outside 0 to 12 are ignored (null returned).
const PiDriverOps* pi_driver_row_replace(int32_t kind, const PiDriverOps* row);

// Replaces a row for the life of a scope.
class ScopedPiDriverRow {
public:
    ScopedPiDriverRow(int32_t kind, const PiDriverOps* row) : kind_(kind), previous_(pi_driver_row_replace(kind, row)) {}
    ~ScopedPiDriverRow() { pi_driver_row_replace(kind_, previous_); }
    ScopedPiDriverRow(const ScopedPiDriverRow&) = delete;
    ScopedPiDriverRow& operator=(const ScopedPiDriverRow&) = delete;

private:
    int32_t kind_;
    const PiDriverOps* previous_;
};
