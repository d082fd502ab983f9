#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/operations/operation.h"
#include "geo2/projections/transverse_mercator.h"
#include "projections_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace Hvl::geo2;
using projtest::AngleDiff;
using projtest::Geo;
using projtest::kDeg;
using projtest::kPi;

namespace {
constexpr double exact_tol_m = 1e-4;    // 0.1 mm: the fourth-order series stays below 0.02 mm
constexpr double proj_tol_m = 1e-3;     // 1 mm: PROJ's own series within 4 degrees of the meridian
constexpr double note_tol_m = 0.015;    // the guidance note prints centimetres
constexpr double metres_per_radian = 6.4e6;

datum_ellipsoid airy_ellipsoid() { return datum_ellipsoid::airy_1830(); }

struct exact_case {
    const char* file;
    datum_ellipsoid ellipsoid;
    double lon0_deg;
    double lat0_deg;
    double k0;
    double fe;
    double fn;
    // Northing of the latitude of origin in the file's frame (origin on the equator).
    double y0;
};

std::vector<exact_case> exact_cases()
{
    return {
        {"tm_exact_utm31n.txt", datum_ellipsoid::wgs_84(), 3.0, 0.0, 0.9996, 500000.0, 0.0, 0.0},
        {"tm_exact_utm56s.txt", datum_ellipsoid::wgs_84(), 153.0, 0.0, 0.9996, 500000.0, 10000000.0, 0.0},
        // OSGB 1936 / British National Grid; TransverseMercatorProj -t gives
        // 5427063.814828739 for (49N, 2W).
        {"tm_exact_osgb.txt", airy_ellipsoid(), -2.0, 49.0, 0.9996012717, 400000.0, -100000.0, 5427063.814828739},
    };
}

transverse_mercator make_tm(const exact_case& c)
{
    return transverse_mercator(c.ellipsoid, {c.lon0_deg * kDeg, c.lat0_deg * kDeg}, {c.fe, c.fn}, c.k0);
}
} // namespace

TEST(TransverseMercator, ForwardAndInverseMatchTheExactMappingWithin4000km)
{
    std::size_t points = 0;
    for (const exact_case& c : exact_cases()) {
        const transverse_mercator tm = make_tm(c);
        const std::unique_ptr<transform> rev = tm.inverse();
        double worst_fwd = 0.0, worst_inv = 0.0;
        for (const auto& r : projtest::ReadTable(c.file)) {
            const vertex3 g = Geo(r[1], r[0], 12.5);
            const double e = c.fe + r[2], n = c.fn + r[3] - c.y0;
            vertex3 x, back;
            try {
                x = tm.apply(g);
                back = rev->apply(vertex3(e, n, 12.5));
            } catch (const std::exception& error) {
                ADD_FAILURE() << c.file << " " << r[0] << " " << r[1] << ": " << error.what();
                continue;
            }
            worst_fwd = std::max(worst_fwd, std::hypot(x.x - e, x.y - n));
            EXPECT_EQ(x.z, 12.5);
            const double dn = (back.y - g.y) * metres_per_radian;
            const double de = AngleDiff(back.x, g.x) * metres_per_radian * std::cos(g.y);
            worst_inv = std::max(worst_inv, std::hypot(dn, de));
            ++points;
        }
        EXPECT_LT(worst_fwd, exact_tol_m) << c.file;
        EXPECT_LT(worst_inv, exact_tol_m) << c.file;
    }
    EXPECT_GE(points, 10000u);
}

