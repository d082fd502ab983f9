// The header list's geodetic and unit set-up: datums, datum shifts and their
// epochs, the projection, the height-model descriptions of other records and
// the hand-over of the survey unit to the unit library.
#include "definitions/DefTypes.h"
#include "definitions/HdrFields.h"
#include "definitions/HdrList.h"
#include "definitions/HdrSubList.h"
#include "foundation/HVLTime.h"
#include "foundation/Units.h"
#include "infrastructure/HeightModels.h"
#include "platform/imports/UnitLibrary.h"

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

namespace {

enum : int32_t {
    kDatumEllipsoid = 13,
    kProjection = 16,
    kTransverseMercator = 17,
    kLambert = 19,
    kObliqueMercator = 20,
    kTangentPlane = 21,
    kGnssSystem = 71,
    kQDatumShift = 188,
    kOldGnssPosition = 205,
    kFixedNode = 204,
    kDatumShift = 206,
    kChartDatum = 228,
    kLocalGrid = 236,
    kDatumEpoch = 246,
    kQDatumEpoch = 247,
    kGnssPosition = 258,
};

// A datum record shorter than this is left alone by FixDatumUnitFactors and zero-filled by Datums.
constexpr int kDatumSize = 72;
constexpr int kDescriptionSize = static_cast<int>(sizeof(sHeightModelRecord));
// Epochs are decimal years. A value below 1900.0, such as the 0.0 of a zeroed record, counts as
// not set.
constexpr double kEpochUnset = 1900.0;

// Where each record type holds datum references: ids, or indices (id - 1).
struct DatumFields {
    int32_t type;
    // Only the first count offsets are used. The rest are zero from the initialiser and must not
    // be followed, because offset 0 is a real field.
    std::array<int, 3> offsets;
    int count;
    // True when the record stores id - 1, so that datum id 3 is stored as 2.
    bool indices;
};
// The index records refer to a datum three times, at the start of their embedded height-model
// description, 4 bytes in and 276 bytes in: 32, 36 and 308, or 16, 20 and 292. If a description
// offset in kDescriptions moves, these offsets move with it.
constexpr DatumFields kDatumFields[] = {
    {kDatumEllipsoid, {0}, 1, false},
    {kGnssSystem, {16}, 1, false},
    {kQDatumShift, {0, 4}, 2, false},
    {kDatumShift, {0, 4}, 2, false},
    {kDatumEpoch, {0, 4}, 2, false},
    {kQDatumEpoch, {0, 4}, 2, false},
    {200, {20}, 1, false},
    {kFixedNode, {32, 36, 308}, 3, true},
    {kGnssPosition, {32, 36, 308}, 3, true},
    {kOldGnssPosition, {16, 20, 292}, 3, true},
};

// Where the height-model descriptions lie in the records that embed them.
struct DescriptionPlace {
    // A type may appear more than once. The chart datum record has two rows because it embeds two
    // descriptions.
    int32_t type;
    int offset;
};
constexpr DescriptionPlace kDescriptions[] = {
    {kChartDatum, 16}, {kChartDatum, 592}, {kFixedNode, 32}, {kGnssPosition, 32}, {kOldGnssPosition, 16},
};

// Visits the entries of one type in list order until fn returns true. The position moves on before
// fn runs, so the walk does not depend on what fn does to the entry it was given.
template <class List, class Fn> void ForEach(List& list, int32_t type, Fn fn)
{
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        auto* entry = static_cast<sHdrEntry*>(list.GetNext(pos));
        if (entry->nRecId == type && fn(*entry))
            return;
    }
}

const sHdrEntry* FirstOf(const CHdrList& list, int32_t type) { return list.GetEntry(type, 1); }

// The pair has no direction: ids 1 and 2 match a record holding (1, 2) or (2, 1). An entry too
// short for both ids links nothing.
bool Links(const sHdrEntry& entry, int32_t a, int32_t b)
{
    int32_t from = 0, to = 0;
    if (!HdrGetField(entry, 0, from) || !HdrGetField(entry, 4, to))
        return false;
    return (from == a && to == b) || (from == b && to == a);
}

