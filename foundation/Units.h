#pragma once
// Unit types, unit conversion and unit names.
//
// Every quantity carries a unit type 0-35. Values convert between unit types
// through the size of one unit of each type in the reference unit of its
// kind; the sizes of survey-unit based types (lengths, speeds, volumes,
// densities, accelerations) follow the unit library's current survey unit at
// the time of the call. Nothing here throws: a type outside 0-35 has the size
// 0.0, the name "???" and the abbreviation "?", and conversions skip it.
//
// Texts are CString (cp1252); the symbols of the abbreviations (degree sign,
// micro sign, superscripts) are written in UTF-8 and converted on the way.

#include "platform/imports/UnitLibrary.h"
#include "platform/mfc/String.h"

#include <cstdint>
#include <string>

// CompareConvToMeters and GetUnitConstant (size) of the unit library are part
// of this interface as they stand.

// Unit types.
inline constexpr int UNIT_TYPE_METERS = 0;
inline constexpr int UNIT_TYPE_FEET = 1;
inline constexpr int UNIT_TYPE_LANES = 2;
inline constexpr int UNIT_TYPE_DEGREES = 3;
inline constexpr int UNIT_TYPE_GRADS = 4;
inline constexpr int UNIT_TYPE_RADIANS = 5;
inline constexpr int UNIT_TYPE_ARC_MINUTES = 6;
inline constexpr int UNIT_TYPE_ARC_SECONDS = 7;
inline constexpr int UNIT_TYPE_SECONDS = 8;
inline constexpr int UNIT_TYPE_MILLISECONDS = 9;
inline constexpr int UNIT_TYPE_CYCLES = 10;
inline constexpr int UNIT_TYPE_HERTZ = 11;
inline constexpr int UNIT_TYPE_RPM = 12;
inline constexpr int UNIT_TYPE_TONS_PER_CUBIC_METER = 13;
inline constexpr int UNIT_TYPE_TONS = 14;
inline constexpr int UNIT_TYPE_CUBIC_METERS = 15;
inline constexpr int UNIT_TYPE_NANOTESLA = 16;
inline constexpr int UNIT_TYPE_DEGREES_PER_YEAR = 17;
inline constexpr int UNIT_TYPE_DEGREES_PER_SECOND = 18;
inline constexpr int UNIT_TYPE_UNITS_PER_SECOND = 19;
inline constexpr int UNIT_TYPE_METERS_PER_SECOND = 20;
inline constexpr int UNIT_TYPE_FEET_PER_SECOND = 21;
inline constexpr int UNIT_TYPE_KILOMETERS_PER_HOUR = 22;
inline constexpr int UNIT_TYPE_MILES_PER_HOUR = 23;
inline constexpr int UNIT_TYPE_KNOTS = 24;
inline constexpr int UNIT_TYPE_SURVEY_UNIT = 25;
inline constexpr int UNIT_TYPE_OTHER = 26;
inline constexpr int UNIT_TYPE_BAR = 27;
inline constexpr int UNIT_TYPE_ATM = 28;
inline constexpr int UNIT_TYPE_PSI = 29;
inline constexpr int UNIT_TYPE_PASCAL = 30;
inline constexpr int UNIT_TYPE_METERS_PER_SECOND_SQUARED = 31;
inline constexpr int UNIT_TYPE_MICRORADIANS = 32;
inline constexpr int UNIT_TYPE_PERCENT = 33;
inline constexpr int UNIT_TYPE_PPM = 34;
inline constexpr int UNIT_TYPE_PPB = 35;

// --- Unit types ----------------------------------------------------------------

// Size of one unit in the reference unit of its kind; 0.0 outside 0-35.
double GetUnitFactor(int type);
// The unit library's constant for a unit type (14 for types it has none for).
int GetUnitClass(int type);
bool IsLengthUnitType(int type);
bool IsSpeedUnitType(int type);
bool IsAngleUnitType(int type);
bool IsPressureUnitType(int type);
bool IsRatioUnitType(int type);
// Library constant 1 gives metres, 2 feet, anything else the survey unit.
int UnitTypeFromConstant(int constant);
// Metres per unit exactly those of library unit 1 or 2 give metres or feet,
// anything else the survey unit.
int UnitTypeFromFactor(double metresPerUnit);

