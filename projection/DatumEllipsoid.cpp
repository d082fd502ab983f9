// Geographic to geocentric is the closed form; geocentric to geographic
// starts from the spherical estimate and iterates latitude and height (at
// most 50 steps; 2e-11 rad and 0.0001 in height end it).
//
// Departures:
// - A unit factor that is not a positive finite number (a damaged set-up
//   entry) counts as the current unit, so the axes are never scaled to 0 or
//   to infinity.
// - The height of each step is p cos(phi) + Z sin(phi) - a W, equal to
//   p / cos(phi) - N but not magnifying rounding near the poles (3.7 mm at
//   1 m from the axis).
// - Copies take numbers and name only: the attached grid shift and prime
//   meridian have one owner.
#include "projection/DatumEllipsoid.h"

#include "geo2/operations/transform.h"

#include <cmath>
#include <cstring>
#include <iostream>
#include <numbers>
#include <string>

#include "infrastructure/HeightModels.h"
#include "platform/imports/UnitLibrary.h"
#include "projection/Coord.h"

namespace {

std::unique_ptr<char[]> CopyText(LPCSTR text, size_t length)
{
    auto copy = std::make_unique<char[]>(length + 1);
    std::memcpy(copy.get(), text, length);
    copy[length] = '\0';
    return copy;
}

std::unique_ptr<char[]> CopyText(LPCSTR text)
{
    return text ? CopyText(text, std::strlen(text)) : nullptr;
}

bool IsUsableFactor(double factor)
{
    return std::isfinite(factor) && factor > 0.0;
}

// The current unit factor: the given one, else the unit library's, else 1.
double CurrentFactor(double current)
{
    if (current == 0.0)
        current = GetConvToMeters();
    return IsUsableFactor(current) ? current : 1.0;
}

double ScaleToCurrent(double value, double given, double current)
{
    if (!IsUsableFactor(given) || CompareConvToMeters(given, current))
        return value;
    return value * (given / current);
}

} // namespace

CDatumEllipsoid::CDatumEllipsoid(LPCSTR name, double a, double b, double unitFactor) : m_name(CopyText(name))
{
    const double current = CurrentFactor(0.0);
    m_dSemiMajorAxis = ScaleToCurrent(a, unitFactor, current);
    m_dSemiMinorAxis = ScaleToCurrent(b, unitFactor, current);
    m_dFlattening = m_dSemiMajorAxis != 0.0 ? 1.0 - m_dSemiMinorAxis / m_dSemiMajorAxis : 0.0;
    m_dUnitFactor = current;
    Derive();
}

CDatumEllipsoid::CDatumEllipsoid(LPCSTR name, double a, double /*unused*/, double inverseFlattening,
                                 double unitFactor, double currentUnitFactor)
    : m_name(CopyText(name))
{
    const double current = CurrentFactor(currentUnitFactor);
    m_dSemiMajorAxis = ScaleToCurrent(a, unitFactor, current);
    m_dSemiMinorAxis = m_dSemiMajorAxis;
    if (inverseFlattening != 0.0) {
        m_dFlattening = 1.0 / inverseFlattening;
        m_dSemiMinorAxis = (1.0 - m_dFlattening) * m_dSemiMajorAxis;
    }
    m_dUnitFactor = current;
    Derive();
}

CDatumEllipsoid::CDatumEllipsoid(const sDatumRecord& entry)
    : CDatumEllipsoid(nullptr, entry.dSemiMajorAxis, 0.0, entry.dInverseFlattening, entry.dAxisUnitFactor, 0.0)
{
    // The field runs on into the attached shift's id and kind: the name is
    // at most 20 characters.
    size_t length = strnlen(entry.szEllipsoidName, 20);
    while (length > 0 && std::isspace(static_cast<unsigned char>(entry.szEllipsoidName[length - 1])))
        --length;
    m_name = CopyText(entry.szEllipsoidName, length);
}

CDatumEllipsoid::CDatumEllipsoid(const CDatumEllipsoid& other)
{
    Assign(other);
}

