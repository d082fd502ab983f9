// A stand-in driver for the core simulator's tests: it attaches to the core
// link through "Prefix", acknowledges every command the way the driver loop
// does, and can send commands back through the remote command buffer.
//
//   core_sim_probe_child [--remote-commands N] [--idle-timeout MS]
//
// At start it tries to set NEW_SETTINGS (which the child side must refuse),
// then sets UPDATE_READY to tell the core it is attached. With
// --remote-commands it queues N commands (codes 1 to N, values 1 to N, all
// with the same time stamp) and hands them over between commands as the core
// takes them. It ends after "CMD_EXIT", or after MS milliseconds without any
// command (default 10000).
//
// Exit codes: 0 done; 2 bad arguments; 3 no "Prefix"; 4 the child side could
// set NEW_SETTINGS; 5 idle time-out; 6 the remote commands could not be queued.
#include "corelink/ChildProcess.h"
#include "corelink/RemoteCmd.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Time.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    int remote_commands = 0;
    DWORD idle_timeout = 10000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--remote-commands" && i + 1 < argc)
            remote_commands = std::atoi(argv[++i]);
        else if (arg == "--idle-timeout" && i + 1 < argc)
            idle_timeout = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10));
        else {
            std::fprintf(stderr, "usage: %s [--remote-commands N] [--idle-timeout MS]\n", argv[0]);
            return 2;
        }
    }
    const char* prefix = std::getenv("Prefix");
    if (!prefix || !*prefix) {
        std::fprintf(stderr, "probe: no Prefix\n");
        return 3;
    }

    CChildProcess link(prefix);
    std::printf("probe: attached to %s\n", prefix);
    const int refused = link.SetEvent(CChildProcess::EVT_NEW_SETTINGS) == 0;
    std::printf("probe: setting NEW_SETTINGS %s\n", refused ? "refused" : "ALLOWED");
    std::fflush(stdout);

    CRemoteCmd remote;
    if (remote_commands > 0) {
        if (!remote.Open())
            return 6;
        SYSTEMTIME stamp;
        GetSystemTime(&stamp);
        for (int k = 1; k <= remote_commands; ++k)
            if (!remote.QueueCommandValue(static_cast<DWORD>(k), stamp, static_cast<DWORD>(k)))
                return 6;
    }
    link.SetEvent(CChildProcess::EVT_UPDATE_READY);

    DWORD idle_since = GetTickCount();
    for (;;) {
        if (link.IsEventSignalled(CChildProcess::EVT_NEW_SETTINGS, 1)) {
            const DWORD code = link.ReadCommand();
            std::printf("probe: command %u %s\n", static_cast<unsigned>(code),
                        CChildProcess::GetCommandName(code).GetString());
            std::fflush(stdout);
            link.ResetEvent(CChildProcess::EVT_NEW_SETTINGS);
            link.SetEvent(CChildProcess::EVT_SETTINGS_READ);
            idle_since = GetTickCount();
            if (code == CChildProcess::CMD_EXIT)
                break;
        }
        if (remote.GetState() == CRemoteCmd::STATE_WRITING && remote.GetQueueSize() > 0) {
            if (remote.SendNext())
                idle_since = GetTickCount();
        }
        if (GetTickCount() - idle_since > idle_timeout) {
            std::fprintf(stderr, "probe: no command for %u ms\n", static_cast<unsigned>(idle_timeout));
            return 5;
        }
    }
    return refused ? 0 : 4;
}
