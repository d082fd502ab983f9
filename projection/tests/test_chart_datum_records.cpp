// The chart datum's records: height-model record forms, copy and compare by
// parts, definitions from codes and records, the comparisons of the object,
// and the heights of survey position and point records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "foundation/Dms.h"
#include "infrastructure/HeightModels.h"
#include "platform/imports/UnitLibrary.h"
#include "projection/ChartDatum.h"
#include "projection/GeoidInterface.h"
#include "projection/tests/chart_datum_setups.h"

namespace {

using namespace chart_datum_test;


// Answers with the same height for every position, so a separation computed through it is known
// beforehand and does not depend on a grid file or on interpolation.
class FixedValueModel : public IGeoidModel {
public:
    explicit FixedValueModel(double value) : m_value(value) {}
    bool HasData() const override { return true; }
    bool GetHeight(double, double, double, double& value) const override
    {
        value = m_value;
        return true;
    }

private:
    double m_value;
};

// A catalogue with files, file datums and standard deviations for a few ids;
// id 8 has no data file, so building it never looks for one (that would
// open the project's settings).
class Catalogue : public IGeoidServices {
public:
    sGeoidModelEntry GetModelEntry(int id) const override
    {
        // An id other than 5 and 1500 gets the entry just as it is constructed, with nothing
        // filled in.
        sGeoidModelEntry e;
        if (id == 5) {
            e.strDataFile = "geoid5.gtx";
            e.nFileDatum = 1;
            e.dStandardDeviation = 0.3;
        } else if (id == 1500) {
            e.strDataFile = "level1500.gtx";
            e.nFileDatum = 0;
            // Together with the 0.3 of id 5 this gives a round combined value: sqrt(0.09 + 0.16) =
            // 0.5.
            e.dStandardDeviation = 0.4;
        }
        return e;
    }
    std::unique_ptr<IGeoidModel> CreateModel(int code) const override
    {
        // Code 8 is the one code with a usable model, at a constant 40.0, which is the separation
        // the survey record test expects. Other codes get a plain base-class object, never a null
        // pointer.
        if (code == 8)
            return std::make_unique<FixedValueModel>(40.0);
        return std::make_unique<IGeoidModel>();
    }
};

// Installs the catalogue for the length of one test. The definitions and records built in that
// test then take their file names, file datums and deviations from the known entries above.
class WithCatalogue : public ::testing::Test {
protected:
    void SetUp() override { m_previous = SetGeoidServices(&m_catalogue); }
    // The services are held by pointer and the catalogue is a member of the fixture, so the
    // previous pointer must be put back before the fixture is destroyed. Otherwise later tests
    // would be left with a dangling pointer.
    void TearDown() override { SetGeoidServices(m_previous); }

private:
    Catalogue m_catalogue;
    const IGeoidServices* m_previous = nullptr;
};

// A name may fill all 260 bytes with no terminator, so the length is bounded by the field and not
// left to the string constructor.
std::string Text(const char (&field)[260])
{
    return std::string(field, strnlen(field, 260));
}

// Copies the bytes instead of casting the pointer, because a byte buffer with an arbitrary offset
// guarantees neither the alignment nor the type a double access needs.
void SetF64(void* record, size_t offset, double v)
{
    std::memcpy(static_cast<unsigned char*>(record) + offset, &v, sizeof v);
}

double F64(const void* record, size_t offset)
{
    double v;
    std::memcpy(&v, static_cast<const unsigned char*>(record) + offset, sizeof v);
    return v;
}

} // namespace

