/*
 * Keeps the settings of the automatic data transfer, moves them to and from archives and the
 * registry, and tests whether one file can go to a folder. Loading starts from the defaults, so
 * older archives and sparse registry keys leave usable values behind. The single type and folder
 * of older settings are translated into the flag bits and the folder map, which the transfer run
 * works from. The run takes files off the queue through PopTransferItem and asks CheckTransfer
 * about a file before touching it. The queue and the pending files live only in memory, and
 * loading empties them.
 */
#include "corelink/Backup.h"

#include "corelink/DefinitionRegistry.h"
#include "foundation/HVLRegistry.h"
#include "infrastructure/FileUtils.h"
#include "infrastructure/SysInfo.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "platform/win32/Time.h"

#include <filesystem>
#include <system_error>

IMPLEMENT_SERIAL(CBackup, CObject, 1)

namespace {

constexpr int kBackupArchiveVersion = 3;
constexpr LPCSTR kBackupRegistryKey = "Backup";
constexpr int kKindCount = 5;
// Registry value of each kind's folder, kinds 1 to 5.
constexpr LPCSTR kFolderValues[kKindCount] = {"BackupFolderDb", "BackupFolderDtm", "BackupFolderResult",
                                              "BackupFolderGenericLog", "BackupFolderXtf"};
// A legacy BackupType of this value stands for the generic log kind; other values are taken as the
// storage database.
constexpr int kLegacyGenericLogType = 8;

// An archive without a file gives an empty name in the text instead of a null access.
[[noreturn]] void ThrowBadBackupSchema(CArchive& ar)
{
    CString text;
    text.Format("File %s: (CBackup class)", ar.GetFile() ? ar.GetFile()->GetFileName().GetString() : "");
    AfxThrowArchiveException(CArchiveException::badSchema, text);
}

bool EndsWithSeparator(const CString& path)
{
    const int n = path.GetLength();
    return n > 0 && (path[n - 1] == '/' || path[n - 1] == '\\');
}

// Same folder by text (without regard to case), or the same folder on disk
// however it is spelt: a trailing separator, "..", or a link must not let a
// file be "transferred" onto itself.
bool IsSameFolder(const CString& fileFolder, const CString& folder)
{
    if (IsEqualNoCase(fileFolder, folder))
        return true;
    // The error_code form does not throw. When the comparison fails, for instance because a path
    // does not exist, the folders count as different.
    std::error_code ec;
    return std::filesystem::equivalent(std::filesystem::path(fileFolder.str()), std::filesystem::path(folder.str()),
                                       ec) &&
           !ec;
}

} // namespace

CBackup::CBackup() { SetDefaults(); }

CBackup::~CBackup() = default;

CBackup::CBackup(const CBackup& other) : CObject() { *this = other; }

void CBackup::SetDefaults()
{
    Version = kBackupArchiveVersion;
    BackupMethod = MethodNone;
    BackupVerbose = 1;
    BackupFlag = 1;
    TransferQueue.clear();
    FolderMap.clear();
    BackupType = 1;
    BackupFolder.Empty();
    PendingFiles.RemoveAll();
}

CBackup& CBackup::operator=(const CBackup& other)
{
    if (this != &other) {
        Version = other.Version;
        BackupMethod = other.BackupMethod;
        BackupVerbose = other.BackupVerbose;
        BackupFlag = other.BackupFlag;
        TransferQueue = other.TransferQueue;
        FolderMap = other.FolderMap;
        BackupType = other.BackupType;
        BackupFolder = other.BackupFolder;
        PendingFiles.Copy(other.PendingFiles);
    }
    return *this;
}

void CBackup::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // An object loaded from an older archive still carries that version; storing raises it to
        // the one whose layout is written here.
        Version = kBackupArchiveVersion;
        ar << static_cast<LONG>(Version) << static_cast<LONG>(BackupMethod) << static_cast<LONG>(BackupType)
           << static_cast<LONG>(BackupVerbose);
        ar << BackupFolder;
        ar << static_cast<DWORD>(BackupFlag);
        // A kind without a folder is written as empty text, so the archive holds one string per
        // kind and the reader needs no count.
        for (int kind = 1; kind <= kKindCount; ++kind)
            ar << GetFolder(kind);
        return;
    }
    // Fields that an older version lacks keep these defaults, and nothing of the object's former
    // state shows through.
    SetDefaults();
    LONG version = 0;
    ar >> version;
    Version = version;
    // Tested before more is read, because the layout of the following fields depends on the
    // version.
    if (Version < 1 || Version > kBackupArchiveVersion)
        ThrowBadBackupSchema(ar);
    LONG method = 0, type = 0;
    ar >> method >> type;
    BackupMethod = method;
    BackupType = type;
    // Version 1 has no such field; BackupVerbose then stays 1 from the defaults.
    if (Version >= 2) {
        LONG verbose = 0;
        ar >> verbose;
        BackupVerbose = verbose;
    }
    ar >> BackupFolder;
    // A version 1 archive ends here: BackupFlag stays 1 and FolderMap stays empty.
    if (Version == 1)
        return;
    if (Version == 2) {
        const bool genericLog = BackupType == kLegacyGenericLogType;
        // The bit is 1 << (kind - 1): the generic log, kind 4, gives 8 and the database, kind 1,
        // gives 1.
        BackupFlag = genericLog ? 8u : 1u;
        SetFolder(genericLog ? KindGenericLog : KindDatabase, BackupFolder);
        return;
    }
    DWORD flag = 0;
    ar >> flag;
    BackupFlag = flag;
    for (int kind = 1; kind <= kKindCount; ++kind) {
        CString folder;
        ar >> folder;
        SetFolder(kind, folder);
    }
}

