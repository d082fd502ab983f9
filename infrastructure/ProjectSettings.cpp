#include "infrastructure/ProjectSettings.h"

#include "foundation/HVLRegistry.h"
#include "infrastructure/CodePageConversion.h"
#include "infrastructure/Environment.h"
#include "infrastructure/FileUtils.h"
#include "infrastructure/project_crs_service.h"
#include "infrastructure/project_information.h"
#include "platform/mfc/MessageBox.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Time.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

IMPLEMENT_DYNAMIC(CProjectSettings, CObject)

static_assert(offsetof(sProjectRange, dMin) == 8 && offsetof(sProjectRange, dMax) == 16 &&
                  offsetof(sProjectRange, szText) == 24,
              "range entry: int32, 4 pad, f64, f64, 260 characters, 4 pad");
// The range table goes to the file as it lies in memory.
static_assert(std::endian::native == std::endian::little, "stored layout is little-endian");

namespace {

constexpr BYTE kStoredVersion = 11;
constexpr DWORD kKeepLocalMode1 = 0x0710A85Bu;
constexpr DWORD kKeepLocalOther = 0xF9FFFFFFu;
constexpr DWORD kDatabaseFolder = 0x1;
constexpr DWORD kWatchFirstRetryMs = 100;
constexpr DWORD kWatchMaxRetryMs = 5000;

struct SubFolder {
    DWORD flag;
    const char* name;
};

// Sub-folder names of the folder flags; "/" joins them to the project folder.
constexpr SubFolder kSubFolders[] = {
    {0x1, "/Database"},
    {0x2, "/DxfToWzn"},
    {0x4, "/GridData"},
    {0x8, "/LineData"},
    {0x10, "/Tide"},
    {0x20, "/Mapping"},
    {0x40, "/Support"},
    {0x80, "/Graphics"},
    {0x100, "/DtmData"},
    {0x200, "/Export"},
    {0x400, "/Import"},
    {0x800, "/LogFiles"},
    {0x1000, "/Results"},
    {0x2000, "/TEMP"},
    {0x4000, "/Database"},
    {0x8000, "/DxfToWzn"},
    {0x10000, "/Export/PRO"},
    {0x20000, "/Export/Donar"},
    {0x40000, "/Export/VRM"},
    {0x80000, "/Geoid"},
    {0x100000, "/Settings"},
    {0x200000, "/Settings/Display"},
    {0x400000, "/Settings/LogFile"},
    {0x800000, "/Settings/Export"},
    {0x1000000, "/Annotations"},
    {0x2000000, "/Recordings"},
    {0x4000000, "/Settings/VesselTypes"},
    {0x8000000, "/Tide/TideDefinition"},
    {0x10000000, "/Tide/TideData"},
    {0x20000000, "/Annotations/Icons"},
    {0x40000000, "/Xhb"},
};

// Range table defaults of entries 0 to 5 of each group (minimum, maximum).
constexpr double T0 = 1136073600.0; // 2006-01-01 00:00 UTC
constexpr double T1 = 1136160000.0; // 2006-01-02 00:00 UTC
constexpr double kRangeDefaults[PROJECT_RANGE_GROUPS][6][2] = {
    {{-25, 0}, {-2, 2}, {0, 1}, {T0, T1}, {0, 10}, {-5, 5}},
    {{0, 655}, {0, 10}, {0, 100}, {T0, T1}, {0, 10}, {-5, 5}},
    {{0, 655}, {0, 10}, {0, 100}, {T0, T1}, {0, 10}, {-5, 5}},
    {{0, 100}, {0, 1}, {0, 100}, {T0, T1}, {0, 10}, {-5, 5}},
    {{-128, 0}, {0, 1}, {-128, 0}, {T0, T1}, {-128, 0}, {-128, 127}},
};

CString FolderOf(const CProjectSettingsData& data, DWORD flag, BOOL trailing)
{
    CString name = CProjectSettings::GetSubFolderName(flag);
    CString folder;
    if (name.IsEmpty()) {
        folder = data.m_strProjectFolder;
    } else {
        const bool relocated = (flag & PROJECT_RELOCATABLE_FOLDERS) == flag &&
                               !data.m_strAlternativeRootFolder.IsEmpty() && (flag & data.m_dwKeepLocalMask) == 0;
        const CString& root = relocated ? data.m_strAlternativeRootFolder : data.m_strProjectFolder;
        // Without a project there is no sub-folder: "/TEMP" at the file
        // system's root is nobody's folder.
        if (!root.IsEmpty())
            folder = root + name;
    }
    if (folder.IsEmpty())
        return folder;
    if (trailing)
        folder += HVL_PATH_SEPARATOR;
    return folder;
}

// Settings hold ANSI text, the project information file UTF-8.
std::string ToFileText(const CString& text)
{
    try {
        return MbcsToUtf8(text);
    } catch (const std::exception&) {
        return text.str();
    }
}

CString FromFileText(const std::string& text)
{
    try {
        return Utf8ToMbcs(text);
    } catch (const std::exception&) {
        // Not UTF-8: a file written byte for byte from ANSI text; take it as it stands.
        return StdStringToCString(text);
    }
}

void CopyToBuffer(char* buffer, size_t size, const CString& text)
{
    std::memset(buffer, 0, size);
    std::memcpy(buffer, text.GetString(), std::min(size - 1, static_cast<size_t>(text.GetLength())));
}

CString FromBuffer(const char* buffer, size_t size)
{
    return CString(buffer, static_cast<int>(strnlen(buffer, size)));
}

void ReadExactly(CArchive& ar, void* buffer, UINT size)
{
    if (ar.Read(buffer, size) != size)
        ar.ThrowArchive(CArchiveException::endOfFile);
}

bool InRange(LONG value, LONG low, LONG high) { return value >= low && value <= high; }

enum class InfoState { missing, read, malformed };

// The project information file beside a settings file.
CString ProjectInformationPath(const CString& settingsFile)
{
    return GetFolderFromPath(settingsFile, false) + "hvl.project";
}

// Takes over the keys the project information file holds.
InfoState ReadProjectInformation(const CString& path, CProjectSettingsData& data)
{
    if (!FileExists(path))
        return InfoState::missing;
    Hvl::ProjectInformation info(AnsiToWide(path));
    if (info.Failed())
        return InfoState::malformed;
    if (auto user = info.GetUser())
        data.m_strUser = FromFileText(*user);
    if (auto type = info.GetSurveyType())
        CopyToBuffer(data.m_szSurveyType, sizeof data.m_szSurveyType, FromFileText(*type));
    if (auto description = info.GetDescription())
        CopyToBuffer(data.m_szDescription, sizeof data.m_szDescription, FromFileText(*description));
    if (auto crs = info.GetCrsWkt())
        data.m_strCrsWkt = FromFileText(*crs);
    if (auto job = info.GetJobNumber())
        data.m_strJobNumber = FromFileText(*job);
    if (auto distance = info.GetDistanceReference()) {
        if (*distance == "0" || *distance == "1")
            data.m_nDistanceReference = *distance == "0" ? 0 : 1;
    }
    return InfoState::read;
}

void WriteProjectInformation(const CString& path, const CProjectSettingsData& data)
{
    Hvl::ProjectInformation info(AnsiToWide(path));
    info.SetUser(ToFileText(data.m_strUser));
    info.SetSurveyType(ToFileText(FromBuffer(data.m_szSurveyType, sizeof data.m_szSurveyType)));
    info.SetDescription(ToFileText(FromBuffer(data.m_szDescription, sizeof data.m_szDescription)));
    info.SetCrsWkt(ToFileText(data.m_strCrsWkt));
    info.SetJobNumber(ToFileText(data.m_strJobNumber));
    info.Save();
}

bool RegisterCrsInto(CProjectSettingsData& data, bool onlyIfMissing)
{
    if (onlyIfMissing && !data.m_strCrsWkt.IsEmpty())
        return false;
    CString database;
    const CString databaseFolder = FolderOf(data, kDatabaseFolder, TRUE);
    if (!data.m_strGeodeticDatabase.IsEmpty() && !databaseFolder.IsEmpty())
        database = databaseFolder + data.m_strGeodeticDatabase;
    std::string wkt = Hvl::geo2::db::register_project_crs(std::filesystem::path(ToFileText(database)), false);
    if (wkt.empty())
        return false;
    data.m_strCrsWkt = FromFileText(wkt);
    return true;
}

} // namespace

