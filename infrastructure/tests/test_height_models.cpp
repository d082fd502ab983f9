/*
 * Checks the rules for height model ids, the records that pair a geoid model with a level model,
 * and the comparison of datums. Ids are sorted into classes and packed into one code; records then
 * use the same classes to decide which file names are kept, rewritten or compared. Copying a
 * record resolves its names on the way, and equality works on resolved names too. The datum tests
 * stand apart: they compare axis and flattening within a relative tolerance first and let names
 * refine the answer.
 */
#include "infrastructure/HeightModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{

// The record is initialised first so that all other fields have known values. strncpy fills the
// rest of a field with zeros but adds no terminator when the text takes up the whole field.
sHeightModelRecord Record(int geoidId, const char* geoidFile, int levelId, const char* levelFile)
{
    sHeightModelRecord r;
    InitHeightModelRecord(r, 0);
    r.nGeoidId = geoidId;
    r.nLevelId = levelId;
    std::strncpy(r.szGeoidFile, geoidFile, sizeof r.szGeoidFile);
    std::strncpy(r.szLevelFile, levelFile, sizeof r.szLevelFile);
    return r;
}

// The axis is given in its own unit, and axis times factor is the length that gets compared. A
// test in feet therefore passes 6378137.0 / 0.3048 with the factor 0.3048.
sDatumRecord Datum(const char* datum, const char* ellipsoid, double axis, double factor,
                   double inverseFlattening)
{
    sDatumRecord d;
    std::memset(&d, 0, sizeof d);
    std::strncpy(d.szDatumName, datum, sizeof d.szDatumName);
    std::strncpy(d.szEllipsoidName, ellipsoid, sizeof d.szEllipsoidName);
    d.dSemiMajorAxis = axis;
    d.dAxisUnitFactor = factor;
    d.dInverseFlattening = inverseFlattening;
    return d;
}

} // namespace

// The cases sit on the class borders: geoid models run from 2 to 998 and level models from 1001 to
// 1998, while 999 and 1999 belong to neither. The classes overlap, since 900 and 1900 are special
// and also valid models of their kind.
TEST(HeightModels, IdClasses)
{
    const struct {
        int id;
        bool special, geoid, level;
    } cases[] = {
        {0, true, false, false},    {1, true, false, false},     {2, false, true, false},
        {900, true, true, false},   {998, false, true, false},   {999, false, false, false},
        {1000, true, false, false}, {1001, false, false, true},  {1900, true, false, true},
        {1998, false, false, true}, {1999, false, false, false}, {-1, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSpecialHeightModelId(c.id), c.special) << c.id;
        EXPECT_EQ(IsGeoidModelId(c.id), c.geoid) << c.id;
        EXPECT_EQ(IsLevelModelId(c.id), c.level) << c.id;
    }
    EXPECT_TRUE(IsLocalGeoidModelId(900));
    EXPECT_FALSE(IsLocalGeoidModelId(1900));
    EXPECT_TRUE(IsLocalLevelModelId(1900));
}

// The level id goes into the upper 16 bits and the geoid id into the lower 16: 1017 * 65536 =
// 66650112, plus 5 gives 66650117. A geoid id of 0 or -1 is passed through as the code itself, so
// the level is lost and reads back as 1000.
TEST(HeightModels, CodePacking)
{
    const struct {
        int geoid, level, code, geoidBack, levelBack;
    } cases[] = {
        {5, 1017, 66650117, 5, 1017}, // 1017 << 16 | 5
        {5, 0, 65536005, 5, 1000},    // a level below 1001 counts as 1000
        {5, 1000, 65536005, 5, 1000},
        {900, 1900, (1900 << 16) | 900, 900, 1900},
        {998, 1998, (1998 << 16) | 998, 998, 1998},
        {-1, 1017, -1, -1, 1000}, // a bare value
        {0, 1017, 0, 0, 1000},
    };
    for (const auto& c : cases) {
        const int code = MakeHeightModelCode(c.geoid, c.level);
        EXPECT_EQ(code, c.code) << c.geoid << "/" << c.level;
        EXPECT_EQ(GetGeoidModelId(code), c.geoidBack) << code;
        EXPECT_EQ(GetLevelModelId(code), c.levelBack) << code;
    }
    // These values have nothing in the upper half and are taken as plain level ids, raised to 1000
    // when smaller.
    EXPECT_EQ(GetLevelModelId(1500), 1500);
    EXPECT_EQ(GetLevelModelId(1999), 1999);
    EXPECT_EQ(GetLevelModelId(999), 1000);
    // 70000 is 65536 + 4464, so the lower half gives 4464.
    EXPECT_EQ(GetGeoidModelId(70000), 70000 & 0xFFFF);
    EXPECT_EQ(PackLevelModelId(1000), 65536000);
    EXPECT_EQ(PackLevelModelId(1001), 1001 << 16);
}

