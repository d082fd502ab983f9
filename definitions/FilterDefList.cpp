#include "definitions/FilterDefList.h"

#include "corelink/IpcBuffer.h"
#include "definitions/DbFile.h"
#include "platform/imports/UnitLibrary.h"

#include <memory>

namespace {

double u(double metres) { return MetersToUnits(metres); }

constexpr DWORD kBit(int n) { return DWORD{1} << n; }

void SetOptionBit(DWORD& word, int bit, bool on)
{
    if (on)
        word |= kBit(bit);
    else
        word &= ~kBit(bit);
}

// Little-endian fields of an older record held as raw bytes.
LONG I32(const BYTE* raw, size_t offset)
{
    LONG v;
    std::memcpy(&v, raw + offset, sizeof v);
    return v;
}

double F64(const BYTE* raw, size_t offset)
{
    double v;
    std::memcpy(&v, raw + offset, sizeof v);
    return v;
}

// Both lists share the owning-list plumbing; only the record kind differs.
template <class TRecord>
TRecord* Next(const CPtrList& list, POSITION& pos)
{
    return static_cast<TRecord*>(list.GetNext(pos));
}

template <class TRecord>
void DeleteRecords(CPtrList& list)
{
    for (POSITION pos = list.GetHeadPosition(); pos;)
        delete Next<TRecord>(list, pos);
    list.RemoveAll();
}

template <class TRecord>
void AppendCopy(CPtrList& list, const TRecord& record)
{
    auto copy = std::make_unique<TRecord>(record);
    list.AddTail(copy.get());
    copy.release();
}

template <class TRecord>
void CopyRecords(CPtrList& list, const CPtrList& other)
{
    for (POSITION pos = other.GetHeadPosition(); pos;)
        AppendCopy(list, *Next<TRecord>(other, pos));
}

template <class TRecord, class TList>
int CompareLists(const TList& self, const TList& other)
{
    if (self.GetCount() != other.GetCount())
        return static_cast<int>(self.GetCount() - other.GetCount());
    for (POSITION pos = self.GetHeadPosition(); pos;) {
        const TRecord* record = Next<TRecord>(self, pos);
        const TRecord* partner = nullptr;
        if constexpr (std::is_same_v<TRecord, sFiltDef>)
            partner = other.FindByKeys(record->nAdjustId, record->nObjId);
        else
            partner = other.FindByKeys(record->nFirstId, record->nSecondId);
        if (!partner)
            return kDefListCompareUnmatched;
        const int diff = std::memcmp(record, partner, sizeof(TRecord));
        if (diff != 0)
            return diff < 0 ? -1 : 1;
    }
    return 0;
}

template <class TRecord>
int ReadIpcRecords(CPtrList& list, CIpcBuffer& buffer, int block)
{
    Hvl::MultiIPCBuffer& shared = buffer.Buffer();
    const auto index = static_cast<uint32_t>(block - 1);
    // A count beyond the block's capacity would read the next block's bytes.
    uint32_t n = shared.GetRecordCount(index);
    const uint32_t capacity = shared.GetCapacity(index);
    if (n > capacity)
        n = capacity;
    for (uint32_t r = 1; r <= n; ++r) {
        auto record = std::make_unique<TRecord>();
        if (!buffer.ReadRecord(block, static_cast<int>(r), *record))
            break;
        list.AddTail(record.get());
        record.release();
    }
    return 1;
}

template <class TRecord>
int WriteIpcRecords(CPtrList& list, CIpcBuffer& buffer, int block)
{
    Hvl::MultiIPCBuffer& shared = buffer.Buffer();
    const auto index = static_cast<uint32_t>(block - 1);
    const uint32_t capacity = shared.GetCapacity(index);
    uint32_t written = 0;
    for (POSITION pos = list.GetHeadPosition(); pos && written < capacity;) {
        if (!buffer.WriteRecord(block, static_cast<int>(written + 1), *Next<TRecord>(list, pos)))
            break;
        ++written;
    }
    shared.SetRecordCount(index, written);
    return 1;
}

template <class TRecord>
int WriteFileBlock(CPtrList& list, CDbFile& file, LONG type)
{
    const ULONGLONG dataStart = file.BeginBlock();
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        TRecord* record = Next<TRecord>(list, pos);
        if constexpr (std::is_same_v<TRecord, sFiltDef>) {
            record->nSize = sFiltDef::kSize;
            record->byVersion = sFiltDef::kVersion;
            record->bySubVersion = sFiltDef::kSubVersion;
        }
        file.Write(record, static_cast<UINT>(sizeof(TRecord)));
    }
    file.EndBlock(dataStart, file.GetPosition() - dataStart, type);
    return 1;
}

