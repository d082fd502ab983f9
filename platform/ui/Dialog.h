// CDialog: a dialog of the window model. DoModal runs the modal loop on the
// calling thread until EndDialog: it first calls OnInitDialog, then hands
// every message queued for the thread's windows to its window in order. The
// messages a dialog answers: WM_COMMAND with IDOK and IDCANCEL (OnOK,
// OnCancel) and any other command (OnCommand), WM_CLOSE (OnClose, which goes
// on to OnCancel, as on Windows), WM_SYSCOMMAND (OnSysCommand, whose close
// command goes on to WM_CLOSE) and WM_TIMER with the timer id as its
// parameter (OnTimer; no timer is ever started, the message is posted).
//
// The dialog's window handle is made with the object, on the thread that
// makes it and that runs DoModal, so that another thread may post to it from
// then on; the messages wait in the queue until the loop runs. The handle
// goes when the modal loop ends: later messages are dropped and calls from
// other threads return at once.
#pragma once

#include "platform/mfc/MessageBox.h"
#include "platform/ui/Wnd.h"

class CDialog : public CWnd
{
  public:
    explicit CDialog(UINT nIDTemplate = 0, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // The value passed to EndDialog; -1 when called on a thread other than
    // the dialog's, or when the dialog has no window (it ran already).
    virtual INT_PTR DoModal();
    // Ends the modal loop once the current message has been handled.
    void EndDialog(int nResult);

    UINT GetTemplateID() const { return m_templateId; }
    // The window that owns the dialog; a dialog is a top window of its own.
    CWnd* GetParentWnd() const { return m_pParentWnd; }
    // The loop of DoModal runs.
    bool IsModalLoopRunning() const { return m_running.load(); }

  protected:
    // Called before the loop takes the first message; TRUE as on Windows.
    virtual BOOL OnInitDialog() { return TRUE; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    virtual void OnClose();
    virtual void OnSysCommand(UINT nID, LPARAM lParam);
    virtual void OnTimer(UINT_PTR nIDEvent) { (void)nIDEvent; }
    // A command other than IDOK and IDCANCEL (a button's click, a menu
    // item); TRUE when handled.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // A control's WM_NOTIFY (wParam its id, lParam its record, NMHDR first);
    // TRUE when handled, with the answer in *pResult.
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    UINT m_templateId;
    CWnd* m_pParentWnd;
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_running{false};
    std::atomic<int> m_result{-1};
};
