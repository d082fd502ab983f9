// The smallest driver on the framework, for the core simulator's tests: it
// runs the framework's loop and logs what the loop asks of it.
//
//   core_sim_minimal_driver LOGFILE
//
// Each line of LOGFILE is one event: "init", "settings", "output H R" (the
// ids of the result header and record the loop found), "exit", "end". The
// file is written line by line so that a test can read it while we run.
//
// Exit codes: 0 done; 2 bad arguments; 3 no "Prefix"; 4 the log cannot be
// written.
#include "corelink/DrvOutputUI.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

class CMinimalDriver : public CDrvOutputUI {
public:
    explicit CMinimalDriver(std::FILE* log) : m_log(log) {}

    bool OnInit() override
    {
        const bool done = CDrvOutputUI::OnInit();
        Log("init");
        return done;
    }
    bool OnSettings() override
    {
        const bool done = CDrvOutputUI::OnSettings();
        std::fprintf(m_log, "settings %d %d\n", GetResultBuffer(1) ? 1 : 0, GetResultBuffer(2) ? 1 : 0);
        std::fflush(m_log);
        return done;
    }
    void OnExit() override
    {
        CDrvOutputUI::OnExit();
        Log("exit");
    }
    void Output() override
    {
        std::fprintf(m_log, "output %u %u\n", static_cast<unsigned>(GetResultHeader().nId),
                     static_cast<unsigned>(GetResultRecord().nId));
        std::fflush(m_log);
    }
    void OnCycleUI() override { Log("cycle"); }

    void Log(const char* line)
    {
        std::fprintf(m_log, "%s\n", line);
        std::fflush(m_log);
    }

private:
    std::FILE* m_log;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LOGFILE\n", argv[0]);
        return 2;
    }
    const char* prefix = std::getenv("Prefix");
    if (!prefix || !*prefix)
        return 3;
    std::FILE* log = std::fopen(argv[1], "w");
    if (!log)
        return 4;
    {
        CMinimalDriver driver(log);
        // The core waits for this before its first command.
        driver.Link().SetEvent(CChildProcess::EVT_UPDATE_READY);
        driver.Run();
        driver.Log("end");
    }
    std::fclose(log);
    return 0;
}
