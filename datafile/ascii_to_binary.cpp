#include "datafile/ascii_to_binary.h"

#include <algorithm>
#include <array>
#include <optional>
#include <chrono>
#include <cstring>
#include <future>
#include <system_error>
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

// Where a second thread starts: a number start in the intensity block. It
// reads the intensity values from there to the end of the block, then the
// phase values. It finds its start itself and counts the intensity values of
// its own part, up to the separator line found from the end of the text;
// their offsets follow from the end of the intensity block, so the first
// thread, which reads from the start, never waits for it.
struct Split {
    const char* start;        // the second thread's first value
    const char* count_limit;  // the end of the intensity values, as found from the end
};

// The second thread's share of the value text, in percent: it also finds
// the separator and counts the intensity values of its part.
constexpr size_t kSecondSharePercent = 40;

// The last `c` in [first, end), or null: the C library's vector search
// where it has one.
const char* find_last(const char* first, const char* end, char c) {
#ifdef __GLIBC__
    return static_cast<const char*>(::memrchr(first, c, static_cast<size_t>(end - first)));
#else
    for (const char* p = end; p > first; --p)
        if (p[-1] == c) return p - 1;
    return nullptr;
#endif
}

// The end of the values: before the whitespace at the end of the text and a
// last line that starts with '#'.
const char* values_end(const char* first, const char* end) {
    const auto skip_space_back = [first](const char* e) {
        while (e > first && is_value_space(e[-1])) --e;
        return e;
    };
    const char* e = skip_space_back(end);
    const char* line = e;
    while (line > first && line[-1] != '\n') --line;
    return line < e && *line == '#' ? skip_space_back(line) : e;
}

std::optional<Split> find_split(const char* first, const char* text_end, const Blocks& blocks) {
    const char* end = values_end(first, text_end);
    if (end <= first) return std::nullopt;
    // The separator before the phase values is the last '#' (the reader
    // takes any short line; the first thread checks where it ended).
    const char* limit = end;
    if (blocks.phase_count > 0) {
        limit = find_last(first, end, '#');
        if (limit == nullptr) return std::nullopt;
    }
    const auto share = static_cast<size_t>(end - first) / 100 * kSecondSharePercent;
    const auto phase_text = static_cast<size_t>(end - limit);
    const char* start = limit - std::min(static_cast<size_t>(limit - first), share > phase_text ? share - phase_text : 0);
    // Forward to the next number start.
    while (start < limit && !is_value_space(*start)) ++start;
    start = skip_value_space(start);
    if (start > limit || start <= first) start = limit;
    return Split{start, limit};
}

// Two threads. The first part reads the intensity values from `first` on;
// the second finds its part, counts its intensity values (between its start
// and the separator) and then reads them and the phase values. When it finds
// no part or its part is not plain text, the first reads everything. Until
// the count is known the first reads chunk after chunk; should it pass the
// split meanwhile, both write the same values at the same offsets. False
// when the parts do not meet where one reader would be after the same
// values (then nothing is decided and one thread reads again).
bool convert_in_two(const TextSource& source, const char* first, const Blocks& blocks, int descriptor,
                    int32_t& read_error, int32_t& write_error) {
    struct SecondPart {
        const char* start;
        uint64_t intens_values;
    };
    std::promise<std::optional<SecondPart>> counted;  // none: no second part
    std::future<std::optional<SecondPart>> count = counted.get_future();
    int32_t second_read = NO_ERROR;
    int32_t second_write = NO_ERROR;
    const char* second_end = nullptr;  // where its intensity values ended
    const auto read_second_part = [&] {
        const std::optional<Split> split = find_split(first, source.end(), blocks);
        uint64_t values = 0;
        if (!split || !count_plain_values(split->start, split->count_limit, values) ||
            values >= blocks.intens_count) {
            counted.set_value(std::nullopt);
            return;
        }
        counted.set_value(SecondPart{split->start, values});
        TextSource text(split->start, static_cast<size_t>(source.end() - split->start));
        ChunkBuffer buffer;
        Sink sink{nullptr, descriptor, blocks.header_size + 2 * (blocks.intens_count - values), &second_write};
        second_read = stream_block<uint16_t>(text, values, buffer, sink);
        second_end = text.position();
        if (second_read == NO_ERROR) {
            text.skip_short_line(2);
            second_read = stream_block<int32_t>(text, blocks.phase_count, buffer, sink);
        }
    };
    std::optional<std::optional<SecondPart>> second_part;  // known once counted
    int32_t first_read = NO_ERROR;
    int32_t first_write = NO_ERROR;
    const char* first_end = nullptr;
    bool passed = false;
    const auto read_first_part = [&] {
        TextSource text(first, static_cast<size_t>(source.end() - first));
        ChunkBuffer buffer;
        Sink sink{nullptr, descriptor, blocks.header_size, &first_write};
        uint64_t done = 0;
        uint64_t target = blocks.intens_count;
        const auto take_count = [&] {
            second_part = count.get();
            if (*second_part) target -= (*second_part)->intens_values;
        };
        while (first_read == NO_ERROR) {
            if (!second_part && count.wait_for(std::chrono::seconds(0)) == std::future_status::ready) take_count();
            if (done >= target) break;
            const uint64_t n = std::min<uint64_t>(ChunkBuffer::kBytes / 2, target - done);
            first_read = stream_block<uint16_t>(text, n, buffer, sink);
            done += n;
        }
        if (!second_part) take_count();
        const bool alone = !*second_part;
        // Past the split before its count was known: this part is read to
        // the end of the intensity block, and both must end at the same
        // place.
        passed = !alone && done > target;
        if (first_read == NO_ERROR && passed && done < blocks.intens_count)
            first_read = stream_block<uint16_t>(text, blocks.intens_count - done, buffer, sink);
        first_end = text.position();
        if (first_read == NO_ERROR && alone) {
            text.skip_short_line(2);
            first_read = stream_block<int32_t>(text, blocks.phase_count, buffer, sink);
        }
    };
    // The first part goes to the new thread: it needs nothing to start,
    // and a thread can be slow to get a core; this one has the search and
    // the count before it.
    std::thread first_thread;
    try {
        first_thread = std::thread(read_first_part);
    } catch (const std::system_error&) {
        return false;  // no second thread: one reads it all
    }
    read_second_part();
    first_thread.join();
    const bool alone = !*second_part;
    // The parts meet where one reader would be after the same values.
    if (first_read == NO_ERROR && !alone && first_end != (passed ? second_end : (*second_part)->start)) return false;
    read_error = first_read != NO_ERROR ? first_read : second_read;
    // An earlier error (the header's write) stays the error.
    if (write_error == NO_ERROR) write_error = first_write != NO_ERROR ? first_write : second_write;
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
        TextSource values = source;
        values.skip_short_line(2);
        const char* first = skip_value_space(values.position());
        // When the parts do not meet, one thread writes everything again;
        // an error of the header's write stays.
        int32_t read_error = NO_ERROR;
        if (blocks.intens_count > 0 && convert_in_two(source, first, blocks, out.descriptor, read_error, write_error))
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
        result.read_error = convert(source, out, options, line_number, result.write_error);
        // The file shrank under the mapping (another process truncated it):
        // what was read is not the file.
        if (file.lost() && result.read_error == NO_ERROR) result.read_error = ERR_CANT_READ_FILE;
    }
    if (result.read_error != NO_ERROR) gl_msg_print("-***- Error in Line %d -***-\n", line_number);
    return result;
}

}  // namespace kelm::datafile