// Old layouts of the position filter record.
constexpr UINT kSizeV0 = 136;
constexpr UINT kSizeV1 = 152;

void ConvertV0(const BYTE* raw, sFiltDef& def)
{
    def.nAdjustId = I32(raw, 0);
    def.nObjId = I32(raw, 4);
    def.nMode = static_cast<DWORD>(I32(raw, 8));
    def.dDistance24 = F64(raw, 16);
    def.nOptions = 0x1100;
    if (I32(raw, 24) == 1)
        def.nOptions |= kBit(0);
    def.dLimit[0] = def.dLimit[1] = F64(raw, 64);
    def.dLimit[2] = def.dLimit[3] = F64(raw, 48);
    const LONG references = I32(raw, 40);
    if (references == 1)
        def.nOptions |= kBit(1) | kBit(2) | kBit(3);
    if (references != 0) {
        const size_t from[3] = {72, 80, 132};
        for (int i = 0; i < 3; ++i) {
            const LONG ref = I32(raw, from[i]);
            if (ref > 0 || ref == -2)
                def.nReference[i] = ref;
        }
    }
    if (I32(raw, 76) != 0)
        def.nIds[0] = I32(raw, 72);
    if (I32(raw, 84) != 0)
        def.nIds[1] = I32(raw, 80);
    if (I32(raw, 132) > 0)
        def.nIds[2] = I32(raw, 132);
    def.nCount196 = I32(raw, 96);
    def.dDistance200 = F64(raw, 88);
    def.nCount216 = I32(raw, 96) / 2;
    def.nOptions2 = 1;
    def.dTime224 = F64(raw, 104);
    def.dTime232 = F64(raw, 112);
    def.dFactor240 = F64(raw, 120);
}

void ConvertV1V2(const BYTE* raw, BYTE major, sFiltDef& def)
{
    def.nAdjustId = I32(raw, 8);
    def.nObjId = I32(raw, 12);
    def.nMode = static_cast<DWORD>(I32(raw, 16));
    def.dDistance24 = F64(raw, 24);
    def.nOptions = 0x1100;
    if (I32(raw, 32) == 1)
        def.nOptions |= kBit(0);
    if (I32(raw, 64) == 1)
        def.nOptions |= kBit(1);
    if (I32(raw, 48) == 1)
        def.nOptions |= kBit(2);
    def.dLimit[0] = F64(raw, 40);
    def.dLimit[1] = F64(raw, 72);
    def.dLimit[2] = F64(raw, 56);
    def.nReference[0] = I32(raw, 80);
    def.nReference[1] = I32(raw, 84);
    def.dDistance144 = def.dDistance152 = F64(raw, 88);
    def.nIds[0] = I32(raw, 96);
    def.nIds[1] = I32(raw, 100);
    def.nCount196 = I32(raw, 112);
    def.dDistance200 = F64(raw, 104);
    def.nCount216 = I32(raw, 112) / 2;
    def.nOptions2 = I32(raw, 116) == 1 ? 1 : 0;
    def.dTime224 = F64(raw, 120);
    def.dTime232 = F64(raw, 128);
    def.dFactor240 = F64(raw, 136);
    if (major == 1) {
        // The first layout kept its first limit where the second has its
        // second one, and took bit 1 from the flag of the third limit.
        def.dLimit[0] = F64(raw, 72);
        SetOptionBit(def.nOptions, 1, I32(raw, 48) == 1);
        if (def.nMode == 2)
            def.nMode = 4;
    }
}