// Only type -2 is open to change, and it becomes -3 when the id is listed. Other types come back
// as they are: 7 stays 7 for the listed id 62, and -3 is not taken back for the unlisted 63.
TEST(HeightModels, CatalogueModelTypes)
{
    // Ids of the listed catalogue models, with the ids next to each range.
    const int listed[] = {2, 3, 5, 13, 18, 21, 26, 35, 60, 62, 69, 84, 89, 95, 1001, 1003};
    const int unlisted[] = {1, 4, 14, 17, 22, 25, 36, 59, 63, 68, 85, 88, 96, 900, 1000, 1004, 1900};
    for (int id : listed)
        EXPECT_EQ(ResolveHeightModelType(-2, id), -3) << id;
    for (int id : unlisted)
        EXPECT_EQ(ResolveHeightModelType(-2, id), -2) << id;
    EXPECT_EQ(ResolveHeightModelType(7, 62), 7);
    EXPECT_EQ(ResolveHeightModelType(-3, 63), -3);
}

// A final ".pro" in any case becomes ".zmtvom", and just the last one, so "a.pro.pro" gives
// "a.pro.zmtvom". The flag drops the folder; without it the folder stays and its separators turn
// into "/", even when the extension is left alone as in "Area.pro2".
TEST(HeightModels, VomFileNames)
{
    EXPECT_EQ(GetVomFileName("C:\\Models\\Area.PRO", true), "Area.zmtvom");
    EXPECT_EQ(GetVomFileName("C:\\Models\\Area.PRO", false), "C:/Models/Area.zmtvom");
    EXPECT_EQ(GetVomFileName("C:\\Models\\Area.pro2", false), "C:/Models/Area.pro2");
    EXPECT_EQ(GetVomFileName("C:\\Models\\Area.pro2", true), "Area.pro2");
    EXPECT_EQ(GetVomFileName("/data/a.pro.pro", true), "a.pro.zmtvom");
    EXPECT_EQ(GetVomFileName("", true), "");
}

TEST(HeightModels, InitRecordAndPair)
{
    sHeightModelRecord r;
    // Filling the record with a non-zero pattern makes any field that the initialisation misses
    // visible.
    std::memset(&r, 0xCC, sizeof r);
    EXPECT_EQ(InitHeightModelRecord(r, 7), 7);
    EXPECT_EQ(r.nCode, 7);
    EXPECT_EQ(r.nGeoidKind, 7);
    EXPECT_EQ(r.nLevelKind, 7);
    EXPECT_EQ(r.nGeoidId, 0);
    EXPECT_EQ(r.nLevelId, 1000);
    EXPECT_EQ(r.szGeoidFile[0], 0);
    EXPECT_EQ(r.dValue, 0.0);
    // The last element is checked to show that clearing reaches the end of the array.
    EXPECT_EQ(r.reserved560[15], 0);

    // The code keeps the negative value, while the kinds and the return value are held at 0.
    EXPECT_EQ(InitHeightModelRecord(r, -4), 0);
    EXPECT_EQ(r.nCode, -4);
    EXPECT_EQ(r.nGeoidKind, 0);

    sHeightModelPair p;
    std::memset(&p, 0xCC, sizeof p);
    EXPECT_EQ(InitHeightModelPair(p, 3), 3);
    EXPECT_EQ(p.nValue0, 0);
    EXPECT_EQ(p.nValue4, 0);
    // This field starts at -999 and not at 0, so zeroing a pair with memset is no substitute for
    // the initialisation.
    EXPECT_EQ(p.nValue8, -999);
    EXPECT_EQ(p.nValue12, 0);
    EXPECT_EQ(p.first.nCode, 3);
    EXPECT_EQ(p.second.nLevelKind, 3);
    EXPECT_EQ(p.second.nLevelId, 1000);
    EXPECT_EQ(p.nValue1168, 0);
    EXPECT_EQ(p.bytes1172[19], 0);
}

