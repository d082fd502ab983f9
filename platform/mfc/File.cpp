/*
 * Gives one file interface two backings: a POSIX descriptor in CFile and a block of memory in
 * CMemFile, with line-wise text on top in CStdioFile. CFile passes calls straight to the system
 * without a buffer of its own, repeats interrupted or partial transfers, and turns errno into file
 * exceptions that carry the stored path. CMemFile keeps a position, a file size and a buffer size,
 * and enlarges its block through GrowFile, which also decides who owns it. A negative m_fd or a
 * null m_lpBuffer marks the state in which nothing is held.
 */
#include "platform/mfc/File.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CMemFile, CFile)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)

namespace {

// Makes the path absolute and folds "." and ".." by text alone, without following links:
// "logs/../a.txt" opened in /tmp becomes "/tmp/a.txt". The stored name therefore stays right if
// the process later changes its directory.
CString FullPath(LPCSTR path)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec)
        return CString(path);
    return CString(p.lexically_normal().string());
}

// Shared by both GetStatus forms, so an open file and a named one are described in the same way.
void FillStatus(const struct stat& st, LPCSTR fullName, CFileStatus& rStatus)
{
    // On POSIX systems st_ctime is the time of the last change to the inode, not the time of
    // creation.
    rStatus.m_ctime = CTime(static_cast<int64_t>(st.st_ctime));
    rStatus.m_mtime = CTime(static_cast<int64_t>(st.st_mtime));
    rStatus.m_atime = CTime(static_cast<int64_t>(st.st_atime));
    rStatus.m_size = static_cast<ULONGLONG>(st.st_size);
    rStatus.m_attribute = 0;
    // Looks at the owner's write bit alone; it does not tell whether this process may write.
    if (!(st.st_mode & S_IWUSR))
        rStatus.m_attribute |= CFile::readOnly;
    if (S_ISDIR(st.st_mode))
        rStatus.m_attribute |= CFile::directory;
    // A name too long for the fixed array is cut, with the last byte kept for the terminator.
    size_t n = std::min(std::strlen(fullName), sizeof(rStatus.m_szFullName) - 1);
    std::memcpy(rStatus.m_szFullName, fullName, n);
    rStatus.m_szFullName[n] = '\0';
}

} // namespace

// ---- CFile ----

CFile::CFile() = default;

