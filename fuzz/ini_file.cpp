// The INI reader, from text and from a file.
#include <string_view>

#include "fuzz_support.h"
#include "platform/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const plat::IniFile ini = plat::IniFile::parse(text);
    // The empty section and key pair probes lookup with empty names. Any value found is a piece of
    // the text, so it can be no longer than the input.
    for (const auto& [section, key] : {std::pair{"Port", "Baud"}, std::pair{"Board", "Type"}, std::pair{"", ""}}) {
        if (const auto value = ini.find(section, key)) {
            expect(value->size() <= size, "value within the text");
        }
    }
    // The same bytes are read again through the file path; the dereference below relies on the
    // expect before it having passed.
    const auto loaded = plat::IniFile::load(input_file(data, size));
    expect(loaded.has_value(), "a small readable file loads");
    expect(loaded->get("Port", "Baud", "?") == ini.get("Port", "Baud", "?"), "file and text read alike");
    return 0;
}
