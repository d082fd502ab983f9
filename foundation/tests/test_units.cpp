#include "foundation/Units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFoot = 0.3048; // metres, NIST SP 811

// The survey unit is process-wide: each test starts in metres and leaves
// metres behind.
class UnitsTest : public ::testing::Test {
protected:
    void SetUp() override { SetUnit(UNIT_METERS); }
    // gtest runs this even after a fatal assertion has ended the test body, so a test that fails
    // while feet are set does not disturb later ones.
    void TearDown() override { SetUnit(UNIT_METERS); }
};

// Names and abbreviations of every unit type, the abbreviations as cp1252
// bytes (degree sign B0, micro sign B5, superscripts B2 and B3).
TEST_F(UnitsTest, EveryUnitTypeHasItsNameAndAbbreviation)
{
    struct Case {
        int type;
        const char* name;
        const char* abbreviation;
    };
    // A hex escape takes in every hex digit that follows, so "\xB5rad" works because r is not one.
    // A sign followed by a letter from a to f would need a split literal.
    const Case cases[] = {
        {0, "Meters", "m"},
        {1, "Feet", "ft"},
        {2, "Lanes", "ln"},
        {3, "Degrees", "\xB0"},
        {4, "Grads", "gon"},
        {5, "Radians", "rad"},
        {6, "Arc Minutes", "'"},
        {7, "Arc Seconds", "\""},
        {8, "Seconds", "s"},
        {9, "Milliseconds", "ms"},
        {10, "Cycles", " "},
        {11, "Hertz", "Hz"},
        {12, "RPM", "rpm"},
        {13, "Tons / Meter^3", "t/m\xB3"},
        {14, "Tons", "ton"},
        {15, "Meters^3", "m\xB3"},
        {16, "nanoTesla", "nT"},
        {17, "Degrees / Year", "\xB0/y"},
        {18, "Degrees / Second", "\xB0/s"},
        {19, "Units / Second", "su/s"},
        {20, "Meters / Second", "m/s"},
        {21, "Feet / Second", "ft/s"},
        {22, "Kilometers / Hour", "km/h"},
        {23, "Miles / Hour", "mi/h"},
        {24, "Knots", "kn"},
        {25, "Survey Unit", "su"},
        {26, "Other", " "},
        {27, "Bar", "bar"},
        {28, "Atm", "atm"},
        {29, "Psi", "psi"},
        {30, "Pascal", "Pa"},
        {31, "Meters / Second^2", "m/s\xB2"},
        {32, "Microradians", "\xB5rad"},
        {33, "Percent", "%"},
        {34, "Parts-Per-Million", "ppm"},
        {35, "Parts-Per-Billion", "ppb"},
        {36, "???", "?"},
        {-1, "???", "?"},
        {1000, "???", "?"},
    };
    // The 36 types plus three numbers outside the range: 36 just past the end, -1 and 1000. A row
    // lost in editing stops the build.
    static_assert(sizeof(cases) / sizeof(cases[0]) == 39);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(UnitTypeName(c.type), c.name);
        EXPECT_EQ(UnitTypeAbbreviation(c.type), c.abbreviation);
    }
}