void ConvertV30(const BYTE* raw, sFiltDef& def)
{
    std::memcpy(static_cast<void*>(&def), raw, sizeof def);
    def.nOptions = 0x1100;
    const size_t flags[5] = {44, 72, 56, 88, 104};
    for (int i = 0; i < 5; ++i)
        if (I32(raw, flags[i]) == 1)
            def.nOptions |= kBit(i);
    const size_t limits[5] = {48, 80, 64, 96, 112};
    for (int i = 0; i < 5; ++i)
        def.dLimit[i] = F64(raw, limits[i]);
    def.dFactor88 = 1.0;
    def.dDistance96 = u(1.0);
    def.dFactor104 = 1.0;
    def.dDistance112 = u(1.0);
}

} // namespace

// --- Record operations ---------------------------------------------------------

void InitFiltDef(sFiltDef* def)
{
    if (!def)
        return;
    *def = sFiltDef();
    def->nSize = sFiltDef::kSize;
    def->byVersion = sFiltDef::kVersion;
    def->bySubVersion = sFiltDef::kSubVersion;
    def->nOptions = 0x1100;
    def->dDistance24 = u(0.2);
    def->dReal32 = -1.0;
    def->nCount44 = 3;
    def->dLimit[0] = 0.5;
    def->dLimit[1] = 0.05;
    def->dLimit[2] = u(0.05);
    def->dLimit[3] = u(0.05);
    def->dLimit[4] = u(0.5);
    def->dFactor88 = 1.0;
    def->dDistance96 = u(1.0);
    def->dFactor104 = 1.0;
    def->dDistance112 = u(1.0);
    def->nReference[0] = def->nReference[1] = def->nReference[2] = -2;
    def->dDistance136 = u(0.1);
    def->dDistance144 = u(5.0);
    def->dDistance152 = u(5.0);
    def->nCount196 = 10;
    def->dDistance200 = u(0.05);
    def->dFactor208 = 0.1;
    def->nCount216 = 5;
    def->dTime224 = 5.0;
    def->dTime232 = 30.0;
    def->dFactor240 = 1.0;
    def->nScaleMarker = 10;
    NormaliseFiltDef(def);
}

