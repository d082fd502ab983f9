/*
 * Builds header records byte by byte, puts them into a CHdrList and checks what its datum,
 * projection, height-model and survey-unit functions find or change. Records go in through
 * AddDatum, Pair and PutDatumField, and results are mostly read back at raw offsets with GetField,
 * so the expected layouts stand in the tests themselves. The HdrDatums fixture gives each test an
 * empty list; loops over cases make a list per case. Datum ids and datum indices differ: the
 * expected index is the id minus 1, whatever the record's position.
 */
#include "definitions/DefTypes.h"
#include "definitions/HdrFields.h"
#include "definitions/HdrList.h"
#include "infrastructure/HeightModels.h"
#include "platform/imports/UnitLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Block = std::vector<BYTE>;

// Copies bytes, so the offset needs no alignment. The type of v decides how many bytes are
// written, which is why callers spell out int32_t or double. The block must already reach offset +
// sizeof v, as nothing is grown or checked here.
template <class T> void PutDatumField(Block& b, int offset, T v) { std::memcpy(b.data() + offset, &v, sizeof v); }
// Reads back what PutDatumField wrote. T stands only in the return type, so each call must name
// it, and data must not be null.
template <class T> T GetField(const void* data, int offset)
{
    T v;
    std::memcpy(&v, static_cast<const BYTE*>(data) + offset, sizeof v);
    return v;
}

void AddDatum(CHdrList& list, int32_t id, const char* datum, const char* ellipsoid, double a, double invF,
              double unitFactor = 1.0)
{
    // Zeroing the record first leaves a terminator after each name, because strncpy is given one
    // byte less than the field holds.
    sDatumRecord r{};
    r.nId = id;
    std::strncpy(r.szDatumName, datum, sizeof r.szDatumName - 1);
    std::strncpy(r.szEllipsoidName, ellipsoid, sizeof r.szEllipsoidName - 1);
    r.dSemiMajorAxis = a;
    r.dAxisUnitFactor = unitFactor;
    r.dInverseFlattening = invF;
    list.AddEntry(13, 72, &r);
}

void AddWgs84(CHdrList& list, int32_t id) { AddDatum(list, id, "WGS 84", "WGS 84", 6378137.0, 298.257223563); }
// Has the same semi-major axis as AddWgs84 and an inverse flattening that differs from the sixth
// decimal on, so a lookup that tells the two ellipsoids apart by number needs that precision.
void AddGrs80(CHdrList& list, int32_t id, const char* name)
{
    AddDatum(list, id, name, "GRS 1980", 6378137.0, 298.257222101);
}

// Two ids at offsets 0 and 4, the start shared by the shift and epoch records below. The rest
// stays zero, and size must be at least 8.
Block Pair(int size, int32_t a, int32_t b)
{
    Block r(size);
    PutDatumField(r, 0, a);
    PutDatumField(r, 4, b);
    return r;
}

class HdrDatums : public ::testing::Test {
protected:
    // The survey and angle units are process-wide: put them back.
    void TearDown() override
    {
        // TearDown also runs after a failed assertion has ended a test early, so changed units
        // can't reach the next test.
        SetUnit(UNIT_METERS);
        SetAngUnit(ANGUNIT_DEGREES);
    }
    CHdrList list;
};

TEST_F(HdrDatums, Wgs84IsChosenOverAnotherDatum)
{
    AddDatum(list, 1, "ED50", "International 1924", 6378388.0, 297.0);
    AddWgs84(list, 2);
    int32_t id = 0;
    EXPECT_TRUE(list.FindWgs84Datum(id, 0));
    // The id comes from the record itself, and the index is that id minus 1.
    EXPECT_EQ(id, 2);
    EXPECT_EQ(list.GetWgs84DatumIndex(0), 1);
}

