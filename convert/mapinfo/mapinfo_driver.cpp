/*
 * Runs the mapinfo command: parses the arguments, checks that the input exists and that no output
 * would be replaced without -f, reads the data set, prints its report, then writes the ASCII copy
 * and the picture that were asked for. Each output goes through write_replacing, so a failed write
 * leaves the old file as it was. Help and version are answered before the input is looked at.
 * Faults print through gl_msg_print and end the run with one of the MAPINFO_ exit codes that
 * kUsage lists.
 */
#include "convert/mapinfo/mapinfo_driver.h"

#include <charconv>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "convert/mapinfo/bad_value.h"
#include "convert/mapinfo/data_set.h"
#include "convert/mapinfo/picture.h"
#include "convert/mapinfo/png_file.h"
#include "convert/mapinfo/report.h"
#include "datafile/ascii.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "kelm/version.h"
#include "platform/file.h"
#include "platform/replace_file.h"
#include "util/files.h"

namespace {

// Shared by usage(), which prints it through the message channel as a failure, and by --help,
// which writes it to `out` as a success.
constexpr const char* kUsage[] = {
    "\nUsage:  mapinfo [options] file\n",
    "\tfile = Kelm binary or ASCII data file\n",
    "\n\tOptions:\n",
    "\t\t--to-ascii out.asc\twrites the data set as an ASCII data file (format 2)\n",
    "\t\t--png out.png\t\twrites a picture of the phase map with a colour bar\n",
    "\t\t--frame N\t\twith --png: a grey picture of intensity frame N (0 is the first)\n",
    "\t\t-f\t\t\twrites outputs even if the files already exist\n",
    "\t\t--raw\t\t\tlists the header fields in binary header order, name and value (for scripts)\n",
    "\t\t-h, --help\t\tprints this text\n",
    "\t\t--version\t\tprints the library's version\n",
    "\n\tExit codes:\n",
    "\t\t0 success (or this text asked for), 1 bad command line, 2 file does not exist,\n",
    "\t\t3 an output exists and -f was not given, 4 the file cannot be read,\n",
    "\t\t5 an output cannot be written, 6 no phase values or no such frame to draw\n",
};

int usage() {
    for (const char* line : kUsage) gl_msg_print("%s", line);
    return MAPINFO_BAD_COMMAND_LINE;
}

// Filled by parse; frame is set only by --frame and is accepted only together with --png.
struct Options {
    const char* input = nullptr;
    const char* ascii_out = nullptr;
    const char* png_out = nullptr;
    std::optional<int> frame;
    bool force = false;
    bool help = false;
    bool version = false;
    bool raw = false;
};

// Accepts only a whole non-negative decimal with nothing after it: "3" gives 3, while "-1", "+3",
// "3x" and "" give none, and so does a number beyond int's range.
std::optional<int> parse_frame(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// False for a command line that cannot run, after a line naming what is
// wrong with it where one argument is.
bool parse(int argc, const char* const* argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A value-taking option consumes argv[i + 1], which does not exist at the last argument.
        const bool has_value = i + 1 < argc;
        const bool takes_value = arg == "--to-ascii" || arg == "--png" || arg == "--frame";
        if (arg == "-h" || arg == "--help") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "-f") {
            o.force = true;
        } else if (arg == "--raw") {
            o.raw = true;
        } else if (takes_value && !has_value) {
            gl_msg_print("mapinfo: option %s needs a value\n", argv[i]);
            return false;
        } else if (arg == "--to-ascii") {
            o.ascii_out = argv[++i];
        } else if (arg == "--png") {
            o.png_out = argv[++i];
        } else if (arg == "--frame") {
            // After ++i, argv[i] is the refused value, so the message names it.
            if (!(o.frame = parse_frame(argv[++i]))) {
                gl_msg_print("mapinfo: --frame takes a frame number from 0, not %s\n", argv[i]);
                return false;
            }
        } else if (arg.starts_with("-")) {
            gl_msg_print("mapinfo: unknown option %s\n", argv[i]);
            return false;
        } else if (o.input != nullptr) {
            gl_msg_print("mapinfo: one file at a time (%s and %s)\n", o.input, argv[i]);
            return false;
        } else {
            o.input = argv[i];
        }
    }
    // Help or version needs no file; otherwise a file is required, and for example "--frame 2
    // a.dat" without --png returns false with no message of its own.
    return o.help || o.version || (o.input != nullptr && (!o.frame || o.png_out != nullptr));
}

// Writes an output through `write(stream)` into a replacement of the file
// at `path`, put in place only when the writer succeeded; on failure the
// file is as it was, and `reason` holds the system's error number when the
// system gave one.
int32_t write_replacing(const char* path, plat::FileReplacement::Mode mode,
                        const std::function<int32_t(FILE*)>& write, int& reason) {
    plat::FileReplacement out;
    if ((reason = out.open(path, mode)) != 0) return ERR_CANT_CREATE_FILE;
    out.remove_on_signal();
    // The writer's own error leaves reason at 0 from the successful open, so write_failed prints
    // no system text for it.
    if (const int32_t err = write(out.stream()); err != NO_ERROR) return err;  // discarded with `out`
    // Only commit puts the replacement in place; its nonzero error number becomes reason.
    return (reason = out.commit()) == 0 ? NO_ERROR : ERR_CANT_WRITE_FILE;
}

int write_failed(const char* path, int32_t err, int reason) {
    gl_msg_print("mapinfo: there was an error writing to the file \"%s\"\n\t%s\n", path, err_name(err));
    if (reason != 0) {
        char text[MSG_SYSTEM_ERROR_TEXT_SIZE];
        gl_msg_print("\t%s\n", msg_system_error_text(reason, text));
    }
    return MAPINFO_WRITE_FAILED;
}