void CProjectSettingsData::Reset(int mode)
{
    m_strProjectFolder.Empty();
    m_strProjectName.Empty();
    m_strAlternativeRootFolder.Empty();
    m_strSecondFolder.Empty();
    m_strGeodeticDatabase.Empty();
    m_dwKeepLocalMask = mode == 1 ? kKeepLocalMode1 : kKeepLocalOther;
    m_strUser.Empty();
    std::memset(m_szSurveyType, 0, sizeof m_szSurveyType);
    std::memset(m_szDescription, 0, sizeof m_szDescription);
    m_strJobNumber.Empty();
    m_strCrsWkt.Empty();
    m_nFileVersionState = 1;
    m_nOptionA = 0;
    m_nDefaultDecimals = 2;
    m_nBearingReference = 0;
    m_nDistanceReference = 1;
    m_nOptionB = 1;
    m_nSpeedUnit = 24;
    m_nOptionC = 1;
    m_nOptionD = 0;
    m_nOptionE = 1;
    m_nOptionF = 0;
    m_nOptionG = 0;
    m_nOptionH = 0;
    m_nOptionL = 0;
    m_nOptionI = 1;
    m_nOptionJ = 1;
    m_nOptionK = 0;
    std::memset(m_szText1, 0, sizeof m_szText1);
    std::memset(m_szText2, 0, sizeof m_szText2);
    std::memset(m_szText3, 0, sizeof m_szText3);
    std::memset(m_reserved, 0, sizeof m_reserved);
    std::memset(static_cast<void*>(m_ranges), 0, sizeof m_ranges);
    for (int g = 0; g < PROJECT_RANGE_GROUPS; ++g) {
        for (int e = 0; e < 6; ++e) {
            m_ranges[g * PROJECT_RANGE_ENTRIES + e].dMin = kRangeDefaults[g][e][0];
            m_ranges[g * PROJECT_RANGE_ENTRIES + e].dMax = kRangeDefaults[g][e][1];
        }
    }
}

