/*
 * Tests worker threads and the application object. The thread tests wait on the handle, and read
 * the result from the exit code or a shared atomic. The application tests drive AfxWinMain with
 * hand-made argument lists and a TestApp that records which of its overrides ran.
 */
#include "platform/mfc/App.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

// Returns the raised value, so a start value of 41 shows up as exit code 42.
UINT AddOne(LPVOID p)
{
    auto* value = static_cast<std::atomic<int>*>(p);
    return static_cast<UINT>(++*value);
}

TEST(WinThreadTest, TheThreadObjectStaysValidForAWaitAfterTheThreadEnded)
{
    std::atomic<int> value{41};
    CWinThread* thread = AfxBeginThread(AddOne, &value);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread->m_hThread, 10000), WAIT_OBJECT_0);
    // Ended, and still ours: a second wait and the exit code work.
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 0), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread->m_hThread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_NE(thread->m_nThreadID, 0u);
    delete thread;
}

TEST(WinThreadTest, ASuspendedThreadRunsOnlyAfterResume)
{
    std::atomic<int> value{0};
    CWinThread* thread = AfxBeginThread(AddOne, &value, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    // The timeout shows that the thread has not ended, and the untouched value that its function
    // has not run.
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 50), WAIT_TIMEOUT);
    EXPECT_EQ(value.load(), 0);
    // ResumeThread gives the suspend count from before the call, which is 1 for a thread created
    // suspended.
    EXPECT_EQ(thread->ResumeThread(), 1u);
    ASSERT_EQ(WaitForSingleObject(thread->m_hThread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(value.load(), 1);
    delete thread;
}

TEST(WinThreadTest, NoFunctionNoThread)
{
    EXPECT_EQ(AfxBeginThread(nullptr, nullptr), nullptr);
}

// Logs its calls in order; the exit codes 5 and 6 tell a successful InitInstance from a failed
// one.
class TestApp : public CWinApp {
public:
    explicit TestApp(BOOL init) : CWinApp("TestApp"), m_init(init) {}
    BOOL InitInstance() override
    {
        calls.push_back("init");
        return m_init;
    }
    int Run() override
    {
        calls.push_back("run");
        return CWinApp::Run();
    }
    int ExitInstance() override
    {
        calls.push_back("exit");
        return m_init ? 5 : 6;
    }
    std::vector<std::string> calls;

private:
    BOOL m_init;
};

TEST(WinAppTest, TheProgramRunsTheApplicationAsTheFrameworkDoes)
{
    char prog[] = "prog";
    char* argv[] = {prog, nullptr};
    {
        TestApp app(FALSE);
        EXPECT_EQ(AfxGetApp(), &app);
        // A failed InitInstance skips Run, yet ExitInstance still supplies the program's result.
        EXPECT_EQ(AfxWinMain(1, argv), 6);
        EXPECT_EQ(app.calls, (std::vector<std::string>{"init", "exit"}));
    }
    {
        TestApp app(TRUE);
        EXPECT_EQ(AfxWinMain(1, argv), 5);
        EXPECT_EQ(app.calls, (std::vector<std::string>{"init", "run", "exit"}));
        EXPECT_STREQ(app.m_pszAppName, "TestApp");
    }
    // Each application ended with its block, so none is registered now and AfxWinMain reports -1.
    EXPECT_EQ(AfxGetApp(), nullptr);
    EXPECT_EQ(AfxWinMain(1, argv), -1);
}

// Options such as -nologo are passed over and the first other parameter is the file; a later one
// is ignored. A leading slash starts a path here, not an option, and a lone "-" counts as a file
// name.
TEST(WinAppTest, TheCommandLineGivesItsFirstParameterAsTheFile)
{
    struct Case {
        std::vector<std::string> args;
        const char* file;
        int shell;
    } const cases[] = {
        {{"prog"}, "", CCommandLineInfo::FileNew},
        {{"prog", "EURO500"}, "EURO500", CCommandLineInfo::FileOpen},
        {{"prog", "-nologo", "NMEA_APB.cfg", "second"}, "NMEA_APB.cfg", CCommandLineInfo::FileOpen},
        {{"prog", "/data/ROBTRACK.cfg"}, "/data/ROBTRACK.cfg", CCommandLineInfo::FileOpen},
        {{"prog", "-"}, "-", CCommandLineInfo::FileOpen},
    };
    for (const Case& c : cases) {
        // A writable copy, since argv needs char pointers; it must outlive argv, which points into
        // its strings.
        std::vector<std::string> storage = c.args;
        std::vector<char*> argv;
        for (auto& s : storage)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        TestApp app(FALSE);
        // ParseCommandLine is given no arguments of its own, so AfxWinMain has to receive them
        // first.
        AfxWinMain(static_cast<int>(storage.size()), argv.data());
        CCommandLineInfo info;
        app.ParseCommandLine(info);
        EXPECT_STREQ(info.m_strFileName.GetString(), c.file);
        EXPECT_EQ(info.m_nShellCommand, c.shell);
        // No documents: only a new file (nothing to open) succeeds.
        EXPECT_EQ(app.ProcessShellCommand(info), c.shell == CCommandLineInfo::FileNew ? TRUE : FALSE);
        info.m_nShellCommand = CCommandLineInfo::FileNew;
        EXPECT_TRUE(app.ProcessShellCommand(info));
    }
}

TEST(WinAppTest, HtmlHelpTakesTheChmFileBesideTheProgram)
{
    char prog[] = "prog";
    char* argv[] = {prog, nullptr};
    TestApp app(FALSE);
    AfxWinMain(1, argv);
    ASSERT_NE(app.m_pszHelpFilePath, nullptr);
    std::string help = app.m_pszHelpFilePath;
    EXPECT_EQ(help.substr(help.size() - 4), ".hlp");
    // Switches the help path from .hlp to .chm and the help type with it.
    app.EnableHtmlHelp();
    help = app.m_pszHelpFilePath;
    EXPECT_EQ(help.substr(help.size() - 4), ".chm");
    EXPECT_EQ(app.m_eHelpType, afxHTMLHelp);
}

} // namespace
