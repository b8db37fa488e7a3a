// The FTP instrument's log: where it is (the configured name, a relative one
// taken from the configuration folder) and the line each switch-on appends.
#pragma once

#include <cstdint>

struct SystemInfo;

// Sets ftp.logPath from ftpInfo.logFile: empty without a log file; an
// absolute name as it is; a relative one after the configuration folder (or
// "." without one) and "/". Backslashes of a name written the Windows way
// become "/". ERR_NO_MEM when the path does not fit the record (a cut path
// would name another file), the path then left empty; ERR_FTP_NO_FTP_INFO
// without ftpInfo.
int32_t ftp_resolve_log_path(SystemInfo* info);

// Appends "# " and `text` to the log at ftp.logPath, cut to about
// ftpInfo.logParam[1] bytes once it has reached logParam[0] (u_log_to_file).
// Nothing without a log path. The log's error is returned.
int32_t ftp_log_append(const SystemInfo& info, const char* text);