// ------------------------------------------------------------ construction

CProjectSettings::CProjectSettings(BOOL watch, int mode) : m_nMode(mode)
{
    m_data.Reset(m_nMode);
    CString path;
    if (m_nMode != 1) {
        CHVLRegistry registry(0, 0, HKEY_CURRENT_USER, false);
        registry.GetValue(CString("ProjectSettingsFile 9"), &path, "");
    } else {
        CHVLRegistry registry(CString("Project"), 3, 0, HKEY_CURRENT_USER, false);
        registry.GetValue(CString("Last Project"), &path, "");
    }
    // The registry may hold the path in its Windows form.
    m_strSettingsFile = ToNativePath(path);
    LoadSettingsFile(nullptr);
    if (watch)
        StartWatcher();
}

CProjectSettings::CProjectSettings(const CProjectSettings& other, BOOL watch, int mode)
    : CObject(), m_nMode(mode)
{
    {
        CSingleLock lock(&other.m_csData, TRUE);
        m_data = other.m_data;
        m_strSettingsFile = other.m_strSettingsFile;
    }
    m_bReportErrors = other.m_bReportErrors.load();
    m_bProjectInfoFailed = other.m_bProjectInfoFailed.load();
    if (watch)
        StartWatcher();
}

CProjectSettings::~CProjectSettings()
{
    // The watcher goes first: it must never reload into an object being torn down.
    StopWatcher();
    ResetAll();
}

