// Local grids over a UTM projection through the factory: shift, rotation,
// per-axis scales, the two definitions, round trips and the report; the
// type codes without a class.
#include <cmath>
#include <numbers>
#include <sstream>

#include <gtest/gtest.h>

#include "projection/GeodeticSetup.h"
#include "projection/LocalGrid.h"
#include "projection/ProjTM.h"
#include "projection_test_support.h"

using namespace projection_test;

namespace {

constexpr double kTol_m = 1e-7; // plane arithmetic on coordinates of 1e7 m

const double kUtm31[8] = {0.0, 3.0 * kDeg, 500000.0, 0.0, 0.9996, 0.0, 0.0, 0.0};

std::unique_ptr<CLocalGrid> MakeLocal(int code, const double (&block)[12], CDatumEllipsoid* ellipsoid)
{
    std::unique_ptr<CProjection> p = CProjection::Create(1, code, 0, 0, kUtm31, block, ellipsoid);
    EXPECT_TRUE(p && p->IsLocalGrid());
    return std::unique_ptr<CLocalGrid>(static_cast<CLocalGrid*>(p.release()));
}

// The similarity written out independently: rotate the global offset by
// -theta into the local axes, then scale each axis.
void Expected(double theta, double kE, double kN, double dE, double dN, double& e, double& n)
{
    const double c = std::cos(theta), s = std::sin(theta);
    e = kE * (dE * c - dN * s);
    n = kN * (dE * s + dN * c);
}

} // namespace

TEST(LocalGrid, PointAndAzimuthThroughTheFactory)
{
    auto wgs = Wgs84();
    const struct {
        const char* legend;
        double localAz, globalAz, localScaleE, localScaleN, globalScaleE, globalScaleN;
        double kE, kN; // the scales that result
    } cases[] = {
        {"pure shift", 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0},
        {"rotation 30 deg", 10 * kDeg, 40 * kDeg, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0},
        {"per-axis scales", 0.0, -25 * kDeg, 1.0002, 0.9998, 1.0, 1.0, 1.0002, 0.9998},
        {"northing scale 0 takes easting's", 0.0, 5 * kDeg, 1.001, 0.0, 1.0, 0.0, 1.001, 1.001},
        {"global scales divide", 0.0, 0.0, 1.5, 1.2, 1.5, 0.6, 1.0, 2.0},
    };
    for (const auto& c : cases) {
        const double block[12] = {1000.0, 2000.0, 5.0, c.localAz, c.localScaleE, c.localScaleN,
                                  510000.0, 5540000.0, 2.0, c.globalAz, c.globalScaleE, c.globalScaleN};
        auto local = MakeLocal(1001, block, wgs.get());
        EXPECT_STREQ(local->GetName(), "Local Grid (Point and Azimuth)") << c.legend;
        EXPECT_EQ(local->IsConformal(), 1);
        EXPECT_DOUBLE_EQ(local->m_dScaleEasting, c.kE) << c.legend;
        EXPECT_DOUBLE_EQ(local->m_dScaleNorthing, c.kN) << c.legend;
        EXPECT_EQ(local->m_dScaleHeight, 1.0) << c.legend;
        EXPECT_DOUBLE_EQ(local->m_dRotation, c.globalAz - c.localAz) << c.legend;
        EXPECT_DOUBLE_EQ(local->GetMeanScale(), std::sqrt((c.kE * c.kE + c.kN * c.kN) / 2)) << c.legend;

        CGridCoord g = Grid(local->GetInnerProjection(), 510300.0, 5540400.0, 12.0);
        const CGridCoord start = g;
        local->GridToLocal(g);
        EXPECT_EQ(g.GetProjection(), local.get());
        double e, n;
        Expected(c.globalAz - c.localAz, c.kE, c.kN, 300.0, 400.0, e, n);
        EXPECT_NEAR(g.m_dEasting, 1000.0 + e, kTol_m) << c.legend;
        EXPECT_NEAR(g.m_dNorthing, 2000.0 + n, kTol_m) << c.legend;
        EXPECT_NEAR(g.m_dHeight, 15.0, kTol_m) << c.legend;
        local->LocalToGrid(g);
        EXPECT_NEAR(g.m_dEasting, start.m_dEasting, kTol_m) << c.legend;
        EXPECT_NEAR(g.m_dNorthing, start.m_dNorthing, kTol_m) << c.legend;
        EXPECT_NEAR(g.m_dHeight, start.m_dHeight, kTol_m) << c.legend;
    }
}