sHdrEntry* FindPair(const CHdrList& list, int32_t type, int32_t a, int32_t b)
{
    sHdrEntry* found = nullptr;
    // The lambda stores the match and returns true to end the walk, so the first matching record
    // in list order wins.
    ForEach(list, type, [&](sHdrEntry& e) { return Links(e, a, b) ? (found = &e, true) : false; });
    return found;
}

// Zeros and, when the entry holds the whole description at the offset, a copy.
int CopyDescription(const sHdrEntry* entry, int offset, void* out)
{
    // Clearing comes first so that the caller's buffer is defined even when the result is 0.
    // Unlike CopyHeld, a partly held description is not copied at all.
    std::memset(out, 0, kDescriptionSize);
    if (!entry || !HdrHolds(*entry, offset, kDescriptionSize))
        return 0;
    std::memcpy(out, entry->pData + offset, kDescriptionSize);
    return 1;
}

// Copies width bytes of the entry at from into out at to; the part the entry
// does not hold stays as it is (zero).
void CopyHeld(const sHdrEntry& entry, int from, BYTE* out, int to, int width)
{
    if (!entry.pData || from < 0 || entry.nSize <= from)
        return;
    // An entry of 50 bytes read from 32 with width 32 gives 18 bytes. The check above keeps the
    // difference positive, so the cast cannot wrap.
    std::memcpy(out + to, entry.pData + from, static_cast<size_t>(std::min(width, entry.nSize - from)));
}

// The datum records as full 72-byte records, in list order; a short entry
// gives zeros past its end and so an id of 0 at worst, which no search takes.
std::vector<sDatumRecord> Datums(const CHdrList& list)
{
    std::vector<sDatumRecord> datums;
    CHdrSubList sub(kDatumEllipsoid, list, kDatumSize);
    // Blocks are numbered from 1, and a null block ends the loop.
    for (int k = 1; const BYTE* block = sub.GetBlock(k); ++k) {
        sDatumRecord record;
        std::memcpy(&record, block, sizeof record);
        datums.push_back(record);
    }
    return datums;
}

// Lowest id rated 2 or more by first; with a second rating, the lowest id it
// rates 2 or more (and, with third, exactly 1) while first has none yet.
template <class First, class Second>
bool ChooseDatum(const CHdrList& list, int32_t& datumId, First first, Second second, bool useSecond, bool useThird)
{
    // One slot per preference, best first, with INT32_MAX for no match yet. Keeping the minimum
    // makes the result independent of record order within a slot.
    int32_t best[3] = {INT32_MAX, INT32_MAX, INT32_MAX};
    for (const sDatumRecord& d : Datums(list)) {
        if (first(&d) >= 2)
            best[0] = std::min(best[0], d.nId);
        // The second rating is skipped once the first has matched. Fallback ids gathered before
        // that do no harm, because the loop below takes slot 0 first.
        if (useSecond && best[0] == INT32_MAX) {
            const int rating = second(&d);
            if (rating >= 2)
                best[1] = std::min(best[1], d.nId);
            else if (useThird && rating == 1)
                best[2] = std::min(best[2], d.nId);
        }
    }
    datumId = 0;
    for (int32_t id : best)
        if (id != INT32_MAX) {
            datumId = id;
            break;
        }
    // Ids start at 1, so a chosen id below that is reported as no datum.
    return datumId >= 1;
}

// Reads degrees, minutes, float seconds and a hemisphere letter from 13 bytes and returns signed
// decimal degrees. For example 45, 30, 36.0 and 'S' give 45 + 0.5 + 0.01 = 45.51, returned as
// -45.51. Fields past the entry's end count as 0 and 'N'.
double LatitudeOf(const sHdrEntry& lambert, int offset)
{
    const double degrees = HdrFieldOr<int32_t>(lambert, offset, 0);
    const double minutes = HdrFieldOr<int32_t>(lambert, offset + 4, 0);
    const double seconds = HdrFieldOr<float>(lambert, offset + 8, 0.0f);
    const char hemisphere = HdrFieldOr<char>(lambert, offset + 12, 'N');
    const double value = degrees + minutes / 60.0 + seconds / 3600.0;
    return (hemisphere == 's' || hemisphere == 'S') ? -value : value;
}

} // namespace