// SI prefixes 0-12 (0 is no prefix); 0.0 for any other index.
double GetPrefixFactor(int index);
// The prefix of exactly that factor; 0 when none has it.
int PrefixFromFactor(double factor);

// --- Conversion ----------------------------------------------------------------

// 1.0 for equal types; 0.0 when either size is not positive.
double GetUnitRatio(int from, int to);
// a / b when both are positive, else 0.0.
double PositiveRatio(double a, double b);
// value x size(from) / size(to), each step skipped when its size is 0.
double ConvertUnitValue(double value, int from, int to);
double ConvertToBaseUnit(double value, int type);
double ConvertFromBaseUnit(double value, int type);

// Scale by the ratio and, for decimals >= 0, round half away from zero.
// Nothing changes, not even the rounding, for equal types, an unknown type or
// a ratio of exactly 0 or 1.
void ConvertFloatUnits(float& value, int from, int to, int decimals);
void ConvertValueUnits(double& value, int from, int to, int decimals);
void ConvertPairUnits(double& a, double& b, int from, int to, int decimals);
void ConvertPointUnits(double& x, double& y, double& z, int from, int to, int decimals);
// Projected coordinates convert as a point. Geographic ones keep x and y as
// angles, turned from degrees into radians when angleType is radians, and
// convert (and round) only z.
void ConvertCoordinateUnits(double& x, double& y, double& z, bool projected, int from, int to, int angleType,
                            int decimals);

// Length kind 0 metres, 1 feet; other kinds pass unchanged.
double LengthToSurveyUnits(double value, int lengthKind);
double SurveyUnitsToLength(double value, int lengthKind);
// Speed types 20-24 to and from survey units per second; other types pass.
double UnitTypeToSurveyUnits(double value, int type);
double SurveyUnitsToUnitType(double value, int type);
// Angle types (3-7 and microradians) to and from degrees or radians; other
// types pass.
double AngleToDegrees(double value, int type);
double DegreesToAngle(double value, int type);
double AngleToRadians(double value, int type);
double RadiansToAngle(double value, int type);

// Name and abbreviation of the unit library's unit of that size.
CString GetUnitNameForFactor(double metresPerUnit);
CString GetUnitAbbrForFactor(double metresPerUnit);

// --- Names ---------------------------------------------------------------------

// The plain table texts.
CString UnitTypeName(int type);
CString UnitTypeAbbreviation(int type);
CString PrefixName(int index);
CString PrefixAbbreviation(int index);
// With the survey unit's own texts: from the unit library when fromLibrary is
// set, else the generic "Survey Unit" / "su"; metres and feet always by the
// library.
CString GetUnitTypeName(int type, bool fromLibrary);
CString GetUnitAbbreviation(int type, bool fromLibrary);
// The name of the type per second (speeds are rates already).
CString GetRateUnitName(int type, bool fromLibrary);
CString GetRateUnitAbbreviation(int type, bool fromLibrary);
// Prefix and unit run together; compact makes it lower case without spaces.
CString GetPrefixedUnitName(int prefix, int type, bool compact);
CString GetPrefixedUnitAbbreviation(int prefix, int type, bool compact);

CString PerSecondName(const CString& text);
CString SquaredName(const CString& text);
CString CubedName(const CString& text);
CString PerSecondAbbreviation(const CString& text);
CString SquaredAbbreviation(const CString& text);
CString CubedAbbreviation(const CString& text);

// UTF-8 text in the ANSI code page; characters it lacks become "?".
CString Utf8ToCString(const std::string& text);

// --- Angles and ellipsoid shape ------------------------------------------------

struct sDoublePair {
    double a;
    double b;
};

void DegreesToRadiansInPlace(double& value);
void DegreesToRadiansPair(double& a, double& b);
void DegreesToRadiansPoint(sDoublePair& point);
void RadiansToDegreesInPlace(double& value);
void RadiansToDegreesPair(double& a, double& b);
void RadiansToDegreesPoint(sDoublePair& point);

// An inverse flattening of 0 stands for a sphere throughout.
double SemiMinorAxis(double a, double inverseFlattening);
// 0.0 when a equals b.
double InverseFlatteningFromAxes(double a, double b);
double FlatteningFromAxes(double a, double b);
// First and second eccentricity, squared or not; 0.0 for a sphere.
double Eccentricity(double inverseFlattening, bool squared);
double SecondEccentricity(double inverseFlattening, bool squared);