TEST_F(HdrDatums, ItrfCountsAsWgs84OnlyWithFallback)
{
    AddGrs80(list, 4, "ETRS89");
    AddGrs80(list, 3, "ITRF2014");
    int32_t id = -7;
    EXPECT_FALSE(list.FindWgs84Datum(id, 0));
    EXPECT_EQ(list.GetWgs84DatumIndex(0), -1);
    EXPECT_TRUE(list.FindWgs84Datum(id, 1));
    EXPECT_EQ(id, 3);
    // Id 3 gives index 2 although the list holds two records, at positions 0 and 1. The index
    // therefore follows the id and can't be used as a position in the list.
    EXPECT_EQ(list.GetWgs84DatumIndex(1), 2);

    EXPECT_TRUE(list.FindItrfRealizationDatum(id, "ITRF2014"));
    EXPECT_EQ(id, 3);
    // Both records carry the GRS 1980 ellipsoid; the one added first, with id 4, is expected.
    EXPECT_TRUE(list.FindGrs80Datum(id, 0));
    EXPECT_EQ(id, 4);
}

TEST_F(HdrDatums, DatumRecordsTooShortForTheirIdAreNotFound)
{
    // These are the two low bytes of a little-endian id 1. A lookup that compared four bytes
    // without looking at the entry size would read past the record.
    BYTE two[2] = {1, 0};
    list.AddEntry(13, 2, two);
    EXPECT_EQ(list.FindDatumEllipsoid(1), nullptr);
    EXPECT_FALSE(list.HasDatumEllipsoidId1());
    EXPECT_EQ(list.GetDatumOneIndex(), -1);
    AddWgs84(list, 1);
    // The usable record is the second of type 13, yet its index is 0, since its id is 1.
    EXPECT_EQ(list.GetDatumOneIndex(), 0);
    EXPECT_EQ(list.FindDatumEllipsoid(1), list.GetEntryData(13, 2));
}

TEST_F(HdrDatums, ShiftsAndEpochsMatchThePairInEitherOrder)
{
    // The 88-byte record links 1 to 2 and the 40-byte ones link 3 to 1. The queries below mostly
    // name the pair the other way round, so the lookup has to try both orders.
    const Block shift = Pair(88, 1, 2), q = Pair(40, 3, 1);
    list.AddEntry(206, 88, shift.data());
    list.AddEntry(188, 40, q.data());
    list.AddEntry(247, 40, q.data());
    EXPECT_EQ(list.FindDatumShift(2, 1), list.GetEntryData(206, 1));
    EXPECT_EQ(list.FindDatumShift(1, 3), nullptr);
    EXPECT_TRUE(list.HasDatumShift(1, 2));
    EXPECT_TRUE(list.HasQDatumShift(1, 3));
    EXPECT_FALSE(list.HasQDatumShift(1, 2));
    EXPECT_EQ(list.FindQDatumEpoch(1, 3), list.GetEntryData(247, 1));
    // Types 246 and 247 are kept apart: the type 247 record for this pair does not answer a search
    // for type 246.
    EXPECT_EQ(list.FindDatumEpoch(1, 3), nullptr);
    // A record too short for the to-datum links nothing.
    list.AddEntry(246, 4, shift.data());
    // The four bytes hold just id 1. If the absent second id were taken as zero, this query for 1
    // and 0 would match.
    EXPECT_EQ(list.FindDatumEpoch(1, 0), nullptr);
}

TEST_F(HdrDatums, EnsureDatumShiftsAddsTheFirstPairOnce)
{
    AddWgs84(list, 1);
    AddGrs80(list, 2, "ETRS89");
    AddGrs80(list, 3, "ITRF2014");
    // False although four records are added: adding records does not count as a change for the
    // result. The next test shows when it is true.
    EXPECT_FALSE(list.EnsureDatumShifts());
    for (auto [type, size] : {std::pair{206, 88}, {188, 40}, {246, 88}, {247, 40}}) {
        ASSERT_EQ(list.CountEntries(type), 1) << type;
        const sHdrEntry* e = list.GetEntry(type, 1);
        EXPECT_EQ(e->nSize, size);
        EXPECT_EQ(e->nFirstEvent, -1);
        // Comparing the whole block also proves that everything after the two ids is zero. The
        // pair comes from the first two datums, and the third is not linked.
        EXPECT_EQ(Block(e->pData, e->pData + size), Pair(size, 1, 2)) << type;
    }
    EXPECT_FALSE(list.EnsureDatumShifts());
    // Three datums plus one record of each of the four types; the second call adds nothing.
    EXPECT_EQ(list.GetCount(), 7);
}

