// CWinApp: the application object of a program, and the framework's start of
// a program (AfxWinMain), which runs it: InitInstance, then Run when that
// succeeded, otherwise ExitInstance at once; the exit code is theirs.
#pragma once

#include "platform/mfc/String.h"
#include "platform/mfc/WinThread.h"
#include "platform/win32/Types.h"

#include <vector>

// The parsed command line: the first parameter that is not a flag is the
// file. A flag starts with "-" only, since "/" starts a path here.
class CCommandLineInfo : public CObject {
public:
    enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 };

    CCommandLineInfo() = default;
    // Called for each parameter in order; pszParam is without its "-" when
    // bFlag is set.
    virtual void ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast);

    int m_nShellCommand = FileNew;
    CString m_strFileName;
};

enum AFX_HELP_TYPE { afxWinHelp = 0, afxHTMLHelp = 1 };

class CWinApp : public CWinThread {
public:
    // The program's one application object, made as a global; a null name
    // takes the program's file title.
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;

    BOOL InitInstance() override { return TRUE; }
    int ExitInstance() override { return 0; }

    // Parses the program's arguments after its name into rCmdInfo.
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    // There are no documents here: a new file (nothing to open) and nothing
    // succeed, anything else fails.
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);

    // Switches to HTML help: the help file's extension becomes ".chm".
    void EnableHtmlHelp();
    void SetHelpFilePath(LPCSTR path);
    // Help has no viewer here: a help call opens nothing.
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = 0x0001);

    // Valid for the application's life; changed only through the setters.
    LPCSTR m_pszAppName = nullptr;
    LPCSTR m_pszHelpFilePath = nullptr;
    AFX_HELP_TYPE m_eHelpType = afxWinHelp;

    // The program's arguments, its own name first.
    const std::vector<CString>& GetArguments() const { return m_arguments; }

private:
    friend int AfxWinMain(int argc, char** argv);
    void SetStartArguments(int argc, char** argv);

    CString m_appName;
    CString m_helpFilePath;
    std::vector<CString> m_arguments;
};

// The application object; null before it is made and after it is gone.
CWinApp* AfxGetApp();

// Runs the application object as the framework does; the exit code of the
// program. A program links platform_mfc_winmain for its main().
int AfxWinMain(int argc, char** argv);
