/*
 * Discards library messages, stages each input in a per-process scratch file for readers that take
 * a path, and stops the run when a promise is broken. The input and output scratch paths are
 * function-local statics, so each is named on first use and removed by its destructor at normal
 * exit. input_file rewrites the same path on every call, so a reader must finish with one input
 * before the next is staged.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "errors/err_codes.h"
#include "errors/msg.h"

namespace kelm::fuzz {
namespace {

// A scratch file of its own per process, so that parallel fuzzing jobs
// never share; removed when the process ends.
class ScratchFile {
public:
    explicit ScratchFile(const char* suffix) {
        std::random_device random;
        // Two random_device draws make the name, for example kelm-fuzz-123-456.in, and the suffix
        // keeps the input and output files apart.
        const auto name = "kelm-fuzz-" + std::to_string(random()) + "-" + std::to_string(random()) + suffix;
        path_ = (std::filesystem::temp_directory_path() / name).string();
    }
    ~ScratchFile() { std::remove(path_.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

const std::string& scratch_path() {
    static const ScratchFile input(".in");
    return input.path();
}

const std::string& output_path() {
    static const ScratchFile output(".out");
    return output.path();
}

}  // namespace

void quiet() { gl_msg_print = msg_discard; }

const char* input_file(const uint8_t* data, size_t size) {
    const std::string& path = scratch_path();
    FILE* stream = std::fopen(path.c_str(), "wb");
    expect(stream != nullptr, "scratch file can be created");
    // A zero size skips fwrite, so an empty input still leaves an existing, empty file.
    expect(size == 0 || std::fwrite(data, 1, size, stream) == size, "scratch file can be written");
    expect(std::fclose(stream) == 0, "scratch file can be closed");
    return path.c_str();
}

const char* output_file() { return output_path().c_str(); }

std::string input_text(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // When there is no NUL, find returns npos and substr keeps the whole text.
    return text.substr(0, text.find('\0'));
}

void expect(bool ok, const char* promise, int32_t result) {
    if (ok) return;
    std::fprintf(stderr, "broken promise: %s (result %d)\n", promise, static_cast<int>(result));
    std::abort();
}

bool result_in(int32_t result, std::initializer_list<int32_t> allowed) {
    if (result == NO_ERROR) return true;
    for (const int32_t code : allowed) {
        if (result == code) return true;
    }
    return false;
}

// Every value from NO_ERROR through ERR_LAST_CODE counts as a known code.
bool known_result(int32_t result) { return result >= NO_ERROR && result <= ERR_LAST_CODE; }

}  // namespace kelm::fuzz
