// The projections at the edges of their range on every body: the sphere's
// Cassini-Soldner beyond a quarter turn of longitude, the transverse
// Mercator 89-96 degrees from its central meridian, the equidistant
// cylindrical and Cassini-Soldner on the giant planets' flattenings. Each
// answers within 1 mm of the reference or refuses with a message saying why
// (tests/data/make_edge_references.py: cct, GeographicLib's exact
// TransverseMercatorProj and GeodSolve).
#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/operations/operation.h"
#include "geo2/projections/cassini_soldner.h"
#include "geo2/projections/equidistant_cylindrical.h"
#include "geo2/projections/projection_formulas.h"
#include "geo2/projections/transverse_mercator.h"
#include "projections_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

using namespace Hvl::geo2;
using projtest::Geo;
using projtest::kDeg;
using projtest::kPi;

namespace {

constexpr double mm = 1e-3;

datum_ellipsoid axes(double a, double b) { return datum_ellipsoid("body", ellipsoid::from_semi_axes(a, b)); }

// The CRS of each kind of proj_edge_crs.txt, as PROJ defines them.
std::unique_ptr<map_projection> edge_crs(int kind)
{
    switch (kind) {
    case 1: // ESRI:53028 Sphere_Cassini: +proj=cass +R=6371000
        return std::make_unique<cassini_soldner>(axes(6371000.0, 6371000.0), plane_pair(0.0, 0.0),
                                                 plane_pair(0.0, 0.0), 1.0);
    case 2: // IGNF:RGTAAFUTM37S: UTM 37 south on GRS 1980
        return std::make_unique<transverse_mercator>(
            transverse_mercator::utm_zone(datum_ellipsoid::grs_1980(), 37, false));
    case 3: // IAU_2015:59911 Jupiter (2015) / Ographic / Equirectangular
        return std::make_unique<equidistant_cylindrical>(axes(71492000.0, 66854000.0), plane_pair(0.0, 0.0),
                                                         plane_pair(0.0, 0.0), 1.0);
    case 4: // IAU_2015:49911 Mars (2015) / Ographic / Equirectangular
        return std::make_unique<equidistant_cylindrical>(axes(3396190.0, 3376200.0), plane_pair(0.0, 0.0),
                                                         plane_pair(0.0, 0.0), 1.0);
    default:
        return nullptr;
    }
}

} // namespace

TEST(ProjectionEdges, OneCrsOfEachKindWithinAMillimetreOrRefusedWithTheRange)
{
    int answered[5] = {0, 0, 0, 0, 0}, refused = 0;
    for (const auto& r : projtest::ReadTable("proj_edge_crs.txt")) {
        const int kind = static_cast<int>(r[0]), answers = static_cast<int>(r[5]);
        const std::unique_ptr<map_projection> crs = edge_crs(kind);
        ASSERT_NE(crs, nullptr) << kind;
        const std::unique_ptr<transform> back = crs->inverse();
        const vertex3 g = Geo(r[1], r[2], 5.0);
        const std::string where = "kind " + std::to_string(kind) + " at " + std::to_string(r[1]) + ", " +
                                  std::to_string(r[2]);
        try {
            const vertex3 p = crs->apply(g);
            EXPECT_NE(answers, 0) << where << " answered " << p.x << ", " << p.y;
            EXPECT_NEAR(p.x, r[3], mm) << where;
            EXPECT_NEAR(p.y, r[4], mm) << where;
            // The way back comes to the point (a tenth of a millimetre).
            const vertex3 q = back->apply(p);
            EXPECT_NEAR(std::remainder(q.x - g.x, 2.0 * kPi) * std::cos(g.y) * 6.4e6, 0.0, 1e-4) << where;
            EXPECT_NEAR((q.y - g.y) * 6.4e6, 0.0, 1e-4) << where;
            EXPECT_EQ(q.z, 5.0);
            ++answered[kind];
        } catch (const operation_error& e) {
            EXPECT_NE(answers, 1) << where << " refused: " << e.text();
            EXPECT_EQ(kind, 2) << where;
            EXPECT_NE(e.text().find("the point is beyond the transverse Mercator series' range"), std::string::npos)
                << e.text();
            EXPECT_NE(e.text().find("within an easting of 107"), std::string::npos) << e.text();
            EXPECT_EQ(e.where(), g);
            ++refused;
        }
    }
    EXPECT_EQ(answered[1], 7);
    EXPECT_GE(answered[2], 11);
    EXPECT_EQ(answered[3], 8);
    EXPECT_EQ(answered[4], 8);
    EXPECT_GE(refused, 2);
}

