// Reads a binary data file back. The file is untrusted: the header is
// checked against itself and against the file's length before anything is
// allocated, and nothing is read past the file.
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>

#include "datafile/binary.h"
#include "datafile/binary_layout.h"
#include "datafile/record_numbers.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/file.h"
#include "platform/file_owner.h"
#include "util/byteorder.h"

namespace {

namespace L = kelm::datafile::layout;
using Header = std::array<uint8_t, DATAFILE_LONG_HEADER_SIZE>;

// Ties each magic number to the header format number and header size that must appear with it; a
// file is accepted only when all three agree with one entry.
struct Format {
    uint32_t magic;
    int16_t number;
    uint32_t header_size;
};
// Formats 1 and 2 share the short header size; only format 3 uses the long one, so it is the only
// format whose header needs the second read.
constexpr Format kFormats[] = {
    {DATAFILE_MAGIC_FORMAT1, 1, DATAFILE_SHORT_HEADER_SIZE},
    {DATAFILE_MAGIC_FORMAT2, 2, DATAFILE_SHORT_HEADER_SIZE},
    {DATAFILE_MAGIC_FORMAT3, 3, DATAFILE_LONG_HEADER_SIZE},
};

// Scans the three entries in turn; an unknown magic number gives nullptr, which the caller reports
// as ERR_NOT_A_DATA_FILE.
const Format* format_of_magic(uint32_t magic) {
    for (const Format& f : kFormats)
        if (f.magic == magic) return &f;
    return nullptr;
}

// Reports one problem of the file and gives its error code.
int32_t fail(int32_t code, const char* path, const char* format, ...) KELM_PRINTF(3, 4);
// The message is cut to 255 characters by vsnprintf if longer; check_block passes code 0 and
// ignores the result, using it only for its message.
int32_t fail(int32_t code, const char* path, const char* format, ...) {
    char problem[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(problem, sizeof problem, format, args);
    va_end(args);
    gl_msg_print("datafile_read_binary: %s: %s", path, problem);
    return code;
}

// A data block as the header describes it: its dimensions (all of them
// non-negative) and its byte count, which must equal the product.
struct Block {
    // Non-negative here, since every dimension is checked; three int16 dimensions multiply to at
    // most about 3.5e13, so the product cannot overflow.
    int64_t elements;  // 0 for an absent or empty block
    uint64_t bytes;
};

// Checks a block descriptor: dimensions never negative, and the byte count
// at `count_offset` equal to elements x `element_size`.
template <size_t N>
std::optional<Block> check_block(const Header& h, const char* path, const char* name,
                                 const std::array<size_t, N>& dims, size_t count_offset, int element_size) {
    // Worked example: width 3, height 2 and 4 buckets give 24 elements, so an intensity byte count
    // of 48 is required. A zero dimension gives 0 elements and requires a count of 0.
    int64_t elements = 1;
    for (const size_t at : dims) {
        const int16_t d = kelm::load_be<int16_t>(&h[at]);
        if (d < 0) {
            fail(0, path, "%s dimension %d at offset %zu is negative\n", name, d, at);
            return std::nullopt;
        }
        elements *= d;
    }
    const int32_t count = kelm::load_be<int32_t>(&h[count_offset]);
    // The product is never negative, so a negative stored count can never match; this is why the
    // later cast to uint64_t cannot produce a huge value.
    if (int64_t{count} != elements * element_size) {
        fail(0, path, "%s byte count %d at offset %zu does not match its dimensions (%lld bytes)\n", name, count,
             count_offset, static_cast<long long>(elements * element_size));
        return std::nullopt;
    }
    return Block{elements, static_cast<uint64_t>(count)};
}

// Texts must end within their width, so that no later use runs past them.
bool text_terminated(const uint8_t* text, size_t width) { return std::memchr(text, 0, width) != nullptr; }

struct TextField {
    const char* name;
    size_t offset;
    size_t width;
};
// Holds l2_5 plus every text field listed in record_fields.inc; the other field macros expand to
// nothing, so only texts get entries.
constexpr TextField kTexts[] = {
    {"l2_5", L::kL2_5, sizeof datafile_ident{}.l2_5},
#define KELM_RECORD_NUMBER(type, name, offset)
#define KELM_RECORD_NUMBERS(type, name, count, offset)
#define KELM_RECORD_NATIVE(type, name, offset)
#define KELM_RECORD_TEXT(name, size, offset) {#name, offset, size},
#define KELM_RECORD_BYTES(name, size, offset)
#include "datafile/record_fields.inc"
#undef KELM_RECORD_NUMBER
#undef KELM_RECORD_NUMBERS
#undef KELM_RECORD_NATIVE
#undef KELM_RECORD_TEXT
#undef KELM_RECORD_BYTES
};

void load_ident(const Header& h, datafile_ident& id) {
    id.l2_1 = kelm::load_be<int16_t>(&h[L::kL2_1]);
    std::memcpy(id.l2_5, &h[L::kL2_5], sizeof id.l2_5);
    id.l2_2 = kelm::load_be<int16_t>(&h[L::kL2_2]);
    id.l2_3 = kelm::load_be<int16_t>(&h[L::kL2_3]);
    id.l2_4 = kelm::load_be<int16_t>(&h[L::kL2_4]);
}

// Swaps the record's numbers to host order inside the header buffer, which is why it takes h by
// non-const reference, and only then copies the bytes out. The buffer's record part is not
// big-endian after this call.
void load_record(Header& h, datafile_record& r) {
    kelm::datafile::swap_record_numbers(&h[DATAFILE_RECORD_OFFSET]);
    std::memcpy(&r, &h[DATAFILE_RECORD_OFFSET], sizeof r);
}

void load_intens(const Header& h, intens_matrix& m) {
    m.x = kelm::load_be<int16_t>(&h[L::kIntensX]);
    m.y = kelm::load_be<int16_t>(&h[L::kIntensY]);
    m.width = kelm::load_be<int16_t>(&h[L::kIntensWidth]);
    m.height = kelm::load_be<int16_t>(&h[L::kIntensHeight]);
    m.n_buckets = kelm::load_be<int16_t>(&h[L::kIntensBuckets]);
    m.aux = kelm::load_be<int16_t>(&h[L::kIntensAux]);
}

void load_phase(const Header& h, phase_matrix& m) {
    m.x = kelm::load_be<int16_t>(&h[L::kPhaseX]);
    m.y = kelm::load_be<int16_t>(&h[L::kPhaseY]);
    m.width = kelm::load_be<int16_t>(&h[L::kPhaseWidth]);
    m.height = kelm::load_be<int16_t>(&h[L::kPhaseHeight]);
}

// Reads `count` big-endian values into `values` and converts them in place.
template <typename T>
bool read_values(FILE* stream, T* values, size_t count) {
    // The raw big-endian values are read first, then each is put through to_big_endian, a
    // byte-order conversion that is its own inverse, giving host order.
    if (std::fread(values, sizeof(T), count, stream) != count) return false;
    for (size_t i = 0; i < count; ++i) values[i] = kelm::to_big_endian(values[i]);
    return true;
}

// Everything after the file is open; the caller frees the matrices on
// failure.
int32_t read_open_file(FILE* stream, const char* path, datafile_ident* ident, datafile_record* record,
                       intens_matrix* intens, phase_matrix* phase) {
    // The size is taken before any reading because every check that follows compares the header's
    // claims against it.
    const std::optional<uint64_t> file_size = plat::stream_size(stream);
    if (!file_size) return fail(ERR_CANT_READ_FILE, path, "the file's size cannot be had\n");

    Header h{};
    // The short header is read whole at first; the magic number alone decides whether more must
    // follow.
    const size_t first = std::fread(h.data(), 1, DATAFILE_SHORT_HEADER_SIZE, stream);
    // Fewer than 4 bytes cannot hold the magic number, and fewer than 10 (checked next) cannot
    // hold the format and size fields.
    if (first < L::kFormat)
        return fail(ERR_PREMATURE_EOF, path, "the file ends at byte %zu, within the magic number at offset 0\n",
                    first);
    const uint32_t magic = kelm::load_be<uint32_t>(&h[L::kMagic]);
    const Format* format = format_of_magic(magic);
    if (format == nullptr)
        return fail(ERR_NOT_A_DATA_FILE, path, "magic number 0x%08X at offset 0 is not one of a data file\n", magic);
    if (first < L::kL2_1)
        return fail(ERR_PREMATURE_EOF, path, "the file ends at byte %zu, within the header format and size\n",
                    first);
    const int16_t format_number = kelm::load_be<int16_t>(&h[L::kFormat]);
    if (format_number != format->number)
        return fail(ERR_CORRUPT_DATA_FILE, path, "header format %d at offset 4 does not match magic number 0x%08X\n",
                    format_number, magic);
    const uint32_t header_size = kelm::load_be<uint32_t>(&h[L::kHeaderSize]);
    if (header_size != format->header_size)
        return fail(ERR_CORRUPT_DATA_FILE, path, "header size %u at offset 6 is not %u, that of header format %d\n",
                    header_size, format->header_size, format->number);
    // Checked against the file's length rather than by attempting a read, so a truncated file is
    // reported as ERR_PREMATURE_EOF with its byte count.
    if (*file_size < header_size)
        return fail(ERR_PREMATURE_EOF, path, "the file ends at byte %llu, within the %u-byte header\n",
                    static_cast<unsigned long long>(*file_size), header_size);
    // rest is 0 for the short formats, where the fread reads nothing and returns 0, and 3262 for
    // format 3. A short first read here means the stream gave fewer bytes than its size promised.
    const size_t rest = header_size - DATAFILE_SHORT_HEADER_SIZE;
    if (first != DATAFILE_SHORT_HEADER_SIZE || std::fread(&h[DATAFILE_SHORT_HEADER_SIZE], 1, rest, stream) != rest)
        return fail(ERR_CANT_READ_FILE, path, "the header cannot be read\n");

    // The intensity block has three dimensions of 2-byte values and the phase block two dimensions
    // of 4-byte values.
    const auto intens_block = check_block(h, path, "intensity",
                                          std::array{L::kIntensWidth, L::kIntensHeight, L::kIntensBuckets},
                                          L::kIntensBytes, 2);
    if (!intens_block) return ERR_CORRUPT_DATA_FILE;
    const auto phase_block =
        check_block(h, path, "phase", std::array{L::kPhaseWidth, L::kPhaseHeight}, L::kPhaseBytes, 4);
    if (!phase_block) return ERR_CORRUPT_DATA_FILE;
    // Each byte count is below 2^31 and the header is at most 4096 bytes, so these sums cannot
    // wrap.
    const uint64_t intens_end = header_size + intens_block->bytes;
    const uint64_t phase_end = intens_end + phase_block->bytes;
    if (intens_end > *file_size)
        return fail(ERR_PREMATURE_EOF, path,
                    "the intensity block of %llu bytes (offset 60) ends at byte %llu, beyond the file's %llu bytes\n",
                    static_cast<unsigned long long>(intens_block->bytes), static_cast<unsigned long long>(intens_end),
                    static_cast<unsigned long long>(*file_size));
    if (phase_end > *file_size)
        return fail(ERR_PREMATURE_EOF, path,
                    "the phase block of %llu bytes (offset 72) ends at byte %llu, beyond the file's %llu bytes\n",
                    static_cast<unsigned long long>(phase_block->bytes), static_cast<unsigned long long>(phase_end),
                    static_cast<unsigned long long>(*file_size));
    // Together with the two checks above, this makes the file's length equal the header plus both
    // blocks exactly. For example, 834 + 48 + 0 requires an 882-byte file.
    if (phase_end < *file_size)
        return fail(ERR_CORRUPT_DATA_FILE, path, "%llu bytes follow the data blocks, which end at byte %llu\n",
                    static_cast<unsigned long long>(*file_size - phase_end),
                    static_cast<unsigned long long>(phase_end));
    // Texts beginning at or past header_size lie outside what was read for a short header and are
    // skipped.
    for (const TextField& text : kTexts)
        if (text.offset < header_size && !text_terminated(&h[text.offset], text.width))
            return fail(ERR_CORRUPT_DATA_FILE, path, "text %s at offset %zu has no terminating NUL within %zu bytes\n",
                        text.name, text.offset, text.width);

    // Nothing reaches the caller's structures until every check has passed.
    load_ident(h, *ident);
    load_record(h, *record);
    // The stream now sits at the end of the header. An empty block has 0 bytes, so skipping its
    // read still leaves the stream at intens_end, where the phase block begins.
    if (intens != nullptr) {
        load_intens(h, *intens);
        if (intens_block->elements > 0) {
            if (const int32_t err = intens_matrix_alloc(intens); err != NO_ERROR) return err;
            if (!read_values(stream, intens->matrix, intens->size))
                return fail(ERR_CANT_READ_FILE, path, "the intensity block cannot be read\n");
        }
    } else if (std::fseek(stream, static_cast<long>(intens_end), SEEK_SET) != 0) {
        // The seek is needed only when intensity data is present but unwanted, so that the phase
        // block is read from its own offset. No seek is needed after the phase block because
        // nothing follows it.
        return fail(ERR_CANT_READ_FILE, path, "the intensity block cannot be skipped\n");
    }
    if (phase != nullptr) {
        load_phase(h, *phase);
        if (phase_block->elements > 0) {
            if (const int32_t err = phase_matrix_alloc(phase); err != NO_ERROR) return err;
            if (!read_values(stream, phase->matrix, phase->size))
                return fail(ERR_CANT_READ_FILE, path, "the phase block cannot be read\n");
        }
    }
    return NO_ERROR;
}

}  // namespace

int32_t datafile_read_binary(const char* path, datafile_ident* ident, datafile_record* record, intens_matrix* intens,
                             phase_matrix* phase) {
    // With a missing ident or record, nothing is cleared and no message is printed.
    if (ident == nullptr || record == nullptr) return ERR_INVALID_PARAM;
    std::memset(ident, 0, sizeof *ident);
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    int32_t result = NO_ERROR;
    {
        // Only a regular file is opened. The inner scope ends the owner before the matrices are
        // freed and the result is returned.
        plat::FileOwner file(plat::open_regular_file(path, "rb"));
        result = file ? read_open_file(file.get(), path, ident, record, intens, phase)
                      : fail(ERR_CANT_OPEN_FILE, path, "the file cannot be opened\n");
    }
    // Any failure frees both given matrices, including one filled before a later step failed.
    if (result != NO_ERROR) {
        if (intens != nullptr) intens_matrix_free(intens);
        if (phase != nullptr) phase_matrix_free(phase);
    }
    return result;
}
