#include "definitions/OldDefRecords.h"

#include "definitions/DefTypes.h"
#include "definitions/ObjDefList.h"
#include "definitions/TideSelection.h"

#include <cstring>

namespace
{

// A text of at most limit - 1 characters into a field of limit bytes.
void CopyByteText(char* destination, size_t limit, const BYTE* source, size_t sourceWidth)
{
    std::memset(destination, 0, limit);
    const size_t most = (sourceWidth < limit ? sourceWidth : limit - 1);
    for (size_t i = 0; i < most && source[i] != 0; ++i)
        destination[i] = static_cast<char>(source[i]);
}

void Copy(void* record, size_t offset, const BYTE* old, size_t oldOffset, size_t width)
{
    std::memcpy(static_cast<BYTE*>(record) + offset, old + oldOffset, width);
}

template <class T> T OldValue(const BYTE* old, size_t offset)
{
    T v;
    std::memcpy(&v, old + offset, sizeof v);
    return v;
}

// One field of the object record and where each old layout keeps it; -1:
// not in that layout.
struct ObjField {
    size_t offset;
    size_t width;
    long v4;
    long v3;
    long v2;
};

constexpr ObjField kObjFields[] = {
    {6, 2, 6, 6, -1},                // setting bytes
    {8, 4, 8, 8, 8},                 // id
    {48, 4, 48, 48, 48},             // reference node
    {52, 120, 52, 28056, 28056},     // parameter blocks 1 to 3
    {212, 16, 1248, 29252, 29256},   // words 212 to 224
    {232, 16, 1264, 29272, 29272},   // doubles 232, 240
    {248, 8, 1280, 29288, 29288},    // words 248, 252
    {256, 12, 1288, 29296, -1},      // words 256 to 264
    {268, 40, 1300, 29308, -1},      // bytes 268 to 307
    {308, 12, 1340, 29348, -1},      // words 308, 312, 316
    {320, 4, 1352, 29360, -1},       // float 320
    {328, 4, 1360, 29368, -1},       // float 328
    {332, 20, 1364, 29372, -1},      // words 332 to 348
};
// Word 324 is a byte in the old layouts.
constexpr long kObjByte324[] = {1356, 29364, -1}; // v4, v3, v2

long SourceOf(const ObjField& f, int version)
{
    return version == 4 ? f.v4 : version == 3 ? f.v3 : f.v2;
}

} // namespace

namespace
{

// What both old observation layouts share: the ids, the name, the six
// doubles, value A and the three labels (from labelsAt on).
void UpgradeObsCommon(const BYTE* old, size_t labelsAt, sObsDef& current)
{
    current = sObsDef();
    Copy(&current, 0, old, 0, 12);
    CopyByteText(current.szName, sizeof current.szName, old + 12, 61);
    Copy(&current, 104, old, 104, 48);
    Copy(&current, 160, old, 152, 4);
    CopyByteText(current.szLabel1, sizeof current.szLabel1, old + labelsAt, 11);
    CopyByteText(current.szLabel2, sizeof current.szLabel2, old + labelsAt + 11, 11);
    CopyByteText(current.szLabel3, sizeof current.szLabel3, old + labelsAt + 22, 14);
    current.byMark = 0;
    current.dQuad = 0.0;
}

} // namespace

void UpgradeObsDefRecord200(const BYTE* old, sObsDef& current)
{
    UpgradeObsCommon(old, 160, current);
    Copy(&current, 74, old, 74, 2);
    Copy(&current, 76, old, 76, 24);
    Copy(&current, 164, old, 156, 4);
    Copy(&current, 204, old, 196, 4);
}

void UpgradeObsDefRecord192(const BYTE* old, sObsDef& current)
{
    UpgradeObsCommon(old, 156, current);
    Copy(&current, 76, old, 76, 16);
    current.fValueB = GetObsTypeDefaultB(current.nType);
}

void UpgradeNodeDefRecord112(const BYTE* old, sNodeDef& current)
{
    current = sNodeDef();
    Copy(&current, 0, old, 0, 12);
    CopyByteText(current.szName, sizeof current.szName, old + 12, 61);
    Copy(&current, 73, old, 73, 84 - 73);
    Copy(&current, 88, old, 88, kNodeDefOldSize - 88);
    current.nSetting84 = -1;
}

