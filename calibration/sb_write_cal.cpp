#include "calibration/sb_write_cal.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "calibration/cal_read_error.h"
#include "calibration/cal_write_lines.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/c_numbers.h"
#include "platform/descriptor.h"
#include "platform/replace_file.h"
#include "util/dirs.h"

namespace {

std::string default_destination(int32_t digit) {
    const char* config = u_config_dir();
    std::string folder = config != nullptr ? config : ".";
    return folder + "/" + u_host_file_name(digit);
}

}  // namespace

int32_t sb_writeCal(int32_t slot, const char* path) {
    SystemInfo* si = sb_slot(slot);
    if (si == nullptr) return ERR_PARAM_OUT_OF_RANGE;
    cal_msg_count = 0;
    const std::string destination =
        path != nullptr && path[0] != '\0' ? std::string(path) : default_destination(si->calFileDigit);
    const char* dest = destination.c_str();

    if (si->calFd > 0) {
        plat::close_descriptor(si->calFd);
        si->calFd = 0;
    }

    // The file is written beside the destination and renamed over it when
    // complete and synced; a link at the destination is followed and stays.
    plat::FileReplacement out;
    if (const int err = out.open(dest, plat::FileReplacement::Mode::Text, "_calfile"); err != 0 || out.writes_in_place()) {
        // A device or FIFO in the file's place would get a partial file.
        cal_write_error(dest, "Cannot create temp file.");
        return ERR_CANT_CREATE_FILE;
    }
    int32_t result = NO_ERROR;
    {
        const plat::ScopedCNumbers c_numbers;  // a host's locale never reaches the file
        result = cal_write_lines(out.stream(), *si, dest);
    }
    if (std::ferror(out.stream()) != 0) {
        char text[MSG_SYSTEM_ERROR_TEXT_SIZE];
        cal_write_error(dest, "Cannot write temp file \"%s\": %s", out.temp_path().c_str(),
                        msg_system_error_text(errno, text));
        if (result == NO_ERROR) result = ERR_CANT_WRITE_FILE;
    }
    if (result != NO_ERROR) return result;  // the temporary file is discarded
    const std::string temp = out.temp_path();
    if (out.commit() != 0) {
        cal_write_error(dest, "Cannot copy temp file \"%s\" to \"%s\"", temp.c_str(), dest);
        return ERR_CANT_WRITE_FILE;
    }
    return NO_ERROR;
}