// ------------------------------------------------------------------ units

void CHdrList::ApplySurveyUnitRecord(const void* record, int mode)
{
    // The record is 40 bytes of name followed by the factor as a double. The name may fill all 40
    // bytes without a terminator, so the buffer has a 41st byte that stays zero.
    if (record) {
        char name[41] = {};
        std::memcpy(name, record, 40);
        double factor = 0.0;
        std::memcpy(&factor, static_cast<const BYTE*>(record) + 40, sizeof factor);
        SetUnit(name, factor, mode);
    } else {
        // Without a record the unit is metres and mode is not used.
        SetUnit(UNIT_METERS);
    }
    SetAngUnit(ANGUNIT_DEGREES);
}

// The return value tells whether the list had a unit record. With 0 the unit library has been set
// to metres.
int CHdrList::ApplySurveyUnit() const
{
    BYTE record[48];
    const int found = GetSurveyUnit(record);
    ApplySurveyUnitRecord(found ? record : nullptr, 1);
    return found;
}

// Returns 1 for a short record as well. The bytes it does not hold are zero in the output, so a
// 40-byte record gives its name and a factor of 0.0.
int CHdrList::GetSurveyUnit(void* record48) const
{
    std::memset(record48, 0, 48);
    const sHdrEntry* entry = FirstOf(*this, HDR_SURVEY_UNIT);
    if (!entry)
        return 0;
    CopyHeld(*entry, 0, static_cast<BYTE*>(record48), 0, 48);
    return 1;
}

CString CHdrList::GetSurveyUnitName() const
{
    BYTE record[48];
    if (!GetSurveyUnit(record))
        return GetUnitName(1);
    char name[41] = {};
    std::memcpy(name, record, 40);
    return name;
}

// Both name look-ups take a unit class, so the type has to be converted first.
CString CHdrList::GetUnitNameOfType(int unitType, BOOL longForm)
{
    const int unitClass = GetUnitClass(unitType);
    return longForm ? GetUnitName(unitClass) : GetUnitShort(unitClass);
}

// ------------------------------------------------------------------ datums

void* CHdrList::FindDatumEllipsoid(int32_t datumId) const
{
    void* found = nullptr;
    ForEach(*this, kDatumEllipsoid, [&](sHdrEntry& e) {
        int32_t id = 0;
        return HdrGetField(e, 0, id) && id == datumId ? (found = e.pData, true) : false;
    });
    return found;
}

bool CHdrList::HasDatumEllipsoidId1() const { return FindDatumEllipsoid(1) != nullptr; }
// Indices are id - 1 throughout, so datum id 1 has index 0, and -1 stands for no datum.
int CHdrList::GetDatumOneIndex() const { return HasDatumEllipsoidId1() ? 0 : -1; }

// With a fallback, ITRF datums are considered when no datum rates 2 or more as WGS 84: first those
// rated at least 2, then those rated exactly 1.
bool CHdrList::FindWgs84Datum(int32_t& datumId, int fallback) const
{
    return ChooseDatum(*this, datumId, MatchWgs84Datum, MatchItrfDatum, fallback != 0, true);
}

int CHdrList::GetWgs84DatumIndex(int fallback) const
{
    int32_t id = 0;
    return FindWgs84Datum(id, fallback) ? id - 1 : -1;
}

// Stricter than the WGS 84 search: an ITRF rating of 1 is not enough here, even with the fallback
// on.
bool CHdrList::FindGrs80Datum(int32_t& datumId, int fallback) const
{
    return ChooseDatum(*this, datumId, MatchGrs80NonItrfDatum, MatchItrfDatum, fallback != 0, false);
}

bool CHdrList::FindItrfRealizationDatum(int32_t& datumId, LPCSTR realization) const
{
    // A null realization is searched as an empty text, since std::string cannot be built from a
    // null pointer.
    const std::string text = realization ? realization : "";
    auto rate = [&](const sDatumRecord* d) { return MatchItrfRealization(d, text); };
    // The template needs a second callable, but with both flags false it is not called.
    return ChooseDatum(*this, datumId, rate, rate, false, false);
}

