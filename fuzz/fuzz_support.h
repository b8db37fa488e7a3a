// What every fuzz target shares: messages discarded, the input handed to
// path-taking readers through a scratch file, and a hard stop when a reader
// breaks its promise (libFuzzer then keeps the input as a crash).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelm::fuzz {

// Discards the library's messages; call at the start of every run (cheap).
void quiet();

// Writes the input to this process's scratch file and returns its path.
const char* input_file(const uint8_t* data, size_t size);

// This process's scratch path for a file a target writes (beside the
// input's, never the same).
const char* output_file();

// The input as text without NUL bytes cut off (readers of C strings).
std::string input_text(const uint8_t* data, size_t size);

// An input whose first byte picks how the rest is read (a version, a start
// state, a parser), split into that byte and the rest.
struct ChosenInput {
    uint8_t choice = 0;
    std::span<const uint8_t> bytes;
    // The rest as the characters a reader of text takes.
    std::span<const char> chars() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
    std::string_view text() const { return {chars().data(), chars().size()}; }
};

// The input so split; nothing for an empty input, which picks nothing.
inline std::optional<ChosenInput> split_choice(const uint8_t* data, size_t size) {
    if (size < 1) return std::nullopt;
    return ChosenInput{data[0], std::span<const uint8_t>(data + 1, size - 1)};
}

// Aborts, naming the broken promise and the result, unless `ok`.
void expect(bool ok, const char* promise, int32_t result = 0);

// Whether `result` is NO_ERROR or one of `allowed`.
bool result_in(int32_t result, std::initializer_list<int32_t> allowed);

// Whether `result` is NO_ERROR or any of the library's error codes.
bool known_result(int32_t result);

}  // namespace kelm::fuzz
