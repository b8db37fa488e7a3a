/*
 * Maps the acquisition library's error numbers to printed text and library error codes through one
 * constant table. Row i holds number i + 1, so a lookup is an index rather than a search.
 */
#include "acquisition/acq_error_table.h"

#include "errors/err_codes.h"

namespace kelm::acquisition {

namespace {

// Rows must stay in number order with no gaps, because acq_error_row indexes with number - 1: the
// row for 5 ("Device Busy") sits at index 4.
constexpr AcqErrorRow kRows[] = {
    {1, "Device Open\n", ERR_ACQ_DEVICE_OPEN},
    {2, "Control File\n", ERR_ACQ_CMD},
    {3, "Host Resource\n", ERR_ACQ_CMD},
    {4, "Input Device Open\n", ERR_ACQ_DEVICE_OPEN},
    {5, "Device Busy\n", ERR_ACQ_DEVICE_BUSY},
    {6, "Device Closed\n", ERR_ACQ_DEVICE_CLOSE},
    {7, "Device Not Ready\n", ERR_ACQ_CMD},
    {8, "Device Buffer\n", ERR_ACQ_CMD},
    {9, "Out Of Memory\n", ERR_ACQ_CMD},
    {10, "Invalid Device Mode Specified\n", ERR_ACQ_INVALID_MODE},
    {11, "Invalid Device Specified\n", ERR_ACQ_CMD},
    {12, "Invalid Parameter\n", ERR_ACQ_CMD},
    {13, "Missing Parameter\n", ERR_ACQ_CMD},
    {14, "System\n", ERR_ACQ_CMD},
    {15, "System Resource\n", ERR_ACQ_CMD},
    {16, "Timed Out Waiting for Frames\n", ERR_ACQ_TIMEOUT},
    {17, "Frame Buffer Overflow\n", ERR_LOST_FRAME},
    {18, "Data Corrupt\n", ERR_FRAME_DATA_CORRUPT},
    {19, "Unknown\n", ERR_ACQ_CMD},
    {20, "Device\n", ERR_ACQ_CMD},
    {21, "Missed Frame\n", ERR_LOST_FRAME},
    {22, "Device Initialize\n", ERR_ACQ_CMD},
    {23, "Configuration File Invalid\n", ERR_ACQ_CFGFILE_INVALID},
    {24, "Cannot Find File\n", ERR_CANT_OPEN_FILE},
    {25, "Field Drop\n", ERR_LOST_FRAME},
    {26, "Attempt to use unsupported functionality\n", ERR_ACQ_CMD},
};

}  // namespace

std::span<const AcqErrorRow> acq_error_rows() { return kRows; }

AcqErrorRow acq_error_row(int32_t number) {
    // Numbers from 1 to the row count are served by index. Zero, negatives and numbers past the
    // table, such as 27, get a row built on the spot that carries the number asked for,
    // "Unknown\n" and ERR_UNKNOWN.
    if (number >= 1 && number <= static_cast<int32_t>(std::size(kRows))) return kRows[number - 1];
    return {number, "Unknown\n", ERR_UNKNOWN};
}

}  // namespace kelm::acquisition
