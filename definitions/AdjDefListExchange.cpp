// How the set-ups travel: the core's buffers (a record block and an entry
// block per set-up), the project database file with its older layouts, and
// the change between pointer and id form of the entries.
#include "definitions/AdjDefList.h"

#include "corelink/IpcBuffer.h"
#include "definitions/DefTypes.h"
#include "foundation/Units.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

// Sizes of the stored forms by list version.
constexpr UINT kOldRecordSize = 168; // versions 0 and 1: the record without its last 8 bytes
constexpr UINT kOldEntrySize = 48;   // versions 0 to 2
constexpr UINT kEntrySize = 80;      // versions 3 and up
constexpr UINT kVersion0ExtraSize = 4 + 144;

static_assert(sizeof(sAdjObsRecord) == kEntrySize);

template <class T> T Get(const BYTE* p, size_t offset)
{
    T value;
    std::memcpy(&value, p + offset, sizeof value);
    return value;
}

LONG PositiveId(LONG id)
{
    return id > 0 ? id : 0;
}

// The stored form of an entry: ids in the pointer slots.
sAdjObsRecord StoredRecord(const sAdjObsEntry& entry, bool withNodes)
{
    sAdjObsRecord rec = entry.rec;
    rec.nObsId = entry.pObs ? PositiveId(entry.pObs->nId) : 0;
    rec.nFromNodeId = withNodes && entry.pFromNode ? PositiveId(entry.pFromNode->nId) : 0;
    rec.nToNodeId = withNodes && entry.pToNode ? PositiveId(entry.pToNode->nId) : 0;
    return rec;
}

// Texts of a record from outside end inside their fields.
void TerminateTexts(sAdjustDef& def)
{
    def.szName[sAdjustDef::kNameLength - 1] = 0;
    def.szText[sAdjustDef::kTextLength - 1] = 0;
}

// Reads exactly n bytes or raises the end-of-file exception.
void ReadExactly(CFile& file, void* destination, UINT n)
{
    if (n && file.Read(destination, n) != n)
        AfxThrowFileException(CFileException::endOfFile, -1, file.GetFilePath());
}

LONG ReadLong(CFile& file)
{
    LONG value = 0;
    ReadExactly(file, &value, sizeof value);
    return value;
}

ULONGLONG BytesLeft(CFile& file)
{
    const ULONGLONG length = file.GetLength();
    const ULONGLONG position = file.GetPosition();
    return length > position ? length - position : 0;
}

// A count of items of at least minSize bytes each must fit in what the file
// still holds; a damaged count fails before anything is allocated for it.
void CheckCount(CFile& file, LONG count, ULONGLONG minSize)
{
    if (count < 0)
        AfxThrowFileException(CFileException::invalidFile, -1, file.GetFilePath());
    if (static_cast<ULONGLONG>(count) * minSize > BytesLeft(file))
        AfxThrowFileException(CFileException::endOfFile, -1, file.GetFilePath());
}

void SetBit(DWORD& word, int bit, bool on)
{
    if (on)
        word |= DWORD{1} << bit;
    else
        word &= ~(DWORD{1} << bit);
}

// An entry of the 48-byte layout (list versions 0 to 2).
void FillFromOldEntry(sAdjObsEntry& entry, const BYTE* p)
{
    sAdjObsRecord& rec = entry.rec;
    rec.nState = Get<LONG>(p, 0);
    SetBit(rec.dwOptions, 0, Get<LONG>(p, 4) != 0);
    SetBit(rec.dwOptions, 2, Get<LONG>(p, 12) != 0);
    SetBit(rec.dwOptions, 1, Get<LONG>(p, 20) != 0);
    rec.fValue8 = Get<float>(p, 8);
    rec.fValue12 = Get<float>(p, 16);
    rec.fValue = Get<float>(p, 32);
    rec.fTimeLimit = static_cast<float>(Get<DWORD>(p, 24));
    rec.fSecondLimit = 0.0f;
}

