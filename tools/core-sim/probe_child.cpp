// A stand-in driver for the core simulator's tests: it attaches to the core
// link through "Prefix", acknowledges every command the way the driver loop
// does, and can send commands back through the remote command buffer.
//
//   core_sim_probe_child [--remote-commands N] [--idle-timeout MS]
//                        [--no-answer] [--answers N] [--stay-after-exit]
//                        [--one-message] [--say-result-at SECONDS]
//
// At start it tries to set NEW_SETTINGS (which the child side must refuse),
// then sets UPDATE_READY to tell the core it is attached and says its process
// id. With --remote-commands it queues N commands (codes 1 to N, values 1 to
// N, all with the same time stamp) and hands them over between commands as
// the core takes them. It ends after "CMD_EXIT", or after MS milliseconds
// without any command (default 10000). With --no-answer it takes commands
// without acknowledging them, with --answers N it acknowledges the first N
// alone; with --stay-after-exit it stays after "CMD_EXIT" until the idle
// time-out; with --one-message it sends one XTE sentence to the autopilot of
// the settings (block 2) after "CMD_SETTINGS", as a driver's first message,
// and no other. With --say-result-at it prints "probe: result at SECONDS"
// once the record of the first result buffer (block 6's name) is stamped at
// or after SECONDS (Unix time), so that a test knows the core has published
// it. SIGTERM, SIGINT and SIGHUP end it with its own exit code, as a driver
// ends on them.
//
// Exit codes: 0 done; 2 bad arguments; 3 no "Prefix"; 4 the child side could
// set NEW_SETTINGS; 5 idle time-out; 6 the remote commands could not be
// queued; 7 a stop signal.
//
// The options may also come in CORE_SIM_PROBE_OPTIONS, separated by spaces,
// for a core that starts it with arguments of its own: the demo gives a
// format word, which the probe takes and ignores as a driver's file argument.
#include "corelink/ChildProcess.h"
#include "corelink/IpcBuffer.h"
#include "corelink/RemoteCmd.h"
#include "corelink/SettingsBufferMap.h"
#include "definitions/records/DefRecords.h"
#include "foundation/HVLTime.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Time.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

constexpr int kStopSignalExit = 7;
volatile std::sig_atomic_t g_stop = 0;

void on_stop(int) { g_stop = 1; }

// The handler first, then the signals unblocked: the core may start us with
// them blocked, and one already pending is taken now.
void handle_stop_signals()
{
    struct sigaction action{};
    action.sa_handler = on_stop;
    sigemptyset(&action.sa_mask);
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signal, &action, nullptr);
        sigaddset(&stops, signal);
    }
    sigprocmask(SIG_UNBLOCK, &stops, nullptr);
}

// One XTE sentence to the settings' autopilot; the connection stays open
// while the probe lives. False when it could not be sent.
bool send_one_message(CChildProcess& link)
{
    CIpcBuffer* settings = link.GetSettingsBuffer();
    sSysDef record{};
    if (!settings || !settings->Lock())
        return false;
    const int read = settings->ReadRecord(SETTINGS_BLOCK_DRIVER_SETTINGS, 1, record);
    settings->Unlock();
    if (read != 1 || record.nPort <= 0 || record.nPort > 65535)
        return false;
    BYTE address[4];
    record.GetIpv4Address(address);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(record.nPort));
    std::memcpy(&to.sin_addr, address, sizeof address);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    static const char kSentence[] = "$GPXTE,A,A,0.50,L,N,D*03\r\n";
    if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 ||
        send(fd, kSentence, sizeof kSentence - 1, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof kSentence - 1)) {
        close(fd);
        return false;
    }
    return true;
}

