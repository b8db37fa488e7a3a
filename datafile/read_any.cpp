/*
 * Tells ASCII data files from binary ones by their first bytes, and hands the read to the reader
 * of that kind. datafile_identify reads only enough bytes for the ASCII start text and its format
 * digit, which also covers the four-byte magic number, and recognise classifies that prefix.
 * datafile_read uses only the kind, and for a file of neither kind clears the outputs as the
 * readers do after a failure.
 */
#include "datafile/read_any.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "datafile/ascii.h"
#include "datafile/binary.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/file.h"
#include "platform/file_owner.h"
#include "util/byteorder.h"

namespace {

constexpr std::string_view kAsciiStart = "Kelm ASCII Data File - Format ";

// The kind and format the first bytes announce.
datafile_kind recognise(std::string_view head, int32_t& format) {
    format = 0;
    if (head.size() >= 4) {
        // Loaded big-endian, so the comparison does not depend on the machine's byte order.
        const uint32_t magic = kelm::load_be<uint32_t>(head.data());
        for (const uint32_t known : {DATAFILE_MAGIC_FORMAT1, DATAFILE_MAGIC_FORMAT2, DATAFILE_MAGIC_FORMAT3})
            if (magic == known) {
                // The format is the magic's difference from DATAFILE_MAGIC_FORMAT1, plus one.
                format = static_cast<int32_t>(magic - DATAFILE_MAGIC_FORMAT1) + 1;
                return DATAFILE_KIND_BINARY;
            }
    }
    if (head.starts_with(kAsciiStart)) {
        // The ASCII reader judges the rest of the format line.
        const char digit = head.size() > kAsciiStart.size() ? head[kAsciiStart.size()] : '\0';
        // Any other digit, or a head too short to hold one, keeps format 0 while the kind stays
        // ASCII.
        if (digit == '1' || digit == '2') format = digit - '0';
        return DATAFILE_KIND_ASCII;
    }
    return DATAFILE_KIND_NONE;
}

}  // namespace

int32_t datafile_identify(const char* path, datafile_kind* kind, int32_t* format) {
    if (kind == nullptr) return ERR_INVALID_PARAM;
    *kind = DATAFILE_KIND_NONE;
    if (format != nullptr) *format = 0;
    // One byte past the start text reaches the format digit; a shorter file gives a short read,
    // and recognise sees only the bytes read.
    char head[kAsciiStart.size() + 1] = {};
    size_t got = 0;
    // FileOwner closes the file when this if statement ends, before the bytes are judged.
    if (const plat::FileOwner file(plat::open_regular_file(path, "rb")); file) {
        got = std::fread(head, 1, sizeof head, file.get());
    } else {
        return ERR_CANT_OPEN_FILE;
    }
    int32_t found_format = 0;
    *kind = recognise(std::string_view(head, got), found_format);
    if (format != nullptr) *format = found_format;
    return *kind == DATAFILE_KIND_NONE ? ERR_NOT_A_DATA_FILE : NO_ERROR;
}

int32_t datafile_read(const char* path, datafile_ident* ident, datafile_record* record, intens_matrix* intens,
                      phase_matrix* phase) {
    if (ident == nullptr || record == nullptr) return ERR_INVALID_PARAM;
    datafile_kind kind = DATAFILE_KIND_NONE;
    // When the open fails, kind stays DATAFILE_KIND_NONE, so that case also reaches the clearing
    // below.
    const int32_t found = datafile_identify(path, &kind, nullptr);
    if (kind == DATAFILE_KIND_ASCII) return datafile_read_ascii(path, ident, record, intens, phase);
    if (kind == DATAFILE_KIND_BINARY) return datafile_read_binary(path, ident, record, intens, phase);
    // Neither: the same state the readers leave after a failure.
    std::memset(ident, 0, sizeof *ident);
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    if (intens != nullptr) intens_matrix_free(intens);
    if (phase != nullptr) phase_matrix_free(phase);
    // Only a readable file of neither kind gets the message; an open failure returns
    // ERR_CANT_OPEN_FILE without one.
    if (found == ERR_NOT_A_DATA_FILE) gl_msg_print("datafile_read: %s: neither an ASCII nor a binary data file\n", path);
    return found;
}
