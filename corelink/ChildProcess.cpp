/*
 * Links two processes through named events and a shared settings buffer whose names start with a
 * common prefix. The parent side makes the prefix, creates these objects, starts the child and
 * passes it the prefix in the environment; the other side is built from that prefix. An event is
 * set by one side and waited on by the other, which Sets and WaitsOn decide. To send settings, the
 * parent raises EVT_NEW_SETTINGS and waits until EVT_SETTINGS_READ answers, the time runs out or
 * the child ends.
 */
#include "corelink/ChildProcess.h"

#include "corelink/SettingsBufferMap.h"

#include "platform/mfc/Exceptions.h"
#include "platform/ui/X11Windows.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Process.h"
#include "platform/win32/ProcessIdentity.h"
#include "platform/win32/Time.h"

#include <unistd.h>

#include <cstring>
#include <memory>

extern char** environ;

namespace {

// Indexed by the EVT values. Both processes build the event names from these suffixes, so a change
// must reach both sides or they no longer meet.
const char* const kEventSuffixes[CChildProcess::EVT_COUNT] = {
    "_UPDATE_READY", "_TRIGGER_DSP", "_NEW_SETTINGS", "_SETTINGS_READ", "_CLOSE", "_FIX_READY",
};

const char* const kEventNames[CChildProcess::EVT_COUNT] = {
    "EVT_UPDATE_READY", "EVT_TRIGGER_DSP", "EVT_NEW_SETTINGS", "EVT_SETTINGS_READ", "EVT_CLOSE", "EVT_FIX_READY",
};

// Indexed by command code, so the order must follow the CMD values.
const char* const kCommandNames[] = {
    "CMD_UNDEFINED", "CMD_INIT",       "CMD_PLAY",       "CMD_TRIGGER",   "CMD_RESET",     "CMD_SETTINGS",
    "CMD_STOP",      "CMD_PAUSE",      "CMD_EXIT",       "CMD_RES_UPDATE", "CMD_RAW_UPDATE", "CMD_RECORD",
    "CMD_FIX_UPDATE", "CMD_SPLIT",     "CMD_HEARTBEAT",  "CMD_DEVICE_SETTINGS", "CMD_MONITOR_SETTINGS",
};

// Releases the buffer lock however the copy ends: buffer exceptions pass to
// the caller, a held lock must not.
class BufferHold {
public:
    // Expects a buffer that is already locked; it only takes over the unlocking.
    explicit BufferHold(CIpcBuffer& buffer) : m_buffer(buffer) {}
    ~BufferHold() { m_buffer.Unlock(); }
    // A copy would unlock the same buffer a second time.
    BufferHold(const BufferHold&) = delete;
    BufferHold& operator=(const BufferHold&) = delete;

private:
    CIpcBuffer& m_buffer;
};

} // namespace

CChildProcess::CChildProcess() = default;

// The child's side: it joins the objects under the given prefix and starts no process.
CChildProcess::CChildProcess(LPCSTR prefix) : m_prefix(prefix), m_parent(false)
{
    OpenEvents();
    m_settings = new CIpcBuffer(m_prefix + "_SETTINGS", 0);
}

CChildProcess::CChildProcess(const std::vector<std::string>& commandLine, DWORD processId, int number,
                             int showWindow)
    : m_prefix(MakeParentPrefix(processId, number)), m_parent(true), m_showWindow(showWindow)
{
    m_commandLine = HvlJoinCommandLine(commandLine).c_str();
    m_settings = new CIpcBuffer(m_prefix + "_SETTINGS", 1);
    // The buffer and the events exist before the child is started, so it can find them at once.
    OpenEvents();
    // When that process is not running, no child is started, but the events and the buffer remain.
    if (!Hvl::IsProcessRunning(Hvl::ProcessIdentity{processId, 0}))
        return;
    StartChild(commandLine);
}

CChildProcess::~CChildProcess()
{
    for (INT_PTR i = 0; i < m_events.GetSize(); ++i)
        delete m_events[i];
    m_events.RemoveAll();
    delete m_settings;
    m_settings = nullptr;
    // Closing the handle does not end the child; that takes TerminateChild.
    if (m_childHandle)
        CloseHandle(m_childHandle);
}

