/*
 * Checks the ellipsoid's derived constants, radii and conversions against exact values, closed
 * formulas and a reference file made with GeographicLib. The shape is fixed by the semi-major axis
 * and the inverse flattening; other ways of building one are converted to that pair, so a minor
 * axis passed in comes back recomputed and may differ in its last digits. An inverse flattening of
 * zero stands for a sphere, and the sphere tests cover the places where general formulas would
 * divide by zero. Angles go to the library in radians, while the reference file holds degrees.
 */
#include "geo2/objects/ellipsoid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>

using Hvl::geo2::ellipsoid;

namespace {

constexpr double pi = std::numbers::pi;

// Stricter than ==, since 0.0 and -0.0 differ in their bits. It catches a formula rearranged so
// that only the last digit moves.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

TEST(Ellipsoid, Wgs84ConstantsToTheLastBit)
{
    const ellipsoid e(6378137.0, 298.257223563); // EPSG:7030
    EXPECT_TRUE(same_bits(e.semi_minor_axis(), 6356752.314245179)) << e.semi_minor_axis();
    EXPECT_TRUE(same_bits(e.eccentricity_squared(), 0.006694379990141316)) << e.eccentricity_squared();
    EXPECT_TRUE(same_bits(e.second_eccentricity_squared(), 0.006739496742276434));
    EXPECT_TRUE(same_bits(e.eccentricity(), 0.08181919084262149));
    EXPECT_TRUE(same_bits(e.flattening(), 1.0 / 298.257223563));
}

TEST(Ellipsoid, FromSemiAxesRecomputesTheMinorAxis)
{
    const ellipsoid clarke = ellipsoid::from_semi_axes(6378206.4, 6356583.8); // EPSG:7008
    // The inverse flattening is a / (a - b) = 6378206.4 / 21622.6, about 294.9787. The minor axis
    // is then derived from it, which is why the next check needs a small tolerance.
    EXPECT_TRUE(same_bits(clarke.inverse_flattening(), 294.9786982139006)) << clarke.inverse_flattening();
    EXPECT_NEAR(clarke.semi_minor_axis(), 6356583.8, 1e-8);
    EXPECT_TRUE(ellipsoid::from_semi_axes(6371000.0, 6371000.0).is_sphere());

    // Since b = a * sqrt(1 - e2), this squared eccentricity must lead back to the WGS 84 minor
    // axis. The detour through the flattening costs some digits, so the bound is wider than above.
    const ellipsoid by_e2 = ellipsoid::from_eccentricity_squared(6378137.0, 0.006694379990141316);
    EXPECT_NEAR(by_e2.semi_minor_axis(), 6356752.314245179, 1e-6); // 1 um
    EXPECT_TRUE(ellipsoid::from_eccentricity_squared(6371000.0, 0.0).is_sphere());
}

TEST(Ellipsoid, SpheresFromNonPositiveInverseFlattening)
{
    // NaN is listed because every ordered comparison with it is false: a test for "less than or
    // equal to zero" would let it through, and it would spread into each derived constant.
    for (double inverse_flattening : {0.0, -5.0, std::nan("")}) {
        SCOPED_TRACE(inverse_flattening);
        const ellipsoid s(6371000.0, inverse_flattening);
        EXPECT_EQ(s.semi_minor_axis(), 6371000.0);
        EXPECT_EQ(s.flattening(), 0.0);
        EXPECT_EQ(s.eccentricity(), 0.0);
        EXPECT_EQ(s.second_eccentricity(), 0.0);
        EXPECT_EQ(s.eccentricity_squared(), 0.0);
        EXPECT_EQ(s.second_eccentricity_squared(), 0.0);
        // The stored value is reset to zero, so the -5 or NaN passed in is not handed back to
        // callers.
        EXPECT_EQ(s.inverse_flattening(), 0.0);
    }
    const ellipsoid s(6371000.0, 0.0);
    for (double lat : {0.0, 0.7, -1.2, pi / 2}) {
        SCOPED_TRACE(lat);
        EXPECT_DOUBLE_EQ(s.meridian_radius_at(lat), 6371000.0);
        EXPECT_DOUBLE_EQ(s.prime_vertical_radius_at(lat), 6371000.0);
        EXPECT_DOUBLE_EQ(s.gaussian_radius(lat), 6371000.0);
        // On a sphere the meridian and prime vertical radii are equal, so the azimuth, here 0.4
        // rad, must have no effect.
        EXPECT_DOUBLE_EQ(s.radius_in_azimuth(lat, 0.4), 6371000.0);
        EXPECT_DOUBLE_EQ(s.geocentric_radius(lat), 6371000.0);
        EXPECT_EQ(s.n_over_m(lat), 1.0);
        // This factor takes the sine of the latitude and the next one the cosine, not the angle.
        // With zero eccentricity both reduce to the square root of 1, so exact equality holds.
        EXPECT_EQ(s.w_factor(std::sin(lat)), 1.0);
        EXPECT_EQ(s.v_factor(std::cos(lat)), 1.0);
    }
    EXPECT_DOUBLE_EQ(s.quarter_meridian(), 6371000.0 * pi / 2);
    EXPECT_EQ(s.authalic_radius(), 6371000.0); // the closed form is 0/0 here
    EXPECT_DOUBLE_EQ(s.volumetric_radius(), 6371000.0);
    EXPECT_NEAR(s.rectifying_radius(), 6371000.0, 1e-6); // the exponent 2/3 is rounded
}

TEST(Ellipsoid, StaticConversions)
{
    EXPECT_EQ(ellipsoid::inverse_flattening_of(6371000.0, 6371000.0), 0.0);
    EXPECT_EQ(ellipsoid::flattening_of(6371000.0, 6371000.0), 0.0);
    EXPECT_EQ(ellipsoid::eccentricity_of(0.0, false), 0.0);
    EXPECT_EQ(ellipsoid::second_eccentricity_of(0.0, true), 0.0);
    EXPECT_EQ(ellipsoid::semi_minor_axis_of(6371000.0, 0.0), 6371000.0);
    EXPECT_NEAR(ellipsoid::semi_minor_axis_of(6378137.0, 298.257223563), 6356752.314245179, 1e-8);
    EXPECT_NEAR(ellipsoid::inverse_flattening_of(6378206.4, 6356583.8), 294.9786982139006, 1e-9);
    // The flag asks for the squared value: with true the result is 0.00669438, with false its root
    // 0.08181919. Passing the wrong flag still gives a plausible number.
    EXPECT_NEAR(ellipsoid::eccentricity_of(298.257223563, true), 0.006694379990141316, 1e-17);
    EXPECT_NEAR(ellipsoid::second_eccentricity_of(298.257223563, true), 0.006739496742276434, 1e-17);
    EXPECT_NEAR(ellipsoid::eccentricity_of(298.257223563, false), 0.08181919084262149, 1e-16);
}

TEST(Ellipsoid, EqualityIsStrictAtOneTenthOfAMillimetre)
{
    const ellipsoid a = ellipsoid::from_semi_axes(1000.0, 990.0);
    // b is recomputed from 1/f, so build the others with the same b.
    auto with_a = [&a](double major) { return ellipsoid::from_semi_axes(major, a.semi_minor_axis()); };
    // The major axes differ by 0.00009 m, just inside the limit of 0.0001 m; the next pair differs
    // by 0.0002 m and falls outside.
    EXPECT_TRUE(a == with_a(1000.00009));
    EXPECT_FALSE(a == with_a(1000.0002));
    EXPECT_TRUE(a != with_a(1000.0002));
    EXPECT_TRUE(a.axes_within(with_a(1000.0002), 0.001));
    // The comparison is strictly "less than", so with a tolerance of zero an ellipsoid does not
    // even match itself.
    EXPECT_FALSE(a.axes_within(a, 0.0));
    // Exactly 0.0001 m apart is not equal (from zero the difference is exact).
    EXPECT_FALSE(ellipsoid(0.0, 0.0) == ellipsoid(0.0001, 0.0));
    EXPECT_TRUE(ellipsoid(0.0, 0.0) == ellipsoid(0.0000999, 0.0));
}

TEST(Ellipsoid, HeightScaleFactor)
{
    const ellipsoid e(6378137.0, 298.257223563);
    EXPECT_EQ(e.height_scale_factor(0.9, 0.0), 1.0);
    const double r = e.gaussian_radius(0.9);
    // The factor reduces a length at height h to the ellipsoid. With a Gaussian radius near
    // 6382971 m and h = 100 m it is about 0.9999843.
    EXPECT_DOUBLE_EQ(e.height_scale_factor(0.9, 100.0), r / (r + 100.0));
    EXPECT_NEAR(e.parallel_radius(0.9), e.parallel_radius_from_sin(std::sin(0.9)), 1e-8);
    EXPECT_NEAR(e.gaussian_radius(0.9), std::sqrt(e.meridian_radius_at(0.9) * e.prime_vertical_radius_at(0.9)), 1e-8);
    EXPECT_NEAR(e.n_over_m(0.9), e.prime_vertical_radius_at(0.9) / e.meridian_radius_at(0.9), 1e-15);
    EXPECT_DOUBLE_EQ(e.mean_of_axes(), (e.semi_major_axis() + e.semi_minor_axis()) / 2);
    // The major axis counts twice because two of the three axes are equatorial. For WGS 84 this
    // gives about 6371008.77 m, against 6367444.66 m for the plain mean above.
    EXPECT_DOUBLE_EQ(e.mean_radius(), (2 * e.semi_major_axis() + e.semi_minor_axis()) / 3);
    // The geocentric radius runs from a at the equator to b at the pole.
    EXPECT_DOUBLE_EQ(e.geocentric_radius(0.0), e.semi_major_axis());
    // A tolerance is needed here because the cosine of the rounded pi / 2 is not exactly zero.
    EXPECT_NEAR(e.geocentric_radius(pi / 2), e.semi_minor_axis(), 1e-8);
}

namespace {

struct reference_shape {
    double a = 0;
    double inverse_flattening = 0;
    double quarter_meridian = 0;
    double authalic = 0;
    double rectifying = 0;
};

// One reference direction at one latitude. Both angles are in degrees as read and are converted
// only where they are used; the three radii are in metres.
struct reference_radii {
    std::string name;
    double lat, azimuth, meridional, transverse, normal;
};

// Made by tests/data/make_ellipsoid_reference.cpp with GeographicLib.
void read_reference(std::map<std::string, reference_shape>& shapes, std::vector<reference_radii>& radii)
{
    std::ifstream in(HVL_TEST_DATA_DIR "/ellipsoid_reference.txt");
    // A fatal assertion leaves only this function, so the caller carries on with empty containers
    // and has to check their sizes itself.
    ASSERT_TRUE(in) << "ellipsoid_reference.txt missing";
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind, name;
        fields >> kind >> name;
        // The first word selects the layout of the rest of the line, and lines of another kind are
        // skipped. Names are read up to the next blank, so they cannot contain spaces.
        if (kind == "whole") {
            reference_shape s;
            fields >> s.a >> s.inverse_flattening >> s.quarter_meridian >> s.authalic >> s.rectifying;
            shapes[name] = s;
        } else if (kind == "radii") {
            // The fields start at zero, so a line cut short leaves a zero radius that fails the
            // comparison instead of an arbitrary number.
            reference_radii r{name, 0, 0, 0, 0, 0};
            fields >> r.lat >> r.azimuth >> r.meridional >> r.transverse >> r.normal;
            radii.push_back(r);
        }
    }
}

} // namespace