// Resolving works on the two halves of a record separately. Each name is rewritten or cleared
// according to its id, a changed name resets its state word, and the kind is then looked up from
// the id.
TEST(HeightModels, ResolveRewritesNamesAndClearsOutOfRange)
{
    sHeightModelRecord r = Record(5, "C:\\Geo\\Area.pro", 1017, "Level.PRO");
    // With kind -2 on both sides the ids decide: 5 is listed and turns into -3, while 1017 leaves
    // its kind alone.
    r.nGeoidKind = -2;
    r.nLevelKind = -2;
    r.nGeoidFileState = 9;
    r.nLevelFileState = 9;
    ResolveHeightModelFiles(r, true);
    EXPECT_STREQ(r.szGeoidFile, "Area.zmtvom");
    EXPECT_EQ(r.nGeoidFileState, 0);
    EXPECT_EQ(r.nGeoidKind, -3);
    EXPECT_STREQ(r.szLevelFile, "Level.zmtvom");
    EXPECT_EQ(r.nLevelFileState, 0);
    EXPECT_EQ(r.nLevelKind, -2); // 1017 is no listed catalogue model

    // A name that stays the same keeps its state word.
    r.nGeoidFileState = 4;
    // The name already ends in ".zmtvom" and maps to itself, so resolving a record twice is
    // harmless to the state word.
    ResolveHeightModelFiles(r, true);
    EXPECT_EQ(r.nGeoidFileState, 4);

    // A geoid id out of range has its name zeroed (261 bytes from 12).
    sHeightModelRecord out = Record(1000, "Some.pro", 900, "Local.pro");
    // Every byte is set, because a clear that wrote one terminator would leave the rest of the old
    // name behind.
    std::memset(out.szGeoidFile, 'x', sizeof out.szGeoidFile);
    ResolveHeightModelFiles(out, false);
    for (char c : out.szGeoidFile)
        ASSERT_EQ(c, 0);
    // Level 900 becomes the local level model 1900, whose name is kept.
    EXPECT_EQ(out.nLevelId, 1900);
    // The id has to be converted before the name is judged. Taken as it stands, 900 lies outside
    // the level range and the name would be cleared.
    EXPECT_STREQ(out.szLevelFile, "Local.zmtvom");

    // Level id 0 is raised to 1000, which is no level model, so the name left in the record is
    // removed.
    sHeightModelRecord none = Record(2, "", 0, "Left.pro");
    ResolveHeightModelFiles(none, true);
    EXPECT_EQ(none.nLevelId, 1000);
    EXPECT_EQ(none.szLevelFile[0], 0);
}

// The field holds 256 letters and ".pro", exactly 260 characters. ".zmtvom" would make 263, so the
// last three are lost. The result has no terminator either, which is why it is read with an
// explicit length.
TEST(HeightModels, ResolveKeepsAFullLengthNameInsideItsField)
{
    sHeightModelRecord r = Record(5, "", 1000, "");
    std::memset(r.szGeoidFile, 'a', sizeof r.szGeoidFile); // 260 characters, no terminator
    std::memcpy(r.szGeoidFile + 256, ".pro", 4);
    r.nGeoidFileState = 0x7F7F7F7F;
    r.nLevelKind = 0x11;
    ResolveHeightModelFiles(r, true);
    // The new name is longer than the field: it is cut at 260 characters
    // and nothing behind the field is touched.
    EXPECT_EQ(std::string(r.szGeoidFile, 260), std::string(256, 'a') + ".zmt");
    EXPECT_EQ(r.nGeoidFileState, 0);
    EXPECT_EQ(r.nLevelKind, 0x11);
}

// The flag chooses between name and full path for a single record. A pair copy has no such choice
// and drops the folder, so "C:\a\b.pro" becomes "b.zmtvom".
TEST(HeightModels, CopyResolvesTheCopyOnly)
{
    const sHeightModelRecord source = Record(5, "C:\\a\\b.pro", 1001, "c.pro");
    sHeightModelRecord copy;
    CopyHeightModelRecord(copy, source, false);
    EXPECT_STREQ(copy.szGeoidFile, "C:/a/b.zmtvom");
    EXPECT_STREQ(source.szGeoidFile, "C:\\a\\b.pro");

    sHeightModelPair pair;
    InitHeightModelPair(pair, 0);
    pair.first = source;
    sHeightModelPair pairCopy;
    CopyHeightModelPair(pairCopy, pair);
    EXPECT_STREQ(pairCopy.first.szGeoidFile, "b.zmtvom"); // pairs resolve names only
    EXPECT_EQ(pairCopy.nValue8, -999);
}

