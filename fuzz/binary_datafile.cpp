// The binary data file reader.
#include "data_set_reader.h"
#include "datafile/binary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The byte counts are checked against the file's length before allocating.
    kelm::fuzz::read_data_set(datafile_read_binary, data, size,
                              {ERR_NOT_A_DATA_FILE, ERR_PREMATURE_EOF, ERR_CORRUPT_DATA_FILE, ERR_NO_MEM,
                               ERR_CANT_READ_FILE},
                              sizeof(uint16_t), sizeof(int32_t));
    return 0;
}
