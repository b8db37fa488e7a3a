#include <cstring>

#include "datafile/ascii.h"
#include "datafile/ascii_header.h"
#include "datafile/text_source.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/mapped_file.h"

namespace kelm::datafile {

int32_t block_value_count(int64_t element_count, uint64_t& count) {
    count = element_count > 0 ? static_cast<uint64_t>(element_count) : 0;
    // More elements than the allocator's 32-bit count can describe.
    return count > uint64_t{UINT32_MAX} ? ERR_NO_MEM : NO_ERROR;
}

}  // namespace kelm::datafile

namespace {

using kelm::datafile::TextSource;

// Reads one block into an array allocated for it; a block without values
// gets no array.
template <typename M>
int32_t read_block(TextSource& source, M* m, int64_t (*element_count)(const M&), int32_t (*alloc)(M*)) {
    if (m == nullptr) return NO_ERROR;
    uint64_t count = 0;
    if (const int32_t err = kelm::datafile::block_value_count(element_count(*m), count); err != NO_ERROR) return err;
    if (count == 0) return NO_ERROR;
    // Each value takes a digit and a separator at least: a block that the
    // rest of the file cannot hold is refused before it is allocated.
    const auto left = static_cast<uint64_t>(source.end() - source.position());
    if (count > (left + 1) / 2) return ERR_CANT_READ_FILE;
    if (alloc(m) != NO_ERROR) return ERR_NO_MEM;
    return source.read_values(m->matrix, count) ? NO_ERROR : ERR_CANT_READ_FILE;
}

int32_t read_file(TextSource& source, intens_matrix* intens, phase_matrix* phase) {
    // The separator lines: at most two characters, not examined.
    source.skip_short_line(2);
    if (const int32_t err = read_block(source, intens, intens_element_count, intens_matrix_alloc); err != NO_ERROR)
        return err;
    source.skip_short_line(2);
    return read_block(source, phase, phase_element_count, phase_matrix_alloc);
}

}  // namespace

int32_t datafile_read_ascii(const char* path, datafile_ident* ident, datafile_record* record,
                            intens_matrix* intens, phase_matrix* phase) {
    if (ident == nullptr || record == nullptr) return ERR_INVALID_PARAM;
    std::memset(ident, 0, sizeof *ident);
    std::memset(record, 0, sizeof *record);

    int32_t result = NO_ERROR;
    int line_number = 0;  // no line has been read when the file cannot be opened
    {
        // The whole text, mapped: the parser reads it in blocks, and CR LF
        // is read as LF, as text mode would.
        plat::MappedFile file;
        if (file.open(path) != 0) {
            result = ERR_CANT_OPEN_FILE;
        } else {
            file.advise_read_ahead();
            TextSource source(file.data(), file.size());
            result = kelm::datafile::read_ascii_header(source, {*ident, *record, intens, phase}, line_number);
            if (result == NO_ERROR) result = read_file(source, intens, phase);
            // Truncated by another process while mapped: not the file.
            if (file.lost() && result == NO_ERROR) result = ERR_CANT_READ_FILE;
        }
    }
    if (result != NO_ERROR) {
        gl_msg_print("-***- Error in Line %d -***-\n", line_number);
        if (intens != nullptr) intens_matrix_free(intens);
        if (phase != nullptr) phase_matrix_free(phase);
    }
    return result;
}
