// The unit library: the process's survey length unit and angle unit, and the
// conversions that depend on them.
//
// One numbering serves as unit code, unit class and unit constant. The
// built-in length units are exact by definition: the international foot is
// 0.3048 m, the US survey foot 1200/3937 m, the statute mile 1609.344 m, the
// nautical mile 1852 m. Speeds are in survey units per second: the knot is
// 1852/3600 m/s, the kilometre per hour 1000/3600 m/s and the mile per hour
// 1609.344/3600 m/s.
//
// The current units are process-wide. Any thread may read or set them at any
// time: a conversion sees either the old or the new unit, never a mix. Texts
// come back as pointers that stay valid for the life of the process.
#pragma once

#include "platform/win32/Types.h"

// Built-in length units. Code 1 is the default survey unit.
inline constexpr int UNIT_METERS = 1;
inline constexpr int UNIT_FEET = 2; // international foot
inline constexpr int UNIT_US_SURVEY_FEET = 3;
inline constexpr int UNIT_KILOMETERS = 4;
inline constexpr int UNIT_MILES = 11; // statute mile
inline constexpr int UNIT_NAUTICAL_MILES = 13;
// A unit set by name and size that matches no built-in unit.
inline constexpr int UNIT_USER_DEFINED = 99;
// What GetUnitConstant gives for a size that is no known unit.
inline constexpr int UNIT_NONE = 0;

// Angle units.
inline constexpr int ANGUNIT_DEGREES = 1;
inline constexpr int ANGUNIT_GRADS = 2;
inline constexpr int ANGUNIT_RADIANS = 4;
inline constexpr int ANGUNIT_ARC_MINUTES = 5;
inline constexpr int ANGUNIT_ARC_SECONDS = 6;
inline constexpr int ANGUNIT_TURNS = 7; // full revolutions

// --- State ---------------------------------------------------------------------

// Makes the unit of metresPerUnit metres the survey unit. A size that matches
// a built-in unit (CompareConvToMeters) selects that unit with its exact size;
// any other becomes the user-defined unit under the given name (also its
// abbreviation; "User Unit" for a null or empty name). A size that is not a
// positive finite number changes nothing, so a damaged record cannot make
// every later conversion infinite. No mode changes the result.
void SetUnit(LPCSTR name, double metresPerUnit, int mode);
// Makes a built-in unit the survey unit; an unknown code changes nothing.
void SetUnit(int code);
// Sets the angle unit (ANGUNIT_*); an unknown code changes nothing.
void SetAngUnit(int code);
int GetAngUnit();

// Metres per unit of the current survey unit, or of a unit by code (0.0 for
// an unknown code; UNIT_USER_DEFINED only while that unit is current).
double GetConvToMeters();
double GetConvToMeters(int code);
// The code of the current survey unit, or of the unit of that size: a
// built-in unit, UNIT_USER_DEFINED for the current user-defined unit, else
// UNIT_NONE.
int GetUnitConstant();
int GetUnitConstant(double metresPerUnit);
// Whether two sizes in metres per unit denote the same unit: equal to within
// one part in 10^9, far closer than the international and the US survey foot
// (two parts in 10^6) and loose enough for sizes written with ten digits.
bool CompareConvToMeters(double a, double b);

// Name and abbreviation of the current survey unit, or of a unit by code
// ("" for an unknown code). The short name of a unit is its abbreviation.
LPCSTR GetUnitName();
LPCSTR GetUnitName(int code);
LPCSTR GetUnitAbbr();
LPCSTR GetUnitAbbr(int code);
LPCSTR GetUnitShort(int code);

// --- Lengths and speeds --------------------------------------------------------

// Into the current survey unit (per second for speeds).
double MetersToUnits(double metres);
double FeetToUnits(double feet);
double KphToUnits(double kilometresPerHour);
double MphToUnits(double milesPerHour);
double KnotsToUnits(double knots);
// Out of the current survey unit (per second for speeds).
double UnitsToMeters(double units);
double UnitsToFeet(double units);
double UnitsToKph(double unitsPerSecond);
double UnitsToMph(double unitsPerSecond);
double UnitsToKnots(double unitsPerSecond);

// --- Angles --------------------------------------------------------------------

// Between an angle unit and degrees or radians. Degrees to degrees and
// radians to radians give the value itself; an unknown unit counts as degrees.
double AngUnitsToDegrees(double value, int angUnit);
double AngUnitsToRadians(double value, int angUnit);
double DegreesToAngUnits(double degrees, int angUnit);
double RadiansToAngUnits(double radians, int angUnit);
