/*
 * Converts values between unit types and supplies their names, abbreviations and metric prefixes,
 * with some helpers for angles and ellipsoid shape. GetUnitFactor is the centre: it gives the size
 * of one unit in a base unit, and the ratio and conversion functions multiply by the source's
 * factor and divide by the target's. Lengths and speeds have the unit library's current survey
 * unit as base, so their factors and some of the names follow that setting. Whether two types
 * measure the same quantity is not checked; the caller must see to it.
 */
#include "foundation/Units.h"

#include "foundation/ansi_utf8.h"

#include "foundation/Rounding.h"
#include "platform/win32/CodePage.h"

#include <cmath>
#include <vector>

namespace {

// Must match the number of rows in kTypeTexts: extra rows do not compile, but missing ones would
// leave null pointers that IsKnownType lets through.
constexpr int kTypeCount = 36;
constexpr int kPrefixCount = 13;

struct UnitTypeText {
    const char* name;
    const char* abbreviation; // UTF-8
};

// Indexed directly by unit type, so the rows must keep the order of the UNIT_TYPE_ values. In the
// escaped bytes, a digit or a letter from a to f straight after an escape would be read as part of
// it.
const UnitTypeText kTypeTexts[kTypeCount] = {
    {"Meters", "m"},
    {"Feet", "ft"},
    {"Lanes", "ln"},
    {"Degrees", "\xC2\xB0"},
    {"Grads", "gon"},
    {"Radians", "rad"},
    {"Arc Minutes", "'"},
    {"Arc Seconds", "\""},
    {"Seconds", "s"},
    {"Milliseconds", "ms"},
    {"Cycles", " "},
    {"Hertz", "Hz"},
    {"RPM", "rpm"},
    {"Tons / Meter^3", "t/m\xC2\xB3"},
    {"Tons", "ton"},
    {"Meters^3", "m\xC2\xB3"},
    {"nanoTesla", "nT"},
    {"Degrees / Year", "\xC2\xB0/y"},
    {"Degrees / Second", "\xC2\xB0/s"},
    {"Units / Second", "su/s"},
    {"Meters / Second", "m/s"},
    {"Feet / Second", "ft/s"},
    {"Kilometers / Hour", "km/h"},
    {"Miles / Hour", "mi/h"},
    {"Knots", "kn"},
    {"Survey Unit", "su"},
    {"Other", " "},
    {"Bar", "bar"},
    {"Atm", "atm"},
    {"Psi", "psi"},
    {"Pascal", "Pa"},
    {"Meters / Second^2", "m/s\xC2\xB2"},
    {"Microradians", "\xC2\xB5rad"},
    {"Percent", "%"},
    {"Parts-Per-Million", "ppm"},
    {"Parts-Per-Billion", "ppb"},
};

// The factor is what one prefixed unit amounts to in plain units: 1000.0 for Kilo, 0.001 for
// Milli.
struct PrefixEntry {
    const char* name;
    const char* abbreviation; // UTF-8
    double factor;
};

// The order of the table is also the order PrefixFromFactor searches in.
const PrefixEntry kPrefixes[kPrefixCount] = {
    {"", "", 1.0},          {"Deci", "d", 0.1},    {"Centi", "c", 0.01},   {"Milli", "m", 0.001},
    {"Micro", "\xC2\xB5", 1e-6}, {"Nano", "n", 1e-9}, {"Pico", "p", 1e-12}, {"Deca", "da", 10.0},
    {"Hecto", "h", 100.0},  {"Kilo", "k", 1000.0}, {"Mega", "M", 1e6},     {"Giga", "G", 1e9},
    {"Tera", "T", 1e12},
};

// Library constants of GetUnitClass beyond metres and feet: miles, nautical
// miles (the speeds per hour), and no library unit at all.
constexpr int kClassMiles = 11;
constexpr int kClassNauticalMiles = 13;
constexpr int kClassOther = 14;

constexpr double kDegToRad = 0.017453292519943295; // pi / 180
constexpr double kRadToDeg = 57.29577951308232;    // 180 / pi

// Guards the direct indexing of kTypeTexts and, in GetUnitFactor, separates known types without a
// factor of their own from unknown ones.
bool IsKnownType(int type)
{
    return type >= 0 && type < kTypeCount;
}

// The unit library's angle unit behind an angle unit type; 0 for none.
int AngUnitOfType(int type)
{
    // 0 can stand for "none" only as long as the library gives that number to no angle unit.
    // Microradians have no library unit and end up here too; the angle conversions handle them
    // before they call this.
    switch (type) {
    case UNIT_TYPE_DEGREES:
        return ANGUNIT_DEGREES;
    case UNIT_TYPE_GRADS:
        return ANGUNIT_GRADS;
    case UNIT_TYPE_RADIANS:
        return ANGUNIT_RADIANS;
    case UNIT_TYPE_ARC_MINUTES:
        return ANGUNIT_ARC_MINUTES;
    case UNIT_TYPE_ARC_SECONDS:
        return ANGUNIT_ARC_SECONDS;
    default:
        return 0;
    }
}

// The scale of a rounding conversion; 0.0 when nothing is to be done.
double ConversionRatio(int from, int to)
{
    if (from == to)
        return 0.0;
    const double fa = GetUnitFactor(from);
    const double fb = GetUnitFactor(to);
    // The negated form also catches a NaN factor. An unknown type has factor 0.0, so the caller's
    // value stays as it is.
    if (!(fa > 0.0) || !(fb > 0.0))
        return 0.0;
    const double r = fa / fb;
    // A ratio of exactly 1 counts as nothing to do, so the value is not rounded either: metres to
    // metres with 2 decimals leaves 1.23456 alone.
    return r == 1.0 ? 0.0 : r;
}

// Negative decimals switch the rounding off. 1234.5 milliseconds to seconds with 2 decimals is
// 1234.5 * 0.001 = 1.2345, rounded to 1.23.
double Scaled(double value, double ratio, int decimals)
{
    value *= ratio;
    return decimals >= 0 ? RoundToDecimals(value, decimals) : value;
}

// Works on its own copy, so the caller's text is unchanged. "KiloHertz" becomes "kilohertz" and
// "Tons / Meter^3" becomes "tons/meter^3".
CString Compacted(CString text)
{
    text.MakeLower();
    text.Remove(' ');
    return text;
}

} // namespace

