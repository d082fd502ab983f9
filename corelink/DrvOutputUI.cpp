/*
 * Drives a driver process from one loop: each pass looks for an exit request, serves the cycle
 * event, takes at most one command and, when output is enabled and due, fetches the selected
 * result and calls Output. OnSettings opens the result buffers and stores the ids that ReadResult
 * then searches for. The exit flag is shared by the whole process, while the other state belongs
 * to the object and is used without locks of its own. The settings and result buffers are read
 * under their own lock.
 */
#include "corelink/DrvOutputUI.h"

#include "corelink/SettingsBufferMap.h"
#include "platform/imports/PpsTime.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Time.h"

#include <atomic>
#include <string>

namespace {

// Nothing sets this back to false, so a loop started after a request ends on its first pass.
std::atomic<bool> g_loopExitRequested{false};
// Set from signal handlers too: only a lock-free atomic may be.
static_assert(std::atomic<bool>::is_always_lock_free);

} // namespace

void RequestDriverLoopExit()
{
    // Pairs with the acquire load below: a loop that sees true also sees what the requesting
    // thread wrote before the call.
    g_loopExitRequested.store(true, std::memory_order_release);
}

bool IsDriverLoopExitRequested()
{
    return g_loopExitRequested.load(std::memory_order_acquire);
}

BYTE ApplyDriverWindowVisibility(CIpcBuffer* settings, IDriverWindow* window)
{
    BYTE show = 1;
    if (!window || !settings)
        return show;
    if (!ReadShowWindow(*settings, show) || !window->Exists())
        return show;
    const bool wanted = show != 0;
    // Only a difference leads to a call. A window that already reports itself visible is left
    // alone, even when it is minimised.
    if (wanted != window->IsVisible()) {
        if (wanted)
            window->Show(window->IsMinimised());
        else
            window->Hide();
    }
    return show;
}

CDrvOutputUI::CDrvOutputUI(std::unique_ptr<IDefinitionLists> lists) : CDrvBase(std::move(lists))
{
    m_newSettings = m_link->GetEventHandle(CChildProcess::EVT_NEW_SETTINGS);
    // The process id keeps the events of several drivers apart: process 1234 uses CYCLE_UI_1234.
    const std::string name = "CYCLE_UI_" + std::to_string(GetCurrentProcessId());
    m_cycleEvent = std::make_unique<CIpcEvent>(name.c_str());
}

CDrvOutputUI::~CDrvOutputUI()
{
    m_newSettings = nullptr;
    m_results1.reset();
    m_results2.reset();
    m_cycleEvent.reset();
}

// The handlers' bool results are dropped, so Run acknowledges a command in the same way whether or
// not its handler succeeded.
bool CDrvOutputUI::Dispatch(DWORD code)
{
    switch (code) {
    case CChildProcess::CMD_INIT: OnInit(); break;
    case CChildProcess::CMD_RESET:
        GetSystemTime(&m_passTime);
        m_lastOutputTime = m_passTime;
        ResetPort();
        break;
    case CChildProcess::CMD_SETTINGS: OnSettings(); break;
    case CChildProcess::CMD_STOP: OnStop(); break;
    case CChildProcess::CMD_PAUSE: OnPause(); break;
    case CChildProcess::CMD_EXIT: OnExit(); return true;
    case CChildProcess::CMD_RECORD: OnRecord(); break;
    case CChildProcess::CMD_FIX_UPDATE: OnFixUpdate(); break;
    case CChildProcess::CMD_SPLIT: OnSplit(); break;
    case CChildProcess::CMD_DEVICE_SETTINGS: OnDeviceSettings(); break;
    default: break; // acknowledged only
    }
    return false;
}