// Factors of every type with the survey unit in metres and in feet; the
// expected values are written from the unit definitions, not from the
// library's functions.
TEST_F(UnitsTest, FactorsFollowTheTableAndTheSurveyUnit)
{
    // Speeds are written as metres per hour over 3600 seconds; a knot is 1852 / 3600, about 0.5144
    // m/s.
    const double kt = 1852.0 / 3600.0; // m/s
    const double kph = 1000.0 / 3600.0;
    const double mph = 1609.344 / 3600.0;
    struct Case {
        int type;
        double inMetres;
        double inFeet;
    };
    // In feet a metre counts 1 / 0.3048, about 3.2808, and speeds and accelerations scale alike.
    // Volume scales with the cube of that and density with its inverse, as a cubic foot holds
    // about 0.0283 cubic metres. Angles, times, pressures and ratios have the same value in both
    // columns.
    const Case cases[] = {
        {0, 1.0, 1.0 / kFoot},
        {1, kFoot, 1.0},
        {2, 1.0, 1.0},
        {3, 1.0, 1.0},
        {4, 0.9, 0.9},
        {5, 180.0 / kPi, 180.0 / kPi},
        {6, 1.0 / 60.0, 1.0 / 60.0},
        {7, 1.0 / 3600.0, 1.0 / 3600.0},
        {8, 1.0, 1.0},
        {9, 0.001, 0.001},
        {10, 1.0, 1.0},
        {11, 1.0, 1.0},
        {12, 6.0, 6.0}, // one turn a minute is 6 degrees a second
        {13, 1.0, kFoot * kFoot * kFoot},
        {14, 1.0, 1.0},
        {15, 1.0, 1.0 / (kFoot * kFoot * kFoot)},
        {16, 1.0, 1.0},
        {17, 1.0 / 31556952.0, 1.0 / 31556952.0}, // Gregorian year in seconds
        {18, 1.0, 1.0},
        {19, 1.0, 1.0},
        {20, 1.0, 1.0 / kFoot},
        {21, kFoot, 1.0},
        {22, kph, kph / kFoot},
        {23, mph, mph / kFoot},
        {24, kt, kt / kFoot},
        {25, 1.0, 1.0},
        {26, 1.0, 1.0},
        {27, 1.0, 1.0},
        {28, 1.01325, 1.01325},
        {29, 0.06894757, 0.06894757},
        {30, 1e-5, 1e-5},
        {31, 1.0, 1.0 / kFoot},
        {32, 1e-6 * 180.0 / kPi, 1e-6 * 180.0 / kPi},
        {33, 0.01, 0.01},
        {34, 1e-6, 1e-6},
        {35, 1e-9, 1e-9},
        {36, 0.0, 0.0},
        {-1, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Set again for every row, because the second half of the loop body leaves feet behind.
        SetUnit(UNIT_METERS);
        EXPECT_DOUBLE_EQ(GetUnitFactor(c.type), c.inMetres);
        SetUnit(UNIT_FEET);
        EXPECT_DOUBLE_EQ(GetUnitFactor(c.type), c.inFeet);
    }
}

TEST_F(UnitsTest, UnitClassOfEveryType)
{
    // Indexed by unit type, with the survey unit in metres, so types 19 and 25 show 1 here. The
    // numbers do not tell kinds apart: metres and degrees both give 1, and 14 is shared by many
    // types and by the unknown ones.
    const int expected[36] = {1,  2,  14, 1,  2,  4,  5,  6,  14, 14, 14, 14, 14, 14, 14, 14, 14, 14,
                              1,  1,  1,  2,  14, 11, 13, 1,  14, 14, 14, 14, 14, 1,  14, 14, 14, 14};
    for (int type = 0; type < 36; ++type) {
        SCOPED_TRACE(type);
        EXPECT_EQ(GetUnitClass(type), expected[type]);
    }
    EXPECT_EQ(GetUnitClass(36), 14);
    EXPECT_EQ(GetUnitClass(-1), 14);
    // Units / Second and Survey Unit take the library's current constant.
    SetUnit(UNIT_FEET);
    EXPECT_EQ(GetUnitClass(19), 2);
    EXPECT_EQ(GetUnitClass(25), 2);
    // A unit of the caller's own, given by name and size in metres: 66 feet of 0.3048 make
    // 20.1168.
    SetUnit("Chains", 20.1168, 1);
    EXPECT_EQ(GetUnitClass(25), UNIT_USER_DEFINED);
}

TEST_F(UnitsTest, KindsOfUnitType)
{
    // Runs one step past both ends, so unknown types must belong to no kind. Three results are
    // easy to get wrong: Lanes (2) is not a length, Degrees / Second (18) is not a speed, and
    // Microradians (32) is an angle far from the others.
    for (int type = -1; type <= 36; ++type) {
        SCOPED_TRACE(type);
        EXPECT_EQ(IsLengthUnitType(type), type == 0 || type == 1 || type == 25);
        EXPECT_EQ(IsSpeedUnitType(type), type >= 19 && type <= 24);
        EXPECT_EQ(IsAngleUnitType(type), (type >= 3 && type <= 7) || type == 32);
        EXPECT_EQ(IsPressureUnitType(type), type >= 27 && type <= 30);
        EXPECT_EQ(IsRatioUnitType(type), type >= 33 && type <= 35);
    }
}

TEST_F(UnitsTest, UnitTypeFromConstantAndFactor)
{
    // Constants other than 1 and 2 end up as Survey Unit (25), even 13, which GetUnitClass gives
    // for Knots.
    EXPECT_EQ(UnitTypeFromConstant(1), 0);
    EXPECT_EQ(UnitTypeFromConstant(2), 1);
    EXPECT_EQ(UnitTypeFromConstant(13), 25);
    EXPECT_EQ(UnitTypeFromConstant(0), 25);
    EXPECT_EQ(UnitTypeFromFactor(1.0), 0);
    EXPECT_EQ(UnitTypeFromFactor(0.3048), 1);
    // Only the exact sizes count.
    EXPECT_EQ(UnitTypeFromFactor(0.3048000000001), 25);
    // The US survey foot, about 0.30480061 m, differs from 0.3048 by some 6e-7 m and must not be
    // taken for Feet.
    EXPECT_EQ(UnitTypeFromFactor(1200.0 / 3937.0), 25);
}

TEST_F(UnitsTest, Prefixes)
{
    struct Case {
        int index;
        const char* name;
        const char* abbreviation;
        double factor;
    };
    const Case cases[] = {
        {0, "", "", 1.0},          {1, "Deci", "d", 0.1},   {2, "Centi", "c", 0.01}, {3, "Milli", "m", 0.001},
        {4, "Micro", "\xB5", 1e-6}, {5, "Nano", "n", 1e-9}, {6, "Pico", "p", 1e-12}, {7, "Deca", "da", 10.0},
        {8, "Hecto", "h", 100.0},  {9, "Kilo", "k", 1000.0}, {10, "Mega", "M", 1e6},  {11, "Giga", "G", 1e9},
        {12, "Tera", "T", 1e12},   {13, "", "", 0.0},       {-1, "", "", 0.0},
    };
    // The factors are compared exactly in both directions, so the library's values must be the
    // same doubles as those in the table. An index outside 0 to 12 has factor 0, and the way back
    // is not tried for it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(PrefixName(c.index), c.name);
        EXPECT_EQ(PrefixAbbreviation(c.index), c.abbreviation);
        EXPECT_EQ(GetPrefixFactor(c.index), c.factor);
        if (c.index >= 0 && c.index <= 12) {
            EXPECT_EQ(PrefixFromFactor(c.factor), c.index);
        }
    }
    // Factors that match no prefix give index 0, the same as no prefix, so the caller cannot tell
    // 2.0 from 1.0 by the result.
    EXPECT_EQ(PrefixFromFactor(2.0), 0);
    EXPECT_EQ(PrefixFromFactor(0.0), 0);
    EXPECT_EQ(PrefixFromFactor(1000.0000001), 0);
}

