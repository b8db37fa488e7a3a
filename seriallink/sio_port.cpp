/*
 * Keeps one process-wide table from handles to shared Ports behind a single mutex. Handles count
 * up from 1 and are not reused. LockedPort looks up a port and takes its device lock, then gives
 * both up if the device closed in between.
 */
#include "seriallink/sio_port.h"

#include <map>

namespace kelm::sio_detail {

namespace {

std::mutex g_ports_lock;
sio_handle_t g_next_handle = 1;

std::map<sio_handle_t, std::shared_ptr<Port>>& ports() {
    static std::map<sio_handle_t, std::shared_ptr<Port>> table;
    return table;
}

}  // namespace

std::shared_ptr<Port> find_port(sio_handle_t handle) {
    std::lock_guard lock(g_ports_lock);
    auto it = ports().find(handle);
    // The caller gets its own shared pointer, which keeps the Port alive after remove_port erases
    // it from the table.
    return it == ports().end() ? nullptr : it->second;
}

sio_handle_t add_port(std::shared_ptr<Port> port) {
    std::lock_guard lock(g_ports_lock);
    const sio_handle_t handle = g_next_handle++;
    ports().emplace(handle, std::move(port));
    return handle;
}

void remove_port(sio_handle_t handle) {
    std::lock_guard lock(g_ports_lock);
    ports().erase(handle);
}

LockedPort::LockedPort(sio_handle_t handle) : port_(find_port(handle)) {
    if (!port_) return;
    held_ = std::unique_lock(port_->lock);
    // Closed by another thread between the lookup and the lock.
    if (!port_->device || !port_->device->is_open()) {
        held_.unlock();
        port_.reset();
    }
}

}  // namespace kelm::sio_detail
