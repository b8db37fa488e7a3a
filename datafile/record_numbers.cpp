/*
 * Builds, from record_fields.inc, a table of the header's number runs and swaps each of those
 * numbers in a record image in place. Texts, reserved bytes and the native field expand to
 * nothing, so their bytes are never touched.
 */
#include "datafile/record_numbers.h"

#include <cstddef>

#include "datafile/record.h"
#include "util/byteorder.h"

namespace {

// The record's numbers, as runs of equal-width numbers at their header
// offsets.
struct NumberRun {
    uint16_t offset;
    uint8_t width;
    uint8_t count;
};
constexpr NumberRun kRecordNumbers[] = {
#define KELM_RECORD_NUMBER(type, name, offset) {offset, sizeof(type), 1},
#define KELM_RECORD_NUMBERS(type, name, count, offset) {offset, sizeof(type), count},
#define KELM_RECORD_NATIVE(type, name, offset)
#define KELM_RECORD_TEXT(name, size, offset)
#define KELM_RECORD_BYTES(name, size, offset)
#include "datafile/record_fields.inc"
#undef KELM_RECORD_NUMBER
#undef KELM_RECORD_NUMBERS
#undef KELM_RECORD_NATIVE
#undef KELM_RECORD_TEXT
#undef KELM_RECORD_BYTES
};

}  // namespace

namespace kelm::datafile {

void swap_record_numbers(uint8_t* record_image) {
    // Run offsets are header offsets; subtracting 76 gives the byte position inside the record
    // image.
    for (const NumberRun& run : kRecordNumbers)
        for (int i = 0; i < run.count; ++i)
            u_swap_bytes(record_image + (run.offset - DATAFILE_RECORD_OFFSET) + size_t{run.width} * i, run.width);
}

}  // namespace kelm::datafile