// An entry of the older 80-byte layout (list version 3).
void FillFromVersion3Entry(sAdjObsEntry& entry, const BYTE* p, LONG observationType)
{
    sAdjObsRecord& rec = entry.rec;
    rec.nState = Get<LONG>(p, 0);
    rec.dwWeightMode = Get<DWORD>(p, 24);
    rec.fValue8 = Get<float>(p, 8);
    rec.fValue12 = Get<float>(p, 16);
    rec.fValue = Get<float>(p, 28);
    rec.fValue56 = Get<float>(p, 64);
    rec.fValues60[0] = static_cast<float>(Get<LONG>(p, 72));
    rec.fValues60[1] = static_cast<float>(Get<LONG>(p, 76));
    rec.fTimeLimit = Get<float>(p, 52);
    if (rec.fTimeLimit == 0.0f)
        rec.fTimeLimit = GetObsTypeDefaultB(observationType);
    rec.fSecondLimit = 0.0f;
    SetBit(rec.dwOptions, 5, p[68] != 0);
    SetBit(rec.dwOptions, 4, p[56] != 0);
    SetBit(rec.dwOptions, 0, Get<LONG>(p, 4) != 0);
    SetBit(rec.dwOptions, 1, Get<LONG>(p, 20) != 0);
    SetBit(rec.dwOptions, 2, Get<LONG>(p, 12) != 0);
}

bool IsScaledType(LONG type)
{
    return type == 30 || type == 31 || type == 32 || type == 68 || type == 69;
}

} // namespace

// --- Buffers ------------------------------------------------------------------------

int CAdjDefList::WriteToIpcBuffer(CIpcBuffer& buffer)
{
    Hvl::MultiIPCBuffer& blocks = buffer.Buffer();
    for (POSITION pos = GetHeadPosition(); pos;) {
        const CAdjustDef* setup = GetNextSetup(pos);
        const uint32_t recordIndex =
            blocks.AddBlock(kAdjBufferBlockRecord, sizeof(sAdjustDef), sizeof(sAdjustDef));
        buffer.WriteRecord(static_cast<int>(recordIndex + 1), 1, setup->GetDef());
        blocks.SetRecordCount(recordIndex, 1);

        const CPtrList& entries = setup->GetEntries();
        const uint32_t n = static_cast<uint32_t>(entries.GetCount());
        const uint32_t entryIndex = blocks.AddBlock(kAdjBufferBlockEntries, kEntrySize * n, kEntrySize);
        int r = 1;
        for (POSITION e = entries.GetHeadPosition(); e; ++r) {
            const auto* entry = static_cast<const sAdjObsEntry*>(entries.GetNext(e));
            buffer.WriteRecord(static_cast<int>(entryIndex + 1), r, StoredRecord(*entry, true));
        }
        blocks.SetRecordCount(entryIndex, n);
    }
    return 1;
}

int CAdjDefList::ReadFromIpcBuffer(CIpcBuffer& buffer, int firstBlock, const CDefList<sObsDef>* observations,
                                   const CDefList<sNodeDef>* nodes)
{
    Hvl::MultiIPCBuffer& blocks = buffer.Buffer();
    const int b = static_cast<int>(blocks.GetBlockCount());
    if (firstBlock >= 1 && b >= firstBlock) {
        const int n = (b - firstBlock + 1) / 2;
        for (int k = 0; k < n; ++k) {
            const int recordBlock = firstBlock + 2 * k;
            const int entryBlock = recordBlock + 1;
            auto setup = std::make_unique<CAdjustDef>();
            buffer.ReadRecord(recordBlock, 1, setup->GetDef());
            TerminateTexts(setup->GetDef());
            if (observations) {
                const uint32_t i = static_cast<uint32_t>(entryBlock - 1);
                const uint32_t records = std::min(blocks.GetRecordCount(i), blocks.GetCapacity(i));
                for (uint32_t r = 1; r <= records; ++r) {
                    auto entry = std::make_unique<sAdjObsEntry>();
                    if (!buffer.ReadRecord(entryBlock, static_cast<int>(r), entry->rec))
                        continue;
                    const sObsDef* observation = observations->FindById(entry->rec.nObsId);
                    if (!observation)
                        continue;
                    entry->pObs = const_cast<sObsDef*>(observation);
                    if (nodes) {
                        entry->pFromNode = const_cast<sNodeDef*>(nodes->FindById(entry->rec.nFromNodeId));
                        entry->pToNode = const_cast<sNodeDef*>(nodes->FindById(entry->rec.nToNodeId));
                    }
                    if (setup->AddObservation(entry.get()))
                        entry.release();
                }
            }
            AddTail(setup.release());
        }
    }
    m_version = kAdjListVersion;
    return 1;
}

