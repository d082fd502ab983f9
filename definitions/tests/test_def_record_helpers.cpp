// Defaults, unit conversions and height-model records of single definition
// records, in metres and in US survey feet as the survey unit.
#include "definitions/DefRecordHelpers.h"

#include "definitions/DefList.h"
#include "foundation/HVLTime.h"
#include "foundation/Units.h"
#include "platform/imports/UnitLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{

constexpr double kUsFoot = 1200.0 / 3937.0; // metres, by definition
constexpr double kFoot = 0.3048;            // metres, by definition
// US survey and international feet differ by only about 2 parts per million (0.3048006 against
// 0.3048 m). That is far above this tolerance, so a conversion that mixes up the two feet fails.
constexpr double kTol = 1e-12;              // relative; the factors are exact ratios

// SetUnit changes a setting that outlives the single test, and several tests switch it to US
// survey feet. Resetting it on both sides keeps the result of one test from depending on which ran
// before it. GoogleTest runs TearDown even when an ASSERT ends the test body early.
class SurveyUnit : public ::testing::Test
{
  protected:
    void SetUp() override { SetUnit(UNIT_METERS); }
    void TearDown() override { SetUnit(UNIT_METERS); }
};

// Everything but type and unit stays as the sObsDef constructor leaves it. The tests rely on those
// leftovers counting as open fields, for example a dScale that the defaults may still fill.
sObsDef UnitObs(int type, int unit)
{
    sObsDef o;
    o.nType = type;
    o.nUnitType = unit;
    return o;
}

using ObsRecordDefaults = SurveyUnit;

TEST_F(ObsRecordDefaults, RangeInSecondsTakesTheDefaultVelocity)
{
    // Two velocities are at work here. Value A is 0.1 m divided by the default 1485 m/s, about
    // 6.73e-5 s, while the scale takes the record's own 1500 m/s. Using 1500 for both would shift
    // value A by one percent and fail.
    sObsDef o = UnitObs(1, UNIT_TYPE_SECONDS);
    o.dRatioB = 1500.0; // m/s, turns the travel time into a length
    o.nFromNode = 12;
    ASSERT_TRUE(ApplyObsRecordDefaults(&o, TRUE));
    EXPECT_FLOAT_EQ(o.fValueA, 0.1f / 1485.0f);
    EXPECT_DOUBLE_EQ(o.dScale, 1500.0);
    EXPECT_EQ(o.nAssocNode, 12);
}

TEST_F(ObsRecordDefaults, OnlyOpenFieldsAreFilled)
{
    // With US survey feet a factor of 1.0 can't hide a missing conversion: 0.1 m becomes 0.328083
    // and one metre becomes 3.280833 survey units.
    SetUnit(UNIT_US_SURVEY_FEET);
    struct Case {
        const char* legend;
        int type, unit;
        float valueA;
        double scale;
        LONG assoc;
        BOOL fill;
        float expectedA;
        double expectedScale;
        LONG expectedAssoc;
    };
    // Zero marks a field as open, and for value A so does -1. The fill flag governs value A alone:
    // the row without fill still gets its scale and associated node. In the knots row one knot is
    // 0.514444 m/s or 1.687806 US feet per second, so value A is 0.328083 / 1.687806 = 0.194384,
    // the same as 0.1 / 0.514444 because the survey unit cancels out.
    const Case cases[] = {
        {"range in metres, survey unit US feet", 1, UNIT_TYPE_METERS, 0.0f, 0.0, 0, TRUE, 0.1f, 1.0 / kUsFoot,
         4},
        {"range in survey units", 1, UNIT_TYPE_SURVEY_UNIT, -1.0f, 0.0, 0, TRUE,
         static_cast<float>(0.1 / kUsFoot), 1.0, 4},
        {"value A kept when set", 1, UNIT_TYPE_SURVEY_UNIT, 0.25f, 0.0, 0, TRUE, 0.25f, 1.0, 4},
        {"value A kept without fill", 11, UNIT_TYPE_DEGREES, 0.0f, 0.0, 0, FALSE, 0.0f, 1.0, 4},
        {"scale kept when set", 11, UNIT_TYPE_DEGREES, 0.0f, 2.5, 0, TRUE, 0.5f, 2.5, 4},
        {"associated node kept", 11, UNIT_TYPE_DEGREES, 0.0f, 0.0, 9, TRUE, 0.5f, 1.0, 9},
        {"speed in knots", 56, UNIT_TYPE_KNOTS, 0.0f, 0.0, 0, TRUE,
         static_cast<float>(0.1 / kUsFoot / (1852.0 / 3600.0 / kUsFoot)), 1852.0 / 3600.0 / kUsFoot, 4},
    };
    for (const Case& c : cases) {
        sObsDef o = UnitObs(c.type, c.unit);
        o.fValueA = c.valueA;
        o.dScale = c.scale;
        o.nAssocNode = c.assoc;
        // The from-node is the source of the associated node, so the rows that start with 0 expect
        // 4 and the row that starts with 9 keeps 9.
        o.nFromNode = 4;
        ASSERT_TRUE(ApplyObsRecordDefaults(&o, c.fill)) << c.legend;
        // Value A is a float, so kTol would be too tight; 4e-7 allows a few float steps. Where 0
        // is expected the tolerance is 0 too, and the field must be untouched.
        EXPECT_NEAR(o.fValueA, c.expectedA, std::fabs(c.expectedA) * 4e-7f) << c.legend;
        EXPECT_NEAR(o.dScale, c.expectedScale, c.expectedScale * kTol) << c.legend;
        EXPECT_EQ(o.nAssocNode, c.expectedAssoc) << c.legend;
    }
    EXPECT_FALSE(ApplyObsRecordDefaults(nullptr, TRUE));
}

