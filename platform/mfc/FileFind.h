// CFileFind: the file search of a folder by a name with the wildcards "*"
// and "?" in its last component, matched without regard to case ("*.*"
// matches every name, "." and ".." included).
//
// The entries come in the order of their folded names, so that walks come
// out the same on every machine. A symbolic link is reported as a link
// (FILE_ATTRIBUTE_REPARSE_POINT, plus the directory attribute when it points
// to a folder), so that walks can tell it apart and need not follow it.
//
// As in MFC: FindFile says whether anything matches; each FindNextFile then
// steps to the next match and says whether more follow.
#pragma once

#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/mfc/Time.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Types.h"

#include <vector>

class CFileFind : public CObject
{
public:
    CFileFind() = default;
    ~CFileFind() override = default;

    // Searches for name (a path whose last component may hold wildcards);
    // null searches "*.*" in the current folder. TRUE when an entry matches.
    virtual BOOL FindFile(LPCSTR name = nullptr, DWORD unused = 0);
    // Steps to the next match; FALSE when it was the last one (the entry is
    // still valid then) or there was none.
    virtual BOOL FindNextFile();
    void Close();

    CString GetFileName() const;
    CString GetFilePath() const;
    // The name without its extension.
    CString GetFileTitle() const;
    // The folder searched, with its trailing separator ("" for the current one).
    CString GetRoot() const { return m_root; }
    ULONGLONG GetLength() const;
    BOOL GetLastWriteTime(FILETIME& time) const;
    BOOL GetLastWriteTime(CTime& time) const;
    BOOL GetLastAccessTime(CTime& time) const;
    BOOL GetCreationTime(CTime& time) const;
    DWORD GetAttributes() const;

    BOOL IsDots() const;
    BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
    BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
    BOOL IsLink() const { return MatchesMask(FILE_ATTRIBUTE_REPARSE_POINT); }
    BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
    BOOL IsSystem() const { return MatchesMask(FILE_ATTRIBUTE_SYSTEM); }
    BOOL IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }
    BOOL IsNormal() const { return MatchesMask(FILE_ATTRIBUTE_NORMAL); }
    BOOL MatchesMask(DWORD mask) const;

    struct Entry
    {
        CString name;
        DWORD attributes = 0;
        ULONGLONG length = 0;
        int64_t writeTime = 0; // nanoseconds since 1970
        int64_t accessTime = 0;
        int64_t changeTime = 0;
    };

private:
    const Entry* Current() const;

    CString m_root;
    std::vector<Entry> m_entries;
    size_t m_next = 0;    // the entry FindNextFile steps to
    bool m_found = false; // FindNextFile has stepped onto an entry
};
