// The binary data file reader, with both matrices asked for and with both
// absent (their blocks are then skipped, not read).
#include "data_set_reader.h"
#include "datafile/binary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    // The byte counts are checked against the file's length before allocating.
    const int32_t whole = read_data_set(datafile_read_binary, data, size,
                                        {ERR_NOT_A_DATA_FILE, ERR_PREMATURE_EOF, ERR_CORRUPT_DATA_FILE, ERR_NO_MEM,
                                         ERR_CANT_READ_FILE},
                                        sizeof(uint16_t), sizeof(int32_t));
    datafile_ident ident{};
    datafile_record record{};
    const int32_t header_only = datafile_read_binary(input_file(data, size), &ident, &record, nullptr, nullptr);
    // Only reading a block can fail beyond what the header checks found.
    if (whole == NO_ERROR) expect(header_only == NO_ERROR, "a readable file reads without its matrices", header_only);
    return 0;
}