// The picture the options ask for; none (with a message) when the set has
// nothing to draw.
std::optional<mapinfo::Image> picture_of(const mapinfo::DataSet& set, const Options& o) {
    if (o.frame) {
        // Frames are numbered from 0, so with n_buckets frames the valid numbers run 0 to
        // n_buckets - 1: --frame 3 on a 3-frame set is refused, and a set without intensity values
        // counts 0 frames.
        if (set.intens.matrix == nullptr || *o.frame >= set.intens.n_buckets) {
            gl_msg_print("mapinfo: \"%s\" has no intensity frame %d (it has %d)\n", o.input, *o.frame,
                         set.intens.matrix == nullptr ? 0 : int{set.intens.n_buckets});
            return std::nullopt;
        }
        return mapinfo::frame_picture(set.intens, *o.frame);
    }
    // Without --frame the picture is always the phase map.
    if (set.phase.matrix == nullptr) {
        gl_msg_print("mapinfo: \"%s\" has no phase values to draw\n", o.input);
        return std::nullopt;
    }
    return mapinfo::phase_picture(set.phase);
}

// The reader names the last header line for a fault in the values: say
// which line it really is.
void report_bad_value(const char* path) {
    const std::optional<mapinfo::BadValue> bad = mapinfo::find_bad_value(path);
    // No finding (file unreadable, header not taken apart, or every value reads) adds nothing to
    // the reader's message.
    if (!bad) return;
    // Empty text means the file ended before value `index`, so index - 1 values were read: index 5
    // of count 12 prints "after 4 of 12".
    if (bad->text.empty()) {
        gl_msg_print("\tthe file ends at line %d, after %lld of %lld %s values\n", bad->line,
                     static_cast<long long>(bad->index - 1), static_cast<long long>(bad->count), bad->block);
    } else {
        // At most 24 characters of the refused text are shown, with "..." when it is longer.
        gl_msg_print("\tline %d: \"%.24s%s\" is no %s value (value %lld of %lld)\n", bad->line, bad->text.c_str(),
                     bad->text.size() > 24 ? "..." : "", bad->block, static_cast<long long>(bad->index),
                     static_cast<long long>(bad->count));
    }
}

}  // namespace

int mapinfo_run(int argc, const char* const* argv, FILE* out) {
    Options o;
    if (!parse(argc, argv, o)) return usage();
    if (o.help) {
        // Help wins when both help and version are given.
        for (const char* line : kUsage) std::fputs(line, out);
        return MAPINFO_OK;
    }
    if (o.version) {
        std::fprintf(out, "mapinfo (Kelm library) %s\n", KELM_VERSION_STRING);
        return MAPINFO_OK;
    }
    // When the path is no usable file, a directory gets its own message.
    if (!u_file_exists(o.input)) {
        gl_msg_print(plat::is_directory(o.input) ? "mapinfo: \"%s\" is a directory\n"
                                                 : "mapinfo: \"%s\" does not exist\n",
                     o.input);
        return MAPINFO_NO_INPUT;
    }
    // Both outputs are checked before anything is read, so an existing PNG output stops the run
    // before the ASCII output is written.
    for (const char* output : {o.ascii_out, o.png_out}) {
        if (output != nullptr && !o.force && u_file_exists(output)) {
            gl_msg_print("mapinfo: \"%s\" already exists (-f replaces it)\n", output);
            return MAPINFO_OUTPUT_EXISTS;
        }
    }

    mapinfo::DataSet set;
    if (const int32_t err = mapinfo::read_data_set(o.input, set); err != NO_ERROR) {
        gl_msg_print("mapinfo: there was an error reading the file \"%s\"\n\t%s\n", o.input, err_name(err));
        // Only an ASCII file's read error gets the second pass that finds the faulty value's line;
        // a failed identification leaves kind at Binary and skips it.
        if (set.kind == mapinfo::FileKind::Ascii && err == ERR_CANT_READ_FILE) report_bad_value(o.input);
        return MAPINFO_READ_FAILED;
    }
    print_report(out, o.input, set, o.raw ? mapinfo::ReportForm::Raw : mapinfo::ReportForm::People);
    // Flushed so that the report comes out ahead of any message the writes print.
    std::fflush(out);

    if (o.ascii_out != nullptr) {
        int reason = 0;
        const int32_t err = write_replacing(
            o.ascii_out, plat::FileReplacement::Mode::Text,
            [&](FILE* stream) {
                // The ASCII copy is always written in format 2, whatever format the input had.
                return kelm::datafile::write_ascii_stream(stream, 2, &set.ident, &set.record, &set.intens,
                                                          &set.phase);
            },
            reason);
        if (err != NO_ERROR) return write_failed(o.ascii_out, err, reason);
        gl_msg_print("mapinfo: wrote \"%s\"\n", o.ascii_out);
    }
    if (o.png_out != nullptr) {
        const std::optional<mapinfo::Image> image = picture_of(set, o);
        // Nothing to draw ends the run here, after the ASCII output, if any, has already been
        // written.
        if (!image) return MAPINFO_NOTHING_TO_DRAW;
        int reason = 0;
        const int32_t err = write_replacing(
            o.png_out, plat::FileReplacement::Mode::Binary,
            [&](FILE* stream) { return mapinfo::write_png(stream, *image) ? NO_ERROR : ERR_CANT_WRITE_FILE; },
            reason);
        if (err != NO_ERROR) return write_failed(o.png_out, err, reason);
        gl_msg_print("mapinfo: wrote \"%s\" (%d x %d pixels)\n", o.png_out, image->width, image->height);
    }
    return MAPINFO_OK;
}
