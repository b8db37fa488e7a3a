/*
 * Holds the port's exchange mutex for the object's lifetime; the shared pointer keeps the Port
 * alive meanwhile.
 */
#include "seriallink/sio_exchange.h"

#include "seriallink/sio_port.h"

namespace kelm {

SioExchange::SioExchange(sio_handle_t handle) : port_(sio_detail::find_port(handle)) {
    if (port_) port_->exchange.lock();
}

SioExchange::~SioExchange() {
    if (port_) port_->exchange.unlock();
}

}  // namespace kelm