// File names count for the local ids 900 and 1900, where the id alone does not identify the model.
// They are compared in resolved form without folder or case, so "C:\x\Local.pro" equals
// "/elsewhere/LOCAL.ZMTVOM".
TEST(HeightModels, EqualRecords)
{
    const sHeightModelRecord base = Record(900, "C:\\x\\Local.pro", 1900, "L.pro");
    sHeightModelRecord other = Record(900, "/elsewhere/LOCAL.ZMTVOM", 1900, "l.zmtvom");
    EXPECT_TRUE(EqualHeightModelRecords(base, other)); // names only, any case

    sHeightModelRecord differentLocal = other;
    std::strcpy(differentLocal.szGeoidFile, "Other.pro");
    EXPECT_FALSE(EqualHeightModelRecords(base, differentLocal));

    // Starts again from the matching record, so that the level name is the single difference.
    sHeightModelRecord differentLevelFile = other;
    std::strcpy(differentLevelFile.szLevelFile, "M.pro");
    EXPECT_FALSE(EqualHeightModelRecords(base, differentLevelFile));

    // For catalogue models the names do not count.
    EXPECT_TRUE(EqualHeightModelRecords(Record(5, "a.pro", 1017, "b"), Record(5, "c.pro", 1017, "d")));
    EXPECT_FALSE(EqualHeightModelRecords(Record(5, "", 1017, ""), Record(6, "", 1017, "")));
    EXPECT_FALSE(EqualHeightModelRecords(Record(5, "", 1017, ""), Record(5, "", 1018, "")));

    sHeightModelRecord near = other;
    // The base value is 0.0 from the initialisation, so the difference is exactly 0.001, and the
    // limit itself still counts as equal.
    near.dValue = base.dValue + 0.001;
    EXPECT_TRUE(EqualHeightModelRecords(base, near));
    near.dValue = base.dValue + 0.0011;
    EXPECT_FALSE(EqualHeightModelRecords(base, near));
    // Comparisons with NaN are false, so the test has to be written to accept a small difference;
    // one that rejects a large difference would let NaN through.
    near.dValue = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(EqualHeightModelRecords(base, near));

    sHeightModelPair a, b;
    InitHeightModelPair(a, 1);
    InitHeightModelPair(b, 1);
    EXPECT_TRUE(EqualHeightModelPairs(a, b));
    b.nValue4 = 5; // not compared
    EXPECT_TRUE(EqualHeightModelPairs(a, b));
    b.nValue0 = 5;
    EXPECT_FALSE(EqualHeightModelPairs(a, b));
    // Put back so that the level id in the second record is the one compared value that differs.
    b.nValue0 = 0;
    b.second.nLevelId = 1001;
    EXPECT_FALSE(EqualHeightModelPairs(a, b));
}

// The flag narrows the accepted range: 6390000 passes the wide check and fails the narrow one,
// while 6400000.0001 fails the wide one too.
TEST(HeightModels, EarthAxisAndUnitFactor)
{
    EXPECT_FALSE(IsEarthSemiMajorAxis(nullptr, false));
    sDatumRecord d = Datum("D", "E", 6378137.0, 1.0, 298.257223563);
    EXPECT_TRUE(IsEarthSemiMajorAxis(&d, true));
    d.dSemiMajorAxis = 6390000.0;
    EXPECT_FALSE(IsEarthSemiMajorAxis(&d, true));
    EXPECT_TRUE(IsEarthSemiMajorAxis(&d, false));
    d.dSemiMajorAxis = 6400000.0001;
    EXPECT_FALSE(IsEarthSemiMajorAxis(&d, false));

    // An axis that already looks like metres gets the factor 1, even if the stored factor was NaN.
    // An axis of 20925646.3 feet times 0.3048 is about 6378137, so there the factor is needed and
    // stays. The result is true whether or not anything changed, and false for a null pointer.
    EXPECT_FALSE(FixDatumAxisUnitFactor(nullptr));
    const struct {
        double axis, factor, fixed;
    } cases[] = {
        {6378137.0, 0.3048, 1.0},
        {6378137.0, std::numeric_limits<double>::quiet_NaN(), 1.0},
        {20925646.3, 0.3048, 0.3048}, // an axis in feet keeps its factor
        {6378137.0, 1.0, 1.0},
    };
    for (const auto& c : cases) {
        sDatumRecord r = Datum("D", "E", c.axis, c.factor, 298.0);
        EXPECT_TRUE(FixDatumAxisUnitFactor(&r));
        EXPECT_EQ(r.dAxisUnitFactor, c.fixed) << c.axis << " " << c.factor;
    }
}

