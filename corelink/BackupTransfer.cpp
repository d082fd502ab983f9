// The automatic data transfer run: each queued file copied or moved into its
// kind's transfer folder, an existing target overwritten, kept under an
// "(old n)" name or left, and every step logged with one time stamp per run
// in the day's log file (text mode: lines end with LF).
#include "corelink/Backup.h"

#include "foundation/DateTimeText.h"
#include "foundation/TimeUtils.h"
#include "infrastructure/FileUtils.h"
#include "platform/mfc/File.h"
#include "platform/mfc/MessageBox.h"
#include "platform/win32/Error.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Time.h"

#include <memory>

// Shared by the whole process: later runs append to the log without another separator line.
bool CBackup::LogSeparatorPending = true;

namespace {

const char* const kCaption = "Backup - Automatic Data Transfer";

// The system's text for the error with its own line end, as the log lines
// carry it (LF: the log is a text-mode file).
CString ErrorText(DWORD error)
{
    // The added line end completes the log line, since the failure messages place this text last.
    return GetSystemErrorText(error, true) + "\n";
}

// The log of one run. If the folder is missing, or opening or writing fails, m_file ends up null
// and later writes do nothing, so the transfer never depends on the log.
class TransferLog
{
public:
    TransferLog(const CString& folder, const SYSTEMTIME& now, const CString& stamp) : m_stamp(stamp)
    {
        if (!IsDirectory(folder))
            return;
        CString name;
        // Built from the run's own time, so the date in the name and the time stamp agree even
        // when the run passes midnight.
        name.Format("backuplog-%02d%02d%02d.txt", now.wYear - 2000, now.wMonth, now.wDay);
        CString path = folder;
        if (path.IsEmpty() || (path[path.GetLength() - 1] != '\\' && path[path.GetLength() - 1] != '/'))
            path += "/";
        path += name;
        UINT flags = CFile::modeWrite | CFile::shareDenyWrite | CFile::typeText;
        // modeCreate would empty an existing file, so it is set only when there is none; otherwise
        // the day's log is continued.
        if (!FileExists(path))
            flags |= CFile::modeCreate;
        auto file = std::make_unique<CStdioFile>();
        if (!file->Open(path, flags))
            return;
        // Handed over only after Open has succeeded; IsOpen relies on this.
        m_file = std::move(file);
        try {
            // SeekToEnd returns the file's length, so only a new or empty log gets the heading. It
            // also places the writes that follow behind the existing lines.
            if (m_file->SeekToEnd() == 0)
                m_file->WriteString(
                    "This backup log file tracks the results of all automatic data transfers. Time in UTC.\n");
            if (CBackup::LogSeparatorPending) {
                m_file->WriteString(
                    "-------------------------------------------------------------------------------------\n");
                // Cleared after the write: if that throws, the separator is still due at the next
                // run.
                CBackup::LogSeparatorPending = false;
            }
        } catch (...) {
            Close();
        }
    }
    ~TransferLog() { Close(); }

    bool IsOpen() const { return m_file != nullptr; }
    // The text as it stands.
    void Raw(const CString& text) { Write(text); }
    // The time stamp, then the message.
    void Line(const CString& message) { Write(m_stamp + message); }

private:
    void Write(const CString& text)
    {
        if (!m_file)
            return;
        try {
            m_file->WriteString(text);
        } catch (...) {
            Close(); // a log that cannot be written is left; the run goes on
        }
    }
    void Close()
    {
        if (!m_file)
            return;
        // Called from the destructor and from catch blocks, so no exception may leave here. The
        // reset afterwards makes a second call harmless.
        try {
            m_file->Close();
        } catch (...) {
        }
        m_file.reset();
    }

    CString m_stamp;
    std::unique_ptr<CStdioFile> m_file;
};

// Turns a CheckTransfer code into the index of its text, for instance 16 into 5. Other codes give
// 0, for which GetTransferErrorText returns empty text.
int ErrorIndex(int code)
{
    switch (code) {
    case 2: return 2;
    case 4: return 3;
    case 8: return 4;
    case 16: return 5;
    case 32: return 6;
    default: return 0;
    }
}

} // namespace

HWND CBackup::GetOwnerWindow()
{
    // With a null owner the message boxes belong to no window.
    return nullptr;
}

