#include "platform/mfc/ByteArray.h"

#include "platform/mfc/Archive.h"

#include <algorithm>

IMPLEMENT_SERIAL(CByteArray, CObject, 0)

void CByteArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(m_data.size()));
        if (!m_data.empty())
            ar.Write(m_data.data(), static_cast<UINT>(m_data.size()));
        return;
    }
    DWORD_PTR n = ar.ReadCount();
    // Read in bounded pieces, so a count that promises more than the archive
    // holds ends in endOfFile, not in a huge allocation up front.
    std::vector<BYTE> loaded;
    BYTE chunk[4096];
    while (loaded.size() < n) {
        UINT want = static_cast<UINT>(std::min<DWORD_PTR>(sizeof(chunk), n - loaded.size()));
        UINT got = ar.Read(chunk, want);
        if (got != want)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        loaded.insert(loaded.end(), chunk, chunk + got);
    }
    m_data.swap(loaded);
}
