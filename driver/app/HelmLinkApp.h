// CHelmLinkApp: the driver program's application. Started by the core with
// "Prefix", it attaches to the core's link, makes the cycle-exit event,
// starts the worker that runs the driver core, and runs the main dialog
// modally on the user-interface thread. Without "Prefix" it starts nothing
// and ends. When the dialog has closed, shut-down sets the cycle-exit event
// and waits for the worker. When the core that started the program ends
// without the exit command (killed, crashed), the driver ends as on that
// command, closing the autopilot's connection.
//
// The main dialog lives until shut-down has waited for the worker, because
// the worker reads the records the dialog holds; a worker still running when
// the wait runs out cannot be stopped safely, so the process ends then with
// exit code 1, leaving the dialog in place for it. SIGTERM, SIGINT and
// SIGHUP end the driver as the exit command does (CatchStopSignals).
#pragma once

#include "corelink/ChildProcess.h"
#include "corelink/IpcEvent.h"
#include "driver/app/ParentWatch.h"
#include "driver/ui/HelmLinkDlg.h"
#include "platform/mfc/App.h"
#include "platform/mfc/String.h"

#include <memory>

// How long shut-down waits for the worker.
inline constexpr DWORD kWorkerShutdownWaitMs = 20000;
// Tests only: a shorter wait in milliseconds, for the time-out case.
inline constexpr const char* kShutdownWaitVariable = "HVL_TEST_SHUTDOWN_WAIT_MS";

class CHelmLinkApp : public CWinApp
{
  public:
    CHelmLinkApp();
    ~CHelmLinkApp() override;

    // Start-up; always FALSE, so that the framework goes on to ExitInstance
    // once the dialog has closed (or when nothing was started).
    BOOL InitInstance() override;
    // Shut-down: what the framework's ExitInstance returns.
    int ExitInstance() override;

    // The wait of shut-down: kWorkerShutdownWaitMs, unless a test sets
    // kShutdownWaitVariable to a positive number.
    static DWORD GetShutdownWait();

    CHelmLinkDlg* GetMainDialog() const { return m_dialog.get(); }
    CWinThread* GetWorkerThread() const { return m_workerThread.get(); }
    CIpcEvent* GetCycleExitEvent() const { return m_cycleExitEvent.get(); }
    CChildProcess* GetCoreLink() const { return m_coreLink.get(); }
    const CString& GetCommandLineFile() const { return m_commandLineFile; }

  private:
    // True, and the start ends here, once a stop was asked for: what start-up
    // made so far goes in shut-down.
    static bool StopAsked();

    // Ends the driver as the exit command would once the core that started
    // it has ended.
    CParentWatch m_coreWatch;
    std::unique_ptr<CWinThread> m_workerThread;
    std::unique_ptr<CIpcEvent> m_cycleExitEvent;
    std::unique_ptr<CChildProcess> m_coreLink;
    CString m_commandLineFile;
    std::unique_ptr<CHelmLinkDlg> m_dialog;
};

// From this call to the process's end, SIGTERM, SIGINT and SIGHUP, a second
// and later one too, ask the driver to end as on the core's exit command
// (RequestDriverLoopExit): a start stops at its next step, a running loop
// ends, the dialog closes and shut-down removes the named objects, exit code
// 0. The handler only sets a lock-free flag, so that a signal at any moment
// is safe. The three are unblocked, so that one that came while the core
// held them blocked for its start of the driver is taken now. The program
// calls it before any other code of its own runs; it is never undone.
void CatchStopSignals();

// The worker: runs the driver core on the dialog (not owned) until the
// core's exit command, then closes the main window. When there is none any
// more, it beeps and ends the process with exit code 1.
UINT DriverThreadProc(LPVOID pParam);
