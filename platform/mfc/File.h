// CFile over a POSIX file descriptor, and CMemFile, a file in a memory block.
// Every failure of the operating system raises CFileException with the cause
// that fits the errno value, the errno value itself and the file's path.
#pragma once

#include "platform/mfc/Exceptions.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/mfc/Time.h"

// What GetStatus reports of a file. m_attribute holds CFile::Attribute flags:
// readOnly when the owner may not write, directory for a folder.
struct CFileStatus {
    CTime m_ctime; // status change
    CTime m_mtime; // last modification
    CTime m_atime; // last access
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0;
    char m_szFullName[MAX_PATH] = {};
};

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        // Share modes are accepted for the callers' sake; other openers are
        // not locked out (files on Linux have no mandatory sharing).
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum Attribute : BYTE {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };
    // Direct access to a file's own bytes (GetBufferPtr).
    enum BufferCommand { bufferRead = 0, bufferWrite = 1, bufferCommit = 2, bufferCheck = 3 };
    enum BufferFlags { bufferDirect = 1, bufferBlocking = 2 };

    CFile();
    // Opens the file or raises CFileException.
    CFile(LPCSTR lpszFileName, UINT nOpenFlags);
    // Closes an open file; errors of that close are dropped.
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // FALSE on failure, with *pError (when given) set to the cause, errno and path.
    // modeCreate truncates an existing file unless modeNoTruncate is added.
    virtual BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);

    virtual ULONGLONG GetPosition() const;
    // The new position; a position before the start raises badSeek.
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG dwNewLen);

    // Reads up to nCount bytes; fewer only at the end of the file.
    virtual UINT Read(void* lpBuf, UINT nCount);
    // Writes all nCount bytes or raises CFileException.
    virtual void Write(const void* lpBuf, UINT nCount);
    // Hands written data to the storage device.
    virtual void Flush();
    // bufferCheck: the BufferFlags the file offers (0 here: a file on disk
    // is read through Read). bufferRead: points *ppBufStart and *ppBufMax at
    // up to nCount of the file's own bytes from its position, moves the
    // position past them and gives their number. Other commands give 0.
    virtual UINT GetBufferPtr(UINT nCommand, UINT nCount = 0, void** ppBufStart = nullptr,
                              void** ppBufMax = nullptr);
    // Closes the file; a failure raises CFileException (the file is closed anyway).
    virtual void Close();
    // Closes the file without raising anything.
    virtual void Abort();

    virtual CString GetFileName() const;  // last component of the path
    virtual CString GetFileTitle() const; // the name without its extension
    virtual CString GetFilePath() const;  // the full path
    virtual void SetFilePath(LPCSTR lpszNewName);

    BOOL IsOpen() const { return m_fd >= 0; }

    BOOL GetStatus(CFileStatus& rStatus) const;
    static BOOL GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus);
    // Applies the read-only attribute and, when set, the modification time.
    static void SetStatus(LPCSTR lpszFileName, const CFileStatus& status);
    static void Rename(LPCSTR lpszOldName, LPCSTR lpszNewName);
    static void Remove(LPCSTR lpszFileName);

protected:
    [[noreturn]] void ThrowErrno(int err) const;

    int m_fd = -1;
    CString m_strFileName;
};

// A file whose bytes live in one memory block. Growing asks GrowFile for room,
// which takes the block size up in steps of m_nGrowBytes through the
// overridable Alloc/Realloc/Memcpy; no room (grow step 0, or a null from
// Alloc/Realloc) raises CMemoryException with the bytes written so far kept.
//
// Ownership: a file made with CMemFile(nGrowBytes) owns its block
// (m_bAutoDelete) and releases it through Free when closed. A caller's block
// (the buffer constructor or Attach) stays the caller's: it is never passed to
// Realloc or Free; when such a file has to grow, its content moves to a new
// block of the file's own and the caller's block is left as it was. A derived
// class that manages its storage through the hooks sets m_bAutoDelete itself,
// and closes the file in its own destructor: the base destructor can only
// reach the base's Free.
class CMemFile : public CFile {
    DECLARE_DYNAMIC(CMemFile)
public:
    explicit CMemFile(UINT nGrowBytes = 1024);
    // With nGrowBytes 0 the content is the nBufferSize bytes of the block and
    // the file cannot grow; otherwise the file starts empty in the block.
    CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    ~CMemFile() override;

    void Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    // Gives the block back and leaves the file empty, without a block.
    BYTE* Detach();

    // Memory files are not opened by name.
    BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;

    ULONGLONG GetPosition() const override { return m_nPosition; }
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetLength() const override { return m_nFileSize; }
    void SetLength(ULONGLONG dwNewLen) override;
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    void Flush() override {}
    // Offers bufferDirect and serves bufferRead straight from the block (the
    // Memcpy hook is not involved). The bytes handed out stay valid until
    // the file is written, resized or closed.
    UINT GetBufferPtr(UINT nCommand, UINT nCount = 0, void** ppBufStart = nullptr,
                      void** ppBufMax = nullptr) override;
    void Close() override;
    void Abort() override { Close(); }

    SIZE_T GetBufferSize() const { return m_nBufferSize; }

protected:
    virtual BYTE* Alloc(SIZE_T nBytes);
    virtual BYTE* Realloc(BYTE* lpMem, SIZE_T nBytes);
    virtual BYTE* Memcpy(BYTE* lpMemTarget, const BYTE* lpMemSource, SIZE_T nBytes);
    virtual void Free(BYTE* lpMem);
    // Makes the block hold at least dwNewLen bytes.
    virtual void GrowFile(SIZE_T dwNewLen);

    UINT m_nGrowBytes;
    SIZE_T m_nPosition = 0;
    SIZE_T m_nBufferSize = 0;
    SIZE_T m_nFileSize = 0;
    BYTE* m_lpBuffer = nullptr;
    BOOL m_bAutoDelete = TRUE;
};

// A text file read and written by lines. Lines end with LF when written;
// reading takes LF or CR LF as the end of a line.
class CStdioFile : public CFile {
    DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile() = default;
    CStdioFile(LPCSTR lpszFileName, UINT nOpenFlags) : CFile(lpszFileName, nOpenFlags) {}

    // The characters of the text as they stand ("\n" included where given).
    virtual void WriteString(LPCSTR lpsz);
    // The next line without its line end; FALSE at the end of the file.
    virtual BOOL ReadString(CString& rString);
};