CString CHdrList::GetDatumName(int32_t, int) { return "Survey Datum"; }

CString CHdrList::GetDatumNameOfIndex(int32_t datumIndex)
{
    // Turns an index into an id. Negative values pass through unchanged, so -1 does not become id
    // 0.
    return GetDatumName(datumIndex >= 0 ? datumIndex + 1 : datumIndex, 0);
}

CString CHdrList::GetCoordinateTypeLabel(int coordinateType, int withSuffix)
{
    CString label = GetCoordinateTypeName(coordinateType, FALSE);
    if (withSuffix)
        label += " Coordinates";
    return label;
}

// Renames one datum id wherever kDatumFields lists a reference. For 3 to 5, id fields holding 3
// become 5 and index fields holding 2 become 4. Calls act one after another, so swapping two ids
// needs a spare third id; otherwise the second call also changes what the first one wrote.
void CHdrList::ReplaceDatumId(int32_t oldId, int32_t newId)
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        auto& entry = *static_cast<sHdrEntry*>(GetNext(pos));
        for (const DatumFields& f : kDatumFields) {
            if (f.type != entry.nRecId)
                continue;
            const int32_t from = f.indices ? oldId - 1 : oldId;
            const int32_t to = f.indices ? newId - 1 : newId;
            // The fallback from + 1 differs from the value sought, so a field the entry does not
            // hold can never match.
            for (int k = 0; k < f.count; ++k)
                if (HdrFieldOr<int32_t>(entry, f.offsets[k], from + 1) == from)
                    HdrSetField(entry, f.offsets[k], to);
        }
    }
}

void CHdrList::FixDatumUnitFactors()
{
    ForEach(*this, kDatumEllipsoid, [](sHdrEntry& e) {
        if (HdrHolds(e, 0, kDatumSize)) {
            // The record is corrected in a local copy and written back, as the block is raw bytes
            // with no promised type or alignment.
            sDatumRecord record;
            std::memcpy(&record, e.pData, sizeof record);
            FixDatumAxisUnitFactor(&record);
            std::memcpy(e.pData, &record, sizeof record);
        }
        return false;
    });
}

namespace {

// Datum indices past the datum records become 0; when the first one was
// reset, the record's GNSS system reference (at systemOffset, when the type
// has one) becomes the first GNSS system on datum 1, if there is one.
bool ClampIndices(CHdrList& list, int32_t type, int32_t size, const std::array<int, 3>& offsets, int systemOffset)
{
    // Valid indices run from 0 to datums - 1. With three datum records, 3 is reset and 2 is kept.
    // With none there is no valid index, so the records are left as they are.
    const int datums = list.CountEntries(kDatumEllipsoid);
    if (datums == 0)
        return false;
    int32_t systemOnDatum1 = 0;
    bool haveSystem = false;
    ForEach(list, kGnssSystem, [&](sHdrEntry& e) {
        // GNSS systems store a datum id at 16, not an index. Id 1 is the datum that a reset index
        // of 0 refers to, so system and datum agree again after the change.
        if (HdrFieldOr<int32_t>(e, 16, 0) == 1 && HdrGetField(e, 0, systemOnDatum1))
            haveSystem = true;
        return haveSystem;
    });
    bool changed = false;
    ForEach(list, type, [&](sHdrEntry& e) {
        // The offsets belong to one record layout, so entries of any other size are skipped.
        if (e.nSize != size)
            return false;
        for (size_t k = 0; k < offsets.size(); ++k) {
            // Only the upper bound is tested, so a negative index stays as it is.
            if (HdrFieldOr<int32_t>(e, offsets[k], 0) < datums)
                continue;
            HdrSetField<int32_t>(e, offsets[k], 0);
            changed = true;
            if (k == 0 && systemOffset >= 0 && haveSystem)
                HdrSetField(e, systemOffset, systemOnDatum1);
        }
        return false;
    });
    return changed;
}

} // namespace

