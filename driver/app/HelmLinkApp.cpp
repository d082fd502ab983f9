#include "driver/app/HelmLinkApp.h"

#include "driver/app/HelmLinkMainDlg.h"

#include "corelink/DrvOutputUI.h"
#include "driver/core/DrvOutHelmLink.h"
#include "infrastructure/Environment.h"
#include "infrastructure/HLog.h"
#include "infrastructure/TextUtils.h"
#include "platform/gtk/GtkDisplay.h"
#include "platform/gtk/TextPango.h"
#include "platform/mfc/MessageBox.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/Wnd.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Process.h"
#include "platform/win32/Time.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <string>

namespace
{

// The signals that ask a program to end: kill's default, the terminal's
// interrupt and hang-up.
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Sets only the loop's exit request (a lock-free atomic store, which leaves
// errno alone); it stays in place for every later signal, so that none ends
// the process by its default action past the clean-up.
extern "C" void OnStopSignal(int)
{
    RequestDriverLoopExit();
}

// A line for the person who started the program, on the standard error
// stream (and to the log facility, which the driver leaves at level 0).
void SayAtStart(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SayAtStart(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CString line;
    line.FormatV(format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", line.GetString());
    std::fflush(stderr);
    HLog::Log(HLog::Error, "%s", line.GetString());
}

} // namespace

void CatchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : kStopSignals) {
        sigaction(signal, &action, nullptr);
        sigaddset(&stops, signal);
    }
    pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
}

CHelmLinkApp::CHelmLinkApp() = default;

CHelmLinkApp::~CHelmLinkApp() = default;

bool CHelmLinkApp::StopAsked()
{
    return IsDriverLoopExitRequested();
}

DWORD CHelmLinkApp::GetShutdownWait()
{
    if (const char* text = std::getenv(kShutdownWaitVariable)) {
        char* end = nullptr;
        const unsigned long ms = std::strtoul(text, &end, 10);
        if (end != text && *end == '\0' && ms > 0 && ms < kWorkerShutdownWaitMs)
            return static_cast<DWORD>(ms);
    }
    return kWorkerShutdownWaitMs;
}