TEST_F(UnitsTest, RatiosAndPlainConversion)
{
    EXPECT_EQ(GetUnitFactor(9), 0.001);
    EXPECT_EQ(GetUnitRatio(9, 8), 0.001);
    // An unknown type on either side makes the ratio 0, while two equal types give 1 even when
    // unknown, where dividing the factors would be 0 / 0.
    EXPECT_EQ(GetUnitRatio(36, 8), 0.0);
    EXPECT_EQ(GetUnitRatio(8, 36), 0.0);
    EXPECT_EQ(GetUnitRatio(36, 36), 1.0);
    EXPECT_DOUBLE_EQ(GetUnitRatio(1, 0), kFoot);
    // A knot in kilometres per hour: (1852 / 3600) / (1000 / 3600) = 1.852.
    EXPECT_DOUBLE_EQ(GetUnitRatio(24, 22), 1.852);

    EXPECT_EQ(PositiveRatio(3.0, 4.0), 0.75);
    EXPECT_EQ(PositiveRatio(0.0, 4.0), 0.0);
    // A zero dividend or a negative divisor gives 0, not an error or a negative ratio.
    EXPECT_EQ(PositiveRatio(3.0, -4.0), 0.0);

    EXPECT_DOUBLE_EQ(ConvertUnitValue(2.0, 9, 8), 0.002);
    // An unknown type on either side is skipped rather than zeroing the value.
    EXPECT_EQ(ConvertUnitValue(5.0, 36, 8), 5.0);
    EXPECT_DOUBLE_EQ(ConvertUnitValue(5.0, 8, 36), 5.0);
    // The known side still counts: 5 milliseconds become 0.005, and the step to the unknown type
    // is left out.
    EXPECT_DOUBLE_EQ(ConvertUnitValue(5.0, 9, 36), 0.005);
    EXPECT_EQ(ConvertUnitValue(7.0, 3, 3), 7.0);
    EXPECT_DOUBLE_EQ(ConvertUnitValue(10.0, 24, 22), 18.52);

    EXPECT_DOUBLE_EQ(ConvertToBaseUnit(3.0, 9), 0.003);
    EXPECT_EQ(ConvertToBaseUnit(3.0, 36), 3.0);
    // Divides by the factor where ConvertToBaseUnit multiplies, so 3 / 0.001 = 3000; an unknown
    // type leaves the value alone instead of dividing by 0.
    EXPECT_DOUBLE_EQ(ConvertFromBaseUnit(3.0, 9), 3000.0);
    EXPECT_EQ(ConvertFromBaseUnit(3.0, 36), 3.0);
}

