/*
 * Turns failures into heap-allocated exceptions and into text for a person to read. The AfxThrow
 * functions create the object and throw its address; the catcher can ask it for its message or let
 * ReportError print it, and then calls Delete(). An errno value comes in through ThrowOsError,
 * which first picks the matching cause. The file and archive classes choose a pattern by cause and
 * fill in the name, and their messages, like the fixed ones, leave through CopyMessage.
 */
#include "platform/mfc/Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

// The second argument is the direct base class and must agree with the class declaration, since
// run-time type checks follow this chain upwards.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace {

// Shared last step of the derived GetErrorMessage methods. With nMaxError 5, "Out of memory."
// gives n = min(14, 4) = 4, so the caller receives "Out " and a terminator in exactly five bytes.
BOOL CopyMessage(const CString& text, LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext)
{
    // Cleared before the buffer is checked, so the caller gets a defined help context even when
    // the result is FALSE.
    if (pnHelpContext)
        *pnHelpContext = 0;
    // A zero size has to be refused here, because nMaxError - 1 is unsigned and would wrap to a
    // huge length.
    if (!lpszError || nMaxError == 0)
        return FALSE;
    size_t n = std::min<size_t>(static_cast<size_t>(text.GetLength()), nMaxError - 1);
    std::memcpy(lpszError, text.GetString(), n);
    lpszError[n] = '\0';
    return TRUE;
}

// "%1" in a message stands for the file name.
CString WithFileName(LPCSTR pattern, const CString& fileName)
{
    CString text(pattern);
    // Patterns without "%1", such as the one for none, pass through unchanged.
    text.Replace("%1", fileName.IsEmpty() ? "an unnamed file" : fileName.GetString());
    return text;
}

} // namespace

// May destroy the object it is called on, so the catcher must not touch the exception afterwards,
// not even to read its cause.
void CException::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

// The base class has no text of its own: it leaves an empty string and returns FALSE, which makes
// ReportError use its general sentence.
BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (lpszError && nMaxError > 0)
        lpszError[0] = '\0';
    return FALSE;
}

int CException::ReportError(UINT, UINT) const
{
    char text[512];
    // The call is virtual, so the text comes from the class that was really thrown. Messages
    // longer than 511 characters are cut by CopyMessage.
    if (!GetErrorMessage(text, sizeof text))
        std::strcpy(text, "An unexpected error occurred.");
    std::fprintf(stderr, "%s\n", text);
    return 1; // IDOK
}

BOOL CMemoryException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    return CopyMessage("Out of memory.", lpszError, nMaxError, pnHelpContext);
}

BOOL CNotSupportedException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    return CopyMessage("The operation is not supported.", lpszError, nMaxError, pnHelpContext);
}

BOOL CInvalidArgException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    return CopyMessage("An invalid argument was encountered.", lpszError, nMaxError, pnHelpContext);
}

CFileException::CFileException(int cause, LONG lOsError, LPCSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName)
{
}

// Several errno values share one cause, so the raw number is kept in m_lOsError for callers that
// need the difference. For example, EROFS and EISDIR both become accessDenied, while a number not
// listed, such as EINVAL, becomes genericException.
int CFileException::OsErrorToException(LONG lOsError)
{
    switch (lOsError) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return accessDenied;
    case EBADF: return invalidFile;
    case ESPIPE: return badSeek;
    case EIO: return hardIO;
    case EBUSY:
    case ETXTBSY: return sharingViolation;
    // On Linux EAGAIN has the same value, so adding it as a further case would not compile.
    case EWOULDBLOCK: return lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    default: return genericException;
    }
}

void CFileException::ThrowOsError(LONG lOsError, LPCSTR lpszFileName)
{
    AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

BOOL CFileException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    LPCSTR pattern;
    switch (m_cause) {
    case none: pattern = "No error occurred."; break;
    case fileNotFound: pattern = "%1 was not found."; break;
    case badPath: pattern = "%1 contains an invalid path."; break;
    case tooManyOpenFiles: pattern = "%1 could not be opened because there are too many open files."; break;
    case accessDenied: pattern = "Access to %1 was denied."; break;
    case invalidFile: pattern = "An invalid file handle was associated with %1."; break;
    case removeCurrentDir: pattern = "%1 could not be removed because it is the current directory."; break;
    case directoryFull: pattern = "%1 could not be created because the directory is full."; break;
    case badSeek: pattern = "Seek failed on %1."; break;
    case hardIO: pattern = "A hardware I/O error was reported while accessing %1."; break;
    case sharingViolation: pattern = "A sharing violation occurred while accessing %1."; break;
    case lockViolation: pattern = "A locking violation occurred while accessing %1."; break;
    case diskFull: pattern = "The disk is full while accessing %1."; break;
    case endOfFile: pattern = "An attempt was made to access %1 past its end."; break;
    // Covers genericException as well as causes outside the enum, so pattern is set on every path.
    default: pattern = "An unexpected error occurred while accessing %1."; break;
    }
    return CopyMessage(WithFileName(pattern, m_strFileName), lpszError, nMaxError, pnHelpContext);
}

CArchiveException::CArchiveException(int cause, LPCSTR lpszArchiveName)
    : m_cause(cause), m_strFileName(lpszArchiveName)
{
}

// Works like the file version, but has its own table because the same number means different
// things in the two enums: 3 is endOfFile here and badPath there.
BOOL CArchiveException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    LPCSTR pattern;
    switch (m_cause) {
    case none: pattern = "No error occurred."; break;
    case readOnly: pattern = "Tried to write to %1 while it was being read."; break;
    case endOfFile: pattern = "Unexpected end of file while reading %1."; break;
    case writeOnly: pattern = "Tried to read from %1 while it was being written."; break;
    case badIndex: pattern = "%1 has a bad format."; break;
    case badClass: pattern = "Unexpected object found while reading %1."; break;
    case badSchema: pattern = "Incompatible version found while reading %1."; break;
    default: pattern = "Unexpected error while accessing %1."; break;
    }
    return CopyMessage(WithFileName(pattern, m_strFileName), lpszError, nMaxError, pnHelpContext);
}

// Like the other AfxThrow functions, this creates the object with new and leaves m_bAutoDelete at
// TRUE, so the catcher's Delete() frees it.
void AfxThrowMemoryException()
{
    throw new CMemoryException;
}

void AfxThrowNotSupportedException()
{
    throw new CNotSupportedException;
}

void AfxThrowInvalidArgException()
{
    throw new CInvalidArgException;
}

void AfxThrowFileException(int cause, LONG lOsError, LPCSTR lpszFileName)
{
    throw new CFileException(cause, lOsError, lpszFileName);
}

void AfxThrowArchiveException(int cause, LPCSTR lpszArchiveName)
{
    throw new CArchiveException(cause, lpszArchiveName);
}
