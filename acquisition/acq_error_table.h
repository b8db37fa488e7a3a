// The acquisition library's error numbers: the text printed for each and
// the library error code it becomes.
#pragma once

#include <cstdint>
#include <span>

namespace kelm::acquisition {

// One acquisition-library error number with its text and library code.
struct AcqErrorRow {
    int32_t number;    // the acquisition library's number, 1 to 26
    const char* text;  // printed after "Acq Error: ", line end included
    int32_t code;      // library error code
};

// Rows for numbers 1 to 26, in order.
std::span<const AcqErrorRow> acq_error_rows();

// The row of `number`; numbers outside the table give "Unknown\n" and
// ERR_UNKNOWN.
AcqErrorRow acq_error_row(int32_t number);

}  // namespace kelm::acquisition
