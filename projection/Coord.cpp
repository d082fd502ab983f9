// The value types and the default slots. Operations that need the
// projection interface live in GridCoord.cpp.
#include "projection/Coord.h"

#include <cmath>
#include <cstring>
#include <ostream>

#include "projection/AuxLatitudes.h"
#include "projection/DatumEllipsoid.h"
#include "projection/ProjectionAngles.h"

namespace {

using projection_angles::kTwoPi;
constexpr double kThreePi = 3.0 * std::numbers::pi;

std::shared_ptr<CDatumEllipsoid>& DefaultDatumSlot()
{
    static std::shared_ptr<CDatumEllipsoid> slot;
    return slot;
}

std::unique_ptr<char[]> CopyName(LPCSTR text)
{
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text);
    auto copy = std::make_unique<char[]>(length + 1);
    std::memcpy(copy.get(), text, length + 1);
    return copy;
}

} // namespace

bool BringIntoLongitudeWindow(double& longitude)
{
    if (longitude > kLongitudeMax) {
        if (longitude > kThreePi)
            return false;
        longitude -= kTwoPi;
    } else if (longitude < kLongitudeMin) {
        if (longitude < -kThreePi)
            return false;
        longitude += kTwoPi;
    }
    return true;
}

double LongitudeInWindow(double longitude)
{
    BringIntoLongitudeWindow(longitude);
    return longitude;
}

// ---------------------------------------------------------------------- CCoord

CCoord::CCoord() : m_pDatum(GetDefaultDatum()) {}

CCoord::CCoord(CDatumEllipsoid* datum) : m_pDatum(datum) {}

CCoord::CCoord(const CCoord& other) : m_name(::CopyName(other.GetName())), m_pDatum(other.m_pDatum) {}

CCoord& CCoord::operator=(const CCoord& other)
{
    if (this != &other) {
        m_name = ::CopyName(other.GetName());
        m_pDatum = other.m_pDatum;
    }
    return *this;
}

CCoord::~CCoord()
{
    m_pDatum = nullptr;
}

void CCoord::SetName(LPCSTR name)
{
    m_name = ::CopyName(name);
}

void CCoord::CopyName(const CCoord& other)
{
    if (this != &other)
        m_name = ::CopyName(other.GetName());
}

bool CCoord::SetDefaultDatum(std::shared_ptr<CDatumEllipsoid> datum)
{
    DefaultDatumSlot() = std::move(datum);
    return true;
}

bool CCoord::SetDefaultDatumIfNone(std::shared_ptr<CDatumEllipsoid> datum)
{
    if (DefaultDatumSlot())
        return false;
    DefaultDatumSlot() = std::move(datum);
    return true;
}

void CCoord::ClearDefaultDatum()
{
    DefaultDatumSlot().reset();
}

CDatumEllipsoid* CCoord::GetDefaultDatum()
{
    return DefaultDatumSlot().get();
}

std::shared_ptr<CDatumEllipsoid> CCoord::GetDefaultDatumShared()
{
    return DefaultDatumSlot();
}

// ------------------------------------------------------------- CCartesianCoord

CCartesianCoord::CCartesianCoord() = default;

CCartesianCoord::CCartesianCoord(CDatumEllipsoid* datum) : CCoord(datum) {}

CCartesianCoord::CCartesianCoord(double x, double y, double z) : m_dX(x), m_dY(y), m_dZ(z) {}

CCartesianCoord& CCartesianCoord::operator=(const CCartesianCoord& other)
{
    if (this != &other) {
        CCoord::operator=(other);
        m_dX = other.m_dX;
        m_dY = other.m_dY;
        m_dZ = other.m_dZ;
    }
    return *this;
}

CCartesianCoord::CCartesianCoord(const CGeographicCoord& geographic) : CCoord(geographic.GetDatum())
{
    *this = geographic;
}

CCartesianCoord& CCartesianCoord::operator=(const CGeographicCoord& geographic)
{
    SetDatum(geographic.GetDatum());
    if (CDatumEllipsoid* datum = geographic.GetDatum())
        datum->GeographicToCartesian(geographic, *this);
    CopyName(geographic);
    return *this;
}