using ObsRecordUnitFactor = SurveyUnit;

TEST_F(ObsRecordUnitFactor, LengthsAnglesAndTimedRanges)
{
    // The first flag picks the target length unit, metres or the survey unit, and the second turns
    // angles into radians. Each leaves the other kind of quantity alone: feet stay 0.3048 with
    // radians asked for, and arc minutes give pi / 10800 without metres.
    struct Case {
        const char* legend;
        int surveyUnit, type, unit;
        double velocity;
        BOOL toMetres, toRadians;
        double expected;
    };
    // A travel time becomes a length only for a range: type 1 gives 0.001 s * 1500 m/s = 1.5 m.
    // Type 11 with the same unit and velocity gives the plain 0.001 from milliseconds to seconds.
    const Case cases[] = {
        {"metres in US feet survey units", UNIT_US_SURVEY_FEET, 1, UNIT_TYPE_METERS, 0, FALSE, FALSE,
         1.0 / kUsFoot},
        {"metres back to metres", UNIT_US_SURVEY_FEET, 1, UNIT_TYPE_METERS, 0, TRUE, FALSE, 1.0},
        {"survey unit in metres", UNIT_US_SURVEY_FEET, 1, UNIT_TYPE_SURVEY_UNIT, 0, TRUE, FALSE, kUsFoot},
        {"feet in metres", UNIT_US_SURVEY_FEET, 8, UNIT_TYPE_FEET, 0, TRUE, TRUE, kFoot},
        {"survey unit, metres survey", UNIT_METERS, 1, UNIT_TYPE_SURVEY_UNIT, 0, TRUE, FALSE, 1.0},
        {"degrees in radians", UNIT_METERS, 8, UNIT_TYPE_DEGREES, 0, TRUE, TRUE, M_PI / 180.0},
        {"degrees without radians", UNIT_METERS, 8, UNIT_TYPE_DEGREES, 0, TRUE, FALSE, 1.0},
        {"arc minutes in radians", UNIT_METERS, 8, UNIT_TYPE_ARC_MINUTES, 0, FALSE, TRUE,
         M_PI / 180.0 / 60.0},
        {"range in ms", UNIT_METERS, 1, UNIT_TYPE_MILLISECONDS, 1500.0, TRUE, TRUE, 1.5},
        {"bearing in ms is no timed range", UNIT_METERS, 11, UNIT_TYPE_MILLISECONDS, 1500.0, TRUE, TRUE,
         0.001},
        {"speed in metres per second", UNIT_US_SURVEY_FEET, 56, UNIT_TYPE_METERS_PER_SECOND, 0, TRUE, FALSE,
         1.0},
    };
    for (const Case& c : cases) {
        // The survey unit is looked up when the factor is computed, so it has to be set before the
        // call in each row.
        SetUnit(c.surveyUnit);
        sObsDef o = UnitObs(c.type, c.unit);
        o.dRatioB = c.velocity;
        EXPECT_NEAR(GetObsRecordUnitFactor(&o, c.toMetres, c.toRadians), c.expected, c.expected * kTol)
            << c.legend;
    }
    // Null gives a factor of 0, not a neutral 1, so a caller that multiplies by it gets zeros.
    EXPECT_EQ(GetObsRecordUnitFactor(nullptr, TRUE, TRUE), 0.0);
}