// --- Unit types ----------------------------------------------------------------

double GetUnitFactor(int type)
{
    // The bases are the survey unit for lengths, survey units per second for speeds, degrees for
    // angles, degrees per second for turning rates, bar for pressures, seconds for times and the
    // plain fraction for ratios. Types of one quantity must share a base, or the ratios between
    // them lose their meaning.
    switch (type) {
    case UNIT_TYPE_METERS:
    case UNIT_TYPE_METERS_PER_SECOND:
    case UNIT_TYPE_METERS_PER_SECOND_SQUARED:
        return MetersToUnits(1.0);
    case UNIT_TYPE_FEET:
    case UNIT_TYPE_FEET_PER_SECOND:
        return FeetToUnits(1.0);
    case UNIT_TYPE_DEGREES:
    case UNIT_TYPE_DEGREES_PER_SECOND:
        return AngUnitsToDegrees(1.0, ANGUNIT_DEGREES);
    case UNIT_TYPE_GRADS:
        return AngUnitsToDegrees(1.0, ANGUNIT_GRADS);
    case UNIT_TYPE_RADIANS:
        return AngUnitsToDegrees(1.0, ANGUNIT_RADIANS);
    case UNIT_TYPE_ARC_MINUTES:
        return AngUnitsToDegrees(1.0, ANGUNIT_ARC_MINUTES);
    case UNIT_TYPE_ARC_SECONDS:
        return AngUnitsToDegrees(1.0, ANGUNIT_ARC_SECONDS);
    case UNIT_TYPE_MILLISECONDS:
        return 0.001;
    case UNIT_TYPE_RPM:
        // One turn per minute is 1/60 turn per second, which is 6 degrees per second.
        return AngUnitsToDegrees(1.0 / 60.0, ANGUNIT_TURNS);
    case UNIT_TYPE_TONS_PER_CUBIC_METER:
        // A density is per volume, so the length factor enters with the power -3: if a metre were
        // 2 survey units, a cubic metre would hold 8 cubic units and the factor would be 0.125.
        return std::pow(MetersToUnits(1.0), -3.0);
    case UNIT_TYPE_CUBIC_METERS: {
        const double m = MetersToUnits(1.0);
        return m * m * m;
    }
    case UNIT_TYPE_DEGREES_PER_YEAR:
        // Uses the mean Gregorian year of 365.2425 days of 86400 s, to arrive at degrees per
        // second.
        return AngUnitsToDegrees(1.0 / (365.2425 * 86400.0), ANGUNIT_DEGREES);
    case UNIT_TYPE_KILOMETERS_PER_HOUR:
        return KphToUnits(1.0);
    case UNIT_TYPE_MILES_PER_HOUR:
        return MphToUnits(1.0);
    case UNIT_TYPE_KNOTS:
        return KnotsToUnits(1.0);
    case UNIT_TYPE_ATM:
        // Pressures are expressed in bar, whose own factor is the default 1.0.
        return 1.01325;
    case UNIT_TYPE_PSI:
        return 0.06894757;
    case UNIT_TYPE_PASCAL:
        return 1e-5;
    case UNIT_TYPE_MICRORADIANS:
        return AngUnitsToDegrees(1e-6, ANGUNIT_RADIANS);
    case UNIT_TYPE_PERCENT:
        // Ratios are expressed as a fraction of 1, so 250 ppm is 0.00025.
        return 0.01;
    case UNIT_TYPE_PPM:
        return 1e-6;
    case UNIT_TYPE_PPB:
        return 1e-9;
    default:
        // A known type without a case above is its own base, such as seconds, hertz, bar or the
        // survey unit. The 0.0 for an unknown type tells the conversions to leave the value alone.
        return IsKnownType(type) ? 1.0 : 0.0;
    }
}

