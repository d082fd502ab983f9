#include "platform/mfc/Collections.h"

#include "platform/mfc/Archive.h"

IMPLEMENT_SERIAL(CStringArray, CObject, 0)

void CStringArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(m_data.size()));
        for (const CString& s : m_data)
            ar << s;
        return;
    }
    DWORD_PTR n = ar.ReadCount();
    // Strings are added as they arrive, so a count that promises more than
    // the archive holds ends in endOfFile, not in a huge allocation.
    std::vector<CString> loaded;
    for (DWORD_PTR i = 0; i < n; ++i) {
        CString s;
        ar >> s;
        loaded.push_back(std::move(s));
    }
    m_data.swap(loaded);
}