CProjectSettings* CProjectSettings::CreateProjectSettings() { return new CProjectSettings(TRUE, 0); }

void CProjectSettings::ResetAll()
{
    CSingleLock fileLock(&m_csFile, TRUE);
    AbortFile();
    m_bReportErrors = false;
    CSingleLock lock(&m_csData, TRUE);
    m_data.Reset(m_nMode);
}

// ------------------------------------------------------------------- watcher

void CProjectSettings::StartWatcher()
{
    // The layer puts named objects in the user's own namespace, so only
    // processes of this user can signal it.
    m_hSettingsEvent = CreateEventA(nullptr, TRUE, FALSE, "Console_Global_Settings");
    m_hStopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!m_hSettingsEvent || !m_hStopEvent)
        return;
    m_hThread = CreateThread(nullptr, 0, &CProjectSettings::WatcherMain, this, CREATE_SUSPENDED, nullptr);
    if (m_hThread)
        ResumeThread(m_hThread);
}

void CProjectSettings::StopWatcher()
{
    if (m_hThread) {
        SetEvent(m_hStopEvent);
        // A reload in progress is finished first; the thread never outlives the object.
        if (WaitForSingleObject(m_hThread, 1000) == WAIT_TIMEOUT)
            WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    if (m_hStopEvent) {
        CloseHandle(m_hStopEvent);
        m_hStopEvent = nullptr;
    }
    if (m_hSettingsEvent) {
        CloseHandle(m_hSettingsEvent);
        m_hSettingsEvent = nullptr;
    }
}

DWORD CProjectSettings::WatcherMain(LPVOID param)
{
    auto* self = static_cast<CProjectSettings*>(param);
    const HANDLE events[2] = {self->m_hSettingsEvent, self->m_hStopEvent};
    DWORD retryMs = 0;
    for (;;) {
        DWORD result = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        if (result != WAIT_OBJECT_0)
            return 0; // the stop event (auto-reset, so already reset) or a failed wait
        if (self->LoadSettingsFile(nullptr)) {
            retryMs = 0;
            if (WaitForSingleObject(self->m_hStopEvent, 100) == WAIT_OBJECT_0)
                return 0;
            ResetEvent(self->m_hSettingsEvent);
        } else {
            // The event stays set so the reload is tried again, but after a
            // growing pause: a file half written, or an event that stays set,
            // must not keep this thread spinning.
            retryMs = retryMs == 0 ? kWatchFirstRetryMs : std::min(retryMs * 2, kWatchMaxRetryMs);
            if (WaitForSingleObject(self->m_hStopEvent, retryMs) == WAIT_OBJECT_0)
                return 0;
        }
    }
}

// ---------------------------------------------------------------- file, load

void CProjectSettings::OpenFile(const CString& path, int mode)
{
    // An archive still open is closed first, so that what it stored is written.
    if (m_pArchive) {
        try {
            m_pArchive->Close();
        } catch (CException* e) {
            e->Delete();
        }
    }
    AbortFile();
    if (mode == 1) {
        CFileException error;
        if (!m_file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error))
            AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
        m_pArchive = std::make_unique<CArchive>(&m_file, CArchive::load, 4096);
    } else {
        CFileException error;
        if (!m_file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &error))
            AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
        m_pArchive = std::make_unique<CArchive>(&m_file, CArchive::store, 4096);
    }
}

void CProjectSettings::AbortFile()
{
    if (m_pArchive) {
        m_pArchive->Abort();
        m_pArchive.reset();
    }
    m_file.Abort();
}

BOOL CProjectSettings::Open(LPCSTR path, int mode)
{
    if (!path)
        return 0;
    CSingleLock fileLock(&m_csFile, TRUE);
    {
        CSingleLock lock(&m_csData, TRUE);
        m_strSettingsFile = path;
    }
    OpenFile(path, mode);
    return 1;
}