// --- Database file ------------------------------------------------------------------

int CAdjDefList::WriteToFile(CFile& file)
{
    m_version = kAdjListVersion;
    file.Write(&m_version, 1);
    const LONG count = static_cast<LONG>(GetCount());
    file.Write(&count, sizeof count);
    for (POSITION pos = GetHeadPosition(); pos;) {
        const CAdjustDef* setup = GetNextSetup(pos);
        file.Write(&setup->GetDef(), sizeof(sAdjustDef));
        const CPtrList& entries = setup->GetEntries();
        const LONG n = static_cast<LONG>(entries.GetCount());
        file.Write(&n, sizeof n);
        for (POSITION e = entries.GetHeadPosition(); e;) {
            const sAdjObsRecord rec =
                StoredRecord(*static_cast<const sAdjObsEntry*>(entries.GetNext(e)), false);
            file.Write(&rec, sizeof rec);
        }
    }
    return 1;
}

int CAdjDefList::ReadFromFile(CFile& file, const CDefList<sObsDef>* observations,
                              const CDefList<sNodeDef>* nodes, BOOL hasVersion)
{
    BYTE version = 0;
    if (hasVersion)
        ReadExactly(file, &version, 1);
    // A newer layout cannot be read field by field; reading it as ours would
    // take its bytes apart at the wrong places.
    if (version > kAdjListVersion)
        AfxThrowArchiveException(CArchiveException::badSchema, file.GetFilePath());
    m_version = version;

    const bool oldRecord = version <= 1;
    const UINT recordSize = oldRecord ? kOldRecordSize : static_cast<UINT>(sizeof(sAdjustDef));
    const UINT extraSize = version == 0 ? kVersion0ExtraSize : 0;
    const UINT entrySize = version <= 2 ? kOldEntrySize : kEntrySize;

    const LONG count = ReadLong(file);
    CheckCount(file, count, ULONGLONG{recordSize} + extraSize + 4);
    for (LONG s = 0; s < count; ++s) {
        auto setup = std::make_unique<CAdjustDef>();
        sAdjustDef def;
        CAdjustDef::InitRecord(def, 0, "");
        ReadExactly(file, &def, recordSize);
        if (oldRecord) {
            def.dwContent = 0;
            def.nPriority = -1;
            def.nLevel = 1;
        }
        CAdjustDef::ValidateRecord(def);
        TerminateTexts(def);
        setup->GetDef() = def;

        if (extraSize) {
            BYTE extra[kVersion0ExtraSize];
            ReadExactly(file, extra, extraSize);
        }

        const LONG n = ReadLong(file);
        CheckCount(file, n, entrySize);
        std::vector<BYTE> stored(static_cast<size_t>(n) * entrySize);
        ReadExactly(file, stored.data(), static_cast<UINT>(stored.size()));
        for (LONG i = 0; observations && i < n; ++i) {
            const BYTE* p = stored.data() + static_cast<size_t>(i) * entrySize;
            const LONG observationId = Get<LONG>(p, entrySize == kOldEntrySize ? 36 : 32);
            const sObsDef* observation = observations->FindById(observationId);
            if (!observation)
                continue;
            auto entry = std::make_unique<sAdjObsEntry>();
            if (entrySize == kOldEntrySize)
                FillFromOldEntry(*entry, p);
            else if (version == 3)
                FillFromVersion3Entry(*entry, p, observation->nType);
            else
                std::memcpy(static_cast<void*>(&entry->rec), p, kEntrySize);
            entry->pObs = const_cast<sObsDef*>(observation);
            if (nodes) {
                entry->pFromNode = const_cast<sNodeDef*>(nodes->FindById(observation->nFromNode));
                entry->pToNode = const_cast<sNodeDef*>(nodes->FindById(observation->nToNode));
            }
            if (setup->AddObservation(entry.get()))
                entry.release();
        }
        AddTail(setup.release());
    }
    NormalisePriorities();
    ScaleUnits(observations);
    return 1;
}

// --- Pointers and ids ---------------------------------------------------------------

