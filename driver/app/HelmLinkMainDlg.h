// CHelmLinkMainDlg: the program's main dialog. Without a window nobody sees
// the results grid, so the output's status (the autopilot cannot be
// reached, the port is invalid, no format is chosen) goes to the standard
// error stream instead, once each time it changes.
#pragma once

#include "driver/ui/HelmLinkDlg.h"
#include "platform/mfc/String.h"

class CHelmLinkMainDlg : public CHelmLinkDlg
{
  public:
    CHelmLinkMainDlg() : CHelmLinkDlg(nullptr) {}

    // The line a changed status gives ("" while it is unchanged): the
    // status as the grid shows it, or that the output goes out again.
    static CString StatusLine(const CString& before, const CString& now);

  protected:
    void OnTimer(UINT_PTR nIDEvent) override;

  private:
    CString m_saidStatus;
};
