// Transverse Mercator through the factory against stored values of the
// exact projection (GeographicLib) and of PROJ, with its variants, zone and
// the fold over the pole.
#include <cmath>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "projection/ProjTM.h"
#include "projection_test_support.h"

using namespace projection_test;

namespace {

constexpr double kNearTol_m = 1e-4; // 0.1 mm: the third-order series within 10 deg of the meridian
constexpr double kFarTol_m = 5e-4;  // 0.5 mm out to 30 deg
// About 0.6 mm over the radius of the earth.
constexpr double kConvTol_rad = 1e-10;
// One part in 1e9 is a micrometre per kilometre.
constexpr double kScaleTol = 1e-9;

// x and y are in metres from the central meridian and the equator, without false origin, but with
// the UTM scale already in them. The same holds for k, which is compared directly with the point
// scale factor.
struct Reference {
    std::string tag;
    double lat, lon, x, y, gammaDeg, k;
};

// Seven columns are expected, in the order of the struct. std::stod throws on text that is not a
// number, so a damaged row stops the test.
std::vector<Reference> ExactTable()
{
    std::vector<Reference> refs;
    for (const auto& r : ReadTable("tm_exact_utm31_wgs84.txt"))
        refs.push_back({r[0], std::stod(r[1]), std::stod(r[2]), std::stod(r[3]), std::stod(r[4]),
                        std::stod(r[5]), std::stod(r[6])});
    return refs;
}

} // namespace

TEST(ProjTM, UtmAgainstExactProjectionBothWays)
{
    auto wgs = Wgs84();
    auto north = MakeUtm31(1, wgs.get());
    auto south = MakeUtm31(2, wgs.get());
    ASSERT_TRUE(north && south);
    const auto refs = ExactTable();
    // Fatal, because with an empty table the loop below would check nothing.
    ASSERT_GT(refs.size(), 150u);
    for (const auto& r : refs) {
        const double tol = r.tag == "far" ? kFarTol_m : kNearTol_m;
        // Southern rows go through the southern projection, whose false northing is 10000000: a y
        // of -5000000 is expected as 5000000. The equator itself counts as north.
        CProjection* p = r.lat < 0 ? south.get() : north.get();
        const double falseNorthing = r.lat < 0 ? 10000000.0 : 0.0;
        CGridCoord grid(wgs.get());
        p->GeographicToGrid(Geo(wgs.get(), r.lat, r.lon), grid);
        EXPECT_NEAR(grid.m_dEasting, 500000.0 + r.x, tol) << r.lat << " " << r.lon;
        EXPECT_NEAR(grid.m_dNorthing, falseNorthing + r.y, tol) << r.lat << " " << r.lon;
        EXPECT_EQ(grid.GetProjection(), p);

        CGeographicCoord back(wgs.get());
        p->GridToGeographic(Grid(p, 500000.0 + r.x, falseNorthing + r.y), back);
        // The angles are turned into metres so that the tolerance of the forward direction serves
        // here too. For longitude the cosine of the latitude is added, as a degree of it shrinks
        // towards the poles.
        EXPECT_NEAR(back.m_dLatitude * 6378137.0, r.lat * kDeg * 6378137.0, tol) << r.lat << " " << r.lon;
        EXPECT_NEAR(back.m_dLongitude * 6378137.0 * std::cos(r.lat * kDeg), r.lon * kDeg * 6378137.0 * std::cos(r.lat * kDeg), tol)
            << r.lat << " " << r.lon;
    }
}

TEST(ProjTM, ConvergenceAndScaleInsideZonesAgainstExactProjection)
{
    auto wgs = Wgs84();
    auto utm = MakeUtm31(1, wgs.get());
    int zoneRows = 0;
    for (const auto& r : ExactTable()) {
        // The tight tolerances are claimed for rows inside the zone only; the far rows would need
        // wider ones.
        if (r.tag != "zone")
            continue;
        ++zoneRows;
        const CGeographicCoord g = Geo(wgs.get(), r.lat, r.lon);
        EXPECT_NEAR(utm->GetConvergence(g), r.gammaDeg * kDeg, kConvTol_rad) << r.lat << " " << r.lon;
        EXPECT_NEAR(utm->GetPointScaleFactor(g), r.k, kScaleTol) << r.lat << " " << r.lon;
    }
    // Also catches a changed tag, with which the filter would skip every row without a word.
    EXPECT_EQ(zoneRows, 40);
}