// The numbers repeat across quantities: metres and degrees both give 1, feet and grads both give
// 2. A class therefore means something only together with the kind of unit it came from.
int GetUnitClass(int type)
{
    switch (type) {
    case UNIT_TYPE_METERS:
    case UNIT_TYPE_DEGREES:
    case UNIT_TYPE_DEGREES_PER_SECOND:
    case UNIT_TYPE_METERS_PER_SECOND:
    case UNIT_TYPE_METERS_PER_SECOND_SQUARED:
        return 1;
    case UNIT_TYPE_FEET:
    case UNIT_TYPE_GRADS:
    case UNIT_TYPE_FEET_PER_SECOND:
        return 2;
    case UNIT_TYPE_RADIANS:
        return 4;
    case UNIT_TYPE_ARC_MINUTES:
        return 5;
    case UNIT_TYPE_ARC_SECONDS:
        return 6;
    case UNIT_TYPE_MILES_PER_HOUR:
        return kClassMiles;
    case UNIT_TYPE_KNOTS:
        return kClassNauticalMiles;
    case UNIT_TYPE_UNITS_PER_SECOND:
    case UNIT_TYPE_SURVEY_UNIT:
        // Follows the library's current setting, so the class of these two types can change while
        // the program runs.
        return GetUnitConstant();
    default:
        return kClassOther;
    }
}

bool IsLengthUnitType(int type)
{
    return type == UNIT_TYPE_METERS || type == UNIT_TYPE_FEET || type == UNIT_TYPE_SURVEY_UNIT;
}

// A range test, like those for pressures and ratios below: it relies on the speed types being
// numbered in one run from Units / Second to Knots. A type inserted into that run becomes a speed.
bool IsSpeedUnitType(int type)
{
    return type >= UNIT_TYPE_UNITS_PER_SECOND && type <= UNIT_TYPE_KNOTS;
}

bool IsAngleUnitType(int type)
{
    // Microradians are listed apart from the other angles, near the end of the types, and need a
    // test of their own.
    return (type >= UNIT_TYPE_DEGREES && type <= UNIT_TYPE_ARC_SECONDS) || type == UNIT_TYPE_MICRORADIANS;
}

