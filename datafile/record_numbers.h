// Which positions of the measurement header are numbers: the binary format
// stores exactly these big-endian, while texts, reserved bytes and the one
// machine-order field are stored as they are.
#pragma once

#include <cstdint>

namespace kelm::datafile {

// Converts every number of a record image (header bytes from offset 76 on,
// laid out as datafile_record) between machine order and big-endian, in
// place. The conversion is its own inverse: the writer and the reader both
// use it.
void swap_record_numbers(uint8_t* record_image);

}  // namespace kelm::datafile
