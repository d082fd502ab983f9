#include "platform/ui/Dialog.h"

#include "platform/ui/MessageQueue.h"

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_templateId(nIDTemplate), m_pParentWnd(pParentWnd)
{
    CreateEx(WS_VISIBLE, RECT{}, nullptr, 0);
    CreateWindowHandle();
}

CDialog::~CDialog()
{
    DestroyWindow();
}

INT_PTR CDialog::DoModal()
{
    HWND handle = GetSafeHwnd();
    if (!handle || !Hvl::ui::IsWindowThread(handle))
        return -1;
    m_ended.store(false);
    m_result.store(-1);
    m_running.store(true);
    OnInitDialog();
    Hvl::ui::RunMessageLoop([this] { return m_ended.load(); });
    m_running.store(false);
    // The window goes with its loop, so nothing waits on it any more.
    DestroyWindow();
    return m_result.load();
}

void CDialog::EndDialog(int nResult)
{
    m_result.store(nResult);
    m_ended.store(true);
    Hvl::ui::WakeMessageLoops();
}

void CDialog::OnClose()
{
    SendMessage(WM_COMMAND, IDCANCEL, 0);
}

void CDialog::OnSysCommand(UINT nID, LPARAM)
{
    if ((nID & 0xFFF0u) == SC_CLOSE)
        SendMessage(WM_CLOSE, 0, 0);
}

BOOL CDialog::OnCommand(WPARAM, LPARAM)
{
    return FALSE;
}

BOOL CDialog::OnNotify(WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: OnOK(); return 0;
        case IDCANCEL: OnCancel(); return 0;
        default: return OnCommand(wParam, lParam) ? 0 : 1;
        }
    case WM_CLOSE: OnClose(); return 0;
    case WM_SYSCOMMAND: OnSysCommand(static_cast<UINT>(wParam), lParam); return 0;
    case WM_TIMER: OnTimer(static_cast<UINT_PTR>(wParam)); return 0;
    case WM_NOTIFY: {
        LRESULT result = 0;
        return OnNotify(wParam, lParam, &result) ? result : 0;
    }
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}