int CAdjDefList::IdsFromPointers(const void* nodes, const void* observations)
{
    if (!nodes || !observations)
        return 0;
    for (POSITION pos = GetHeadPosition(); pos;) {
        CPtrList& entries = GetNextSetup(pos)->GetEntries();
        for (POSITION e = entries.GetHeadPosition(); e;) {
            auto* entry = static_cast<sAdjObsEntry*>(entries.GetNext(e));
            entry->rec = StoredRecord(*entry, true);
            // The records go away with the rebuild; only the ids stay.
            entry->pObs = nullptr;
            entry->pFromNode = nullptr;
            entry->pToNode = nullptr;
        }
    }
    return 1;
}

int CAdjDefList::ResolveIds(const CDefList<sNodeDef>* nodes, const CDefList<sObsDef>* observations)
{
    if (!nodes || !observations)
        return 0;
    for (POSITION pos = GetHeadPosition(); pos;) {
        CAdjustDef* setup = GetNextSetup(pos);
        CPtrList& entries = setup->GetEntries();
        for (POSITION e = entries.GetHeadPosition(); e;) {
            const POSITION current = e;
            auto* entry = static_cast<sAdjObsEntry*>(entries.GetNext(e));
            const sObsDef* observation = observations->FindById(entry->rec.nObsId);
            if (!observation) {
                setup->RemoveAt(current);
                continue;
            }
            entry->pObs = const_cast<sObsDef*>(observation);
            entry->pFromNode = const_cast<sNodeDef*>(nodes->FindById(entry->rec.nFromNodeId));
            entry->pToNode = const_cast<sNodeDef*>(nodes->FindById(entry->rec.nToNodeId));
        }
        setup->UpdateContentFlags();
    }
    return 1;
}

int CAdjDefList::Relink(const CDefList<sNodeDef>* nodes, const CDefList<sObsDef>* observations)
{
    if (!nodes || !observations)
        return 0;
    for (POSITION pos = GetHeadPosition(); pos;) {
        CAdjustDef* setup = GetNextSetup(pos);
        CPtrList& entries = setup->GetEntries();
        for (POSITION e = entries.GetHeadPosition(); e;) {
            const POSITION current = e;
            auto* entry = static_cast<sAdjObsEntry*>(entries.GetNext(e));
            const LONG id = entry->pObs ? entry->pObs->nId : entry->rec.nObsId;
            const sObsDef* observation = observations->FindById(id);
            if (!observation) {
                setup->RemoveAt(current);
                continue;
            }
            entry->pObs = const_cast<sObsDef*>(observation);
            entry->pFromNode = const_cast<sNodeDef*>(nodes->FindById(observation->nFromNode));
            entry->pToNode = const_cast<sNodeDef*>(nodes->FindById(observation->nToNode));
        }
        setup->UpdateContentFlags();
    }
    return 1;
}

// --- Units ----------------------------------------------------------------------------

int CAdjustDef::ScaleUnits(const CDefList<sObsDef>* observations)
{
    if (!observations)
        observations = m_observations;
    if (!observations)
        return 0;
    int scaled = 0;
    for (POSITION pos = m_entries.GetHeadPosition(); pos;) {
        auto* entry = static_cast<sAdjObsEntry*>(m_entries.GetNext(pos));
        if (!entry->pObs || !IsScaledType(entry->pObs->nType))
            continue;
        const sObsDef* height = nullptr;
        for (POSITION o = observations->GetHeadPosition(); o && !height;) {
            const sObsDef* candidate = observations->GetNextRecord(o);
            if (candidate->nType == 32 && candidate->nSysId == entry->pObs->nSysId)
                height = candidate;
        }
        if (!height)
            continue;
        const double factor = GetUnitRatio(UNIT_TYPE_SURVEY_UNIT, height->nUnitType);
        if (factor == 0.0 || factor == 1.0)
            continue;
        entry->rec.fValue = static_cast<float>(entry->rec.fValue * factor);
        entry->rec.fValue52 = static_cast<float>(entry->rec.fValue52 * factor);
        entry->rec.fValue56 = static_cast<float>(entry->rec.fValue56 * factor);
        ++scaled;
    }
    return scaled;
}

int CAdjDefList::ScaleUnits(const CDefList<sObsDef>* observations)
{
    if (m_version >= kAdjListVersion || !observations)
        return 0;
    int scaled = 0;
    for (POSITION pos = GetHeadPosition(); pos;)
        scaled += GetNextSetup(pos)->ScaleUnits(observations);
    m_version = kAdjListVersion;
    return scaled;
}
