#pragma once

// A loopback port that refuses every connection: a TCP socket bound to 127.0.0.1 that never listens.
// On Linux a connect to it is answered with a reset at once (ECONNREFUSED), as from a service that is
// down, and the port stays the same for as long as it is held.

#include <cstdint>

namespace velmora::portal {

class RefusingPort {
public:
    // port 0 picks a free one.
    explicit RefusingPort(std::uint16_t port);
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    // The port is held; false when it was taken or could not be bound.
    bool bound() const { return fd_ >= 0; }
    std::uint16_t port() const { return port_; }

    // Lets the port go. Called by the destructor.
    void release();

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace velmora::portal
