#include "datafile/ascii_to_binary.h"

#include <array>
#include <cerrno>

#include "datafile/ascii_header.h"
#include "datafile/binary.h"
#include "datafile/split_conversion.h"
#include "datafile/text_source.h"
#include "datafile/value_sink.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/mapped_file.h"

namespace kelm::datafile {

namespace {

// Both blocks, one after the other, by one thread.
int32_t stream_blocks(TextSource source, uint64_t intens_count, uint64_t phase_count, Sink sink) {
    ChunkBuffer buffer;
    source.skip_short_line(2);
    if (const int32_t err = stream_block<uint16_t>(source, intens_count, buffer, sink); err != NO_ERROR) return err;
    source.skip_short_line(2);
    const int32_t err = stream_block<int32_t>(source, phase_count, buffer, sink);
    sink.send_rest_to_disk();
    return err;
}

// Everything after the open: the header, then the blocks.
int32_t convert(TextSource& source, const ConversionOutput& out, const ConversionOptions& options, int& line_number,
                WriteStatus& written, SplitPieces& pieces) {
    datafile_ident ident{};
    datafile_record record{};
    intens_matrix intens{};
    phase_matrix phase{};
    if (const int32_t err = read_ascii_header(source, {ident, record, &intens, &phase}, line_number); err != NO_ERROR)
        return err;
    ValueBlocks blocks;
    if (const int32_t err = block_value_count(intens_element_count(intens), blocks.intens_count); err != NO_ERROR)
        return err;
    if (const int32_t err = block_value_count(phase_element_count(phase), blocks.phase_count); err != NO_ERROR)
        return err;

    // A block takes part when it has values (the reader gives it an array).
    const bool any_block = blocks.intens_count > 0 || blocks.phase_count > 0;
    if (!any_block) written.fail(ERR_INVALID_PARAM, 0);
    if (any_block && !out.can_be_discarded) {
        if (const int32_t err = stream_blocks(source, blocks.intens_count, blocks.phase_count, Sink{nullptr, -1, 0, &written});
            err != NO_ERROR)
            return err;
    }
    Sink sink{any_block ? out.stream : nullptr, -1, 0, &written};
    std::array<uint8_t, DATAFILE_LONG_HEADER_SIZE> header;
    blocks.header_size = build_binary_header(header, &ident, &record, blocks.intens_count > 0 ? &intens : nullptr,
                                             blocks.phase_count > 0 ? &phase : nullptr);
    sink.write(header.data(), blocks.header_size);

    // A file (not a device or pipe) is written at offsets from here on, by
    // one thread or two.
    const bool positioned = any_block && out.stream != nullptr && out.descriptor >= 0 && out.can_be_discarded;
    if (positioned) {
        errno = 0;
        if (!written.failed() && std::fflush(out.stream) != 0) written.fail(ERR_CANT_WRITE_FILE, errno);
        sink.descriptor = out.descriptor;
    }
    const bool two = positioned && options.threads >= 2 &&
                     static_cast<size_t>(source.end() - source.position()) >= options.two_threads_from;
    if (two) {
        TextSource values = source;
        values.skip_short_line(2);
        const char* first = skip_value_space(values.position());
        // When the parts do not meet, one thread writes everything again;
        // an error of the header's write stays.
        int32_t read_error = NO_ERROR;
        if (blocks.intens_count > 0 &&
            convert_in_two(first, source.end(), blocks, options.split, out.descriptor, read_error, written,
                           pieces))
            return read_error;
    }
    return stream_blocks(source, blocks.intens_count, blocks.phase_count, sink);
}

}  // namespace

ConversionResult convert_ascii_to_binary(const char* input, const ConversionOutput& out,
                                         const ConversionOptions& options, plat::MappedFile* input_file) {
    ConversionResult result;
    int line_number = 0;  // no line has been read when the file cannot be opened
    plat::MappedFile own_file;
    plat::MappedFile& file = input_file != nullptr ? *input_file : own_file;
    if (file.open(input) != 0) {
        result.read_error = ERR_CANT_OPEN_FILE;
    } else {
        file.advise_read_ahead();
        TextSource source(file.data(), file.size());
        WriteStatus written;
        result.read_error = convert(source, out, options, line_number, written, result.pieces);
        result.write_error = written.error;
        result.write_reason = written.reason;
        // The file shrank under the mapping (another process truncated it):
        // what was read is not the file.
        if (file.lost() && result.read_error == NO_ERROR) result.read_error = ERR_CANT_READ_FILE;
    }
    if (result.read_error != NO_ERROR) gl_msg_print("-***- Error in Line %d -***-\n", line_number);
    return result;
}

}  // namespace kelm::datafile