TEST(LocalGrid, TwoCommonPointsThroughTheFactory)
{
    auto wgs = Wgs84();
    // Equal distances and bearings: a pure shift; heights of the second points are not read.
    const double shift[12] = {100.0, 200.0, 3.0, 400.0, 600.0, 99.0, 510000.0, 5540000.0, 1.0, 510300.0, 5540400.0, -50.0};
    auto local = MakeLocal(1002, shift, wgs.get());
    EXPECT_STREQ(local->GetName(), "Local Grid (Two Common Points)");
    EXPECT_NEAR(local->m_dScaleEasting, 1.0, 1e-15);
    EXPECT_NEAR(local->m_dScaleNorthing, 1.0, 1e-15);
    EXPECT_NEAR(local->m_dRotation, 0.0, 1e-15);
    EXPECT_EQ(local->m_dScaleHeight, 1.0);
    CGridCoord g = Grid(local->GetInnerProjection(), 510300.0, 5540400.0, 11.0);
    local->GridToLocal(g);
    EXPECT_NEAR(g.m_dEasting, 400.0, kTol_m);
    EXPECT_NEAR(g.m_dNorthing, 600.0, kTol_m);
    EXPECT_NEAR(g.m_dHeight, 13.0, kTol_m);

    // Local bearing 0 over 1000 m, global bearing 90 deg over 500 m: scale 2, rotation 90 deg.
    const double turned[12] = {0.0, 0.0, 0.0, 0.0, 1000.0, 0.0, 510000.0, 5540000.0, 0.0, 510500.0, 5540000.0, 0.0};
    local = MakeLocal(1002, turned, wgs.get());
    EXPECT_DOUBLE_EQ(local->m_dScaleEasting, 2.0);
    EXPECT_DOUBLE_EQ(local->m_dRotation, std::numbers::pi / 2);
    g = Grid(local->GetInnerProjection(), 510500.0, 5540000.0);
    local->GridToLocal(g);
    EXPECT_NEAR(g.m_dEasting, 0.0, kTol_m);
    EXPECT_NEAR(g.m_dNorthing, 1000.0, kTol_m);

    // Points closer than 1e-6: scale 1 and no rotation.
    const double degenerate[12] = {0.0, 0.0, 0.0, 5e-7, 0.0, 0.0, 510000.0, 5540000.0, 0.0, 510500.0, 5540000.0, 0.0};
    local = MakeLocal(1002, degenerate, wgs.get());
    EXPECT_EQ(local->m_dScaleEasting, 1.0);
    EXPECT_EQ(local->m_dScaleNorthing, 1.0);
    EXPECT_EQ(local->m_dRotation, 0.0);
}

TEST(LocalGrid, GeographicRoundTripAndConvertingTheGlobalValue)
{
    auto wgs = Wgs84();
    const double block[12] = {1000.0, 2000.0, 0.0, 0.0, 1.0002, 0.9998, 510000.0, 5540000.0, 0.0, 0.3, 1.0, 1.0};
    auto local = MakeLocal(1001, block, wgs.get());
    const CGeographicCoord g = Geo(wgs.get(), 50.0, 3.2, 4.0);
    CGridCoord inner(wgs.get()), grid(wgs.get());
    local->GetInnerProjection()->GeographicToGrid(g, inner);
    local->GeographicToGrid(g, grid);
    EXPECT_EQ(grid.GetProjection(), local.get());
    CGridCoord viaSimilarity = inner;
    local->GridToLocal(viaSimilarity);
    EXPECT_NEAR(grid.m_dEasting, viaSimilarity.m_dEasting, kTol_m);
    EXPECT_NEAR(grid.m_dNorthing, viaSimilarity.m_dNorthing, kTol_m);
    CGeographicCoord back(wgs.get());
    local->GridToGeographic(grid, back);
    EXPECT_NEAR(back.m_dLatitude, g.m_dLatitude, 2e-11); // the inverse stops within 1.6e-11 rad
    EXPECT_NEAR(back.m_dLongitude, g.m_dLongitude, 1e-12);

    // Back on the global grid the value names the inner projection, so it
    // converts once, not through the similarity a second time.
    local->LocalToGrid(grid);
    EXPECT_EQ(grid.GetProjection(), local->GetInnerProjection());
    const CGeographicCoord fromGlobal(grid);
    EXPECT_NEAR(fromGlobal.m_dLatitude, g.m_dLatitude, 2e-11);
    EXPECT_NEAR(fromGlobal.m_dLongitude, g.m_dLongitude, 1e-12);

    // Scales and convergence carry the similarity.
    EXPECT_DOUBLE_EQ(local->GetPointScaleFactor(g), local->GetInnerProjection()->GetPointScaleFactor(g) * local->GetMeanScale());
    EXPECT_DOUBLE_EQ(local->GetConvergence(g), local->GetInnerProjection()->GetConvergence(g) + 0.3);
}

