#include "convert/mapconv_driver.h"

#include "datafile/ascii.h"
#include "datafile/binary.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "platform/file.h"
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

// Prepares the output: a replacement written beside it and renamed over it
// at the end, or a device or FIFO written in place. The temporary file is
// removed on failure and when the process is interrupted.
int32_t open_output(const char* output, plat::FileReplacement& out) {
    if (out.open(output, plat::FileReplacement::Mode::Binary) != 0) return ERR_CANT_CREATE_FILE;
    out.remove_on_signal();
    return NO_ERROR;
}

int32_t write_output(plat::FileReplacement& out, const datafile_ident& ident, const datafile_record& record,
                     const intens_matrix& intens, const phase_matrix& phase) {
    const int32_t result = datafile_write_binary_stream(out.stream(), &ident, &record, &intens, &phase);
    if (result != NO_ERROR) return result;
    return out.commit() == 0 ? NO_ERROR : ERR_CANT_WRITE_FILE;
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
    // Created before reading so that an interrupted run of any length leaves
    // nothing behind; a failed read discards it.
    plat::FileReplacement out;
    const int32_t open_error = open_output(output, out);
    datafile_ident ident{};
    datafile_record record{};
    intens_matrix intens{};
    phase_matrix phase{};
    if (const int32_t err = datafile_read_ascii(input, &ident, &record, &intens, &phase); err != NO_ERROR) {
        unable(input, output);
        gl_msg_print("\tthere was an error reading the file \"%s\"\n", input);
        gl_msg_print("\t%s\n", err_name(err));
        return MAPCONV_READ_FAILED;
    }
    const int32_t err = open_error != NO_ERROR ? open_error : write_output(out, ident, record, intens, phase);
    intens_matrix_free(&intens);
    phase_matrix_free(&phase);
    if (err != NO_ERROR) {
        unable(input, output);
        gl_msg_print("\tthere was an error writing to the file \"%s\"\n", output);
        gl_msg_print("\t%s\n", err_name(err));
        return MAPCONV_WRITE_FAILED;
    }
    gl_msg_print("Conversion from \"%s\" to \"%s\" successful\n", input, output);
    return MAPCONV_OK;
}
