// The dialog's modal loop and the messages and calls that reach it from
// another thread. Every wait is bounded, so a regression fails instead of
// hanging the run.
#include "platform/mfc/App.h"
#include "platform/ui/AfxControls.h"
#include "platform/ui/tests/ui_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using ui_test::kBound;
using ui_test::UiThread;

// A button that notes on which thread its messages were handled.
class ThreadNotingButton : public CButton
{
  public:
    std::vector<std::pair<UINT, std::thread::id>> handled;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_ENABLE || message == WM_SHOWWINDOW || message == WM_SETTEXT)
            handled.emplace_back(message, std::this_thread::get_id());
        return CButton::WindowProc(message, wParam, lParam);
    }
};

// A dialog that writes down what reached it, in order.
class RecordingDialog : public CDialog
{
  public:
    RecordingDialog()
    {
        button.Create("&Go", WS_VISIBLE, RECT{}, this, 1030);
    }

    std::vector<std::string> events;
    std::thread::id initThread;
    ThreadNotingButton button;
    // A command id other than IDOK/IDCANCEL ends the dialog with it.
    bool endOnTimer99 = false;

  protected:
    BOOL OnInitDialog() override
    {
        events.push_back("init");
        initThread = std::this_thread::get_id();
        button.handled.clear(); // the caption set at construction is no call of the test's
        return TRUE;
    }
    void OnOK() override
    {
        events.push_back("ok");
        CDialog::OnOK();
    }
    void OnCancel() override
    {
        events.push_back("cancel");
        CDialog::OnCancel();
    }
    void OnClose() override
    {
        events.push_back("close");
        CDialog::OnClose();
    }
    void OnTimer(UINT_PTR id) override
    {
        events.push_back("timer " + std::to_string(id));
        if (endOnTimer99 && id == 99)
            EndDialog(99);
    }
};

TEST(DialogTest, MessagesPostedFromAnotherThreadArriveInOrderAfterInit)
{
    UiThread<RecordingDialog> ui;
    // Posted before the loop runs: they wait for it, behind OnInitDialog.
    for (UINT_PTR id = 0; id < 50; ++id)
        ASSERT_TRUE(ui.dialog->PostMessage(WM_TIMER, id));
    ui.Start();
    std::thread poster([&] {
        for (UINT_PTR id = 50; id < 100; ++id)
            ui.dialog->PostMessage(WM_TIMER, id);
        ui.dialog->PostMessage(WM_CLOSE);
    });
    poster.join();
    ASSERT_EQ(ui.WaitForLoopEnd(), IDCANCEL);
    std::vector<std::string> expected{"init"};
    for (int id = 0; id < 100; ++id)
        expected.push_back("timer " + std::to_string(id));
    expected.push_back("close");
    expected.push_back("cancel");
    EXPECT_EQ(ui.dialog->events, expected);
}