int CBackup::ReadRegistry(const CHVLRegistry& parent)
{
    // Values missing from the key keep their defaults. The legacy values are read first and the
    // newer ones last, so where both exist the newer ones win.
    SetDefaults();
    CHVLRegistry reg = OpenDefinitionKey(parent, kBackupRegistryKey);
    long value = 0;
    if (reg.GetValue("BackupMethod", &value))
        BackupMethod = static_cast<int>(value);
    reg.GetValue("BackupVerbose", &BackupVerbose);
    // Must come before BackupFolder, since the type decides which kind receives that single
    // folder.
    if (reg.GetValue("BackupType", &value)) {
        BackupType = static_cast<int>(value);
        BackupFlag = BackupType == kLegacyGenericLogType ? 8u : 1u;
    }
    CString folder;
    if (reg.GetValue("BackupFolder", &folder)) {
        BackupFolder = folder;
        SetFolder(BackupType == kLegacyGenericLogType ? KindGenericLog : KindDatabase, BackupFolder);
    }
    unsigned long flag = 0;
    // Replaces the single bit derived from BackupType when the key holds a full mask.
    if (reg.GetValue("BackupFlag", &flag))
        BackupFlag = static_cast<uint32_t>(flag);
    for (int kind = 1; kind <= kKindCount; ++kind) {
        CString kindFolder;
        if (reg.GetValue(kFolderValues[kind - 1], &kindFolder))
            SetFolder(kind, kindFolder);
    }
    return 1;
}

void CBackup::WriteRegistry(const CHVLRegistry& parent)
{
    // Removing the key first keeps the legacy BackupType and BackupFolder, which are not written
    // below, from outliving the save and being read again.
    DeleteDefinitionKey(parent, kBackupRegistryKey);
    CHVLRegistry reg = OpenDefinitionKey(parent, kBackupRegistryKey);
    reg.SetValue("BackupMethod", static_cast<long>(BackupMethod));
    reg.SetValue("BackupVerbose", BackupVerbose);
    reg.SetValue("BackupFlag", static_cast<unsigned long>(BackupFlag));
    for (int kind = 1; kind <= kKindCount; ++kind)
        reg.SetValue(kFolderValues[kind - 1], GetFolder(kind));
}

CString CBackup::GetFolder(int kind) const
{
    // Looks up with find, because operator[] would add an empty entry and is not available on a
    // const map.
    auto it = FolderMap.find(kind);
    return it == FolderMap.end() ? CString() : it->second;
}

void CBackup::SetFolder(int kind, const CString& folder) { FolderMap[kind] = folder; }

sTransferItem CBackup::PopTransferItem()
{
    if (TransferQueue.empty())
        return sTransferItem();
    // Copied before pop_front, which destroys the element that front refers to.
    sTransferItem item = TransferQueue.front();
    TransferQueue.pop_front();
    return item;
}

CString CBackup::PopPendingFile()
{
    if (PendingFiles.IsEmpty())
        return CString();
    CString first = PendingFiles.GetAt(0);
    PendingFiles.RemoveAt(0);
    return first;
}

CString CBackup::GetMethodName(int method) const
{
    switch (method == -1 ? BackupMethod : method) {
    case MethodNone:
        return "[None]";
    case MethodCopy:
        return "Create Copy after EOL";
    case MethodMove:
        return "Move after EOL";
    default:
        return CString();
    }
}

CString CBackup::GetLogFileName()
{
    SYSTEMTIME now{};
    GetSystemTime(&now);
    CString name;
    // The year is written less 2000: 7 March 2024 gives "backuplog-240307.txt".
    name.Format("backuplog-%02d%02d%02d.txt", now.wYear - 2000, now.wMonth, now.wDay);
    return name;
}

// The tests run in a fixed order and the first that fails decides the result. An existing target
// is looked for last, so ResultTargetExists also tells the caller that the other tests have
// passed.
int CBackup::CheckTransfer(const CString& folder, const CString& file)
{
    if (folder.IsEmpty() || !IsDirectory(folder))
        return ResultFolderAccess;
    if (file.IsEmpty() || !FileExists(file))
        return ResultFileAccess;
    if (IsSameFolder(GetFolderFromPath(file, true), folder))
        return ResultSameFolder;
    if (IsFolderReadOnly(folder))
        return ResultReadOnly;
    CFileStatus status;
    if (!CFile::GetStatus(file, status))
        return ResultFileAccess;
    // Asks for a tenth more than the file's size: a file of 100 MB needs 110 MB free, and exactly
    // that much is enough.
    if (static_cast<double>(status.m_size) * 1.1 > CSysInfo::GetFreeDiskSpace(folder))
        return ResultDiskFull;
    CString target = folder;
    if (!EndsWithSeparator(target))
        target += '/';
    target += GetFileNameFromPath(file);
    return FileExists(target) ? ResultTargetExists : ResultOk;
}

CString CBackup::GetTransferErrorText(int index)
{
    // The index is log2(code) + 1, so ResultFileAccess, 8, finds its text at 4. Index 0 has no
    // text.
    switch (index) {
    case 1:
        return "No valid Transfer Folder is selected\nUse Session Setup, Storage, Control to browse for one, or "
               "disable the Automatic Transfer Method";
    case 2:
        return "Could not access the selected transfer folder";
    case 3:
        return "Can not perform transfer to the same folder";
    case 4:
        return "Could not access the storage db file";
    case 5:
        return "The selected transfer folder has no write permissions";
    case 6:
        return "There is not enough free disk space on the selected transfer folder drive";
    case 7:
        return "The storage db file already exist in the selected transfer folder";
    default:
        return CString();
    }
}
