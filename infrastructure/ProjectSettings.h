// CProjectSettings: the current survey project of the suite. It finds the
// project's settings file through the current user's registry, loads it,
// keeps the project information file "hvl.project" in step with it, hands out
// the project's sub-folders by folder flag and, when asked, watches the named
// event "Console_Global_Settings", through which another process announces
// changed settings, reloading them each time.
//
// Threads: the watcher reloads while the owner reads. A load parses into a
// copy and replaces the values in one step under a lock, and every reader
// gets a consistent copy (GetData) or a value taken under that lock, so no
// reader sees half of a reload. A load that fails changes nothing.
#pragma once

#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/mfc/Sync.h"
#include "platform/win32/Types.h"

#include <atomic>
#include <memory>

// One entry of the range table, exactly as it is stored (288 bytes).
struct sProjectRange {
    LONG nValue;
    double dMin;
    double dMax;
    char szText[260];
};
static_assert(sizeof(sProjectRange) == 288, "stored range entry is 288 bytes");

inline constexpr int PROJECT_RANGE_GROUPS = 5;
inline constexpr int PROJECT_RANGE_ENTRIES = 7; // per group; group g starts at entry 7g
inline constexpr int PROJECT_RANGE_COUNT = PROJECT_RANGE_GROUPS * PROJECT_RANGE_ENTRIES;

// Folder flags whose sub-folders may lie under the alternative root folder.
inline constexpr DWORD PROJECT_RELOCATABLE_FOLDERS = 0x01F880FFu;

// Everything a project's settings hold. Texts are ANSI (cp1252).
struct CProjectSettingsData {
    CString m_strProjectFolder; // without trailing separator
    CString m_strProjectName;
    CString m_strAlternativeRootFolder;
    CString m_strSecondFolder;
    CString m_strGeodeticDatabase; // file name in the project's "Database" folder
    DWORD m_dwKeepLocalMask = 0;
    CString m_strUser;
    char m_szSurveyType[260] = {};
    char m_szDescription[2048] = {};
    CString m_strJobNumber;
    CString m_strCrsWkt;
    // 0 file newer than this program, 1 current, 2 older, 3 forced or stored.
    int m_nFileVersionState = 1;

    LONG m_nOptionA = 0;
    LONG m_nDefaultDecimals = 2;
    LONG m_nBearingReference = 0; // 0 true north, 1 grid north
    // 0 survey-line lengths and KP measured on the earth, 1 on the grid. Not
    // part of the settings file: it is kept in the project information file
    // (key "distance_reference"); a project that never chose reads 1.
    LONG m_nDistanceReference = 1;
    LONG m_nOptionB = 1;
    LONG m_nSpeedUnit = 24; // unit type of speeds (24 knots)
    LONG m_nOptionC = 1;
    LONG m_nOptionD = 0;
    LONG m_nOptionE = 1;
    LONG m_nOptionF = 0;
    LONG m_nOptionG = 0;
    LONG m_nOptionH = 0;
    LONG m_nOptionL = 0;
    LONG m_nOptionI = 1;
    LONG m_nOptionJ = 1;
    LONG m_nOptionK = 0;
    char m_szText1[260] = {};
    char m_szText2[260] = {};
    char m_szText3[260] = {};
    BYTE m_reserved[16] = {};
    sProjectRange m_ranges[PROJECT_RANGE_COUNT] = {};

    // The defaults of a project without settings (keep-local mask by mode).
    void Reset(int mode);
};

class CProjectSettings : public CObject {
    DECLARE_DYNAMIC(CProjectSettings)
public:
    // mode 0: the project of "ProjectSettingsFile 9"; mode 1: "Last Project".
    // Loads the settings at once and, with watch, starts the watcher.
    CProjectSettings(BOOL watch, int mode);
    // Takes over the other's values (not its mode and not an open file).
    CProjectSettings(const CProjectSettings& other, BOOL watch, int mode);
    ~CProjectSettings() override;
    CProjectSettings(const CProjectSettings&) = delete;
    CProjectSettings& operator=(const CProjectSettings&) = delete;