void CChildProcess::OpenEvents()
{
    // Added in index order, so that an EVT value is also the position in m_events.
    for (int i = 0; i < EVT_COUNT; ++i)
        m_events.Add(new CIpcEvent(m_prefix + kEventSuffixes[i]));
}

void CChildProcess::StartChild(const std::vector<std::string>& commandLine)
{
    if (commandLine.empty() || commandLine.front().empty())
        return;

    // The child gets the prefix in its own environment; ours stays as it is,
    // so that other threads never see a "Prefix" that is not theirs.
    std::string block;
    // Copies our environment without a "Prefix" entry, so the child finds exactly one, the one
    // added below.
    for (char** e = environ; e && *e; ++e) {
        if (std::strncmp(*e, "Prefix=", 7) != 0) {
            block += *e;
            block.push_back('\0');
        }
    }
    block += "Prefix=" + m_prefix.str();
    // The first zero ends the last entry, the second ends the whole block.
    block.push_back('\0');
    block.push_back('\0');

    // The first argument is the program, searched in PATH when it holds no
    // "/"; no handle is inherited: only the standard streams reach the child.
    std::string line = HvlJoinCommandLine(commandLine);
    STARTUPINFOA startup{};
    startup.cb = HVL_STARTUPINFOA_SIZE;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(m_showWindow);
    PROCESS_INFORMATION info{};
    // CreateProcessA may write to the command line, so it gets the string's own buffer. On failure
    // m_childHandle stays null, which the other methods take as having no child.
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, block.data(), nullptr,
                        &startup, &info))
        return;
    CloseHandle(info.hThread);
    m_childId = info.dwProcessId;
    // Kept open to wait for the child's end, to terminate it and to hand out duplicates.
    m_childHandle = info.hProcess;
}

bool CChildProcess::Sets(int index) const
{
    // The parent sets only EVT_NEW_SETTINGS and the child the others: for EVT_CLOSE the left side
    // is false, which equals m_parent only in the child.
    return (index == EVT_NEW_SETTINGS) == m_parent;
}

bool CChildProcess::WaitsOn(int index) const
{
    // The exact opposite of Sets, so no side waits on an event that it sets itself.
    return (index == EVT_NEW_SETTINGS) != m_parent;
}

int CChildProcess::SetEvent(int index)
{
    if (index < 0 || index >= EVT_COUNT || !Sets(index))
        return 0;
    const BOOL result = ::SetEvent(m_events.GetAt(index)->GetHandle());
    // Offers the processor to other threads, so that a waiting one can react soon.
    Sleep(0);
    return result;
}

int CChildProcess::ResetEvent(int index)
{
    if (index < 0 || index >= EVT_COUNT || !WaitsOn(index))
        return 0;
    return ::ResetEvent(m_events.GetAt(index)->GetHandle());
}

HANDLE CChildProcess::GetEventHandle(int index)
{
    if (index < 0 || index >= EVT_COUNT || !WaitsOn(index))
        return nullptr;
    return m_events.GetAt(index)->GetHandle();
}

// Returns 1 once a wait has been made, even if it timed out; whether the event was signalled is
// told only through waitResult.
int CChildProcess::WaitEvent(int index, DWORD timeout, DWORD* waitResult)
{
    CIpcEvent* event = m_events.GetAt(index); // raises for an index the array does not hold
    if (index >= EVT_COUNT || !WaitsOn(index))
        return 0;
    const DWORD result = WaitForSingleObject(event->GetHandle(), timeout);
    if (waitResult)
        *waitResult = result;
    return 1;
}

bool CChildProcess::IsEventSignalled(int index, DWORD timeout)
{
    DWORD result = WAIT_FAILED;
    return WaitEvent(index, timeout, &result) == 1 && result == WAIT_OBJECT_0;
}

bool CChildProcess::WriteCommand(DWORD code)
{
    if (!m_settings)
        return false;
    sSettingsCommand record;
    record.nCode = code;
    if (!m_settings->Lock())
        return false;
    // Created only after Lock has succeeded, so Unlock never runs without a lock.
    BufferHold hold(*m_settings);
    return m_settings->WriteRecord(SETTINGS_BLOCK_COMMAND, 1, record) == 1;
}