// The last argument is the offset of the GNSS system id: 8 in this type, 0 in type 205. The fixed
// node record passes -1 because it has none.
bool CHdrList::ClampGnssPositionDatumIndices() { return ClampIndices(*this, kGnssPosition, 712, {32, 36, 308}, 8); }
bool CHdrList::ClampOldGnssPositionDatumIndices() { return ClampIndices(*this, kOldGnssPosition, 664, {16, 20, 292}, 0); }
bool CHdrList::ClampFixedNodeDatumIndices() { return ClampIndices(*this, kFixedNode, 688, {32, 36, 308}, -1); }

bool CHdrList::ClampDatumIndices()
{
    // The results are stored before they are combined. Joining the calls directly with || would
    // skip the later clamps once one reported a change.
    const bool a = ClampGnssPositionDatumIndices();
    const bool b = ClampOldGnssPositionDatumIndices();
    const bool c = ClampFixedNodeDatumIndices();
    return a || b || c;
}

// ----------------------------------------------------- datum shifts, epochs

void* CHdrList::FindDatumShift(int32_t a, int32_t b) const
{
    const sHdrEntry* e = FindPair(*this, kDatumShift, a, b);
    return e ? e->pData : nullptr;
}
void* CHdrList::FindQDatumShift(int32_t a, int32_t b) const
{
    const sHdrEntry* e = FindPair(*this, kQDatumShift, a, b);
    return e ? e->pData : nullptr;
}
void* CHdrList::FindDatumEpoch(int32_t a, int32_t b) const
{
    const sHdrEntry* e = FindPair(*this, kDatumEpoch, a, b);
    return e ? e->pData : nullptr;
}
void* CHdrList::FindQDatumEpoch(int32_t a, int32_t b) const
{
    const sHdrEntry* e = FindPair(*this, kQDatumEpoch, a, b);
    return e ? e->pData : nullptr;
}
bool CHdrList::HasDatumShift(int32_t a, int32_t b) const { return FindPair(*this, kDatumShift, a, b) != nullptr; }
bool CHdrList::HasQDatumShift(int32_t a, int32_t b) const { return FindPair(*this, kQDatumShift, a, b) != nullptr; }

// Works by the number of shift records: with several nothing happens, with one its codes may be
// filled in from the epoch records, and with none a first set is built. True means that an
// existing shift and its epoch record were rewritten.
bool CHdrList::EnsureDatumShifts()
{
    const int shifts = CountEntries(kDatumShift);
    if (shifts > 1)
        return false;
    if (shifts == 1) {
        sHdrEntry& shift = *GetEntry(kDatumShift, 1);
        int32_t a = 0, b = 0;
        // The field at 20 must be 0, meaning not filled in yet. The fallback of 1 makes a record
        // too short for it fail the test.
        if (!HdrGetField(shift, 0, a) || !HdrGetField(shift, 4, b) || HdrFieldOr<int32_t>(shift, 20, 1) != 0)
            return false;
        sHdrEntry* epoch = FindPair(*this, kDatumEpoch, a, b);
        const sHdrEntry* qEpoch = FindPair(*this, kQDatumEpoch, a, b);
        // All sizes are checked before the first write, so the four writes below either all take
        // place or none does.
        if (!epoch || !qEpoch || !HdrHolds(*qEpoch, 0, 40) || !HdrHolds(shift, 0, 24) || !HdrHolds(*epoch, 0, 24))
            return false;
        const int32_t kind = HdrFieldOr<int32_t>(*qEpoch, 8, 0);
        if ((kind != 1 && kind != 2) || HdrFieldOr<double>(*qEpoch, 16, 0.0) < kEpochUnset)
            return false;
        // The epoch at 16 is known to be set here, and one of those at 24 and 32 must be set too.
        // Kind 2 with 2010.0, 0.0 and 2020.5 passes; 2010.0, 0.0 and 0.0 does not.
        if (HdrFieldOr<double>(*qEpoch, 24, 0.0) >= kEpochUnset || HdrFieldOr<double>(*qEpoch, 32, 0.0) >= kEpochUnset) {
            HdrSetField<int32_t>(shift, 16, 60);
            // This also ends the matter for later calls, which find a value other than 0 at 20 and
            // return early.
            HdrSetField<int32_t>(shift, 20, 20);
            HdrSetField<int32_t>(*epoch, 20, 20);
            HdrSetField<int32_t>(*epoch, 16, 60);
            return true;
        }
        return false;
    }
    const std::vector<sDatumRecord> datums = Datums(*this);
    if (datums.size() >= 2) {
        // One zeroed block serves all four types, as each starts with the two ids. The 40-byte
        // types take its first 40 bytes, and AddEntry copies, so the buffer can be reused.
        BYTE record[88] = {};
        BlockPut(record, 0, datums[0].nId);
        BlockPut(record, 4, datums[1].nId);
        AddEntry(kDatumShift, 88, record);
        AddEntry(kQDatumShift, 40, record);
        AddEntry(kDatumEpoch, 88, record);
        AddEntry(kQDatumEpoch, 40, record);
    }
    // Adding the first shift records counts as no change: no caller reads it.
    return false;
}