TEST(ProjectionEdges, SphereCassiniMapsTheWholeSphereAndComesBack)
{
    const cassini_soldner cass(axes(6371000.0, 6371000.0), plane_pair(20.0 * kDeg, -35.0 * kDeg),
                               plane_pair(1000.0, 2000.0), 0.9);
    const std::unique_ptr<transform> back = cass.inverse();
    for (double lat = -89.5; lat <= 89.5; lat += 7.0)
        for (double dl = -179.5; dl <= 180.0; dl += 9.5) {
            const vertex3 g = Geo(20.0 + dl, lat);
            const vertex3 q = back->apply(cass.apply(g));
            EXPECT_NEAR(std::remainder(q.x - g.x, 2.0 * kPi) * std::cos(g.y), 0.0, 1e-12) << dl << " " << lat;
            EXPECT_NEAR(q.y, g.y, 1e-12) << dl << " " << lat;
        }
    // A quarter turn away is no special point on the sphere: the equator's
    // point maps to a quarter of the great circle, a pole to its meridian.
    const vertex3 quarter = cass.apply(Geo(110.0, 0.0));
    EXPECT_NEAR(quarter.x, 1000.0 + 0.9 * 6371000.0 * kPi / 2.0, 1e-6);
    EXPECT_NEAR(quarter.y, 2000.0 + 0.9 * 6371000.0 * 35.0 * kDeg, 1e-6);
}

// The meridian arc and its inverse on the giant planets and the small
// moons, where series in e or n to a fixed order leave metres: the sums of
// the ellipsoid's own coefficients are GeodSolve's (exact) arc to 0.01 mm
// at 1e8 m, and come back to the latitude within 1e-13 rad.
TEST(MeridianDistance, MatchesGeodSolveOnEveryBodyAndComesBack)
{
    int rows = 0;
    for (const auto& r : projtest::ReadTable("geodsolve_body_meridians.txt")) {
        const meridian_distance m(axes(r[0], r[1]));
        const double phi = r[2] * kDeg;
        EXPECT_NEAR(m.arc(phi), r[3], 1e-5) << r[0] << " " << r[2];
        EXPECT_NEAR(m.latitude(r[3]), phi, 1e-13) << r[0] << " " << r[2];
        ++rows;
    }
    EXPECT_EQ(rows, 60);
    // On the sphere the arc is R phi; at 1/2 the sums still hold to 1e-15.
    const meridian_distance sphere(axes(6371000.0, 6371000.0));
    EXPECT_EQ(sphere.terms(), 0);
    EXPECT_EQ(sphere.arc(0.5), 6371000.0 * 0.5);
    const meridian_distance flat(axes(1000.0, 500.0));
    for (double phi = -1.5; phi <= 1.5; phi += 0.25)
        EXPECT_NEAR(flat.latitude(flat.arc(phi)), phi, 1e-14) << phi;
    EXPECT_NEAR(flat.arc(kPi / 2.0), flat.rectifying_radius() * kPi / 2.0, 1e-9);
}

// The ellipsoidal equidistant cylindrical closes within 1e-12 rad on Mars
// and Iapetus (IAU 2015 axes) and on Saturn at every latitude.
TEST(ProjectionEdges, EquidistantCylindricalClosesOnLargeFlattenings)
{
    for (const auto& body : {axes(3396190.0, 3376200.0), axes(745700.0, 712100.0), axes(60268000.0, 54364000.0)}) {
        const equidistant_cylindrical eqc(body, {10.0 * kDeg, 0.0}, {100.0, -200.0}, 1.0);
        const std::unique_ptr<transform> back = eqc.inverse();
        for (double lat = -90.0; lat <= 90.0; lat += 2.5) {
            const vertex3 q = back->apply(eqc.apply(Geo(-33.0, lat)));
            EXPECT_NEAR(q.y, lat * kDeg, 1e-12) << body.semi_major_axis() << " " << lat;
            EXPECT_NEAR(q.x, -33.0 * kDeg, 1e-15);
        }
    }
}

