// CChildProcess: the link between the suite's core process (the parent) and a
// driver process (the child). Both sides meet on six named manual-reset
// events and the settings buffer, all named after the link's prefix. The
// child side opens them from the prefix the core handed over in "Prefix";
// the parent side creates them, starts the child and drives the handshake.
#pragma once

#include "corelink/IpcBuffer.h"
#include "corelink/IpcEvent.h"
#include "platform/mfc/Collections.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#include <string>
#include <vector>

class CChildProcess : public CObject {
public:
    // Event indexes: the child sets every event but NEW_SETTINGS, which only
    // the parent sets; each side waits on and resets only what the other sets.
    enum {
        EVT_UPDATE_READY = 0,
        EVT_TRIGGER_DSP = 1,
        EVT_NEW_SETTINGS = 2,
        EVT_SETTINGS_READ = 3,
        EVT_CLOSE = 4,
        EVT_FIX_READY = 5,
        EVT_COUNT = 6
    };

    // Command codes of the command record in settings block 1.
    enum eCommand : DWORD {
        CMD_UNDEFINED = 0,
        CMD_INIT = 1,
        CMD_PLAY = 2,
        CMD_TRIGGER = 3,
        CMD_RESET = 4,
        CMD_SETTINGS = 5,
        CMD_STOP = 6,
        CMD_PAUSE = 7,
        CMD_EXIT = 8,
        CMD_RES_UPDATE = 9,
        CMD_RAW_UPDATE = 10,
        CMD_RECORD = 11,
        CMD_FIX_UPDATE = 12,
        CMD_SPLIT = 13,
        CMD_HEARTBEAT = 14,
        CMD_DEVICE_SETTINGS = 15,
        CMD_MONITOR_SETTINGS = 16
    };

    // No events and no buffer.
    CChildProcess();
    // Child side: opens the six events and the settings buffer (as a reader)
    // of the prefix. Buffer exceptions pass.
    explicit CChildProcess(LPCSTR prefix);
    // Parent side. The prefix is "%08X_%04d" of the core's process id and the
    // number; the settings buffer (as a writer) and the events are created,
    // then, when the process processId runs, the child is started from the
    // argument vector (first the program, searched in PATH when it holds no
    // "/"), without a shell, with "Prefix" in its environment only. The show
    // window code is kept for a window layer; there is none yet.
    CChildProcess(const std::vector<std::string>& commandLine, DWORD processId, int number, int showWindow);
    // Closes the events, the buffer and the child's process handle; the child
    // process itself runs on.
    ~CChildProcess() override;
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Signals an event this side sets, then yields the rest of the time
    // slice; 0 for an event of the other side or an index outside 0 to 5.
    int SetEvent(int index);
    // Resets an event this side waits on; otherwise 0.
    int ResetEvent(int index);
    // The handle of an event this side waits on; otherwise null.
    HANDLE GetEventHandle(int index);
    // 1 when it waited (waitResult gets the wait's result), 0 when the event
    // is not one this side waits on. An index the event array does not hold
    // raises CInvalidArgException.
    int WaitEvent(int index, DWORD timeout, DWORD* waitResult);
    bool IsEventSignalled(int index, DWORD timeout);

    // Writes a command record with the code into settings block 1.
    bool WriteCommand(DWORD code);
    // The code of the command record; 0 when the buffer cannot be locked or
    // has no blocks yet.
    DWORD ReadCommand();
    // Parent side: hands the written command over and waits up to timeout ms
    // for the child's acknowledgement; false at once when the child it
    // started ends before it answers.
    bool SendSettings(DWORD timeout);

    // Parent side: ends the child with exit code 0, which its process handle
    // then reports (1 when it was ended, 0 when it had ended already).
    int TerminateChild();
    DWORD GetChildProcessId() const { return m_childId; }
    HANDLE GetChildProcessHandle() const { return m_childHandle; }
    // Parent side: a further handle of the child process; the caller closes
    // it. Null on the child side.
    HANDLE OpenChildProcess();
    // Parent side: the child's main window on the X display, the first
    // top-level window that is visible, belongs to the child's process, is
    // transient for no other window and has a title; its X window id as the
    // handle (a window of another process, not one of the model). Null on the
    // child side, without a display or when there is no such window.
    HWND FindChildMainWindow() const;

    // Child side, before attaching: the name of the first of the prefix's
    // link objects that no core has made (the settings buffer, then the six
    // events in index order); empty when all exist. The child constructor
    // would make a missing one itself and then wait for a core that is not
    // there.
    static CString FindMissingLinkObject(LPCSTR prefix);

    static CString GetEventName(int index);
    static CString GetCommandName(DWORD code);
    static CString MakeParentPrefix(DWORD processId, int number);

    const CString& GetPrefix() const { return m_prefix; }
    const CString& GetCommandLine() const { return m_commandLine; }
    bool IsParent() const { return m_parent; }
    CIpcBuffer* GetSettingsBuffer() { return m_settings; }

private:
    void OpenEvents();
    void StartChild(const std::vector<std::string>& commandLine);
    // Whether this side sets the event, or waits on and resets it.
    bool Sets(int index) const;
    bool WaitsOn(int index) const;

    CIpcBuffer* m_settings = nullptr;
    CArray<CIpcEvent*> m_events;
    CString m_commandLine;
    CString m_prefix;
    bool m_parent = false;
    int m_showWindow = 0;
    DWORD m_childId = 0;
    HANDLE m_childHandle = nullptr;
};
