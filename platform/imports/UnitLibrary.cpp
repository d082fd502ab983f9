/*
 * Keeps the process's current length unit and angle unit, and converts lengths, speeds and angles
 * through them. The length unit is an atomic pointer to an unchanging record, either an entry of
 * the built-in table or one added to a growing list of user-defined units. Setting a unit finds or
 * adds the record first and then publishes its pointer, so readers take no lock. Each length or
 * speed conversion loads that pointer once and works with a single unit throughout. Two separate
 * calls, such as name and then abbreviation, may see different units if another thread sets one in
 * between.
 */
#include "platform/imports/UnitLibrary.h"

#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>
#include <string>

namespace {

// One survey unit as the conversions see it. Records never change and never
// go away once published, so a reader needs nothing but the pointer.
struct UnitRecord {
    int code;
    double metres; // metres per unit
    LPCSTR name;
    LPCSTR abbreviation;
};

constexpr double kMetresPerFoot = 0.3048;
constexpr double kMetresPerMile = 1609.344;
constexpr double kMetresPerNauticalMile = 1852.0;
constexpr double kSecondsPerHour = 3600.0;
constexpr double kPi = 3.14159265358979323846;

// The first entry is also the unit the process starts with, because g_unit is initialised to its
// address. Moving another unit to the front would change that default.
const UnitRecord kBuiltIn[] = {
    {UNIT_METERS, 1.0, "Meters", "m"},
    {UNIT_FEET, kMetresPerFoot, "Feet", "ft"},
    {UNIT_US_SURVEY_FEET, 1200.0 / 3937.0, "US Survey Feet", "ftUS"},
    {UNIT_KILOMETERS, 1000.0, "Kilometers", "km"},
    {UNIT_MILES, kMetresPerMile, "Miles", "mi"},
    {UNIT_NAUTICAL_MILES, kMetresPerNauticalMile, "Nautical Miles", "NM"},
};

const UnitRecord* FindBuiltIn(int code)
{
    for (const UnitRecord& unit : kBuiltIn)
        if (unit.code == code)
            return &unit;
    return nullptr;
}

// The first entry within the tolerance wins, so sizes in the table must lie further apart than
// CompareConvToMeters allows.
const UnitRecord* FindBuiltInBySize(double metres)
{
    for (const UnitRecord& unit : kBuiltIn)
        if (CompareConvToMeters(unit.metres, metres))
            return &unit;
    return nullptr;
}

// User-defined units, kept for the life of the process so that a name handed
// out earlier stays readable while another thread sets a new unit.
struct UserUnit {
    std::string name;
    UnitRecord record;
};

// A function-local static is built on first use, so a unit can also be set from another file's
// static initialiser.
std::mutex& UserUnitsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::deque<UserUnit>& UserUnits()
{
    static std::deque<UserUnit> units;
    return units;
}

// Returns the existing record when name and size are both exactly equal, so setting the same unit
// again and again does not grow the list. The lock covers search and insertion together; otherwise
// two threads could add the same unit twice.
const UnitRecord* InternUserUnit(const std::string& name, double metres)
{
    std::lock_guard<std::mutex> lock(UserUnitsMutex());
    std::deque<UserUnit>& units = UserUnits();
    for (const UserUnit& unit : units)
        if (unit.name == name && unit.record.metres == metres)
            return &unit.record;
    // A deque leaves its existing elements in place when it grows at the end, so published record
    // pointers stay valid. A vector would move them.
    UserUnit& added = units.emplace_back();
    added.name = name;
    // The record points into the string stored beside it, so the name must be assigned first and
    // never changed afterwards.
    added.record = {UNIT_USER_DEFINED, metres, added.name.c_str(), added.name.c_str()};
    return &added.record;
}

std::atomic<const UnitRecord*> g_unit{&kBuiltIn[0]};
std::atomic<int> g_angUnit{ANGUNIT_DEGREES};

const UnitRecord* Current()
{
    // Pairs with the release store in SetUnit: whoever sees the pointer of a new user-defined unit
    // also sees its filled record.
    return g_unit.load(std::memory_order_acquire);
}

// A unit by code; the user-defined code means the current user-defined unit.
const UnitRecord* FindUnit(int code)
{
    if (code == UNIT_USER_DEFINED) {
        // Loaded once, so the code that is tested and the record that is returned belong to the
        // same unit.
        const UnitRecord* current = Current();
        return current->code == UNIT_USER_DEFINED ? current : nullptr;
    }
    return FindBuiltIn(code);
}

bool IsAngUnit(int code)
{
    switch (code) {
    case ANGUNIT_DEGREES:
    case ANGUNIT_GRADS:
    case ANGUNIT_RADIANS:
    case ANGUNIT_ARC_MINUTES:
    case ANGUNIT_ARC_SECONDS:
    case ANGUNIT_TURNS:
        return true;
    default:
        return false;
    }
}

// Degrees per angle unit as an exact ratio, so that whole numbers convert
// exactly both ways (100 grads are 90 degrees, not 90.00000000000001).
struct DegreeRatio {
    double numerator;
    double denominator;
};

DegreeRatio DegreesPerAngUnit(int angUnit)
{
    switch (angUnit) {
    case ANGUNIT_GRADS:
        return {9.0, 10.0};
    case ANGUNIT_ARC_MINUTES:
        return {1.0, 60.0};
    case ANGUNIT_ARC_SECONDS:
        return {1.0, 3600.0};
    case ANGUNIT_TURNS:
        return {360.0, 1.0};
    default: // degrees; radians take their own path
        return {1.0, 1.0};
    }
}

} // namespace