TEST(ProjTM, EveryTypeCodeAgainstPROJ)
{
    auto wgs = Wgs84();
    auto airy = Airy1830();
    // EPSG:27700 through both north-orientated codes; UTM 31 N and S; Lo29 (south orientated, false origin 0).
    auto bng3 = MakeTM(3, airy.get(), 49.0, -2.0, 400000.0, -100000.0, 0.9996012717);
    auto bng4 = MakeTM(4, airy.get(), 49.0, -2.0, 400000.0, -100000.0, 0.9996012717);
    auto utmN = MakeUtm31(1, wgs.get());
    auto utmS = MakeUtm31(2, wgs.get());
    auto lo29 = MakeTM(23, wgs.get(), 0.0, 29.0, 0.0, 0.0, 1.0);
    int rows = 0;
    for (const auto& r : ReadTable("tm_cs2cs.txt")) {
        // A row can belong to more than one projection: the British grid is checked through codes
        // 3 and 4.
        std::vector<CProjection*> projections;
        CDatumEllipsoid* datum = wgs.get();
        if (r[0] == "EPSG:27700") {
            projections = {bng3.get(), bng4.get()};
            datum = airy.get();
        } else if (r[0] == "EPSG:32631") {
            projections = {utmN.get()};
        } else if (r[0] == "EPSG:32731") {
            projections = {utmS.get()};
        } else {
            // Every remaining tag falls to Lo29, so a new system in the table needs a branch
            // before this one.
            projections = {lo29.get()};
        }
        const double lat = std::stod(r[1]), lon = std::stod(r[2]);
        const double first = std::stod(r[3]), second = std::stod(r[4]);
        for (CProjection* p : projections) {
            // Counts checks and not table lines, so each EPSG:27700 row adds 2.
            ++rows;
            CGridCoord grid(datum);
            p->GeographicToGrid(Geo(datum, lat, lon), grid);
            // Lo29 gives westing and southing: the grid value holds them as easting and northing.
            EXPECT_NEAR(grid.m_dEasting, first, kNearTol_m) << r[0] << " " << lat << " " << lon;
            EXPECT_NEAR(grid.m_dNorthing, second, kNearTol_m) << r[0] << " " << lat << " " << lon;
            CGeographicCoord back(datum);
            p->GridToGeographic(Grid(p, first, second), back);
            // On the ground 2e-11 rad is about 0.13 mm.
            EXPECT_NEAR(back.m_dLatitude, lat * kDeg, 2e-11) << r[0];
            EXPECT_NEAR(back.m_dLongitude, lon * kDeg, 2e-11) << r[0];
        }
    }
    EXPECT_EQ(rows, 25);
}

TEST(ProjTM, GuidanceNoteExample)
{
    // OSGB36 50 30 N 0 30 E on the British National Grid: E 577274.984, N 69740.492.
    auto airy = Airy1830();
    auto bng = MakeTM(3, airy.get(), 49.0, -2.0, 400000.0, -100000.0, 0.9996012717);
    CGridCoord grid(airy.get());
    bng->GeographicToGrid(Geo(airy.get(), 50.5, 0.5), grid);
    // The expected values are given to the millimetre, so half a millimetre is the closest they
    // can be tested.
    EXPECT_NEAR(grid.m_dEasting, 577274.984, 5e-4);
    EXPECT_NEAR(grid.m_dNorthing, 69740.492, 5e-4);
}

TEST(ProjTM, OriginAndCentralMeridianHitTheFalseOriginExactly)
{
    auto airy = Airy1830();
    auto bng = MakeTM(3, airy.get(), 49.0, -2.0, 400000.0, -100000.0, 0.9996012717);
    CGridCoord grid(airy.get());
    bng->GeographicToGrid(Geo(airy.get(), 49.0, -2.0, 12.5), grid);
    // Exact equality: at the origin the meridian distance has to cancel completely and the terms
    // in longitude have to vanish, with no rounding left. The height passes through unchanged.
    EXPECT_EQ(grid.m_dEasting, 400000.0);
    EXPECT_EQ(grid.m_dNorthing, -100000.0);
    EXPECT_EQ(grid.m_dHeight, 12.5);
    // Away from the origin but still on the central meridian, easting, convergence and scale must
    // stay exact; only the northing changes.
    bng->GeographicToGrid(Geo(airy.get(), 57.0, -2.0), grid);
    EXPECT_EQ(grid.m_dEasting, 400000.0);
    EXPECT_EQ(bng->GetConvergence(Geo(airy.get(), 57.0, -2.0)), 0.0);
    EXPECT_EQ(bng->GetPointScaleFactor(Geo(airy.get(), 57.0, -2.0)), 0.9996012717);
}

