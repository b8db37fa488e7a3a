#include "datafile/ascii_to_binary.h"

#include <algorithm>
#include <array>

#include "datafile/ascii_header.h"
#include "datafile/binary.h"
#include "datafile/text_source.h"
#include "datafile/work_buffer.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/mapped_file.h"

namespace kelm::datafile {

namespace {

// The output buffer: 256 KiB, whatever the size of the file.
constexpr size_t kChunkBytes = 256 * 1024;

using ChunkBuffer = WorkBuffer<kChunkBytes>;

// Where parsed values go: written to `out` while no write has failed, or
// nowhere when only checking.
struct Sink {
    FILE* out;
    int32_t& write_error;

    void write(const void* data, size_t bytes) {
        if (out == nullptr || write_error != NO_ERROR) return;
        if (std::fwrite(data, 1, bytes, out) != bytes) write_error = ERR_CANT_WRITE_FILE;
    }
};

// Parses one block of `count` values chunk by chunk, big-endian, into the
// sink. A write that fails does not stop the parse: a reader error later in
// the file still decides the outcome.
template <typename T>
int32_t stream_block(TextSource& source, uint64_t count, ChunkBuffer& buffer, Sink& sink) {
    constexpr size_t kPerChunk = kChunkBytes / sizeof(T);
    T* chunk = static_cast<T*>(buffer.get());
    for (uint64_t done = 0; done < count;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kPerChunk, count - done));
        if (!source.read_values(chunk, n, ValueOrder::BigEndian)) return ERR_CANT_READ_FILE;
        sink.write(chunk, n * sizeof(T));
        done += n;
    }
    return NO_ERROR;
}

int32_t stream_blocks(TextSource source, uint64_t intens_count, uint64_t phase_count, ChunkBuffer& buffer,
                      Sink sink) {
    source.skip_short_line(2);
    if (const int32_t err = stream_block<uint16_t>(source, intens_count, buffer, sink); err != NO_ERROR) return err;
    source.skip_short_line(2);
    return stream_block<int32_t>(source, phase_count, buffer, sink);
}

// Everything after the open: the header, then the blocks.
int32_t convert(TextSource& source, FILE* out, bool out_can_be_discarded, int& line_number, int32_t& write_error) {
    datafile_ident ident{};
    datafile_record record{};
    intens_matrix intens{};
    phase_matrix phase{};
    if (const int32_t err = read_ascii_header(source, {ident, record, &intens, &phase}, line_number); err != NO_ERROR)
        return err;
    uint64_t intens_count = 0;
    uint64_t phase_count = 0;
    if (const int32_t err = block_value_count(intens_element_count(intens), intens_count); err != NO_ERROR)
        return err;
    if (const int32_t err = block_value_count(phase_element_count(phase), phase_count); err != NO_ERROR) return err;
    ChunkBuffer buffer;
    if (buffer.get() == nullptr) return ERR_NO_MEM;

    // A block takes part when it has values (the reader gives it an array).
    const bool any_block = intens_count > 0 || phase_count > 0;
    if (!any_block) write_error = ERR_INVALID_PARAM;
    if (any_block && !out_can_be_discarded) {
        if (const int32_t err = stream_blocks(source, intens_count, phase_count, buffer, Sink{nullptr, write_error});
            err != NO_ERROR)
            return err;
    }
    Sink sink{any_block ? out : nullptr, write_error};
    std::array<uint8_t, DATAFILE_LONG_HEADER_SIZE> header;
    const size_t header_size = build_binary_header(header, &ident, &record, intens_count > 0 ? &intens : nullptr,
                                                   phase_count > 0 ? &phase : nullptr);
    sink.write(header.data(), header_size);
    return stream_blocks(source, intens_count, phase_count, buffer, sink);
}

}  // namespace

ConversionResult convert_ascii_to_binary(const char* input, FILE* out, bool out_can_be_discarded) {
    ConversionResult result;
    int line_number = 0;  // no line has been read when the file cannot be opened
    plat::MappedFile file;
    if (file.open(input) != 0) {
        result.read_error = ERR_CANT_OPEN_FILE;
    } else {
        file.advise_sequential();
        TextSource source(file.data(), file.size());
        result.read_error = convert(source, out, out_can_be_discarded, line_number, result.write_error);
    }
    if (result.read_error != NO_ERROR) gl_msg_print("-***- Error in Line %d -***-\n", line_number);
    return result;
}

}  // namespace kelm::datafile
