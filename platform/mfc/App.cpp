/*
 * Registers the single application object in a file-level pointer and drives a program's start
 * through it. The constructor sets the pointer, and AfxWinMain picks it up, hands over the
 * arguments and runs the object's virtual methods. The default name and help path are worked out
 * from the executable's path only at that start, so a constructor can't rely on them.
 * ParseCommandLine later replays the stored arguments into a CCommandLineInfo, whose command
 * ProcessShellCommand then judges.
 */
#include "platform/mfc/App.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

CWinApp* g_app = nullptr;

std::string ProgramPath()
{
    // readlink writes no terminator, so the string is built from the returned length. A failure
    // gives an empty string, which SetStartArguments takes as an unknown path.
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    return std::string(buffer, static_cast<size_t>(n));
}

// The path without the extension of its file name.
std::string WithoutExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: "/opt/app.d/tool" stays whole, while
    // "/opt/tool.bin" becomes "/opt/tool".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

std::string FileTitle(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return WithoutExtension(slash == std::string::npos ? path : path.substr(slash + 1));
}

} // namespace

void CCommandLineInfo::ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL)
{
    if (bFlag || !pszParam || !m_strFileName.IsEmpty())
        return;
    m_strFileName = pszParam;
    m_nShellCommand = FileOpen;
}

CWinApp::CWinApp(LPCSTR lpszAppName)
{
    if (lpszAppName) {
        m_appName = lpszAppName;
        // The public pointer looks into m_appName, so it must be taken again after every
        // assignment to that string.
        m_pszAppName = m_appName.GetString();
    }
    g_app = this;
}

CWinApp::~CWinApp()
{
    // An object made later may have taken the registration over; it must keep it.
    if (g_app == this)
        g_app = nullptr;
}

void CWinApp::SetStartArguments(int argc, char** argv)
{
    m_arguments.clear();
    for (int i = 0; i < argc && argv && argv[i]; ++i)
        m_arguments.emplace_back(argv[i]);
    const std::string program = ProgramPath();
    if (!m_pszAppName) {
        m_appName = FileTitle(!program.empty() ? program : (m_arguments.empty() ? std::string("app")
                                                                                 : std::string(argv[0]))).c_str();
        m_pszAppName = m_appName.GetString();
    }
    // A help path set before the start wins over this default.
    if (!m_pszHelpFilePath && !program.empty())
        SetHelpFilePath((WithoutExtension(program) + (m_eHelpType == afxHTMLHelp ? ".chm" : ".hlp")).c_str());
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    const size_t count = m_arguments.size();
    for (size_t i = 1; i < count; ++i) {
        const CString& arg = m_arguments[i];
        // A lone "-" has length 1 and is passed on as an ordinary parameter.
        const bool flag = arg.GetLength() > 1 && arg[0] == '-';
        rCmdInfo.ParseParam(flag ? arg.GetString() + 1 : arg.GetString(), flag ? TRUE : FALSE,
                            i + 1 == count ? TRUE : FALSE);
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    return rCmdInfo.m_nShellCommand == CCommandLineInfo::FileNew ||
                   rCmdInfo.m_nShellCommand == CCommandLineInfo::FileNothing
               ? TRUE
               : FALSE;
}

void CWinApp::EnableHtmlHelp()
{
    m_eHelpType = afxHTMLHelp;
    if (m_pszHelpFilePath)
        SetHelpFilePath((WithoutExtension(m_helpFilePath.GetString()) + ".chm").c_str());
}

void CWinApp::SetHelpFilePath(LPCSTR path)
{
    // A null path becomes an empty string, so m_pszHelpFilePath is non-null after any call.
    m_helpFilePath = path ? path : "";
    m_pszHelpFilePath = m_helpFilePath.GetString();
}

void CWinApp::WinHelp(DWORD_PTR, UINT)
{
}

CWinApp* AfxGetApp()
{
    return g_app;
}

int AfxWinMain(int argc, char** argv)
{
    CWinApp* app = AfxGetApp();
    if (!app) {
        std::fprintf(stderr, "no application object\n");
        return -1;
    }
    app->SetStartArguments(argc, argv);
    app->m_nThreadID = GetCurrentThreadId();
    if (!app->InitInstance())
        return app->ExitInstance();
    return app->Run();
}