void CCartesianCoord::RotateToGreenwich()
{
    const CPrimeMeridian* meridian = GetDatum() ? GetDatum()->GetPrimeMeridian() : nullptr;
    if (meridian && meridian->m_dLongitude != 0.0)
        meridian->Rotate(m_dX, m_dY);
}

void CCartesianCoord::RotateFromGreenwich()
{
    const CPrimeMeridian* meridian = GetDatum() ? GetDatum()->GetPrimeMeridian() : nullptr;
    if (meridian && meridian->m_dLongitude != 0.0)
        meridian->RotateBack(m_dX, m_dY);
}

// ------------------------------------------------------------ CGeographicCoord

CGeographicCoord::CGeographicCoord() = default;

CGeographicCoord::CGeographicCoord(CDatumEllipsoid* datum) : CCoord(datum) {}

// A longitude beyond +-3 pi is kept as given: the window covers only one
// turn each way, and the value still says where the caller meant.
CGeographicCoord::CGeographicCoord(double latitude, double longitude, double height)
    : m_dLatitude(latitude), m_dLongitude(LongitudeInWindow(longitude)), m_dHeight(height)
{
}

CGeographicCoord& CGeographicCoord::operator=(const CGeographicCoord& other)
{
    if (this != &other) {
        CCoord::operator=(other);
        m_dLatitude = other.m_dLatitude;
        m_dLongitude = other.m_dLongitude;
        m_dHeight = other.m_dHeight;
    }
    return *this;
}

CGeographicCoord::CGeographicCoord(const CCartesianCoord& cartesian) : CCoord(cartesian.GetDatum())
{
    *this = cartesian;
}

CGeographicCoord& CGeographicCoord::operator=(const CCartesianCoord& cartesian)
{
    SetDatum(cartesian.GetDatum());
    if (CDatumEllipsoid* datum = cartesian.GetDatum())
        datum->CartesianToGeographic(cartesian, *this);
    CopyName(cartesian);
    return *this;
}

void CGeographicCoord::Set(double latitude, double longitude, double height, CDatumEllipsoid* datum)
{
    m_dLatitude = latitude;
    SetLongitude(longitude);
    m_dHeight = height;
    SetDatum(datum);
}

void CGeographicCoord::SetLongitude(double longitude)
{
    if (BringIntoLongitudeWindow(longitude))
        m_dLongitude = longitude;
}

bool CGeographicCoord::ApplyDatumGridShift(BOOL forward)
{
    if (CDatumEllipsoid* datum = GetDatum())
        return datum->ApplyGridShift(*this, forward);
    return true;
}

void SetGeographicValues(CGeographicCoord& geographic, double latitude, double longitude, double height)
{
    geographic.m_dLatitude = latitude;
    geographic.SetLongitude(longitude);
    geographic.m_dHeight = height;
}

// ------------------------------------------------------------------ text dumps

std::ostream& operator<<(std::ostream& os, const CCoord& value)
{
    const CDatumEllipsoid* datum = value.GetDatum();
    const char* datumName = datum && datum->GetName() ? datum->GetName() : "";
    return os << "Point: " << (value.GetName() ? value.GetName() : "") << "\n"
              << "Datum: " << datumName;
}

std::ostream& operator<<(std::ostream& os, const CCartesianCoord& value)
{
    os << static_cast<const CCoord&>(value);
    return os << "\n"
              << "X: " << value.m_dX << "\n"
              << "Y: " << value.m_dY << "\n"
              << "Z: " << value.m_dZ << std::endl;
}

std::ostream& operator<<(std::ostream& os, const CGeographicCoord& value)
{
    char latitude[32];
    char longitude[32];
    FormatDms(1, value.m_dLatitude, latitude, sizeof latitude);
    FormatDms(2, value.m_dLongitude, longitude, sizeof longitude);
    os << static_cast<const CCoord&>(value);
    return os << "\n"
              << "Latitude:  " << latitude << "\n"
              << "Longitude: " << longitude << "\n"
              << "Height:    " << value.m_dHeight << "\n";
}