using ObsRecordConversion = SurveyUnit;

TEST_F(ObsRecordConversion, ScalesTermsByTheUnitRatio)
{
    sObsDef o = UnitObs(1, UNIT_TYPE_METERS);
    o.dScale = 2.0;
    o.dC1 = 0.5;
    o.dC2 = 0.25;
    o.fValueA = 0.1f;
    o.dQuad = 0.01;
    o.dValue = 42.0;
    sObsDef out;
    // The return value is the destination pointer, which lets a call be used inside an expression.
    ASSERT_EQ(ConvertObsRecordUnit(&out, &o, UNIT_TYPE_FEET), &out);
    const double r = 1.0 / kFoot; // feet per metre
    EXPECT_EQ(out.nUnitType, UNIT_TYPE_FEET);
    EXPECT_NEAR(out.dScale, 2.0 * r, 1e-12);
    EXPECT_NEAR(out.dC1, 0.5 * r, 1e-12);
    EXPECT_NEAR(out.dC2, 0.25 * r, 1e-12);
    EXPECT_FLOAT_EQ(out.fValueA, static_cast<float>(0.1f * r));
    // The quadratic term takes the ratio squared: 0.01 * 3.28084 * 3.28084 is about 0.10764.
    // Scaling it once like the other terms would give 0.0328.
    EXPECT_NEAR(out.dQuad, 0.01 * r * r, 1e-12);
    EXPECT_EQ(out.dValue, 42.0); // the value itself is not a term

    // In place, in US survey feet as the survey unit.
    SetUnit(UNIT_US_SURVEY_FEET);
    // Source and destination are the same record here, so the ratio must be worked out from the
    // old unit before the new one is written. The scale goes from 2 to 2 * 3937 / 1200, about
    // 6.5617.
    sObsDef inPlace = o;
    ConvertObsRecordUnit(&inPlace, &inPlace, UNIT_TYPE_SURVEY_UNIT);
    EXPECT_EQ(inPlace.nUnitType, UNIT_TYPE_SURVEY_UNIT);
    EXPECT_NEAR(inPlace.dScale, 2.0 / kUsFoot, 1e-12);
}

TEST_F(ObsRecordConversion, SameUnitAndUnitlessTypesOnlyCopy)
{
    // Types 110 and 89 are copied even though the requested unit differs from their own. The
    // record then keeps its old unit, so a caller can't assume that the result carries the unit it
    // asked for.
    for (const auto& [type, from, to] : {std::tuple{1, UNIT_TYPE_METERS, UNIT_TYPE_METERS},
                                         std::tuple{110, UNIT_TYPE_SECONDS, UNIT_TYPE_MILLISECONDS},
                                         std::tuple{89, UNIT_TYPE_METERS, UNIT_TYPE_FEET}}) {
        sObsDef o = UnitObs(type, from);
        o.dScale = 3.0;
        o.SetName("copied");
        sObsDef out;
        ConvertObsRecordUnit(&out, &o, to);
        // Comparing all bytes covers the name and nUnitType as well, so a copy that only
        // relabelled the unit would fail.
        EXPECT_EQ(std::memcmp(&out, &o, sizeof o), 0) << type;
    }
}

using NodeRecordUnits = SurveyUnit;