    // A new object on the heap, watching, mode 0.
    static CProjectSettings* CreateProjectSettings();

    // Loads the given file, or the settings file when path is null; failures
    // are caught (and shown when the report-errors switch is on): 0.
    BOOL LoadSettingsFile(LPCSTR path = nullptr);
    // Loads a file (path null: the settings file) and the project
    // information file beside it; nonzero when read. Exceptions of the
    // archive and the file pass to the caller.
    BOOL Load(LPCSTR path, BOOL forceVersion, BOOL registerCrs);

    // mode 1: open for reading with a loading archive; mode 0: create or
    // truncate for writing with a storing archive. The path becomes the
    // settings file path. A null path gives 0; a file that cannot be opened
    // raises CFileException.
    BOOL Open(LPCSTR path, int mode);
    // Stores the values into, or loads them from, the archive. A load that
    // fails raises CArchiveException and leaves every value as it was.
    void SerializeSettings(CArchive& ar, BOOL forceVersion);
    // Closes the archive and the file: 1 when an archive was open.
    BOOL Close();
    // The archive of the open file, or null.
    CArchive* GetArchive() const { return m_pArchive.get(); }

    // The project folder, or one of its sub-folders by flag (possibly under
    // the alternative root folder), with a trailing "/" when asked; empty
    // when there is no project (or relocation root) to put it under.
    CString GetFolder(DWORD folderFlag, BOOL trailingBackslash) const;
    // "/LineData" and the like for exactly one flag; empty otherwise.
    static CString GetSubFolderName(DWORD folderFlag);
    CString GetProjectFolder() const;
    CString GetAlternativeRootFolder() const;
    CString GetSettingsFilePath() const;

    // "%.<n>lf" for a double; -1 takes the default decimals.
    CString GetDecimalFormat(int decimals = -1) const;

    // Takes the CRS from the project's geodetic database; true when set.
    bool RegisterProjectCrs(bool onlyIfMissing);

    // A consistent copy of every value.
    CProjectSettingsData GetData() const;
    LONG GetBearingReference() const;
    LONG GetDistanceReference() const;
    // Stores the distance reference (0 or 1, anything else is refused) in the
    // project information file beside the loaded settings file; nonzero when
    // it was written. The settings file itself is not touched.
    BOOL SetDistanceReference(LONG reference);
    int GetMode() const { return m_nMode; }

    void SetReportErrors(BOOL report) { m_bReportErrors = report != FALSE; }
    BOOL GetReportErrors() const { return m_bReportErrors ? TRUE : FALSE; }

    // True when the last load found a project information file it could not
    // parse; that file is then neither taken over nor rewritten.
    BOOL ProjectInformationFailed() const;

private:

    void ResetAll();
    void StartWatcher();
    void StopWatcher();
    static DWORD WatcherMain(LPVOID self);
    void OpenFile(const CString& path, int mode);
    void AbortFile();
    void ReadValues(CArchive& ar, CProjectSettingsData& data, BOOL forceVersion) const;
    void WriteValues(CArchive& ar, const CProjectSettingsData& data) const;
    void Commit(const CProjectSettingsData& data);

    int m_nMode;
    std::atomic<bool> m_bReportErrors{false};
    std::atomic<bool> m_bProjectInfoFailed{false};
    CString m_strSettingsFile;
    CProjectSettingsData m_data;
    mutable CCriticalSection m_csData; // m_data, m_strSettingsFile: short holds only
    mutable CCriticalSection m_csFile; // the file, the archive and every load or store

    CFile m_file;
    std::unique_ptr<CArchive> m_pArchive;

    HANDLE m_hSettingsEvent = nullptr;
    HANDLE m_hStopEvent = nullptr;
    HANDLE m_hThread = nullptr;
};
