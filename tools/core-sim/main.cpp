// core_simulator: plays the suite's core towards one driver program.
//
//   core_simulator [options] --child PROGRAM [ARGUMENT ...]
//
// It creates the link of the prefix "<our process id>_<number>", fills the
// settings buffer, starts PROGRAM with "Prefix" set, sends each --command in
// order and waits for its acknowledgement, takes the commands the driver
// sends back for --listen milliseconds, sends a final "CMD_EXIT" when it was
// the last --command, and waits for the driver to end (or ends it). Everything after --child belongs to the
// driver's command line; it is passed as it stands, never through a shell.
//
//   core_simulator --demo (--listener LISTENER | --autopilot HOST:PORT)
//                  --folder DIR [--format WORD] [--seconds S] [--interval S]
//                  [--lock-step] --child DRIVER
//
// runs the demo's scenario instead: the listener on loopback, the driver with
// the format word as its file argument, the project and line in DIR, the
// vessel crossing the line for S seconds, then "CMD_EXIT". It prints the
// listener's lines as they come, then the driver's exit code. With
// --autopilot the driver sends to that TCP server (a real autopilot, a chart
// plotter) instead, and no listener of ours runs; --lock-step needs the
// listener.
//
//   core_simulator --line-file PATH
//
// writes the demo's line file (the one the demo's project holds) to PATH and
// ends, so that the line can be looked at without running the demo.
#include "tools/core-sim/core_simulator.h"
#include "tools/core-sim/scenario.h"

#include "platform/win32/Time.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

void usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s [--number K] [--command N]... [--timeout MS] [--listen MS]\n"
                 "          [--address A.B.C.D] [--port N] [--interval SECONDS]\n"
                 "          --child PROGRAM [ARGUMENT ...]\n"
                 "       %s --demo (--listener LISTENER | --autopilot HOST:PORT) --folder DIR\n"
                 "          [--format WORD] [--seconds S] [--interval S] [--lock-step] --child DRIVER\n"
                 "       %s --line-file PATH\n"
                 "Commands are codes 0 to 16 (1 CMD_INIT, 5 CMD_SETTINGS, 8 CMD_EXIT ...);\n"
                 "without --command it sends 1, 5 and 8.\n",
                 program, program, program);
}

int run_demo(const Hvl::core_sim::scenario_options& options)
{
    const Hvl::core_sim::scenario_run run = Hvl::core_sim::run_scenario(options, &std::cout);
    if (!run.failure.empty())
        std::cout << "demo: " << run.failure << std::endl;
    // Every driver started gets its status: its own exit code, or that the
    // simulator ended it.
    if (run.driver_exited)
        std::cout << "driver exit code " << run.driver_exit_code << std::endl;
    else if (run.driver_started)
        std::cout << "driver ended by the simulator" << std::endl;
    return run.failure.empty() && run.driver_exited && run.driver_exit_code == 0 ? 0 : 1;
}

bool parse_number(const char* text, long min, long max, long& value)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < min || v > max)
        return false;
    value = v;
    return true;
}