TEST_F(NodeRecordUnits, GeographicKindKeepsXAndY)
{
    sNodeDef n;
    n.byUnitType = UNIT_TYPE_METERS;
    // Kind 0 holds angles in X and Y, which a length ratio must not touch. Only Z and the float
    // values scale: 10 m becomes 32.8084 ft.
    n.byCoordKind = 0;
    n.dX = 3.0;
    n.dY = 4.0;
    n.dZ = 10.0;
    n.fValues[0] = 1.0f;
    n.fValues[2] = -2.0f;
    sNodeDef out;
    ConvertNodeRecordUnit(&out, &n, UNIT_TYPE_FEET);
    EXPECT_EQ(out.byUnitType, UNIT_TYPE_FEET);
    EXPECT_EQ(out.dX, 3.0);
    EXPECT_EQ(out.dY, 4.0);
    EXPECT_NEAR(out.dZ, 10.0 / kFoot, 1e-12);
    EXPECT_FLOAT_EQ(out.fValues[0], static_cast<float>(1.0 / kFoot));
    EXPECT_FLOAT_EQ(out.fValues[2], static_cast<float>(-2.0 / kFoot));

    // With kind 2 all three coordinates are lengths, so X and Y now scale too: 3 m becomes 9.8425
    // ft and 4 m becomes 13.1234 ft.
    n.byCoordKind = 2;
    ConvertNodeRecordUnit(&out, &n, UNIT_TYPE_FEET);
    EXPECT_NEAR(out.dX, 3.0 / kFoot, 1e-12);
    EXPECT_NEAR(out.dY, 4.0 / kFoot, 1e-12);

    // Already in the unit: a plain copy.
    ConvertNodeRecordUnit(&out, &n, UNIT_TYPE_METERS);
    // The destination still holds feet from the previous call, so the match also shows that
    // nothing of the old content survives.
    EXPECT_EQ(std::memcmp(&out, &n, sizeof n), 0);
}

TEST_F(NodeRecordUnits, DefaultsOnlyWhenUnitsWereNeverSet)
{
    sNodeDef n;
    // byUnitsSet is the guard. The first call finds it clear, writes unit 25 and kind 2 and sets
    // it; later calls see it set and leave both fields alone.
    ASSERT_TRUE(SetNodeRecordUnitDefaults(&n));
    EXPECT_EQ(n.byUnitsSet, 1);
    EXPECT_EQ(n.byUnitType, 25);
    EXPECT_EQ(n.byCoordKind, 2);
    n.byUnitType = UNIT_TYPE_FEET;
    n.byCoordKind = 0;
    // Kind 0 is a valid choice, not an empty field. Without the guard a second call could take it
    // for unset and turn a geographic node into kind 2.
    SetNodeRecordUnitDefaults(&n);
    EXPECT_EQ(n.byUnitType, UNIT_TYPE_FEET);
    EXPECT_EQ(n.byCoordKind, 0);
    EXPECT_FALSE(SetNodeRecordUnitDefaults(nullptr));
}

TEST_F(NodeRecordUnits, PositionInSurveyUnitsAndInAWantedUnit)
{
    SetUnit(UNIT_US_SURVEY_FEET);
    sNodeDef n;
    n.byUnitType = UNIT_TYPE_METERS;
    n.byCoordKind = 2;
    n.dX = 1.0;
    n.dY = -2.0;
    n.dZ = 1200.0;
    double xyz[3];
    GetNodePositionInMetres(xyz, &n);
    // The position comes out in unit type 25, here US survey feet.
    EXPECT_NEAR(xyz[0], 1.0 / kUsFoot, 1e-12);
    EXPECT_NEAR(xyz[1], -2.0 / kUsFoot, 1e-12);
    // The factor is 3937 / 1200, so 1200 m must give 3937. The tolerance is wider because
    // neighbouring doubles near 3937 are already about 4.5e-13 apart.
    EXPECT_NEAR(xyz[2], 3937.0, 1e-9);

    // The stored unit now equals the output unit, so the numbers must pass through exactly,
    // without rounding.
    n.byUnitType = UNIT_TYPE_SURVEY_UNIT;
    GetNodePositionInMetres(xyz, &n);
    EXPECT_EQ(xyz[0], 1.0);
    EXPECT_EQ(xyz[2], 1200.0);

    // A geographic node: degrees stay angles (radians when asked), the height
    // goes from survey units to metres.
    n.byCoordKind = 0;
    n.dX = 10.0;
    n.dY = 20.0;
    n.dZ = 3937.0;
    // The two unit arguments act separately: the first applies to the height, 3937 US survey feet
    // to 1200 m, and the second to the angles, 10 degrees to 0.174533 rad.
    GetNodePositionInUnit(xyz, &n, UNIT_TYPE_METERS, UNIT_TYPE_RADIANS);
    EXPECT_NEAR(xyz[0], 10.0 * M_PI / 180.0, 1e-15);
    EXPECT_NEAR(xyz[1], 20.0 * M_PI / 180.0, 1e-15);
    EXPECT_NEAR(xyz[2], 1200.0, 1e-9);
    GetNodePositionInUnit(xyz, &n, UNIT_TYPE_METERS, UNIT_TYPE_DEGREES);
    EXPECT_EQ(xyz[0], 10.0);
    // The same unit: nothing converted.
    GetNodePositionInUnit(xyz, &n, UNIT_TYPE_SURVEY_UNIT, UNIT_TYPE_RADIANS);
    // Equal length units end the work before the angles are looked at, so X stays at 10 degrees
    // although radians were requested.
    EXPECT_EQ(xyz[0], 10.0);
    EXPECT_EQ(xyz[2], 3937.0);
}