TEST(ProjTM, NamesByTypeCode)
{
    auto wgs = Wgs84();
    const struct {
        int type;
        const char* name;
    } cases[] = {
        {1, "Universal Transverse Mercator (North Hemisphere)"},
        {2, "Universal Transverse Mercator (South Hemisphere)"},
        {3, "Transverse Mercator (North Orientated)"},
        {4, "Transverse Mercator (North Orientated)"},
        {23, "Transverse Mercator (South Orientated)"},
    };
    for (const auto& c : cases) {
        // The UTM 31 parameters stay the same for every code, so only the code can cause the
        // differences in name.
        auto p = MakeUtm31(c.type, wgs.get());
        ASSERT_TRUE(p) << c.type;
        EXPECT_STREQ(p->GetName(), c.name) << c.type;
        EXPECT_EQ(p->IsConformal(), 1);
        EXPECT_EQ(p->IsLocalGrid(), 0);
    }
    // Built without the factory, the object has no type code and falls back to the general name.
    ProjTM plain(wgs.get());
    EXPECT_STREQ(plain.GetName(), "Transverse Mercator");
}

TEST(ProjTM, SouthOrientatedNegatesItsFalseOriginOnce)
{
    auto wgs = Wgs84();
    auto p = MakeTM(23, wgs.get(), 0.0, 29.0, 100.0, 200.0, 1.0);
    // The factory initialises exactly once: negated, not restored by a second negation.
    EXPECT_EQ(p->m_dFalseEasting, -100.0);
    EXPECT_EQ(p->m_dFalseNorthing, -200.0);
    std::ostringstream report;
    report << *p;
    // The report prints the stored, negated values and not the 100 and 200 that were passed in.
    EXPECT_NE(report.str().find("False Easting:        -100\n"), std::string::npos) << report.str();
    EXPECT_NE(report.str().find("False Northing:       -200\n"), std::string::npos);

    // Westing = FE - E', southing = FN - N': east and north of the origin gives less.
    CGridCoord grid(wgs.get());
    p->GeographicToGrid(Geo(wgs.get(), 0.5, 29.5), grid);
    EXPECT_LT(grid.m_dEasting, 100.0);
    EXPECT_LT(grid.m_dNorthing, 200.0);
    auto lo29 = MakeTM(23, wgs.get(), 0.0, 29.0, 0.0, 0.0, 1.0);
    CGridCoord plain(wgs.get());
    lo29->GeographicToGrid(Geo(wgs.get(), 0.5, 29.5), plain);
    // The false origin is negated when stored and the result is negated again, so it counts
    // positively: -(-100 + E') = 100 - E'. Compared with a false origin of 0, the values must
    // therefore be larger by exactly 100 and 200.
    EXPECT_NEAR(grid.m_dEasting, 100.0 + plain.m_dEasting, 1e-9);
    EXPECT_NEAR(grid.m_dNorthing, 200.0 + plain.m_dNorthing, 1e-9);
    CGeographicCoord back(wgs.get());
    p->GridToGeographic(grid, back);
    EXPECT_NEAR(back.m_dLatitude, 0.5 * kDeg, 1e-12);
    EXPECT_NEAR(back.m_dLongitude, 29.5 * kDeg, 1e-12);
}

TEST(ProjTM, ZoneOfTheCentralMeridian)
{
    auto wgs = Wgs84();
    // The zone is (lon0 + 183) / 6 if that is a whole number: 3 gives 31, -177 gives 1 and 177
    // gives 60. For 4 it is 187 / 6, so this is no UTM meridian and the answer is -999.
    const struct {
        double lon0;
        int zone;
    } cases[] = {{3.0, 31}, {4.0, -999}, {-177.0, 1}, {177.0, 60}, {-2.0, -999}, {9.0, 32}};
    for (const auto& c : cases)
        EXPECT_EQ(MakeTM(1, wgs.get(), 0.0, c.lon0, 500000.0, 0.0, 0.9996)->GetZone(), c.zone) << c.lon0;
}

