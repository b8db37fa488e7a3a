// The reader of either kind of data file, which tells them apart by the
// first bytes.
#include "data_set_reader.h"
#include "datafile/read_any.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An ASCII value takes at least a digit and a separator; count one byte.
    kelm::fuzz::read_data_set(datafile_read, data, size,
                              {ERR_NOT_A_DATA_FILE, ERR_PREMATURE_EOF, ERR_UNKNOWN_ASCII_FORMAT_TYPE,
                               ERR_CORRUPT_DATA_FILE, ERR_NO_MEM, ERR_CANT_READ_FILE},
                              1, 1);
    return 0;
}