// Ellipsoids are compared by numbers, and a datum needs the same name as well. That is why
// renaming ED50 to ED79 below breaks the second check and not the first.
TEST(HeightModels, SameEllipsoidAndDatum)
{
    const sDatumRecord a = Datum("ED50", "International 1924", 6378388.0, 1.0, 297.0);
    sDatumRecord b = Datum("ED50", "International 1924", 6378388.0 / 0.3048, 0.3048, 297.0);
    EXPECT_TRUE(SameEllipsoid(&a, &b)); // axis times factor
    EXPECT_TRUE(SameDatum(&a, &b));
    EXPECT_FALSE(SameEllipsoid(&a, nullptr));
    EXPECT_FALSE(SameDatum(nullptr, &a));
    // A relative change of 2e-6 is about 0.0006 on 297, just enough to leave the tolerance.
    b.dInverseFlattening = 297.0 * (1 + 2e-6);
    EXPECT_FALSE(SameEllipsoid(&a, &b));
    b.dInverseFlattening = 297.0;
    std::strcpy(b.szDatumName, "ED79");
    EXPECT_TRUE(SameEllipsoid(&a, &b));
    EXPECT_FALSE(SameDatum(&a, &b));
}

// The results are graded: -1 for a null pointer, 0 when the numbers differ, 1 when they fit but
// the names do not, and 2 when both fit. A caller that tests for non-zero would take a WGS 84
// datum for ITRF, since the two flattenings differ by a relative 5e-9 or so.
TEST(HeightModels, DatumMatches)
{
    const double grs80 = 298.257222101, wgs84 = 298.257223563;
    // The WGS 84 and GRS 80 numbers agree within the 1e-6 tolerance: the
    // names tell them apart.
    const struct {
        const char* datum;
        const char* ellipsoid;
        double axis, inverseFlattening;
        int wgs84, grs80NonItrf, itrf;
    } cases[] = {
        {"WGS 84", "WGS 1984", 6378137.0, wgs84, 2, 1, 1},
        {"WGS84", "WGS 84", 6378137.0, wgs84, 2, 1, 1},
        {"World", "WGS 84", 6378137.0, wgs84, 1, 1, 1},
        {"WGS 84", "wgs 84", 6378137.0, wgs84, 1, 1, 1}, // names compare exactly
        {"WGS 84", "WGS 1972", 6378137.0, wgs84, 1, 1, 1},
        {"ETRS89", "GRS 1980", 6378137.0, grs80, 1, 2, 1},
        {"ITRF2014", "GRS 1980", 6378137.0, grs80, 1, 1, 2},
        {"ITRF2014", "Other", 6378137.0, grs80, 1, 1, 1},
        {"ED50", "International 1924", 6378388.0, 297.0, 0, 0, 0},
        {"WGS 84", "WGS 84", 6378137.0, 298.3, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const sDatumRecord d = Datum(c.datum, c.ellipsoid, c.axis, 1.0, c.inverseFlattening);
        EXPECT_EQ(MatchWgs84Datum(&d), c.wgs84) << c.datum << "/" << c.ellipsoid;
        EXPECT_EQ(MatchGrs80NonItrfDatum(&d), c.grs80NonItrf) << c.datum << "/" << c.ellipsoid;
        EXPECT_EQ(MatchItrfDatum(&d), c.itrf) << c.datum << "/" << c.ellipsoid;
    }
    EXPECT_EQ(MatchWgs84Datum(nullptr), -1);
    EXPECT_EQ(MatchGrs80NonItrfDatum(nullptr), -1);
    EXPECT_EQ(MatchItrfDatum(nullptr), -1);

    // Axis in another unit: axis x factor counts.
    const sDatumRecord feet = Datum("WGS 84", "WGS 84", 6378137.0 / 0.3048, 0.3048, wgs84);
    EXPECT_EQ(MatchWgs84Datum(&feet), 2);
    // The axis is about 12.8 m too long, so the matching names no longer help.
    const sDatumRecord off = Datum("WGS 84", "WGS 84", 6378137.0 * (1 + 2e-6), 1.0, wgs84);
    EXPECT_EQ(MatchWgs84Datum(&off), 0);
}

// The wanted text only has to occur in the datum name, so "14" and even "4" match ITRF2014. Unlike
// MatchItrfDatum, this gives 0 and not 1 for ETRS89: the value 1 means an ITRF datum of another
// realization.
TEST(HeightModels, ItrfRealization)
{
    const sDatumRecord itrf = Datum("ITRF2014", "GRS 1980", 6378137.0, 1.0, 298.257222101);
    EXPECT_EQ(MatchItrfRealization(&itrf, "ITRF2014"), 2);
    EXPECT_EQ(MatchItrfRealization(&itrf, "ITRF2008"), 1);
    EXPECT_EQ(MatchItrfRealization(&itrf, "14"), 2);
    EXPECT_EQ(MatchItrfRealization(&itrf, "4"), 2);
    EXPECT_EQ(MatchItrfRealization(nullptr, "ITRF2014"), -1);
    const sDatumRecord etrs = Datum("ETRS89", "GRS 1980", 6378137.0, 1.0, 298.257222101);
    EXPECT_EQ(MatchItrfRealization(&etrs, "ITRF2014"), 0);
    const sDatumRecord other = Datum("ITRF2014", "Hayford", 6378388.0, 1.0, 297.0);
    EXPECT_EQ(MatchItrfRealization(&other, "ITRF2014"), 0);
}

TEST(HeightModels, DatumNamesWithoutTerminator)
{
    // Both names fill their fields; the comparison stays inside them.
    sDatumRecord d = Datum("", "", 6378137.0, 1.0, 298.257223563);
    // The name becomes "WGS" followed by "W" up to the last byte. Without a terminator, an
    // unbounded string function would read on into whatever follows the field.
    std::memset(d.szDatumName, 'W', sizeof d.szDatumName);
    std::memcpy(d.szDatumName, "WGS", 3);
    std::memset(d.szEllipsoidName, '4', sizeof d.szEllipsoidName);
    std::memcpy(d.szEllipsoidName, "WGS8", 4);
    EXPECT_EQ(MatchWgs84Datum(&d), 2);
    // The copy has unterminated names too, so this comparison must stop at the field size on both
    // sides.
    sDatumRecord e = d;
    EXPECT_TRUE(SameDatum(&d, &e));
}

// The grades are those of the datum matches, with -1 here for a zero axis or flattening on either
// side. The names of the second set are searched for in the first, so the order of the sets
// matters: "WGS 84" is found in "WGS 84 (G1762)", but not in "WGS".
TEST(HeightModels, DatumDescriptors)
{
    const double a = 6378137.0, f = 298.257223563;
    EXPECT_EQ(MatchDatumDescriptors(0, f, "a", "b", a, f, "a", "b"), -1);
    EXPECT_EQ(MatchDatumDescriptors(a, f, "a", "b", a, 0, "a", "b"), -1);
    EXPECT_EQ(MatchDatumDescriptors(a, f, "WGS 84 (G1762)", "WGS 1984", a, f, "WGS 84", "1984"), 2);
    EXPECT_EQ(MatchDatumDescriptors(a, f, "WGS", "WGS 1984", a, f, "WGS 84", "1984"), 1); // shorter name 1
    EXPECT_EQ(MatchDatumDescriptors(a, f, "WGS 84", "GRS", a, f, "WGS 84", "1984"), 1);
    // The names are identical here, which shows that numbers outside the tolerance settle the
    // result before names count.
    EXPECT_EQ(MatchDatumDescriptors(a * (1 + 2e-6), f, "x", "y", a, f, "x", "y"), 0);
    EXPECT_EQ(MatchDatumDescriptors(a, f * (1 + 2e-6), "x", "y", a, f, "x", "y"), 0);
    EXPECT_EQ(MatchDatumDescriptors(a, f, "x", "y", a, f, "", ""), 2);
}