// Both codes, 60 at offset 16 and 20 at offset 20, are expected in the shift and the epoch record
// together or in neither. The epoch record stores its pair reversed and must still be found.
TEST_F(HdrDatums, EnsureDatumShiftsSetsTheMethodWhenTheEpochIsSet)
{
    // The first epoch must be set for either kind. Kind 1 then needs the second epoch at offset
    // 24, and kind 2 the one at offset 32. Kind 3, a first epoch of 1899 or a second code that is
    // already 5 leaves the records as they are.
    struct Case {
        int32_t secondCode, kind;
        double first, second, kind2;
        bool changes;
    };
    const Case cases[] = {
        {0, 2, 2000.0, 0.0, 2010.0, true},  {0, 1, 2000.0, 2005.0, 0.0, true},
        {0, 1, 2000.0, 0.0, 0.0, false},    {0, 3, 2000.0, 2005.0, 0.0, false},
        {0, 1, 1899.0, 2005.0, 0.0, false}, {5, 1, 2000.0, 2005.0, 0.0, false},
    };
    for (const Case& c : cases) {
        // A list per case, because the checks look at the first record of a type and would
        // otherwise see that of the first case.
        CHdrList l;
        Block shift = Pair(88, 1, 2), epoch = Pair(88, 2, 1), q = Pair(40, 1, 2);
        PutDatumField(shift, 20, c.secondCode);
        PutDatumField(q, 8, c.kind);
        PutDatumField(q, 16, c.first);
        PutDatumField(q, 24, c.second);
        PutDatumField(q, 32, c.kind2);
        l.AddEntry(206, 88, shift.data());
        l.AddEntry(246, 88, epoch.data());
        l.AddEntry(247, 40, q.data());
        EXPECT_EQ(l.EnsureDatumShifts(), c.changes) << c.kind << " " << c.first;
        const void* s = l.GetEntryData(206, 1);
        const void* e = l.GetEntryData(246, 1);
        EXPECT_EQ(GetField<int32_t>(s, 16), c.changes ? 60 : 0);
        EXPECT_EQ(GetField<int32_t>(s, 20), c.changes ? 20 : c.secondCode);
        EXPECT_EQ(GetField<int32_t>(e, 16), c.changes ? 60 : 0);
        EXPECT_EQ(GetField<int32_t>(e, 20), c.changes ? 20 : 0);
    }
}

TEST_F(HdrDatums, CompleteDatumShiftsAddsWhatEachShiftLacks)
{
    Block s12 = Pair(88, 1, 2), s13 = Pair(88, 1, 3);
    // Six distinct values at offsets 8 to 28, so that a value copied to the wrong place in the new
    // epoch record shows.
    for (int k = 0; k < 6; ++k)
        PutDatumField(s13, 8 + 4 * k, 100 + k);
    list.AddEntry(206, 88, s12.data());
    list.AddEntry(206, 88, s13.data());
    // This record is stored as 2 and 1 while the shift says 1 and 2. It must count as present, so
    // just the pair 1 and 3 gets a new type 188 record.
    const Block q21 = Pair(40, 2, 1);
    list.AddEntry(188, 40, q21.data());
    list.CompleteDatumShifts();

    ASSERT_EQ(list.CountEntries(188), 2);
    EXPECT_EQ(list.GetEntryData(188, 1), list.FindQDatumShift(1, 2)); // kept, not duplicated
    EXPECT_TRUE(list.HasQDatumShift(3, 1));
    ASSERT_EQ(list.CountEntries(246), 2);
    const void* e13 = list.FindDatumEpoch(1, 3);
    ASSERT_NE(e13, nullptr);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(GetField<int32_t>(e13, 8 + 4 * k), 100 + k);
    // The copy covers the six integers; the double at offset 32 starts at zero.
    EXPECT_EQ(GetField<double>(e13, 32), 0.0);
    EXPECT_EQ(list.CountEntries(247), 2);
    EXPECT_EQ(list.GetEntry(247, 1)->nSize, 40);

    list.CompleteDatumShifts();
    // Two shifts with three companions each make 8 entries, and a second run finds nothing to add.
    EXPECT_EQ(list.GetCount(), 8);

    // Without shifts, the companions go.
    CHdrList orphans;
    orphans.AddEntry(188, 40, q21.data());
    orphans.AddEntry(246, 88, s12.data());
    orphans.AddEntry(247, 40, q21.data());
    // A record of an unrelated type, which must survive when the companions are removed.
    orphans.AddEntry(153, 48, nullptr);
    orphans.CompleteDatumShifts();
    EXPECT_EQ(orphans.GetCount(), 1);
}