TEST(Ellipsoid, RadiiAgreeWithGeographicLib)
{
    std::map<std::string, reference_shape> shapes;
    std::vector<reference_radii> radii;
    read_reference(shapes, radii);
    // Without these two size checks an empty or truncated file would leave the loops below with
    // nothing to do, and the test would pass.
    ASSERT_EQ(shapes.size(), 3U);
    ASSERT_GE(radii.size(), 100U);

    constexpr double radius_tol_m = 1e-6;     // 1 um: closed forms, rounding only
    constexpr double quarter_tol_m = 1e-4;    // 0.1 mm: the series stops at e^8
    constexpr double authalic_tol_m = 1e-3;   // 1 mm
    constexpr double rectifying_tol_m = 1e-4; // 0.1 mm: the mean of a^1.5 and b^1.5 approximates it
    for (const auto& [name, s] : shapes) {
        SCOPED_TRACE(name);
        const ellipsoid e(s.a, s.inverse_flattening);
        EXPECT_NEAR(e.quarter_meridian(), s.quarter_meridian, quarter_tol_m);
        EXPECT_NEAR(e.authalic_radius(), s.authalic, authalic_tol_m);
        EXPECT_NEAR(e.rectifying_radius(), s.rectifying, rectifying_tol_m);
    }
    for (const reference_radii& r : radii) {
        SCOPED_TRACE(r.name + " lat " + std::to_string(r.lat) + " azimuth " + std::to_string(r.azimuth));
        // An unknown name makes the map insert a shape of zeros, which shows up as failed radii
        // rather than a crash.
        const reference_shape& s = shapes[r.name];
        const ellipsoid e(s.a, s.inverse_flattening);
        const double lat = r.lat * pi / 180;
        EXPECT_NEAR(e.meridian_radius_at(lat), r.meridional, radius_tol_m);
        // The variant taking the sine must agree with the one taking the latitude, since callers
        // that already hold the sine use it directly.
        EXPECT_NEAR(e.meridian_radius(std::sin(lat)), r.meridional, radius_tol_m);
        EXPECT_NEAR(e.prime_vertical_radius_at(lat), r.transverse, radius_tol_m);
        EXPECT_NEAR(e.prime_vertical_radius(std::sin(lat)), r.transverse, radius_tol_m);
        EXPECT_NEAR(e.radius_in_azimuth(lat, r.azimuth * pi / 180), r.normal, radius_tol_m);
    }
    // The figures quoted for WGS 84.
    const ellipsoid wgs84(6378137.0, 298.257223563);
    EXPECT_NEAR(wgs84.quarter_meridian(), 10001965.7293, quarter_tol_m);
    EXPECT_NEAR(wgs84.authalic_radius(), 6371007.1809, authalic_tol_m);
}
