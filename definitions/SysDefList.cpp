#include "definitions/SysDefList.h"

#include "definitions/DeviceCodes.h"
#include "definitions/HdrList.h"

#include <cmath>
#include <cstring>
#include <set>

namespace {

constexpr LONG kTypeSatelliteNavigation = 11;
constexpr LONG kTypePositionNavigation = 12;
constexpr LONG kTypeOffsetSystem = 16;
constexpr LONG kTypeComputedAttitude = 41;
constexpr LONG kTypeComputedHeight = 46;
constexpr LONG kLargestId = 999999;

bool FloatsDiffer(float a, float b)
{
    return std::isnan(a) || std::isnan(b) || a != b;
}


bool IsTypeOneOf(LONG type, std::initializer_list<LONG> types)
{
    for (LONG t : types)
        if (t == type)
            return true;
    return false;
}

} // namespace

int CSysDefList::ReadFromFile(CDbFile& file)
{
    const INT_PTR before = GetCount();
    const int read = CDefList<sSysDef>::ReadFromFile(file);
    POSITION pos = GetHeadPosition();
    for (INT_PTR k = 0; pos && k < before; ++k)
        GetNext(pos);
    while (pos)
        UpgradeDeviceCode(GetNextRecord(pos));
    ReplaceRetiredDeviceCodes(*this);
    return read;
}

LONG CSysDefList::GetSystemType(LONG id) const
{
    const sSysDef* record = FindById(id);
    return record ? record->nSystemType : 0;
}

sSysDef* CSysDefList::FindFirstOfType(LONG type)
{
    if (type < 1)
        return nullptr;
    for (POSITION pos = GetHeadPosition(); pos;) {
        sSysDef* record = GetNextRecord(pos);
        if (record->nSystemType == type)
            return record;
    }
    return nullptr;
}

BOOL CSysDefList::HasSystemOfType(LONG type) const
{
    for (POSITION pos = GetHeadPosition(); pos;)
        if (GetNextRecord(pos)->nSystemType == type)
            return TRUE;
    return FALSE;
}

BOOL CSysDefList::HasSatelliteNavigationSystem() const
{
    return HasSystemOfType(kTypeSatelliteNavigation);
}

namespace {

sSysDef* FindDerived(CSysDefList& list, LONG type, LONG id)
{
    if (id < 1)
        return nullptr;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        sSysDef* record = list.GetNextRecord(pos);
        if (record->nSystemType == type && record->nKey1 == id)
            return record;
    }
    return nullptr;
}

} // namespace

sSysDef* CSysDefList::FindOffsetSystemOf(LONG id)
{
    return FindDerived(*this, kTypeOffsetSystem, id);
}

sSysDef* CSysDefList::FindComputedAttitudeOf(LONG id)
{
    return FindDerived(*this, kTypeComputedAttitude, id);
}

sSysDef* CSysDefList::FindComputedHeightOf(LONG id)
{
    return FindDerived(*this, kTypeComputedHeight, id);
}

void CSysDefList::RetargetPositionSystems(LONG oldId, LONG newId)
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        sSysDef* record = GetNextRecord(pos);
        if (record->nSystemType == kTypePositionNavigation && record->nKey1 == oldId)
            record->nKey1 = newId;
    }
}

LONG CSysDefList::GetFirstFreeId() const
{
    std::set<LONG> used;
    for (POSITION pos = GetHeadPosition(); pos;)
        used.insert(GetNextRecord(pos)->nId);
    for (LONG id = 1; id <= kLargestId; ++id)
        if (!used.count(id))
            return id;
    return 0;
}

LONG CSysDefList::FindIdByName(const char* name) const
{
    if (!name)
        return -1;
    for (POSITION pos = GetHeadPosition(); pos;) {
        const sSysDef* record = GetNextRecord(pos);
        if (std::strncmp(record->szName, name, sizeof record->szName) == 0 &&
            std::strlen(name) < sizeof record->szName)
            return record->nId;
    }
    return -1;
}

LONG CSysDefList::FindIdOfType(LONG type) const
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        const sSysDef* record = GetNextRecord(pos);
        if (record->nSystemType == type)
            return record->nId;
    }
    return -1;
}

LONG CSysDefList::FindByKeys(LONG type1, LONG type2, const LONG* words, int count) const
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        const sSysDef* record = GetNextRecord(pos);
        if (record->nSystemType != type1 && (type2 == 0 || record->nSystemType != type2))
            continue;
        const LONG keys[3] = {record->nKey1, record->nKey2, record->nKey3};
        bool match = true;
        for (int k = 0; k < count && match; ++k)
            match = keys[k] == words[k];
        if (match)
            return record->nId;
    }
    return -1;
}