void CDrvOutputUI::Run()
{
    for (;;) {
        if (IsDriverLoopExitRequested()) {
            Dispatch(CChildProcess::CMD_EXIT);
            return;
        }
        HANDLE cycle = m_cycleEvent ? m_cycleEvent->GetHandle() : nullptr;
        if (cycle && WaitForSingleObject(cycle, 0) == WAIT_OBJECT_0) {
            OnCycleUI();
            ResetEvent(cycle);
        }
        bool exit = false;
        if (m_newSettings && WaitForSingleObject(m_newSettings, 1) == WAIT_OBJECT_0) {
            // The command is carried out before it is acknowledged, and the exit flag is looked at
            // only afterwards, so that CMD_EXIT is acknowledged too.
            exit = Dispatch(m_link->ReadCommand());
            m_link->ResetEvent(CChildProcess::EVT_NEW_SETTINGS);
            m_link->SetEvent(CChildProcess::EVT_SETTINGS_READ);
        } else if (!m_newSettings) {
            Sleep(1); // no link: keep the loop's pace
        }
        if (exit)
            return;
        GetSystemTime(&m_passTime);
        if (m_outputEnabled && IsTimeToOutput()) {
            // Without a result the pass ends here, unless m_alwaysOutput asks for output
            // regardless.
            if (!ReadResult() && !m_alwaysOutput)
                continue;
            ::GetPpsTime(&m_ppsTime);
            Output();
        }
    }
}

bool CDrvOutputUI::IsTimeToOutput()
{
    if (!CDrvBase::IsTimeToOutput())
        return false;
    // Moves to an end of the same second, so no carry into the other time fields is needed: 5.250
    // s becomes 5.000 and 5.730 becomes 5.999.
    if (m_roundMilliseconds)
        m_lastOutputTime.wMilliseconds = m_lastOutputTime.wMilliseconds < 500 ? 0 : 999;
    return true;
}

bool CDrvOutputUI::OnInit()
{
    ReadSettings();
    if (!CDrvBase::OnInit())
        return false;
    GetSystemTime(&m_passTime);
    m_lastOutputTime = m_passTime;
    return true;
}

void CDrvOutputUI::OnExit()
{
    ClosePort();
}

bool CDrvOutputUI::OnSettings()
{
    // Cleared before the lock is tried: if it fails, no result stays selected and ReadResult
    // returns false.
    m_resultId1 = 0;
    m_resultId2 = 0;
    CIpcBuffer* settings = m_link->GetSettingsBuffer();
    if (!settings || !settings->Lock())
        return false;
    CString name;
    // A buffer that is already open is kept, whatever name the settings now hold. Mode 0 opens it
    // as a reader.
    if (!m_results1 && ReadBufferName(*settings, SETTINGS_BLOCK_RESULT_NAME1, name) && !name.IsEmpty())
        m_results1 = std::make_unique<CIpcBuffer>(name.GetString(), 0);
    if (!m_results2 && ReadBufferName(*settings, SETTINGS_BLOCK_RESULT_NAME2, name) && !name.IsEmpty())
        m_results2 = std::make_unique<CIpcBuffer>(name.GetString(), 0);
    ReadResultIds(*settings, m_resultId1, m_resultId2);
    ReadOutputEnabled(*settings, m_outputEnabled);
    settings->Unlock();
    return true;
}

bool CDrvOutputUI::OnSplit()
{
    return true;
}

bool CDrvOutputUI::OnDeviceSettings()
{
    return true;
}

bool CDrvOutputUI::OnFixUpdate()
{
    return true;
}

bool CDrvOutputUI::ReadResult()
{
    if ((m_resultId1 == 0 && m_resultId2 == 0) || !m_results1 || !m_results2)
        return false;
    // Emptied before locking, so that a failed lock does not leave the previous result looking
    // current.
    m_resultHeader = sNodeResultHeader();
    m_resultRecord.Reset();
    if (!m_results1->Lock())
        return false;
    // Only complete pairs are searched, and a header without its record is
    // not kept.
    const bool found = FindNodeResult(*m_results1, m_resultId1, m_resultId2, m_resultHeader, m_resultRecord);
    m_results1->Unlock();
    return found;
}