TEST_F(UnitsTest, ConversionWithRounding)
{
    struct Case {
        double value;
        int from, to, decimals;
        double expected;
    };
    // With -1 decimals the result is not rounded. Rounding is part of the conversion, so a value
    // that needs none keeps all its digits: seconds and cycles both have factor 1, and 1.23456
    // stays although 0 decimals are asked for. Percent to ppm is -2.5 * 0.01 / 1e-6 = -25000.
    const Case cases[] = {
        {1.23456, 9, 8, 3, 0.001},
        {1.23456, 9, 8, -1, 0.00123456},
        {1.23456, 8, 10, 0, 1.23456},  // ratio exactly 1: not rounded either
        {1.23456, 8, 8, 0, 1.23456},   // same type
        {1.23456, 36, 8, 0, 1.23456},  // unknown type
        {2.0, 28, 27, -1, 2.0265},     // atmospheres to bar
        {-2.5, 33, 34, 0, -25000.0},   // percent to ppm
        {-0.0004, 8, 9, 0, 0.0},       // rounds to +0
        {1.0, 24, 20, 4, 0.5144},      // knot in m/s
        {-1.25, 8, 8, 1, -1.25},
        {-0.00125, 8, 9, 1, -1.3},     // half away from zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.from << "->" << c.to << " /" << c.decimals);
        // The functions change their arguments in place, so each call below works on fresh copies.
        double v = c.value;
        ConvertValueUnits(v, c.from, c.to, c.decimals);
        EXPECT_DOUBLE_EQ(v, c.expected);
        // -0.4 ms rounded to no decimals must come out as +0. The comparison above cannot see
        // this, because -0.0 equals 0.0.
        EXPECT_FALSE(std::signbit(v) && v == 0.0);

        double a = c.value, b = -c.value;
        ConvertPairUnits(a, b, c.from, c.to, c.decimals);
        EXPECT_DOUBLE_EQ(a, c.expected);
        // The opposite value must give the opposite result, which holds because halves are rounded
        // away from zero on both sides.
        EXPECT_DOUBLE_EQ(b, c.expected == 0.0 ? 0.0 : -c.expected);

        double x = c.value, y = c.value, z = c.value;
        ConvertPointUnits(x, y, z, c.from, c.to, c.decimals);
        EXPECT_DOUBLE_EQ(x, c.expected);
        EXPECT_DOUBLE_EQ(y, c.expected);
        EXPECT_DOUBLE_EQ(z, c.expected);
    }

    float f = 1.23456f;
    // 0.00123456 rounded to three decimals must be the float nearest to 0.001, so the comparison
    // is exact.
    ConvertFloatUnits(f, 9, 8, 3);
    EXPECT_EQ(f, 0.001f);
    f = 1.5f;
    ConvertFloatUnits(f, 1, 0, 2); // 0.4572 m
    EXPECT_EQ(f, 0.46f);
    f = 1.23456f;
    ConvertFloatUnits(f, 8, 10, 0);
    EXPECT_EQ(f, 1.23456f);
}

