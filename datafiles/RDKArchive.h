// Conventions every rdk record class shares: how a record refuses a version
// it does not know, and how a count read from a file is checked before
// anything is sized from it.
#pragma once

#include "platform/mfc/Afx.h"

namespace RDKArchive {

// The archive file's name without its folder ("/" and "\" both split);
// empty for a memory file.
CString FileName(const CArchive& ar);

// Raises the bad-schema archive error (cause 7) whose name is
// "File <name>: <label>", label as the record spells it, e.g. "(Ping)".
[[noreturn]] void ThrowBadVersion(const CArchive& ar, LPCSTR label);
// The bad-format archive error (cause 5) under the same name: a record whose
// version is known but whose content no reader can take.
[[noreturn]] void ThrowBadRecord(const CArchive& ar, LPCSTR label);

// A stored count of elements that take at least nSmallest bytes each must fit
// in what the loading archive still holds; otherwise the end-of-file error
// (cause 3) is raised before the caller allocates anything. The product in
// 128 bits cannot wrap around and costs no division; inline, as a reader
// checks several counts per ping.
inline void CheckCount(const CArchive& ar, ULONGLONG nCount, ULONGLONG nSmallest)
{
    if (static_cast<unsigned __int128>(nCount) * nSmallest > ar.GetBytesLeft())
        ar.ThrowArchive(CArchiveException::endOfFile);
}

// A list length stored as a 32-bit integer: negative is the invalid-argument
// error (as sizing the list would raise), one that cannot fit the end of the
// file.
LONG ReadCount32(CArchive& ar, UINT nSmallest);

// Reads a text; a stored length no memory can hold is the end of the file.
void ReadText(CArchive& ar, CString& s);

// A little-endian integer of up to eight bytes at p, which moves past it;
// for records decoded where they stand in the archive's buffer.
template <typename T>
T LoadLE(const BYTE*& p)
{
    const T v = CArchive::FromLE<T>(p);
    p += sizeof(T);
    return v;
}

} // namespace RDKArchive