// The economical evaluation (Clenshaw, tau', Newton) against the
// transcription term by term: they agree to nanometres except near the
// poles, where the term-by-term asin form loses digits.
TEST(TransverseMercator, EconomicalEvaluationAgreesWithTheTermByTermSteps)
{
    constexpr double agree_tol_m = 1e-6; // 1 micrometre
    for (const exact_case& c : exact_cases()) {
        const transverse_mercator tm = make_tm(c);
        double worst_fwd = 0.0, worst_inv = 0.0;
        for (const auto& r : projtest::ReadTable(c.file)) {
            const vertex3 g = Geo(r[1], r[0]);
            const plane_pair a = tm.forward_unscaled(g), b = tm.forward_by_terms(g);
            worst_fwd = std::max(worst_fwd, std::hypot(a.x - b.x, a.y - b.y));
            const vertex3 p = tm.inverse_unscaled(a, 0.0), q = tm.inverse_by_terms(a, 0.0);
            const double dn = (p.y - q.y) * metres_per_radian;
            const double de = AngleDiff(p.x, q.x) * metres_per_radian * std::cos(p.y);
            worst_inv = std::max(worst_inv, std::hypot(dn, de));
        }
        EXPECT_LT(worst_fwd, agree_tol_m) << c.file;
        EXPECT_LT(worst_inv, agree_tol_m) << c.file;
    }
}

// Redfearn's series is exact near the meridian and drifts away from it, so
// the tolerance grows with the distance x from the central meridian (bands
// measured on the data, given a factor of about 3 of headroom).
TEST(TransverseMercator, ConvergenceAndPointScaleFollowTheExactMappingByDistance)
{
    struct band {
        double up_to_m;
        double gamma_tol_rad;
        double k_tol;
    };
    // Measured worst (all latitudes to 89.99 degrees): 2e-8 rad and 1.1e-7
    // within 100 km, 2.5e-5 and 9e-5 within 500 km, 5.7e-4 and 9.4e-4 within
    // 1,500 km, 9e-3 and 0.033 within 4,000 km (the series diverges there).
    const band bands[] = {{100e3, 6e-8, 3e-7}, {500e3, 8e-5, 3e-4}, {1500e3, 2e-3, 3e-3}, {4000e3, 3e-2, 0.1}};
    for (const exact_case& c : exact_cases()) {
        const transverse_mercator tm = make_tm(c);
        const std::unique_ptr<transform> rev = tm.inverse();
        const auto* reverse = dynamic_cast<const map_projection*>(rev.get());
        ASSERT_NE(reverse, nullptr);
        for (const auto& r : projtest::ReadTable(c.file)) {
            // Within 1 km of the pole the longitude is ill-defined.
            if (std::fabs(r[0]) > 89.99)
                continue;
            const vertex3 g = Geo(r[1], r[0]);
            const double x = std::fabs(r[2]);
            const band* b = &bands[0];
            while (x > b->up_to_m)
                ++b;
            const double gamma = tm.convergence(g);
            EXPECT_NEAR(gamma, r[4] * kDeg, b->gamma_tol_rad) << c.file << " " << r[0] << " " << r[1];
            const scale_pair k = tm.point_scale_factor(g);
            EXPECT_NEAR(k.first, r[5], b->k_tol) << c.file << " " << r[0] << " " << r[1];
            EXPECT_EQ(k.first, k.second);
            EXPECT_EQ(reverse->convergence(g), gamma);
        }
    }
}

TEST(TransverseMercator, MatchesProjTmercWithinFourDegreesOfTheMeridian)
{
    const transverse_mercator tm(datum_ellipsoid::wgs_84(), {3.0 * kDeg, 0.0}, {500000.0, 0.0}, 0.9996);
    const auto rows = projtest::ReadTable("proj_tmerc_utm31.txt");
    ASSERT_EQ(rows.size(), 400u);
    for (const auto& r : rows) {
        const vertex3 x = tm.apply(Geo(r[0], r[1]));
        EXPECT_NEAR(x.x, r[2], proj_tol_m);
        EXPECT_NEAR(x.y, r[3], proj_tol_m);
    }
}

TEST(TransverseMercator, UtmZonesBuiltAsTheCoordinateManagerDoesMatchProjUtm)
{
    const auto rows = projtest::ReadTable("proj_utm_zones.txt");
    ASSERT_EQ(rows.size(), 100u);
    for (const auto& r : rows) {
        const int zone = static_cast<int>(r[0]);
        const bool north = r[1] != 0.0;
        const transverse_mercator tm = transverse_mercator::utm_zone(datum_ellipsoid::wgs_84(), zone, north);
        EXPECT_TRUE(tm.is_utm());
        EXPECT_EQ(tm.variant(), 4);
        EXPECT_EQ(tm.northern(), north);
        const vertex3 x = tm.apply(Geo(r[2], r[3]));
        EXPECT_NEAR(x.x, r[4], proj_tol_m) << zone;
        EXPECT_NEAR(x.y, r[5], proj_tol_m) << zone;
    }
}

