// CDrvOutputUI: the driver framework's command-and-output loop. It reads the
// core's commands from the settings buffer, dispatches them to the virtual
// operations, acknowledges them, and at every output interval reads the
// selected result record and calls the driver's output step.
#pragma once

#include "corelink/DrvBase.h"
#include "corelink/IpcBuffer.h"
#include "corelink/IpcEvent.h"
#include "corelink/NodeResult.h"
#include "platform/win32/Types.h"

#include <memory>

// The driver's window, as far as the framework shows and hides it.
class IDriverWindow {
public:
    virtual ~IDriverWindow() = default;
    virtual bool Exists() const = 0;
    virtual bool IsVisible() const = 0;
    virtual bool IsMinimised() const = 0;
    // Shows the window normally (restoring it when minimised).
    virtual void Show(bool restore) = 0;
    virtual void Hide() = 0;
};

// Shows or hides the window as settings block 34 asks; the caller holds the
// buffer's lock. Returns the block's byte, or 1 (show) when nothing was read.
BYTE ApplyDriverWindowVisibility(CIpcBuffer* settings, IDriverWindow* window);

// Asks the command-and-output loops of this process to end as on "CMD_EXIT"
// (without an acknowledgement: there is no core to take it), at their next
// pass. For a driver whose core has gone or that is asked to stop; safe
// from any thread and from a signal handler.
void RequestDriverLoopExit();
bool IsDriverLoopExitRequested();

class CDrvOutputUI : public CDrvBase {
public:
    explicit CDrvOutputUI(std::unique_ptr<IDefinitionLists> lists = nullptr);
    ~CDrvOutputUI() override;

    // Runs until "CMD_EXIT" has been acknowledged.
    void Run() override;
    bool IsTimeToOutput() override;
    bool OnInit() override;
    virtual void OnExit();
    virtual bool OnSettings();
    virtual bool OnSplit();
    virtual bool OnDeviceSettings();
    virtual bool OnFixUpdate();
    // The header whose id is result id 1 and, in the block after it, the
    // record whose id is result id 2; true when both were found.
    virtual bool ReadResult();
    virtual void Output() = 0;
    virtual void OnCycleUI() = 0;

    static void ResetResultRecord(sNodeResult& record) { record.Reset(); }

    const sNodeResultHeader& GetResultHeader() const { return m_resultHeader; }
    const sNodeResult& GetResultRecord() const { return m_resultRecord; }
    DWORD GetResultId1() const { return m_resultId1; }
    DWORD GetResultId2() const { return m_resultId2; }
    CIpcBuffer* GetResultBuffer(int n) { return n == 1 ? m_results1.get() : n == 2 ? m_results2.get() : nullptr; }
    CIpcEvent* GetCycleEvent() { return m_cycleEvent.get(); }
    const SYSTEMTIME& GetPassTime() const { return m_passTime; }
    const SYSTEMTIME& GetPpsTime() const { return m_ppsTime; }
    const SYSTEMTIME& GetLastOutputTime() const { return m_lastOutputTime; }

protected:
    // One command: dispatch by code. True after "CMD_EXIT".
    bool Dispatch(DWORD code);

    std::unique_ptr<CIpcBuffer> m_results1;
    std::unique_ptr<CIpcBuffer> m_results2;
    sNodeResultHeader m_resultHeader;
    sNodeResult m_resultRecord;
    DWORD m_resultId1 = 0;
    DWORD m_resultId2 = 0;
    HANDLE m_newSettings = nullptr; // the link's, not owned
    std::unique_ptr<CIpcEvent> m_cycleEvent;
    BYTE m_alwaysOutput = 0;
    BYTE m_roundMilliseconds = 0;
};
