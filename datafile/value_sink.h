// Where the conversion's parsed values go, and the loop that parses a run of
// values chunk by chunk into it: shared by the one-thread and the
// two-thread conversion.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "datafile/text_source.h"
#include "datafile/work_buffer.h"
#include "datafile/write_status.h"
#include "errors/err_codes.h"

namespace kelm::datafile {

// The output buffer: 256 KiB, whatever the size of the file.
using ChunkBuffer = WorkBuffer<256 * 1024>;

// Parsed values appended to a stream, or written at their offset through a
// descriptor (one sink per thread and part), or nowhere when only checking.
// Nothing more is written once a write failed.
struct Sink {
    FILE* out = nullptr;
    int descriptor = -1;
    uint64_t offset = 0;
    WriteStatus* status = nullptr;
    uint64_t written_back = 0;  // offset up to which writeback was started

    void write(const void* data, size_t bytes);
    // Sends what was written and not sent yet on to the disk: when a part
    // is done, so that the final fsync does not wait for its last MiB.
    void send_rest_to_disk();
};

// Parses `count` values of type T chunk by chunk, big-endian, into the sink.
// A write that fails does not stop the parse: a reader error later in the
// file still decides the outcome.
template <typename T>
int32_t stream_block(TextSource& source, uint64_t count, ChunkBuffer& buffer, Sink& sink) {
    if (buffer.get() == nullptr) return ERR_NO_MEM;
    constexpr size_t kPerChunk = ChunkBuffer::kBytes / sizeof(T);
    T* chunk = static_cast<T*>(buffer.get());
    for (uint64_t done = 0; done < count;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kPerChunk, count - done));
        if (!source.read_values(chunk, n, ValueOrder::BigEndian)) return ERR_CANT_READ_FILE;
        sink.write(chunk, n * sizeof(T));
        done += n;
    }
    return NO_ERROR;
}

}  // namespace kelm::datafile
