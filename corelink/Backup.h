// CBackup: the automatic data transfer of a survey session: whether recorded
// files are copied or moved to transfer folders after the end of a line,
// whether the user is asked and told, which kinds of data take part, one
// transfer folder per kind, the queue of files waiting for transfer and the
// check whether one file can be transferred.
//
// It is a member of CAutoSurvey, travels inside its archive form and keeps
// its own registry key ("Backup") beside the "AutoSurvey" key.
#pragma once

#include "platform/mfc/Collections.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#include <cstdint>
#include <deque>
#include <map>

class CArchive;
class CHVLRegistry;

// A file waiting for transfer and its kind of data (1 to 5).
struct sTransferItem {
    CString Path;
    int Kind = 0;
};

class CBackup : public CObject {
    DECLARE_SERIAL(CBackup)
public:
    // Transfer methods.
    enum { MethodNone = 0, MethodCopy = 1, MethodMove = 2 };
    // Kinds of data; kind k takes part when bit 1 << (k - 1) of BackupFlag is set.
    enum {
        KindDatabase = 1,
        KindDtm = 2,
        KindResult = 3,
        KindGenericLog = 4,
        KindXtf = 5,
    };
    // Results of CheckTransfer; 0 and ResultTargetExists allow the transfer.
    enum {
        ResultOk = 0,
        ResultNoFolder = 1,
        ResultFolderAccess = 2,
        ResultSameFolder = 4,
        ResultFileAccess = 8,
        ResultReadOnly = 16,
        ResultDiskFull = 32,
        ResultTargetExists = 64,
    };

    CBackup();
    ~CBackup() override;
    // Empties the queue, the folder map and the pending files as well.
    void SetDefaults();

    // A copy is made as by assignment.
    CBackup(const CBackup& other);
    CBackup& operator=(const CBackup& other);

    // Writes version 3; reads versions 1 to 3. Another version raises
    // CArchiveException badSchema with "File <name>: (CBackup class)". The
    // queue and the pending files are never stored.
    void Serialize(CArchive& ar) override;
    // Returns 1.
    int ReadRegistry(const CHVLRegistry& parent);
    void WriteRegistry(const CHVLRegistry& parent);

    // Empty text when the kind has no folder.
    CString GetFolder(int kind) const;
    void SetFolder(int kind, const CString& folder);

    // The front of the queue, removed; an empty queue gives an empty path and kind 0.
    sTransferItem PopTransferItem();
    // The first pending file, removed; empty text when there is none.
    CString PopPendingFile();

    // -1: the own BackupMethod. Empty text outside 0..2.
    CString GetMethodName(int method = -1) const;
    // "backuplog-YYMMDD.txt" of today's UTC date.
    static CString GetLogFileName();
    // One of the Result codes.
    static int CheckTransfer(const CString& folder, const CString& file);
    // Index 0..7 as a result code maps to log2(code) + 1; empty above 7.
    static CString GetTransferErrorText(int index);

    // Carries out the queued transfers into the kinds' folders and logs every
    // step in the day's log file in logFolder (BackupTransfer.cpp). With
    // BackupVerbose errors are shown and an existing target is asked about.
    void RunTransfer(const CString& logFolder);
    // The owner of the run's message boxes: the calling thread's main window;
    // none while the platform has no such window.
    static HWND GetOwnerWindow();
    // Set until the first run of the process that opens its log has written
    // the separator line.
    static bool LogSeparatorPending;

    int Version;
    int BackupMethod;
    int BackupVerbose;
    uint32_t BackupFlag;
    std::deque<sTransferItem> TransferQueue;
    std::map<int, CString> FolderMap;
    int BackupType; // legacy single kind: 8 generic log, else storage database
    CString BackupFolder; // legacy single transfer folder
    CStringArray PendingFiles;
};