// Whether the first result buffer's record is stamped at or after the
// time; the buffer is opened once the core has named it.
bool result_at(CChildProcess& link, std::unique_ptr<CIpcBuffer>& results, const CHVLTime& time)
{
    if (!results) {
        CIpcBuffer* settings = link.GetSettingsBuffer();
        CString name;
        if (!settings || !settings->Lock())
            return false;
        const BOOL named = ReadBufferName(*settings, SETTINGS_BLOCK_RESULT_NAME1, name);
        settings->Unlock();
        if (!named || name.IsEmpty())
            return false;
        results = std::make_unique<CIpcBuffer>(name.GetString(), 0);
    }
    if (!results->Lock())
        return false;
    CHVLTime stamp;
    if (results->Buffer().GetBlockCount() >= 2) // a header block, then the record's
        results->GetBlockTime(2, stamp);
    results->Unlock();
    return stamp.IsValid() && stamp.Compare(time) >= 0;
}

} // namespace

int main(int argc, char** argv)
{
    int remote_commands = 0;
    DWORD idle_timeout = 10000;
    long answers = -1; // every command
    bool stay_after_exit = false;
    bool one_message = false;
    double result_time = 0.0; // none to say
    std::unique_ptr<CIpcBuffer> results;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (const char* more = std::getenv("CORE_SIM_PROBE_OPTIONS")) {
        std::istringstream words(more);
        for (std::string word; words >> word;)
            args.push_back(word);
    }
    const size_t n = args.size();
    for (size_t i = 0; i < n; ++i) {
        const std::string& arg = args[i];
        if (arg == "--remote-commands" && i + 1 < n)
            remote_commands = std::atoi(args[++i].c_str());
        else if (arg == "--idle-timeout" && i + 1 < n)
            idle_timeout = static_cast<DWORD>(std::strtoul(args[++i].c_str(), nullptr, 10));
        else if (arg == "--no-answer")
            answers = 0;
        else if (arg == "--answers" && i + 1 < n)
            answers = std::strtol(args[++i].c_str(), nullptr, 10);
        else if (arg == "--say-result-at" && i + 1 < n)
            result_time = std::strtod(args[++i].c_str(), nullptr);
        else if (arg == "--stay-after-exit")
            stay_after_exit = true;
        else if (arg == "--one-message")
            one_message = true;
        else if (arg.rfind("--", 0) != 0 && i == 0)
            continue; // a driver's file argument
        else {
            std::fprintf(stderr,
                         "usage: %s [--remote-commands N] [--idle-timeout MS] [--no-answer] [--answers N] "
                         "[--stay-after-exit] [--one-message] [--say-result-at SECONDS]\n",
                         argv[0]);
            return 2;
        }
    }
    handle_stop_signals();
    const char* prefix = std::getenv("Prefix");
    if (!prefix || !*prefix) {
        std::fprintf(stderr, "probe: no Prefix\n");
        return 3;
    }

    CChildProcess link(prefix);
    std::printf("probe: attached to %s, process id %d\n", prefix, static_cast<int>(getpid()));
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
        if (g_stop)
            return kStopSignalExit;
        if (link.IsEventSignalled(CChildProcess::EVT_NEW_SETTINGS, 1)) {
            const DWORD code = link.ReadCommand();
            link.ResetEvent(CChildProcess::EVT_NEW_SETTINGS);
            if (answers != 0) {
                link.SetEvent(CChildProcess::EVT_SETTINGS_READ);
                if (answers > 0)
                    --answers;
            }
            // Said once answered: a test that ends us on this line finds the
            // core past its wait for the answer.
            std::printf("probe: command %u %s\n", static_cast<unsigned>(code),
                        CChildProcess::GetCommandName(code).GetString());
            std::fflush(stdout);
            idle_since = GetTickCount();
            if (code == CChildProcess::CMD_SETTINGS && one_message) {
                one_message = false;
                std::printf("probe: message %s\n", send_one_message(link) ? "sent" : "NOT SENT");
                std::fflush(stdout);
            }
            if (code == CChildProcess::CMD_EXIT && !stay_after_exit)
                break;
        }
        if (result_time > 0.0 && result_at(link, results, CHVLTime(result_time))) {
            std::printf("probe: result at %.0f\n", result_time);
            std::fflush(stdout);
            result_time = 0.0;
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
