#include "tools/autopilot-listener/listener.h"

#include "tools/autopilot-listener/decoder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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
    if (m_fd < 0 || ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_fd, 4) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (m_fd >= 0)
            ::close(m_fd);
        throw listen_error("autopilot_listener: cannot listen on the port");
    }
    m_port = ntohs(address.sin_port);
}

listener::~listener() { ::close(m_fd); }

void listener::serve(std::ostream& out, const std::atomic<bool>& stop)
{
    auto print = [&out](const std::vector<std::string>& lines) {
        for (const std::string& line : lines)
            out << line << '\n';
        out.flush();
    };
    int connection = -1;
    decoder decode;
    auto close_connection = [&] {
        print(decode.finish());
        ::close(connection);
        connection = -1;
        print({"connection closed"});
    };
    uint8_t buffer[4096];
    while (!stop.load()) {
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {connection, POLLIN, 0}};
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
            continue;
        }
        if (connection >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n > 0)
                print(decode.feed(buffer, static_cast<size_t>(n)));
            else
                close_connection();
        }
    }
    if (connection >= 0)
        close_connection();
}

} // namespace Hvl::autopilot_listener