BOOL CProjectSettings::Close()
{
    CSingleLock fileLock(&m_csFile, TRUE);
    if (!m_pArchive) {
        m_file.Abort();
        return 0;
    }
    m_pArchive->Close();
    m_pArchive.reset();
    m_file.Close();
    return 1;
}

void CProjectSettings::Commit(const CProjectSettingsData& data)
{
    CSingleLock lock(&m_csData, TRUE);
    m_data = data;
}

void CProjectSettings::SerializeSettings(CArchive& ar, BOOL forceVersion)
{
    CSingleLock fileLock(&m_csFile, TRUE);
    CProjectSettingsData data = GetData();
    if (ar.IsStoring()) {
        WriteValues(ar, data);
        CSingleLock lock(&m_csData, TRUE);
        if (m_data.m_nFileVersionState != 1)
            m_data.m_nFileVersionState = 3;
        return;
    }
    ReadValues(ar, data, forceVersion);
    Commit(data);
}

void CProjectSettings::WriteValues(CArchive& ar, const CProjectSettingsData& d) const
{
    ar << kStoredVersion;
    ar << d.m_strAlternativeRootFolder;
    ar << d.m_strSecondFolder;
    ar << CString(); // retired text
    ar << d.m_strGeodeticDatabase;
    ar << d.m_dwKeepLocalMask;
    ar << d.m_strUser;
    ar << d.m_nOptionI << d.m_nOptionD << d.m_nOptionE << d.m_nOptionG << d.m_nOptionA << d.m_nOptionC
       << d.m_nOptionB << d.m_nBearingReference << d.m_nOptionF << d.m_nDefaultDecimals << d.m_nSpeedUnit
       << d.m_nOptionH << d.m_nOptionL << d.m_nOptionJ;
    ar.Write(d.m_szText1, sizeof d.m_szText1);
    ar.Write(d.m_szText3, sizeof d.m_szText3);
    ar.Write(d.m_szText2, sizeof d.m_szText2);
    ar.Write(d.m_ranges, sizeof d.m_ranges);
    ar.Write(d.m_szSurveyType, sizeof d.m_szSurveyType);
    ar.Write(d.m_szDescription, sizeof d.m_szDescription);
    ar << d.m_nOptionK;
    ar.Write(d.m_reserved, sizeof d.m_reserved);
    ar << d.m_strJobNumber;
}