bool IsPressureUnitType(int type)
{
    return type >= UNIT_TYPE_BAR && type <= UNIT_TYPE_PASCAL;
}

bool IsRatioUnitType(int type)
{
    return type >= UNIT_TYPE_PERCENT && type <= UNIT_TYPE_PPB;
}

// Only the library constants 1 and 2 have a unit type of their own; any other constant is reported
// as the survey unit.
int UnitTypeFromConstant(int constant)
{
    if (constant == 1)
        return UNIT_TYPE_METERS;
    if (constant == 2)
        return UNIT_TYPE_FEET;
    return UNIT_TYPE_SURVEY_UNIT;
}

int UnitTypeFromFactor(double metresPerUnit)
{
    // Compared exactly, without a tolerance: a factor that lost digits on the way, for example
    // through a text, counts as a survey unit.
    if (metresPerUnit == GetConvToMeters(1))
        return UNIT_TYPE_METERS;
    if (metresPerUnit == GetConvToMeters(2))
        return UNIT_TYPE_FEET;
    return UNIT_TYPE_SURVEY_UNIT;
}

// No prefix has the factor 0.0, so it marks an index outside the table.
double GetPrefixFactor(int index)
{
    return index >= 0 && index < kPrefixCount ? kPrefixes[index].factor : 0.0;
}

// Also an exact comparison: 1000.0 gives index 9. A factor that is not in the table gives 0, the
// same answer as 1.0, which means no prefix.
int PrefixFromFactor(double factor)
{
    for (int i = 0; i < kPrefixCount; ++i)
        if (kPrefixes[i].factor == factor)
            return i;
    return 0;
}

// --- Conversion ----------------------------------------------------------------

double GetUnitRatio(int from, int to)
{
    // Equal types give 1.0 before the factors are looked up, even for a type that is not known.
    // Between different types, an unknown one gives 0.0, which the caller must not use as a scale.
    if (from == to)
        return 1.0;
    const double fa = GetUnitFactor(from);
    const double fb = GetUnitFactor(to);
    if (fa <= 0.0 || fb <= 0.0)
        return 0.0;
    return fa / fb;
}

double PositiveRatio(double a, double b)
{
    // NaN fails both comparisons and gives 0.0, like zero and negative input.
    return a > 0.0 && b > 0.0 ? a / b : 0.0;
}

// Goes through the base unit: 1 psi is 0.06894757 bar and then 6894.757 Pa. An unknown type on one
// side skips only its own half of the conversion, whereas the rounding functions below then leave
// the value alone.
double ConvertUnitValue(double value, int from, int to)
{
    if (from == to)
        return value;
    return ConvertFromBaseUnit(ConvertToBaseUnit(value, from), to);
}

double ConvertToBaseUnit(double value, int type)
{
    const double f = GetUnitFactor(type);
    // Factor 0.0 marks an unknown type; multiplying by it would wipe out the value.
    return f == 0.0 || std::isnan(f) ? value : value * f;
}

double ConvertFromBaseUnit(double value, int type)
{
    const double f = GetUnitFactor(type);
    return f == 0.0 || std::isnan(f) ? value : value / f;
}

// The scaling and rounding are done in double and narrowed once at the end, so the stored float is
// the nearest to the rounded result.
void ConvertFloatUnits(float& value, int from, int to, int decimals)
{
    const double r = ConversionRatio(from, to);
    if (r != 0.0)
        value = static_cast<float>(Scaled(value, r, decimals));
}

void ConvertValueUnits(double& value, int from, int to, int decimals)
{
    const double r = ConversionRatio(from, to);
    if (r != 0.0)
        value = Scaled(value, r, decimals);
}

// The ratio is fetched once for both values, so they are either both converted or both left alone.
void ConvertPairUnits(double& a, double& b, int from, int to, int decimals)
{
    const double r = ConversionRatio(from, to);
    if (r == 0.0)
        return;
    a = Scaled(a, r, decimals);
    b = Scaled(b, r, decimals);
}

