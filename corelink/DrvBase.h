// CDrvBase: the part of every output driver that attaches to the core link,
// holds the driver's settings and the project definition lists, creates the
// monitor buffer, gates the output interval and sets up a serial port.
// CDrvOutputUI adds the command-and-output loop and the result buffers.
#pragma once

#include "corelink/ChildProcess.h"
#include "corelink/DefinitionLists.h"
#include "corelink/IpcBuffer.h"
#include "definitions/records/DefRecords.h"
#include "infrastructure/CrashHandler.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#include <termios.h>

#include <memory>

// Size of the datum set-up record of settings block 9.
inline constexpr size_t kDrvDatumSetupSize = 3080;

// The exit code of a process that the exception filter ends after a crash.
inline constexpr int kDriverCrashExitCode = 3;

// The process's last word on a crash: the first call hands the crash to the
// crash handler, waits for its dump and log and ends the process with
// kDriverCrashExitCode; a later call (a crash while handling one) returns
// EXCEPTION_CONTINUE_SEARCH at once. Installed by CDrvBase.
LONG DriverExceptionFilter(EXCEPTION_POINTERS* exceptionInformation);

class CDrvBase : public CObject {
public:
    // Switches the full crash dump on and installs DriverExceptionFilter,
    // then attaches to the core link named by the environment variable
    // "Prefix".
    // The definition lists may be null: the driver then keeps none.
    explicit CDrvBase(std::unique_ptr<IDefinitionLists> lists = nullptr);
    ~CDrvBase() override;
    CDrvBase(const CDrvBase&) = delete;
    CDrvBase& operator=(const CDrvBase&) = delete;

    virtual void Run() = 0;
    // Opens and sets up the serial port; 1 also for a negative port number
    // (no port), 0 on failure.
    virtual int ResetPort();
    // Creates the monitor buffer, then resets the port unless there is none.
    virtual bool OnInit();
    virtual bool OnRecord();
    virtual bool OnStop();
    virtual bool OnPause();
    // The output-interval gate: true, with the last-output time moved to the
    // pass time, when the interval is 0 or has elapsed.
    virtual bool IsTimeToOutput();

    // Reads the settings record, the monitor name, the lists, the datum
    // set-up and the block-18 value from the settings buffer.
    void ReadSettings();
    // Closes the serial port and destroys the monitor buffer.
    void ClosePort();
    // The character length in bits from the settings record; true when it
    // lies within 7 to 12.
    bool ComputeByteLength();

    const sSysDef& GetSettings() const { return m_settings; }
    sSysDef& Settings() { return m_settings; }
    CChildProcess& Link() { return *m_link; }
    IDefinitionLists* GetDefinitionLists() { return m_lists.get(); }
    const CString& GetMonitorName() const { return m_monitorName; }
    CIpcBuffer* GetMonitorBuffer() { return m_monitor.get(); }
    int GetMonitorBlock() const { return m_monitorBlock; }
    const BYTE* GetDatumSetup() const { return m_datumSetup; }
    LONG GetValue18() const { return m_value18; }
    double GetByteLength() const { return m_byteLength; }
    bool IsPortOpen() const { return m_portOpen; }
    int GetPortHandle() const { return m_port; }
    LONG IsRecording() const { return m_recording; }
    LONG IsPaused() const { return m_paused; }
    BYTE IsOutputEnabled() const { return m_outputEnabled; }

protected:
    // The line settings of the settings record (speed, data bits, stop bits,
    // parity, no flow control, reads that never wait) on top of tio; false
    // for a speed, size or stop-bit code the line cannot have.
    static bool MakePortAttributes(const sSysDef& settings, termios& tio);

    // The device of serial port n (COM1 first): n - 1 is formatted into
    // this, so COM1 is /dev/ttyS0. A format without "%d" names one device.
    CString m_portDeviceFormat = "/dev/ttyS%d";

    sSysDef m_settings{};
    std::unique_ptr<CChildProcess> m_link;
    std::unique_ptr<IDefinitionLists> m_lists;
    CString m_monitorName;
    std::unique_ptr<CIpcBuffer> m_monitor;
    int m_monitorBlock = 0;
    BYTE m_datumSetup[kDrvDatumSetupSize]{};
    LONG m_value18 = -1;

    SYSTEMTIME m_passTime{};
    SYSTEMTIME m_ppsTime{};
    SYSTEMTIME m_lastOutputTime{};

    LONG m_recording = 0;
    LONG m_paused = 0;
    BYTE m_outputEnabled = 1;

    // Serial port: a file descriptor (-1 none). Derived drivers fill the
    // input buffer with new[]; every port reset frees it.
    int m_port = -1;
    bool m_portOpen = false;
    BYTE* m_inBuffer = nullptr;
    DWORD m_inBufferSize = 0;
    DWORD m_inBufferUsed = 0;
    HANDLE m_ioEvent = nullptr;
    BYTE m_dtr = 0;
    BYTE m_rts = 1;
    double m_byteLength = 0.0;

private:
    void FreeInputBuffer();
    bool SetUpPort();
    bool m_priorityRaised = false;
};