TEST_F(UnitsTest, CoordinateConversion)
{
    // Projected: all three as a point.
    double x = 10.0, y = 20.0, z = 3.0;
    // 10 / 0.3048 = 32.808..., rounded to 32.81. The angle type 5 has no effect on projected
    // coordinates.
    ConvertCoordinateUnits(x, y, z, true, 0, 1, 5, 2);
    EXPECT_DOUBLE_EQ(x, 32.81);
    EXPECT_DOUBLE_EQ(y, 65.62);
    EXPECT_DOUBLE_EQ(z, 9.84);

    // Geographic with radians: x and y from degrees, never rounded; z converted.
    x = 10.0, y = 20.0, z = 3.0;
    // Two decimals would leave 0.17 of the 0.1745... radians, an error of about a quarter of a
    // degree; z does get rounded to 9.84.
    ConvertCoordinateUnits(x, y, z, false, 0, 1, 5, 2);
    EXPECT_DOUBLE_EQ(x, 10.0 * kPi / 180.0);
    EXPECT_DOUBLE_EQ(y, 20.0 * kPi / 180.0);
    EXPECT_DOUBLE_EQ(z, 9.84);

    // Geographic in degrees: x and y untouched even with equal length types.
    x = 10.123456, y = 20.987654, z = 3.0;
    ConvertCoordinateUnits(x, y, z, false, 0, 0, 3, 2);
    EXPECT_EQ(x, 10.123456);
    EXPECT_EQ(y, 20.987654);
    EXPECT_EQ(z, 3.0);
}

TEST_F(UnitsTest, SurveyUnitConversions)
{
    SetUnit(UNIT_FEET);
    // With feet as the survey unit 0.3048 m is one unit. Types that are neither metres nor feet,
    // such as 2 or -1, return the value as it came.
    EXPECT_DOUBLE_EQ(LengthToSurveyUnits(kFoot, 0), 1.0);
    EXPECT_DOUBLE_EQ(LengthToSurveyUnits(2.0, 1), 2.0);
    EXPECT_EQ(LengthToSurveyUnits(2.0, 2), 2.0);
    EXPECT_DOUBLE_EQ(SurveyUnitsToLength(1.0, 0), kFoot);
    EXPECT_DOUBLE_EQ(SurveyUnitsToLength(2.0, 1), 2.0);
    EXPECT_EQ(SurveyUnitsToLength(2.0, -1), 2.0);

    struct Case {
        int type;
        double metresPerSecond; // of one unit of the type
    };
    const Case cases[] = {
        {20, 1.0}, {21, kFoot}, {22, 1000.0 / 3600.0}, {23, 0.44704}, {24, 1852.0 / 3600.0},
    };
    // One unit of each speed type goes to survey units per second and back; a mile an hour is
    // 0.44704 / 0.3048, about 1.4667 ft/s.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_DOUBLE_EQ(UnitTypeToSurveyUnits(1.0, c.type), c.metresPerSecond / kFoot);
        EXPECT_DOUBLE_EQ(SurveyUnitsToUnitType(c.metresPerSecond / kFoot, c.type), 1.0);
    }
    // These two functions rescale the speeds 20 to 24. Metres (0) and Feet (1) come back unchanged
    // although the survey unit is feet, so lengths must go through LengthToSurveyUnits.
    for (int type : {0, 1, 19, 25, 36}) {
        EXPECT_EQ(UnitTypeToSurveyUnits(3.5, type), 3.5);
        EXPECT_EQ(SurveyUnitsToUnitType(3.5, type), 3.5);
    }
}

