/*
 * Serves one TCP connection at a time from a single thread: serve polls the listening socket and
 * the current connection, feeds the bytes read to a decoder and writes the lines it returns. Each
 * accepted connection starts with a new decoder, so no partial frame carries over from the one
 * before. The arrival-suffix functions write and strip the time stamp that serve can append to
 * decoded lines.
 */
#include "tools/autopilot-listener/listener.h"

#include "tools/autopilot-listener/decoder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace Hvl::autopilot_listener {

listener::listener(uint16_t port)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // loopback only: nothing outside may steer it
    socklen_t length = sizeof address;
    // The calls run in order and stop at the first failure. The final getsockname replaces the
    // requested port in address with the bound one, which matters when port 0 was asked for.
    if (m_fd < 0 || ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_fd, 4) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The destructor does not run when the constructor throws, so the socket must be closed
        // here.
        if (m_fd >= 0)
            ::close(m_fd);
        throw listen_error("autopilot_listener: cannot listen on the port");
    }
    m_port = ntohs(address.sin_port);
}

listener::~listener() { ::close(m_fd); }

namespace {

constexpr const char* kArrivalTag = " at=";

double monotonic_now()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

} // namespace

std::string arrival_suffix(double monotonic_seconds)
{
    char text[48];
    std::snprintf(text, sizeof text, "%s%.9f", kArrivalTag, monotonic_seconds);
    return text;
}

bool take_arrival_suffix(std::string& line, double& monotonic_seconds)
{
    // Takes the last tag, so the same text earlier in the line does no harm.
    const size_t at = line.rfind(kArrivalTag);
    if (at == std::string::npos)
        return false;
    const std::string number = line.substr(at + std::strlen(kArrivalTag));
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    // The number must fill the rest of the line. Empty text needs its own test, because strtod
    // then leaves end at the terminating null, just as after a full parse.
    if (number.empty() || *end != '\0')
        return false;
    monotonic_seconds = value;
    line.erase(at);
    return true;
}

void listener::serve(std::ostream& out, const std::atomic<bool>& stop, bool stamps)
{
    auto print = [&out](const std::vector<std::string>& lines, const std::string& suffix = std::string()) {
        for (const std::string& line : lines)
            out << line << suffix << '\n';
        out.flush();
    };
    int connection = -1;
    decoder decode;
    auto close_connection = [&] {
        // Comes before the decoder is replaced, so that a frame cut short is still reported. These
        // lines carry no stamp.
        print(decode.finish());
        ::close(connection);
        connection = -1;
        print({"connection closed"});
    };
    uint8_t buffer[4096];
    while (!stop.load()) {
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {connection, POLLIN, 0}};
        // A timeout or an interrupted poll leads back to the test of stop; the 50 ms limit keeps
        // that test regular on a quiet line.
        if (::poll(fds, connection >= 0 ? 2 : 1, 50) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            int accepted = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (accepted >= 0) {
                // The driver connects anew only after giving up the old one.
                if (connection >= 0)
                    close_connection();
                connection = accepted;
                decode = decoder();
                print({"connection opened"});
            }
            // The poll result for the second entry belongs to the previous connection, which may
            // just have been closed, so poll again before reading.
            continue;
        }
        // Hang-up and error also lead to recv, which returns any data still waiting before it
        // reports the end.
        if (connection >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            // Taken before decoding and printing, so their duration stays out of the stamp. All
            // lines completed by one read share it.
            const double arrived = stamps ? monotonic_now() : 0.0;
            if (n > 0)
                print(decode.feed(buffer, static_cast<size_t>(n)), stamps ? arrival_suffix(arrived) : std::string());
            else
                close_connection();
        }
    }
    if (connection >= 0)
        close_connection();
}

} // namespace Hvl::autopilot_listener
