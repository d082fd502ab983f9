// The processing history of a survey data file: what was done to it and
// when. CHistory owns its entries.
#pragma once

#include "foundation/HVLTime.h"
#include "platform/mfc/Afx.h"

class CHistoryItem : public CObject {
    DECLARE_SERIAL(CHistoryItem)
public:
    static constexpr LONG Version = 2;
    // version, kind, two empty texts, two times.
    static constexpr UINT StoredSize = 4 + 4 + 1 + 1 + 16 + 16;
    // A version-1 entry: version, kind, two times.
    static constexpr UINT SmallestStoredSize = 4 + 4 + 16 + 16;

    enum { KindNone = 0, KindRecording = 1, KindImport = 2, KindFirstTime = 3, KindTideProcessing = 4,
           KindValidate = 5, KindTideManagement = 6, KindExport = 7, KindSoundVelocity = 8 };

    CHistoryItem();
    CHistoryItem(const CHistoryItem& other);
    CHistoryItem& operator=(const CHistoryItem& other);
    ~CHistoryItem() override = default;

    void Reset();
    CString GetKindText() const;

    // Writes version 2; reads 1 and 2. Any other version: "File %s:
    // (Hystory item)", cause 7.
    void Serialize(CArchive& ar) override;

    LONG m_nVersion;
    LONG m_nKind;
    CHVLTime m_Start;
    CHVLTime m_End;
    CString m_strText;
    CString m_strRemark;
};

class CHistory : public CObject {
    DECLARE_SERIAL(CHistory)
public:
    static constexpr LONG Version = 1;

    CHistory();
    CHistory(const CHistory& other);
    CHistory& operator=(const CHistory& other);
    ~CHistory() override;

    void Reset();
    void RemoveAll();
    void AddItem(const CHistoryItem& item);
    int CountItems(LONG nKind) const;
    // The n-th entry of that kind from 1; past the last (or n below 1) the
    // last of that kind; null with none. Stays owned by the history.
    CHistoryItem* FindItem(LONG nKind, int n) const;
    // Start (which 1) or end (which 2) of FindItem(kind, n); invalid otherwise.
    CHVLTime GetItemTime(LONG nKind, int which, int n) const;

    // Writes version 1 and appends what it reads. Any other version:
    // "File %s: (Hystory data)", cause 7.
    void Serialize(CArchive& ar) override;

    LONG m_nVersion;
    CArray<CHistoryItem*, CHistoryItem*> m_Items;
};

static_assert(CHistoryItem::StoredSize == 42 && CHistoryItem::SmallestStoredSize == 40);