TEST_F(UnitsTest, AngleConversions)
{
    EXPECT_DOUBLE_EQ(AngleToRadians(180.0, 3), kPi);
    EXPECT_DOUBLE_EQ(AngleToRadians(180.0, 32), 180.0 * 1e-6);
    EXPECT_DOUBLE_EQ(AngleToDegrees(1.0, 32), 1e-6 * 180.0 / kPi);
    EXPECT_DOUBLE_EQ(DegreesToAngle(1e-6 * 180.0 / kPi, 32), 1.0);
    EXPECT_DOUBLE_EQ(RadiansToAngle(1e-6, 32), 1.0);

    // Exact comparisons: 100 gon * 0.9 = 90 and 5400 / 3600 = 1.5. Rewriting a formula in an
    // equivalent form can change the last bit and fail here.
    EXPECT_EQ(AngleToDegrees(100.0, 4), 90.0);
    EXPECT_EQ(DegreesToAngle(90.0, 4), 100.0);
    EXPECT_EQ(AngleToDegrees(90.0, 6), 1.5);
    EXPECT_EQ(AngleToDegrees(5400.0, 7), 1.5);
    EXPECT_DOUBLE_EQ(AngleToDegrees(kPi, 5), 180.0);
    // Half a turn is pi radians, 180 degrees or 200 gon.
    EXPECT_DOUBLE_EQ(RadiansToAngle(kPi, 4), 200.0);
    // Degrees to degrees and radians to radians are the value itself.
    EXPECT_EQ(AngleToDegrees(0.1234567, 3), 0.1234567);
    EXPECT_EQ(DegreesToAngle(0.1234567, 3), 0.1234567);
    EXPECT_EQ(AngleToRadians(0.1234567, 5), 0.1234567);
    EXPECT_EQ(RadiansToAngle(0.1234567, 5), 0.1234567);
    // Other types pass unchanged.
    for (int type : {0, 8, 12, 18, 36}) {
        EXPECT_EQ(AngleToDegrees(2.5, type), 2.5);
        EXPECT_EQ(DegreesToAngle(2.5, type), 2.5);
        EXPECT_EQ(AngleToRadians(2.5, type), 2.5);
        EXPECT_EQ(RadiansToAngle(2.5, type), 2.5);
    }
}

TEST_F(UnitsTest, NamesOfTheSurveyUnitFromTheLibraryOrGeneric)
{
    // The second argument chooses between the name of the current unit and a generic one. Type -3
    // is treated like 25, and type 19 is built from the same unit with the per-second ending
    // added.
    SetUnit(UNIT_FEET);
    EXPECT_EQ(GetUnitTypeName(25, true), "Feet");
    EXPECT_EQ(GetUnitTypeName(-3, true), "Feet");
    EXPECT_EQ(GetUnitTypeName(25, false), "Survey Unit");
    EXPECT_EQ(GetUnitTypeName(-3, false), "Survey Unit");
    EXPECT_EQ(GetUnitTypeName(19, true), "Feet / Second");
    EXPECT_EQ(GetUnitTypeName(19, false), "Units / Second");
    EXPECT_EQ(GetUnitAbbreviation(25, true), "ft");
    EXPECT_EQ(GetUnitAbbreviation(25, false), "su");
    EXPECT_EQ(GetUnitAbbreviation(19, true), "ft/s");
    EXPECT_EQ(GetUnitAbbreviation(19, false), "su/s");

    // Metres and feet always by the library, whatever the survey unit.
    for (bool fromLibrary : {false, true}) {
        EXPECT_EQ(GetUnitTypeName(0, fromLibrary), "Meters");
        EXPECT_EQ(GetUnitTypeName(1, fromLibrary), "Feet");
        EXPECT_EQ(GetUnitAbbreviation(0, fromLibrary), "m");
        EXPECT_EQ(GetUnitAbbreviation(1, fromLibrary), "ft");
        // Type 26 shows as three spaces here, while UnitTypeName calls it "Other".
        EXPECT_EQ(GetUnitTypeName(26, fromLibrary), "   ");
        EXPECT_EQ(GetUnitAbbreviation(26, fromLibrary), " ");
        EXPECT_EQ(GetUnitTypeName(24, fromLibrary), "Knots");
        EXPECT_EQ(GetUnitAbbreviation(3, fromLibrary), "\xB0");
        EXPECT_EQ(GetUnitTypeName(36, fromLibrary), "???");
        EXPECT_EQ(GetUnitAbbreviation(36, fromLibrary), "?");
    }
    EXPECT_EQ(UnitTypeName(26), "Other");

    SetUnit("Chains", 20.1168, 1);
    EXPECT_EQ(GetUnitTypeName(25, true), "Chains");
    // With no short form given to SetUnit, the abbreviation is built from the full name.
    EXPECT_EQ(GetUnitAbbreviation(19, true), "Chains/s");
}