// Brings the three companion types in line with the shift records: every shift pair gets a record
// of each type, and without any shift the companions are removed.
void CHdrList::CompleteDatumShifts()
{
    if (CountEntries(kDatumShift) == 0) {
        for (int32_t type : {kQDatumShift, kDatumEpoch, kQDatumEpoch})
            RemoveEntries(type, 0);
        return;
    }
    struct Pair {
        int32_t a, b;
        BYTE words[24];
    };
    std::vector<Pair> pairs;
    // The pairs are collected before anything is added. A shift too short for both ids is left
    // out, while one that ends within the 24 bytes after them is padded with zeros.
    ForEach(*this, kDatumShift, [&](sHdrEntry& e) {
        Pair p{HdrFieldOr<int32_t>(e, 0, 0), HdrFieldOr<int32_t>(e, 4, 0), {}};
        CopyHeld(e, 8, p.words, 0, 24);
        if (HdrHolds(e, 0, 8))
            pairs.push_back(p);
        return false;
    });
    // All additions of a type come after its existing records.
    for (int32_t type : {kQDatumShift, kDatumEpoch, kQDatumEpoch}) {
        std::vector<std::array<BYTE, 88>> added;
        for (const Pair& p : pairs) {
            bool linked = FindPair(*this, type, p.a, p.b) != nullptr;
            // Pending records are not in the list yet, so FindPair cannot see them. This search
            // keeps a shift pair repeated in the same order from getting two records.
            for (const auto& r : added)
                linked = linked || (BlockGet<int32_t>(r.data(), 0) == p.a && BlockGet<int32_t>(r.data(), 4) == p.b);
            if (linked)
                continue;
            std::array<BYTE, 88> r{};
            BlockPut(r.data(), 0, p.a);
            BlockPut(r.data(), 4, p.b);
            // Only this type takes over the shift's bytes 8 to 31. The two Q types start with the
            // ids and zeros.
            if (type == kDatumEpoch)
                std::memcpy(r.data() + 8, p.words, sizeof p.words);
            added.push_back(r);
        }
        for (const auto& r : added)
            AddEntry(type, type == kDatumEpoch ? 88 : 40, r.data());
    }
}

bool CHdrList::SetDatumEpochNow(int force)
{
    return SetDatumEpoch(CHVLTime::CurrentDecimalYearFromSystemTime(), force);
}

bool CHdrList::SetDatumEpoch(double decimalYear, int force)
{
    // Written as a negated comparison so that NaN is rejected along with years before 1900.
    if (!(decimalYear >= kEpochUnset))
        return false;
    bool changed = false;
    ForEach(*this, kQDatumEpoch, [&](sHdrEntry& e) {
        double epoch = 0.0;
        // Only records of kind 2 have their epoch at 32 changed. Without force, 0.0 is replaced by
        // the given year but 2010.0 is kept.
        if (HdrFieldOr<int32_t>(e, 8, 0) == 2 && HdrGetField(e, 32, epoch) && (force || epoch < kEpochUnset)) {
            HdrSetField(e, 32, decimalYear);
            changed = true;
        }
        return false;
    });
    return changed;
}

