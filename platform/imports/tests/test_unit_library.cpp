/*
 * Pins down the process-wide length and angle units: which codes and sizes are taken, which texts
 * they report, and how conversions follow the unit that is current. The fixture resets both units
 * around every test, because a unit set in one would otherwise carry over into the next. EXPECT_EQ
 * on a double demands the exact value, while EXPECT_DOUBLE_EQ allows four units in the last place
 * where rounding may show. The closing test runs reader threads against one thread that keeps
 * switching the unit.
 */
#include "platform/imports/UnitLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The units are process-wide: every test starts from and returns to the
// default (metres, degrees).
class UnitLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        // Returning to metres also drops a user-defined unit, so its code has no size again in the
        // next test.
        SetUnit(UNIT_METERS);
        SetAngUnit(ANGUNIT_DEGREES);
    }
};

TEST_F(UnitLibraryTest, DefaultIsMetresAndDegrees)
{
    EXPECT_EQ(GetUnitConstant(), UNIT_METERS);
    EXPECT_EQ(GetConvToMeters(), 1.0);
    EXPECT_STREQ(GetUnitName(), "Meters");
    EXPECT_STREQ(GetUnitAbbr(), "m");
    EXPECT_STREQ(GetUnitName(1), "Meters");
    EXPECT_EQ(GetAngUnit(), ANGUNIT_DEGREES);
}

