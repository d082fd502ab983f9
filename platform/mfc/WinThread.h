// CWinThread: a thread of the application with its main window, and
// AfxBeginThread, which starts a worker thread on a function.
#pragma once

#include "platform/mfc/Object.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Types.h"

#include <atomic>

// The window layer is above this one: a thread names its main window only.
class CWnd;

using AFX_THREADPROC = UINT (*)(LPVOID);

inline constexpr int THREAD_PRIORITY_NORMAL = 0;

class CWinThread : public CObject {
public:
    CWinThread();
    // Closes the thread's handle; the thread itself is not stopped.
    ~CWinThread() override;
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    virtual BOOL InitInstance() { return FALSE; }
    virtual int ExitInstance() { return 0; }
    // There is no message loop of the thread's own here (windows run their
    // modal loops), so Run goes straight on to ExitInstance.
    virtual int Run() { return ExitInstance(); }

    DWORD ResumeThread();

    // The thread's main window. Another thread may ask whether there still
    // is one, and the window layer clears it when that window is destroyed.
    std::atomic<CWnd*> m_pMainWnd{nullptr};
    // Signalled when the thread has ended; valid for the object's life.
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;

private:
    friend CWinThread* AfxBeginThread(AFX_THREADPROC, LPVOID, int, UINT, DWORD, LPSECURITY_ATTRIBUTES);
    static DWORD ThreadEntry(LPVOID self);

    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;
};

// Starts pfnThreadProc(pParam) on a new thread (CREATE_SUSPENDED holds it
// until ResumeThread); null when it cannot be started. The caller owns the
// returned object: it is never deleted by the thread, so its handle stays
// valid for a wait after the thread has ended. Delete it after that wait.
// The priority is the normal one whatever is asked.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
