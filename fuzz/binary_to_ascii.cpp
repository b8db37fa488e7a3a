// A binary data file written as an ASCII data file (what mapinfo's ASCII
// output does) and read back: whatever the binary reader accepts, the ASCII
// reader takes from the writer, with the same values and every text as the
// ASCII form carries it.
#include <algorithm>
#include <cstring>
#include <string>

#include "datafile/ascii.h"
#include "datafile/binary.h"
#include "errors/err_codes.h"
#include "fuzz_support.h"
#include "platform/file.h"
#include "platform/file_owner.h"

namespace {

using kelm::fuzz::expect;

// A data set whose matrices are released with it.
struct DataSet {
    datafile_ident ident{};
    datafile_record record{};
    intens_matrix intens{};
    phase_matrix phase{};
    DataSet() = default;
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;
    ~DataSet() {
        intens_matrix_free(&intens);
        phase_matrix_free(&phase);
    }
};

// A text as it comes back from the ASCII form: up to its NUL, each line
// break a blank, trimmed at both ends.
template <size_t N>
std::string carried(const char (&field)[N]) {
    char text[N] = {};
    std::memcpy(text, field, N - 1);
    std::replace_if(text, text + N - 1, [](char c) { return c == '\r' || c == '\n'; }, ' ');
    u_trim(text);
    return text;
}

template <size_t N>
void expect_text(const char (&read)[N], const char (&written)[N], const char* promise) {
    expect(std::string(read) == carried(written), promise);
}

template <typename Matrix>
void expect_same_values(const Matrix& read, const Matrix& written, const char* promise) {
    expect(read.size == written.size &&
               (written.size == 0 || std::memcmp(read.matrix, written.matrix, written.size * sizeof *written.matrix) == 0),
           promise);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kelm::fuzz::quiet();
    DataSet binary;
    if (datafile_read_binary(kelm::fuzz::input_file(data, size), &binary.ident, &binary.record, &binary.intens,
                             &binary.phase) != NO_ERROR) {
        return 0;
    }
    // The writer of datafile_write_ascii and mapinfo, on a plain text stream:
    // replacing the file whole would sync it to disk on every run.
    const char* ascii = kelm::fuzz::output_file();
    plat::FileOwner out(plat::open_file(ascii, "w"));
    expect(static_cast<bool>(out), "the ASCII output can be created");
    const int32_t written = kelm::datafile::write_ascii_stream(out.get(), 2, &binary.ident, &binary.record,
                                                               &binary.intens, &binary.phase);
    expect(written == NO_ERROR && out.close() == 0, "a data set read from a binary file is written as ASCII",
           written);

    DataSet back;
    const int32_t read = datafile_read_ascii(ascii, &back.ident, &back.record, &back.intens, &back.phase);
    expect(read == NO_ERROR, "the ASCII writer's file reads back", read);
    expect_same_values(back.intens, binary.intens, "the same intensity values");
    expect_same_values(back.phase, binary.phase, "the same phase values");
    expect_text(back.ident.l2_5, binary.ident.l2_5, "text of line 2");
    expect_text(back.record.l5_1, binary.record.l5_1, "text of line 5");
    expect_text(back.record.l6_1, binary.record.l6_1, "text of line 6");
    expect_text(back.record.l7_1, binary.record.l7_1, "text of line 7");
    expect_text(back.record.l9_7, binary.record.l9_7, "text of line 9");
    expect_text(back.record.l12_2, binary.record.l12_2, "text of line 12");
    expect_text(back.record.l14_1, binary.record.l14_1, "text of line 14");
    return 0;
}