void UpgradeObjDefFields(int version, const BYTE* old, sObjDef& current)
{
    if (version < 2 || version > 4)
        return;
    CopyByteText(current.szName, sizeof current.szName, old + 12, 36);
    for (const ObjField& f : kObjFields) {
        const long source = SourceOf(f, version);
        if (source >= 0)
            Copy(&current, f.offset, old, static_cast<size_t>(source), f.width);
    }
    const long byteAt = kObjByte324[4 - version];
    if (byteAt >= 0)
        current.nEnvSwitch = old[byteAt];
}

int ObjDefLayoutVersion(DWORD size, BYTE version, size_t& recordSize)
{
    if (version == sObjDef::kVersion && size == sObjDef::kSize) {
        recordSize = sObjDef::kSize;
        return 5;
    }
    if (version == 4 && size == kObjDefV4Size) {
        recordSize = kObjDefV4Size;
        return 4;
    }
    if (version == 3 && size == kObjDefV3Size) {
        recordSize = kObjDefV3Size;
        return 3;
    }
    recordSize = kObjDefV2Size;
    return 2;
}

// --- Stand-alone conversions of the object list ---------------------------------

namespace
{

// The inline tide definition of layouts 1 and 2.
void OldTideV1(const BYTE* old, sTideDefinition& tide)
{
    tide = sTideDefinition();
    tide.nType = OldValue<LONG>(old, 28176);
    tide.nOption = -1;
    std::memcpy(&tide.fValue, old + 28184, 4);
    tide.nClosestOption = OldValue<LONG>(old, 28192);
    std::memcpy(tide.dwStationIds, old + 28196, sizeof tide.dwStationIds);
    std::memcpy(tide.szPaths, old + 28212, sizeof tide.szPaths);
}

// Id, name and reference node, which every layout from 1 on keeps at the
// current offsets.
void OldHead(const BYTE* old, sObjDef& record)
{
    Copy(&record, 8, old, 8, 4);
    CopyByteText(record.szName, sizeof record.szName, old + 12, 36);
    Copy(&record, 48, old, 48, 4);
}

} // namespace

void CObjDefList::ConvertObjectV0(const BYTE* old, sObjDef& record)
{
    Copy(&record, 8, old, 0, 4);
    CopyByteText(record.szName, sizeof record.szName, old + 4, 36);
    Copy(&record, 48, old, 40, 4);
    record.nParams1[0] = OldValue<LONG>(old, 28048);
    record.nParams2[0] = OldValue<LONG>(old, 28056);
    record.nParams3[0] = record.nParams2[0] + 2;
}

void CObjDefList::ConvertObjectV1(const BYTE* old, sObjDef& record, sTideDefinition& tide)
{
    OldHead(old, record);
    Copy(&record, 52, old, 28056, 120);
    Copy(&record, 212, old, 29256, 16);
    Copy(&record, 232, old, 29272, 16);
    OldTideV1(old, tide);
}

void CObjDefList::ConvertObjectV2(const BYTE* old, sObjDef& record, sTideDefinition& tide)
{
    ConvertObjectV1(old, record, tide);
    Copy(&record, 248, old, 29288, 8);
}

void CObjDefList::ConvertObjectV3(const BYTE* old, sObjDef& record, sTideDefinition& tide)
{
    UpgradeObjDefFields(3, old, record);
    record.nSize = sObjDef::kSize;
    record.byVersion = sObjDef::kVersion;
    tide = sTideDefinition();
    std::memcpy(static_cast<void*>(&tide), old + 28176, 16);
    std::memcpy(tide.dwStationIds, old + 28192, sizeof tide.dwStationIds);
    std::memcpy(tide.szPaths, old + 28208, sizeof tide.szPaths);
}

void CObjDefList::ConvertObjectV4(const BYTE* old, sObjDef& record, sTideDefinition& tide)
{
    UpgradeObjDefFields(4, old, record);
    record.nSize = sObjDef::kSize;
    record.byVersion = sObjDef::kVersion;
    tide = sTideDefinition();
    std::memcpy(static_cast<void*>(&tide), old + 172, 16);
    std::memcpy(tide.dwStationIds, old + 188, sizeof tide.dwStationIds);
    std::memcpy(tide.szPaths, old + 204, sizeof tide.szPaths);
    std::memcpy(&tide.fComputedValue, old + 1384, 12);
}