// EPSG Guidance Note 7-2, worked example of method 9807: OSGB 1936 /
// British National Grid, 50 30 00 N, 00 30 00 E -> E 577274.99, N 69740.50.
TEST(TransverseMercator, GuidanceNoteBritishNationalGrid)
{
    const transverse_mercator tm(airy_ellipsoid(), {-2.0 * kDeg, 49.0 * kDeg}, {400000.0, -100000.0}, 0.9996012717);
    const vertex3 x = tm.apply(Geo(0.5, 50.5));
    EXPECT_NEAR(x.x, 577274.99, note_tol_m);
    EXPECT_NEAR(x.y, 69740.50, note_tol_m);
    const vertex3 g = tm.inverse()->apply(vertex3(577274.99, 69740.50, 0.0));
    EXPECT_NEAR(g.x, 0.5 * kDeg, note_tol_m / metres_per_radian);
    EXPECT_NEAR(g.y, 50.5 * kDeg, note_tol_m / metres_per_radian);
    EXPECT_EQ(tm.method_code(), 9807);
    EXPECT_FALSE(tm.is_utm());
}

TEST(TransverseMercator, UtmRecognitionEdgeCases)
{
    struct utm_case {
        const char* legend;
        double lon0_deg;
        double k0;
        double fe;
        double fn;
        bool north;
        bool south;
    };
    const utm_case cases[] = {
        {"zone 31 north", 3.0, 0.9996, 500000.0, 0.0, true, false},
        {"zone 31 south", 3.0, 0.9996, 500000.0, 10000000.0, false, true},
        {"k0 within 1.57e-11", 3.0, 0.99960000001, 500000.0, 0.0, true, false},
        {"FE 0.3 mm off", 3.0, 0.9996, 500000.0003, 0.0, false, false},
        {"4 degrees is no zone meridian", 4.0, 0.9996, 500000.0, 0.0, false, false},
        {"363 degrees is out of range", 363.0, 0.9996, 500000.0, 0.0, false, false},
        {"-177 degrees is zone 1", -177.0, 0.9996, 500000.0, 0.0, true, false},
        {"other northing", 3.0, 0.9996, 500000.0, 5000.0, false, false},
    };
    for (const utm_case& c : cases) {
        const transverse_mercator tm(datum_ellipsoid::wgs_84(), {c.lon0_deg * kDeg, 0.0}, {c.fe, c.fn}, c.k0);
        EXPECT_EQ(tm.is_utm_north(), c.north) << c.legend;
        EXPECT_EQ(tm.is_utm_south(), c.south) << c.legend;
        EXPECT_EQ(tm.is_utm(), c.north || c.south) << c.legend;
        EXPECT_EQ(tm.variant(), (c.north || c.south) ? 4 : 0) << c.legend;
        if (c.south) {
            EXPECT_FALSE(tm.northern()) << c.legend;
        }
        EXPECT_EQ(tm.method_code(), 9807) << c.legend;
        // Exactly ids 7 to 11 are marked.
        for (int id = 6; id < pp_count; ++id) {
            if (id < 19 || id > 24) {
                EXPECT_EQ(tm.is_parameter_set(static_cast<projection_parameter_id_t>(id)), id >= 7 && id <= 11)
                    << c.legend << " id " << id;
            }
        }
    }
    EXPECT_EQ(transverse_mercator::utm_parameter_default(pp_longitude_of_origin, true), 3.0);
    EXPECT_EQ(transverse_mercator::utm_parameter_default(pp_false_easting, true), 500000.0);
    EXPECT_EQ(transverse_mercator::utm_parameter_default(pp_false_northing, true), 0.0);
    EXPECT_EQ(transverse_mercator::utm_parameter_default(pp_false_northing, false), 10000000.0);
    EXPECT_EQ(transverse_mercator::utm_parameter_default(pp_scale_factor, false), 0.9996);
    EXPECT_EQ(transverse_mercator::utm_parameter_default(pp_latitude_of_origin, true), 0.0);
    EXPECT_EQ(transverse_mercator::utm_parameter_default(pp_azimuth, true), 0.0);
}

