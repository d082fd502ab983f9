#include "definitions/DbFile.h"

#include "definitions/HisList.h"
#include "foundation/HVLTime.h"
#include "foundation/TimeUtils.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// Block type names by id; ids that share a name are told apart only by the id.
constexpr std::array<const char*, kDbBlockTypeMax + 1> kBlockTypeNames = {
    "Unused block type",                  // 0
    "Header Definitions (old)",           // 1
    "System Definitions (old)",           // 2
    "Adjustment Definitions (old)",       // 3
    "Observation Definitions (old)",      // 4
    "Object Definitions",                 // 5
    "Node Definitions (old)",             // 6
    "Observation Events",                 // 7
    "History Information (old)",          // 8
    "Fix Definition",                     // 9
    "Adjustment Definitions",             // 10
    "Observation Definitions",            // 11
    "Node Definitions",                   // 12
    "Fix Events",                         // 13
    "Adjustment Events",                  // 14
    "Observation Events",                 // 15
    "Node Events",                        // 16
    "Filter Definitions (old)",           // 17
    "Filter Definitions (old)",           // 18
    "Observation Filter Definitions",     // 19
    "Position Filter Definitions (old)",  // 20
    "Echosounder Adjustment id (old)",    // 21
    "Echosounder Definitions (old)",      // 22
    "Echosounder Definitions",            // 23
    "Height Definitions (old)",           // 24
    "Height Definitions (old)",           // 25
    "Version Information",                // 26
    "System Definitions (old)",           // 27
    "Height Definitions (old)",           // 28
    "Anchor Definitions (old)",           // 29
    "Height Definitions (old)",           // 30
    "Height Definitions",                 // 31
    "Position Filter Definitions",        // 32
    "Header Definitions",                 // 33
    "Adjustment Definitions",             // 34
    "History Information",                // 35
    "Snippet Definitions",                // 36
    "Observation Definitions (old)",      // 37
    "Node Definitions",                   // 38
    "Anchor Definitions",                 // 39
    "Observation Definitions",            // 40
    "ADCP Definitions",                   // 41
    "Monitor Definitions",                // 42
    "System Definitions",                 // 43
    "Tide Definitions",                   // 44
};

bool IsNonEventBlock(int32_t type, int32_t)
{
    return type != DB_BLOCK_OBS_EVENTS && type != DB_BLOCK_OBS_EVENTS_2;
}

bool IsBlockOfType(int32_t type, int32_t wanted) { return type == wanted; }

} // namespace

CString GetBlockTypeName(int32_t type)
{
    if (type < 0 || type > kDbBlockTypeMax)
        return "Unknown block type";
    return kBlockTypeNames[static_cast<size_t>(type)];
}

BOOL CDbFile::ReadHeader(sDbBlockHeader& header)
{
    return Read(&header, sizeof header) == sizeof header;
}

void CDbFile::SkipData(const sDbBlockHeader& header)
{
    Seek(static_cast<LONGLONG>(static_cast<uint32_t>(header.nSize)), current);
}

BOOL CDbFile::FindBlock(int32_t type)
{
    SeekToBegin();
    int32_t n = 0;
    if (!ReadExact(n))
        n = 0;
    if (n > kDbMaxBlockCount)
        return FALSE;
    for (int32_t k = 0; k < n; ++k) {
        const ULONGLONG p = GetPosition();
        sDbBlockHeader header;
        if (!ReadHeader(header))
            break;
        SkipData(header);
        if (header.nType == type) {
            Seek(static_cast<LONGLONG>(p), begin);
            return TRUE;
        }
    }
    SeekToBegin();
    return FALSE;
}

BOOL CDbFile::SeekPastBlock(int32_t type)
{
    if (!FindBlock(type))
        return FALSE;
    sDbBlockHeader header;
    if (!ReadHeader(header))
        return FALSE;
    SkipData(header);
    return TRUE;
}