// Open reports failure through its result and the error object; this constructor turns that into
// an exception, so a fully constructed object has an open file.
CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags)
{
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile()
{
    // Abort is used rather than Close because Close can throw, and an exception must not leave a
    // destructor.
    if (m_fd >= 0)
        Abort();
}

// Returns FALSE for a failed open and fills pError if one is given. A file already open is dropped
// first, so after a failure the object holds no descriptor, even if it held one before.
BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    if (m_fd >= 0)
        Abort();
    if (!lpszFileName || !*lpszFileName) {
        if (pError) {
            pError->m_cause = CFileException::badPath;
            pError->m_lOsError = ENOENT;
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    // O_CLOEXEC keeps the descriptor from leaking into programs started through exec.
    int flags = O_CLOEXEC;
    // The low two bits hold the access mode; the fourth combination, 3, has no meaning and is
    // refused as EINVAL.
    switch (nOpenFlags & 3) {
    case modeRead: flags |= O_RDONLY; break;
    case modeWrite: flags |= O_WRONLY; break;
    case modeReadWrite: flags |= O_RDWR; break;
    default:
        if (pError) {
            pError->m_cause = CFileException::genericException;
            pError->m_lOsError = EINVAL;
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    // Truncation depends on modeCreate: without it an existing file keeps its contents, and
    // modeCreate with modeNoTruncate creates a missing file but preserves an existing one.
    if (nOpenFlags & modeCreate) {
        flags |= O_CREAT;
        if (!(nOpenFlags & modeNoTruncate))
            flags |= O_TRUNC;
    }
    int fd;
    // A signal can interrupt open before it finishes, which is no real failure, so the call is
    // repeated. The mode 0666 is reduced by the process's umask.
    do
        fd = ::open(lpszFileName, flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Saved at once, since later calls may overwrite errno.
        int err = errno;
        if (pError) {
            pError->m_cause = CFileException::OsErrorToException(err);
            pError->m_lOsError = err;
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    // Checks the descriptor rather than the path, so the answer concerns the very object that was
    // opened.
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        // A folder opens for reading on Linux; as a file it is refused.
        ::close(fd);
        if (pError) {
            // The same cause that OsErrorToException gives for EISDIR, so a folder is reported
            // alike whether open or this check refuses it.
            pError->m_cause = CFileException::accessDenied;
            pError->m_lOsError = EISDIR;
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    m_fd = fd;
    m_strFileName = FullPath(lpszFileName);
    return TRUE;
}

void CFile::ThrowErrno(int err) const
{
    CFileException::ThrowOsError(err, m_strFileName);
}

ULONGLONG CFile::GetPosition() const
{
    // Moving by zero from the current place changes nothing and returns the offset. On a closed
    // file lseek fails with EBADF, which reaches the caller as invalidFile.
    off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    if (pos < 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    int whence = nFrom == begin ? SEEK_SET : nFrom == current ? SEEK_CUR : nFrom == end ? SEEK_END : -1;
    if (whence < 0)
        AfxThrowInvalidArgException();
    off_t pos = ::lseek(m_fd, static_cast<off_t>(lOff), whence);
    if (pos < 0) {
        int err = errno;
        // EINVAL here means the target offset is not valid, for example before the start. The
        // general mapping would make it genericException, so badSeek is chosen directly.
        if (err == EINVAL)
            AfxThrowFileException(CFileException::badSeek, err, m_strFileName);
        ThrowErrno(err);
    }
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(st.st_size);
}

void CFile::SetLength(ULONGLONG dwNewLen)
{
    // off_t is signed, so a larger length would turn negative in the cast below.
    if (dwNewLen > static_cast<ULONGLONG>(INT64_MAX))
        AfxThrowFileException(CFileException::badSeek, EINVAL, m_strFileName);
    int r;
    do
        r = ::ftruncate(m_fd, static_cast<off_t>(dwNewLen));
    while (r != 0 && errno == EINTR);
    if (r != 0)
        ThrowErrno(errno);
}

// Returns fewer bytes than asked for only when read reports the end of the file; partial reads are
// joined by the loop. Callers can therefore take a short count as the end.
UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return 0;
    if (!lpBuf)
        AfxThrowInvalidArgException();
    BYTE* p = static_cast<BYTE*>(lpBuf);
    UINT done = 0;
    while (done < nCount) {
        ssize_t n = ::read(m_fd, p + done, nCount - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno);
        }
        if (n == 0)
            break;
        done += static_cast<UINT>(n);
    }
    return done;
}

// Returns only after all nCount bytes are handed to the system. If it throws, some of them may
// already be in the file.
void CFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    if (!lpBuf)
        AfxThrowInvalidArgException();
    const BYTE* p = static_cast<const BYTE*>(lpBuf);
    UINT done = 0;
    while (done < nCount) {
        ssize_t n = ::write(m_fd, p + done, nCount - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno);
        }
        // No progress without an error would make the loop run forever, so it is reported as a
        // full disk.
        if (n == 0)
            AfxThrowFileException(CFileException::diskFull, ENOSPC, m_strFileName);
        done += static_cast<UINT>(n);
    }
}

void CFile::Flush()
{
    if (m_fd < 0)
        return;
    // EINVAL and EROFS come from descriptors that cannot be synchronised, such as pipes, and are
    // not treated as failures.
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
        ThrowErrno(errno);
}

// Zero tells the caller that there is no buffer to access directly and that Read and Write must be
// used; CMemFile answers differently.
UINT CFile::GetBufferPtr(UINT, UINT, void**, void**)
{
    return 0;
}

void CFile::Close()
{
    if (m_fd < 0)
        return;
    int fd = m_fd;
    // Cleared before close, so that if an error is thrown the object already counts as closed and
    // its destructor will not close the same number again.
    m_fd = -1;
    // The descriptor is gone after close() even when it reports an error.
    if (::close(fd) != 0 && errno != EINTR)
        ThrowErrno(errno);
}

void CFile::Abort()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

CString CFile::GetFileName() const
{
    const std::string& s = m_strFileName.str();
    // Both separators are accepted, so a name set through SetFilePath in Windows form is split
    // correctly too.
    size_t slash = s.find_last_of("/\\");
    return slash == std::string::npos ? m_strFileName : CString(std::string_view(s).substr(slash + 1));
}

CString CFile::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    // A dot in first place does not start an extension: ".profile" stays whole, while "a.tar.gz"
    // becomes "a.tar".
    return dot > 0 ? name.Left(dot) : name;
}

CString CFile::GetFilePath() const
{
    return m_strFileName;
}

// Changes just the stored name, as used in error messages and name queries; the open descriptor
// and the file on disk are not affected.
void CFile::SetFilePath(LPCSTR lpszNewName)
{
    if (!lpszNewName)
        AfxThrowInvalidArgException();
    m_strFileName = lpszNewName;
}

BOOL CFile::GetStatus(CFileStatus& rStatus) const
{
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return FALSE;
    FillStatus(st, m_strFileName, rStatus);
    return TRUE;
}

// Works on a file that is not open and follows symbolic links. On FALSE, rStatus is left as it
// was.
BOOL CFile::GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus)
{
    struct stat st;
    if (!lpszFileName || !*lpszFileName || ::stat(lpszFileName, &st) != 0)
        return FALSE;
    FillStatus(st, FullPath(lpszFileName), rStatus);
    return TRUE;
}

void CFile::SetStatus(LPCSTR lpszFileName, const CFileStatus& status)
{
    struct stat st;
    if (!lpszFileName || ::stat(lpszFileName, &st) != 0)
        CFileException::ThrowOsError(errno, lpszFileName);
    mode_t mode = st.st_mode & 07777;
    // Read-only takes the write bit from owner, group and others, but clearing it gives the bit
    // back to the owner alone: 0666 becomes 0444, and then 0644.
    mode_t wanted = (status.m_attribute & readOnly) ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH))
                                                    : (mode | S_IWUSR);
    if (wanted != mode && ::chmod(lpszFileName, wanted) != 0)
        CFileException::ThrowOsError(errno, lpszFileName);
    // A zero modification time means that both times stay untouched. A zero access time is
    // replaced by the file's present one, because utimensat sets the two together.
    if (status.m_mtime.GetTime() != 0) {
        struct timespec times[2];
        times[0].tv_sec = status.m_atime.GetTime() != 0 ? static_cast<time_t>(status.m_atime.GetTime()) : st.st_atime;
        times[0].tv_nsec = 0;
        times[1].tv_sec = static_cast<time_t>(status.m_mtime.GetTime());
        times[1].tv_nsec = 0;
        if (::utimensat(AT_FDCWD, lpszFileName, times, 0) != 0)
            CFileException::ThrowOsError(errno, lpszFileName);
    }
}

