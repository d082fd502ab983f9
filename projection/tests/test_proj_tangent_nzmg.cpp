// The tangent plane (code 12) against stored cct values with its own
// orientation, false origin and scale on top, and the New Zealand Map Grid
// (code 11) against stored cs2cs values.
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>

#include <gtest/gtest.h>

#include "projection/ProjTangent.h"
#include "projection_test_support.h"

using namespace projection_test;

namespace {

using projection_test::Grs80;

// The origin is fixed at 52 N, 5 E. The sixth slot holds the height of the origin and the seventh
// the orientation in radians, where the other projections put other things.
std::unique_ptr<CProjection> MakePlane(CDatumEllipsoid* ellipsoid, double fe, double fn, double k, double h0,
                                       double theta)
{
    const double p[8] = {52.0 * kDeg, 5.0 * kDeg, fe, fn, k, h0, theta, 0.0};
    return CProjection::Create(12, 0, 0, 0, p, nullptr, ellipsoid);
}

// EPSG:27200.
std::unique_ptr<CProjection> MakeNzmg(CDatumEllipsoid* ellipsoid)
{
    const double p[8] = {-41.0 * kDeg, 173.0 * kDeg, 2510000.0, 6023150.0, 1.0, 0.0, 0.0, 0.0};
    return CProjection::Create(11, 0, 0, 0, p, nullptr, ellipsoid);
}

} // namespace

TEST(ProjTangent, AgainstPROJTopocentricWithOrientationAndFalseOriginOnTop)
{
    auto grs = Grs80();
    const double theta = 0.3, fe = 100.0, fn = -200.0;
    // Both planes share origin and height, so one set of stored values serves both: the plain
    // plane directly, the turned one after the formula below.
    auto plain = MakePlane(grs.get(), 0.0, 0.0, 1.0, 30.0, 0.0);
    auto turned = MakePlane(grs.get(), fe, fn, 1.0, 30.0, theta);
    int rows = 0;
    for (const auto& r : ReadReferenceNumbers("legacy/tangent_cct.txt")) {
        ++rows;
        // Angles are in degrees and heights in metres; e, n and u are east, north and up from the
        // origin of the plane.
        const double lat = r[0], lon = r[1], h = r[2], e = r[3], n = r[4], u = r[5];
        CGridCoord grid(grs.get());
        plain->GeographicToGrid(Geo(grs.get(), lat, lon, h), grid);
        EXPECT_NEAR(grid.m_dEasting, e, 1e-4) << lat << " " << lon;
        EXPECT_NEAR(grid.m_dNorthing, n, 1e-4) << lat << " " << lon;
        EXPECT_NEAR(grid.m_dHeight, u, 1e-4) << lat << " " << lon;
        // The false origin is subtracted first and the rotation follows, so fe and fn are measured
        // along the unturned axes. A point at e = 1100, n = -200 is (1000, 0) after the shift and
        // about (955.3, 295.5) after the turn by 0.3. Swapping the two steps would give other
        // numbers.
        const double te = std::cos(theta) * (e - fe) - std::sin(theta) * (n - fn);
        const double tn = std::cos(theta) * (n - fn) + std::sin(theta) * (e - fe);
        turned->GeographicToGrid(Geo(grs.get(), lat, lon, h), grid);
        EXPECT_NEAR(grid.m_dEasting, te, 1e-4) << lat << " " << lon;
        EXPECT_NEAR(grid.m_dNorthing, tn, 1e-4) << lat << " " << lon;
        for (auto* p : {plain.get(), turned.get()}) {
            const bool isTurned = p == turned.get();
            CGeographicCoord back(grs.get());
            // Both planes take the same u, as the turn is about the vertical and leaves the height
            // alone. From their different grid values they have to return one geographic point.
            p->GridToGeographic(Grid(p, isTurned ? te : e, isTurned ? tn : n, u), back);
            EXPECT_NEAR(back.m_dLatitude, lat * kDeg, 1e-11) << lat << " " << lon;
            EXPECT_NEAR(back.m_dLongitude, lon * kDeg, 1e-11) << lat << " " << lon;
            EXPECT_NEAR(back.m_dHeight, h, 1e-4) << lat << " " << lon;
            EXPECT_EQ(back.GetDatum(), grs.get());
        }
    }
    // Guards against an empty or shortened table, with which the loop would pass unchecked.
    EXPECT_EQ(rows, 6);
    EXPECT_STREQ(plain->GetName(), "Tangent Plane");
    EXPECT_EQ(plain->IsConformal(), 0);
}