// ------------------------------------------------------------- projection

int32_t CHdrList::GetProjectionKind() const
{
    const sHdrEntry* e = FirstOf(*this, kProjection);
    return e ? HdrFieldOr<int32_t>(*e, 0, -1) : -1;
}

int32_t CHdrList::GetLocalGridKind() const
{
    const sHdrEntry* e = FirstOf(*this, kLocalGrid);
    return e ? HdrFieldOr<int32_t>(*e, 0, -1) : -1;
}

// All three outputs are cleared first. The result is 1 only when a parameter record was found; on
// 0 the local grid and the projection may still have been filled.
int CHdrList::GetProjection(void* projection80, void* localGrid176, void* parameters64) const
{
    auto* out = static_cast<BYTE*>(parameters64);
    std::memset(projection80, 0, 80);
    std::memset(localGrid176, 0, 176);
    std::memset(out, 0, 64);
    if (const sHdrEntry* grid = FirstOf(*this, kLocalGrid))
        CopyHeld(*grid, 0, static_cast<BYTE*>(localGrid176), 0, 176);
    const sHdrEntry* projection = FirstOf(*this, kProjection);
    if (!projection)
        return 0;
    CopyHeld(*projection, 0, static_cast<BYTE*>(projection80), 0, 80);

    // Where each parameter type keeps the 32 bytes and three doubles that the
    // common 64-byte form holds at +4, +40, +48 and +56.
    struct Source {
        // Table order decides when the list holds records of several of these types.
        int32_t type;
        int block, d40, d48, d56;
    };
    static constexpr Source kSources[] = {
        {18, 0, 32, 40, 48}, {kLambert, 32, 64, 72, 80}, {kObliqueMercator, 0, 80, 88, 96},
        {kTangentPlane, 0, 48, 56, 64}, {22, 0, 32, 40, 48}, {237, 0, 32, 40, 48},
    };
    // This type already has the common layout and is copied whole. It takes precedence over the
    // types in the table.
    if (const sHdrEntry* tm = FirstOf(*this, kTransverseMercator)) {
        CopyHeld(*tm, 0, out, 0, 64);
        return 1;
    }
    for (const Source& s : kSources)
        if (const sHdrEntry* p = FirstOf(*this, s.type)) {
            // For the oblique Mercator, bytes 0 to 31 go to 4 and the doubles at 80, 88 and 96 go
            // to 40, 48 and 56. The first four output bytes stay zero for every type in the table.
            CopyHeld(*p, s.block, out, 4, 32);
            CopyHeld(*p, s.d40, out, 40, 8);
            CopyHeld(*p, s.d48, out, 48, 8);
            CopyHeld(*p, s.d56, out, 56, 8);
            return 1;
        }
    return 0;
}

// Replaces the first Lambert record of a kind 12 or 13 projection with a tangent plane or oblique
// Mercator record. The bytes land where kSources looks for them in the new type, so the common
// form keeps the same 32 bytes and three doubles. The projection record itself is not changed.
void CHdrList::UpgradeProjection()
{
    const int32_t kind = GetProjectionKind();
    const sHdrEntry* lambert = FirstOf(*this, kLambert);
    if (!FirstOf(*this, kProjection) || !lambert || (kind != 12 && kind != 13))
        return;
    BYTE record[104] = {};
    CopyHeld(*lambert, 32, record, 0, 32);
    const double first = LatitudeOf(*lambert, 0);
    const double second = LatitudeOf(*lambert, 16);
    int32_t type = kObliqueMercator, size = 104;
    if (kind == 13) {
        BlockPut(record, 64, first);
        BlockPut(record, 72, second);
        CopyHeld(*lambert, 64, record, 80, 16);
        CopyHeld(*lambert, 80, record, 96, 8);
    } else {
        type = kTangentPlane;
        size = 72;
        // The first value is scaled and the second is not: 45.5 is stored as 45500.0.
        BlockPut(record, 32, first * 1000.0);
        BlockPut(record, 40, second);
        CopyHeld(*lambert, 64, record, 48, 16);
        CopyHeld(*lambert, 80, record, 64, 8);
    }
    // Frees the entry lambert points to, so everything needed from it must have been copied by
    // now.
    RemoveEntry(kLambert, 1);
    AddEntry(type, size, record);
}