void NormaliseFiltDef(sFiltDef* def)
{
    if (!def)
        return;
    sFiltDef& d = *def;
    d.nSize = sFiltDef::kSize;
    d.byVersion = sFiltDef::kVersion;
    d.bySubVersion = sFiltDef::kSubVersion;

    if ((d.nOptions & kBit(4)) && d.nSecondMode == 0 && d.dDistance136 == 0.0 && d.nMode > 1)
        d.nSecondMode = 11;

    // Records from before the rescaling of the fifth limit.
    if (d.nScaleMarker == 0) {
        d.dDistance136 = d.dLimit[4] > 0.0 ? d.dLimit[4] : u(0.1);
        if (u(0.5) * 0.5 >= d.dLimit[4])
            d.dLimit[4] *= 10.0;
        d.nScaleMarker = 10;
    }

    if (d.dDistance24 <= 0.0)
        d.dDistance24 = u(0.2);
    if (d.dDistance136 <= 0.0)
        d.dDistance136 = u(0.1);
    if (d.nCount44 <= 0)
        d.nCount44 = 3;

    if ((d.nOptions & kBit(1)) && d.nMode > 1)
        d.nOptions &= ~kBit(0);

    if (d.dLimit[0] <= 0.0)
        d.dLimit[0] = 0.5;
    else if (d.dLimit[0] < 0.05)
        d.dLimit[0] = 0.05;
    if (d.dLimit[1] <= 0.0 || d.dLimit[1] < 0.05)
        d.dLimit[1] = 0.05;

    for (int i = 2; i <= 3; ++i) {
        if (d.dLimit[i] <= 0.0)
            d.dLimit[i] = u(0.05);
        else if (d.dLimit[i] < u(0.005))
            d.dLimit[i] = u(0.005);
    }
    if (d.dLimit[4] <= 0.0)
        d.dLimit[4] = u(0.5);
    else if (d.dLimit[4] < u(0.05))
        d.dLimit[4] = u(0.05);

    if (d.dAngle160 < 0.0 || d.dAngle160 >= 360.0)
        d.dAngle160 = 0.0;
    if (d.dValue168 < 0.0)
        d.dValue168 = 0.0;
    if (d.dValue176 < 0.0)
        d.dValue176 = 0.0;

    const double minDistance = u(5.0) * 0.1;
    if (d.dDistance144 < minDistance)
        d.dDistance144 = minDistance;
    if (d.dDistance152 < minDistance)
        d.dDistance152 = minDistance;

    if (d.dFactor88 < 1.0)
        d.dFactor88 = 1.0;
    if (d.dDistance96 < u(0.1))
        d.dDistance96 = u(0.1);
    if (d.dFactor104 < 1.0)
        d.dFactor104 = 1.0;
    if (d.dDistance112 < u(0.05))
        d.dDistance112 = u(0.05);

    if ((d.nOptions & 0xFF00) == 0 || (d.nOptions & 0xF000) == 0)
        d.nOptions = (d.nOptions & ~DWORD{0xFF00}) | 0x1100;
    if ((d.nOptions2 & 0xFF00) == 0)
        d.nOptions2 |= 0x1100;

    if (d.nMode <= 1 || d.nMode > 15) {
        for (LONG* v : {&d.nIds[0], &d.nIds[1], &d.nCount216})
            if (*v == -1)
                *v = 0;
        if (((d.nOptions2 >> 8) & 0xF) == 1)
            d.nOptions2 = (d.nOptions2 & ~DWORD{0x0F00}) | 0x0200;
    }
    const bool modeHigh = d.nMode >= 13 && d.nMode <= 15;
    const bool secondHigh = d.nSecondMode >= 2 && d.nSecondMode <= 15;
    if (!modeHigh && !secondHigh) {
        if (d.nIds[2] == -1)
            d.nIds[2] = 0;
        if (((d.nOptions2 >> 12) & 0xF) == 1)
            d.nOptions2 = (d.nOptions2 & ~DWORD{0xF000}) | 0x2000;
    }

    if (d.dDistance200 < u(0.0))
        d.dDistance200 = u(0.0);
    if (d.dDistance200 > u(10.0))
        d.dDistance200 = u(10.0);

    if (d.nCount196 < 2)
        d.nCount196 = 2;
    if (d.nCount196 > 3600)
        d.nCount196 = 3600;
    if (d.dFactor208 < 0.1)
        d.dFactor208 = 0.1;

    if (d.nCount216 == 1)
        d.nCount216 = 2;
    else if (d.nCount216 == 0)
        d.nCount216 = 5;

    if (d.dTime224 < 1.0)
        d.dTime224 = 1.0;
    if (d.dTime232 < 1.0)
        d.dTime232 = 1.0;
    if (d.dTime224 > d.dTime232)
        d.dTime232 = d.dTime224 * 30.0 / 5.0;

    if (d.dFactor240 < 0.1)
        d.dFactor240 = 0.1;

    if (d.nInt256 >= 1)
        d.nInt252 = d.nInt256;
}

bool IsValidFiltDef(const sFiltDef* def)
{
    return def && def->nSize == sFiltDef::kSize && def->byVersion == sFiltDef::kVersion && def->nAdjustId >= 1
        && def->nObjId >= 1;
}

void ClearReferences(sFiltDef* def, int mask)
{
    if (!def)
        return;
    switch (mask) {
    case 14:
        def->nOptions &= ~(kBit(1) | kBit(2) | kBit(3));
        def->nReference[0] = def->nReference[1] = def->nReference[2] = -2;
        def->dAngle160 = def->dValue168 = def->dValue176 = 0.0;
        break;
    case 2:
        def->nOptions &= ~(kBit(1) | kBit(2));
        def->nReference[0] = -2;
        def->dAngle160 = 0.0;
        break;
    case 4:
        def->nOptions &= ~(kBit(1) | kBit(2));
        def->nReference[1] = -2;
        def->dValue168 = 0.0;
        break;
    case 8:
        def->nOptions &= ~kBit(3);
        def->nReference[2] = -2;
        def->dValue176 = 0.0;
        break;
    default:
        break;
    }
}