TEST(TransverseMercator, TwinsCodesTagsAndZonedVariant)
{
    transverse_mercator tm = transverse_mercator::utm_zone(datum_ellipsoid::wgs_84(), 31, true);
    const std::unique_ptr<transform> rev = tm.inverse();
    EXPECT_EQ(rev->method_code(), -9807);
    EXPECT_EQ(rev->source_kind(), kind::projected_metres);
    EXPECT_EQ(tm.tag(), make_tag("futm"));
    EXPECT_EQ(rev->tag(), make_tag("rutm"));
    EXPECT_EQ(rev->method_name(), "Transverse Mercator");
    const std::unique_ptr<transform> again = rev->inverse();
    EXPECT_EQ(again->tag(), make_tag("futm"));
    EXPECT_TRUE(*dynamic_cast<const projection_item*>(again.get()) == tm);
    EXPECT_EQ(rev->clone()->tag(), make_tag("rutm"));
    tm.set_variant(5, false);
    EXPECT_EQ(tm.method_code(), 9824);
}

TEST(TransverseMercator, CentralMeridianOriginAndSigns)
{
    const transverse_mercator tm(datum_ellipsoid::wgs_84(), {3.0 * kDeg, 0.0}, {500000.0, 0.0}, 0.9996);
    const vertex3 on = tm.apply(Geo(3.0, 40.0));
    EXPECT_EQ(on.x, 500000.0);
    EXPECT_NEAR(on.y, 0.9996 * 4429529.030, 1e-3); // meridian arc, GeodSolve 0 3 40 3
    EXPECT_EQ(tm.convergence(Geo(3.0, 40.0)), 0.0);
    EXPECT_GT(tm.convergence(Geo(5.0, 40.0)), 0.0);
    EXPECT_LT(tm.convergence(Geo(1.0, 40.0)), 0.0);
    EXPECT_LT(tm.convergence(Geo(5.0, -40.0)), 0.0);
    EXPECT_GT(tm.convergence(Geo(1.0, -40.0)), 0.0);
}

TEST(TransverseMercator, LongitudesNearAQuarterTurnThrowOrFold)
{
    const transverse_mercator tm(datum_ellipsoid::wgs_84(), {0.0, 0.0}, {0.0, 0.0}, 1.0);
    for (double d : {-5e-9, 0.0, 5e-9}) {
        const vertex3 v(kPi / 2.0 + d, 0.3, 0.0);
        try {
            tm.apply(v);
            ADD_FAILURE() << "no throw at offset " << d;
        } catch (const undefined_result& e) {
            EXPECT_EQ(e.where(), v);
            EXPECT_STREQ(e.what(), "geo2::error: result not defined");
        }
        EXPECT_THROW(tm.apply(vertex3(-kPi / 2.0 + d, 0.3, 0.0)), undefined_result);
    }
    // Folded: projected with pi - dl and the northing mirrored about
    // xi = pi/2, and unfolded by the inverse.
    const double dl = kPi / 2.0 + 0.3;
    const vertex3 folded = tm.apply(vertex3(dl, 0.3, 0.0));
    const vertex3 mirror = tm.apply(vertex3(kPi - dl, 0.3, 0.0));
    EXPECT_NEAR(folded.x, mirror.x, 1e-6);
    EXPECT_NEAR(folded.y, kPi * tm.rectifying_radius() - mirror.y, 1e-6);
    // 9,800 km from the meridian the sixth order comes back within 1e-10 rad.
    const vertex3 back = tm.inverse()->apply(folded);
    EXPECT_NEAR(back.x, dl, 1e-10);
    EXPECT_NEAR(back.y, 0.3, 1e-10);
    // Just beyond the guard xi lies within 2e-5 of pi/2 and is not mirrored
    // (at 34 degrees of latitude: nearer the equator a quarter turn away
    // lies beyond the series' range).
    const vertex3 edge = tm.apply(vertex3(kPi / 2.0 + 2e-8, 0.6, 0.0));
    const vertex3 edge_mirror = tm.apply(vertex3(kPi / 2.0 - 2e-8, 0.6, 0.0));
    EXPECT_NEAR(edge.x, edge_mirror.x, 1e-6);
    EXPECT_NEAR(edge.y, edge_mirror.y, 1e-6);
}

