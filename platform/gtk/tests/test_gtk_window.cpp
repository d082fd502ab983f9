// The dialogs in a GTK window on an Xvfb server of the test's own: a modal
// dialog maps with its caption, a mouse click on its button and typing into
// its edit reach the model as messages, and a dialog without a display
// stays headless.
// GoogleTest and the model before Xlib, whose macros (None, Bool) would
// break them.
#include <gtest/gtest.h>

#include "platform/gtk/GtkDisplay.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/tests/xvfb_display.h"

#include <X11/extensions/XTest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace
{

class ClickDialog : public CDialog
{
  public:
    ClickDialog()
    {
        CDialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
        t.caption = "Window Test";
        t.size = SIZE{120, 60};
        t.items.push_back({1, "Button", "OK", RECT{10, 30, 60, 44}, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 0});
        t.items.push_back({20, "Edit", "", RECT{10, 8, 110, 22}, WS_CHILD | WS_VISIBLE | WS_BORDER, 0});
        SetDialogTemplate(t);
    }
    CButton ok;
    CEdit edit;
    std::atomic<bool> initialised{false};
    CString typed;

  protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, 1, ok);
        DDX_Control(pDX, 20, edit);
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        initialised = true;
        return TRUE;
    }
    void OnOK() override
    {
        edit.GetWindowText(typed);
        CDialog::OnOK();
    }
};

// Clicks at the screen point and types the keys, through XTest.
void Press(const std::string& display, int x, int y, const char* keys)
{
    Display* d = XOpenDisplay(display.c_str());
    ASSERT_NE(d, nullptr);
    XTestFakeMotionEvent(d, 0, x, y, 0);
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const char* k = keys; *k; ++k) {
        const char name[2] = {*k, 0};
        const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(name));
        XTestFakeKeyEvent(d, code, True, 0);
        XTestFakeKeyEvent(d, code, False, 0);
        XSync(d, False);
    }
    XCloseDisplay(d);
}

// Whether a top-level window stands mapped and viewable on the display; there
// is no window manager, so the dialog's window is a child of the root.
bool TopLevelViewable(const std::string& display)
{
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        return false;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    bool viewable = false;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !viewable; ++i) {
            XWindowAttributes a{};
            viewable = XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable;
        }
        if (children)
            XFree(children);
    }
    XCloseDisplay(d);
    return viewable;
}

TEST(GtkWindow, ClicksAndKeysReachTheModelAndTheButtonEndsTheDialog)
{
    x11_test::XvfbDisplay xvfb;
    ASSERT_TRUE(xvfb.ok());
    std::promise<bool> started;
    auto startedFuture = started.get_future();
    std::atomic<ClickDialog*> shown{nullptr};
    std::promise<std::string> typedText;
    auto typedFuture = typedText.get_future();
    std::thread ui([&] {
        const bool ok = Hvl::gtk::StartDisplay();
        started.set_value(ok);
        if (!ok)
            return;
        ClickDialog dlg;
        shown = &dlg;
        const INT_PTR result = dlg.DoModal();
        typedText.set_value(result == IDOK ? std::string(dlg.typed.GetString()) : std::string("<not OK>"));
    });
    ASSERT_EQ(startedFuture.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ASSERT_TRUE(startedFuture.get());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((!shown.load() || !shown.load()->initialised) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(shown.load());
    // Events reach a window only once it is mapped; on a loaded machine that
    // can take a while after the dialog's initialisation.
    const auto mappedBy = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!TopLevelViewable(xvfb.name()) && std::chrono::steady_clock::now() < mappedBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(TopLevelViewable(xvfb.name())) << "the dialog's window was never mapped";
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // drawn
    RECT edit{};
    RECT button{};
    shown.load()->edit.GetWindowRect(&edit);
    shown.load()->ok.GetWindowRect(&button);
    // Without a window manager the window stands at the model's place, 0,0.
    Press(xvfb.name(), (edit.left + edit.right) / 2, (edit.top + edit.bottom) / 2, "abc");
    // The keys reach the model as messages: wait until the edit holds them.
    const auto typedBy = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    CString inEdit;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        shown.load()->edit.GetWindowText(inEdit);
    } while (inEdit != "abc" && std::chrono::steady_clock::now() < typedBy);
    Press(xvfb.name(), (button.left + button.right) / 2, (button.top + button.bottom) / 2, "");
    const bool ended = typedFuture.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!ended) {
        shown.load()->PostMessage(WM_COMMAND, IDCANCEL);
        ui.join();
        FAIL() << "the click on OK did not end the dialog";
    }
    EXPECT_EQ(typedFuture.get(), "abc");
    ui.join();
}

} // namespace
