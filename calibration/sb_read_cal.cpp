/*
 * Loads a calibration slot from one of three sources chosen by sb_readCal: the exact text
 * "+DEFAULTS" only resets the slot, any other text beginning with '+' is read as a single
 * calibration line, and anything else names a file. A file is found through u_find_file, or the
 * host file name for the slot's digit when no path is given, and is opened only if it is a regular
 * file. The slot is then reset and read line by line through one CalReadState. After a clean read
 * come the completeness check and the derived LLC ranges and accessory corrections.
 */
#include "calibration/sb_read_cal.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "calibration/cal_read_checks.h"
#include "calibration/cal_read_error.h"
#include "calibration/cal_read_line.h"
#include "calibration/cal_vocab.h"
#include "calibration/sb_reset.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/file.h"
#include "platform/file_owner.h"
#include "util/dirs.h"
#include "util/files.h"

namespace {

constexpr std::string_view kDefaultsSource = "+DEFAULTS";

int32_t read_text(SystemInfo& si, const char* source) {
    cal_set_current_text(source);
    // The text after the '+' is the line to read. The slot is not reset first, so the line changes
    // the slot's current values.
    CalStream in{std::string_view(source + 1)};
    CalReadState st{in, si};
    st.given = static_cast<uint16_t>(~0u);
    // badPixelIndex becomes the first free bad-pixel entry (x < 0, the mark sb_resetCal sets), or
    // kCalBadPixels when none is free, so a line adds after the pixels already held.
    st.badPixelIndex = kCalBadPixels;
    for (int32_t i = 0; i < kCalBadPixels; ++i) {
        if (si.badPixels[i].x < 0) {
            st.badPixelIndex = i;
            break;
        }
    }
    const int32_t token = cal_next_keyword(in, st.status);
    cal_read_line(st, token);
    return st.status;
}

// Reads lines until the end of the file, the first unrecognised keyword or
// the message cap. Returns the status the reading stopped with.
int32_t read_lines(CalReadState& st) {
    // status is cleared for each line, so one line's error is reported once and does not carry
    // into the next.
    for (int32_t line_number = 1;; ++line_number) {
        st.status = 0;
        const int32_t token = cal_next_keyword(st.in, st.status);
        // An unrecognised keyword ends the read at once with a syntax error, and no line message
        // is printed.
        if (token == CAL_TOK_UNRECOGNISED) return ERR_SB_CALFILE_SYNTAX;
        cal_read_line(st, token);
        if (st.noMemory) return ERR_NO_MEM;
        // End of file met inside a line is returned as ERR_EOF, while the CAL_TOK_EOF token below
        // ends the read normally.
        if (st.status == ERR_EOF) return ERR_EOF;
        if (st.status != 0) cal_read_error("Error in line %d.", static_cast<int>(line_number));
        if (token == CAL_TOK_EOF) return st.status;
        // Reading also stops once the message count reaches kCalMaxMessages, or when no following
        // line can be skipped to.
        if (cal_msg_count >= kCalMaxMessages || !st.in.skip_line()) return st.status;
    }
}

int32_t read_file(SystemInfo& si, const char* path) {
    std::string resolved;
    FILE* file = nullptr;
    const int32_t rc = cal_open(path, si.calFileDigit, resolved, &file);
    if (rc != NO_ERROR) return rc;
    plat::FileOwner owner(file);
    si.calFilePath.set(resolved);
    // The reset comes only after the file has opened, so a file that cannot be found or opened
    // leaves the slot unchanged.
    sb_resetCal(&si);

    CalStream in{file};
    CalReadState st{in, si};
    const int32_t status = read_lines(st);
    owner.reset();
    if (status != NO_ERROR) return status;
    // Lines whose errors did not stop reading still reject the file here, because any counted
    // message fails it.
    if (cal_msg_count > 0) return ERR_SB_CALFILE_INVALID;
    // The derived values are computed only from a complete file, so a failed check leaves them as
    // the reset set them.
    const int32_t checked = cal_check_complete(si, st.given, st.lightValues);
    if (checked != NO_ERROR) return checked;
    cal_derive_llc_ranges(si, st.llcPairs);
    cal_correct_accessories(si);
    return NO_ERROR;
}

}  // namespace

int32_t cal_open(const char* path, int32_t digit, std::string& resolved, FILE** stream) {
    *stream = nullptr;
    // A null or empty path means the host file name for this slot's digit.
    const std::string name = path != nullptr && path[0] != '\0' ? std::string(path) : u_host_file_name(digit);
    cal_set_current_path(name);
    const char* found = nullptr;
    const int32_t rc = u_find_file(name.c_str(), &found);
    if (rc != NO_ERROR || found == nullptr) {
        cal_read_error("Cannot access file.");
        return rc != NO_ERROR ? rc : ERR_CANT_READ_FILE;
    }
    resolved = found;
    cal_set_current_path(resolved);
    // The slot records the path whole; one too long for it is refused.
    if (resolved.size() > kCalPathMax) {
        cal_read_error("Cannot access file.");
        return ERR_CANT_READ_FILE;
    }
    gl_msg_print("Reading system calibration file: \"%s\"\n", resolved.c_str());
    // Only a regular file is read: a terminal, FIFO or other device could
    // block or never end. It is refused without reading from it.
    FILE* file = plat::open_regular_file(resolved.c_str(), "r");
    if (file == nullptr) {
        // errno tells a non-regular file, which is only noted, apart from a failed open, which is
        // reported as a read error.
        if (errno == plat::kNotRegularFile) {
            gl_msg_print("sb_readCal attempt from terminal device\n");
        } else {
            cal_read_error("Cannot open file for reading.");
        }
        return ERR_CANT_READ_FILE;
    }
    *stream = file;
    return NO_ERROR;
}

int32_t sb_readCal(int32_t slot, const char* source) {
    SystemInfo* si = sb_slot(slot);
    if (si == nullptr) return ERR_PARAM_OUT_OF_RANGE;
    cal_clear_current();
    if (source != nullptr && source[0] == '+') {
        // Only the exact text "+DEFAULTS" means defaults. Longer text such as "+DEFAULTSX" is read
        // as a calibration line.
        if (std::string_view(source) == kDefaultsSource) {
            sb_resetCal(si);
            return NO_ERROR;
        }
        return read_text(*si, source);
    }
    return read_file(*si, source);
}
