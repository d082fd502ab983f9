// The projections at the edges of their domains against PROJ's cct on the
// same definitions (tests/data/proj_domain_cases.txt, made by
// make_domain_references.py; where PROJ loses digits, against the exact
// forms that file names): origins at and near the poles, points beyond
// 90 degrees of a transverse Mercator's central meridian on either side of
// the equator, the poles of the azimuthal equal-area, ellipsoids of large
// flattening (up to the transverse Mercator's limit of 1/20). Definitions and points beyond a method's domain are refused
// with a reason that names what is wrong.
#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/operations/operation.h"
#include "geo2/projections/hotine_oblique_mercator.h"
#include "geo2/projections/lambert_azimuthal_equal_area.h"
#include "geo2/projections/lambert_conic_conformal.h"
#include "geo2/projections/mercator.h"
#include "geo2/projections/oblique_stereographic.h"
#include "geo2/projections/polar_stereographic.h"
#include "geo2/projections/transverse_mercator.h"
#include "projections_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Hvl::geo2;
using projtest::Geo;
using projtest::kDeg;
using projtest::kPi;

// Named: the tests are built in unity batches.
namespace domain_cases {

struct domain_row {
    double lon, lat, e, n;
};

std::vector<domain_row> domain_rows(const std::string& name)
{
    std::vector<domain_row> rows;
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/proj_domain_cases.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        domain_row r{};
        if (words >> key && key == name && words >> r.lon >> r.lat >> r.e >> r.n)
            rows.push_back(r);
    }
    return rows;
}

datum_ellipsoid grs80() { return datum_ellipsoid::grs_1980(); }
datum_ellipsoid round_body(double r) { return datum_ellipsoid("sphere", ellipsoid(r, 0.0)); }
datum_ellipsoid semi_axes(double a, double b) { return datum_ellipsoid("flat", ellipsoid::from_semi_axes(a, b)); }
datum_ellipsoid inverse_flattening(double a, double rf) { return datum_ellipsoid("flat", ellipsoid(a, rf)); }

std::unique_ptr<map_projection> sterea(const datum_ellipsoid& e, double lon0, double lat0, double k0 = 1.0,
                                       double fe = 0.0, double fn = 0.0)
{
    return std::make_unique<stereographic>(e, plane_pair(lon0 * kDeg, lat0 * kDeg), plane_pair(fe, fn), k0);
}
std::unique_ptr<map_projection> tmerc(const datum_ellipsoid& e, double lon0, double lat0, double k0 = 1.0,
                                      double fe = 0.0, double fn = 0.0)
{
    return std::make_unique<transverse_mercator>(e, plane_pair(lon0 * kDeg, lat0 * kDeg), plane_pair(fe, fn), k0);
}
std::unique_ptr<map_projection> laea(double lon0, double lat0, double fe = 0.0, double fn = 0.0)
{
    return std::make_unique<lambert_azimuthal_equal_area>(grs80(), plane_pair(lon0 * kDeg, lat0 * kDeg),
                                                          plane_pair(fe, fn), 1.0);
}
std::unique_ptr<map_projection> utm(const datum_ellipsoid& e, int zone, bool north)
{
    return std::make_unique<transverse_mercator>(transverse_mercator::utm_zone(e, zone, north));
}

struct domain_case {
    const char* name;
    std::function<std::unique_ptr<map_projection>()> make;
    size_t rows;
    // Metres; far from its central meridian the transverse Mercator takes
    // the sixth order, as PROJ does, and agrees to the millimetre.
    double tolerance;
};

} // namespace domain_cases

using namespace domain_cases;