TEST(TransverseMercator, BadInputGivesThePartsErrorsNeverACrashOrAHang)
{
    const transverse_mercator tm(datum_ellipsoid::wgs_84(), {0.0, 0.0}, {0.0, 0.0}, 1.0);
    const std::unique_ptr<transform> rev = tm.inverse();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Not a number reaches atanh: its domain error.
    EXPECT_THROW(tm.apply(vertex3(nan, 0.5, 0.0)), std::domain_error);
    EXPECT_THROW(tm.apply(vertex3(0.1, nan, 0.0)), std::domain_error);
    EXPECT_THROW(tm.apply(vertex3(0.1, inf, 0.0)), std::domain_error);
    EXPECT_THROW(rev->apply(vertex3(nan, 1000.0, 0.0)), std::domain_error);
    // The equator a hair more than 1e-8 inside a quarter turn: sin rounds
    // to 1 and atanh raises its overflow error.
    EXPECT_THROW(tm.apply(vertex3(kPi / 2.0 - 1.04e-8, 0.0, 0.0)), std::overflow_error);
    // Latitudes beyond +-pi/2 give the formulas' finite values.
    for (double lat : {1.7, -1.7, 3.0}) {
        const vertex3 x = tm.apply(vertex3(0.2, lat, 0.0));
        EXPECT_TRUE(std::isfinite(x.x) && std::isfinite(x.y)) << lat;
    }
    // An easting far outside the series' range is refused, never iterated.
    EXPECT_THROW(rev->apply(vertex3(4.0e7, 1.0e7, 0.0)), undefined_result);
}

// South-orientated: the guidance note's example of method 9808
// (Hartebeesthoek94 / Lo29): 25 43 55.302 S, 28 16 57.479 E -> W 71984.49,
// S 2847342.74; and PROJ's +axis=wsu with FE = FN = 0.
TEST(TransverseMercatorSouth, GuidanceNoteAndProjLo29)
{
    const transverse_mercator_south lo29(datum_ellipsoid::wgs_84(), {29.0 * kDeg, 0.0}, {0.0, 0.0}, 1.0);
    EXPECT_EQ(lo29.axis_orientation(), 2);
    const double lat = -(25.0 + 43.0 / 60.0 + 55.302 / 3600.0), lon = 28.0 + 16.0 / 60.0 + 57.479 / 3600.0;
    const vertex3 x = lo29.apply(Geo(lon, lat));
    EXPECT_NEAR(x.x, 71984.49, note_tol_m);
    EXPECT_NEAR(x.y, 2847342.74, note_tol_m);
    const std::unique_ptr<transform> rev = lo29.inverse();
    for (const auto& r : projtest::ReadTable("proj_tmerc_lo29.txt")) {
        const vertex3 w = lo29.apply(Geo(r[0], r[1], 3.0));
        EXPECT_NEAR(w.x, r[2], proj_tol_m);
        EXPECT_NEAR(w.y, r[3], proj_tol_m);
        const vertex3 g = rev->apply(vertex3(r[2], r[3], 3.0));
        EXPECT_NEAR(g.x, r[0] * kDeg, proj_tol_m / metres_per_radian);
        EXPECT_NEAR(g.y, r[1] * kDeg, proj_tol_m / metres_per_radian);
        EXPECT_EQ(g.z, 3.0);
    }
    EXPECT_EQ(lo29.method_code(), 9808);
    EXPECT_EQ(rev->method_code(), -9808);
    EXPECT_EQ(lo29.tag(), make_tag("ftms"));
    EXPECT_EQ(rev->tag(), make_tag("rtms"));
    // Both twins carry the name the reader recognises.
    EXPECT_EQ(lo29.method_name(), "Transverse Mercator South Orientated");
    EXPECT_EQ(rev->method_name(), "Transverse Mercator South Orientated");
}

