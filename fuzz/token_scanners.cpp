// The token scanners over one line: the first byte picks the delimiters and
// the scanner sequence, the rest is the line.
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "util/scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    const std::optional<ChosenInput> in = split_choice(data, size);
    if (!in) return 0;
    // choice & 3 picks the delimiter set, and choice >> 2 picks the first scanner of the rotation.
    static const char* const delimiter_sets[] = {" \t", " ,\t", ",", "=: \t"};
    const uint8_t choice = in->choice;
    const char* delimiters = delimiter_sets[choice & 3];
    std::string line = input_text(in->bytes.data(), in->bytes.size());
    const char* label = "field";
    // Sized for the longest message the scanners can build with this label.
    char message[U_SCAN_TEXT_MESSAGE_BASE + 8 + U_SCAN_MESSAGE_SIZE];
    const char* next = line.c_str();  // the first scan starts the line, the others continue it
    for (int step = 0; step < 8; ++step) {
        // Cleared each step so the length check after the switch measures only this step's
        // message.
        message[0] = '\0';
        // For example, choice 0x0D uses " ,\t" and starts at (3 + step) % 4: the default scan,
        // then integer, real, text, and round again.
        switch (((choice >> 2) + step) % 4) {
        case 0: {
            int32_t value = 0;
            if (!u_scan_int(next, delimiters, label, -1000, 1000, nullptr, message, &value)) {
                expect(value == INT32_MAX, "failed integer scan leaves 2147483647", value);
            } else {
                expect(value >= -1000 && value <= 1000, "integer within its limits", value);
            }
            break;
        }
        case 1: {
            double value = 0;
            if (!u_scan_real(next, delimiters, label, -1e6, 1e6, nullptr, message, &value)) {
                expect(std::isinf(value) && value > 0, "failed real scan leaves +infinity");
            } else {
                expect(value >= -1e6 && value <= 1e6, "real within its limits");
            }
            break;
        }
        case 2: {
            // 16 characters plus the terminator, matching the max_chars of 16 passed below.
            char text[17];
            if (u_scan_text(next, delimiters, label, 16, message, text)) {
                expect(std::strlen(text) <= 16, "text within max_chars");
            }
            break;
        }
        default: {
            int32_t value = 0;
            // Spans the whole int32 range with a "Key" argument; only the message bound after the
            // switch is checked.
            u_scan_int(next, delimiters, label, INT32_MIN, INT32_MAX, "Key", message, &value);
            break;
        }
        }
        expect(std::strlen(message) < sizeof message, "message within its buffer");
        // Every step after the first passes null, so the scanners go on from where the last one
        // stopped.
        next = nullptr;
    }
    // The unchanged line is kept so the removed count can be checked against its length.
    std::string words = line;
    // Its result is ignored; the call is exercised on any line.
    strxcmp(line.c_str(), "Key Word");
    const int removed = u_remove_blanks(words.data());
    expect(removed >= 0 && std::strlen(words.c_str()) + removed == line.size(), "blanks removed, nothing else");
    return 0;
}