void CProjectSettings::ReadValues(CArchive& ar, CProjectSettingsData& d, BOOL forceVersion) const
{
    const CString fileText = "File " + (ar.GetFile() ? ar.GetFile()->GetFilePath() : CString());
    BYTE version = 0;
    ar >> version;
    if (forceVersion) {
        version = kStoredVersion;
        d.m_nFileVersionState = 3;
    } else {
        d.m_nFileVersionState = version < kStoredVersion ? 2 : version == kStoredVersion ? 1 : 0;
    }
    if (version < 8 || version > 11)
        AfxThrowArchiveException(CArchiveException::badSchema, fileText);

    CString retired;
    ar >> d.m_strAlternativeRootFolder;
    ar >> d.m_strSecondFolder;
    ar >> retired;
    ar >> d.m_strGeodeticDatabase;
    // The folders may come in their Windows form.
    d.m_strAlternativeRootFolder = ToNativePath(d.m_strAlternativeRootFolder);
    d.m_strGeodeticDatabase = ToNativePath(d.m_strGeodeticDatabase);
    ar >> d.m_dwKeepLocalMask;
    ar >> d.m_strUser;
    LONG optionC = 0; // stored, but the value held before the load stays
    ar >> d.m_nOptionI >> d.m_nOptionD >> d.m_nOptionE >> d.m_nOptionG >> d.m_nOptionA >> optionC >> d.m_nOptionB >>
        d.m_nBearingReference >> d.m_nOptionF >> d.m_nDefaultDecimals >> d.m_nSpeedUnit >> d.m_nOptionH >>
        d.m_nOptionL >> d.m_nOptionJ;
    ReadExactly(ar, d.m_szText1, sizeof d.m_szText1);
    ReadExactly(ar, d.m_szText3, sizeof d.m_szText3);
    ReadExactly(ar, d.m_szText2, sizeof d.m_szText2);
    ReadExactly(ar, d.m_ranges, sizeof d.m_ranges);
    ReadExactly(ar, d.m_szSurveyType, sizeof d.m_szSurveyType);
    ReadExactly(ar, d.m_szDescription, sizeof d.m_szDescription);
    // The raw buffers are texts: each keeps a terminator inside its room.
    d.m_szText1[sizeof d.m_szText1 - 1] = '\0';
    d.m_szText2[sizeof d.m_szText2 - 1] = '\0';
    d.m_szText3[sizeof d.m_szText3 - 1] = '\0';
    d.m_szSurveyType[sizeof d.m_szSurveyType - 1] = '\0';
    d.m_szDescription[sizeof d.m_szDescription - 1] = '\0';
    for (sProjectRange& range : d.m_ranges)
        range.szText[sizeof range.szText - 1] = '\0';
    d.m_nOptionK = 0;
    if (version >= 9)
        ar >> d.m_nOptionK;
    std::memset(d.m_reserved, 0, sizeof d.m_reserved);
    if (version >= 10)
        ReadExactly(ar, d.m_reserved, sizeof d.m_reserved);
    d.m_strJobNumber.Empty();
    if (version >= 11)
        ar >> d.m_strJobNumber;

    const bool valid = InRange(d.m_nOptionA, -1, 14) && InRange(d.m_nDefaultDecimals, 0, 12) &&
                       InRange(d.m_nBearingReference, 0, 1) && InRange(d.m_nOptionB, 0, 1) &&
                       InRange(d.m_nOptionD, 0, 1) && InRange(d.m_nOptionE, 0, 1) && InRange(d.m_nOptionF, 0, 3) &&
                       InRange(d.m_nOptionG, 0, 3) && InRange(d.m_nOptionH, 0, 2) &&
                       InRange(d.m_nOptionL, -12, 14) && InRange(d.m_nOptionI, 0, 1) && InRange(d.m_nOptionJ, 0, 1);
    if (!valid)
        AfxThrowArchiveException(CArchiveException::badIndex, fileText);
}

BOOL CProjectSettings::Load(LPCSTR path, BOOL forceVersion, BOOL registerCrs)
{
    CSingleLock fileLock(&m_csFile, TRUE);
    CProjectSettingsData data = GetData();
    const CString file = path ? CString(path) : GetSettingsFilePath();

    data.m_strProjectFolder = GetFolderFromPath(file, true);
    data.m_strProjectName = GetFileNameFromPath(data.m_strProjectFolder, true);

    OpenFile(file, 1);
    ReadValues(*m_pArchive, data, forceVersion);

    const CString infoPath = ProjectInformationPath(file);
    // Each project has its own; one that never chose reads grid lengths.
    data.m_nDistanceReference = 1;
    const InfoState info = ReadProjectInformation(infoPath, data);
    if (info == InfoState::missing && m_nMode == 0) {
        if (registerCrs)
            RegisterCrsInto(data, true);
        WriteProjectInformation(infoPath, data);
    }
    m_pArchive->Close();
    m_pArchive.reset();
    m_file.Close();

    {
        CSingleLock lock(&m_csData, TRUE);
        m_data = data;
        m_strSettingsFile = file;
    }
    m_bProjectInfoFailed = info == InfoState::malformed;
    if (info == InfoState::malformed && m_bReportErrors) {
        CString text;
        text.Format("The project information file %s cannot be read; it is left as it is.", infoPath.GetString());
        AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    }
    return 1;
}

