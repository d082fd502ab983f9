// The autopilot listener's server: a TCP server on 127.0.0.1 that takes the
// driver's connection (again after a drop, and a newer connection in place
// of an older one), decodes what arrives and writes one line per message.
#pragma once

#include <atomic>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>

namespace Hvl::autopilot_listener {

class listen_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The " at=SECONDS" suffix of a stamped line, and its parse: false, and
// the line left alone, when it carries none.
std::string arrival_suffix(double monotonic_seconds);
bool take_arrival_suffix(std::string& line, double& monotonic_seconds);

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
    // With stamps, each line decoded from a read ends in " at=SECONDS": the
    // CLOCK_MONOTONIC time (shared by every process of the machine) at which
    // the read returned the bytes, so that a peer measures the time to the
    // message's arrival without the time this output takes to reach it.
    void serve(std::ostream& out, const std::atomic<bool>& stop, bool stamps = false);

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

} // namespace Hvl::autopilot_listener
