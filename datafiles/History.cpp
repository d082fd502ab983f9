/*
 * Keeps a list of processing steps, each with a kind, a start and end time and two texts, and
 * stores it entry by entry. The history owns its entries through raw pointers, so copying
 * duplicates them and RemoveAll deletes them. Each entry carries its own version in the archive,
 * so one list can hold entries of both layouts.
 */
#include "datafiles/History.h"

#include "corelink/mfc_archive_wrapper.h"
#include "datafiles/RDKArchive.h"

#include <memory>

IMPLEMENT_SERIAL(CHistoryItem, CObject, 2)
IMPLEMENT_SERIAL(CHistory, CObject, 1)

CHistoryItem::CHistoryItem()
{
    Reset();
}

CHistoryItem::CHistoryItem(const CHistoryItem& other) : CObject()
{
    *this = other;
}

CHistoryItem& CHistoryItem::operator=(const CHistoryItem& other)
{
    if (this == &other)
        return *this;
    m_nVersion = other.m_nVersion;
    m_nKind = other.m_nKind;
    m_Start = other.m_Start;
    m_End = other.m_End;
    m_strText = other.m_strText;
    m_strRemark = other.m_strRemark;
    return *this;
}

void CHistoryItem::Reset()
{
    m_nVersion = Version;
    m_nKind = KindNone;
    m_Start = CHVLTime();
    m_End = CHVLTime();
    m_strText.Empty();
    m_strRemark.Empty();
}

CString CHistoryItem::GetKindText() const
{
    switch (m_nKind) {
    case KindRecording: return "Recording";
    case KindImport: return "Import";
    case KindFirstTime: return "First Time";
    case KindTideProcessing: return "Tide Processing";
    case KindValidate: return "Validate";
    case KindTideManagement: return "Tide Management";
    case KindExport: return "Export";
    case KindSoundVelocity: return "Sound Velocity Processing";
    default: return CString();
    }
}

void CHistoryItem::Serialize(CArchive& ar)
{
    Hvl::MFCArchiveWrapper wrapper(ar);
    if (ar.IsStoring()) {
        m_nVersion = Version;
        ar << m_nVersion << m_nKind << m_strText << m_strRemark;
        m_Start.serialize_to(wrapper);
        m_End.serialize_to(wrapper);
        return;
    }
    ar >> m_nVersion;
    if (m_nVersion != 1 && m_nVersion != 2)
        RDKArchive::ThrowBadVersion(ar, "(Hystory item)");
    ar >> m_nKind;
    // Version 2 put the two texts between the kind and the times, so for version 1 the times
    // follow the kind directly.
    if (m_nVersion == 2) {
        RDKArchive::ReadText(ar, m_strText);
        RDKArchive::ReadText(ar, m_strRemark);
    }
    m_Start.serialize_from(wrapper);
    m_End.serialize_from(wrapper);
}

CHistory::CHistory() : m_nVersion(Version) {}

CHistory::CHistory(const CHistory& other) : CObject(), m_nVersion(Version)
{
    *this = other;
}

CHistory& CHistory::operator=(const CHistory& other)
{
    if (this == &other)
        return *this;
    m_nVersion = other.m_nVersion;
    // The self check above matters here: RemoveAll would delete the very entries that are about to
    // be copied.
    RemoveAll();
    for (INT_PTR i = 0; i < other.m_Items.GetSize(); ++i)
        AddItem(*other.m_Items[i]);
    return *this;
}

CHistory::~CHistory()
{
    RemoveAll();
}

void CHistory::Reset()
{
    m_nVersion = Version;
    RemoveAll();
}

void CHistory::RemoveAll()
{
    for (INT_PTR i = 0; i < m_Items.GetSize(); ++i)
        delete m_Items[i];
    m_Items.RemoveAll();
    m_Items.FreeExtra();
}

void CHistory::AddItem(const CHistoryItem& item)
{
    // The unique_ptr owns the copy until Add has stored its pointer, so the copy is freed if
    // growing the array throws. After that, release leaves the array as the one owner.
    auto copy = std::make_unique<CHistoryItem>(item);
    m_Items.Add(copy.get());
    copy.release();
}

int CHistory::CountItems(LONG nKind) const
{
    int n = 0;
    for (INT_PTR i = 0; i < m_Items.GetSize(); ++i)
        n += m_Items[i]->m_nKind == nKind;
    return n;
}

// With entries of kinds 1, 2, 1, a search for kind 1 gives the first entry for n = 1 and the third
// for n = 2 or n = 5. With n = 0 the count, which starts at 1, does not match, so the third comes
// back as well.
CHistoryItem* CHistory::FindItem(LONG nKind, int n) const
{
    CHistoryItem* last = nullptr;
    int seen = 0;
    for (INT_PTR i = 0; i < m_Items.GetSize(); ++i) {
        if (m_Items[i]->m_nKind != nKind)
            continue;
        last = m_Items[i];
        if (++seen == n)
            return last;
    }
    return last;
}

CHVLTime CHistory::GetItemTime(LONG nKind, int which, int n) const
{
    const CHistoryItem* item = FindItem(nKind, n);
    if (!item || (which != 1 && which != 2))
        return CHVLTime();
    return which == 1 ? item->m_Start : item->m_End;
}

void CHistory::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        m_nVersion = Version;
        LONG n = static_cast<LONG>(m_Items.GetSize());
        ar << m_nVersion << n;
        for (INT_PTR i = 0; i < m_Items.GetSize(); ++i)
            m_Items[i]->Serialize(ar);
        return;
    }
    ar >> m_nVersion;
    if (m_nVersion != Version)
        RDKArchive::ThrowBadVersion(ar, "(Hystory data)");
    LONG n;
    ar >> n;
    if (n <= 0)
        return;
    // The size passed is that of a version-1 entry, 40 bytes; the 42 of an empty version-2 entry
    // would overstate what a list of older entries takes.
    RDKArchive::CheckCount(ar, static_cast<ULONGLONG>(n), CHistoryItem::SmallestStoredSize);
    for (LONG i = 0; i < n; ++i) {
        auto item = std::make_unique<CHistoryItem>();
        item->Serialize(ar);
        m_Items.Add(item.get());
        item.release();
    }
}