TEST(LocalGrid, WithoutInnerProjection)
{
    auto wgs = Wgs84();
    CLocalGrid local(wgs.get());
    local.SetLocalPointAndAzimuth(10.0, 20.0, 0.0, 0.0, 1.0);
    local.SetGlobalPointAndAzimuth(30.0, 40.0, 0.0, 0.2, 0.5);
    local.Initialize();
    CGridCoord grid(wgs.get());
    local.GeographicToGrid(Geo(wgs.get(), 50.0, 3.0), grid);
    EXPECT_EQ(grid.m_dEasting, 0.0);
    EXPECT_EQ(grid.m_dNorthing, 0.0);
    EXPECT_EQ(local.IsConformal(), 0);
    EXPECT_EQ(local.GetPointScaleFactor(Geo(wgs.get(), 50.0, 3.0)), local.GetMeanScale());
    double out[6] = {};
    EXPECT_EQ(local.ComputeLineValues(1, grid, grid, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5]), 0);
    EXPECT_EQ(out[0], 2.0);
    EXPECT_EQ(out[2], 0.2);
}

TEST(LocalGrid, ReportAfterTheInnerReport)
{
    auto wgs = Wgs84();
    const double block[12] = {1000.0, 2000.0, 5.0, 0.0, 1.0, 1.0, 510000.0, 5540000.0, 2.0, -1.25 * kDeg, 1.0, 1.0};
    auto local = MakeLocal(1001, block, wgs.get());
    std::ostringstream os;
    os << *local;
    EXPECT_EQ(os.str(), "Projection:           Universal Transverse Mercator (North Hemisphere)\n"
                        "Ellipsoid:            WGS 84\n"
                        "Latitude of origin:    0:00:00.0000N\n"
                        "Longitude of origin:    3:00:00.0000E\n"
                        "False Easting:        500000\n"
                        "False Northing:       0\n"
                        "Scale factor:         0.9996\n"
                        "Local Grid:            Local Grid (Point and Azimuth)\n"
                        "Local Easting:        1000\n"
                        "Local Northing:       2000\n"
                        "Local height:         5\n"
                        "Global Easting:       510000\n"
                        "Global Northing:      5.54e+06\n"
                        "Global height:        2\n"
                        "Scale Easting:        1\n"
                        "Scale Northing:       1\n"
                        "Scale height:         1\n"
                        "Rotation angle:       -1:15:00.0000\n");
}

TEST(ProjectionFactory, CodesWithoutAClassGiveNull)
{
    auto wgs = Wgs84();
    const double block[12] = {};
    for (int type : {0, 24, 999, 1000, -1})
        EXPECT_EQ(CProjection::Create(type, 1001, 1, 1, kUtm31, block, wgs.get()), nullptr) << type;
    EXPECT_EQ(CProjection::Create(1, 0, 0, 0, kUtm31, nullptr, nullptr), nullptr);
    EXPECT_EQ(CProjection::Create(1, 1001, 0, 0, kUtm31, nullptr, wgs.get()), nullptr);
    // Another local-grid code leaves the projection unwrapped.
    for (int code : {0, 1000, 1003}) {
        auto p = CProjection::Create(1, code, 0, 0, kUtm31, block, wgs.get());
        ASSERT_TRUE(p) << code;
        EXPECT_EQ(p->IsLocalGrid(), 0) << code;
        EXPECT_NE(dynamic_cast<ProjTM*>(p.get()), nullptr);
    }
    auto viaHelper = CreateProjection(2, 0, kUtm31, nullptr, wgs.get());
    ASSERT_TRUE(viaHelper);
    EXPECT_EQ(viaHelper->GetZone(), 31);
    EXPECT_EQ(viaHelper->m_pCorrectionGrid, nullptr);
}

TEST(ProjectionFactory, RecordGivesItsProjectionPartInOrder)
{
    // The record's type, local-grid code and both parameter blocks reach the
    // factory in the order the set-up stores them.
    auto wgs = Wgs84();
    sGeodeticSetup record{};
    record.nProjectionType = 2;
    record.nLocalGridKind = 0;
    for (int i = 0; i < 8; ++i)
        record.dProjection[i] = kUtm31[i];
    auto plain = CreateProjectionFromRecord(record, wgs.get());
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetZone(), 31);
    EXPECT_EQ(plain->IsLocalGrid(), 0);

    record.nProjectionType = 1000; // geographical grid: no projection
    EXPECT_EQ(CreateProjectionFromRecord(record, wgs.get()), nullptr);
}
