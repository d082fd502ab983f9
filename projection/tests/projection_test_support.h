// Ellipsoids, UTM definitions and reference tables shared by the projection tests.
#pragma once

#include <cmath>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "infrastructure/HLog.h"
#include "projection/Coord.h"
#include "projection/tests/reference_file.h"
#include "projection/DatumEllipsoid.h"
#include "projection/Projection.h"

namespace projection_test {

// Warnings that reach the log signal while the object lives (message boxes
// stay as they were).
class CapturedWarnings
{
  public:
    CapturedWarnings()
        : m_level(HLog::SetLevel(2)),
          m_flags(HLog::SetFlags(HLog::FlagSignal | (HLog::GetFlags() & HLog::FlagMessageBox))),
          m_subscription(HLog::Subscribe(
              [this](const CHVLTime&, HLog::eSeverity, const std::string& line) { m_text += line + "\n"; }))
    {
    }
    ~CapturedWarnings()
    {
        m_subscription.Disconnect();
        HLog::SetFlags(m_flags);
        HLog::SetLevel(m_level);
    }
    const std::string& Text() const { return m_text; }

  private:
    int m_level;
    unsigned m_flags;
    std::string m_text;
    HLog::Subscription m_subscription;
};

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = std::numbers::pi / 180.0;

inline std::unique_ptr<CDatumEllipsoid> Wgs84()
{
    return std::make_unique<CDatumEllipsoid>("WGS 84", 6378137.0, 0.0, 298.257223563, 1.0, 1.0); // EPSG:7030
}

inline std::unique_ptr<CDatumEllipsoid> Grs80()
{
    return std::make_unique<CDatumEllipsoid>("GRS 1980", 6378137.0, 0.0, 298.257222101, 1.0, 1.0); // EPSG:7019
}

inline std::unique_ptr<CDatumEllipsoid> Intl1924()
{
    return std::make_unique<CDatumEllipsoid>("International 1924", 6378388.0, 0.0, 297.0, 1.0, 1.0); // EPSG:7022
}

inline std::unique_ptr<CDatumEllipsoid> Airy1830()
{
    return std::make_unique<CDatumEllipsoid>("Airy 1830", 6377563.396, 0.0, 299.3249646, 1.0, 1.0); // EPSG:7001
}

inline std::unique_ptr<CDatumEllipsoid> Bessel1841()
{
    return std::make_unique<CDatumEllipsoid>("Bessel 1841", 6377397.155, 0.0, 299.1528128, 1.0, 1.0); // EPSG:7004
}

// A transverse Mercator through the factory: origin in degrees.
inline std::unique_ptr<CProjection> MakeTM(int type, CDatumEllipsoid* ellipsoid, double lat0, double lon0,
                                           double falseEasting, double falseNorthing, double k0)
{
    const double p[8] = {lat0 * kDeg, lon0 * kDeg, falseEasting, falseNorthing, k0, 0.0, 0.0, 0.0};
    return CProjection::Create(type, 0, 0, 0, p, nullptr, ellipsoid);
}

// UTM zone 31 (central meridian 3 deg E), north (code 1) or south (code 2).
inline std::unique_ptr<CProjection> MakeUtm31(int type, CDatumEllipsoid* ellipsoid)
{
    return MakeTM(type, ellipsoid, 0.0, 3.0, 500000.0, type == 2 ? 10000000.0 : 0.0, 0.9996);
}

inline CGeographicCoord Geo(CDatumEllipsoid* datum, double latDeg, double lonDeg, double height = 0.0)
{
    CGeographicCoord g(datum);
    g.Set(latDeg * kDeg, lonDeg * kDeg, height, datum);
    return g;
}

inline CGridCoord Grid(CProjection* projection, double easting, double northing, double height = 0.0)
{
    CGridCoord grid(projection->GetEllipsoid());
    grid.SetProjection(projection);
    grid.m_dEasting = easting;
    grid.m_dNorthing = northing;
    grid.m_dHeight = height;
    return grid;
}

// One reference point of a projection: the forward conversion to the
// stored grid values within gridTolerance, and the stored grid values back
// to the point within the angle tolerances (radians). where names the row
// in a failure.
inline void ExpectReferencePoint(const CProjection& projection, CDatumEllipsoid* datum, double latDeg,
                                 double lonDeg, double easting, double northing, const std::string& where,
                                 double gridTolerance = 1e-4, double latitudeTolerance = 1.6e-11,
                                 double longitudeTolerance = 1e-11)
{
    CGridCoord grid(datum);
    projection.GeographicToGrid(Geo(datum, latDeg, lonDeg), grid);
    EXPECT_NEAR(grid.m_dEasting, easting, gridTolerance) << where;
    EXPECT_NEAR(grid.m_dNorthing, northing, gridTolerance) << where;
    CGeographicCoord back(datum);
    projection.GridToGeographic(Grid(const_cast<CProjection*>(&projection), easting, northing), back);
    EXPECT_NEAR(back.m_dLatitude, latDeg * kDeg, latitudeTolerance) << where;
    EXPECT_NEAR(back.m_dLongitude, lonDeg * kDeg, longitudeTolerance) << where;
}

// The rows of a reference table beside the tests: blank-separated fields,
// '#' lines skipped.
inline std::vector<std::vector<std::string>> ReadTable(const std::string& name)
{
    auto rows = projection_test::ReadReferenceRows("tm/" + name);
    EXPECT_FALSE(rows.empty()) << name;
    return rows;
}

} // namespace projection_test
