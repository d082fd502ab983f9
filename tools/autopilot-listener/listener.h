// The autopilot listener's server: a TCP server on 127.0.0.1 that takes the
// driver's connection (again after a drop, and a newer connection in place
// of an older one), decodes what arrives and writes one line per message.
#pragma once

#include <atomic>
#include <cstdint>
#include <ostream>
#include <stdexcept>

namespace Hvl::autopilot_listener {

class listen_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class listener {
public:
    // Port 0 picks a free one. Throws listen_error "autopilot_listener: cannot
    // listen on the port" when the port cannot be had.
    explicit listener(uint16_t port);
    ~listener();
    listener(const listener&) = delete;
    listener& operator=(const listener&) = delete;

    uint16_t port() const { return m_port; }

    // Serves until stop is set (seen within 50 ms), writing and flushing each
    // line: the decoded messages, and "connection opened" / "connection
    // closed" around each connection.
    void serve(std::ostream& out, const std::atomic<bool>& stop);

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

} // namespace Hvl::autopilot_listener
