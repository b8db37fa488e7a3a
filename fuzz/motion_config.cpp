// The motion configuration file reader, and the encoder-table entry parser
// on the file's first line.
#include "errors/err_codes.h"
#include "fuzz_support.h"
#include "motionconfig/mc_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    // The configuration is static and reused from run to run, so mc_config_defaults runs on it
    // before each parse; otherwise one input's values would carry into the next.
    static McConfig config;
    mc_config_defaults(&config);
    const int32_t result = mc_parse_config(input_file(data, size), &config);
    expect(known_result(result), "motion configuration reader result is a library code", result);

    const std::string text = input_text(data, size);
    EncTableEntry table[MC_ENC_TABLE_SIZE];
    mc_enc_table_defaults(table);
    // The entry parser gets only the text before the first newline, or the whole text if there is
    // none, and writes into the first entry of a table that starts from its defaults.
    const int32_t entry_result = mc_parse_enc_entry(&table[0], text.substr(0, text.find('\n')).c_str());
    expect(known_result(entry_result), "encoder entry parser result is a library code", entry_result);
    return 0;
}
