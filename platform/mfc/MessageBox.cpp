/*
 * Writes each box to stderr and answers it without waiting for a user. MessageBoxA logs the text,
 * then offers the box to the hook if one is set, and falls back on DefaultAnswer when there is
 * none or it returns 0. Output and hook have separate mutexes, and neither is held while the hook
 * runs.
 */
#include "platform/mfc/MessageBox.h"

#include <cstdio>
#include <errno.h>

#include <mutex>


namespace {

int DefaultAnswer(UINT type)
{
    // Rows are indexed by the button-set bits, columns by the default-button bits; 0 marks a
    // button the set lacks.
    static const int kButtons[][3] = {
        {IDOK, 0, 0},                       // MB_OK
        {IDOK, IDCANCEL, 0},                // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},       // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},            // MB_YESNOCANCEL
        {IDYES, IDNO, 0},                   // MB_YESNO
        {IDRETRY, IDCANCEL, 0},             // MB_RETRYCANCEL
        {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, // MB_CANCELTRYCONTINUE
    };
    UINT set = type & 0x0Fu;
    if (set >= sizeof kButtons / sizeof kButtons[0])
        set = 0;
    // MB_YESNO with MB_DEFBUTTON2 is 0x104: set 4, index 1, answer IDNO. MB_OK with MB_DEFBUTTON2
    // names a missing button and falls back to IDOK.
    UINT index = (type >> 8) & 0x0Fu;
    if (index >= 3 || kButtons[set][index] == 0)
        index = 0;
    return kButtons[set][index];
}

std::mutex& OutputLock()
{
    static std::mutex lock;
    return lock;
}

HvlMessageBoxHook& Hook()
{
    static HvlMessageBoxHook hook;
    return hook;
}

std::mutex& HookLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

HvlMessageBoxHook HvlSetMessageBoxHook(HvlMessageBoxHook hook)
{
    std::lock_guard<std::mutex> hold(HookLock());
    // Moved out under the lock and handed back, so the old hook is destroyed by the caller after
    // the lock is released.
    HvlMessageBoxHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    const char* caption = lpCaption ? lpCaption : "Error";
    const char* text = lpText ? lpText : "";
    {
        std::lock_guard<std::mutex> hold(OutputLock());
        std::fprintf(stderr, "[%s] %s\n", caption, text);
        std::fflush(stderr);
    }
    HvlMessageBoxHook hook;
    {
        // A copy, so that the hook may itself show a box or set another hook.
        std::lock_guard<std::mutex> hold(HookLock());
        hook = Hook();
    }
    if (hook) {
        const int answer = hook(hWnd, text, caption, uType);
        if (answer != 0)
            return answer;
    }
    return DefaultAnswer(uType);
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT)
{
    return MessageBoxA(nullptr, lpszText, program_invocation_short_name, nType);
}
