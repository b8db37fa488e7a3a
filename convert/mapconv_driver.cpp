#include "convert/mapconv_driver.h"

#include <system_error>
#include <thread>

#include "datafile/ascii_to_binary.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/mapped_file.h"
#include "platform/mapping_guard.h"
#include "platform/replace_file.h"
#include "util/files.h"

namespace {

int usage() {
    gl_msg_print("\nUsage:  mapconv [options] input output\n");
    gl_msg_print("\tinput  = existing Kelm ascii data file\n");
    gl_msg_print("\toutput = Kelm binary data file to create\n");
    gl_msg_print("\n\tOptions:\n");
    gl_msg_print("\t\t-f\twrites output even if file already exists\n");
    return MAPCONV_BAD_COMMAND_LINE;
}

void unable(const char* input, const char* output) {
    gl_msg_print("Unable to convert \"%s\" to \"%s\" because...\n", input, output);
}

// Two threads unless KELM_MAPCONV_THREADS=1 (for measuring one against two).
kelm::datafile::ConversionOptions conversion_options() {
    kelm::datafile::ConversionOptions options;
    if (const auto threads = plat::get_env("KELM_MAPCONV_THREADS"); threads && *threads == "1") options.threads = 1;
    return options;
}

}  // namespace

int mapconv_run(int argc, const char* const* argv) {
    if (argc < 3) return usage();
    const char* input = nullptr;
    const char* output = nullptr;
    bool force = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] == '-') {
            if (arg[1] != 'f') return usage();
            force = true;
        } else if (input == nullptr) {
            input = arg;
        } else if (output == nullptr) {
            output = arg;
        } else {
            return usage();
        }
    }
    if (input == nullptr || output == nullptr) return usage();

    if (!u_file_exists(input)) {
        unable(input, output);
        gl_msg_print("\t\"%s\" does not exist\n", input);
        return MAPCONV_NO_INPUT;
    }
    // An output that is the input itself is never written, -f or not.
    if (u_file_exists(output) && (!force || plat::same_file(input, output))) {
        unable(input, output);
        gl_msg_print("\t\"%s\" already exists\n", output);
        return MAPCONV_OUTPUT_EXISTS;
    }

    gl_msg_print("Converting \"%s\" to \"%s\"\n", input, output);
    // The output is prepared before reading: the values are written as they
    // are parsed, and an interrupted run of any length leaves nothing.
    plat::FileReplacement out;
    out.remove_on_signal();
    // An input truncated by another process during the run is a read error,
    // not a SIGBUS that leaves the temporary file behind.
    plat::guard_mapped_inputs();
    int reason = out.open(output, plat::FileReplacement::Mode::Binary);  // the system's error number
    const bool opened = reason == 0;
    // Without an output the input is still read: its errors come first.
    plat::MappedFile input_file;
    const kelm::datafile::ConversionResult result = kelm::datafile::convert_ascii_to_binary(
        input, {out.stream(), out.descriptor(), !out.writes_in_place()}, conversion_options(), &input_file);
    if (result.read_error != NO_ERROR) {
        out.discard();
        unable(input, output);
        gl_msg_print("\tthere was an error reading the file \"%s\"\n", input);
        gl_msg_print("\t%s\n", err_name(result.read_error));
        return MAPCONV_READ_FAILED;
    }
    int32_t err = opened ? result.write_error : ERR_CANT_CREATE_FILE;
    if (opened) reason = result.write_reason;
    if (err == NO_ERROR) {
        // The commit mostly waits for the disk; the input is unmapped
        // meanwhile.
        std::thread release;
        try {
            release = std::thread([&input_file] { input_file.close(); });
        } catch (const std::system_error&) {
            // No thread: the input is released at the end.
        }
        if ((reason = out.commit()) != 0) err = ERR_CANT_WRITE_FILE;
        if (release.joinable()) release.join();
    }
    if (err != NO_ERROR) {
        out.discard();
        unable(input, output);
        gl_msg_print("\tthere was an error writing to the file \"%s\"\n", output);
        gl_msg_print("\t%s\n", err_name(err));
        if (reason != 0) {
            char text[MSG_SYSTEM_ERROR_TEXT_SIZE];
            gl_msg_print("\t%s\n", msg_system_error_text(reason, text));
        }
        return MAPCONV_WRITE_FAILED;
    }
    gl_msg_print("Conversion from \"%s\" to \"%s\" successful\n", input, output);
    return MAPCONV_OK;
}