void CBackup::RunTransfer(const CString& logFolder)
{
    // Leaves before the log is opened, so a call with nothing to do creates no log file.
    if (BackupMethod == MethodNone || TransferQueue.empty())
        return;
    SYSTEMTIME now{};
    GetSystemTime(&now);
    const CString stamp = FormatDateTimeText(&now, true);
    TransferLog log(logFolder, now, stamp);
    const HWND owner = GetOwnerWindow();
    const char* const method = BackupMethod == MethodMove ? "Moved" : "Copied";
    // A failed file call: its text with the system's error text, logged and,
    // when verbose, shown.
    auto reportFailure = [&](const char* format, const CString& fileName, UINT icon) {
        // Must run directly after the failed call, since another system call in between could
        // replace the value of GetLastError. The format takes the file name first and the system's
        // text second.
        CString failed;
        failed.Format(format, (LPCSTR)fileName, (LPCSTR)ErrorText(GetLastError()));
        log.Line(failed);
        if (BackupVerbose)
            MessageBoxA(owner, failed, kCaption, MB_OK | icon);
    };

    // An empty path ends the run. PopTransferItem returns one for an empty queue, and a queued
    // item without a path stops the loop in the same way.
    for (sTransferItem item = PopTransferItem(); !item.Path.IsEmpty(); item = PopTransferItem()) {
        if (item.Kind == 0)
            break; // the rest stays queued
        // As unsigned, a negative kind becomes a large number and is caught by the test against 5,
        // before it could be used as a shift count.
        const unsigned kind = static_cast<unsigned>(item.Kind);
        // Kind 3 is tested with 1 << 2 = 4. An item whose kind does not take part has already left
        // the queue and is dropped without a log line.
        if (kind > 5 || (BackupFlag & (1u << (kind - 1))) == 0)
            continue;
        const CString folder = GetFolder(item.Kind);
        const CString extension = GetFileExtension(item.Path);
        const CString fileName = GetFileNameFromPath(item.Path);
        const bool endsWithSeparator =
            !folder.IsEmpty() && (folder[folder.GetLength() - 1] == '\\' || folder[folder.GetLength() - 1] == '/');
        const CString separator = endsWithSeparator ? "" : "/";
        const CString target = folder + separator + fileName;
        const CString sourceFolder = GetFolderFromPath(item.Path, true);
        // Holds unless one of the steps below sets it to FAILED.
        CString status = "Successful";

        const int code = CheckTransfer(folder, item.Path);
        bool transfer = true;
        if (code != ResultOk && code != ResultTargetExists) {
            CString message;
            message.Format(" BACKUP ERROR: %s\n", (LPCSTR)GetTransferErrorText(ErrorIndex(code)));
            log.Line(message);
            if (BackupVerbose)
                MessageBoxA(owner, message, kCaption, MB_OK | MB_ICONERROR);
            status = "FAILED";
            // The item still runs on to the result line at the end, so a refused transfer is
            // logged there as FAILED.
            transfer = false;
        }

        bool rename = false;
        if (transfer && code == ResultTargetExists) {
            if (BackupVerbose) {
                CString question;
                question.Format("The file \"%s\" already exist in the selected transfer folder\n\nSelect Yes to "
                                "overwrite the file\nSelect No to rename the existing file to (old) prior "
                                "copying\nSelect Cancel to skip backing up this file\n",
                                (LPCSTR)fileName);
                // Logged before the box opens, so the user's answer follows its question in the
                // log.
                log.Raw(question);
                const int answer =
                    MessageBoxA(owner, question, kCaption, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
                CString line;
                if (answer == IDCANCEL) {
                    line.Format(" User selected Cancel: File \"%s\" was not backed up\n", (LPCSTR)fileName);
                    log.Line(line);
                    // Skips the result line as well; the line above is the last entry for this
                    // file.
                    continue;
                }
                if (answer == IDNO) {
                    rename = true;
                } else if (answer == IDYES) {
                    line.Format(" User selected Yes: File \"%s\" has been overwritten\n", (LPCSTR)fileName);
                    log.Line(line);
                }
            } else {
                // With nobody to ask, the existing file is kept under another name rather than
                // overwritten.
                rename = true;
            }
        }

        if (transfer && rename) {
            const CString base = RemoveFileExtension(fileName);
            CString renamed;
            // Takes the lowest free number: if the (old1) name exists already, n = 2 is tried and
            // the file becomes (old2).
            for (int n = 1;; ++n) {
                renamed.Format("%s%s%s (old%d).%s", (LPCSTR)folder, (LPCSTR)separator, (LPCSTR)base, n,
                               (LPCSTR)extension);
                if (!FileExists(renamed))
                    break;
            }
            CString line;
            line.Format(BackupVerbose ? " User selected No: Original File \"%s\" has been renamed to \"%s\" in "
                                        "folder \"%s\"\n"
                                      : " Original File \"%s\" has been renamed to \"%s\" in folder \"%s\"\n",
                        (LPCSTR)fileName, (LPCSTR)GetFileNameFromPath(renamed),
                        (LPCSTR)GetFolderFromPath(renamed, true));
            log.Line(line); // before the rename; a failure follows on the next line
            // Moves the existing file out of the way, so that the copy below finds the target name
            // free.
            if (!MoveFileA(target, renamed)) {
                reportFailure(" Renaming the existing file %s failed\n %s", fileName, MB_ICONERROR);
                line.Format(" File \"%s\" was not backed up\n", (LPCSTR)fileName);
                log.Line(line);
                // Without the rename the copy would overwrite the file that was to be kept, so
                // this item is given up.
                continue;
            }
        }

        if (transfer) {
            // FALSE lets the copy replace an existing target, which is what the answer Yes relies
            // on.
            if (!CopyFileA(item.Path, target, FALSE)) {
                reportFailure(" Automatic transfer of %s failed\n %s", fileName, MB_ICONERROR);
                status = "FAILED";
            } else if (BackupMethod == MethodMove) {
                CFileStatus source;
                CFileStatus copy;
                // A move is a copy followed by deleting the source, and the source is deleted only
                // when both sizes can be read and are equal. The contents are not compared.
                if (CFile::GetStatus(item.Path, source) && CFile::GetStatus(target, copy) &&
                    source.m_size == copy.m_size) {
                    // If deleting fails, the file exists in both places. The copy is good, hence
                    // only a warning icon, but the move counts as FAILED.
                    if (!DeleteFileA(item.Path)) {
                        reportFailure(" Deleting %s failed\n %s", fileName, MB_ICONWARNING);
                        status = "FAILED";
                    }
                } else {
                    // The copy is not the source: the source stays, and the
                    // move did not happen.
                    status = "FAILED";
                }
            }
        }

        CString result;
        // Carries the stamp in its own format, so it goes through Raw; Line would add the stamp a
        // second time.
        result.Format("%s %s transfer: %s from \"%s\" to \"%s\" file \"%s\"\n", (LPCSTR)stamp, (LPCSTR)status, method,
                      (LPCSTR)sourceFolder, (LPCSTR)folder, (LPCSTR)fileName);
        log.Raw(result);
    }
}