ULONGLONG CDbFile::BeginBlock()
{
    const sDbBlockHeader placeholder;
    Write(&placeholder, sizeof placeholder);
    return GetPosition();
}

void CDbFile::EndBlock(ULONGLONG dataStart, ULONGLONG dataSize, int32_t type)
{
    Seek(static_cast<LONGLONG>(dataStart) - static_cast<LONGLONG>(sizeof(sDbBlockHeader)), begin);
    sDbBlockHeader header;
    header.nType = type;
    header.nSize = static_cast<int32_t>(static_cast<uint32_t>(dataSize));
    Write(&header, sizeof header);
    Seek(static_cast<LONGLONG>(dataSize), current);
}

BOOL CDbFile::ReadFirstBlockHeader(sDbBlockHeader& header)
{
    SeekToBegin();
    int32_t n = 0;
    if (!ReadExact(n) || n < 1)
        return FALSE;
    return ReadHeader(header);
}

BOOL CDbFile::ReadNextBlockHeader(sDbBlockHeader& header)
{
    SkipData(header);
    return ReadHeader(header);
}

BOOL CDbFile::SkipBlock()
{
    sDbBlockHeader header;
    if (!ReadHeader(header))
        return FALSE;
    SkipData(header);
    return TRUE;
}

BOOL CDbFile::SeekToEndOfBlocks()
{
    SeekToBegin();
    int32_t n = 0;
    if (!ReadExact(n) || n < 0)
        return FALSE;
    for (int32_t k = 0; k < n; ++k)
        if (!SkipBlock())
            return FALSE; // the file ends before its counted blocks
    return TRUE;
}

int32_t CDbFile::GetBlockCount()
{
    SeekToBegin();
    int32_t n = 0;
    if (!ReadExact(n))
        return 0;
    return n;
}

BOOL CDbFile::CollectBlocksAfterEvents(CByteArray& out)
{
    out.RemoveAll();
    SeekToBegin();
    int32_t n = 0;
    if (!ReadExact(n))
        return FALSE;
    bool eventsMet = false;
    const int32_t rounds = std::max<int32_t>(n, 1);
    for (int32_t k = 0; k < rounds; ++k) {
        sDbBlockHeader header;
        if (!ReadHeader(header))
            break;
        if (!eventsMet) {
            SkipData(header);
            eventsMet = header.nType == DB_BLOCK_OBS_EVENTS;
            continue;
        }
        // The size comes from the file: never allocate more than it holds.
        const ULONGLONG size = static_cast<uint32_t>(header.nSize);
        const ULONGLONG position = GetPosition();
        const ULONGLONG length = GetLength();
        if (position > length || size > length - position)
            break;
        const INT_PTR at = out.GetSize();
        out.SetSize(at + static_cast<INT_PTR>(sizeof header + size));
        BYTE* dest = out.GetData() + at;
        std::memcpy(dest, &header, sizeof header);
        if (!ReadBytes(dest + sizeof header, static_cast<UINT>(size))) {
            out.SetSize(at);
            break;
        }
    }
    return eventsMet;
}

BOOL CDbFile::WriteChainedRecord(const void* data, UINT length, int32_t& firstOffset, int32_t& lastOffset,
                                 int32_t base)
{
    const int32_t offset = static_cast<int32_t>(static_cast<LONGLONG>(GetPosition()) - base);
    Write(data, length);
    if (firstOffset != -1) {
        const ULONGLONG back = GetPosition();
        Seek(static_cast<LONGLONG>(base) + lastOffset, begin);
        Write(&offset, sizeof offset);
        Seek(static_cast<LONGLONG>(back), begin);
    }
    lastOffset = offset;
    if (firstOffset == -1)
        firstOffset = offset;
    return TRUE;
}