void ClearIds(sFiltDef* def, int mask)
{
    if (!def)
        return;
    switch (mask) {
    case 14:
        def->nIds[0] = def->nIds[1] = def->nIds[2] = 0;
        break;
    case 2:
        def->nIds[0] = 0;
        break;
    case 4:
        def->nIds[1] = 0;
        break;
    case 8:
        def->nIds[2] = 0;
        break;
    default:
        break;
    }
}

bool IsModeSet(const sFiltDef* def) { return def && def->nMode >= 1 && def->nMode <= 15; }
bool IsModeAbove1(const sFiltDef* def) { return def && def->nMode >= 2 && def->nMode <= 15; }
bool IsModeGroupA(const sFiltDef* def)
{
    return def && ((def->nMode >= 4 && def->nMode <= 7) || (def->nMode >= 12 && def->nMode <= 15));
}
bool IsModeGroupB(const sFiltDef* def)
{
    return def && (def->nMode == 2 || def->nMode == 3 || (def->nMode >= 8 && def->nMode <= 11));
}
bool IsSecondModeSet(const sFiltDef* def) { return def && def->nSecondMode >= 1 && def->nSecondMode <= 15; }
bool IsAnyModeHigh(const sFiltDef* def)
{
    return def && ((def->nMode >= 13 && def->nMode <= 15) || (def->nSecondMode >= 2 && def->nSecondMode <= 15));
}

// --- Position filter list --------------------------------------------------------

CFiltDefList::CFiltDefList(const CFiltDefList* other)
{
    if (other)
        CopyRecords<sFiltDef>(*this, *other);
}

void CFiltDefList::DeleteAll() { DeleteRecords<sFiltDef>(*this); }

void CFiltDefList::CopyFrom(const CFiltDefList* other)
{
    if (!other || other == this)
        return;
    DeleteAll();
    CopyRecords<sFiltDef>(*this, *other);
}

sFiltDef* CFiltDefList::FindByKeys(LONG adjustId, LONG objId) const
{
    if (adjustId < 1 || objId < 1)
        return nullptr;
    for (POSITION pos = GetHeadPosition(); pos;) {
        sFiltDef* def = Next<sFiltDef>(*this, pos);
        if (def->nAdjustId == adjustId && def->nObjId == objId)
            return def;
    }
    return nullptr;
}

sFiltDef* CFiltDefList::FindForNode(LONG adjustId, LONG nodeId, const CDefList<sNodeDef>& nodes) const
{
    if (adjustId < 1 || nodeId < 1)
        return nullptr;
    const sNodeDef* node = nodes.FindById(nodeId);
    return node ? FindByKeys(adjustId, node->nObjId) : nullptr;
}

void CFiltDefList::RemoveRecord(sFiltDef* def)
{
    if (!def)
        return;
    for (POSITION pos = GetHeadPosition(); pos;) {
        const POSITION at = pos;
        if (Next<sFiltDef>(*this, pos) == def) {
            RemoveAt(at);
            delete def;
            return;
        }
    }
}

int CFiltDefList::Compare(const CFiltDefList& other) const { return CompareLists<sFiltDef>(*this, other); }

int CFiltDefList::ReadFromIpcBuffer(CIpcBuffer& buffer, int block) { return ReadIpcRecords<sFiltDef>(*this, buffer, block); }

int CFiltDefList::WriteToIpcBuffer(CIpcBuffer& buffer, int block)
{
    return WriteIpcRecords<sFiltDef>(*this, buffer, block);
}

int CFiltDefList::WriteToFile(CDbFile& file) { return WriteFileBlock<sFiltDef>(*this, file, kDbBlockPositionFilters); }

