/*
 * Gives archive failures one form: the two record errors share a text with the file's bare name
 * and the record's label, and differ only in the cause code.
 */
#include "datafiles/RDKArchive.h"

#include <string>

namespace RDKArchive {

CString FileName(const CArchive& ar)
{
    CString path = ar.GetArchiveName();
    std::string s(static_cast<LPCSTR>(path));
    size_t cut = s.find_last_of("/\\");
    if (cut != std::string::npos)
        s.erase(0, cut + 1);
    return CString(s.c_str());
}

namespace {

[[noreturn]] void ThrowNamed(const CArchive& ar, LPCSTR label, int cause)
{
    CString name;
    name.Format("File %s: %s", static_cast<LPCSTR>(FileName(ar)), label);
    AfxThrowArchiveException(cause, name);
}

} // namespace

void ThrowBadVersion(const CArchive& ar, LPCSTR label)
{
    ThrowNamed(ar, label, CArchiveException::badSchema);
}

void ThrowBadRecord(const CArchive& ar, LPCSTR label)
{
    ThrowNamed(ar, label, CArchiveException::badIndex);
}

LONG ReadCount32(CArchive& ar, UINT nSmallest)
{
    LONG n;
    ar >> n;
    // The sign is tested before the cast, as -1 turned into an unsigned count would be reported as
    // the end of the file.
    if (n < 0)
        AfxThrowInvalidArgException();
    CheckCount(ar, static_cast<ULONGLONG>(n), nSmallest);
    return n;
}

void ReadText(CArchive& ar, CString& s)
{
    try {
        ar >> s;
    } catch (CMemoryException* e) {
        // MFC exceptions are caught by pointer, so the handler deletes the one it replaces.
        e->Delete();
        ar.ThrowArchive(CArchiveException::endOfFile);
    }
}

} // namespace RDKArchive
