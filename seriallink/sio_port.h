// The open ports behind the handles of the serial port layer. A handle is a
// number that is never reused, so a stale handle finds nothing instead of
// another port.
//
// Threads: a port has two locks. `lock` is held by every call that touches
// the device and by close, so a descriptor is never closed under another
// thread's transfer (and its number never reused under it). `exchange` is
// held by a protocol for a whole exchange (a command, its resends and its
// answer) so that another thread's exchange cannot come between; it is
// taken before `lock`, never after. Both live as long as the port record,
// which a caller keeps alive through its shared pointer.
#pragma once

#include <memory>
#include <mutex>

#include "platform/serial_device.h"
#include "seriallink/sio.h"

namespace kelm::sio_detail {

struct Port {
    std::recursive_mutex exchange;
    std::mutex lock;
    // Guarded by `lock`; null once the port is closed.
    std::unique_ptr<plat::SerialDevice> device;
    sio_timeouts_t timeouts = SIO_DEFAULT_TIMEOUTS;
};

// The port of `handle`, or null for an invalid or closed handle.
std::shared_ptr<Port> find_port(sio_handle_t handle);
sio_handle_t add_port(std::shared_ptr<Port> port);
void remove_port(sio_handle_t handle);

// An open port with its device lock held: empty (false) when the handle
// finds no port or the port was closed meanwhile.
class LockedPort {
public:
    explicit LockedPort(sio_handle_t handle);
    explicit operator bool() const { return port_ != nullptr; }
    Port* operator->() const { return port_.get(); }
    Port& operator*() const { return *port_; }
    plat::SerialDevice& device() const { return *port_->device; }

private:
    std::shared_ptr<Port> port_;
    std::unique_lock<std::mutex> held_;
};

}  // namespace kelm::sio_detail