int CFiltDefList::ReadFromFile(CDbFile& file, bool versioned)
{
    sDbBlockHeader header;
    if (!file.ReadExact(header))
        return 0;
    const ULONGLONG end = file.GetPosition() + static_cast<uint32_t>(header.nSize);
    while (file.GetPosition() < end) {
        const ULONGLONG left = end - file.GetPosition();
        auto def = std::make_unique<sFiltDef>();
        InitFiltDef(def.get());

        BYTE major = 0;
        BYTE minor = 0;
        if (versioned) {
            BYTE start[8];
            if (left < sizeof start || !file.ReadBytes(start, sizeof start))
                return 0;
            file.Seek(-static_cast<LONGLONG>(sizeof start), CFile::current);
            major = start[4];
            minor = start[5];
            if (major < 3)
                minor = 0;
            else if (major == 3 && minor > 1)
                minor = 0;
        }

        // A record must lie wholly inside the block: a short block would
        // otherwise hand out a partial record or read into the next block.
        BYTE raw[sizeof(sFiltDef)];
        auto take = [&](UINT n) { return left >= n && file.ReadBytes(raw, n); };
        if (major == 0) {
            if (!take(kSizeV0))
                return 0;
            ConvertV0(raw, *def);
        } else if (major == 1 || major == 2) {
            if (!take(kSizeV1))
                return 0;
            ConvertV1V2(raw, major, *def);
        } else if (major == 3 && minor == 0) {
            if (!take(sFiltDef::kSize))
                return 0;
            ConvertV30(raw, *def);
        } else if (major == 3 && minor == 1) {
            if (!take(sFiltDef::kSize))
                return 0;
            std::memcpy(static_cast<void*>(def.get()), raw, sizeof(sFiltDef));
        } else {
            return 0;
        }
        NormaliseFiltDef(def.get());
        AddTail(def.get());
        def.release();
    }
    return 1;
}

// --- Observation filter list ------------------------------------------------------

CObsFiltDefList::CObsFiltDefList(const CObsFiltDefList* other)
{
    if (other)
        CopyRecords<sObsFiltDef>(*this, *other);
}

void CObsFiltDefList::DeleteAll() { DeleteRecords<sObsFiltDef>(*this); }

void CObsFiltDefList::CopyFrom(const CObsFiltDefList* other)
{
    if (!other || other == this)
        return;
    DeleteAll();
    CopyRecords<sObsFiltDef>(*this, *other);
}

sObsFiltDef* CObsFiltDefList::FindByKeys(LONG firstId, LONG secondId) const
{
    if (firstId < 1 || secondId < 1)
        return nullptr;
    for (POSITION pos = GetHeadPosition(); pos;) {
        sObsFiltDef* def = Next<sObsFiltDef>(*this, pos);
        if (def->nFirstId == firstId && def->nSecondId == secondId)
            return def;
    }
    return nullptr;
}

sObsFiltDef* CObsFiltDefList::FindBySecondId(LONG secondId) const
{
    if (secondId < 1)
        return nullptr;
    for (POSITION pos = GetHeadPosition(); pos;) {
        sObsFiltDef* def = Next<sObsFiltDef>(*this, pos);
        if (def->nSecondId == secondId)
            return def;
    }
    return nullptr;
}

void CObsFiltDefList::SetFlagForSecondId(LONG secondId, bool on)
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        sObsFiltDef* def = Next<sObsFiltDef>(*this, pos);
        if (def->nSecondId == secondId)
            SetOptionBit(def->nFlags, 0, on);
    }
}

int CObsFiltDefList::Compare(const CObsFiltDefList& other) const { return CompareLists<sObsFiltDef>(*this, other); }

int CObsFiltDefList::ReadFromIpcBuffer(CIpcBuffer& buffer, int block)
{
    return ReadIpcRecords<sObsFiltDef>(*this, buffer, block);
}

int CObsFiltDefList::WriteToIpcBuffer(CIpcBuffer& buffer, int block)
{
    return WriteIpcRecords<sObsFiltDef>(*this, buffer, block);
}

int CObsFiltDefList::WriteToFile(CDbFile& file)
{
    return WriteFileBlock<sObsFiltDef>(*this, file, kDbBlockObservationFilters);
}

int CObsFiltDefList::ReadFromFile(CDbFile& file)
{
    sDbBlockHeader header;
    if (!file.ReadExact(header))
        return 0;
    const ULONGLONG end = file.GetPosition() + static_cast<uint32_t>(header.nSize);
    while (file.GetPosition() < end) {
        if (end - file.GetPosition() < sizeof(sObsFiltDef))
            return 0;
        auto def = std::make_unique<sObsFiltDef>();
        if (!file.ReadBytes(def.get(), sizeof(sObsFiltDef)))
            return 0;
        AddTail(def.get());
        def.release();
    }
    return 1;
}
