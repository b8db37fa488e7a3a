/*
 * Keeps a serial readout's port in posInstr.piHandle. Open closes any old port, opens the port
 * named by the first PosInstr word and applies the defaults; set applies rate, parity and data
 * bits; close releases the port. A failure in open or set leaves the slot closed.
 */
#include "posinstr/drivers/pi_serial_port.h"

#include "calibration/system_info.h"
#include "errors/err_codes.h"

sio_handle_t pi_serial_port_of(const SystemInfo& info) {
    const int64_t h = info.posInstr.piHandle;
    // A handle that sb_handle_is_open rejects becomes SIO_INVALID_HANDLE, which close treats as
    // nothing to release.
    return sb_handle_is_open(h) ? static_cast<sio_handle_t>(h) : SIO_INVALID_HANDLE;
}

int32_t pi_serial_port_close(SystemInfo* info) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    sio_handle_t port = pi_serial_port_of(*info);
    // The slot is marked closed before sio_close runs, so it stays closed even when sio_close
    // fails; that error is still returned.
    info->posInstr.piHandle = kSysInfoClosedHandle;
    return port == SIO_INVALID_HANDLE ? NO_ERROR : sio_close(&port);
}

int32_t pi_serial_port_open(SystemInfo& info, int32_t flow_control, bool* atInit) {
    // Opening the same port again without a close would fail (exclusive) and leak it.
    pi_serial_port_close(&info);
    if (atInit != nullptr) *atInit = false;
    sio_handle_t port = SIO_INVALID_HANDLE;
    int32_t err = sio_open(info.posInstrArg[0].c_str(), &port);
    if (err == NO_ERROR) {
        err = sio_init(port, nullptr, flow_control);
        // atInit becomes true only when sio_open succeeded and sio_init then failed.
        if (err != NO_ERROR && atInit != nullptr) *atInit = true;
    }
    if (err != NO_ERROR) {
        if (port != SIO_INVALID_HANDLE) sio_close(&port);
        return err;
    }
    info.posInstr.piHandle = port;
    return NO_ERROR;
}

int32_t pi_serial_port_set(SystemInfo& info, const PiSerialSettings& s) {
    const sio_handle_t port = pi_serial_port_of(info);
    // The setters run in order and stop at the first failure, so a failed baud rate leaves parity
    // and data bits untouched.
    int32_t err = sio_set_baud(port, s.baud);
    if (err == NO_ERROR) err = sio_set_parity(port, s.parity);
    if (err == NO_ERROR) err = sio_set_bytesize(port, s.bits);
    if (err != NO_ERROR) pi_serial_port_close(&info);
    return err;
}