void CFile::Rename(LPCSTR lpszOldName, LPCSTR lpszNewName)
{
    if (!lpszOldName || !lpszNewName)
        AfxThrowInvalidArgException();
    // On POSIX an existing file under the new name is replaced without an error. A failure is
    // reported with the old name.
    if (::rename(lpszOldName, lpszNewName) != 0)
        CFileException::ThrowOsError(errno, lpszOldName);
}

void CFile::Remove(LPCSTR lpszFileName)
{
    if (!lpszFileName)
        AfxThrowInvalidArgException();
    if (::unlink(lpszFileName) != 0)
        CFileException::ThrowOsError(errno, lpszFileName);
}

// ---- CMemFile ----

CMemFile::CMemFile(UINT nGrowBytes) : m_nGrowBytes(nGrowBytes) {}

// The block stays the caller's; Attach sets up the members, and its growth step replaces the zero
// given here.
CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) : m_nGrowBytes(0)
{
    Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile()
{
    // Close is virtual, but a derived part is already gone here: the base's
    // own Close releases an owned block through the hooks still in reach.
    if (m_lpBuffer)
        CMemFile::Close();
}

void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes)
{
    if (!lpBuffer && nBufferSize != 0)
        AfxThrowInvalidArgException();
    if (m_lpBuffer)
        Close();
    // The caller must keep this block alive while it is attached, since m_bAutoDelete FALSE means
    // that Close will not free it.
    m_lpBuffer = lpBuffer;
    m_nBufferSize = nBufferSize;
    m_nGrowBytes = nGrowBytes;
    // Without a growth step the block is taken as existing contents; with one it is empty space to
    // write into. So 100 bytes attached with step 0 read as a file of length 100, and with step 50
    // as one of length 0.
    m_nFileSize = nGrowBytes == 0 ? nBufferSize : 0;
    m_nPosition = 0;
    m_bAutoDelete = FALSE;
}

