// The main dialog's two log files, the navigation log (every sentence the
// driver sends) and the settings log (a block of the operator's settings at
// each load or change), kept in the current project's log folder while the
// advanced flag "Enable NMEA Logging" is set.
//
// A log is opened for appending and held with an exclusive advisory lock,
// so that a second driver writing to the same file finds it taken and keeps
// its log closed. A write that fails closes the log and is reported once
// through the log facility; the next opening tries again.
#pragma once

#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#include <vector>

class CHelmLinkLogFile
{
  public:
    CHelmLinkLogFile() = default;
    ~CHelmLinkLogFile();
    CHelmLinkLogFile(const CHelmLinkLogFile&) = delete;
    CHelmLinkLogFile& operator=(const CHelmLinkLogFile&) = delete;

    // Opens the file for writing at its end, creating it when missing; when
    // it holds data already, one CR LF goes first so that the run starts on
    // a new line. False (the log stays closed, nothing reported) when it
    // cannot be opened or another writer holds it.
    bool Open(const CString& path);
    bool IsOpen() const { return m_fd >= 0; }
    // The file's path while open; empty otherwise.
    const CString& GetPath() const { return m_path; }
    // Writes the bytes as they stand; nothing while closed.
    void Write(const CString& text);
    void Close();

  private:
    int m_fd = -1;
    CString m_path;
};

// The log file name: "<folder>/<module> (<driver>) DD-MM-YYYY.<kind>.log",
// the driver name with each of \ ? * / & : > < | and " replaced by a blank,
// the day, month and year those of the UTC time given.
CString MakeHelmLinkLogPath(const CString& folder, const CString& moduleTitle, const CString& driverName,
                            const SYSTEMTIME& utc, LPCSTR kind);

// What the settings log block shows besides the grid's rows.
struct sSettingsLogExtras {
    bool SmoothBearingOutput = false;
    // The lines of the swath-coverage start (TurnStart 2).
    bool CoverageStart = false;
    bool StoreActiveMainline = false;
    LONG KeepHistory = 0;
    bool SwathTrackingAlways = false;
    LONG SmoothTrackIterator = 0;
    LONG SmoothHeadingIterator = 0;
    LONG SectionReducer = 0;
    struct System {
        CString Name;
        LONG Id = 0;
        bool Used = false;
    };
    std::vector<System> Systems;
    // The autopilot's TCP port and, when it is refused, the status the
    // results grid shows for it every cycle; the line only goes with a
    // status, so that a driver without a window leaves the reason too.
    LONG Port = 0;
    CString PortStatus;
};

struct sSettingsLogRow {
    CString Label;
    CString Value;
};

// One settings log block, every line ending in CR LF: the header with the
// UTC clock time, one line per row, then the extra lines.
CString FormatSettingsLogBlock(const SYSTEMTIME& utc, const std::vector<sSettingsLogRow>& rows,
                               const sSettingsLogExtras& extras);