TEST(ProjTM, ConvergenceSignsAndSize)
{
    auto wgs = Wgs84();
    auto utm = MakeUtm31(1, wgs.get());
    // On the equator the convergence is zero even off the central meridian, and exactly so.
    EXPECT_EQ(utm->GetConvergence(Geo(wgs.get(), 0.0, 5.0)), 0.0);
    const double east = utm->GetConvergence(Geo(wgs.get(), 50.0, 5.0));
    // To first order the convergence is the longitude difference times the sine of the latitude,
    // here about 0.0267 rad. The tolerance leaves room for the higher terms.
    EXPECT_NEAR(east, 2.0 * kDeg * std::sin(50.0 * kDeg), 1e-4);
    EXPECT_GT(east, 0.0);
    // The sign flips when the point changes sides of the central meridian, and again when it
    // changes hemisphere.
    EXPECT_NEAR(utm->GetConvergence(Geo(wgs.get(), 50.0, 1.0)), -east, 1e-15);
    EXPECT_NEAR(utm->GetConvergence(Geo(wgs.get(), -50.0, 5.0)), -east, 1e-15);
}

// Points more than 90 deg from the central meridian are folded over the pole;
// the inverse folds back the latitude too, not only the longitude (which
// would turn 40 N, 103 E on a meridian of 3 E into 40 S).
TEST(ProjTM, PointsBeyondNinetyDegreesComeBackToThemselves)
{
    auto wgs = Wgs84();
    const double quadrant = 10001965.729; // meridian quadrant of WGS 84, m
    // The truncated series are not exact inverses that far out: the round
    // trip of the mirrored point 80 deg from the meridian is off by up to 2e-8 rad.
    constexpr double tol_rad = 5e-8;
    for (int type : {1, 2, 3, 23}) {
        // Scale 1 and a zero origin make the northing directly comparable with the quadrant. A
        // scale of 0.9996 would shorten it.
        auto p = MakeTM(type, wgs.get(), 0.0, 3.0, 0.0, 0.0, 1.0);
        for (double lat : {40.0, -40.0, 60.0, -75.0}) {
            // Seen from 3 E these lie 100 degrees east, 100 degrees west and 147 degrees east. The
            // first is mirrored to 180 - 100 = 80 degrees from the meridian.
            for (double lon : {103.0, -97.0, 150.0}) {
                CGridCoord grid(wgs.get());
                p->GeographicToGrid(Geo(wgs.get(), lat, lon), grid);
                // More than a quadrant from the equator means past the pole, so this proves the
                // forward fold. The absolute value covers southern latitudes and code 23, whose
                // northing has the opposite sign.
                EXPECT_GT(std::fabs(grid.m_dNorthing), quadrant) << type << " " << lat << " " << lon;
                CGeographicCoord back(wgs.get());
                p->GridToGeographic(grid, back);
                EXPECT_NEAR(back.m_dLatitude, lat * kDeg, tol_rad) << type << " " << lat << " " << lon;
                EXPECT_NEAR(back.m_dLongitude, lon * kDeg, tol_rad) << type << " " << lat << " " << lon;
            }
        }
    }
}

TEST(ProjTM, NanAndSingularInputGiveNonFiniteValuesWithoutFault)
{
    auto wgs = Wgs84();
    auto utm = MakeUtm31(1, wgs.get());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CGridCoord grid(wgs.get());
    CGeographicCoord g(wgs.get());
    // The fields are set directly, so the longitude is in radians here and not in degrees as with
    // Geo.
    g.m_dLatitude = nan;
    g.m_dLongitude = 0.1;
    utm->GeographicToGrid(g, grid);
    EXPECT_TRUE(std::isnan(grid.m_dNorthing));
    CGeographicCoord back(wgs.get());
    // The inverse gets a NaN easting with a good northing, and the latitude has to show it.
    utm->GridToGeographic(Grid(utm.get(), nan, 0.0), back);
    EXPECT_TRUE(std::isnan(back.m_dLatitude));
    EXPECT_TRUE(std::isnan(utm->GetConvergence(g)));
}
