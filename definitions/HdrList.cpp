/*
 * Keeps an ordered list of typed records, each an sHdrEntry with its own heap block, and edits
 * them, copies them and passes them to and from another process through an IPC buffer. The list
 * owns entries and blocks, so a pointer it hands out lasts only until the entry is removed or its
 * block is replaced. Records are found by walking the list and counting matches of a type from 1.
 * Every addition goes through Append, which refreshes the cached leap seconds and survey unit
 * factor; CopyEntryData does the same for changes in place. The version methods work on the first
 * HDR_VERSION record.
 */
#include "definitions/HdrList.h"

#include "corelink/IpcBuffer.h"
#include "definitions/HdrSubList.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

BYTE* NewBlock(int32_t size)
{
    // A size of 0 or less still gives a non-null block, which has to be released with delete[]
    // like any other.
    BYTE* block = new BYTE[static_cast<size_t>(size > 0 ? size : 0)];
    if (size > 0)
        std::memset(block, 0, static_cast<size_t>(size));
    return block;
}

// These readers use memcpy because fields in a block need not be aligned for their type.
float ReadFloat(const BYTE* data)
{
    float value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

double ReadDouble(const BYTE* data)
{
    double value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

int32_t ReadInt32(const BYTE* data)
{
    int32_t value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

} // namespace

void StoreHdrEntryImage(const sHdrEntry& entry, BYTE (&image)[kHdrEntryImageSize])
{
    std::memcpy(image, &entry, kHdrEntryImageSize);
}

void LoadHdrEntryImage(const BYTE (&image)[kHdrEntryImageSize], sHdrEntry& entry)
{
    // The image may carry an address from the process that wrote it. Saving pData across the copy
    // keeps that address from becoming this entry's pointer.
    BYTE* data = entry.pData;
    std::memcpy(static_cast<void*>(&entry), image, kHdrEntryImageSize);
    entry.pData = data;
}

CHdrList::CHdrList() : CPtrList(10) {}

CHdrList::CHdrList(const CHdrList& other) : CPtrList(10) { CopyFrom(other); }

CHdrList& CHdrList::operator=(const CHdrList& other)
{
    if (this != &other) {
        DeleteAll();
        // CopyFrom sets these two only when it meets a matching record, so without the reset a
        // list lacking one would keep the old values.
        m_leapSeconds = 18.0;
        m_surveyUnitFactor = 1.0;
        CopyFrom(other);
    }
    return *this;
}

CHdrList::~CHdrList() { DeleteAll(); }

void CHdrList::CopyFrom(const CHdrList& other)
{
    for (POSITION pos = other.GetHeadPosition(); pos;) {
        const auto* source = static_cast<const sHdrEntry*>(other.GetNext(pos));
        auto entry = std::make_unique<sHdrEntry>(*source);
        // The line above copied the source's pointer. It is replaced at once, otherwise both lists
        // would delete the same block.
        entry->pData = NewBlock(source->nSize);
        if (source->nSize > 0)
            std::memcpy(entry->pData, source->pData, static_cast<size_t>(source->nSize));
        Append(entry.release());
    }
}

// The cached leap seconds and unit factor are not reset here.
void CHdrList::DeleteAll()
{
    while (!IsEmpty()) {
        auto* entry = static_cast<sHdrEntry*>(RemoveHead());
        delete[] entry->pData;
        delete entry;
    }
}

void CHdrList::FreeEntry(POSITION position)
{
    auto* entry = static_cast<sHdrEntry*>(GetAt(position));
    RemoveAt(position);
    delete[] entry->pData;
    delete entry;
}

// A record too short for its value leaves the cache as it was. Where there are several records,
// the one taken last counts.
void CHdrList::TakeCachedValue(const sHdrEntry& entry)
{
    if (!entry.pData)
        return;
    if (entry.nRecId == HDR_UTC_TO_GPS && entry.nSize >= 4)
        m_leapSeconds = ReadFloat(entry.pData);
    else if (entry.nRecId == HDR_SURVEY_UNIT && entry.nSize >= 48)
        m_surveyUnitFactor = ReadDouble(entry.pData + 40);
}

void CHdrList::Append(sHdrEntry* entry)
{
    AddTail(entry);
    TakeCachedValue(*entry);
}

int CHdrList::CountEntries(int32_t type) const
{
    int n = 0;
    for (POSITION pos = GetHeadPosition(); pos;)
        if (static_cast<const sHdrEntry*>(GetNext(pos))->nRecId == type)
            ++n;
    return n;
}

int CHdrList::CountEntries(int32_t typeA, int32_t typeB, int& countA, int& countB) const
{
    countA = CountEntries(typeA);
    countB = CountEntries(typeB);
    return countA + countB;
}

int CHdrList::CountEntries(int32_t typeA, int32_t typeB, int32_t typeC, int& countA, int& countB,
                           int& countC) const
{
    countA = CountEntries(typeA);
    countB = CountEntries(typeB);
    countC = CountEntries(typeC);
    return countA + countB + countC;
}

sHdrEntry* CHdrList::GetEntry(int32_t type, int n) const
{
    if (n < 1)
        return nullptr;
    for (POSITION pos = GetHeadPosition(); pos;) {
        auto* entry = static_cast<sHdrEntry*>(const_cast<void*>(GetNext(pos)));
        // The short circuit makes n count down only on entries of the type. In a list of types 13,
        // 16, 13, asking for the second 13 gives the third entry.
        if (entry->nRecId == type && --n == 0)
            return entry;
    }
    return nullptr;
}

void* CHdrList::GetEntryData(int32_t type, int n) const
{
    const sHdrEntry* entry = GetEntry(type, n);
    return entry ? entry->pData : nullptr;
}

// firstEvent is written only when the entry exists, so the caller has to preset it.
void* CHdrList::GetEntryData(int32_t type, int n, int32_t& firstEvent) const
{
    const sHdrEntry* entry = GetEntry(type, n);
    if (!entry)
        return nullptr;
    firstEvent = entry->nFirstEvent;
    return entry->pData;
}

// The source is copied and remains the caller's; with a null source the block is zeros. The
// returned pointer belongs to the list.
void* CHdrList::AddEntry(int32_t type, int32_t size, const void* source, int32_t firstEvent)
{
    if (size < 0)
        return nullptr;
    auto entry = std::make_unique<sHdrEntry>();
    entry->nRecId = type;
    entry->nSize = size;
    entry->nFirstEvent = firstEvent;
    entry->pData = NewBlock(size);
    if (source && size > 0)
        std::memcpy(entry->pData, source, static_cast<size_t>(size));
    BYTE* data = entry->pData;
    Append(entry.release());
    return data;
}

// Takes ownership of the entry. Its pData must come from new[], because the list releases it with
// delete[].
void CHdrList::AppendEntry(sHdrEntry* entry)
{
    if (entry)
        Append(entry);
}

int CHdrList::RemoveEntry(int32_t type, int n)
{
    if (n < 1)
        return 0;
    for (POSITION pos = GetHeadPosition(); pos;) {
        // GetNext moves pos past the entry, so its own position is kept for FreeEntry, and a walk
        // can go on after the removal.
        const POSITION at = pos;
        if (static_cast<const sHdrEntry*>(GetNext(pos))->nRecId == type && --n == 0) {
            FreeEntry(at);
            return 1;
        }
    }
    return 0;
}

int CHdrList::RemoveEntries(int32_t type, int32_t key)
{
    int removed = 0;
    for (POSITION pos = GetHeadPosition(); pos;) {
        const POSITION at = pos;
        const auto* entry = static_cast<const sHdrEntry*>(GetNext(pos));
        if (entry->nRecId != type)
            continue;
        // The key filters only dredging records, by their second integer, and the two blob types,
        // by their first. Those too short to hold it stay. For other types the key is ignored and
        // every record goes.
        if (type == HDR_DREDGING && (entry->nSize < 8 || ReadInt32(entry->pData + 4) != key))
            continue;
        if ((type == HDR_BLOB || type == HDR_BLOB_CHUNK) && (entry->nSize < 4 || ReadInt32(entry->pData) != key))
            continue;
        FreeEntry(at);
        ++removed;
    }
    return removed;
}

// Makes the records of the type match the sub-list in number and order. With 5 records and 3
// blocks, the first two records are removed and the other three overwritten. Each block must hold
// size bytes.
int CHdrList::SetEntries(const CHdrSubList& subList, int32_t type, int32_t size)
{
    if (size < 0)
        return 0;
    const int n = CountEntries(type);
    const int m = static_cast<int>(subList.GetCount());
    for (int k = m; k < n; ++k)
        if (!RemoveEntry(type, 1))
            return 0;
    for (int k = n; k < m; ++k)
        AddEntry(type, size, nullptr, -1);
    int k = 0;
    for (POSITION sub = subList.GetHeadPosition(); sub;) {
        const void* block = subList.GetNext(sub);
        sHdrEntry* entry = GetEntry(type, ++k);
        if (!entry)
            return 0;
        // An entry kept in place may be shorter than the caller's size.
        if (entry->nSize < size) {
            delete[] entry->pData;
            entry->pData = NewBlock(size);
            entry->nSize = size;
        }
        // A kept entry longer than size retains its remaining bytes, and its first event is not
        // touched.
        CopyEntryData(type, entry->pData, block, size);
    }
    return 1;
}

int CHdrList::SetEntriesEither(const CHdrSubList& subList, int32_t typeA, int32_t typeB, int32_t size)
{
    // A single record of typeB is enough to choose it.
    return SetEntries(subList, CountEntries(typeB) > 0 ? typeB : typeA, size);
}

void CHdrList::CopyEntryData(int32_t type, void* destination, const void* source, int32_t size)
{
    if (!destination || !source || size <= 0)
        return;
    std::memcpy(destination, source, static_cast<size_t>(size));
    for (POSITION pos = GetHeadPosition(); pos;) {
        const sHdrEntry* entry = static_cast<const sHdrEntry*>(GetNext(pos));
        // The cache can be refreshed only once the new bytes are in place. A destination outside
        // the list is still written, but it matches no entry.
        if (entry->pData == destination && entry->nRecId == type) {
            TakeCachedValue(*entry);
            break;
        }
    }
}

void CHdrList::ClearEventReferences()
{
    for (POSITION pos = GetHeadPosition(); pos;)
        static_cast<sHdrEntry*>(GetNext(pos))->nFirstEvent = -1;
}

// Adds to whatever the list already holds. The result is 1 even when the block is empty or the
// read stops early, and entries read before the stop are kept.
int CHdrList::ReadFromIpcBuffer(CIpcBuffer& buffer, int block)
{
    Hvl::MultiIPCBuffer& shared = buffer.Buffer();
    // Blocks are numbered from 1 for callers and from 0 in the shared buffer.
    const uint32_t index = static_cast<uint32_t>(block - 1);
    const uint32_t count = shared.GetRecordCount(index);
    const uint64_t size = shared.GetBlockDataSize(index);
    const BYTE* data = shared.GetBlockData(index);
    if (size == 0 || !shared.InsideSegment(data, size))
        return 1;
    uint64_t at = 0;
    for (uint32_t k = 0; k < count; ++k) {
        // Sizes come from another process: an image cut off by the block's
        // end, a negative size or data running past the block end the read.
        if (size - at < kHdrEntryImageSize)
            break;
        BYTE image[kHdrEntryImageSize];
        std::memcpy(image, data + at, sizeof image);
        auto entry = std::make_unique<sHdrEntry>();
        LoadHdrEntryImage(image, *entry);
        at += kHdrEntryImageSize;
        // The negative test must come first, as the cast would turn such a size into a huge
        // number. Since at never exceeds size, the subtraction cannot wrap.
        if (entry->nSize < 0 || static_cast<uint64_t>(entry->nSize) > size - at)
            break;
        entry->pData = NewBlock(entry->nSize);
        if (entry->nSize > 0)
            std::memcpy(entry->pData, data + at, static_cast<size_t>(entry->nSize));
        at += static_cast<uint64_t>(entry->nSize);
        Append(entry.release());
    }
    return 1;
}

int CHdrList::WriteToIpcBuffer(CIpcBuffer& buffer, int block) const
{
    Hvl::MultiIPCBuffer& shared = buffer.Buffer();
    const uint32_t index = static_cast<uint32_t>(block - 1);
    // Summed in 64 bits so that an oversized list is caught below instead of wrapping in the
    // 32-bit block size.
    uint64_t total = 0;
    for (POSITION pos = GetHeadPosition(); pos;)
        total += kHdrEntryImageSize + static_cast<uint32_t>(static_cast<const sHdrEntry*>(GetNext(pos))->nSize);
    if (total > UINT32_MAX)
        throw Hvl::IpcBuffer::ResizeError("CHdrList: list larger than a block can hold");
    shared.ResizeBlock(index, static_cast<uint32_t>(total), true);
    // Asked for after the resize, so that it refers to the block in its final size.
    BYTE* data = shared.GetBlockData(index);
    uint64_t at = 0;
    for (POSITION pos = GetHeadPosition(); pos;) {
        const auto* entry = static_cast<const sHdrEntry*>(GetNext(pos));
        // The address slot means nothing to a reader; this side writes 0.
        sHdrEntry image = *entry;
        image.nDataSlot = 0;
        BYTE bytes[kHdrEntryImageSize];
        StoreHdrEntryImage(image, bytes);
        std::memcpy(data + at, bytes, sizeof bytes);
        at += sizeof bytes;
        if (entry->nSize > 0) {
            std::memcpy(data + at, entry->pData, static_cast<size_t>(entry->nSize));
            at += static_cast<uint64_t>(entry->nSize);
        }
    }
    // ReadFromIpcBuffer takes its loop count from here.
    shared.SetRecordCount(index, static_cast<uint32_t>(GetCount()));
    return 1;
}

// A stored version of 100 or more is returned as it is. A smaller one is combined with the build:
// 6 and 20 give 620. An empty list counts as current, while a list with other records but no
// usable version record gives 0.
int32_t CHdrList::GetVersionNumber() const
{
    const auto* record = static_cast<const sHdrVersion*>(GetEntryData(HDR_VERSION, 1));
    const sHdrEntry* entry = GetEntry(HDR_VERSION, 1);
    if (!record || entry->nSize < static_cast<int32_t>(sizeof(sHdrVersion)))
        return entry ? 0 : (IsEmpty() ? kCurrentHdrVersion : 0);
    sHdrVersion v;
    std::memcpy(&v, record, sizeof v);
    // Damaged records may hold any values: compute wide, keep the low 32 bits.
    return v.nVersion >= 100 ? v.nVersion : static_cast<int32_t>(static_cast<int64_t>(v.nVersion) * 100 + v.nBuild);
}

int32_t CHdrList::GetVersionBuild() const
{
    const sHdrEntry* entry = GetEntry(HDR_VERSION, 1);
    if (!entry)
        return IsEmpty() ? kCurrentHdrBuild : 0;
    if (entry->nSize < static_cast<int32_t>(sizeof(sHdrVersion)))
        return 0;
    sHdrVersion v;
    std::memcpy(&v, entry->pData, sizeof v);
    // With a version below 100 the build field is already part of the version number, so a fixed 2
    // is returned.
    return v.nVersion < 100 ? 2 : v.nBuild;
}

CString CHdrList::GetVersionText() const
{
    CString text;
    if (!GetEntry(HDR_VERSION, 1) && !IsEmpty())
        return "< 6.20.0000";
    // A record of 6 and 20 gives number 620 and build 2, and so "6.20.0002".
    text.Format("%.2f.%04d", static_cast<double>(static_cast<float>(GetVersionNumber()) / 100.0f),
                GetVersionBuild());
    return text;
}

int CHdrList::SetCurrentVersion(int overwrite)
{
    sHdrEntry* entry = GetEntry(HDR_VERSION, 1);
    if (entry && !overwrite)
        return 0;
    return SetVersion(kCurrentHdrVersion, kCurrentHdrBuild);
}

// Returns 1 only when the record was added or changed, so a caller can tell whether the list
// differs from before.
int CHdrList::SetVersion(int32_t version, int32_t build)
{
    const sHdrVersion wanted{version, build};
    sHdrEntry* entry = GetEntry(HDR_VERSION, 1);
    if (!entry) {
        AddEntry(HDR_VERSION, sizeof wanted, &wanted, -1);
        return 1;
    }
    if (entry->nSize < static_cast<int32_t>(sizeof wanted)) {
        // A record shorter than its type's size cannot hold the version.
        delete[] entry->pData;
        // The old block is gone after this, and pointers to it from GetEntryData are no longer
        // valid.
        entry->pData = NewBlock(sizeof wanted);
        entry->nSize = sizeof wanted;
    } else if (std::memcmp(entry->pData, &wanted, sizeof wanted) == 0) {
        return 0;
    }
    std::memcpy(entry->pData, &wanted, sizeof wanted);
    return 1;
}

// The result is 1 only when the report file could be opened and no entry was listed in it. Without
// a file it is 0 whatever the list holds.
int CHdrList::CheckIntegrity(LPCSTR path) const
{
    std::FILE* file = path ? std::fopen(path, "w") : nullptr;
    bool sound = true;
    for (POSITION pos = GetHeadPosition(); pos;) {
        const auto* entry = static_cast<const sHdrEntry*>(GetNext(pos));
        if (entry->nRecId > 0 && entry->nSize != 0)
            continue;
        sound = false;
        if (file)
            std::fprintf(file, "pHdrEntry %llu Size %d RecId %d \n",
                         static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(entry)), entry->nSize,
                         entry->nRecId);
    }
    if (!file)
        return 0;
    std::fclose(file);
    return sound ? 1 : 0;
}