// Hands the block to the caller without freeing it, even if the file had allocated it itself. An
// owned block came from Alloc or Realloc and has to be released in the matching way.
BYTE* CMemFile::Detach()
{
    BYTE* lpBuffer = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nFileSize = 0;
    m_nBufferSize = 0;
    m_nPosition = 0;
    return lpBuffer;
}

BOOL CMemFile::Open(LPCSTR, UINT, CFileException*)
{
    AfxThrowNotSupportedException();
}

ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom)
{
    LONGLONG base;
    switch (nFrom) {
    case begin: base = 0; break;
    case current: base = static_cast<LONGLONG>(m_nPosition); break;
    case end: base = static_cast<LONGLONG>(m_nFileSize); break;
    default: AfxThrowInvalidArgException();
    }
    LONGLONG pos;
    // The built-in catches overflow of the signed sum. Positions past the end are allowed; Read
    // returns 0 there, and Write fills the gap.
    if (__builtin_add_overflow(base, lOff, &pos) || pos < 0)
        AfxThrowFileException(CFileException::badSeek, -1, m_strFileName);
    m_nPosition = static_cast<SIZE_T>(pos);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG dwNewLen)
{
    // Leaves headroom for GrowFile to round the size up to a whole growth step.
    if (dwNewLen > SIZE_MAX / 2)
        AfxThrowMemoryException();
    SIZE_T n = static_cast<SIZE_T>(dwNewLen);
    if (n > m_nBufferSize)
        GrowFile(n);
    // Clears the added part, since the block may hold leftovers from before a shrink or memory
    // that malloc never set.
    if (n > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, n - m_nFileSize);
    // Shrinking keeps the block at its size but pulls the position back to the new end, unlike the
    // descriptor version, where ftruncate leaves the offset alone.
    if (n < m_nPosition)
        m_nPosition = n;
    m_nFileSize = n;
}

UINT CMemFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0 || m_nPosition >= m_nFileSize)
        return 0;
    if (!lpBuf)
        AfxThrowInvalidArgException();
    SIZE_T n = std::min<SIZE_T>(nCount, m_nFileSize - m_nPosition);
    Memcpy(static_cast<BYTE*>(lpBuf), m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return static_cast<UINT>(n);
}