// The second argument decides about epochs that are already set: 0 fills those still at zero, 1
// overwrites them too. The result says whether a record changed.
TEST_F(HdrDatums, SetDatumEpochTouchesOnlyKindTwoRecords)
{
    auto add = [&](int32_t kind, double epoch) {
        Block q = Pair(40, 1, 2);
        PutDatumField(q, 8, kind);
        PutDatumField(q, 32, epoch);
        list.AddEntry(247, 40, q.data());
    };
    add(2, 0.0);
    add(2, 2001.0);
    add(1, 0.0);
    // A year before 1900 and a NaN are refused even with overwriting on, and the stored epoch
    // stays zero.
    EXPECT_FALSE(list.SetDatumEpoch(1899.9, 1));
    EXPECT_FALSE(list.SetDatumEpoch(std::nan(""), 1));
    EXPECT_EQ(GetField<double>(list.GetEntryData(247, 1), 32), 0.0);

    EXPECT_TRUE(list.SetDatumEpoch(2020.5, 0));
    EXPECT_EQ(GetField<double>(list.GetEntryData(247, 1), 32), 2020.5);
    EXPECT_EQ(GetField<double>(list.GetEntryData(247, 2), 32), 2001.0);
    EXPECT_EQ(GetField<double>(list.GetEntryData(247, 3), 32), 0.0);
    // The first record was filled by the call above, the second had an epoch before, and the third
    // is of kind 1, so nothing is left to fill.
    EXPECT_FALSE(list.SetDatumEpoch(2021.0, 0));

    EXPECT_TRUE(list.SetDatumEpoch(2022.25, 1));
    EXPECT_EQ(GetField<double>(list.GetEntryData(247, 2), 32), 2022.25);
    EXPECT_EQ(GetField<double>(list.GetEntryData(247, 3), 32), 0.0);
    EXPECT_TRUE(list.SetDatumEpochNow(1));
    // Epochs are decimal years, and this one comes from the machine's clock, which must be past
    // the start of 2024.
    EXPECT_GT(GetField<double>(list.GetEntryData(247, 1), 32), 2024.0);
}

TEST_F(HdrDatums, ReplaceDatumIdRewritesIdsAndIndices)
{
    // The type 258 record refers to datums by index at offsets 32, 36 and 308; the types 71, 206
    // and 200 hold ids. Replacing id 2 by 5 must therefore turn index 1 into 4 but id 2 into 5.
    Block gnss(712), system(40), shift = Pair(88, 2, 3), dgps(24);
    PutDatumField(gnss, 32, int32_t{0});
    PutDatumField(gnss, 36, int32_t{1});
    PutDatumField(gnss, 308, int32_t{1});
    PutDatumField(system, 16, int32_t{2});
    PutDatumField(dgps, 20, int32_t{2});
    list.AddEntry(258, 712, gnss.data());
    list.AddEntry(71, 40, system.data());
    list.AddEntry(206, 88, shift.data());
    list.AddEntry(200, 24, dgps.data());
    Block other(40);
    PutDatumField(other, 16, int32_t{2});
    list.AddEntry(72, 40, other.data());

    list.ReplaceDatumId(2, 5);
    const void* g = list.GetEntryData(258, 1);
    EXPECT_EQ(GetField<int32_t>(g, 32), 0);
    EXPECT_EQ(GetField<int32_t>(g, 36), 4);
    EXPECT_EQ(GetField<int32_t>(g, 308), 4);
    EXPECT_EQ(GetField<int32_t>(list.GetEntryData(71, 1), 16), 5);
    EXPECT_EQ(GetField<int32_t>(list.GetEntryData(206, 1), 0), 5);
    EXPECT_EQ(GetField<int32_t>(list.GetEntryData(206, 1), 4), 3);
    EXPECT_EQ(GetField<int32_t>(list.GetEntryData(200, 1), 20), 5);
    // Type 72 has the same size and the same value at the same offset as the type 71 record, yet
    // is left alone: the entry type decides where ids are looked for.
    EXPECT_EQ(GetField<int32_t>(list.GetEntryData(72, 1), 16), 2);
}

