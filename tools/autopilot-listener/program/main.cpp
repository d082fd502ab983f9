// autopilot_listener: plays the autopilot towards the driver.
//
//   autopilot_listener [--port N] [--stamp]
//
// Listens on 127.0.0.1 (port 0, the default, picks a free one), prints
// "listening on 127.0.0.1:PORT", then one line per message received until
// SIGINT or SIGTERM. With --stamp each message line ends in " at=SECONDS",
// the CLOCK_MONOTONIC time at which its bytes arrived.
#include "tools/autopilot-listener/listener.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

std::atomic<bool> g_stop{false};

void on_signal(int) { g_stop.store(true); }

} // namespace

int main(int argc, char** argv)
{
    long port = 0;
    bool stamps = false;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        if (std::strcmp(argv[i], "--stamp") == 0) {
            stamps = true;
            continue;
        }
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc)
            port = std::strtol(argv[++i], &end, 10);
        if (!end || *end || port < 0 || port > 65535) {
            std::fprintf(stderr, "usage: %s [--port N] [--stamp]   (N 0-65535, 0 picks a free port)\n", argv[0]);
            return 2;
        }
    }
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    std::signal(SIGPIPE, SIG_IGN);
    try {
        Hvl::autopilot_listener::listener server(static_cast<uint16_t>(port));
        std::cout << "listening on 127.0.0.1:" << server.port() << std::endl;
        server.serve(std::cout, g_stop, stamps);
    } catch (const Hvl::autopilot_listener::listen_error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
