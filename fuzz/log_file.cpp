// The size-limited log over any old log bytes (NUL bytes and zero-filled
// tails included). The input: max_size and keep_size (bytes 0-1 and 2-3,
// signed little-endian), the text's length (byte 4, at most 63 bytes taken),
// the text, then the old log. The new log must be a tail of the old one,
// kept whole below the limit and cut to at most keep_size bytes (less by
// under one line of 511 bytes) above it, followed by the text as written in
// text mode.
#include <algorithm>
#include <cstdio>
#include <string>

#include "errors/err_codes.h"
#include "errors/log.h"
#include "fuzz_support.h"

namespace {

using kelm::fuzz::expect;

int16_t le16(const uint8_t* bytes) { return static_cast<int16_t>(bytes[0] | bytes[1] << 8); }

void write_bytes(const char* path, const std::string& bytes) {
    FILE* stream = std::fopen(path, "wb");
    expect(stream != nullptr, "old log can be created");
    expect(bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size(), "old log written");
    expect(std::fclose(stream) == 0, "old log closed");
}

std::string read_bytes(const char* path) {
    FILE* stream = std::fopen(path, "rb");
    expect(stream != nullptr, "new log can be opened");
    std::string bytes;
    char block[4096];
    for (size_t n; (n = std::fread(block, 1, sizeof block, stream)) > 0;) bytes.append(block, n);
    std::fclose(stream);
    return bytes;
}

// The text as a text-mode stream writes it: up to its NUL, LF as CR LF.
std::string as_written(const std::string& text) {
    std::string out;
    for (const char c : text.substr(0, text.find('\0'))) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kelm::fuzz::quiet();
    if (size < 5) return 0;
    const int64_t max_size = le16(data);
    const int64_t keep_size = le16(data + 2);
    const size_t text_size = std::min<size_t>(data[4] % 64, size - 5);
    const std::string text(reinterpret_cast<const char*>(data + 5), text_size);
    const std::string old_log(reinterpret_cast<const char*>(data + 5 + text_size), size - 5 - text_size);

    const char* path = kelm::fuzz::output_file();
    write_bytes(path, old_log);
    const int32_t result = u_log_to_file(path, text.c_str(), max_size, keep_size);
    expect(result == NO_ERROR, "a readable, writable log is written", result);
    const std::string log = read_bytes(path);

    if (max_size < 0) {
        expect(log == old_log, "a negative limit writes nothing");
        return 0;
    }
    const std::string added = as_written(text);
    expect(log.size() >= added.size() && log.compare(log.size() - added.size(), added.size(), added) == 0,
           "the text ends the log");
    const std::string kept = log.substr(0, log.size() - added.size());
    expect(kept.size() <= old_log.size() && old_log.compare(old_log.size() - kept.size(), kept.size(), kept) == 0,
           "the kept part is a tail of the old log");
    const auto old_size = static_cast<int64_t>(old_log.size());
    const auto kept_size = static_cast<int64_t>(kept.size());
    const bool cut = max_size > 0 && old_size >= max_size && keep_size > 0 && old_size > keep_size;
    if (!cut) {
        expect(kept_size == old_size, "below the limit the whole log is kept");
    } else {
        expect(kept_size <= keep_size && kept_size > keep_size - 511, "a cut keeps about keep_size bytes");
    }
    return 0;
}