BOOL CDbFile::CopyBlockTo(CFile* target, int32_t type)
{
    if (!target || !FindBlock(type))
        return FALSE;
    sDbBlockHeader header;
    if (!ReadHeader(header))
        return FALSE;
    const ULONGLONG size = static_cast<uint32_t>(header.nSize);
    const ULONGLONG position = GetPosition();
    const ULONGLONG length = GetLength();
    // A block cut short by the end of the file would leave the target with a
    // header that promises more than follows it.
    if (position > length || size > length - position)
        return FALSE;
    target->Write(&header, sizeof header);
    std::vector<BYTE> chunk(static_cast<size_t>(std::min<ULONGLONG>(size, 1 << 16)));
    for (ULONGLONG left = size; left > 0;) {
        const UINT n = static_cast<UINT>(std::min<ULONGLONG>(left, chunk.size()));
        if (!ReadBytes(chunk.data(), n))
            return FALSE;
        target->Write(chunk.data(), n);
        left -= n;
    }
    return TRUE;
}

void CDbFile::ClearBlocks(bool (*clear)(int32_t type, int32_t wanted), int32_t wanted)
{
    if (GetLength() <= 4)
        return;
    const ULONGLONG saved = GetPosition();
    SeekToBegin();
    int32_t n = 0;
    if (ReadExact(n) && n > 0) {
        sDbBlockHeader header;
        while (ReadHeader(header)) {
            if (clear(header.nType, wanted)) {
                Seek(-static_cast<LONGLONG>(sizeof header), current);
                const sDbBlockHeader cleared{DB_BLOCK_UNUSED, header.nSize};
                Write(&cleared, sizeof cleared);
            }
            SkipData(header);
        }
    }
    Seek(static_cast<LONGLONG>(saved), begin);
}

void CDbFile::ClearNonEventBlocks() { ClearBlocks(IsNonEventBlock, 0); }

void CDbFile::ClearBlocksOfType(int32_t type) { ClearBlocks(IsBlockOfType, type); }

void CDbFile::RecountBlocks()
{
    const ULONGLONG saved = GetPosition();
    SeekToBegin();
    int32_t n = 0;
    int32_t count = 0;
    if (ReadExact(n) && n > 0) {
        while (SkipBlock())
            ++count;
    }
    SeekToBegin();
    Write(&count, sizeof count);
    Seek(static_cast<LONGLONG>(saved), begin);
}

void CDbFile::DumpToStrings(CStringArray& lines)
{
    lines.RemoveAll();
    const int32_t n = GetBlockCount();
    CString line;
    line.Format("---------- HVL File contains %d blocks ----------", n);
    lines.Add(line);
    if (n > 0) {
        sDbBlockHeader header;
        while (ReadHeader(header)) {
            line.Format(" Block Id %d '%s' Offset %llu Size %d", header.nType,
                        static_cast<LPCSTR>(GetBlockTypeName(header.nType)),
                        static_cast<unsigned long long>(GetPosition()), header.nSize);
            lines.Add(line);
            SkipData(header);
        }
    }
    lines.Add("---------- History list -------------------------");
    CHisList history;
    history.ReadFromFile(*this);
    for (INT_PTR i = 0; i < history.GetSize(); ++i) {
        const sHisEntry& e = history.ElementAt(i);
        if (e.nVersion == 0)
            continue;
        const CString start = CHVLTime::FormatTimeOfDay(CHVLTime(SystemTimeToHVLTime(e.tStart)), 3, ':');
        const CString end = CHVLTime::FormatTimeOfDay(CHVLTime(SystemTimeToHVLTime(e.tEnd)), 3, ':');
        line.Format("[%d]: version %d, action %d, origin id %d, start time %s", static_cast<int>(i + 1), e.nVersion,
                    e.nAction, e.nOriginId, static_cast<LPCSTR>(start));
        lines.Add(line);
        line.Format("       end time %s, user %s, comment %s", static_cast<LPCSTR>(end), HisText(e.szUser).c_str(),
                    HisText(e.szComment).c_str());
        lines.Add(line);
    }
    lines.Add("---------- HVL File end -------------------------");
}