// With two datums the valid indices are 0 and 1, so 2 and 7 go back to 0 while 1 stays.
TEST_F(HdrDatums, ClampDatumIndicesResetsIndicesPastTheDatums)
{
    Block gnss(712), old(664), node(688), shortGnss(100), system(40);
    PutDatumField(gnss, 8, int32_t{9});
    PutDatumField(gnss, 32, int32_t{2});
    PutDatumField(gnss, 36, int32_t{1});
    PutDatumField(old, 0, int32_t{9});
    PutDatumField(old, 20, int32_t{7});
    PutDatumField(node, 308, int32_t{2});
    PutDatumField(shortGnss, 32, int32_t{5});
    PutDatumField(system, 0, int32_t{44});
    PutDatumField(system, 16, int32_t{1});
    list.AddEntry(258, 712, gnss.data());
    list.AddEntry(205, 664, old.data());
    list.AddEntry(204, 688, node.data());
    list.AddEntry(258, 100, shortGnss.data());
    EXPECT_FALSE(list.ClampDatumIndices()); // no datum records: nothing to measure against

    AddWgs84(list, 1);
    AddGrs80(list, 2, "ETRS89");
    list.AddEntry(71, 40, system.data());
    EXPECT_TRUE(list.ClampDatumIndices());
    const void* g = list.GetEntryData(258, 1);
    EXPECT_EQ(GetField<int32_t>(g, 32), 0);
    EXPECT_EQ(GetField<int32_t>(g, 36), 1);
    // Resetting the first index also replaces the value at offset 8, here by the 44 that opens the
    // type 71 record for datum id 1, the datum of index 0.
    EXPECT_EQ(GetField<int32_t>(g, 8), 44);
    const void* o = list.GetEntryData(205, 1);
    EXPECT_EQ(GetField<int32_t>(o, 20), 0);
    EXPECT_EQ(GetField<int32_t>(o, 0), 9); // its first index was in range
    EXPECT_EQ(GetField<int32_t>(list.GetEntryData(204, 1), 308), 0);
    EXPECT_EQ(GetField<int32_t>(list.GetEntryData(258, 2), 32), 5); // not of the type's size
    // All indices are in range now, so a second run reports no change.
    EXPECT_FALSE(list.ClampDatumIndices());
}

TEST_F(HdrDatums, FixDatumUnitFactorsRepairsAxesAlreadyInMetres)
{
    // 6378137 times 0.3048 gives about 1944056, far from an Earth radius, so this axis is already
    // in metres and its factor becomes 1. The next one, 20925646 times 0.3048, gives about 6378137
    // and keeps its factor.
    AddDatum(list, 1, "A", "A", 6378137.0, 298.0, 0.3048);
    AddDatum(list, 2, "B", "B", 20925646.0, 298.0, 0.3048);
    list.FixDatumUnitFactors();
    EXPECT_EQ(static_cast<sDatumRecord*>(list.FindDatumEllipsoid(1))->dAxisUnitFactor, 1.0);
    EXPECT_EQ(static_cast<sDatumRecord*>(list.FindDatumEllipsoid(2))->dAxisUnitFactor, 0.3048);
}