TEST(ProjectionDomains, ValuesOfCctAtTheEdgesOfTheDomains)
{
    const domain_case cases[] = {
        {"sterea_north_pole", [] { return sterea(grs80(), 0, 90); }, 7, 1e-3},
        {"sterea_south_pole", [] { return sterea(grs80(), 0, -90); }, 5, 1e-3},
        {"sterea_near_pole", [] { return sterea(grs80(), 10, 89.999, 0.994, 2e6, 2e6); }, 5, 1e-3},
        {"sterea_pole_sphere", [] { return sterea(round_body(6400000.0), 0, 90); }, 3, 1e-3},
        {"sterea_points_near_a_pole",
         [] { return sterea(datum_ellipsoid::bessel_1841(), 5.38763888888889, 52.15616055555555, 0.9999079, 155000.0,
                            463000.0); },
         3, true},
        {"tmerc_far_side", [] { return tmerc(grs80(), 0, 0); }, 6, 1e-3},
        {"tmerc_far_side_north_origin", [] { return tmerc(grs80(), -60, 30, 1.0, 300000.0, 100000.0); }, 4, 1e-3},
        {"tmerc_far_side_south_origin", [] { return tmerc(grs80(), 20, -30); }, 4, 1e-3},
        {"tmerc_far_side_sphere", [] { return tmerc(round_body(6400000.0), 0, 0); }, 3, 1e-3},
        {"laea_south_pole", [] { return laea(0, -90); }, 5, 1e-3},
        {"laea_north_pole", [] { return laea(10, 90, 4321000.0, 3210000.0); }, 5, 1e-3},
        {"laea_oblique", [] { return laea(0, 45); }, 7, 1e-3},
        {"utm_flattening_1_20", [] { return utm(inverse_flattening(6378137.0, 20.0), 32, true); }, 6, 1e-3},
        {"utm_flattening_1_25", [] { return utm(inverse_flattening(6378137.0, 25.0), 32, false); }, 5, 1e-3},
    };
    for (const domain_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<domain_row> rows = domain_rows(c.name);
        ASSERT_EQ(rows.size(), c.rows);
        const std::unique_ptr<map_projection> p = c.make();
        const std::unique_ptr<transform> inverse = p->inverse();
        for (const domain_row& r : rows) {
            SCOPED_TRACE(std::to_string(r.lon) + " " + std::to_string(r.lat));
            const vertex3 grid = p->apply(Geo(r.lon, r.lat));
            EXPECT_NEAR(grid.x, r.e, c.tolerance);
            EXPECT_NEAR(grid.y, r.n, c.tolerance);
            const vertex3 g = inverse->apply(vertex3(r.e, r.n, 0.0));
            EXPECT_NEAR(g.y, r.lat * kDeg, 1e-9 * c.tolerance / 1e-3);
            // The longitude of a pole is any.
            if (std::fabs(r.lat) < 90.0 - 1e-6) {
                EXPECT_NEAR(projtest::AngleDiff(g.x, r.lon * kDeg), 0.0,
                            1e-9 * c.tolerance / 1e-3 / std::cos(r.lat * kDeg));
            }
        }
    }
}

namespace domain_cases {

// The reason a projection refuses the point with, or "" when it gives one.
std::string refusal(const std::function<void()>& run)
{
    try {
        run();
    } catch (const operation_error& e) {
        EXPECT_STREQ(e.what(), "geo2::error: result not defined");
        return e.text().empty() ? std::string("(no reason)") : e.text();
    } catch (const std::exception& e) {
        return std::string("(not an operation error) ") + e.what();
    }
    return std::string();
}

} // namespace domain_cases