void SetUnit(LPCSTR name, double metresPerUnit, int /*mode*/)
{
    if (!std::isfinite(metresPerUnit) || metresPerUnit <= 0.0)
        return;
    const UnitRecord* unit = FindBuiltInBySize(metresPerUnit);
    // Reached only for a size that matches no built-in unit. With 0.3048 the given name is dropped
    // and the table's "Feet" is used.
    if (!unit)
        unit = InternUserUnit(name && *name ? name : "User Unit", metresPerUnit);
    g_unit.store(unit, std::memory_order_release);
}

void SetUnit(int code)
{
    if (const UnitRecord* unit = FindBuiltIn(code))
        g_unit.store(unit, std::memory_order_release);
}

void SetAngUnit(int code)
{
    // Relaxed order is enough here, since the angle unit is a lone number that guards no other
    // data.
    if (IsAngUnit(code))
        g_angUnit.store(code, std::memory_order_relaxed);
}

int GetAngUnit()
{
    return g_angUnit.load(std::memory_order_relaxed);
}

double GetConvToMeters()
{
    return Current()->metres;
}

double GetConvToMeters(int code)
{
    const UnitRecord* unit = FindUnit(code);
    return unit ? unit->metres : 0.0;
}

int GetUnitConstant()
{
    return Current()->code;
}

int GetUnitConstant(double metresPerUnit)
{
    if (const UnitRecord* unit = FindBuiltInBySize(metresPerUnit))
        return unit->code;
    // Only the current user-defined unit is recognised by size; earlier ones stay in the list but
    // give UNIT_NONE.
    const UnitRecord* current = Current();
    if (current->code == UNIT_USER_DEFINED && CompareConvToMeters(current->metres, metresPerUnit))
        return UNIT_USER_DEFINED;
    return UNIT_NONE;
}

bool CompareConvToMeters(double a, double b)
{
    if (a == b)
        return true;
    // The tolerance is relative to the larger size. For 0.3048 it is about 3e-10, while the US
    // survey foot differs by about 6e-7, so the two feet stay apart.
    return std::fabs(a - b) <= 1e-9 * std::fmax(std::fabs(a), std::fabs(b));
}

LPCSTR GetUnitName()
{
    return Current()->name;
}

LPCSTR GetUnitName(int code)
{
    const UnitRecord* unit = FindUnit(code);
    return unit ? unit->name : "";
}

LPCSTR GetUnitAbbr()
{
    return Current()->abbreviation;
}

LPCSTR GetUnitAbbr(int code)
{
    const UnitRecord* unit = FindUnit(code);
    return unit ? unit->abbreviation : "";
}

LPCSTR GetUnitShort(int code)
{
    return GetUnitAbbr(code);
}

// Each conversion multiplies by the metres of the source unit before it
// divides by those of the target, so that whole numbers of a unit with an
// exact size give exact results.

double MetersToUnits(double metres)
{
    return metres / Current()->metres;
}

double FeetToUnits(double feet)
{
    return feet * kMetresPerFoot / Current()->metres;
}

double KphToUnits(double kilometresPerHour)
{
    // With metres current, 36 km/h gives 36 * 1000 / (3600 * 1) = 10 units per second.
    return kilometresPerHour * 1000.0 / (kSecondsPerHour * Current()->metres);
}

double MphToUnits(double milesPerHour)
{
    return milesPerHour * kMetresPerMile / (kSecondsPerHour * Current()->metres);
}

double KnotsToUnits(double knots)
{
    return knots * kMetresPerNauticalMile / (kSecondsPerHour * Current()->metres);
}

double UnitsToMeters(double units)
{
    return units * Current()->metres;
}

double UnitsToFeet(double units)
{
    return units * Current()->metres / kMetresPerFoot;
}

double UnitsToKph(double unitsPerSecond)
{
    return unitsPerSecond * Current()->metres * kSecondsPerHour / 1000.0;
}

double UnitsToMph(double unitsPerSecond)
{
    return unitsPerSecond * Current()->metres * kSecondsPerHour / kMetresPerMile;
}

double UnitsToKnots(double unitsPerSecond)
{
    return unitsPerSecond * Current()->metres * kSecondsPerHour / kMetresPerNauticalMile;
}

double AngUnitsToDegrees(double value, int angUnit)
{
    // Radians have no exact ratio to degrees, so they bypass the table, whose default would treat
    // them as degrees.
    if (angUnit == ANGUNIT_RADIANS)
        return value * (180.0 / kPi);
    const DegreeRatio r = DegreesPerAngUnit(angUnit);
    return value * r.numerator / r.denominator;
}

double AngUnitsToRadians(double value, int angUnit)
{
    if (angUnit == ANGUNIT_RADIANS)
        return value;
    return AngUnitsToDegrees(value, angUnit) * (kPi / 180.0);
}

double DegreesToAngUnits(double degrees, int angUnit)
{
    if (angUnit == ANGUNIT_RADIANS)
        return degrees * (kPi / 180.0);
    const DegreeRatio r = DegreesPerAngUnit(angUnit);
    // The inverse of AngUnitsToDegrees, with the ratio turned over: 90 degrees are 90 * 10 / 9 =
    // 100 grads.
    return degrees * r.denominator / r.numerator;
}

double RadiansToAngUnits(double radians, int angUnit)
{
    if (angUnit == ANGUNIT_RADIANS)
        return radians;
    return DegreesToAngUnits(radians * (180.0 / kPi), angUnit);
}