TEST_F(HdrDatums, ProjectionParametersComeFromTheFirstParameterType)
{
    // Each lambert byte holds its own offset, so the output shows which source byte landed where.
    Block projection(80), lambert(88);
    PutDatumField(projection, 0, int32_t{13});
    for (int k = 0; k < 88; ++k)
        lambert[k] = static_cast<BYTE>(k);
    list.AddEntry(16, 80, projection.data());
    BYTE proj[80], grid[176], params[64];
    // The result is 0 for want of a parameter record, but the projection record is still copied
    // out.
    EXPECT_EQ(list.GetProjection(proj, grid, params), 0);
    EXPECT_EQ(GetField<int32_t>(proj, 0), 13);
    EXPECT_EQ(list.GetProjectionKind(), 13);
    EXPECT_EQ(list.GetLocalGridKind(), -1);

    list.AddEntry(19, 88, lambert.data());
    EXPECT_EQ(list.GetProjection(proj, grid, params), 1);
    // Source bytes 32 to 63 land at 4 and bytes 64 to 87 at 40. The gaps at 0 to 3 and 36 to 39
    // must be zero, also when the buffer was used before.
    Block expected(64);
    for (int k = 0; k < 32; ++k)
        expected[4 + k] = static_cast<BYTE>(32 + k);
    for (int k = 0; k < 24; ++k)
        expected[40 + k] = static_cast<BYTE>(64 + k);
    EXPECT_EQ(Block(params, params + 64), expected);

    // Transverse Mercator comes first and is copied whole.
    Block tm(64, 0x5a);
    list.AddEntry(17, 64, tm.data());
    EXPECT_EQ(list.GetProjection(proj, grid, params), 1);
    EXPECT_EQ(Block(params, params + 64), tm);

    // A short parameter record gives what it holds, zeros for the rest.
    CHdrList shortList;
    shortList.AddEntry(16, 80, projection.data());
    shortList.AddEntry(20, 40, lambert.data());
    EXPECT_EQ(shortList.GetProjection(proj, grid, params), 1);
    EXPECT_EQ(params[4], 0);
    // From a type 20 record the bytes from 0 on are taken, so params[35] is source byte 31. The
    // double at 40 lies beyond what the 40-byte record supplies.
    EXPECT_EQ(params[35], 31);
    EXPECT_EQ(GetField<double>(params, 40), 0.0);
}

// Each angle is stored as whole degrees, whole minutes, float seconds and a hemisphere letter.
// Bytes 32 to 87 hold their own offsets, so the tests can follow them into the new record.
Block OldLambert(int32_t d1, int32_t m1, float s1, char h1, int32_t d2, int32_t m2, float s2, char h2)
{
    Block r(88);
    PutDatumField(r, 0, d1);
    PutDatumField(r, 4, m1);
    PutDatumField(r, 8, s1);
    r[12] = static_cast<BYTE>(h1);
    PutDatumField(r, 16, d2);
    PutDatumField(r, 20, m2);
    PutDatumField(r, 24, s2);
    r[28] = static_cast<BYTE>(h2);
    for (int k = 32; k < 88; ++k)
        r[k] = static_cast<BYTE>(k);
    return r;
}

