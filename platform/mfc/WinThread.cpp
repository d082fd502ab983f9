/*
 * Runs a plain function on a new thread: AfxBeginThread stores the function and parameter in a new
 * object and passes that object to ThreadEntry, which makes the call.
 */
#include "platform/mfc/WinThread.h"

CWinThread::CWinThread() = default;

CWinThread::~CWinThread()
{
    if (m_hThread)
        CloseHandle(m_hThread);
}

DWORD CWinThread::ResumeThread()
{
    return m_hThread ? ::ResumeThread(m_hThread) : static_cast<DWORD>(-1);
}

DWORD CWinThread::ThreadEntry(LPVOID self)
{
    auto* thread = static_cast<CWinThread*>(self);
    // The function's result becomes the thread's exit code.
    return thread->m_pfnThreadProc(thread->m_pThreadParams);
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int, UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    if (!pfnThreadProc)
        return nullptr;
    auto* thread = new CWinThread;
    // Both are set before CreateThread because ThreadEntry reads them on the other thread.
    thread->m_pfnThreadProc = pfnThreadProc;
    thread->m_pThreadParams = pParam;
    // Created held, so the handle is in place before the function runs.
    DWORD id = 0;
    thread->m_hThread = CreateThread(lpSecurityAttrs, nStackSize, &CWinThread::ThreadEntry, thread,
                                     CREATE_SUSPENDED, &id);
    if (!thread->m_hThread) {
        // No thread exists to use the object, so it can go.
        delete thread;
        return nullptr;
    }
    thread->m_nThreadID = id;
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        thread->ResumeThread();
    return thread;
}