// Sizes as defined: NIST SP 811 for the foot, statute mile and nautical mile;
// the US survey foot as 1200/3937 m.
TEST_F(UnitLibraryTest, BuiltInUnitsHaveTheirDefinedSizeAndTexts)
{
    struct Case {
        int code;
        double metres;
        const char* name;
        const char* abbreviation;
    };
    // The US survey foot is written as a quotient because the exact comparisons below would fail
    // with a rounded decimal.
    const Case cases[] = {
        {UNIT_METERS, 1.0, "Meters", "m"},
        {UNIT_FEET, 0.3048, "Feet", "ft"},
        {UNIT_US_SURVEY_FEET, 1200.0 / 3937.0, "US Survey Feet", "ftUS"},
        {UNIT_KILOMETERS, 1000.0, "Kilometers", "km"},
        {UNIT_MILES, 1609.344, "Miles", "mi"},
        {UNIT_NAUTICAL_MILES, 1852.0, "Nautical Miles", "NM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Asked by code before SetUnit, so the current unit is still the one from the previous
        // pass; by the third pass that is feet, which must not affect the answer.
        EXPECT_EQ(GetConvToMeters(c.code), c.metres);
        EXPECT_STREQ(GetUnitName(c.code), c.name);
        EXPECT_STREQ(GetUnitAbbr(c.code), c.abbreviation);
        EXPECT_STREQ(GetUnitShort(c.code), c.abbreviation);
        EXPECT_EQ(GetUnitConstant(c.metres), c.code);

        SetUnit(c.code);
        EXPECT_EQ(GetUnitConstant(), c.code);
        EXPECT_EQ(GetConvToMeters(), c.metres);
        EXPECT_STREQ(GetUnitName(), c.name);
        EXPECT_STREQ(GetUnitAbbr(), c.abbreviation);
        EXPECT_DOUBLE_EQ(MetersToUnits(c.metres), 1.0);
        EXPECT_EQ(UnitsToMeters(1.0), c.metres);
    }
}

TEST_F(UnitLibraryTest, UnknownCodesHaveNoSizeAndNoTexts)
{
    // UNIT_USER_DEFINED belongs in this list only because no user-defined unit has been set since
    // the reset.
    for (int code : {0, 5, 12, 14, -1, UNIT_USER_DEFINED}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(GetConvToMeters(code), 0.0);
        EXPECT_STREQ(GetUnitName(code), "");
        EXPECT_STREQ(GetUnitAbbr(code), "");
        EXPECT_STREQ(GetUnitShort(code), "");
    }
    // An unknown code leaves the current unit as it was.
    SetUnit(14);
    EXPECT_EQ(GetUnitConstant(), UNIT_METERS);
}

TEST_F(UnitLibraryTest, LengthsAndSpeedsInMetresEqualTheirDefinitions)
{
    EXPECT_EQ(MetersToUnits(123.25), 123.25);
    EXPECT_EQ(UnitsToMeters(123.25), 123.25);
    EXPECT_EQ(FeetToUnits(1.0), 0.3048);
    EXPECT_EQ(FeetToUnits(10000.0), 3048.0);
    EXPECT_EQ(UnitsToFeet(3048.0), 10000.0);
    EXPECT_EQ(UnitsToFeet(0.3048), 1.0);

    // Whole hours of travel come out exact.
    EXPECT_EQ(KnotsToUnits(3600.0), 1852.0);
    EXPECT_EQ(KphToUnits(3600.0), 1000.0);
    EXPECT_EQ(UnitsToKnots(1852.0), 3600.0);
    EXPECT_EQ(UnitsToKph(1000.0), 3600.0);
    // 1609.344 has no exact binary form, unlike 1852 and 1000, so the mile gets a rounding
    // tolerance.
    EXPECT_DOUBLE_EQ(MphToUnits(3600.0), 1609.344);
    EXPECT_DOUBLE_EQ(UnitsToMph(1609.344), 3600.0);

    // Speeds are in survey units per second: a knot is 1852 m in 3600 s, and a mile per hour is
    // 1609.344 / 3600 = 0.44704 m/s.
    EXPECT_DOUBLE_EQ(KnotsToUnits(1.0), 1852.0 / 3600.0);
    EXPECT_DOUBLE_EQ(MphToUnits(1.0), 0.44704);
    EXPECT_DOUBLE_EQ(KphToUnits(1.0), 1.0 / 3.6);
    EXPECT_DOUBLE_EQ(UnitsToKnots(1.0), 3600.0 / 1852.0);
    EXPECT_DOUBLE_EQ(UnitsToMph(0.44704), 1.0);
    EXPECT_DOUBLE_EQ(UnitsToKph(1.0), 3.6);
}

TEST_F(UnitLibraryTest, ConversionsFollowTheCurrentSurveyUnit)
{
    SetUnit(UNIT_FEET);
    EXPECT_EQ(MetersToUnits(0.3048), 1.0);
    EXPECT_EQ(MetersToUnits(3048.0), 10000.0);
    EXPECT_EQ(UnitsToMeters(10000.0), 3048.0);
    EXPECT_DOUBLE_EQ(FeetToUnits(7.0), 7.0);
    EXPECT_DOUBLE_EQ(UnitsToFeet(7.0), 7.0);
    // The metres per second are divided by the size of the unit: 0.5144 / 0.3048 gives about 1.688
    // feet per second.
    EXPECT_DOUBLE_EQ(KnotsToUnits(1.0), 1852.0 / 3600.0 / 0.3048);
    EXPECT_DOUBLE_EQ(UnitsToKnots(KnotsToUnits(7.5)), 7.5);
    EXPECT_DOUBLE_EQ(UnitsToKph(KphToUnits(7.5)), 7.5);
    EXPECT_DOUBLE_EQ(UnitsToMph(MphToUnits(7.5)), 7.5);

    SetUnit(UNIT_NAUTICAL_MILES);
    // 3600 knots cover one nautical mile each second, which is exactly one unit here.
    EXPECT_EQ(KnotsToUnits(3600.0), 1.0);
    EXPECT_EQ(UnitsToKnots(1.0), 3600.0);
    EXPECT_EQ(MetersToUnits(1852.0), 1.0);
}

TEST_F(UnitLibraryTest, UsSurveyFootIsTwoPartsPerMillionLongerThanTheFoot)
{
    // UnitsToFeet means international feet even while the survey unit is the US survey foot, so
    // the two differ by the ratio of their sizes.
    SetUnit(UNIT_US_SURVEY_FEET);
    EXPECT_DOUBLE_EQ(MetersToUnits(1200.0), 3937.0);
    EXPECT_DOUBLE_EQ(UnitsToMeters(3937.0), 1200.0);
    // One million US survey feet are 2 international feet more.
    EXPECT_NEAR(UnitsToFeet(1e6) - 1e6, 2.000004, 1e-6);
}

TEST_F(UnitLibraryTest, SetUnitBySizePicksTheBuiltInUnit)
{
    // A size that matches a built-in unit decides alone; the name passed in is dropped and the
    // built-in text is reported.
    SetUnit("International Feet", 0.3048, 1);
    EXPECT_EQ(GetUnitConstant(), UNIT_FEET);
    EXPECT_STREQ(GetUnitName(), "Feet");

    // A size written with twelve digits is still the US survey foot, and the
    // conversions use its exact size.
    SetUnit("US Feet", 0.304800609601, 1);
    // The size passed in is about 2e-13 m short of 1200/3937, yet the exact constant is what gets
    // stored.
    EXPECT_EQ(GetUnitConstant(), UNIT_US_SURVEY_FEET);
    EXPECT_EQ(GetConvToMeters(), 1200.0 / 3937.0);

    SetUnit("Metres", 1.0, 0);
    EXPECT_EQ(GetUnitConstant(), UNIT_METERS);
    EXPECT_STREQ(GetUnitAbbr(), "m");
}

TEST_F(UnitLibraryTest, SetUnitWithAnOtherSizeMakesAUserDefinedUnit)
{
    // A chain is 66 feet, 66 * 0.3048 = 20.1168 m, and matches no built-in size.
    SetUnit("Chains", 20.1168, 1);
    EXPECT_EQ(GetUnitConstant(), UNIT_USER_DEFINED);
    EXPECT_EQ(GetConvToMeters(), 20.1168);
    EXPECT_EQ(GetConvToMeters(UNIT_USER_DEFINED), 20.1168);
    EXPECT_STREQ(GetUnitName(), "Chains");
    // With no abbreviation passed in, the name serves as both texts.
    EXPECT_STREQ(GetUnitAbbr(), "Chains");
    EXPECT_STREQ(GetUnitName(UNIT_USER_DEFINED), "Chains");
    EXPECT_EQ(GetUnitConstant(20.1168), UNIT_USER_DEFINED);
    EXPECT_EQ(MetersToUnits(20.1168), 1.0);
    EXPECT_DOUBLE_EQ(UnitsToFeet(1.0), 66.0);

    // Keeps the pointer itself, not a copy, across the next SetUnit.
    const char* held = GetUnitName();
    SetUnit("Rods", 5.0292, 1);
    EXPECT_STREQ(GetUnitName(), "Rods");
    EXPECT_STREQ(held, "Chains"); // a text handed out stays valid

    // A null or empty name falls back to a fixed text, so a user-defined unit is never nameless.
    SetUnit(nullptr, 2.5, 1);
    EXPECT_STREQ(GetUnitName(), "User Unit");
    SetUnit("", 2.5, 1);
    EXPECT_STREQ(GetUnitName(), "User Unit");

    // Only the current user-defined unit answers to its code.
    SetUnit(UNIT_METERS);
    EXPECT_EQ(GetConvToMeters(UNIT_USER_DEFINED), 0.0);
    EXPECT_STREQ(GetUnitName(UNIT_USER_DEFINED), "");
    EXPECT_EQ(GetUnitConstant(20.1168), UNIT_NONE);
}

TEST_F(UnitLibraryTest, SetUnitRefusesSizesThatAreNoLength)
{
    // Starts from feet, not the default, so that a refusal which fell back to metres would show.
    SetUnit(UNIT_FEET);
    // NaN compares false with everything, so a check for size <= 0 alone would let it through, as
    // it would infinity.
    const double bad[] = {0.0, -0.3048, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()};
    for (double size : bad) {
        SetUnit("Broken", size, 1);
        EXPECT_EQ(GetUnitConstant(), UNIT_FEET);
        EXPECT_EQ(GetConvToMeters(), 0.3048);
        EXPECT_TRUE(std::isfinite(MetersToUnits(1.0)));
    }
}

TEST_F(UnitLibraryTest, UnitConstantOfASize)
{
    EXPECT_EQ(GetUnitConstant(1.0), UNIT_METERS);
    EXPECT_EQ(GetUnitConstant(0.3048), UNIT_FEET);
    // Ten digits are enough: the value is off by about 4 parts in 10^12, far less than the 2 parts
    // in 10^6 between the two feet.
    EXPECT_EQ(GetUnitConstant(0.3048006096), UNIT_US_SURVEY_FEET);
    EXPECT_EQ(GetUnitConstant(1852.0), UNIT_NAUTICAL_MILES);
    EXPECT_EQ(GetUnitConstant(2.0), UNIT_NONE);
    EXPECT_EQ(GetUnitConstant(0.0), UNIT_NONE);
}

TEST_F(UnitLibraryTest, CompareConvToMetersTellsUnitsApart)
{
    struct Case {
        double a, b;
        bool same;
    };
    // The tolerance scales with the size: 1e-7 m is accepted at 1852 (about 5e-11 of it), while
    // the smaller 1e-8 m is refused at 1.0. At zero nothing is left of it, so even 1e-300 differs.
    const Case cases[] = {
        {0.3048, 0.3048, true},
        {0.3048, 1200.0 / 3937.0, false},   // international vs US survey foot
        {0.304800609601, 1200.0 / 3937.0, true},
        {0.3048006096, 0.304800609601219, true},
        {1.0, 1.0 + 1e-12, true},
        {1.0, 1.0 + 1e-8, false},
        {1852.0, 1852.0000001, true},
        {0.0, 0.0, true},
        {0.0, 1e-300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(CompareConvToMeters(c.a, c.b), c.same);
        // The order of the arguments must not matter.
        EXPECT_EQ(CompareConvToMeters(c.b, c.a), c.same);
    }
}

TEST_F(UnitLibraryTest, AngleUnits)
{
    struct Case {
        int unit;
        double value;
        double degrees;
    };
    // Whole numbers of every unit convert exactly both ways.
    const Case cases[] = {
        {ANGUNIT_DEGREES, 12.5, 12.5},   {ANGUNIT_GRADS, 100.0, 90.0},
        {ANGUNIT_GRADS, 400.0, 360.0},   {ANGUNIT_ARC_MINUTES, 90.0, 1.5},
        {ANGUNIT_ARC_SECONDS, 5400.0, 1.5}, {ANGUNIT_TURNS, 0.5, 180.0},
        {3, 12.5, 12.5}, // no such unit: taken as degrees
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(AngUnitsToDegrees(c.value, c.unit), c.degrees);
        EXPECT_EQ(DegreesToAngUnits(c.degrees, c.unit), c.value);
        // Pi enters here, so these are compared with a tolerance, unlike the degree conversions
        // above.
        EXPECT_DOUBLE_EQ(AngUnitsToRadians(c.value, c.unit), c.degrees * kPi / 180.0);
        EXPECT_DOUBLE_EQ(RadiansToAngUnits(c.degrees * kPi / 180.0, c.unit), c.value);
    }
    EXPECT_DOUBLE_EQ(AngUnitsToDegrees(kPi, ANGUNIT_RADIANS), 180.0);
    EXPECT_DOUBLE_EQ(DegreesToAngUnits(180.0, ANGUNIT_RADIANS), kPi);
    // Radians to radians and degrees to degrees are the value itself.
    EXPECT_EQ(AngUnitsToRadians(0.123456789, ANGUNIT_RADIANS), 0.123456789);
    EXPECT_EQ(RadiansToAngUnits(0.123456789, ANGUNIT_RADIANS), 0.123456789);
    EXPECT_EQ(AngUnitsToDegrees(0.123456789, ANGUNIT_DEGREES), 0.123456789);
    EXPECT_EQ(DegreesToAngUnits(0.123456789, ANGUNIT_DEGREES), 0.123456789);
}

TEST_F(UnitLibraryTest, SetAngUnitKeepsOnlyKnownUnits)
{
    SetAngUnit(ANGUNIT_GRADS);
    EXPECT_EQ(GetAngUnit(), ANGUNIT_GRADS);
    // The conversions take code 3 as degrees, but the setter ignores it and grads stay current.
    SetAngUnit(3);
    EXPECT_EQ(GetAngUnit(), ANGUNIT_GRADS);
    SetAngUnit(ANGUNIT_TURNS);
    EXPECT_EQ(GetAngUnit(), ANGUNIT_TURNS);
}

// Readers on other threads see either unit whole while one thread switches
// between metres, feet and user-defined units.
TEST_F(UnitLibraryTest, ReadersSeeOneUnitWholeWhileAnotherThreadSetsIt)
{
    std::atomic<bool> stop{false};
    // Readers only count bad reads; the main thread makes the one assertion after they have
    // finished.
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                // One unit in metres is the size itself, so a value outside these four would be
                // torn or mixed from two units.
                const double u = UnitsToMeters(1.0);
                if (u != 1.0 && u != 0.3048 && u != 20.1168 && u != 5.0292)
                    ++bad;
                // Name and abbreviation come from two calls, between which the unit may change, so
                // they are checked for being non-empty and not for matching each other.
                const std::string name = GetUnitName();
                const std::string abbr = GetUnitAbbr();
                if (name.empty() || abbr.empty())
                    ++bad;
            }
        });
    }
    // Each round of four goes from built-in to user-defined, between two user-defined units, and
    // back to built-in; i = 1999 ends on metres.
    for (int i = 0; i < 2000; ++i) {
        switch (i % 4) {
        case 0: SetUnit(UNIT_FEET); break;
        case 1: SetUnit("Chains", 20.1168, 1); break;
        case 2: SetUnit("Rods", 5.0292, 1); break;
        default: SetUnit(UNIT_METERS); break;
        }
    }
    // Must come before the joins, since the readers loop until they see it.
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(bad.load(), 0);
}

} // namespace
