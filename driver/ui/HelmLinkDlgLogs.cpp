// The main dialog's navigation and settings logs.
#include "driver/ui/HelmLinkDlg.h"

#include "driver/net/TCPControl.h"
#include "infrastructure/Environment.h"
#include "infrastructure/HLog.h"
#include "platform/win32/Time.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace
{

constexpr DWORD kLogFolderFlag = 0x800;

} // namespace

void CHelmLinkDlg::OpenLogFiles(bool open)
{
    if (!open) {
        m_navigationLog.Close();
        m_settingsLog.Close();
        return;
    }
    // Without a current project there is no log folder; the logs would land
    // at the file system's root.
    if (m_projectSettings.GetProjectFolder().IsEmpty()) {
        HLog::Log(HLog::Warning, "HelmLink: no current project; the navigation and settings logs are not written");
        return;
    }
    const CString folder = m_projectSettings.GetFolder(kLogFolderFlag, FALSE);
    const CString module = GetModuleFileTitle(false);
    const CString driver = m_shared.SysDef.GetName().c_str();
    SYSTEMTIME utc{};
    GetSystemTime(&utc);
    for (auto [log, kind] : {std::pair{&m_navigationLog, "NMEA"}, std::pair{&m_settingsLog, "SETTINGS"}}) {
        if (log->IsOpen())
            continue;
        const CString path = MakeHelmLinkLogPath(folder, module, driver, utc, kind);
        if (!log->Open(path))
            HLog::Log(HLog::Warning, "HelmLink: the log file \"%s\" cannot be opened (%s); it is not written",
                      path.GetString(), std::strerror(errno));
    }
}

void CHelmLinkDlg::WriteSettingsLog(int firstRow, int lastRow)
{
    if (!m_settingsLog.IsOpen())
        return;
    sSettingsLogExtras extras;
    {
        CSingleLock lock(&m_shared.Settings, TRUE);
        extras.SmoothBearingOutput = m_shared.Settings.SmoothBearingOutput;
    }
    extras.CoverageStart = m_shared.TurnStart == 2;
    if (extras.CoverageStart) {
        {
            CSingleLock lock(&m_shared.Advanced, TRUE);
            extras.StoreActiveMainline = m_shared.Advanced.StoreActiveMainline;
        }
        {
            CSingleLock lock(&m_shared.Advanced, TRUE);
            extras.KeepHistory = m_shared.Advanced.KeepHistory;
        }
        {
            CSingleLock lock(&m_shared.Advanced, TRUE);
            extras.SwathTrackingAlways = m_shared.Advanced.SwathTrackingAlways;
        }
        const sCoverageSettings coverage = m_shared.Coverage.Get();
        extras.SmoothTrackIterator = coverage.SmoothTrackIterator;
        extras.SmoothHeadingIterator = coverage.SmoothHeadingIterator;
        extras.SectionReducer = coverage.SectionReducer;
        std::map<LONG, bool> systemUse;
        m_shared.Settings.GetSystemUse(systemUse);
        for (const auto& [id, used] : systemUse)
            if (const sSysDef* system = m_shared.Systems.FindById(id))
                extras.Systems.push_back({system->GetName().c_str(), id, used});
    }
    extras.Port = m_shared.SysDef.nPort;
    extras.PortStatus = CTCPControl::InvalidPortStatus(extras.Port);
    SYSTEMTIME utc{};
    GetSystemTime(&utc);
    m_settingsLog.Write(FormatSettingsLogBlock(utc, SettingsLogRows(firstRow, lastRow), extras));
}

std::vector<sSettingsLogRow> CHelmLinkDlg::SettingsLogRows(int firstRow, int lastRow) const
{
    const int rows = m_settingsGrid.GetRowCount();
    int first = 0;
    int last = rows - 1;
    if (firstRow != -1) {
        first = firstRow;
        last = lastRow == -1 ? firstRow : lastRow;
    }
    std::vector<sSettingsLogRow> lines;
    for (int row = std::max(first, 0); row <= last && row < rows; ++row)
        if (m_settingsGrid.GetRowHeight(row) > 0)
            lines.push_back({m_settingsGrid.GetItemText(row, 0), m_settingsGrid.GetItemText(row, 1)});
    return lines;
}