void ConvertPointUnits(double& x, double& y, double& z, int from, int to, int decimals)
{
    const double r = ConversionRatio(from, to);
    if (r == 0.0)
        return;
    x = Scaled(x, r, decimals);
    y = Scaled(y, r, decimals);
    z = Scaled(z, r, decimals);
}

void ConvertCoordinateUnits(double& x, double& y, double& z, bool projected, int from, int to, int angleType,
                            int decimals)
{
    if (projected) {
        ConvertPointUnits(x, y, z, from, to, decimals);
        return;
    }
    // Geographic x and y arrive in degrees and change only when radians are asked for; from, to
    // and decimals do not apply to them. With 180 degrees, x becomes 3.14159... unrounded, while
    // the height z is still converted as a length.
    if (angleType == UNIT_TYPE_RADIANS) {
        x *= kDegToRad;
        y *= kDegToRad;
    }
    ConvertValueUnits(z, from, to, decimals);
}

// Kind 0 is metres and 1 is feet; any other kind is taken to be in survey units already and passes
// unchanged. SurveyUnitsToLength reads the kinds the same way.
double LengthToSurveyUnits(double value, int lengthKind)
{
    if (lengthKind == 0)
        return MetersToUnits(value);
    if (lengthKind == 1)
        return FeetToUnits(value);
    return value;
}

double SurveyUnitsToLength(double value, int lengthKind)
{
    if (lengthKind == 0)
        return UnitsToMeters(value);
    if (lengthKind == 1)
        return UnitsToFeet(value);
    return value;
}

// Covers speeds only. Units / Second is already the target, and other types, lengths included,
// come back unchanged; lengths go through LengthToSurveyUnits.
double UnitTypeToSurveyUnits(double value, int type)
{
    switch (type) {
    case UNIT_TYPE_METERS_PER_SECOND:
        return MetersToUnits(value);
    case UNIT_TYPE_FEET_PER_SECOND:
        return FeetToUnits(value);
    case UNIT_TYPE_KILOMETERS_PER_HOUR:
        return KphToUnits(value);
    case UNIT_TYPE_MILES_PER_HOUR:
        return MphToUnits(value);
    case UNIT_TYPE_KNOTS:
        return KnotsToUnits(value);
    default:
        return value;
    }
}

// The inverse of UnitTypeToSurveyUnits; both need the same list of cases for a round trip to
// return the original value.
double SurveyUnitsToUnitType(double value, int type)
{
    switch (type) {
    case UNIT_TYPE_METERS_PER_SECOND:
        return UnitsToMeters(value);
    case UNIT_TYPE_FEET_PER_SECOND:
        return UnitsToFeet(value);
    case UNIT_TYPE_KILOMETERS_PER_HOUR:
        return UnitsToKph(value);
    case UNIT_TYPE_MILES_PER_HOUR:
        return UnitsToMph(value);
    case UNIT_TYPE_KNOTS:
        return UnitsToKnots(value);
    default:
        return value;
    }
}

// Microradians are converted as radians and scaled by 1e-6, since AngUnitOfType has no unit for
// them. A type that is not an angle returns its value unchanged. The three functions that follow
// work the same way, with 1e6 in the direction away from degrees or radians.
double AngleToDegrees(double value, int type)
{
    if (type == UNIT_TYPE_MICRORADIANS)
        return AngUnitsToDegrees(value, ANGUNIT_RADIANS) * 1e-6;
    const int unit = AngUnitOfType(type);
    return unit ? AngUnitsToDegrees(value, unit) : value;
}

double DegreesToAngle(double value, int type)
{
    if (type == UNIT_TYPE_MICRORADIANS)
        return DegreesToAngUnits(value, ANGUNIT_RADIANS) * 1e6;
    const int unit = AngUnitOfType(type);
    return unit ? DegreesToAngUnits(value, unit) : value;
}

double AngleToRadians(double value, int type)
{
    if (type == UNIT_TYPE_MICRORADIANS)
        return AngUnitsToRadians(value, ANGUNIT_RADIANS) * 1e-6;
    const int unit = AngUnitOfType(type);
    return unit ? AngUnitsToRadians(value, unit) : value;
}

