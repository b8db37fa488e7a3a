/*
 * Lets the monitor's link calls work on the record's 64-bit monitor handle as a port handle,
 * writing the result back on scope exit, and uses this to close and reopen the monitor.
 */
#include "instrument/inst_monitor_port.h"

#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "seriallink/wm_comm.h"

InstMonitorPort::InstMonitorPort(SystemInfo* info)
    : info_(info), port_(static_cast<sio_handle_t>(info->link.wmPort)) {}

InstMonitorPort::~InstMonitorPort() { info_->link.wmPort = port_; }

void inst_close_monitor(SystemInfo* info) {
    if (!sb_handle_is_open(info->link.wmPort)) return;
    InstMonitorPort port(info);
    (void)wm_comm_close(port.get());
}

int32_t inst_open_monitor(SystemInfo* info) {
    // Closing first makes every open start from a fresh port.
    inst_close_monitor(info);
    InstMonitorPort port(info);
    if (const int32_t err = wm_comm_open_fd(port.get(), info->wmComm.c_str()); err != NO_ERROR) return err;
    return wm_flush_inp(port.get());
}