TEST_F(HdrDatums, UpgradeProjectionTurnsTheOldLambertRecordIntoTheKindsRecord)
{
    // The angles are 52 + 30/60 = 52.5 and 10 + 15/60 + 36/3600 = 10.26. The letter s makes the
    // second negative, in lower case as well.
    const Block lambert = OldLambert(52, 30, 0.0f, 'N', 10, 15, 36.0f, 's');
    for (int32_t kind : {12, 13, 14}) {
        CHdrList l;
        Block projection(80);
        PutDatumField(projection, 0, kind);
        l.AddEntry(16, 80, projection.data());
        l.AddEntry(19, 88, lambert.data());
        l.UpgradeProjection();
        // Kind 14 has no record to convert to here, so the old one must stay.
        if (kind == 14) {
            EXPECT_EQ(l.CountEntries(19), 1);
            continue;
        }
        EXPECT_EQ(l.CountEntries(19), 0);
        const int32_t type = kind == 12 ? 21 : 20;
        const sHdrEntry* e = l.GetEntry(type, 1);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->nSize, kind == 12 ? 72 : 104);
        EXPECT_EQ(Block(e->pData, e->pData + 32), Block(lambert.begin() + 32, lambert.begin() + 64));
        if (kind == 12) {
            // For kind 12 the first angle is stored times 1000, 52.5 becoming 52500, while the
            // second stays in degrees. Kind 13 keeps both in degrees, 32 bytes further on.
            EXPECT_EQ(GetField<double>(e->pData, 32), 52500.0);
            EXPECT_NEAR(GetField<double>(e->pData, 40), -10.26, 1e-12);
            EXPECT_EQ(Block(e->pData + 48, e->pData + 72), Block(lambert.begin() + 64, lambert.end()));
        } else {
            EXPECT_EQ(GetField<double>(e->pData, 64), 52.5);
            EXPECT_NEAR(GetField<double>(e->pData, 72), -10.26, 1e-12);
            EXPECT_EQ(Block(e->pData + 80, e->pData + 104), Block(lambert.begin() + 64, lambert.end()));
        }
    }
    CHdrList noProjection;
    noProjection.AddEntry(19, 88, lambert.data());
    noProjection.UpgradeProjection();
    // Without a projection record there is no kind to choose a target by, so the old record is
    // kept.
    EXPECT_EQ(noProjection.CountEntries(19), 1);
}

TEST_F(HdrDatums, GnssHeightModelsByIdAndSubId)
{
    auto gnss = [](int32_t id, int32_t sub, int32_t marker) {
        Block r(712);
        PutDatumField(r, 12, id);
        PutDatumField(r, 16, sub);
        PutDatumField(r, 32 + 8, marker); // the description's geoid id
        return r;
    };
    const Block a = gnss(3, 1, 77), b = gnss(3, 2, 88);
    list.AddEntry(258, 712, a.data());
    list.AddEntry(258, 712, b.data());
    sHeightModelRecord d;
    // Id 10003 finds the record with id 3, and sub-id 2 picks the second of the two.
    EXPECT_EQ(list.GetGnssHeightModel(&d, 10003, 2), 1);
    EXPECT_EQ(d.nGeoidId, 88);
    // Sub-id -1 accepts any sub-id, so the first record with the id wins.
    EXPECT_EQ(list.GetGnssHeightModel(&d, 3, -1), 1);
    EXPECT_EQ(d.nGeoidId, 77);
    EXPECT_EQ(list.GetGnssHeightModel(&d, 4, -1), 0);
    // A failed search clears the output, so the 77 from the call before must be gone.
    EXPECT_EQ(d.nGeoidId, 0);

    // Old records only count when there is no new one.
    Block old(664);
    PutDatumField(old, 4, int32_t{4});
    PutDatumField(old, 8, int32_t{0});
    PutDatumField(old, 16 + 8, int32_t{99});
    list.AddEntry(205, 664, old.data());
    EXPECT_EQ(list.GetGnssHeightModel(&d, 4, 0), 0);
    CHdrList oldOnly;
    oldOnly.AddEntry(205, 664, old.data());
    EXPECT_EQ(oldOnly.GetGnssHeightModel(&d, 4, 0), 1);
    EXPECT_EQ(d.nGeoidId, 99);

    // Through a system definition of type 12, whichever kind comes first.
    Block system(776);
    PutDatumField(system, 28, int32_t{12});
    PutDatumField(system, 68, int32_t{0});
    PutDatumField(system, 72, int32_t{4});
    PutDatumField(system, 76, int32_t{0});
    // The id 4 and sub-id 0 at offsets 72 and 76 lead to the old record, although the list also
    // has type 258 records. The direct search above ignores old records in that case.
    EXPECT_EQ(list.GetGnssHeightModelOfSystem(&d, system.data()), 1);
    EXPECT_EQ(d.nGeoidId, 99);
    PutDatumField(system, 28, int32_t{11});
    EXPECT_EQ(list.GetGnssHeightModelOfSystem(&d, system.data()), 0);
    EXPECT_EQ(list.GetGnssHeightModelOfSystem(&d, nullptr), 0);

    // A record too short for its description gives none.
    CHdrList shortList;
    // The 100 bytes include a matching id and sub-id, so it is the incomplete description that
    // rules the record out.
    shortList.AddEntry(258, 100, a.data());
    EXPECT_EQ(shortList.GetGnssHeightModel(&d, 3, 1), 0);
}