DWORD CChildProcess::ReadCommand()
{
    if (!m_settings)
        return CMD_UNDEFINED;
    // A reader's lock fails while the core has not added any block.
    if (!m_settings->Lock())
        return CMD_UNDEFINED;
    BufferHold hold(*m_settings);
    sSettingsCommand record; // a shorter record of the core leaves zeros behind it
    if (m_settings->ReadRecord(SETTINGS_BLOCK_COMMAND, 1, record) != 1)
        return CMD_UNDEFINED;
    return record.nCode;
}

// True only when the child has confirmed reading. The settings must be in the buffer before the
// call, as this only announces them.
bool CChildProcess::SendSettings(DWORD timeout)
{
    if (!m_parent || m_events.GetSize() != EVT_COUNT)
        return false;
    // Clears an answer left from an earlier call, which would otherwise end the wait at once. It
    // must come before EVT_NEW_SETTINGS, or it could wipe out a quick new answer.
    ResetEvent(EVT_SETTINGS_READ);
    SetEvent(EVT_NEW_SETTINGS);
    if (!m_childHandle) {
        if (!IsEventSignalled(EVT_SETTINGS_READ, timeout))
            return false;
    } else {
        // The child's process handle is signalled once it has ended: a child
        // that is gone answers nothing, so the wait ends with it. The first
        // signalled handle is reported: an answer given just before the
        // child ended counts.
        const HANDLE both[2] = {GetEventHandle(EVT_SETTINGS_READ), m_childHandle};
        // A timeout, a failed wait and the child's end all give another value than WAIT_OBJECT_0
        // and so return false.
        if (!both[0] || WaitForMultipleObjects(2, both, FALSE, timeout) != WAIT_OBJECT_0)
            return false;
    }
    ResetEvent(EVT_SETTINGS_READ);
    return true;
}

int CChildProcess::TerminateChild()
{
    if (!m_parent || !m_childHandle)
        return 0;
    // The handle stays open afterwards, so a later SendSettings notices that the child has ended.
    return TerminateProcess(m_childHandle, 0) ? 1 : 0;
}

HANDLE CChildProcess::OpenChildProcess()
{
    if (!m_parent || !m_childHandle)
        return nullptr;
    // The caller gets a handle of its own and has to close it; it outlives this object.
    return HvlDuplicateProcessHandle(m_childHandle);
}

// Gives the name of the first object that cannot be opened, the settings buffer before the events,
// or empty text when all are there.
CString CChildProcess::FindMissingLinkObject(LPCSTR prefix)
{
    const CString base = prefix ? prefix : "";
    // The settings buffer exists once its management record does.
    const CString settings = base + "_SETTINGS";
    if (HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, (settings + "_MNGT").GetString()))
        CloseHandle(mapping);
    else
        return settings;
    for (const char* suffix : kEventSuffixes) {
        const CString name = base + suffix;
        // Only opens, never creates, so the test cannot bring a missing event into being.
        HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, name.GetString());
        if (!event)
            return name;
        CloseHandle(event);
    }
    return CString();
}

CString CChildProcess::GetEventName(int index)
{
    if (index < 0 || index >= EVT_COUNT)
        return "EVT unknown";
    return kEventNames[index];
}

CString CChildProcess::GetCommandName(DWORD code)
{
    // The code is unsigned, so the upper bound is the only check needed.
    if (code >= sizeof(kCommandNames) / sizeof(kCommandNames[0]))
        return "CMD unknown";
    return kCommandNames[code];
}

CString CChildProcess::MakeParentPrefix(DWORD processId, int number)
{
    CString prefix;
    // Process 4660 with number 7 gives "00001234_0007": the id in hexadecimal, the number in
    // decimal.
    prefix.Format("%08X_%04d", static_cast<unsigned>(processId), number);
    return prefix;
}

HWND CChildProcess::FindChildMainWindow() const
{
    if (!m_parent || m_childId == 0)
        return nullptr;
    const auto windows = Hvl::ui::X11FindTopLevelWindows(Hvl::ui::X11WindowFilter{{}, m_childId, true});
    if (windows.empty())
        return nullptr;
    // The HWND carries the X11 window id as a number; it does not point to anything.
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(windows.front().id));
}