TEST(ProjectionDomains, DefinitionsBeyondTheMethodsRangeAreRefusedNamingTheParameter)
{
    struct row {
        const char* legend;
        std::function<std::unique_ptr<map_projection>()> make;
        const char* why; // nullptr: a projection
    };
    const std::string flattening = "the flattening of the ellipsoid is beyond the accuracy";
    const row rows[] = {
        {"an inverse flattening of 1 (b = 0) under UTM", [] { return utm(inverse_flattening(6378137.0, 1.0), 31, true); },
         "the inverse flattening of the ellipsoid leaves no positive semi-minor axis"},
        {"an inverse flattening of 0.5 (b < 0) under LAEA",
         [] {
             return std::make_unique<lambert_azimuthal_equal_area>(inverse_flattening(6378137.0, 0.5),
                                                                   plane_pair(0.0, 0.0), plane_pair(0.0, 0.0), 1.0);
         },
         "the inverse flattening of the ellipsoid leaves no positive semi-minor axis"},
        {"a = 9999 m, b = 0.9 m under UTM", [] { return utm(semi_axes(9999.0, 0.9), 31, true); }, "beyond the accuracy"},
        {"b = 6000000 m (flattening 1/17) under UTM", [] { return utm(semi_axes(6378137.0, 6000000.0), 32, true); },
         "beyond the accuracy of the transverse Mercator series (at most 1/20)"},
        {"flattening 1/19.9 under a transverse Mercator",
         [] { return tmerc(inverse_flattening(6378137.0, 19.9), 3, 0); }, "beyond the accuracy"},
        {"flattening 1/20 under UTM", [] { return utm(inverse_flattening(6378137.0, 20.0), 31, true); }, nullptr},
        {"a LAEA latitude of centre of 91", [] { return laea(10, 91); },
         "the latitude of origin (of the centre) is beyond 90 degrees"},
        {"a LAEA latitude of centre of -90", [] { return laea(10, -90); }, nullptr},
        {"a Hotine centre at latitude 90, azimuth 0",
         [] {
             return std::make_unique<hotine_oblique_mercator>(grs80(), plane_pair(10 * kDeg, 90 * kDeg),
                                                              plane_pair(0.0, 0.0), 1.0, 0.0, 0.0);
         },
         "the latitude of the projection centre is at or beyond a pole"},
        // PROJ refuses lat_0 within 1e-7 rad of a pole ("|lat_0| should be < 90").
        {"a Hotine centre 1e-8 rad from the pole",
         [] {
             return std::make_unique<hotine_oblique_mercator>(grs80(), plane_pair(10 * kDeg, kPi / 2.0 - 1e-8),
                                                              plane_pair(0.0, 0.0), 1.0, 0.0, 0.0);
         },
         "the latitude of the projection centre is at or beyond a pole"},
        {"a Hotine centre 1e-8 rad from the south pole",
         [] {
             return std::make_unique<hotine_oblique_mercator>(grs80(), plane_pair(10 * kDeg, -kPi / 2.0 + 1e-8),
                                                              plane_pair(0.0, 0.0), 1.0, 0.0, 0.0);
         },
         "the latitude of the projection centre is at or beyond a pole"},
        // gie's faulty definitions, which PROJ refuses: +proj=sterea +a=9999
        // +b=.9, +proj=omerc +a=6400000 +b=.4, +proj=tmerc +k=0 ("Invalid
        // value for k/k_0: it should be > 0").
        {"gie: sterea a = 9999 m, b = 0.9 m", [] { return sterea(semi_axes(9999.0, 0.9), 0, 0); },
         "the flattening of the ellipsoid is beyond the accuracy of the oblique stereographic's inverse (at most 1/6)"},
        {"gie: omerc a = 6400000 m, b = 0.4 m",
         [] {
             return std::make_unique<hotine_oblique_mercator>(semi_axes(6400000.0, 0.4), plane_pair(0.0, 0.0),
                                                              plane_pair(0.0, 0.0), 1.0, 30 * kDeg, 30 * kDeg);
         },
         "the flattening of the ellipsoid is beyond the accuracy of the Hotine oblique Mercator's inverse (at most 1/6)"},
        // The conformal latitude's inverse closes within 0.1 mm up to 1/6
        // and is 0.4 mm off at 1/5: the methods that take it stop at 1/6.
        {"flattening 1/5.9 under a Lambert conic conformal",
         [] {
             return std::make_unique<lambert_conic_conformal_1sp>(inverse_flattening(6378137.0, 5.9),
                                                                  plane_pair(0.0, 0.7), plane_pair(0.0, 0.0), 1.0);
         },
         "the Lambert conic conformal's inverse (at most 1/6)"},
        {"flattening 1/5.9 under a polar stereographic",
         [] {
             return std::make_unique<polar_stereographic>(inverse_flattening(6378137.0, 5.9),
                                                          plane_pair(0.0, kPi / 2.0), plane_pair(0.0, 0.0), 1.0);
         },
         "the polar stereographic's inverse (at most 1/6)"},
        {"flattening 1/6 under an oblique stereographic",
         [] { return sterea(inverse_flattening(6378137.0, 6.0), 5, 40); }, nullptr},
        {"gie: tmerc k = 0", [] { return tmerc(grs80(), 9, 0, 0.0); }, "the scale factor is not a positive number"},
        {"tmerc k = -1", [] { return tmerc(grs80(), 9, 0, -1.0); }, "the scale factor is not a positive number"},
        {"sterea k = 0", [] { return sterea(grs80(), 9, 45, 0.0); }, "the scale factor is not a positive number"},
        {"Mercator k = 0",
         [] {
             return std::make_unique<mercator>(grs80(), plane_pair(0.0, 0.0), plane_pair(0.0, 0.0), 0.0);
         },
         "the scale factor is not a positive number"},
        {"LAEA k = NaN",
         [] {
             return std::make_unique<lambert_azimuthal_equal_area>(grs80(), plane_pair(0.0, 0.5),
                                                                   plane_pair(0.0, 0.0), std::nan(""));
         },
         "the scale factor is not a positive number"},
        {"a Hotine centre at latitude 89.9, azimuth 0",
         [] {
             return std::make_unique<hotine_oblique_mercator>(grs80(), plane_pair(10 * kDeg, 89.9 * kDeg),
                                                              plane_pair(0.0, 0.0), 1.0, 0.0, 0.0);
         },
         nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        const std::unique_ptr<map_projection> p = r.make();
        const std::string fault = p->definition_fault();
        const std::unique_ptr<transform> inverse = p->inverse();
        const std::string forward_why = refusal([&] { p->apply(Geo(3.0, 40.0)); });
        const std::string inverse_why = refusal([&] { inverse->apply(vertex3(500000.0, 4e6, 0.0)); });
        if (!r.why) {
            EXPECT_EQ(fault, "");
            EXPECT_EQ(forward_why, "");
            continue;
        }
        EXPECT_NE(fault.find(r.why), std::string::npos) << fault;
        // Every point is refused with the same reason, both ways.
        EXPECT_EQ(forward_why, fault);
        EXPECT_EQ(inverse_why, fault);
    }
}

TEST(ProjectionDomains, PointsBeyondTheDomainAreRefusedWithAReason)
{
    const std::unique_ptr<map_projection> zone31 = utm(datum_ellipsoid::wgs_84(), 31, true);
    const std::unique_ptr<transform> from_zone31 = zone31->inverse();
    const std::unique_ptr<map_projection> merc =
        std::make_unique<mercator>(datum_ellipsoid::wgs_84(), plane_pair(0.0, 0.0), plane_pair(0.0, 0.0), 1.0);
    const std::unique_ptr<map_projection> north = laea(0, 90), south = laea(30, -90), oblique = laea(0, 45);
    struct row {
        const char* legend;
        std::function<void()> run;
        const char* why;
    };
    const row rows[] = {
        {"UTM northing 1e9", [&] { from_zone31->apply(vertex3(500000.0, 1e9, 0.0)); }, "the northing is more than half"},
        {"UTM northing -1e9", [&] { from_zone31->apply(vertex3(500000.0, -1e9, 0.0)); },
         "the northing is more than half"},
        {"UTM northing 2.5e7", [&] { from_zone31->apply(vertex3(500000.0, 2.5e7, 0.0)); },
         "the northing is more than half"},
        {"UTM easting 1e9", [&] { from_zone31->apply(vertex3(1e9, 5e6, 0.0)); }, "the easting is beyond"},
        {"UTM 90 degrees from the central meridian", [&] { zone31->apply(Geo(93.0, 10.0)); },
         "90 degrees of longitude from the central meridian"},
        {"Mercator at 89.99999999999999", [&] { merc->apply(Geo(0.0, 89.99999999999999)); },
         "the latitude is at a pole"},
        {"the antipode of a north polar LAEA", [&] { north->apply(Geo(0.0, -90.0)); }, "the antipode of the centre"},
        {"the antipode of a south polar LAEA", [&] { south->apply(Geo(120.0, 90.0)); }, "the antipode of the centre"},
        {"the antipode of an oblique LAEA", [&] { oblique->apply(Geo(180.0, -45.0)); }, "the antipode of the centre"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        const std::string why = refusal(r.run);
        EXPECT_NE(why.find(r.why), std::string::npos) << why;
    }
    // Within the domain, next to those: half a meridian and a point 1e-6
    // degrees from the antipode convert.
    EXPECT_TRUE(std::isfinite(from_zone31->apply(vertex3(500000.0, 1.9e7, 0.0)).y));
    EXPECT_TRUE(std::isfinite(north->apply(Geo(0.0, -89.999999)).y));
}
