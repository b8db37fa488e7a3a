/*
 * Serialises a data file in binary form: a header whose format, magic and size follow from which
 * record fields are set, then the intensity values and then the phase values, all big-endian.
 * build_binary_header picks the format through binary_header_format and fills a zeroed fixed-size
 * header. datafile_write_binary_stream checks the blocks, writes that header and streams both
 * arrays through one 64 KiB work buffer. datafile_write_binary runs the stream writer under
 * write_replacing for a named path.
 */
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "datafile/binary.h"
#include "datafile/binary_layout.h"
#include "datafile/work_buffer.h"
#include "datafile/record_numbers.h"
#include "errors/err_codes.h"
#include "util/byteorder.h"
#include "util/memhooks.h"
#include "util/write_replacing.h"

namespace {

namespace L = kelm::datafile::layout;

// Record positions from this header offset on exist only in format 3.
constexpr size_t kLongHeaderOnlyFrom = 838;

using Header = std::array<uint8_t, DATAFILE_LONG_HEADER_SIZE>;

// Byte counts are signed 32-bit products; computed wide, then wrapped.
int32_t byte_count(int64_t elements, int64_t element_size) {
    // The product is formed in 64 bits and only its low 32 bits are kept. So 1,200,000,000
    // elements of 2 bytes (2,400,000,000) are stored as -1,894,967,296.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(elements * element_size)));
}

void store_ident(Header& h, const datafile_ident& id) {
    kelm::store_be(&h[L::kL2_1], id.l2_1);
    std::memcpy(&h[L::kL2_5], id.l2_5, sizeof id.l2_5);
    kelm::store_be(&h[L::kL2_2], id.l2_2);
    kelm::store_be(&h[L::kL2_3], id.l2_3);
    kelm::store_be(&h[L::kL2_4], id.l2_4);
}

void store_intens(Header& h, const intens_matrix& m) {
    kelm::store_be(&h[L::kIntensX], m.x);
    kelm::store_be(&h[L::kIntensY], m.y);
    kelm::store_be(&h[L::kIntensWidth], m.width);
    kelm::store_be(&h[L::kIntensHeight], m.height);
    kelm::store_be(&h[L::kIntensBuckets], m.n_buckets);
    kelm::store_be(&h[L::kIntensAux], m.aux);
    kelm::store_be(&h[L::kIntensBytes], byte_count(intens_element_count(m), 2));
}

void store_phase(Header& h, const phase_matrix& m) {
    kelm::store_be(&h[L::kPhaseX], m.x);
    kelm::store_be(&h[L::kPhaseY], m.y);
    kelm::store_be(&h[L::kPhaseWidth], m.width);
    kelm::store_be(&h[L::kPhaseHeight], m.height);
    kelm::store_be(&h[L::kPhaseBytes], byte_count(phase_element_count(m), 4));
}

void store_record(Header& h, const datafile_record& r) {
    // The record is copied raw into its slot, and swap_record_numbers adjusts that copy in place,
    // so the caller's record is not modified.
    std::memcpy(&h[DATAFILE_RECORD_OFFSET], &r, sizeof r);
    kelm::datafile::swap_record_numbers(&h[DATAFILE_RECORD_OFFSET]);
}

using WorkBuffer = kelm::datafile::WorkBuffer<64 * 1024>;

// Writes `count` values big-endian through the bounded buffer, chunk by
// chunk, leaving the caller's array as it is.
template <typename T>
int32_t write_values_be(FILE* stream, const T* values, size_t count, WorkBuffer& buffer) {
    // Values per chunk are 32768 for 16-bit intensities and 16384 for 32-bit phases. For example,
    // 50,000 intensities go out as 32,768 and then 17,232.
    constexpr size_t kChunk = WorkBuffer::kBytes / sizeof(T);
    T* chunk = static_cast<T*>(buffer.get());
    // A count of 0 skips the loop, so an absent block may pass a null array.
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(kChunk, count - done);
        for (size_t i = 0; i < n; ++i) chunk[i] = kelm::to_big_endian(values[done + i]);
        if (std::fwrite(chunk, sizeof(T), n, stream) != n) return ERR_CANT_WRITE_FILE;
        done += n;
    }
    return NO_ERROR;
}

bool present(const intens_matrix* m) { return m != nullptr && m->matrix != nullptr; }
bool present(const phase_matrix* m) { return m != nullptr && m->matrix != nullptr; }

// Values a present block contributes: its element count, none when that is
// not positive.
size_t values_of(int64_t count) { return count > 0 ? static_cast<size_t>(count) : 0; }

template <typename M>
bool exceeds_stated_size(const M& m, int64_t count) {
    // A stated size of 0 disables the check. A size of 100 with 120 computed elements fails it.
    return m.size != 0 && count > int64_t{m.size};
}

}  // namespace