bool parse_address(const char* text, std::array<BYTE, 4>& address)
{
    unsigned a, b, c, d;
    char tail;
    if (std::sscanf(text, "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 || c > 255 || d > 255)
        return false;
    address = {static_cast<BYTE>(a), static_cast<BYTE>(b), static_cast<BYTE>(c), static_cast<BYTE>(d)};
    return true;
}

std::string time_text(const SYSTEMTIME& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, t.wMilliseconds);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    Hvl::core_sim::simulator_settings settings;
    std::vector<DWORD> commands;
    long listen_ms = 0;
    bool demo = false;
    Hvl::core_sim::scenario_options scenario;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        long value = 0;
        if (arg == "--child" && has_value) {
            settings.child.assign(argv + i + 1, argv + argc);
            break;
        }
        if (arg == "--demo") {
            demo = true;
            continue;
        }
        if (arg == "--line-file" && has_value && i + 2 == argc) {
            try {
                Hvl::core_sim::write_line_file(argv[i + 1], Hvl::core_sim::demo_line());
            } catch (const std::exception& e) {
                std::fprintf(stderr, "cannot write %s: %s\n", argv[i + 1], e.what());
                return 1;
            }
            return 0;
        }
        if (arg == "--lock-step") {
            scenario.lock_step = true;
            continue;
        }
        if (arg == "--listener" && has_value) {
            scenario.listener = argv[i + 1];
        } else if (arg == "--autopilot" && has_value) {
            const std::string why =
                Hvl::core_sim::parse_autopilot(argv[i + 1], scenario.autopilot_address, scenario.autopilot_port);
            if (!why.empty()) {
                std::fprintf(stderr, "--autopilot: %s\n", why.c_str());
                usage(argv[0]);
                return 2;
            }
        } else if (arg == "--folder" && has_value) {
            scenario.folder = argv[i + 1];
        } else if (arg == "--format" && has_value) {
            scenario.format_word = argv[i + 1];
        } else if (arg == "--seconds" && has_value && parse_number(argv[i + 1], 1, 3600, value)) {
            scenario.duration = static_cast<double>(value);
        } else if (arg == "--number" && has_value && parse_number(argv[i + 1], 0, 9999, value)) {
            settings.number = static_cast<int>(value);
        } else if (arg == "--command" && has_value && parse_number(argv[i + 1], 0, 0x7FFFFFFF, value)) {
            commands.push_back(static_cast<DWORD>(value));
        } else if (arg == "--timeout" && has_value && parse_number(argv[i + 1], 0, 3600000, value)) {
            settings.ack_timeout_ms = static_cast<DWORD>(value);
        } else if (arg == "--listen" && has_value && parse_number(argv[i + 1], 0, 3600000, value)) {
            listen_ms = value;
        } else if (arg == "--port" && has_value && parse_number(argv[i + 1], -1, 65535, value)) {
            settings.port = static_cast<LONG>(value);
        } else if (arg == "--address" && has_value && parse_address(argv[i + 1], settings.address)) {
        } else if (arg == "--interval" && has_value) {
            char* end = nullptr;
            const double seconds = std::strtod(argv[i + 1], &end);
            if (!*argv[i + 1] || *end || !(seconds >= 0.0 && seconds <= 86400.0)) {
                usage(argv[0]);
                return 2;
            }
            settings.output_interval = static_cast<float>(seconds);
        } else {
            usage(argv[0]);
            return 2;
        }
        ++i;
    }
    const bool own_listener = scenario.autopilot_port == 0;
    if (settings.child.empty() ||
        (demo && (scenario.listener.empty() != !own_listener || scenario.folder.empty() ||
                  (scenario.lock_step && !own_listener)))) {
        usage(argv[0]);
        return 2;
    }
    if (demo) {
        scenario.driver = settings.child.front();
        scenario.output_interval = settings.output_interval;
        if (!own_listener) {
            const auto& a = scenario.autopilot_address;
            std::printf("demo: the driver sends to the autopilot at %u.%u.%u.%u:%d\n", a[0], a[1], a[2], a[3],
                        scenario.autopilot_port);
            std::fflush(stdout);
        }
        return run_demo(scenario);
    }
    if (commands.empty())
        commands = {CChildProcess::CMD_INIT, CChildProcess::CMD_SETTINGS, CChildProcess::CMD_EXIT};

    Hvl::core_sim::core_simulator simulator(settings);
    std::printf("prefix %s\n", simulator.prefix().GetString());
    if (!simulator.child_started()) {
        std::printf("child could not be started: %s\n", settings.child.front().c_str());
        return 1;
    }
    std::printf("child started, process id %u\n", static_cast<unsigned>(simulator.child_pid()));
    std::fflush(stdout);

    int failures = 0;
    const bool exiting = commands.back() == CChildProcess::CMD_EXIT;
    auto send = [&](DWORD code) {
        const DWORD start = GetTickCount();
        const bool acknowledged = simulator.send_command(code);
        const CString name = CChildProcess::GetCommandName(code);
        if (acknowledged) {
            std::printf("command %u %s acknowledged after %u ms\n", static_cast<unsigned>(code), name.GetString(),
                        static_cast<unsigned>(GetTickCount() - start));
        } else if (simulator.child_ended()) {
            std::printf("command %u %s not acknowledged: the driver has ended\n", static_cast<unsigned>(code),
                        name.GetString());
            ++failures;
        } else {
            std::printf("command %u %s not acknowledged within %u ms\n", static_cast<unsigned>(code),
                        name.GetString(), static_cast<unsigned>(settings.ack_timeout_ms));
            ++failures;
        }
        std::fflush(stdout);
    };
    for (size_t k = 0; k + (exiting ? 1 : 0) < commands.size(); ++k)
        send(commands[k]);

    const DWORD listen_end = GetTickCount() + static_cast<DWORD>(listen_ms);
    Hvl::core_sim::remote_command command;
    // Nothing comes back from a driver that has ended.
    while (listen_ms > 0 && !simulator.child_ended()) {
        const DWORD now = GetTickCount();
        if (static_cast<LONG>(listen_end - now) <= 0)
            break;
        if (!simulator.take_remote_command(command, listen_end - now))
            continue;
        std::printf("remote command %u value %u time %s text \"%s\"\n", static_cast<unsigned>(command.code),
                    static_cast<unsigned>(command.value), time_text(command.time).c_str(), command.text().c_str());
        std::fflush(stdout);
    }

    if (exiting)
        send(CChildProcess::CMD_EXIT);

    // A driver that has ended by itself, asked or not, is reaped and its
    // exit code said.
    int exit_code = 0;
    if ((exiting || simulator.child_ended()) && simulator.wait_child_exit(settings.ack_timeout_ms, exit_code)) {
        std::printf("child ended with exit code %d\n", exit_code);
        if (exit_code != 0)
            ++failures;
    } else {
        simulator.kill_child();
        std::printf("child ended by the simulator\n");
        if (exiting)
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
