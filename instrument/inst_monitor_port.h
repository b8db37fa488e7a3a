// The wave monitor's port of an instrument that has one (Rigel, Lyra and
// the CAN instruments with a monitor): the record keeps it as a 64-bit
// handle, the monitor's link takes a port handle.
#pragma once

#include <cstdint>

#include "seriallink/sio.h"

struct SystemInfo;

// The record's port borrowed for the monitor's calls and written back,
// whatever they made of it, when done.
class InstMonitorPort {
public:
    explicit InstMonitorPort(SystemInfo* info);
    ~InstMonitorPort();
    InstMonitorPort(const InstMonitorPort&) = delete;
    InstMonitorPort& operator=(const InstMonitorPort&) = delete;
    sio_handle_t* get() { return &port_; }

private:
    SystemInfo* info_;
    sio_handle_t port_;
};

// Closes the monitor's port if it is open.
void inst_close_monitor(SystemInfo* info);

// Opens the monitor's port (wmComm) afresh, closing an open one first, and
// drains its input: what a switch-on starts the monitor with.
int32_t inst_open_monitor(SystemInfo* info);
