// Wide-character path decoding: the path convention's mark, UTF-16 in both
// directions, and the bounded converters.
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/path.h"
#include "util/wide_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    using namespace plat;
    quiet();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    is_wide_path(bytes);
    native_path(bytes);
    to_posix_separators(bytes);
    const std::string narrow = input_text(data, size);
    // A bare pointer to a wide path is read up to its zero unit: give it
    // one, after the input's last whole unit.
    std::string terminated(bytes);
    terminated.append(size % 2 ? 3 : 2, '\0');
    expect(native_path(terminated.c_str()) == native_path(std::string_view(terminated)),
           "a wide path decodes alike from a pointer and with its size");

    // The input as UTF-16 units, and back.
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * 2);
    const std::string utf8 = utf16_to_utf8(units);
    utf8_to_utf16(bytes);
    expect(utf16_to_utf8(utf8_to_utf16(utf8)) == utf8, "UTF-8 made from UTF-16 round-trips");

    // The bounded converters never write past their buffers.
    const std::u16string wide_text = units.substr(0, units.find(u'\0'));
    for (const int32_t capacity : {1, 7, 64}) {
        char narrow_buffer[64];
        const int32_t n = u_to_narrow(wide_text.c_str(), narrow_buffer, capacity);
        expect(n >= 0 && n < capacity && std::strlen(narrow_buffer) == static_cast<size_t>(n),
               "narrow result fits its buffer", n);
        char16_t wide_buffer[64];
        const int32_t w = u_to_wide(narrow.c_str(), wide_buffer, capacity);
        expect(w >= 0 && w < capacity && wide_buffer[w] == u'\0', "wide result fits its buffer", w);
    }
    return 0;
}