// Reads the double at byte 560 of the record, where the last argument of InitHeightModelRecord
// ends up. Copying the bytes avoids any alignment or aliasing trouble that a pointer cast to
// double would bring.
double SecondValue(const sHeightModelRecord& r)
{
    double b;
    std::memcpy(&b, reinterpret_cast<const unsigned char*>(&r) + 560, sizeof b);
    return b;
}

TEST(HeightModelRecordInit, ByGeoidModelId)
{
    struct Case {
        const char* legend;
        int id, code;
        int result, at4, at276, geoid, level;
        double at552;
    };
    // A code packs two ids: the level id in the upper 16 bits and the geoid id in the lower. 1001
    // * 65536 + 1 = 65601537 therefore splits into level 1001 and geoid 1. An upper half of 0
    // reads as level 1000, meaning no level model.
    const int withLevel = MakeHeightModelCode(5, 1200);
    const int bareWithLevel = 1001 * 65536 + 1;
    // A code of zero or less is no model: the result is the magnitude of id plus code, and dValue
    // becomes 0. So 10 and -4 give 6, and 2 and -9 give 7. INT32_MIN and -9 would give 2147483657,
    // which doesn't fit, so it is held at INT32_MAX; the sum has to be formed in a wider type.
    // With a positive code the result is the level id.
    const Case cases[] = {
        {"bare value 0", 7, 0, 7, 7, 7, 0, 1000, 0.0},
        {"negative value", 10, -4, 6, 6, 6, -4, 1000, 0.0},
        {"negative sum", 2, -9, 7, 7, 7, -9, 1000, 0.0},
        {"sum below the 32-bit range", INT32_MIN, -9, INT32_MAX, INT32_MAX, INT32_MAX, -9, 1000, 0.0},
        {"lowest id alone", INT32_MIN, 0, INT32_MAX, INT32_MAX, INT32_MAX, 0, 1000, 0.0},
        {"lowest code", -5, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MIN, 1000, 0.0},
        {"geoid model", 3, 5, 1000, -2, -2, 5, 1000, 1.5},
        {"geoid and level model", 3, withLevel, 1200, -2, -2, 5, 1200, 1.5},
        {"code 1 without level", 3, 1, 1000, 3, 3, 1, 1000, 1.5},
        {"code 1 with level", 3, bareWithLevel, 1001, 3, -2, 1, 1001, 1.5},
    };
    for (const Case& c : cases) {
        sHeightModelRecord r;
        // The pattern makes any field that the function forgets to write stand out, which zeroed
        // memory would hide.
        std::memset(&r, 0xAB, sizeof r);
        EXPECT_EQ(InitHeightModelRecord(&r, c.id, c.code, 1.5, 2.5), c.result) << c.legend;
        EXPECT_EQ(r.nCode, c.id) << c.legend;
        EXPECT_EQ(r.nGeoidKind, c.at4) << c.legend;
        EXPECT_EQ(r.nLevelKind, c.at276) << c.legend;
        EXPECT_EQ(r.nGeoidId, c.geoid) << c.legend;
        EXPECT_EQ(r.nLevelId, c.level) << c.legend;
        EXPECT_EQ(r.dValue, c.at552) << c.legend;
        EXPECT_EQ(SecondValue(r), 2.5) << c.legend;
        // Everything else after the first 8 bytes is cleared.
        EXPECT_EQ(r.szGeoidFile[0], 0) << c.legend;
        EXPECT_EQ(r.szLevelFile[259], 0) << c.legend;
        EXPECT_EQ(r.nGeoidFileState, 0) << c.legend;
        EXPECT_EQ(r.reserved548, 0) << c.legend;
        EXPECT_EQ(r.reserved560[15], 0) << c.legend;
    }
    EXPECT_EQ(InitHeightModelRecord(nullptr, 1, 1, 0.0, 0.0), 0);
}