TEST_F(HdrDatums, ChartDatumDescriptionsAndFileResolution)
{
    sHeightModelPair pair;
    InitHeightModelPair(pair, 5);
    std::strcpy(pair.first.szGeoidFile, "C:\\Geoids\\model.pro");
    pair.second.nLevelId = 77;
    list.AddEntry(228, 1192, &pair);
    sHeightModelRecord d;
    // The second argument picks the half of the pair: 0 the first, 1 the second.
    EXPECT_EQ(list.GetChartDatumHeightModel(&d, 1), 1);
    EXPECT_EQ(d.nLevelId, 77);
    EXPECT_EQ(CHdrList().GetChartDatumHeightModel(&d, 0), 0);
    EXPECT_EQ(d.nLevelId, 0);

    list.ResolveAllHeightModelFiles();
    sHeightModelRecord expected = pair.first;
    ResolveHeightModelFiles(expected, false);
    EXPECT_EQ(list.GetChartDatumHeightModel(&d, 0), 1);
    EXPECT_STREQ(d.szGeoidFile, expected.szGeoidFile);
    // Without this check the comparison above would also pass if resolving left the path unchanged
    // on both sides.
    EXPECT_NE(std::string(d.szGeoidFile), std::string(pair.first.szGeoidFile));
}

TEST_F(HdrDatums, SurveyUnitGoesToTheUnitLibrary)
{
    EXPECT_EQ(list.ApplySurveyUnit(), 0);
    EXPECT_EQ(GetUnitConstant(), UNIT_METERS);
    EXPECT_EQ(list.GetSurveyUnitName(), CString(GetUnitName(1)));
    BYTE out[48];
    EXPECT_EQ(list.GetSurveyUnit(out), 0);

    Block unit(48);
    std::strcpy(reinterpret_cast<char*>(unit.data()), "US Survey Foot");
    PutDatumField(unit, 40, 1200.0 / 3937.0);
    list.AddEntry(153, 48, unit.data());
    // Radians are set beforehand so that the later check for degrees proves that ApplySurveyUnit
    // sets the angle unit too.
    SetAngUnit(ANGUNIT_RADIANS);
    EXPECT_EQ(list.ApplySurveyUnit(), 1);
    EXPECT_EQ(GetUnitConstant(), UNIT_US_SURVEY_FEET);
    EXPECT_EQ(GetAngUnit(), ANGUNIT_DEGREES);
    EXPECT_EQ(list.GetSurveyUnitName(), CString("US Survey Foot"));
    EXPECT_EQ(list.GetSurveyUnit(out), 1);
    EXPECT_EQ(Block(out, out + 48), unit);
}

TEST_F(HdrDatums, NamesAndLabels)
{
    AddDatum(list, 1, "ED50", "International 1924", 6378388.0, 297.0);
    // A static call, so the ED50 record in the list has no influence and the general name is
    // expected.
    EXPECT_EQ(CHdrList::GetDatumName(1, 0), CString("Survey Datum"));
    EXPECT_EQ(CHdrList::GetDatumNameOfIndex(0), CString("Survey Datum"));
    const CString name = GetCoordinateTypeName(1, FALSE);
    EXPECT_EQ(CHdrList::GetCoordinateTypeLabel(1, 0), name);
    EXPECT_EQ(CHdrList::GetCoordinateTypeLabel(1, 1), name + " Coordinates");
}

} // namespace
