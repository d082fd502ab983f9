/*
 * Connects the framework's operations to the dialog and to the autopilot's TCP connection. Record,
 * stop and pause first write a state number into the dialog's shared action record under its lock,
 * then pass control to the base class. The port is opened from the settings record, whose
 * baud-rate field carries the four bytes of an IP address. The chart datum is built from the bytes
 * kept in m_chartDatumRecord, which must therefore be filled before CreateChartDatum runs.
 */
#include "driver/core/DrvOutHelmLink.h"

#include "definitions/DriverDefLists.h"
#include "driver/ui/HelmLinkShared.h"
#include "driver/ui/HelmLinkView.h"
#include "infrastructure/HLog.h"
#include "projection/ChartDatum.h"

#include <cstring>

namespace
{

constexpr unsigned kCauseInvalidPort = 0x200; // LogOnce's cause

} // namespace

CDrvOutHelmLink::CDrvOutHelmLink(IHelmLinkView* dialog)
    : CDrvOutputUI(std::make_unique<CDriverDefLists>()), m_dialog(dialog),
      m_stateHistory(kStateHistoryCapacity)
{
    // The downcast holds because the base was constructed with a CDriverDefLists just above; the
    // base keeps ownership, so this pointer must not be deleted here.
    m_frameworkLists = static_cast<CDriverDefLists*>(GetDefinitionLists());
    m_abortRecord.Reset();
}

CDrvOutHelmLink::~CDrvOutHelmLink()
{
    m_resultBuffer.reset();
    m_mbeBuffer.reset();
    m_mbeResults.reset();
}

int CDrvOutHelmLink::ResetPort()
{
    const sSysDef& settings = GetSettings();
    // A port outside 1-65535 is refused without an attempt; each output
    // cycle's status names it.
    if (!CTCPControl::IsValidPort(settings.nPort)) {
        // Returns the same 0 as a failed connect, so a caller cannot tell the two apart by the
        // result.
        LogOnce(kCauseInvalidPort, CTCPControl::InvalidPortStatus(settings.nPort).GetString());
        return 0;
    }
    const CString host = FormatHost(settings);
    return m_connection.Connect(host.GetString(), settings.nPort, CTCPControl::DefaultBufferSize) ? 1 : 0;
}

CString CDrvOutHelmLink::FormatHost(const sSysDef& settings)
{
    // Copied byte by byte rather than shifted out of the integer: the first byte in memory is
    // printed first, which on a little-endian machine is the low byte of nBaudRate.
    BYTE address[4];
    static_assert(sizeof address == sizeof settings.nBaudRate);
    std::memcpy(address, &settings.nBaudRate, sizeof address);
    CString host;
    host.Format("%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
    return host;
}

bool CDrvOutHelmLink::OnInit()
{
    CDrvOutputUI::OnInit();
    return true;
}

bool CDrvOutHelmLink::OnRecord()
{
    // Runs before the base call so that coverage is already collecting when recording starts.
    // Coverage that was not paused is left as it is.
    if (m_liveCoverage.IsPaused()) {
        m_liveCoverage.Collecting = true;
        m_liveCoverage.Paused = false;
    }
    // Written under the record's lock: the dialog reads it under that lock.
    CActionSettings& action = m_dialog->Shared().Action;
    {
        CSingleLock lock(&action, TRUE);
        action.RecordingState = 1;
    }
    return CDrvOutputUI::OnRecord();
}

bool CDrvOutHelmLink::OnStop()
{
    CActionSettings& action = m_dialog->Shared().Action;
    {
        CSingleLock lock(&action, TRUE);
        action.RecordingState = 0;
    }
    return CDrvOutputUI::OnStop();
}

bool CDrvOutHelmLink::OnPause()
{
    CActionSettings& action = m_dialog->Shared().Action;
    {
        CSingleLock lock(&action, TRUE);
        // RecordingState is 0 stopped, 1 recording, 2 paused. The lock's scope ends before the
        // framework is called.
        action.RecordingState = 2;
    }
    return CDrvOutputUI::OnPause();
}

void CDrvOutHelmLink::OnExit()
{
    // The dialog learns of the exit before the worker closes it.
    m_dialog->PostTimer(TIMER_EXIT);
    CDrvOutputUI::OnExit();
}

bool CDrvOutHelmLink::OnSplit()
{
    return true;
}

void CDrvOutHelmLink::OnCycleUI() {}

bool CDrvOutHelmLink::IsRecording() const
{
    return CDrvBase::IsRecording() && !CDrvBase::IsPaused();
}

bool CDrvOutHelmLink::IsResultValid(DWORD status)
{
    // The leading :: picks the free function; without it this method would call itself.
    return ::IsResultValid(status);
}

LONG CDrvOutHelmLink::GetKeepHistory()
{
    CAdvancedSettings& advanced = m_dialog->Shared().Advanced;
    CSingleLock lock(&advanced, TRUE);
    return advanced.KeepHistory;
}

void CDrvOutHelmLink::CreateChartDatum()
{
    static_assert(sizeof(sGeodeticSetup) == kChartDatumRecordSize);
    // The settings block is kept as raw bytes, so it is copied into a typed record; the assertion
    // stops the build if the two sizes drift apart.
    sGeodeticSetup record;
    std::memcpy(static_cast<void*>(&record), m_chartDatumRecord.data(), sizeof record);
    m_chartDatum = std::make_unique<CChartDatum>(&record, -1, -1);
    // Said once here rather than at every conversion: without a built datum
    // or a WGS 84 side the positions the driver sends are not WGS 84.
    if (!m_chartDatum->IsBuilt())
        HLog::Log(HLog::Error, "HelmLink: the geodetic set-up of settings block 9 builds no datum; "
                               "positions cannot be converted");
    else if (!m_chartDatum->HasWgs84Side())
        HLog::Log(HLog::Warning, "HelmLink: the geodetic set-up has no WGS 84 side; latitudes and longitudes "
                                 "are on the Survey Datum");
}