// The false origin was negated again on every update_derived, so an assigned
// copy mapped to the wrong side of the grid.
TEST(TransverseMercatorSouth, FalseOriginStaysNegatedThroughCopiesAndChanges)
{
    const datum_ellipsoid wgs = datum_ellipsoid::wgs_84();
    const double fe = 50000.0, fn = 3000000.0;
    const transverse_mercator_south south(wgs, {29.0 * kDeg, 0.0}, {fe, fn}, 0.9999);
    const transverse_mercator plain(wgs, {29.0 * kDeg, 0.0}, {0.0, 0.0}, 0.9999);
    EXPECT_EQ(south.false_origin().x, -fe);
    EXPECT_EQ(south.false_origin().y, -fn);
    EXPECT_FALSE(south.is_utm());
    const vertex3 g = Geo(30.0, -26.0);
    const vertex3 p = plain.apply(g);
    const vertex3 expected(fe - p.x, fn - p.y, 0.0);
    auto check = [&](const transform& t, const char* legend) {
        const vertex3 x = t.apply(g);
        EXPECT_NEAR(x.x, expected.x, 1e-9) << legend;
        EXPECT_NEAR(x.y, expected.y, 1e-9) << legend;
        EXPECT_LT(x.x, fe) << legend; // east of the meridian: west-positive axis
    };
    check(south, "original");
    transverse_mercator_south assigned;
    assigned = south;
    check(assigned, "assigned copy");
    check(*south.clone(), "clone");
    transverse_mercator_south changed = south;
    changed.set_origin(changed.origin(), true);
    changed.set_ellipsoid(wgs, true);
    check(changed, "notified change of another parameter");
    EXPECT_EQ(changed.false_origin().x, -fe);
    // The round trip through the reverse twin and its inverse.
    check(*south.inverse()->inverse(), "inverse of the inverse");
    const vertex3 back = south.inverse()->apply(south.apply(g));
    EXPECT_NEAR(back.x, g.x, 1e-12);
    EXPECT_NEAR(back.y, g.y, 1e-12);
    // Orientation 1 computes as plain Transverse Mercator with the given
    // false origin; back to 2 restores the south-orientated grid.
    changed.set_axis_orientation(1, true);
    EXPECT_EQ(changed.false_origin().x, fe);
    const vertex3 east_north = changed.apply(g);
    EXPECT_NEAR(east_north.x, fe + p.x, 1e-9);
    EXPECT_NEAR(east_north.y, fn + p.y, 1e-9);
    changed.set_axis_orientation(3, true);
    EXPECT_EQ(changed.false_origin().x, fe);
    changed.set_axis_orientation(2, true);
    check(changed, "orientation 1, 3 and back to 2");
}

TEST(TransverseMercatorSouth, ConstructorWithTwoNumbersComputesAsPlainTransverseMercator)
{
    const datum_ellipsoid wgs = datum_ellipsoid::wgs_84();
    const transverse_mercator_south numbers(wgs, {29.0 * kDeg, 0.0}, 1000.0, 2000.0, 1.0);
    const transverse_mercator plain(wgs, {29.0 * kDeg, 0.0}, {1000.0, 2000.0}, 1.0);
    EXPECT_EQ(numbers.axis_orientation(), 1);
    const vertex3 g = Geo(30.0, -26.0);
    EXPECT_EQ(numbers.apply(g), plain.apply(g));
    // The copy from a family member with orientation 0 becomes orientation 2
    // and negates nothing.
    const transverse_mercator_south from_base(static_cast<const transverse_mercator_base&>(plain));
    EXPECT_EQ(from_base.axis_orientation(), 2);
    EXPECT_EQ(from_base.false_origin().x, 1000.0);
}