TEST_F(UnitsTest, RateAndPrefixedNames)
{
    // A type that is already a rate keeps its name, as Knots does, and other types get the
    // per-second ending, so types 0 and 20 end up with the same text.
    EXPECT_EQ(GetRateUnitName(0, false), "Meters / Second");
    EXPECT_EQ(GetRateUnitName(20, false), "Meters / Second");
    EXPECT_EQ(GetRateUnitName(24, false), "Knots");
    EXPECT_EQ(GetRateUnitName(19, false), "Units / Second");
    EXPECT_EQ(GetRateUnitName(3, false), "Degrees / Second");
    EXPECT_EQ(GetRateUnitAbbreviation(3, false), "\xB0/s");
    EXPECT_EQ(GetRateUnitAbbreviation(22, false), "km/h");
    EXPECT_EQ(GetRateUnitAbbreviation(25, false), "su/s");

    // The prefix is put straight in front of the name, hence the capital in the middle. With true
    // as the last argument the text becomes lower case and loses its spaces.
    EXPECT_EQ(GetPrefixedUnitName(9, 20, false), "KiloMeters / Second");
    EXPECT_EQ(GetPrefixedUnitName(9, 20, true), "kilometers/second");
    EXPECT_EQ(GetPrefixedUnitAbbreviation(9, 20, false), "km/s");
    EXPECT_EQ(GetPrefixedUnitAbbreviation(10, 11, false), "MHz");
    // Lower case removes the difference between mega and milli, so this form does not identify the
    // unit by itself.
    EXPECT_EQ(GetPrefixedUnitAbbreviation(10, 11, true), "mhz");
    EXPECT_EQ(GetPrefixedUnitAbbreviation(4, 8, false), "\xB5s");
    EXPECT_EQ(GetPrefixedUnitName(0, 25, false), "Survey Unit");
    // Prefix 13 is out of range and has an empty name, so the unit stands alone.
    EXPECT_EQ(GetPrefixedUnitName(13, 8, false), "Seconds");

    // These helpers work on the text they are given and look nothing up; the superscripts are the
    // single cp1252 bytes B2 and B3.
    EXPECT_EQ(PerSecondName("Tons"), "Tons / Second");
    EXPECT_EQ(SquaredName("Meters"), "Meters Squared");
    EXPECT_EQ(CubedName("Meters"), "Meters Cubed");
    EXPECT_EQ(PerSecondAbbreviation("t"), "t/s");
    EXPECT_EQ(SquaredAbbreviation("m"), "m\xB2");
    EXPECT_EQ(CubedAbbreviation("m"), "m\xB3");
}

TEST_F(UnitsTest, NamesForAFactor)
{
    EXPECT_EQ(GetUnitNameForFactor(0.3048), "Feet");
    EXPECT_EQ(GetUnitAbbrForFactor(1852.0), "NM");
    // A size that matches no known unit gives an empty name, so callers need to check for that.
    EXPECT_EQ(GetUnitNameForFactor(2.0), "");
    EXPECT_EQ(GetUnitConstant(1.0), UNIT_METERS);
    // This comparison allows a small tolerance: 1200 / 3937 is 0.3048006096012..., about 2e-13
    // away from the rounded value. UnitTypeFromFactor, in contrast, wants the exact size.
    EXPECT_TRUE(CompareConvToMeters(0.304800609601, 1200.0 / 3937.0));
}

TEST_F(UnitsTest, Utf8ToCString)
{
    EXPECT_EQ(Utf8ToCString(""), "");
    EXPECT_EQ(Utf8ToCString("plain"), "plain");
    EXPECT_EQ(Utf8ToCString("\xC2\xB0"), "\xB0");
    EXPECT_EQ(Utf8ToCString("\xE2\x82\xAC 5"), "\x80 5"); // euro sign
    // A character missing from cp1252 leaves a question mark, unlike Hvl::utf8_to_cp1252, which
    // drops it.
    EXPECT_EQ(Utf8ToCString("\xCE\xA9"), "?");           // omega: not in cp1252
    // The NUL counts as a character, and the explicit length is what gets it into the string.
    EXPECT_EQ(Utf8ToCString(std::string("a\0b", 3)).GetLength(), 3);
}