// Every FillHeightModelDef form, then the definition the chart datum makes
// of the record, equal to the one FillChartDatumDef makes of the same ids.
TEST_F(WithCatalogue, HeightModelFormsRoundTrip)
{
    const sGeodeticSetup setup = Ed50Wgs84();
    CChartDatum chart(&setup, -1, -1);
    const int code = MakeHeightModelCode(5, 1500);
    const double combined = std::sqrt(0.3 * 0.3 + 0.4 * 0.4);
    struct Case {
        const char* legend;
        std::function<void(sHeightModelRecord*)> fill;
        int geoidId, levelId;
        const char* geoidFile;
        double standardDeviation;
    };
    // The last argument is the standard deviation. A positive one is kept as given (0.5 in the
    // second case), while 0.0 or -1.0 asks for the root of the summed squares of the catalogue's
    // two values. An empty file name is likewise filled from the catalogue, and "own.gtx" is kept
    // even though the deviation still comes from id 5. With geoid 0 the requested level 1500
    // becomes 1000 and the offset 2.0 becomes 0.0.
    const Case cases[] = {
        {"full form", [](sHeightModelRecord* r) { CChartDatum::FillHeightModelDef(r, 0, 5, 0, "", 1500, 0, "", 2.0, 0.0); },
         5, 1500, "geoid5.gtx", combined},
        {"code only: the level part of the code",
         [&](sHeightModelRecord* r) { CChartDatum::FillHeightModelDef(r, 0, code, 2.0, 0.5); }, 5, 1500,
         "geoid5.gtx", 0.5},
        {"ids", [](sHeightModelRecord* r) { CChartDatum::FillHeightModelDef(r, 0, 5, 1500, 2.0, -1.0); }, 5, 1500,
         "geoid5.gtx", combined},
        {"ids and files",
         [](sHeightModelRecord* r) { CChartDatum::FillHeightModelDef(r, 0, 5, "own.gtx", 1500, "", 2.0, 0.0); }, 5,
         1500, "own.gtx", combined},
        {"no geoid: no level, no offset",
         [](sHeightModelRecord* r) { CChartDatum::FillHeightModelDef(r, 0, 0, 1500, 2.0, 0.0); }, 0, 1000, "",
         0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        sHeightModelRecord r;
        // Fills the record with a non-zero pattern first, so a field the form forgets to write
        // shows up as garbage in the checks below instead of passing as zero.
        std::memset(&r, 0x5A, sizeof r);
        c.fill(&r);
        EXPECT_EQ(r.nCode, 0);
        EXPECT_EQ(r.nGeoidId, c.geoidId);
        EXPECT_EQ(r.nLevelId, c.levelId);
        EXPECT_EQ(r.nGeoidKind, c.geoidId == 5 ? 1 : 0); // the catalogue's file datum
        EXPECT_EQ(r.dValue, c.geoidId > 0 ? 2.0 : 0.0);
        EXPECT_DOUBLE_EQ(CChartDatum::GetStandardDeviation(&r), c.standardDeviation);
        EXPECT_EQ(Text(r.szGeoidFile), c.geoidFile);
        EXPECT_EQ(Text(r.szLevelFile), c.levelId == 1500 ? "level1500.gtx" : "");
        EXPECT_EQ(r.nGeoidFileState, 0);
        EXPECT_EQ(r.reserved548, 0);

        sChartDatumDef fromRecord;
        std::memset(&fromRecord, 0, sizeof fromRecord);
        const int got = chart.FillFromHeightModel(&fromRecord, &r);
        EXPECT_EQ(got, MakeHeightModelCode(c.geoidId, c.levelId));
        EXPECT_TRUE(chart.IsSameHeightModel(&fromRecord, &r));
        sChartDatumDef fromCode = fromRecord;
        // The copy is spoiled on purpose: wrong datums here and an emptied level file name next.
        // The equality checked afterwards can then only hold if FillChartDatumDef writes these
        // fields itself.
        fromCode.nGeoidDatum = fromCode.nLevelDatum = 7;
        std::memset(fromCode.szLevelFile, 0, sizeof fromCode.szLevelFile);
        // Only the case with its own file passes a name. The others pass an empty one, so the name
        // has to come from the catalogue again and match what the record carried.
        EXPECT_EQ(chart.FillChartDatumDef(&fromCode, got, 0, std::strcmp(c.geoidFile, "own.gtx") ? "" : "own.gtx",
                                          c.levelId, 0, "", r.dValue, MetersToUnits(1.0), 0),
                  got);
        EXPECT_TRUE(CChartDatum::CompareChartDatumDefs(&fromRecord, &fromCode, true));
        EXPECT_TRUE(chart.IsChartCode(&fromRecord, got, r.dValue, 0));
        EXPECT_TRUE(chart.IsChartSetting(&fromRecord, c.geoidId, c.levelId, r.dValue, MetersToUnits(1.0), 0));
        // An offset that differs by 1.0 is enough to make the setting a different one, with ids,
        // unit factor and datum unchanged.
        EXPECT_FALSE(chart.IsChartSetting(&fromRecord, c.geoidId, c.levelId, r.dValue + 1.0, MetersToUnits(1.0), 0));
    }
    CChartDatum::FillHeightModelDef(nullptr, 0, 5, 1500, 2.0, 0.0); // nothing happens
}

// The shortest definition form takes the level model out of the code; the
// geoid is given on datum 1 by the catalogue.
TEST_F(WithCatalogue, ChartDatumDefFromCode)
{
    const sGeodeticSetup setup = Ed50Wgs84();
    CChartDatum chart(&setup, -1, -1);
    sChartDatumDef d;
    const int code = MakeHeightModelCode(5, 1500);
    EXPECT_EQ(chart.FillChartDatumDef(&d, code, 1.5, 0), code);
    EXPECT_EQ(d.nGeoidId, 5);
    EXPECT_EQ(d.nLevelId, 1500);
    EXPECT_EQ(d.nGeoidDatum, 1);
    EXPECT_EQ(d.nLevelDatum, 0);
    EXPECT_STREQ(d.szGeoidFile, "geoid5.gtx");
    EXPECT_STREQ(d.szLevelFile, "level1500.gtx");
    EXPECT_EQ(d.dUnitFactor, MetersToUnits(1.0));
    // An empty geoid name and a null level name both match the names the catalogue supplied,
    // whereas a different explicit name, as in the next check, does not.
    EXPECT_TRUE(chart.IsChartSetting(&d, 5, 1, "", 1500, 0, nullptr, 1.5, MetersToUnits(1.0), 0));
    EXPECT_FALSE(chart.IsChartSetting(&d, 5, 1, "other.gtx", 1500, 0, nullptr, 1.5, MetersToUnits(1.0), 0));
    // A selector resolves before it is compared: -2 is the WGS 84 side, 1.
    EXPECT_FALSE(chart.IsChartCode(&d, code, 1.5, -2));
    EXPECT_EQ(chart.FillChartDatumDef(&d, code, 1.5, -2), code);
    // The definition stores the resolved datum 1 and not the selector -2, which is why the
    // comparison with -2 failed before this fill and succeeds after it.
    EXPECT_EQ(d.nReferenceDatum, 1);
    EXPECT_TRUE(chart.IsChartCode(&d, code, 1.5, -2));
    // Without a definition to write to, the result is -999 even though the code itself is valid.
    EXPECT_EQ(chart.FillChartDatumDef(nullptr, code, 1.5, 0), -999);

    // No geoid: every datum is the reference datum itself.
    EXPECT_EQ(chart.FillChartDatumDef(&d, 0, 1500, 3.0, 1.0, -2), 0);
    EXPECT_EQ(d.nGeoidDatum, 1);
    EXPECT_EQ(d.nLevelDatum, 1);
    EXPECT_EQ(d.nLevelId, 1000);
    EXPECT_EQ(d.dGeoidOffset, 0.0);

    // Definitions from host records, and the object's own comparison.
    sGeodeticSetup settings = setup;
    // Only the mean water level record of the copied settings is changed. The flag true in the
    // calls below selects this record, and false selects another one that does not match.
    CChartDatum::FillHeightModelDef(&settings.meanWaterLevel, 0, code, 1.5, 0.0);
    EXPECT_EQ(chart.FillFromSettings(&d, &settings, true), code);
    EXPECT_EQ(chart.FillFromSettings(&d, nullptr, true), -999);
    EXPECT_EQ(chart.FillFromSettings(nullptr, &settings, true), -999);
    // The fill calls write to the definition passed in and leave the chart's own definition alone,
    // so the two still differ here. SetDefinition is the call that installs one.
    EXPECT_FALSE(chart.IsSameDefinition(&d));
    EXPECT_TRUE(chart.IsSameHeightModel(&d, &settings, true));
    EXPECT_FALSE(chart.IsSameHeightModel(&d, &settings, false));
    sHeightModelPair pair;
    InitHeightModelPair(pair, 0);
    // Only the second record of the pair gets the model, so true must find it and false, which
    // looks at the first, must not.
    pair.second = settings.meanWaterLevel;
    sChartDatumDef p;
    std::memset(&p, 0, sizeof p);
    EXPECT_EQ(chart.FillFromPairRecord(&p, &pair, true), code);
    EXPECT_TRUE(chart.IsSameHeightModelInPair(&p, &pair, true));
    EXPECT_FALSE(chart.IsSameHeightModelInPair(&p, &pair, false));
    unsigned char host[32 + 576] = {};
    // Places the 576-byte height-model record behind 32 leading bytes, the position from which
    // FillFromRecord32 reads it.
    std::memcpy(host + 32, &settings.meanWaterLevel, 576);
    sChartDatumDef h;
    std::memset(&h, 0, sizeof h);
    EXPECT_EQ(chart.FillFromRecord32(&h, host), code);
    EXPECT_TRUE(CChartDatum::CompareChartDatumDefs(&h, &p, false));
    EXPECT_EQ(chart.FillFromRecord16(&h, host), 0); // a zero record there
}

// Copying parts carries exactly those parts: afterwards they compare equal
// and the parts left out still differ.
TEST(ChartDatumRecords, CopyAndCompareParts)
{
    sHeightModelRecord a, b;
    // The two records differ in ids, files and offset, so after a partial copy each part can be
    // traced to the record it came from.
    CChartDatum::FillHeightModelDef(&a, 0, 5, 2, "a.gtx", 1500, 3, "a-level.gtx", 1.0, 0.2);
    CChartDatum::FillHeightModelDef(&b, 0, 7, 4, "b.gtx", 1600, 6, "b-level.gtx", 2.0, 0.3);
    a.nGeoidKind = 2;
    a.nLevelKind = 3;
    struct Flags {
        bool geoid, level, value;
    };
    const Flags cases[] = {{true, false, false}, {false, true, false}, {false, false, true},
                           {true, true, false},  {true, false, true},  {true, true, true}};
    for (const Flags& f : cases) {
        SCOPED_TRACE(testing::Message() << f.geoid << f.level << f.value);
        // Starts from a fresh copy of b for each combination, so nothing copied in an earlier
        // round can make a comparison succeed.
        sHeightModelRecord t = b;
        ASSERT_TRUE(CChartDatum::CopyHeightModelParts(&a, &t, f.geoid, f.level, f.value));
        EXPECT_TRUE(CChartDatum::CompareHeightModelDefs(&a, &t, f.geoid, f.level, f.value));
        // Each part is compared by itself: it must be equal exactly when its flag was set. This
        // catches a copy that carries too much as well as one that carries too little.
        EXPECT_EQ(CChartDatum::CompareHeightModelDefs(&a, &t, true, false, false), f.geoid);
        EXPECT_EQ(CChartDatum::CompareHeightModelDefs(&a, &t, false, true, false), f.level);
        EXPECT_EQ(CChartDatum::CompareHeightModelDefs(&a, &t, false, false, true), f.value);
        EXPECT_EQ(t.nGeoidKind, f.geoid ? 2 : b.nGeoidKind);
        EXPECT_EQ(t.nLevelId, f.level ? 1500 : 1600);
        EXPECT_EQ(Text(t.szGeoidFile), f.geoid ? "a.gtx" : "b.gtx");
        // The standard deviation moves only with the whole record.
        EXPECT_EQ(CChartDatum::GetStandardDeviation(&t), f.geoid && f.level && f.value ? 0.2 : 0.3);
    }
    // Names fill their 260 bytes without terminator: compared within them.
    sHeightModelRecord c = a, d = a;
    std::memset(c.szGeoidFile, 'x', 260);
    std::memset(d.szGeoidFile, 'x', 260);
    // The file state now differs between the two records, yet they must still compare equal: the
    // state is not part of the geoid comparison.
    c.nGeoidFileState = 1;
    EXPECT_TRUE(CChartDatum::CompareHeightModelDefs(&c, &d, true, false, false));
    // Changes the very last byte of the field, so a comparison that stopped one byte short would
    // miss it.
    d.szGeoidFile[259] = 'y';
    EXPECT_FALSE(CChartDatum::CompareHeightModelDefs(&c, &d, true, false, false));
    EXPECT_TRUE(CChartDatum::CompareHeightModelDefs(&c, &c, true, true, false));
    EXPECT_FALSE(CChartDatum::CopyHeightModelParts(nullptr, &c, true, true, true));
    EXPECT_FALSE(CChartDatum::CompareHeightModelDefs(&c, nullptr, true, true, true));
}

// Releasing one model of a definition: the model goes, the other stays.
TEST_F(WithCatalogue, ReleaseOneModelOfADefinition)
{
    const sGeodeticSetup setup = Ed50Wgs84();
    CChartDatum chart(&setup, -1, -1);
    sChartDatumDef d;
    chart.FillChartDatumDef(&d, 5, 1000, 0.0, 1.0, 0);
    // The test does not delete these two models itself. It hands them to the definition, and the
    // release calls below deal with them one at a time.
    d.pGeoidModel = new FixedValueModel(1.0);
    d.pLevelModel = new FixedValueModel(2.0);
    chart.ReleaseGeoidModelOf(&d);
    EXPECT_EQ(d.pGeoidModel, nullptr);
    ASSERT_NE(d.pLevelModel, nullptr);
    chart.ReleaseLevelModelOf(&d);
    EXPECT_EQ(d.pLevelModel, nullptr);
    // A null definition is accepted and does nothing.
    chart.ReleaseGeoidModelOf(nullptr);
}

// Heights of the survey position record (geographic position at 160/168,
// lower 264, chart-datum 296, ellipsoidal 304) and of point records.
TEST_F(WithCatalogue, SurveyRecordHeights)
{
    const sGeodeticSetup setup = Ed50Wgs84();
    CChartDatum chart(&setup, -1, -1);
    sChartDatumDef d;
    chart.FillChartDatumDef(&d, 8, 0.0, 0);
    // The height calls below use the chart's own definition, so it has to be installed first.
    // Model 8 then gives a separation of 40.0 at any position.
    ASSERT_EQ(chart.SetDefinition(&d, true), MakeHeightModelCode(8, 1000));

    unsigned char position[496] = {};
    const uint16_t count = 1;
    std::memcpy(position + 32, &count, sizeof count);
    SetF64(position, 160, 52.0);
    SetF64(position, 168, 4.0);
    SetF64(position, 264, 1.0);
    SetF64(position, 296, 3.0);
    SetF64(position, 304, 50.0);
    EXPECT_TRUE(CChartDatum::IsPositionSet(position));
    EXPECT_EQ(chart.PositionSeparation(position, 0), 40.0);
    EXPECT_EQ(F64(position, 296), 3.0); // mode 0 leaves the heights
    EXPECT_EQ(chart.PositionSeparation(position, 2), 40.0);
    // Mode 2 derives the chart-datum height from the ellipsoidal one, 50 - 40 = 10. The lower
    // height moves by the same 7, from 1 to 8, and the ellipsoidal height is left as it was.
    EXPECT_EQ(F64(position, 296), 10.0);
    EXPECT_EQ(F64(position, 264), 8.0); // still 2 below the chart-datum height
    EXPECT_EQ(F64(position, 304), 50.0);
    EXPECT_EQ(chart.PositionSeparation(nullptr, 2), -999.0);

    unsigned char target[496] = {};
    SetF64(target, 304, 20.0);
    // This call is static and has no chart to ask, so the separation comes from the reference
    // record's own heights: 50 - 10 = 40. It relies on the mode 2 call above having already
    // changed that record's chart-datum height from 3 to 10.
    EXPECT_EQ(CChartDatum::ReferenceSeparation(target, position, 0), 40.0);
    EXPECT_EQ(F64(target, 296), 0.0);
    EXPECT_EQ(CChartDatum::ReferenceSeparation(target, position, 2), 40.0);
    EXPECT_EQ(F64(target, 296), -20.0);
    // The target gets 20 - 40 = -20 as its chart-datum height. Its lower height is set 2 below
    // that, the distance found in the reference record (10 - 8), since the target's own two
    // heights were both zero.
    EXPECT_EQ(F64(target, 264), -22.0);
    EXPECT_EQ(CChartDatum::ReferenceSeparation(target, nullptr, 2), -999.0);

    unsigned char empty[496] = {};
    EXPECT_FALSE(CChartDatum::IsPositionSet(empty));
    std::memcpy(empty + 32, &count, sizeof count);
    // A count alone does not make a position set. A non-zero value must be present too, and the
    // one at 184 is enough even with 160 and 168 still zero.
    EXPECT_FALSE(CChartDatum::IsPositionSet(empty));
    SetF64(empty, 184, 1.0);
    EXPECT_TRUE(CChartDatum::IsPositionSet(empty));
    EXPECT_FALSE(CChartDatum::IsPositionSet(nullptr));

    // A geographic point in datum 0: mode 2 makes its ellipsoidal height the
    // sum of its two further heights and the separation.
    unsigned char point[684] = {};
    sDms lat, lon;
    lat.degrees = 52;
    lat.hemisphere = 'N';
    lon.degrees = 4;
    lon.hemisphere = 'E';
    std::memcpy(point + 608, &lat, sizeof lat);
    std::memcpy(point + 624, &lon, sizeof lon);
    // A value that no sum below can produce, so it shows whether a call has written this height:
    // mode 0 must leave it, mode 2 must replace it.
    SetF64(point, 656, 99.0);
    SetF64(point, 664, 1.5);
    SetF64(point, 672, 2.5);
    EXPECT_EQ(chart.PointRecordSeparation(point, 0), 40.0);
    EXPECT_EQ(F64(point, 656), 99.0);
    EXPECT_EQ(chart.PointRecordSeparation(point, 2), 40.0);
    // 1.5 + 2.5 + 40.0 = 44.0; the earlier 99.0 does not enter the sum.
    EXPECT_EQ(F64(point, 656), 44.0);
    const int32_t negative = -1;
    // With a negative number at offset 32 the call gives -999 and must not touch the height, which
    // therefore stays at the 44.0 of the previous call.
    std::memcpy(point + 32, &negative, sizeof negative);
    EXPECT_EQ(chart.PointRecordSeparation(point, 2), -999.0);
    EXPECT_EQ(F64(point, 656), 44.0);
}