TEST(DialogTest, EachMessageReachesItsHandler)
{
    struct Case {
        const char* legend;
        UINT message;
        WPARAM wParam;
        INT_PTR result;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"Enter", WM_COMMAND, IDOK, IDOK, {"init", "ok"}},
        {"Escape", WM_COMMAND, IDCANCEL, IDCANCEL, {"init", "cancel"}},
        {"WM_CLOSE goes on to OnCancel", WM_CLOSE, 0, IDCANCEL, {"init", "close", "cancel"}},
        {"close box: the close command sends WM_CLOSE", WM_SYSCOMMAND, SC_CLOSE, IDCANCEL,
         {"init", "close", "cancel"}},
        {"the low four bits of a system command are ignored", WM_SYSCOMMAND, SC_CLOSE | 2, IDCANCEL,
         {"init", "close", "cancel"}},
        {"a timer handler may end the dialog", WM_TIMER, 99, 99, {"init", "timer 99"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        UiThread<RecordingDialog> ui;
        ui.dialog->endOnTimer99 = true;
        ui.dialog->PostMessage(c.message, c.wParam);
        ui.Start();
        EXPECT_EQ(ui.WaitForLoopEnd(), c.result);
        EXPECT_EQ(ui.dialog->events, c.events);
    }
}

TEST(DialogTest, WindowCallsFromAnotherThreadRunOnTheWindowsThreadWhileTheCallerWaits)
{
    UiThread<RecordingDialog> ui;
    ui.Start();
    CButton& plain = ui.dialog->button;
    EXPECT_FALSE(plain.EnableWindow(FALSE)); // was enabled
    EXPECT_FALSE(plain.IsWindowEnabled());   // done before the call returned
    EXPECT_TRUE(plain.ShowWindow(SW_HIDE));  // was visible
    EXPECT_FALSE(plain.IsWindowVisible());
    plain.SetWindowText("&Stop");
    ui.dialog->SetWindowText("Caption");
    ui.dialog->ShowWindow(SW_MINIMIZE);
    EXPECT_TRUE(ui.dialog->IsIconic());
    ui.dialog->ShowWindow(SW_RESTORE);
    EXPECT_FALSE(ui.dialog->IsIconic());

    ui.dialog->PostMessage(WM_CLOSE);
    ASSERT_EQ(ui.WaitForLoopEnd(), IDCANCEL);
    const auto& handled = ui.dialog->button.handled;
    ASSERT_EQ(handled.size(), 3u);
    EXPECT_EQ(handled[0].first, WM_ENABLE);
    EXPECT_EQ(handled[1].first, WM_SHOWWINDOW);
    EXPECT_EQ(handled[2].first, WM_SETTEXT);
    for (const auto& h : handled)
        EXPECT_EQ(h.second, ui.dialog->initThread);
    EXPECT_NE(ui.dialog->initThread, std::this_thread::get_id());
    CString text;
    plain.GetWindowText(text);
    EXPECT_STREQ(text.GetString(), "&Stop");
    ui.dialog->GetWindowText(text);
    EXPECT_STREQ(text.GetString(), "Caption");
}

TEST(DialogTest, OnceTheLoopHasEndedCallsReturnAtOnceAndMessagesAreDropped)
{
    UiThread<RecordingDialog> ui;
    ui.dialog->PostMessage(WM_TIMER, 1);
    ui.dialog->PostMessage(WM_CLOSE);
    ui.dialog->PostMessage(WM_TIMER, 2); // still queued when the dialog ends
    ui.Start();
    ASSERT_EQ(ui.WaitForLoopEnd(), IDCANCEL);

    // The object lives on (the user-interface thread holds it), its window
    // has gone.
    EXPECT_EQ(ui.dialog->GetSafeHwnd(), nullptr);
    EXPECT_FALSE(ui.dialog->PostMessage(WM_TIMER, 3));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ui.dialog->button.EnableWindow(FALSE));
    EXPECT_FALSE(ui.dialog->button.ShowWindow(SW_HIDE));
    ui.dialog->button.SetWindowText("late");
    EXPECT_EQ(ui.dialog->SendMessage(WM_TIMER, 4), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    // None of them had an effect.
    EXPECT_TRUE(ui.dialog->button.IsWindowEnabled());
    EXPECT_TRUE(ui.dialog->button.IsWindowVisible());
    EXPECT_TRUE(ui.dialog->button.handled.empty());
    EXPECT_EQ(ui.dialog->events, (std::vector<std::string>{"init", "timer 1", "close", "cancel"}));
}

TEST(DialogTest, AMessageForAnOldHandleIsDropped)
{
    HWND old = nullptr;
    {
        UiThread<RecordingDialog> ui;
        old = ui.dialog->GetSafeHwnd();
        ASSERT_TRUE(IsWindow(old));
        ui.dialog->PostMessage(WM_CLOSE);
        ui.Start();
        ASSERT_EQ(ui.WaitForLoopEnd(), IDCANCEL);
    }
    EXPECT_FALSE(IsWindow(old));
    EXPECT_FALSE(PostMessage(old, WM_TIMER, 0, 0));
    // A new window never gets the old handle.
    UiThread<RecordingDialog> next;
    EXPECT_NE(next.dialog->GetSafeHwnd(), old);
    next.dialog->PostMessage(WM_CLOSE);
    next.Start();
    EXPECT_EQ(next.WaitForLoopEnd(), IDCANCEL);
}

TEST(DialogTest, NoDeadlockWhenTheDialogEndsUnderAStreamOfCalls)
{
    UiThread<RecordingDialog> ui;
    std::atomic<bool> sawGone{false};
    ui.Start();
    auto worker = std::async(std::launch::async, [&] {
        for (int i = 0; i < 100000; ++i) {
            ui.dialog->button.EnableWindow(i % 2);
            ui.dialog->SetWindowText(i % 2 ? "a" : "b");
            if (!ui.dialog->PostMessage(WM_TIMER, 7)) {
                sawGone = true;
                return;
            }
            if (i == 200)
                ui.dialog->PostMessage(WM_CLOSE);
        }
    });
    ASSERT_EQ(worker.wait_for(kBound), std::future_status::ready);
    EXPECT_TRUE(sawGone);
    EXPECT_EQ(ui.WaitForLoopEnd(), IDCANCEL);
}

// Two user-interface threads calling each other's windows from their
// handlers at the same moment: the waiting caller still serves the call to
// its own window, so neither blocks the other.
TEST(DialogTest, TwoThreadsCallingEachOthersWindowsDoNotBlock)
{
    struct Meeting {
        std::mutex mutex;
        std::condition_variable arrived;
        int count = 0;
        // Both handlers are inside at once, or the bound ran out.
        bool Meet()
        {
            std::unique_lock lock(mutex);
            ++count;
            arrived.notify_all();
            return arrived.wait_for(lock, kBound, [&] { return count >= 2; });
        }
    };
    static Meeting meeting;
    class Caller : public RecordingDialog
    {
      public:
        CWnd* other = nullptr;

      protected:
        void OnTimer(UINT_PTR id) override
        {
            RecordingDialog::OnTimer(id);
            if (id == 5 && other && meeting.Meet()) {
                other->SetWindowText("from the other thread");
                PostMessage(WM_CLOSE);
            }
        }
    };
    UiThread<Caller> a;
    UiThread<Caller> b;
    a.dialog->other = b.dialog;
    b.dialog->other = a.dialog;
    a.dialog->PostMessage(WM_TIMER, 5);
    b.dialog->PostMessage(WM_TIMER, 5);
    a.Start();
    b.Start();
    EXPECT_EQ(a.WaitForLoopEnd(), IDCANCEL);
    EXPECT_EQ(b.WaitForLoopEnd(), IDCANCEL);
    for (Caller* d : {a.dialog, b.dialog}) {
        CString text;
        d->GetWindowText(text);
        EXPECT_STREQ(text.GetString(), "from the other thread");
    }
}

TEST(DialogTest, DoModalOnAnotherThreadThanTheDialogsFails)
{
    RecordingDialog dialog; // made on this thread
    auto other = std::async(std::launch::async, [&] { return dialog.DoModal(); });
    ASSERT_EQ(other.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(other.get(), -1);
    EXPECT_TRUE(dialog.events.empty());
}

TEST(DialogTest, TheApplicationLosesItsMainWindowWhenTheDialogEnds)
{
    CWinApp app("test");
    UiThread<RecordingDialog> ui;
    app.m_pMainWnd = ui.dialog;
    ui.dialog->PostMessage(WM_CLOSE);
    ui.Start();
    ASSERT_EQ(ui.WaitForLoopEnd(), IDCANCEL);
    EXPECT_EQ(app.m_pMainWnd.load(), nullptr);
}

} // namespace