double RadiansToAngle(double value, int type)
{
    if (type == UNIT_TYPE_MICRORADIANS)
        return RadiansToAngUnits(value, ANGUNIT_RADIANS) * 1e6;
    const int unit = AngUnitOfType(type);
    return unit ? RadiansToAngUnits(value, unit) : value;
}

// The factor is first turned into a library unit constant, which then selects the name;
// GetUnitAbbrForFactor does the same for the abbreviation.
CString GetUnitNameForFactor(double metresPerUnit)
{
    return CString(GetUnitName(GetUnitConstant(metresPerUnit)));
}

CString GetUnitAbbrForFactor(double metresPerUnit)
{
    return CString(GetUnitAbbr(GetUnitConstant(metresPerUnit)));
}

// --- Names ---------------------------------------------------------------------

CString UnitTypeName(int type)
{
    return IsKnownType(type) ? CString(kTypeTexts[type].name) : CString("???");
}

CString UnitTypeAbbreviation(int type)
{
    // The abbreviations hold UTF-8 signs such as the degree sign and must be converted; the names
    // are plain ASCII and can be used directly.
    return IsKnownType(type) ? Utf8ToCString(kTypeTexts[type].abbreviation) : CString("?");
}

CString PrefixName(int index)
{
    return index >= 0 && index < kPrefixCount ? CString(kPrefixes[index].name) : CString();
}

CString PrefixAbbreviation(int index)
{
    return index >= 0 && index < kPrefixCount ? Utf8ToCString(kPrefixes[index].abbreviation) : CString();
}

// A negative type stands for the survey unit. fromLibrary matters only for the survey unit and its
// speed: it chooses between the current unit's real name and the neutral "Survey Unit" or "Units /
// Second". Metres and feet take the library's names in both cases.
CString GetUnitTypeName(int type, bool fromLibrary)
{
    if (type < 0 || type == UNIT_TYPE_SURVEY_UNIT)
        return fromLibrary ? CString(GetUnitName()) : CString("Survey Unit");
    if (type == UNIT_TYPE_UNITS_PER_SECOND)
        return fromLibrary ? PerSecondName(GetUnitName()) : CString("Units / Second");
    if (type == UNIT_TYPE_METERS)
        return CString(GetUnitName(1));
    if (type == UNIT_TYPE_FEET)
        return CString(GetUnitName(2));
    if (type == UNIT_TYPE_OTHER)
        return CString("   ");
    return UnitTypeName(type);
}

// Makes the same choices in the same order as GetUnitTypeName; keep the two in step so that a name
// and its abbreviation describe the same unit.
CString GetUnitAbbreviation(int type, bool fromLibrary)
{
    if (type < 0 || type == UNIT_TYPE_SURVEY_UNIT)
        return fromLibrary ? CString(GetUnitAbbr()) : CString("su");
    if (type == UNIT_TYPE_UNITS_PER_SECOND)
        return fromLibrary ? PerSecondAbbreviation(GetUnitAbbr()) : CString("su/s");
    if (type == UNIT_TYPE_METERS)
        return CString(GetUnitAbbr(1));
    if (type == UNIT_TYPE_FEET)
        return CString(GetUnitAbbr(2));
    if (type == UNIT_TYPE_OTHER)
        return CString(" ");
    return UnitTypeAbbreviation(type);
}

CString GetRateUnitName(int type, bool fromLibrary)
{
    const CString name = GetUnitTypeName(type, fromLibrary);
    // Speeds already name their time, so they get no suffix: Knots stays "Knots", while Degrees
    // becomes "Degrees / Second".
    return IsSpeedUnitType(type) ? name : PerSecondName(name);
}

CString GetRateUnitAbbreviation(int type, bool fromLibrary)
{
    const CString abbreviation = GetUnitAbbreviation(type, fromLibrary);
    return IsSpeedUnitType(type) ? abbreviation : PerSecondAbbreviation(abbreviation);
}