TEST(HeightModelRecordClassify, ByValueAndModelIds)
{
    struct Case {
        double value;
        int geoid, level;
        int other, type204;
    };
    // A level model or a non-zero value comes first, giving 2, or 5 for type 204, even beside a
    // geoid model. A geoid model alone gives 1 or 0, and neither gives 0 or 4. Note that 0 means
    // opposite things for the two types. The rows pin the limits: geoid 998 counts but 1 and 999
    // don't; level 1001 and 1998 count but 1000 and 1999 don't.
    const Case cases[] = {
        {0.0, 5, 1000, 1, 0},                                                 // a geoid model alone
        {0.0, 998, 1000, 1, 0}, {0.0, 999, 1000, 0, 4},                       // no geoid model id
        {0.0, 1, 1000, 0, 4},   {0.0, 5, 1001, 2, 5},                         // a level model
        {0.0, 0, 1998, 2, 5},   {0.0, 0, 1999, 0, 4},   {0.5, 0, 1000, 2, 5}, // a value
        {-0.0, 5, 1000, 1, 0},                                                // -0.0 is exactly zero
    };
    for (const Case& c : cases) {
        sHeightModelRecord r{};
        r.dValue = c.value;
        r.nGeoidId = c.geoid;
        r.nLevelId = c.level;
        // 203 stands in for the types other than 204; the same record is classified twice to show
        // that only the type changes the answer.
        EXPECT_EQ(ClassifyHeightModelRecord(&r, 203), c.other) << c.value << " " << c.geoid << " " << c.level;
        EXPECT_EQ(ClassifyHeightModelRecord(&r, 204), c.type204)
            << c.value << " " << c.geoid << " " << c.level;
    }
}

TEST(RecordHelpers, ValueOrZero)
{
    // Only -1 is turned into 0. The -2 shows that other negative values pass through unchanged.
    const LONG values[] = {-1, 0, 5, -2};
    const LONG expected[] = {0, 0, 5, -2};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(ValueOrZero(&values[k]), expected[k]);
    EXPECT_EQ(ValueOrZero(nullptr), 0);
}

TEST(RecordHelpers, TimeWindowIncludesItsEnds)
{
    struct Case {
        sHVLTime start, end, time;
        BOOL inside;
    };
    // The day is compared before the seconds. In the window that crosses midnight, 86000 s on day
    // 60000 is inside although the end has only 10 s, and the same seconds on day 59999 are
    // outside. A day of 0 in any of the three times gives FALSE, even for a start that would
    // otherwise lie before everything.
    const Case cases[] = {
        {{60000, 100.0}, {60000, 200.0}, {60000, 150.0}, TRUE},
        {{60000, 100.0}, {60000, 200.0}, {60000, 100.0}, TRUE},
        {{60000, 100.0}, {60000, 200.0}, {60000, 200.0}, TRUE},
        {{60000, 100.0}, {60000, 200.0}, {60000, 200.001}, FALSE},
        {{60000, 100.0}, {60001, 10.0}, {60000, 86000.0}, TRUE},
        {{60000, 100.0}, {60001, 10.0}, {59999, 86000.0}, FALSE},
        {{0, 100.0}, {60000, 200.0}, {60000, 150.0}, FALSE}, // a time without a day
        {{60000, 100.0}, {0, 200.0}, {60000, 150.0}, FALSE},
        {{60000, 100.0}, {60000, 200.0}, {0, 150.0}, FALSE},
    };
    for (const Case& c : cases) {
        // The function takes raw record bytes, with 16-byte times at offsets 16, 32 and 56. These
        // offsets must move together with the record layout.
        unsigned char record[80] = {};
        std::memcpy(record + 16, &c.start, 16);
        std::memcpy(record + 32, &c.end, 16);
        std::memcpy(record + 56, &c.time, 16);
        EXPECT_EQ(IsTimeInRecordWindow(record), c.inside) << c.time.day << " " << c.time.seconds;
    }
    EXPECT_FALSE(IsTimeInRecordWindow(nullptr));
}

