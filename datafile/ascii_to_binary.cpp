#include "datafile/ascii_to_binary.h"

#include <algorithm>
#include <array>
#include <optional>
#include <chrono>
#include <future>
#include <thread>

#include "datafile/ascii_header.h"
#include "datafile/binary.h"
#include "datafile/text_source.h"
#include "datafile/work_buffer.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/mapped_file.h"
#include "platform/positioned_write.h"

namespace kelm::datafile {

namespace {

// The output buffer: 256 KiB, whatever the size of the file.
constexpr size_t kChunkBytes = 256 * 1024;

using ChunkBuffer = WorkBuffer<kChunkBytes>;

// Where parsed values go: appended to a stream, or written at their offset
// through a descriptor (one sink per thread), or nowhere when only
// checking. Nothing more is written once a write failed.
struct Sink {
    // Written data is sent on to the disk in steps of this size, so that
    // the final fsync does not wait for all of it.
    static constexpr uint64_t kWritebackStep = uint64_t{1} << 20;

    FILE* out = nullptr;
    int descriptor = -1;
    uint64_t offset = 0;
    int32_t* write_error = nullptr;
    uint64_t written_back = 0;  // offset up to which writeback was started

    void write(const void* data, size_t bytes) {
        if (*write_error != NO_ERROR) return;
        if (descriptor >= 0) {
            if (plat::write_at(descriptor, data, bytes, offset) != 0) *write_error = ERR_CANT_WRITE_FILE;
            if (written_back == 0) written_back = offset;
            if (offset + bytes - written_back >= kWritebackStep) {
                plat::start_writeback(descriptor, written_back, offset + bytes - written_back);
                written_back = offset + bytes;
            }
        } else if (out != nullptr && std::fwrite(data, 1, bytes, out) != bytes) {
            *write_error = ERR_CANT_WRITE_FILE;
        }
        offset += bytes;
    }
};

// Parses one block of `count` values chunk by chunk, big-endian, into the
// sink. A write that fails does not stop the parse: a reader error later in
// the file still decides the outcome.
template <typename T>
int32_t stream_block(TextSource& source, uint64_t count, ChunkBuffer& buffer, Sink& sink) {
    if (buffer.get() == nullptr) return ERR_NO_MEM;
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

int32_t stream_blocks(TextSource source, uint64_t intens_count, uint64_t phase_count, Sink sink) {
    ChunkBuffer buffer;
    source.skip_short_line(2);
    if (const int32_t err = stream_block<uint16_t>(source, intens_count, buffer, sink); err != NO_ERROR) return err;
    source.skip_short_line(2);
    return stream_block<int32_t>(source, phase_count, buffer, sink);
}

struct Blocks {
    uint64_t intens_count = 0;
    uint64_t phase_count = 0;
    size_t header_size = 0;
};

// Where a second thread starts: a number start in the intensity block past
// the middle of the value text (the first thread, which counts nothing,
// takes the larger part). How many values come before it is counted by the
// second thread, which then reads from there to the end.
struct Split {
    const char* first_values;
    const char* middle;
};

// The share of the value text the first thread reads, in percent: the
// second also counts the values of the first share, which costs it about
// half as much as reading them when its count is the first to touch the
// mapped pages.
constexpr size_t kFirstSharePercent = 65;

std::optional<Split> find_split(TextSource source) {
    source.skip_short_line(2);
    const char* first = skip_value_space(source.position());
    const char* end = source.end();
    const char* middle = first + static_cast<size_t>(end - first) / 100 * kFirstSharePercent;
    while (middle < end && !is_value_space(*middle)) ++middle;
    middle = skip_value_space(middle);
    if (middle >= end) return std::nullopt;
    return Split{first, middle};
}

// Two threads. This one reads the intensity values from the start, the
// other counts the values before the split and then reads the rest; when
// the text before the split is not plain (or the split is not in the
// intensity block) the other stops and this one reads everything. Until the
// count is known this thread reads chunk after chunk; should it pass the
// split meanwhile, both write the same values at the same offsets. False
// when this thread did not end exactly at the split (then nothing is
// decided and one thread reads again).
bool convert_in_two(const TextSource& source, const Blocks& blocks, const Split& split, int descriptor,
                    int32_t& read_error, int32_t& write_error) {
    std::promise<uint64_t> counted;  // values before the split; 0: no second thread
    std::future<uint64_t> count = counted.get_future();
    int32_t second_read = NO_ERROR;
    int32_t second_write = NO_ERROR;
    std::thread second([&] {
        uint64_t before = 0;
        if (!count_plain_values(split.first_values, split.middle, before) || before >= blocks.intens_count)
            before = 0;
        counted.set_value(before);
        if (before == 0) return;
        TextSource text(split.middle, static_cast<size_t>(source.end() - split.middle));
        ChunkBuffer buffer;
        Sink sink{nullptr, descriptor, blocks.header_size + 2 * before, &second_write};
        second_read = stream_block<uint16_t>(text, blocks.intens_count - before, buffer, sink);
        if (second_read == NO_ERROR) {
            text.skip_short_line(2);
            second_read = stream_block<int32_t>(text, blocks.phase_count, buffer, sink);
        }
    });

    TextSource text(split.first_values, static_cast<size_t>(source.end() - split.first_values));
    ChunkBuffer buffer;
    int32_t first_write = NO_ERROR;
    Sink sink{nullptr, descriptor, blocks.header_size, &first_write};
    std::optional<uint64_t> before;
    uint64_t done = 0;
    int32_t first_read = NO_ERROR;
    while (first_read == NO_ERROR) {
        if (!before && count.wait_for(std::chrono::seconds(0)) == std::future_status::ready) before = count.get();
        const uint64_t target = before && *before > 0 ? *before : blocks.intens_count;
        if (done >= target) break;
        const uint64_t n = std::min<uint64_t>(ChunkBuffer::kBytes / 2, target - done);
        first_read = stream_block<uint16_t>(text, n, buffer, sink);
        done += n;
    }
    if (!before) before = count.get();
    if (first_read == NO_ERROR && *before == 0) {
        text.skip_short_line(2);
        first_read = stream_block<int32_t>(text, blocks.phase_count, buffer, sink);
    }
    second.join();
    if (first_read == NO_ERROR && done == *before && text.position() != split.middle) return false;
    read_error = first_read != NO_ERROR ? first_read : second_read;
    write_error = first_write != NO_ERROR ? first_write : second_write;
    return true;
}

// Everything after the open: the header, then the blocks.
int32_t convert(TextSource& source, const ConversionOutput& out, const ConversionOptions& options, int& line_number,
                int32_t& write_error) {
    datafile_ident ident{};
    datafile_record record{};
    intens_matrix intens{};
    phase_matrix phase{};
    if (const int32_t err = read_ascii_header(source, {ident, record, &intens, &phase}, line_number); err != NO_ERROR)
        return err;
    Blocks blocks;
    if (const int32_t err = block_value_count(intens_element_count(intens), blocks.intens_count); err != NO_ERROR)
        return err;
    if (const int32_t err = block_value_count(phase_element_count(phase), blocks.phase_count); err != NO_ERROR)
        return err;

    // A block takes part when it has values (the reader gives it an array).
    const bool any_block = blocks.intens_count > 0 || blocks.phase_count > 0;
    if (!any_block) write_error = ERR_INVALID_PARAM;
    if (any_block && !out.can_be_discarded) {
        if (const int32_t err = stream_blocks(source, blocks.intens_count, blocks.phase_count, Sink{nullptr, -1, 0, &write_error});
            err != NO_ERROR)
            return err;
    }
    Sink sink{any_block ? out.stream : nullptr, -1, 0, &write_error};
    std::array<uint8_t, DATAFILE_LONG_HEADER_SIZE> header;
    blocks.header_size = build_binary_header(header, &ident, &record, blocks.intens_count > 0 ? &intens : nullptr,
                                             blocks.phase_count > 0 ? &phase : nullptr);
    sink.write(header.data(), blocks.header_size);

    // A file (not a device or pipe) is written at offsets from here on, by
    // one thread or two.
    const bool positioned = any_block && out.stream != nullptr && out.descriptor >= 0 && out.can_be_discarded;
    if (positioned) {
        if (write_error == NO_ERROR && std::fflush(out.stream) != 0) write_error = ERR_CANT_WRITE_FILE;
        sink.descriptor = out.descriptor;
    }
    const bool two = positioned && options.threads >= 2 &&
                     static_cast<size_t>(source.end() - source.position()) >= options.two_threads_from;
    if (two) {
        if (const auto split = find_split(source)) {
            int32_t read_error = NO_ERROR;
            if (convert_in_two(source, blocks, *split, out.descriptor, read_error, write_error)) return read_error;
            write_error = NO_ERROR;  // everything is written again
        }
    }
    return stream_blocks(source, blocks.intens_count, blocks.phase_count, sink);
}

}  // namespace

ConversionResult convert_ascii_to_binary(const char* input, const ConversionOutput& out,
                                         const ConversionOptions& options) {
    ConversionResult result;
    int line_number = 0;  // no line has been read when the file cannot be opened
    plat::MappedFile file;
    if (file.open(input) != 0) {
        result.read_error = ERR_CANT_OPEN_FILE;
    } else {
        file.advise_sequential();
        TextSource source(file.data(), file.size());
        result.read_error = convert(source, out, options, line_number, result.write_error);
        // The file shrank under the mapping (another process truncated it):
        // what was read is not the file.
        if (file.lost() && result.read_error == NO_ERROR) result.read_error = ERR_CANT_READ_FILE;
    }
    if (result.read_error != NO_ERROR) gl_msg_print("-***- Error in Line %d -***-\n", line_number);
    return result;
}

}  // namespace kelm::datafile