// ---------------------------------------------------------- height models

int CHdrList::GetChartDatumHeightModel(void* description576, int second) const
{
    // The two descriptions lie back to back: the first starts at 16 and the second 576 bytes
    // later, at 592.
    return CopyDescription(FirstOf(*this, kChartDatum), second ? 592 : 16, description576);
}

namespace {

// The first GNSS position record of the id and sub-id (-1 any); type-205
// records only when the list has no 258 record at all.
int CopyGnssDescription(const CHdrList& list, void* out, int32_t id, int32_t subId)
{
    const bool current = list.CountEntries(kGnssPosition) > 0;
    const int32_t type = current ? kGnssPosition : kOldGnssPosition;
    // The newer type has 8 more bytes in front of the id and sub-id.
    const int base = current ? 8 : 0;
    const sHdrEntry* found = nullptr;
    ForEach(list, type, [&](sHdrEntry& e) {
        int32_t k1 = 0, k2 = 0;
        if (!HdrGetField(e, base + 4, k1) || !HdrGetField(e, base + 8, k2))
            return false;
        return k1 == id && (k2 == subId || subId == -1) ? (found = &e, true) : false;
    });
    // With no match found is null and the output is zeros. An unmatched id does not lead to a
    // search of the older type.
    return CopyDescription(found, current ? 32 : 16, out);
}

} // namespace

int CHdrList::GetGnssHeightModel(void* description576, int32_t id, int32_t subId) const
{
    // Only the last four digits of a large id are compared, so 20015 looks for 15. Smaller ids,
    // negative ones included, are used as given.
    if (id >= 10000)
        id %= 10000;
    return CopyGnssDescription(*this, description576, id, subId);
}

int CHdrList::GetGnssHeightModelOfSystem(void* description576, const void* systemDefinition) const
{
    // Cleared before any test, so every early return leaves a zeroed description.
    std::memset(description576, 0, kDescriptionSize);
    if (!systemDefinition)
        return 0;
    const auto* record = static_cast<const BYTE*>(systemDefinition);
    // The definition is read without a size check. The caller must supply at least 80 bytes, as
    // the last key lies at 76.
    if (BlockGet<int32_t>(record, 28) != 12)
        return 0;
    const int32_t keys[3] = {BlockGet<int32_t>(record, 68), BlockGet<int32_t>(record, 72),
                             BlockGet<int32_t>(record, 76)};
    // Either kind of GNSS position record, whichever comes first.
    for (POSITION pos = GetHeadPosition(); pos;) {
        const auto& e = *static_cast<const sHdrEntry*>(GetNext(pos));
        if (e.nRecId != kGnssPosition && e.nRecId != kOldGnssPosition)
            continue;
        const int base = e.nRecId == kGnssPosition ? 8 : 0;
        int32_t k[3] = {};
        // All three keys must agree, including the one at base that CopyGnssDescription does not
        // compare. The first match settles the result: if it is too short for the description, the
        // search does not go on.
        if (HdrGetField(e, base, k[0]) && HdrGetField(e, base + 4, k[1]) && HdrGetField(e, base + 8, k[2]) &&
            k[0] == keys[0] && k[1] == keys[1] && k[2] == keys[2])
            return CopyDescription(&e, e.nRecId == kGnssPosition ? 32 : 16, description576);
    }
    return 0;
}

void CHdrList::ResolveAllHeightModelFiles()
{
    for (const DescriptionPlace& place : kDescriptions)
        ForEach(*this, place.type, [&](sHdrEntry& e) {
            // Checked for each place, so a chart datum record that ends before its second
            // description still has the first one resolved.
            if (HdrHolds(e, place.offset, kDescriptionSize)) {
                sHeightModelRecord description;
                std::memcpy(&description, e.pData + place.offset, sizeof description);
                ResolveHeightModelFiles(description, false);
                std::memcpy(e.pData + place.offset, &description, sizeof description);
            }
            return false;
        });
}
