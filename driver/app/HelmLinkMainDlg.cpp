/*
 * Turns the shared output status into a line on standard error at each cycle-done timer without a
 * display, comparing it with the last status said.
 */
#include "driver/app/HelmLinkMainDlg.h"

#include "driver/ui/HelmLinkShared.h"
#include "platform/gtk/GtkDisplay.h"
#include "platform/mfc/Sync.h"

#include <cstdio>

CString CHelmLinkMainDlg::StatusLine(const CString& before, const CString& now)
{
    CString line;
    if (now == before)
        return line;
    if (now.IsEmpty())
        line = "HelmLink: output status: the messages go out again";
    else
        line.Format("HelmLink: output status: %s", now.GetString());
    return line;
}

void CHelmLinkMainDlg::OnTimer(UINT_PTR nIDEvent)
{
    CHelmLinkDlg::OnTimer(nIDEvent);
    if (nIDEvent != TIMER_CYCLE_DONE || Hvl::gtk::IsDisplayStarted())
        return;
    CString status;
    {
        CSharedResults& results = Shared().Results;
        // Held only for the copy, so nobody waiting for the results is delayed by the write to
        // standard error.
        CSingleLock lock(&results, TRUE);
        status = results.Status;
    }
    const CString line = StatusLine(m_saidStatus, status);
    if (line.IsEmpty())
        return;
    // Starts empty, so a first cycle without trouble says nothing.
    m_saidStatus = status;
    std::fprintf(stderr, "%s\n", line.GetString());
    std::fflush(stderr);
}