TEST_F(UnitsTest, AngleHelpersInPlace)
{
    double v = 180.0;
    // Each helper overwrites its arguments, and the way back starts from the result of the way
    // there, so the order of the calls matters.
    DegreesToRadiansInPlace(v);
    EXPECT_DOUBLE_EQ(v, kPi);
    RadiansToDegreesInPlace(v);
    EXPECT_DOUBLE_EQ(v, 180.0);
    double a = 90.0, b = -45.0;
    DegreesToRadiansPair(a, b);
    EXPECT_DOUBLE_EQ(a, kPi / 2);
    EXPECT_DOUBLE_EQ(b, -kPi / 4);
    RadiansToDegreesPair(a, b);
    EXPECT_DOUBLE_EQ(a, 90.0);
    EXPECT_DOUBLE_EQ(b, -45.0);
    // Both members are converted, each as an angle of its own.
    sDoublePair p{360.0, 1.0};
    DegreesToRadiansPoint(p);
    EXPECT_DOUBLE_EQ(p.a, 2 * kPi);
    EXPECT_DOUBLE_EQ(p.b, kPi / 180.0);
    RadiansToDegreesPoint(p);
    EXPECT_DOUBLE_EQ(p.a, 360.0);
    EXPECT_DOUBLE_EQ(p.b, 1.0);
}

// WGS 84 (EPSG:7030): a 6378137.0, 1/f 298.257223563; b, e^2 and e'^2 as
// published with the ellipsoid.
TEST_F(UnitsTest, EllipsoidShape)
{
    const double a = 6378137.0, rf = 298.257223563; // EPSG:7030
    // The semi-minor axis is a * (1 - 1 / rf): 6378137 less about 21384.686 gives 6356752.314.
    const double b = SemiMinorAxis(a, rf);
    EXPECT_NEAR(b, 6356752.314245179, 1e-8); // 10 nm
    // The tolerance is wider here because a - b is a small difference of two large numbers, which
    // magnifies rounding errors in a / (a - b).
    EXPECT_NEAR(InverseFlatteningFromAxes(a, b), rf, 1e-6);
    EXPECT_NEAR(FlatteningFromAxes(a, b), 1.0 / rf, 1e-15);
    // True asks for the square. With f = 1 / rf, e^2 = 2f - f^2 is about 0.0066944, and e'^2 = e^2
    // / (1 - e^2) is about 0.0067395.
    EXPECT_NEAR(Eccentricity(rf, true), 0.00669437999014, 1e-14);
    EXPECT_NEAR(Eccentricity(rf, false), 0.0818191908426, 1e-13);
    EXPECT_NEAR(SecondEccentricity(rf, true), 0.00673949674228, 1e-14);
    EXPECT_NEAR(SecondEccentricity(rf, false), 0.0820944379497, 1e-13);

    // An inverse flattening of 0 stands for a sphere, so both axes are equal, and equal axes give
    // 0 back instead of dividing by a - b = 0.
    EXPECT_EQ(SemiMinorAxis(a, 0.0), a);
    EXPECT_EQ(InverseFlatteningFromAxes(a, a), 0.0);
    EXPECT_EQ(FlatteningFromAxes(a, a), 0.0);
}

// An inverse flattening of 0 is a sphere for every shape helper: both
// eccentricities are 0, not 1 and infinity.
TEST_F(UnitsTest, SphereHasNoEccentricity)
{
    // Compared exactly, because the sphere has to be handled before any division by the inverse
    // flattening.
    EXPECT_EQ(Eccentricity(0.0, true), 0.0);
    EXPECT_EQ(Eccentricity(0.0, false), 0.0);
    EXPECT_EQ(SecondEccentricity(0.0, true), 0.0);
    EXPECT_EQ(SecondEccentricity(0.0, false), 0.0);
}

} // namespace
