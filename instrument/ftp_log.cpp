/*
 * Resolves the FTP log file's name into a path kept in the record's ftp.logPath, then appends
 * prefixed lines to that file. ftp_resolve_log_path must run first: until it leaves a non-empty
 * path, ftp_log_append writes nothing and reports NO_ERROR.
 */
#include "instrument/ftp_log.h"

#include <new>
#include <string>

#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/log.h"
#include "platform/path.h"
#include "util/dirs.h"

int32_t ftp_resolve_log_path(SystemInfo* info) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    // Cleared before the ftpInfo check, so every later failure, including a path too long for the
    // record, leaves no stale path from an earlier switch-on.
    info->ftp.logPath.clear();
    if (info->ftpInfo == nullptr) return ERR_FTP_NO_FTP_INFO;
    const CalText& name = info->ftpInfo->logFile;
    if (name.empty()) return NO_ERROR;
    try {
        std::string path = plat::to_posix_separators(name.view());
        if (!plat::is_absolute_path(name.view())) {
            const char* folder = u_config_dir();
            path = std::string(folder != nullptr ? folder : ".") + "/" + path;
        }
        // A path exactly capacity long is kept; one more byte is refused.
        if (path.size() > info->ftp.logPath.capacity()) return ERR_NO_MEM;
        info->ftp.logPath.set(path);
    } catch (const std::bad_alloc&) {
        return ERR_NO_MEM;
    }
    return NO_ERROR;
}

int32_t ftp_log_append(const SystemInfo& info, const char* text) {
    if (info.ftp.logPath.empty() || info.ftpInfo == nullptr) return NO_ERROR;
    try {
        const std::string line = std::string("# ") + text;
        return u_log_to_file(info.ftp.logPath.c_str(), line.c_str(), info.ftpInfo->logParam[0],
                             info.ftpInfo->logParam[1]);
    } catch (const std::bad_alloc&) {
        return ERR_NO_MEM;
    }
}