LONG CSysDefList::FindIdOfWord(LONG type1, LONG type2, LONG word) const
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        const sSysDef* record = GetNextRecord(pos);
        const bool typeMatches =
            type1 == -1 || record->nSystemType == type1 || (type2 != 0 && record->nSystemType == type2);
        if (typeMatches && record->nId == word)
            return record->nId;
    }
    return -1;
}

LONG CSysDefList::FindPositionSystemByKeys(const LONG* data) const
{
    return FindByKeys(kTypePositionNavigation, 0, data, 3);
}
LONG CSysDefList::FindPositionSystemByLaterKeys(const LONG* data) const
{
    return FindByKeys(kTypePositionNavigation, 0, data + 2, 3);
}
LONG CSysDefList::FindUsblSystemByKeys(const LONG* data) const
{
    return FindByKeys(2, 0, data, 2);
}
LONG CSysDefList::FindUsblSystemByLaterKeys(const LONG* data) const
{
    return FindByKeys(2, 0, data + 1, 2);
}
LONG CSysDefList::FindAttitudeSensorByKeys(const LONG* data) const
{
    return FindByKeys(3, 0, data + 1, 2);
}
LONG CSysDefList::FindSinglebeamOrMagnetometerByKeys(const LONG* data) const
{
    return FindByKeys(1, 35, data + 1, 2);
}
LONG CSysDefList::FindSinglebeamByKeys(const LONG* data) const
{
    return FindByKeys(1, 0, data + 1, 2);
}
LONG CSysDefList::FindOutputSystemById(const LONG* data) const
{
    return FindIdOfWord(15, 0, data[0]);
}
LONG CSysDefList::FindMultibeamById(const LONG* data) const
{
    return FindIdOfWord(20, 0, data[1]);
}
LONG CSysDefList::FindMultibeamByFirstWord(const LONG* data) const
{
    return FindIdOfWord(20, 0, data[0]);
}
LONG CSysDefList::FindGunControllerById(const LONG* data) const
{
    return FindIdOfWord(21, 0, data[0]);
}
LONG CSysDefList::FindOldSidescanById(const LONG* data) const
{
    return FindIdOfWord(25, 0, data[0]);
}
LONG CSysDefList::FindAnySystemById(const LONG* data) const
{
    return FindIdOfWord(-1, 0, data[1]);
}
LONG CSysDefList::FindMultiTransducerById(const LONG* data) const
{
    return FindIdOfWord(26, 0, data[1]);
}
LONG CSysDefList::FindSidescanById(const LONG* data) const
{
    return FindIdOfWord(27, 0, data[0]);
}
LONG CSysDefList::FindAisOrArpaSystemById(const LONG* data) const
{
    return FindIdOfWord(32, 33, data[0]);
}
LONG CSysDefList::FindSoundVelocitySystemById(const LONG* data) const
{
    return FindIdOfWord(34, 0, data[0]);
}
LONG CSysDefList::FindDredgingSystemById(const LONG* data) const
{
    return FindIdOfWord(29, 0, data[0]);
}
LONG CSysDefList::FindCurrentProfilerById(const LONG* data) const
{
    return FindIdOfWord(45, 0, data[1]);
}

LONG CSysDefList::GetSystemIdOfHeaderEntry(const sHdrEntry* entry) const
{
    if (!entry || entry->nRecId < 65 || entry->nRecId > 266)
        return -1;
    const LONG type = entry->nRecId;
    LONG w[5] = {};
    bool have[5] = {};
    for (int k = 0; k < 5; ++k)
        have[k] = HdrEntryWord(*entry, k, w[k]);
    auto word = [&](int k) { return have[k] ? w[k] : -1; };
    auto keys = [&](LONG t1, LONG t2, int first, int count) {
        for (int k = first; k < first + count; ++k)
            if (!have[k])
                return LONG{-1};
        return FindByKeys(t1, t2, w + first, count);
    };

    if (type == 65) {
        LONG id = -1;
        return HdrEntryWord(*entry, 11, id) ? id : -1;
    }
    if (IsTypeOneOf(type, {69,  77,  126, 138, 140, 141, 143, 147, 155, 157, 171,
                       173, 177, 185, 187, 189, 200, 207, 248, 253, 256}))
        return word(0);
    if (IsTypeOneOf(type, {70, 217, 244, 245}))
        return word(2);
    if (type == 78)
        return word(3);
    if (IsTypeOneOf(type, {174, 208, 209, 210, 212, 220, 221, 225, 231, 238, 240, 241, 243, 249, 251, 254, 257,
                       265, 266}))
        return word(1);
    if (type == 73 || type == 205)
        return keys(kTypePositionNavigation, 0, 0, 3);
    if (type == 258)
        return keys(kTypePositionNavigation, 0, 2, 3);
    if (type == 128 || type == 195 || type == 202)
        return keys(2, 0, 0, 2);
    if (type == 260)
        return keys(2, 0, 1, 2);
    if (type == 219)
        return keys(1, 35, 1, 2);
    if (type == 226)
        return keys(3, 0, 1, 2);
    if (type == 234)
        return keys(1, 0, 1, 2);
    if (type == 262)
        return have[1] ? FindIdOfWord(45, 0, w[1]) : -1;
    return -1;
}