// Lets a caller read straight from the block without a copy. bufferRead also moves the position
// on, as Read would. The pointers stay usable only until the block is resized or released.
UINT CMemFile::GetBufferPtr(UINT nCommand, UINT nCount, void** ppBufStart, void** ppBufMax)
{
    if (nCommand == bufferCheck)
        return bufferDirect;
    if (nCommand != bufferRead)
        return 0;
    if (!ppBufStart || !ppBufMax)
        AfxThrowInvalidArgException();
    SIZE_T n = m_nPosition < m_nFileSize ? std::min<SIZE_T>(nCount, m_nFileSize - m_nPosition) : 0;
    BYTE* start = n ? m_lpBuffer + m_nPosition : nullptr;
    *ppBufStart = start;
    *ppBufMax = start ? start + n : nullptr;
    m_nPosition += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    if (!lpBuf)
        AfxThrowInvalidArgException();
    // Bounds the position before nCount is added to it.
    if (m_nPosition > SIZE_MAX / 2)
        AfxThrowMemoryException();
    SIZE_T end = m_nPosition + nCount;
    if (end > m_nBufferSize)
        GrowFile(end);
    // A position set beyond the end leaves a gap that reads back as zeros.
    if (m_nPosition > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    Memcpy(m_lpBuffer + m_nPosition, static_cast<const BYTE*>(lpBuf), nCount);
    m_nPosition = end;
    if (m_nPosition > m_nFileSize)
        m_nFileSize = m_nPosition;
}

void CMemFile::Close()
{
    BYTE* lpBuffer = m_lpBuffer;
    BOOL owned = m_bAutoDelete;
    // With the step at zero, a closed file cannot grow again until Attach sets a new one.
    m_nGrowBytes = 0;
    m_nPosition = 0;
    m_nBufferSize = 0;
    m_nFileSize = 0;
    // Members are reset before the block is released, so a second Close finds nothing to free.
    m_lpBuffer = nullptr;
    if (lpBuffer && owned)
        Free(lpBuffer);
}

BYTE* CMemFile::Alloc(SIZE_T nBytes)
{
    // malloc may return null for zero bytes, which GrowFile would take for lack of memory, so at
    // least one byte is requested.
    return static_cast<BYTE*>(std::malloc(nBytes ? nBytes : 1));
}

BYTE* CMemFile::Realloc(BYTE* lpMem, SIZE_T nBytes)
{
    return static_cast<BYTE*>(std::realloc(lpMem, nBytes ? nBytes : 1));
}

BYTE* CMemFile::Memcpy(BYTE* lpMemTarget, const BYTE* lpMemSource, SIZE_T nBytes)
{
    // memmove rather than memcpy, so source and target may overlap.
    if (nBytes)
        std::memmove(lpMemTarget, lpMemSource, nBytes);
    return lpMemTarget;
}

void CMemFile::Free(BYTE* lpMem)
{
    std::free(lpMem);
}

// Enlarges the block in whole growth steps and leaves file size and position to the caller. A file
// with step zero has a fixed capacity and throws a memory exception instead.
void CMemFile::GrowFile(SIZE_T dwNewLen)
{
    if (dwNewLen <= m_nBufferSize)
        return;
    if (m_nGrowBytes == 0)
        AfxThrowMemoryException();
    // Rounds up: a 100-byte block with step 50 that must hold 120 bytes gives (20 + 49) / 50 = 1
    // step, so newSize is 150.
    SIZE_T steps = (dwNewLen - m_nBufferSize + m_nGrowBytes - 1) / m_nGrowBytes;
    SIZE_T newSize = m_nBufferSize + steps * m_nGrowBytes;
    BYTE* lpNew;
    if (!m_lpBuffer) {
        lpNew = Alloc(newSize);
    } else if (m_bAutoDelete) {
        lpNew = Realloc(m_lpBuffer, newSize);
    } else {
        // The caller's block is not ours to resize: move to a block of our own.
        lpNew = Alloc(newSize);
        if (lpNew)
            Memcpy(lpNew, m_lpBuffer, m_nFileSize);
    }
    // Members are still unchanged here, and a failed realloc leaves the old block valid, so the
    // file remains usable after the exception.
    if (!lpNew)
        AfxThrowMemoryException();
    m_lpBuffer = lpNew;
    m_nBufferSize = newSize;
    // From here on the block is the file's own. A caller's earlier block no longer receives writes
    // and is still the caller's to free.
    m_bAutoDelete = TRUE;
}

// ---- CStdioFile ----

void CStdioFile::WriteString(LPCSTR lpsz)
{
    if (!lpsz)
        AfxThrowInvalidArgException();
    // Neither a line end nor the terminator is written; a caller that wants a new line puts it in
    // the text.
    Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
}

// Reads blocks of up to 512 bytes until a line end turns up, then seeks back over the surplus, so
// the file must be seekable. An empty line returns TRUE with an empty string; FALSE means that
// nothing was left to read.
BOOL CStdioFile::ReadString(CString& rString)
{
    rString.Empty();
    std::string line;
    char chunk[512];
    bool any = false;
    for (;;) {
        UINT n = Read(chunk, sizeof chunk);
        if (n == 0)
            break;
        any = true;
        const char* nl = static_cast<const char*>(std::memchr(chunk, '\n', n));
        if (nl) {
            // For a block "ab\r\ncd", n is 6 and used is 3, so surplus is 2: the position goes
            // back to "c", and once the "\r" is removed the line is "ab".
            size_t used = static_cast<size_t>(nl - chunk);
            line.append(chunk, used);
            // Give back what was read past the line end.
            LONGLONG surplus = static_cast<LONGLONG>(n - used - 1);
            if (surplus)
                Seek(-surplus, current);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            rString = line;
            return TRUE;
        }
        line.append(chunk, n);
    }
    // The last line may lack a line end; it still counts as a line, and a trailing "\r" is kept in
    // that case.
    rString = line;
    return any ? TRUE : FALSE;
}