TEST(RecordHelpers, SystemObjectIdFromTheFirstObservationWithAKnownNode)
{
    CDefList<sObsDef> observations;
    CDefList<sNodeDef> nodes;
    // List order matters, since the search takes the first usable observation. The test keeps no
    // pointer after AddTail, so the clean-up at the end has to go through the lists.
    const auto addObs = [&](LONG id, LONG sys, LONG from) {
        auto* o = new sObsDef;
        o->nId = id;
        o->nSysId = sys;
        o->nFromNode = from;
        observations.AddTail(o);
    };
    addObs(1, 2, 50); // system 2, node unknown
    addObs(2, 3, 10); // another system
    addObs(3, 2, 11); // system 2, node of object 8
    addObs(4, 2, 10);
    for (const auto& [id, object] : {std::pair{10, 7}, std::pair{11, 8}}) {
        auto* n = new sNodeDef;
        n->nId = id;
        n->nObjId = object;
        nodes.AddTail(n);
    }
    sSysDef sys;
    sys.nId = 2;
    // Observation 1 belongs to system 2, but node 50 isn't in the list, so the search goes on
    // instead of giving up. Observation 3 leads through node 11 to object 8, and observation 4,
    // which would give 7, is not reached.
    EXPECT_EQ(GetSystemObjectId(&sys, &observations, &nodes), 8);
    sys.nId = 3;
    EXPECT_EQ(GetSystemObjectId(&sys, &observations, &nodes), 7);
    sys.nId = 4;
    // A search that finds nothing gives 0, while a missing argument gives -1, so callers can tell
    // the two apart.
    EXPECT_EQ(GetSystemObjectId(&sys, &observations, &nodes), 0);
    EXPECT_EQ(GetSystemObjectId(&sys, &observations, nullptr), -1);
    EXPECT_EQ(GetSystemObjectId(&sys, nullptr, &nodes), -1);
    EXPECT_EQ(GetSystemObjectId(nullptr, &observations, &nodes), -1);
    observations.DeleteAll();
    nodes.DeleteAll();
}

TEST(RecordHelpers, TreeImageOffsets)
{
    // Each row is object type, second argument, expected image. For types 0 and 10 only a second
    // argument of 1 selects image 7; 0 and 2 both give 3. Types without an image of their own,
    // such as 4, -1 and 103, fall back to 0.
    const int objectImages[][3] = {{0, 1, 7},   {0, 2, 3},   {10, 1, 7},  {10, 0, 3},  {1, 1, 4},
                                   {2, 0, 5},   {3, 0, 6},   {11, 0, 10}, {12, 0, 8},  {13, 0, 11},
                                   {14, 0, 9},  {15, 0, 14}, {20, 0, 12}, {21, 0, 13}, {101, 0, 1},
                                   {102, 0, 2}, {4, 0, 0},   {-1, 1, 0},  {103, 1, 0}};
    for (const auto& c : objectImages)
        EXPECT_EQ(GetObjectTypeImage(c[0], c[1]), c[2]) << c[0] << " " << c[1];
    // Each row is node type, two flags, expected image. The flags matter only for some types: type
    // 2 reacts to the second one (image 6), type 3 to the first (image 5). Types 0 and 6 give 0
    // even with both set.
    const int nodeImages[][4] = {{1, 0, 0, 3}, {2, 0, 0, 1}, {2, 1, 0, 1}, {2, 0, 1, 6},
                                 {3, 0, 1, 2}, {3, 1, 0, 5}, {4, 1, 1, 5}, {4, 0, 0, 2},
                                 {5, 1, 1, 4}, {0, 1, 1, 0}, {6, 1, 1, 0}};
    for (const auto& c : nodeImages)
        EXPECT_EQ(GetNodeTypeImage(c[0], c[1], c[2]), c[3]) << c[0] << " " << c[1] << " " << c[2];
}

} // namespace