// At 1/f = 10 the Cassini-Soldner terms are PROJ's and the meridian arc is
// exact (PROJ's own arc is metres off there; the reference takes it out).
TEST(ProjectionEdges, CassiniOnAFlattenedEllipsoidWithinAMillimetre)
{
    const cassini_soldner cass(axes(6378137.0, 6378137.0 * 0.9), {0.0, 0.0}, {0.0, 0.0}, 1.0);
    const std::unique_ptr<transform> back = cass.inverse();
    int rows = 0;
    for (const auto& r : projtest::ReadTable("proj_cass_flattened.txt")) {
        const vertex3 p = cass.apply(Geo(r[0], r[1]));
        EXPECT_NEAR(p.x, r[2], mm) << r[0] << " " << r[1];
        EXPECT_NEAR(p.y, r[3], mm) << r[0] << " " << r[1];
        const vertex3 q = back->apply(p);
        EXPECT_NEAR(q.x, r[0] * kDeg, 1e-10) << r[0] << " " << r[1];
        EXPECT_NEAR(q.y, r[1] * kDeg, 1e-10) << r[0] << " " << r[1];
        ++rows;
    }
    EXPECT_EQ(rows, 7);
}

// Beyond a flattening of 1/2 the meridian sums are refused by both methods,
// the limit named in the message.
TEST(ProjectionEdges, FlatteningBeyondTheMeridianSumsIsRefusedByName)
{
    const datum_ellipsoid flat = axes(1000000.0, 400000.0);
    const std::function<std::unique_ptr<map_projection>()> makers[] = {
        [&] { return std::make_unique<equidistant_cylindrical>(flat, plane_pair(0.0, 0.0), plane_pair(0.0, 0.0), 1.0); },
        [&] { return std::make_unique<cassini_soldner>(flat, plane_pair(0.0, 0.0), plane_pair(0.0, 0.0), 1.0); }};
    for (const auto& make : makers) {
        const std::unique_ptr<map_projection> p = make();
        EXPECT_EQ(p->definition_fault(),
                  "the flattening of the ellipsoid is beyond the accuracy of the meridian distance (at most 1/2)");
        try {
            p->apply(Geo(1.0, 1.0));
            ADD_FAILURE() << p->definition_fault() << ": answered";
        } catch (const operation_error& e) {
            EXPECT_NE(e.text().find("(at most 1/2)"), std::string::npos) << e.text();
        }
    }
}

// The transverse Mercator refuses an easting beyond the image of its range
// on the way back, with the same range in the message; the sphere has none.
TEST(ProjectionEdges, TransverseMercatorRefusesEastingsBeyondTheSeriesRange)
{
    const transverse_mercator utm = transverse_mercator::utm_zone(datum_ellipsoid::grs_1980(), 37, false);
    const std::unique_ptr<transform> back = utm.inverse();
    try {
        back->apply(vertex3(500000.0 + 0.9996 * 11.2e6, 10000000.0, 0.0));
        ADD_FAILURE() << "answered";
    } catch (const operation_error& e) {
        EXPECT_EQ(e.text().rfind("the easting is beyond the transverse Mercator series' range: ", 0), 0U) << e.text();
        EXPECT_NE(e.text().find("within an easting of 107"), std::string::npos) << e.text();
    }
    // Within it the way back answers.
    EXPECT_NO_THROW(back->apply(vertex3(500000.0 + 0.9996 * 10.0e6, 10000000.0 - 3.0e6, 0.0)));
    const transverse_mercator sphere(axes(6400000.0, 6400000.0), {0.0, 0.0}, {0.0, 0.0}, 1.0);
    EXPECT_NO_THROW(sphere.apply(Geo(89.9, 0.01)));
}