CDatumEllipsoid& CDatumEllipsoid::operator=(const CDatumEllipsoid& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

CDatumEllipsoid::~CDatumEllipsoid() = default;

void CDatumEllipsoid::Assign(const CDatumEllipsoid& other)
{
    m_dSemiMajorAxis = other.m_dSemiMajorAxis;
    m_dSemiMinorAxis = other.m_dSemiMinorAxis;
    m_dE2 = other.m_dE2;
    m_dEp2 = other.m_dEp2;
    m_dFlattening = other.m_dFlattening;
    m_dUnitFactor = other.m_dUnitFactor;
    if (this != &other)
        m_name = CopyText(other.GetName());
}

void CDatumEllipsoid::Release()
{
    m_name.reset();
    m_gridShift.reset();
    m_primeMeridian.reset();
}

void CDatumEllipsoid::SetName(LPCSTR name)
{
    m_name = CopyText(name);
}

void CDatumEllipsoid::Derive()
{
    const double a2 = m_dSemiMajorAxis * m_dSemiMajorAxis;
    const double b2 = m_dSemiMinorAxis * m_dSemiMinorAxis;
    m_dE2 = a2 != 0.0 ? (a2 - b2) / a2 : 0.0;
    m_dEp2 = b2 != 0.0 ? (a2 - b2) / b2 : 0.0;
}

void CDatumEllipsoid::Dump(std::ostream& os) const
{
    os << "Datum ellipsoid: " << (m_name ? m_name.get() : "") << std::endl;
    os << "Semi-major axis: " << m_dSemiMajorAxis << std::endl;
    os << "Semi-minor axis: " << m_dSemiMinorAxis << std::endl;
}

bool CDatumEllipsoid::Validate() const
{
    bool valid = true;
    auto fault = [&valid](const char* text) {
        std::cout << text;
        valid = false;
    };
    if (!m_name)
        fault("Invalid Name\n");
    if (!(m_dSemiMajorAxis > 0.0))
        fault("Invalid SemiMajor Axis\n");
    if (!(m_dSemiMinorAxis > 0.0))
        fault("Invalid SemiMinor Axis\n");
    if (!(m_dE2 > 0.0))
        fault("Invalid First Eccentricity\n");
    if (!(m_dEp2 > 0.0))
        fault("Invalid Second Eccentricity\n");
    return valid;
}

double CDatumEllipsoid::MeridianRadius(double s) const
{
    const double w2 = 1.0 - m_dE2 * s * s;
    return m_dSemiMajorAxis * (1.0 - m_dE2) / (w2 * std::sqrt(w2));
}

double CDatumEllipsoid::PrimeVerticalRadius(double s) const
{
    return m_dSemiMajorAxis / std::sqrt(1.0 - m_dE2 * s * s);
}

double CDatumEllipsoid::W(double s) const
{
    return std::sqrt(1.0 - m_dE2 * s * s);
}

double CDatumEllipsoid::V(double c) const
{
    return std::sqrt(1.0 + m_dEp2 * c * c);
}

void CDatumEllipsoid::GeographicToCartesian(const CGeographicCoord& geographic, CCartesianCoord& cartesian) const
{
    const double phi = geographic.m_dLatitude;
    double lambda = geographic.m_dLongitude;
    if (m_primeMeridian)
        lambda = m_primeMeridian->ToGreenwich(lambda);
    const double h = geographic.m_dHeight;
    const double s = std::sin(phi);
    const double c = std::cos(phi);
    const double n = PrimeVerticalRadius(s);
    cartesian.m_dX = (n + h) * c * std::cos(lambda);
    cartesian.m_dY = (n + h) * c * std::sin(lambda);
    cartesian.m_dZ = ((1.0 - m_dE2) * n + h) * s;
    cartesian.SetDatum(const_cast<CDatumEllipsoid*>(this));
}

void CDatumEllipsoid::CartesianToGeographic(const CCartesianCoord& cartesian, CGeographicCoord& geographic) const
{
    const double x = cartesian.m_dX;
    const double y = cartesian.m_dY;
    const double z = cartesian.m_dZ;
    const double a = m_dSemiMajorAxis;
    const double p2 = x * x + y * y;
    double phi;
    double lambda;
    double h;
    if (p2 < 0.001) {
        // On the axis: a pole, or the centre.
        lambda = 0.0;
        if (z > 0.001) {
            phi = std::numbers::pi / 2;
            h = std::fabs(z) - m_dSemiMinorAxis;
        } else if (z < -0.001) {
            phi = -std::numbers::pi / 2;
            h = std::fabs(z) - m_dSemiMinorAxis;
        } else {
            phi = 0.0;
            h = -a;
        }
    } else {
        const double p = std::sqrt(p2);
        lambda = LongitudeInWindow(std::atan2(y, x));
        // The foot of the normal through the point, solved without the
        // latitude iteration (exact to rounding; the height along the normal
        // stays well conditioned near the poles).
        Hvl::geo2::geocentric_foot(p, std::fabs(z), a, a * std::sqrt(1.0 - m_dE2), m_dE2, phi, h);
        if (z < 0.0)
            phi = -phi;
    }
    if (m_primeMeridian)
        lambda = LongitudeInWindow(m_primeMeridian->FromGreenwich(lambda));
    geographic.m_dLatitude = phi;
    geographic.m_dLongitude = lambda;
    geographic.m_dHeight = h;
    geographic.SetDatum(const_cast<CDatumEllipsoid*>(this));
}

bool CDatumEllipsoid::ApplyGridShift(CGeographicCoord& geographic, BOOL forward) const
{
    if (m_gridShift && m_gridShift->GetMethod() == 3)
        return ApplyAnyGridShift(geographic, forward);
    return true;
}

bool CDatumEllipsoid::ApplyAnyGridShift(CGeographicCoord& geographic, BOOL forward) const
{
    if (!m_gridShift)
        return true;
    const bool shifted = forward ? m_gridShift->Forward(geographic.m_dLatitude, geographic.m_dLongitude)
                                 : m_gridShift->Inverse(geographic.m_dLatitude, geographic.m_dLongitude);
    BringIntoLongitudeWindow(geographic.m_dLongitude);
    return shifted;
}

void CDatumEllipsoid::ApplyPrimeMeridian(CGeographicCoord& geographic, BOOL toGreenwich) const
{
    if (!m_primeMeridian)
        return;
    geographic.m_dLongitude = toGreenwich ? m_primeMeridian->ToGreenwich(geographic.m_dLongitude)
                                          : m_primeMeridian->FromGreenwich(geographic.m_dLongitude);
    BringIntoLongitudeWindow(geographic.m_dLongitude);
}

void CDatumEllipsoid::SetGridShift(std::unique_ptr<CDatumGridShift> gridShift)
{
    m_gridShift = std::move(gridShift);
}

void CDatumEllipsoid::SetPrimeMeridian(std::unique_ptr<CPrimeMeridian> primeMeridian)
{
    m_primeMeridian = std::move(primeMeridian);
}

int CDatumEllipsoid::Match(double axisMetres, double inverseFlattening, const char* keyword1,
                           const char* keyword2) const
{
    const std::string name = m_name ? m_name.get() : "";
    const double ownInverse = m_dFlattening != 0.0 ? 1.0 / m_dFlattening : 0.0;
    return MatchDatumDescriptors(m_dSemiMajorAxis * m_dUnitFactor, ownInverse, name, name, axisMetres,
                                 inverseFlattening, keyword1, keyword2);
}

// clang-format off
int CDatumEllipsoid::MatchWgs84() const { return Match(6378137.0, 298.257223563, "WGS", "84"); }              // EPSG:7030
int CDatumEllipsoid::MatchGrs80() const { return Match(6378137.0, 298.257222101, "GRS", "80"); }              // EPSG:7019
int CDatumEllipsoid::MatchInternational1924() const { return Match(6378388.0, 297.0, "Int", "1924"); }      // EPSG:7022
int CDatumEllipsoid::MatchClarke1866() const { return Match(6378206.4, 294.9786982139, "Clarke", "1866"); } // EPSG:7008
int CDatumEllipsoid::MatchBessel1841() const { return Match(6377397.155, 299.1528128, "Bessel", "1841"); }  // EPSG:7004
int CDatumEllipsoid::MatchAiry1830() const { return Match(6377563.396, 299.3249646, "Airy", "1830"); }      // EPSG:7001
int CDatumEllipsoid::MatchAiry1849() const { return Match(6377340.189, 299.3249646, "Airy", "1849"); }      // EPSG:7002
// clang-format on

// ------------------------------------------------------------- shift methods

CString GetShiftMethodName(int method)
{
    switch (method) {
    case 0:
    case 20: return "7-Parameter";
    case 1: return "North Sea";
    case 2: return "NADCON";
    case 3: return "HARN";
    case 4:
    case 5:
    case 8:
    case 9:
    case 19: return "RDNAPTRANS";
    case 6: return "OSTN02";
    case 7: return "OSI/OSNI";
    case 10:
    case 30: return "10-Parameter";
    case 11: return "Molodensky";
    case 12: return "NTv2 Shift";
    case 13:
    case 15: return "Grid Shift";
    case 14: return "GR3D Shift";
    case 16: return "OSTN15";
    case 8900: return "Meridian";
    default: return "";
    }
}

int GetShiftParameterCount(int method)
{
    switch (method) {
    case 2:
    case 3:
    case 12:
    case 13:
    case 14:
    case 15: return 0;
    case 4:
    case 5:
    case 8:
    case 10:
    case 30: return 10;
    case 11: return 3;
    case 8900: return 1;
    default: return 7;
    }
}

bool IsDatumAttachedShiftMethod(int method)
{
    return method == 3 || method == 8900;
}

bool IsDatumToDatumShiftMethod(int method)
{
    return method == 0 || method == 1 || method == 2 || (method >= 4 && method <= 14) || method == 16 ||
           method == 19 || method == 20 || method == 30;
}

bool IsSecondGridShiftMethod(int method)
{
    return method == 15;
}

bool IsMeridianMethod(int method)
{
    return method == 8900;
}

bool IsReverseParameterMethod(int method)
{
    return method == 20 || method == 30;
}

bool IsMeridianMethodPair(int first, int second)
{
    return first == 8900 && second == 8901;
}

// ------------------------------------------------------------ geodesy messages

namespace {
// clang-format off
constexpr const char* kGeodesyMessages[] = {
    "Please verify that Database Setup is using the correct geodetic datums and that the required geodetic files are found.\n\nFailure to do so may result in incorrect survey positioning.",
    "Please verify that Database Setup is using the correct vertical datums and that the required geoid model files are found.\n\nFailure to do so may result in incorrect survey positioning.",
    "Setup file %s was not found in the Marvo search paths.",
    "Geoid file %s was not found in the Marvo search paths.",
    "Shift file %s was not found in the Marvo search paths.",
    "%s Files %s and %s were not found in the Marvo search paths.",
    "Geoid Model %s could not be found in the %s in the Marvo search paths.\n\n[%s]\n",
    "Level Model %s could not be found in the %s in the Marvo search paths.\n\n[%s]\n",
    "Survey Datum will be used for Chart Datum or Mean Water Level Model.",
    "Geoid Model will be used for Chart Datum or Mean Water Level Model.",
    "No height model files available",
    "No height datum model available",
    "No geoid height model available",
    "No height level model available",
    "Vertical model file not defined",
    "Vertical model file not linked",
    "Absolute geoid model file not defined",
    "Relative level model file not defined",
    "Vertical models do not use TerraModel project files (*.pro) anymore.",
    "Create a new ZMT model file or convert old model file to *.zmtvom file.",
    "No Survey Datum defined",
    "No Survey Datum ellipsoid available",
    "Invalid map projection defined",
    "Invalid geoid model defined",
    "Invalid shift model defined",
    "No Chart Datum defined",
    "Chart Datum selection requires WGS84 datum or GRS80 datum and \ndatum transformation between WGS84 or GRS80 and Survey Datum.",
    "Mean Water Level Model requires WGS84 datum or GRS80 datum and \ndatum transformation between WGS84 or GRS80 and Survey Datum.",
    "GNSS system requires WGS84 datum and \ndatum transformation between WGS84 and Survey Datum.",
    "\n--File Found--\n%s\n\n--File(s) Not Found--\n%s",
};
// clang-format on
constexpr int kFirstGeodesyMessage = 43000;
static_assert(std::size(kGeodesyMessages) == 30);
} // namespace

CString GetGeodesyMessageText(int id)
{
    const int index = id - kFirstGeodesyMessage;
    if (index < 0 || index >= static_cast<int>(std::size(kGeodesyMessages)))
        return "";
    return kGeodesyMessages[index];
}
