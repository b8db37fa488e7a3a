// Holding a serial port for one whole exchange of a protocol: a command, its
// resends and its answer, or a time-out change and the read it is for.
// While one thread holds the port, another thread's exchange on the same
// port waits, and so does sio_close; single sio_ calls of the holder go
// through. Re-entrant on one thread, so an exchange may call another
// operation that holds the port itself.
#pragma once

#include <memory>

#include "seriallink/sio.h"

namespace kelm {

namespace sio_detail {
struct Port;
}

class SioExchange {
public:
    // Holds the port of `handle`; holds nothing for an invalid or closed
    // handle (the calls inside then fail as they would without it).
    explicit SioExchange(sio_handle_t handle);
    ~SioExchange();
    SioExchange(const SioExchange&) = delete;
    SioExchange& operator=(const SioExchange&) = delete;

private:
    std::shared_ptr<sio_detail::Port> port_;
};

}  // namespace kelm
