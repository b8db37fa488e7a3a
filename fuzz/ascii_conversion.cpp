// The streaming conversion of an ASCII data file: one thread and two (in
// small pieces, with either thread getting ahead) give the same result and
// the same bytes.
#include <cstdio>
#include <string>

#include "datafile/ascii_to_binary.h"
#include "errors/err_codes.h"
#include "fuzz_support.h"

namespace {

using kelm::datafile::ConversionOptions;
using kelm::datafile::ConversionResult;
using Ahead = kelm::datafile::SplitOptions::Ahead;

struct Converted {
    ConversionResult result;
    std::string bytes;
};

// Converts into an anonymous temporary file and reads back what it holds.
Converted convert(const char* input, const ConversionOptions& options) {
    FILE* out = std::tmpfile();
    kelm::fuzz::expect(out != nullptr, "temporary output can be created");
    Converted converted;
    converted.result = kelm::datafile::convert_ascii_to_binary(input, {out, fileno(out), true}, options);
    kelm::fuzz::expect(std::fflush(out) == 0 && std::fseek(out, 0, SEEK_SET) == 0, "output can be read back");
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) converted.bytes.append(buffer, n);
    std::fclose(out);
    return converted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kelm::fuzz::quiet();
    const char* input = kelm::fuzz::input_file(data, size);
    const Converted one = convert(input, ConversionOptions{1, 0, {}});
    kelm::fuzz::expect(kelm::fuzz::known_result(one.result.read_error), "a known read result", one.result.read_error);
    for (const Ahead ahead : {Ahead::Either, Ahead::First, Ahead::Second}) {
        const Converted two = convert(input, ConversionOptions{2, 0, {4, 16, ahead}});
        kelm::fuzz::expect(two.result.read_error == one.result.read_error, "two threads read as one",
                           two.result.read_error);
        if (one.result.read_error == NO_ERROR) {
            kelm::fuzz::expect(two.result.write_error == one.result.write_error, "two threads write as one",
                               two.result.write_error);
            kelm::fuzz::expect(two.bytes == one.bytes, "two threads write one thread's bytes");
        }
    }
    return 0;
}