LONG CSysDefList::GetDifferenceMask(const sSysDef& a, const sSysDef& b)
{
    LONG mask = 0;
    if (a.nSystemType != b.nSystemType || a.nId != b.nId || a.nKey1 != b.nKey1 || a.nKey2 != b.nKey2 ||
        a.nKey3 != b.nKey3)
        mask |= SYSDIFF_IDENTITY;
    if (a.nDeviceCode != b.nDeviceCode)
        mask |= SYSDIFF_DEVICE;
    if (a.nPort != b.nPort)
        mask |= SYSDIFF_PORT;
    const bool parityDiffers = a.nParity != -1 && b.nParity != -1 && a.nParity != b.nParity;
    if (a.nPort != b.nPort || a.nBaudRate != b.nBaudRate || a.nByteSize != b.nByteSize ||
        a.nStopBits != b.nStopBits || parityDiffers)
        mask |= SYSDIFF_COMMUNICATION;
    if (a.nExtra[1] != b.nExtra[1] || a.nExtra[2] != b.nExtra[2])
        mask |= SYSDIFF_EXTRA12;
    if (FloatsDiffer(a.fParam44, b.fParam44))
        mask |= SYSDIFF_PARAM44;
    if (FloatsDiffer(a.fOutputInterval, b.fOutputInterval))
        mask |= SYSDIFF_OUTPUT_INTERVAL;
    if (std::strncmp(a.szName, b.szName, sizeof a.szName) != 0)
        mask |= SYSDIFF_NAME;
    if (a.nExtra[3] != b.nExtra[3])
        mask |= SYSDIFF_EXTRA3;
    if (a.byFlags != b.byFlags)
        mask |= SYSDIFF_FLAGS;
    return mask;
}

void CSysDefList::CopyByMask(sSysDef& destination, const sSysDef& source, LONG mask)
{
    if (mask & SYSDIFF_IDENTITY) {
        destination.nId = source.nId;
        destination.nKey1 = source.nKey1;
        destination.nKey2 = source.nKey2;
        destination.nKey3 = source.nKey3;
        destination.nSystemType = source.nSystemType;
    }
    if (mask & SYSDIFF_DEVICE)
        destination.nDeviceCode = source.nDeviceCode;
    if (mask & SYSDIFF_PORT)
        destination.nPort = source.nPort;
    if (mask & SYSDIFF_COMMUNICATION) {
        destination.nBaudRate = source.nBaudRate;
        destination.nByteSize = source.nByteSize;
        destination.nStopBits = source.nStopBits;
        destination.nParity = source.nParity;
        destination.nPort = source.nPort;
    }
    if (mask & SYSDIFF_EXTRA12) {
        destination.nExtra[1] = source.nExtra[1];
        destination.nExtra[2] = source.nExtra[2];
    }
    if (mask & SYSDIFF_PARAM44)
        destination.fParam44 = source.fParam44;
    if (mask & SYSDIFF_OUTPUT_INTERVAL)
        destination.fOutputInterval = source.fOutputInterval;
    if (mask & SYSDIFF_NAME) {
        const size_t n = strnlen(source.szName, 75);
        std::memcpy(destination.szName, source.szName, n);
        destination.szName[n] = 0;
    }
    if (mask & SYSDIFF_EXTRA3)
        destination.nExtra[3] = source.nExtra[3];
    if (mask & SYSDIFF_FLAGS)
        destination.byFlags = source.byFlags;
}