BOOL CHelmLinkApp::InitInstance()
{
    if (StopAsked())
        return FALSE;

    EnableHtmlHelp();
    SetHelpFilePath(GetLocalizedHelpFilePath(CString(m_pszHelpFilePath ? m_pszHelpFilePath : "")).GetString());

    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    m_commandLineFile = cmdInfo.m_strFileName;
    // An argument was given, an empty one too.
    const bool formatArgumentGiven = cmdInfo.m_nShellCommand == CCommandLineInfo::FileOpen;
    // Never a document: the shell command is always a new, empty one.
    cmdInfo.m_nShellCommand = CCommandLineInfo::FileNew;
    if (!ProcessShellCommand(cmdInfo))
        return FALSE;

    const CString prefix = GetEnvironmentString("Prefix");
    if (prefix.IsEmpty()) {
        SayAtStart("HelmLink: \"Prefix\" is not set: the driver runs only when the core starts it; nothing was "
                   "started");
        return FALSE;
    }
    // The core makes the link before it starts its driver: without it no
    // command would ever come.
    const CString missing = CChildProcess::FindMissingLinkObject(prefix.GetString());
    if (!missing.IsEmpty()) {
        SayAtStart("HelmLink: no core runs with the prefix \"%s\": its named object \"%s\" does not exist; the "
                   "driver ends",
                   prefix.GetString(), missing.GetString());
        return FALSE;
    }

    // Another process's driver: a core starts its drivers itself, and its own
    // driver must not lose its commands to this one.
    const unsigned core = CParentWatch::CoreOfPrefix(prefix.GetString());
    if (CParentWatch::IsForeignCore(core)) {
        SayAtStart("HelmLink: the core of the prefix \"%s\" (process %u) did not start this program: a driver runs "
                   "only as its core's child; the driver ends",
                   prefix.GetString(), core);
        return FALSE;
    }

    // Only a start that can work loads the fonts, the display and the
    // dialog: a refused one has said its line with nothing to unload (no font
    // caches, no toolkit), so that it ends at once. Text is measured in the
    // project's own font, with a display or without, so that the dialogs have
    // the same sizes everywhere.
    static const Hvl::ui::ScopedTextMetrics s_metrics(Hvl::gtk::TheTextMetrics());
    if (StopAsked())
        return FALSE;
    // With a display the dialogs show in windows on this thread; without
    // one they run headless.
    Hvl::gtk::StartDisplay();
    // The dialog's project settings make the first named object.
    m_dialog = std::make_unique<CHelmLinkMainDlg>();
    m_pMainWnd = m_dialog.get();
    if (StopAsked())
        return FALSE;

    try {
        m_coreLink = std::make_unique<CChildProcess>(prefix.GetString());
    } catch (const std::exception&) {
        return FALSE;
    }
    if (!m_coreLink->GetSettingsBuffer()) {
        m_coreLink.reset();
        return FALSE;
    }
    if (StopAsked())
        return FALSE;

    // Without a format word the operator chooses the format in the dialog.
    if (formatArgumentGiven && CHelmLinkDlg::FormatFromCommandLine(m_commandLineFile) == 0)
        SayAtStart("HelmLink: the command line's \"%s\" names no output format (the format words are %s); the "
                   "format chosen in the dialog is used",
                   m_commandLineFile.GetString(), CHelmLinkDlg::FormatWords().GetString());

    // The command line's settings are in before the worker's first cycle.
    m_dialog->TakeCommandLine(m_commandLineFile);

    const std::string exitName = "CYCLE_EXIT_" + std::to_string(GetCurrentProcessId());
    m_cycleExitEvent = std::make_unique<CIpcEvent>(exitName.c_str());

    // Taken before the worker starts. A core that has gone already, also one
    // that died before this program ran, or one that cannot be watched ends
    // the worker's first pass as the exit command would, so that the driver
    // ends and its named objects go with it.
    if (!m_coreWatch.Start(core, [] { RequestDriverLoopExit(); }))
        RequestDriverLoopExit();
    m_workerThread.reset(AfxBeginThread(DriverThreadProc, m_dialog.get()));
    if (!m_workerThread)
        return FALSE;

    m_dialog->DoModal();
    return FALSE;
}

int CHelmLinkApp::ExitInstance()
{
    if (m_cycleExitEvent && m_cycleExitEvent->GetHandle()) {
        SetEvent(m_cycleExitEvent->GetHandle());
        Sleep(0);
    }
    m_coreWatch.Stop();
    if (m_workerThread) {
        if (WaitForSingleObject(m_workerThread->m_hThread, GetShutdownWait()) != WAIT_OBJECT_0) {
            // The worker may still read the dialog and hold the core's
            // locks: it cannot be stopped safely, so the process ends here,
            // with the exit code of a terminated worker.
            AfxMessageBox("Worker thread timeout while shutting down");
            ExitProcess(1);
        }
        m_workerThread.reset();
    }
    m_cycleExitEvent.reset();
    m_coreLink.reset();
    // Only now, with the worker gone, may the dialog's records go.
    m_dialog.reset();
    return CWinApp::ExitInstance();
}

UINT DriverThreadProc(LPVOID pParam)
{
    auto* dialog = static_cast<CHelmLinkDlg*>(pParam);
    {
        CDrvOutHelmLink driver(dialog);
        driver.Run();
    }
    CWinApp* app = AfxGetApp();
    CWnd* mainWindow = app ? app->m_pMainWnd.load() : nullptr;
    if (mainWindow && mainWindow->PostMessage(WM_CLOSE))
        return 0;
    Beep(1000, 100);
    ExitProcess(1);
}