BOOL CProjectSettings::LoadSettingsFile(LPCSTR path)
{
    CSingleLock fileLock(&m_csFile, TRUE);
    try {
        return Load(path, FALSE, FALSE);
    } catch (CFileException* e) {
        if (m_bReportErrors)
            e->ReportError();
        e->Delete();
    } catch (CArchiveException* e) {
        if (m_bReportErrors) {
            char text[260];
            if (!e->GetErrorMessage(text, sizeof text))
                text[0] = '\0';
            CString message = text;
            if (e->m_cause == CArchiveException::badSchema)
                message += "\nIncompatible file version detected.\n";
            else if (e->m_cause == CArchiveException::badIndex)
                message += "\nCorrupt KDT file detected.\n";
            AfxMessageBox(message, MB_OK | MB_ICONERROR);
        }
        e->Delete();
    } catch (CException* e) {
        // A length in a damaged file that no memory can hold, and the like.
        if (m_bReportErrors)
            e->ReportError();
        e->Delete();
    }
    AbortFile();
    return 0;
}

// ------------------------------------------------------------------ queries

CString CProjectSettings::GetSubFolderName(DWORD folderFlag)
{
    for (const SubFolder& entry : kSubFolders)
        if (entry.flag == folderFlag)
            return entry.name;
    return CString();
}

CString CProjectSettings::GetFolder(DWORD folderFlag, BOOL trailingBackslash) const
{
    CSingleLock lock(&m_csData, TRUE);
    return FolderOf(m_data, folderFlag, trailingBackslash);
}

CString CProjectSettings::GetProjectFolder() const
{
    CSingleLock lock(&m_csData, TRUE);
    return m_data.m_strProjectFolder;
}

CString CProjectSettings::GetAlternativeRootFolder() const
{
    CSingleLock lock(&m_csData, TRUE);
    return m_data.m_strAlternativeRootFolder;
}

CString CProjectSettings::GetSettingsFilePath() const
{
    CSingleLock lock(&m_csData, TRUE);
    return m_strSettingsFile;
}

CString CProjectSettings::GetDecimalFormat(int decimals) const
{
    int n = decimals;
    if (n == -1) {
        CSingleLock lock(&m_csData, TRUE);
        n = m_data.m_nDefaultDecimals;
    }
    CString format;
    format.Format("%%.%dlf", n);
    return format;
}

bool CProjectSettings::RegisterProjectCrs(bool onlyIfMissing)
{
    CSingleLock fileLock(&m_csFile, TRUE);
    CProjectSettingsData data = GetData();
    if (!RegisterCrsInto(data, onlyIfMissing))
        return false;
    CSingleLock lock(&m_csData, TRUE);
    m_data.m_strCrsWkt = data.m_strCrsWkt;
    return true;
}

CProjectSettingsData CProjectSettings::GetData() const
{
    CSingleLock lock(&m_csData, TRUE);
    return m_data;
}

LONG CProjectSettings::GetBearingReference() const
{
    CSingleLock lock(&m_csData, TRUE);
    return m_data.m_nBearingReference;
}

LONG CProjectSettings::GetDistanceReference() const
{
    CSingleLock lock(&m_csData, TRUE);
    return m_data.m_nDistanceReference;
}

BOOL CProjectSettings::SetDistanceReference(LONG reference)
{
    if (reference != 0 && reference != 1)
        return 0;
    CSingleLock fileLock(&m_csFile, TRUE);
    const CString file = GetSettingsFilePath();
    if (file.IsEmpty())
        return 0;
    Hvl::ProjectInformation info(AnsiToWide(ProjectInformationPath(file)));
    if (info.Failed())
        return 0;
    info.SetDistanceReference(reference == 0 ? "0" : "1");
    if (!info.Save())
        return 0;
    CSingleLock lock(&m_csData, TRUE);
    m_data.m_nDistanceReference = reference;
    return 1;
}

BOOL CProjectSettings::ProjectInformationFailed() const { return m_bProjectInfoFailed ? TRUE : FALSE; }