TEST(ProjTangent, OriginHeightScaleAndConstantLineValues)
{
    auto grs = Grs80();
    auto plain = MakePlane(grs.get(), 0.0, 0.0, 1.0, 30.0, 0.0);
    CGridCoord grid(grs.get());
    plain->GeographicToGrid(Geo(grs.get(), 52.0, 5.0, 30.0), grid);
    EXPECT_NEAR(grid.m_dEasting, 0.0, 1e-8);
    EXPECT_NEAR(grid.m_dNorthing, 0.0, 1e-8);
    EXPECT_NEAR(grid.m_dHeight, 0.0, 1e-8);
    plain->GeographicToGrid(Geo(grs.get(), 52.0, 5.0, 75.5), grid);
    // Straight above the origin the height is the plain difference, 75.5 - 30 = 45.5.
    EXPECT_NEAR(grid.m_dHeight, 45.5, 1e-8);

    auto scaled = MakePlane(grs.get(), 10.0, 20.0, 0.9996, 30.0, -0.2);
    // The stored values do not cover a scale, so this plane is checked by its round trip. The
    // points reach as far as 60 N, 20 E, where the curvature puts the point far below the plane.
    for (const auto& pt : {std::array{52.3, 5.4, 12.0}, {51.0, 3.0, -40.0}, {60.0, 20.0, 1000.0}}) {
        const CGeographicCoord g = Geo(grs.get(), pt[0], pt[1], pt[2]);
        scaled->GeographicToGrid(g, grid);
        CGeographicCoord back(grs.get());
        // The name is set so that its loss can be seen: the inverse has to clear what the target
        // held before.
        back.SetName("kept?");
        scaled->GridToGeographic(grid, back);
        EXPECT_NEAR(back.m_dLatitude, g.m_dLatitude, 1e-12);
        EXPECT_NEAR(back.m_dLongitude, g.m_dLongitude, 1e-12);
        EXPECT_NEAR(back.m_dHeight, pt[2], 1e-6);
        EXPECT_EQ(back.GetName(), nullptr);
        // On the plane the orientation and scale do not depend on the point, so both come back
        // exactly as given.
        EXPECT_EQ(scaled->GetConvergence(g), -0.2);
        EXPECT_EQ(scaled->GetPointScaleFactor(g), 0.9996);
    }
    double values[6] = {};
    const CGridCoord p1 = Grid(scaled.get(), 0.0, 0.0), p2 = Grid(scaled.get(), 500.0, 900.0);
    EXPECT_EQ(scaled->ComputeLineValues(1, p1, p2, &values[0], &values[1], &values[2], &values[3], &values[4],
                                        &values[5]),
              0xF3);
    // The same constants come back whatever the two points are: the scale in the first two
    // outputs, the orientation in the third and fifth, and exact zeros in the fourth and sixth.
    EXPECT_EQ(values[0], 0.9996);
    EXPECT_EQ(values[1], 0.9996);
    EXPECT_EQ(values[2], -0.2);
    EXPECT_EQ(values[3], 0.0);
    EXPECT_EQ(values[4], -0.2);
    EXPECT_EQ(values[5], 0.0);
    EXPECT_EQ(scaled->GetLineScaleFactor(p1, p2), 0.9996);

    std::ostringstream report;
    // The orientation is printed as a signed angle, with no hemisphere letter: -pi/4 becomes -45
    // degrees.
    MakePlane(grs.get(), 0.0, 0.0, 1.0, 12.5, -std::numbers::pi / 4)->Dump(report);
    EXPECT_NE(report.str().find("MeanSeaLevel height:  12.5\nGrid orientation:     -45:00:00.0000\n"),
              std::string::npos)
        << report.str();
}

TEST(ProjNZMG, AgainstPROJBothWays)
{
    auto intl = std::make_unique<CDatumEllipsoid>("International 1924", 6378388.0, 0.0, 297.0, 1.0, 1.0);
    auto p = MakeNzmg(intl.get());
    int rows = 0;
    for (const auto& r : ReadReferenceRows("legacy/nzmg_cs2cs.txt")) {
        ++rows;
        // Two Newton steps leave at most 7.5e-12 rad on these points (measured).
        ExpectReferencePoint(*p, intl.get(), std::stod(r[1]), std::stod(r[2]), std::stod(r[3]), std::stod(r[4]),
                             r[1] + " " + r[2], 1e-4, 1e-11, 1e-11);
    }
    EXPECT_EQ(rows, 7);
    EXPECT_STREQ(p->GetName(), "New Zealand Map Grid");
    EXPECT_EQ(p->IsConformal(), 1);

    // The longitude difference goes into the series as it is.
    CGridCoord wide(intl.get()), wrapped(intl.get());
    CGeographicCoord beyond = Geo(intl.get(), -41.0, 0.0);
    // The longitude is set directly in radians, so nothing in Geo can alter it. It is 363 degrees,
    // the same meridian as the 3 degrees used below, but the differences from 173 are +190 and
    // -170.
    beyond.m_dLongitude = (173.0 + 190.0) * kDeg;
    p->GeographicToGrid(beyond, wide);
    p->GeographicToGrid(Geo(intl.get(), -41.0, 173.0 - 170.0), wrapped);
    // With a reduction to 180 degrees both calls would give the same easting. The gap of over 1000
    // km shows that there is none, so callers must pass longitudes near the origin's.
    EXPECT_GT(std::fabs(wide.m_dEasting - wrapped.m_dEasting), 1e6);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The variable still holds finite values from the call above, so a NaN in it can only come
    // from this one.
    p->GeographicToGrid(Geo(intl.get(), nan, 173.0), wide);
    EXPECT_TRUE(std::isnan(wide.m_dNorthing));
    CGeographicCoord back(intl.get());
    p->GridToGeographic(Grid(p.get(), nan, 0.0), back);
    EXPECT_TRUE(std::isnan(back.m_dLatitude));
}