namespace kelm::datafile {

int binary_header_format(const datafile_record* record) {
    if (record == nullptr) return 1;
    const auto* bytes = reinterpret_cast<const uint8_t*>(record);
    // Record byte i sits at header offset DATAFILE_RECORD_OFFSET + i, so this is where header
    // offset 838 falls inside the record. Any nonzero byte from there to the record's end requires
    // format 3.
    const size_t from = kLongHeaderOnlyFrom - DATAFILE_RECORD_OFFSET;
    if (std::any_of(bytes + from, bytes + sizeof *record, [](uint8_t b) { return b != 0; })) return 3;
    // Without such bytes, an l11_1 of 2 or more selects format 2 and anything smaller selects
    // format 1. A null record always gives format 1.
    return record->l11_1 >= 2 ? 2 : 1;
}

size_t build_binary_header(std::array<uint8_t, DATAFILE_LONG_HEADER_SIZE>& header, const datafile_ident* ident,
                           const datafile_record* record, const intens_matrix* intens, const phase_matrix* phase) {
    const int format = binary_header_format(record);
    static constexpr uint32_t kMagic[] = {DATAFILE_MAGIC_FORMAT1, DATAFILE_MAGIC_FORMAT2, DATAFILE_MAGIC_FORMAT3};
    const size_t header_size = format == 3 ? DATAFILE_LONG_HEADER_SIZE : DATAFILE_SHORT_HEADER_SIZE;
    // Zeroing first leaves every field not set below, including those of null arguments, as zero
    // in the written header.
    header.fill(0);
    kelm::store_be(&header[0], kMagic[format - 1]);
    kelm::store_be(&header[4], static_cast<int16_t>(format));
    // Bytes 0–3 hold the magic, bytes 4–5 the format and bytes 6–9 the header size.
    kelm::store_be(&header[6], static_cast<int32_t>(header_size));
    if (ident != nullptr) store_ident(header, *ident);
    if (intens != nullptr) store_intens(header, *intens);
    if (phase != nullptr) store_phase(header, *phase);
    if (record != nullptr) store_record(header, *record);
    return header_size;
}

}  // namespace kelm::datafile

int32_t datafile_write_binary_stream(FILE* stream, const datafile_ident* ident, const datafile_record* record,
                                     const intens_matrix* intens, const phase_matrix* phase) {
    const bool with_intens = present(intens);
    const bool with_phase = present(phase);
    // At least one block with data is required; the other may be null or have a null array.
    if (!with_intens && !with_phase) return ERR_INVALID_PARAM;
    const size_t intens_values = with_intens ? values_of(intens_element_count(*intens)) : 0;
    const size_t phase_values = with_phase ? values_of(phase_element_count(*phase)) : 0;
    // Never read past an array whose allocated size is stated.
    if ((with_intens && exceeds_stated_size(*intens, static_cast<int64_t>(intens_values))) ||
        (with_phase && exceeds_stated_size(*phase, static_cast<int64_t>(phase_values))))
        return ERR_INVALID_PARAM;
    // A pipe or terminal cannot be positioned and is always at its end.
    if (std::fseek(stream, 0, SEEK_END) != 0 && errno != ESPIPE) return ERR_CANT_WRITE_FILE;

    Header header{};
    // Blocks without data are passed as null, so their header fields stay zero instead of
    // describing an array that is not written.
    const size_t header_size = kelm::datafile::build_binary_header(header, ident, record, with_intens ? intens : nullptr,
                                                                   with_phase ? phase : nullptr);
    if (std::fwrite(header.data(), 1, header_size, stream) != header_size) return ERR_CANT_WRITE_FILE;

    WorkBuffer buffer;
    // The work buffer is obtained only after the header is written, so ERR_NO_MEM returns with the
    // header already in the stream.
    if (buffer.get() == nullptr) return ERR_NO_MEM;
    if (const int32_t err = write_values_be(stream, with_intens ? intens->matrix : nullptr, intens_values, buffer);
        err != NO_ERROR)
        return err;
    return write_values_be(stream, with_phase ? phase->matrix : nullptr, phase_values, buffer);
}

int32_t datafile_write_binary(const char* path, const datafile_ident* ident, const datafile_record* record,
                              const intens_matrix* intens, const phase_matrix* phase) {
    // ERR_CANT_CREATE_FILE is the code write_replacing is given for a file it cannot create. All
    // writing goes through datafile_write_binary_stream on the stream it supplies.
    return kelm::write_replacing(path, plat::FileReplacement::Mode::Binary, ERR_CANT_CREATE_FILE, [&](FILE* f) {
        return datafile_write_binary_stream(f, ident, record, intens, phase);
    });
}