// The survey unit appears under its neutral name, because fromLibrary is passed as false. A prefix
// index outside the table adds nothing to the name.
CString GetPrefixedUnitName(int prefix, int type, bool compact)
{
    const CString text = PrefixName(prefix) + GetUnitTypeName(type, false);
    return compact ? Compacted(text) : text;
}

CString GetPrefixedUnitAbbreviation(int prefix, int type, bool compact)
{
    const CString text = PrefixAbbreviation(prefix) + GetUnitAbbreviation(type, false);
    return compact ? Compacted(text) : text;
}

CString PerSecondName(const CString& text)
{
    return text + " / Second";
}

CString SquaredName(const CString& text)
{
    return text + " Squared";
}

CString CubedName(const CString& text)
{
    return text + " Cubed";
}

CString PerSecondAbbreviation(const CString& text)
{
    return text + "/s";
}

CString SquaredAbbreviation(const CString& text)
{
    // The superscript two is given as UTF-8 bytes and brought into the ANSI code page, like the
    // table abbreviations.
    return text + Utf8ToCString("\xC2\xB2");
}

CString CubedAbbreviation(const CString& text)
{
    return text + Utf8ToCString("\xC2\xB3");
}

CString Utf8ToCString(const std::string& text)
{
    std::string ansi;
    // A failed conversion gives an empty text instead of a partly converted one.
    return Hvl::detail::utf8_to_ansi(text, false, ansi) ? CString(ansi) : CString();
}

// --- Angles and ellipsoid shape ------------------------------------------------

void DegreesToRadiansInPlace(double& value)
{
    value *= kDegToRad;
}

void DegreesToRadiansPair(double& a, double& b)
{
    a *= kDegToRad;
    b *= kDegToRad;
}

void DegreesToRadiansPoint(sDoublePair& point)
{
    DegreesToRadiansPair(point.a, point.b);
}

void RadiansToDegreesInPlace(double& value)
{
    value *= kRadToDeg;
}

void RadiansToDegreesPair(double& a, double& b)
{
    a *= kRadToDeg;
    b *= kRadToDeg;
}

void RadiansToDegreesPoint(sDoublePair& point)
{
    RadiansToDegreesPair(point.a, point.b);
}

double SemiMinorAxis(double a, double inverseFlattening)
{
    // An inverse flattening of 0 stands for a sphere, whose axes are equal, and also avoids the
    // division by zero. With a = 6378137 and 298.257223563 the result is about 6356752.3142.
    if (inverseFlattening == 0.0)
        return a;
    return a * (1.0 - 1.0 / inverseFlattening);
}

// Equal axes would divide by zero and give the sphere's mark 0.0, which SemiMinorAxis turns back
// into b = a. Axes 300 and 299 give 300.
double InverseFlatteningFromAxes(double a, double b)
{
    return a == b ? 0.0 : a / (a - b);
}

double FlatteningFromAxes(double a, double b)
{
    return a == b ? 0.0 : (a - b) / a;
}

namespace {

double FirstEccentricitySquared(double inverseFlattening)
{
    // A sphere, as everywhere else here: not the 1.0 that 1 / 0 would lead to.
    if (inverseFlattening == 0.0)
        return 0.0;
    const double f = 1.0 / inverseFlattening;
    // This is 1 - (b/a)^2 written in terms of the flattening f. An inverse flattening of 2 gives f
    // = 0.5 and 1.5 * 0.5 = 0.75.
    return (2.0 - f) * f;
}

} // namespace

double Eccentricity(double inverseFlattening, bool squared)
{
    const double e2 = FirstEccentricitySquared(inverseFlattening);
    return squared ? e2 : std::sqrt(e2);
}

double SecondEccentricity(double inverseFlattening, bool squared)
{
    const double e2 = FirstEccentricitySquared(inverseFlattening);
    // Refers the same difference of squares to the minor axis instead of the major one: 0.75
    // becomes 0.75 / 0.25 = 3. A sphere stays at 0.
    const double ep2 = e2 / (1.0 - e2);
    return squared ? ep2 : std::sqrt(ep2);
}
