// A geocentric value this thread has just made converts back to the
// geographic value it came from, only on the same ellipsoid, and never
// where the conversion back answers by its own rules.
#include "geo2/operations/transform.h"

#include "geo2/objects/datum_ellipsoid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace Hvl::geo2;

namespace {

constexpr double trip_degree = std::numbers::pi / 180.0;

// The conversion back without the remembered value: another position is
// converted in between.
vertex3 trip_solved(const geocentric_to_geographic& back, const geographic_to_geocentric& forth, const vertex3& c)
{
    (void)forth.apply(vertex3(0.3, 0.4, 10.0));
    return back.to_geographic(c);
}

TEST(GeocentricRoundTrip, SameEllipsoidGivesThePositionBack)
{
    const geographic_to_geocentric forth(datum_ellipsoid::bessel_1841());
    const geocentric_to_geographic back(datum_ellipsoid::bessel_1841());
    for (const vertex3 g : {vertex3(10.5 * trip_degree, 52.25 * trip_degree, 123.4),
                            vertex3(-179.9 * trip_degree, -33.0 * trip_degree, -5000.0),
                            vertex3(std::numbers::pi, 0.5 * trip_degree, 0.0)}) {
        const vertex3 c = forth.apply(g);
        const vertex3 remembered = back.to_geographic(c);
        EXPECT_EQ(remembered.x, g.x);
        EXPECT_EQ(remembered.y, g.y);
        EXPECT_EQ(remembered.z, g.z);
        // The solution gives the same within the rounding of doubles.
        const vertex3 solved = trip_solved(back, forth, c);
        EXPECT_NEAR(solved.x, g.x, 1e-14);
        EXPECT_NEAR(solved.y, g.y, 1e-14);
        EXPECT_NEAR(solved.z, g.z, 1e-8);
    }
}

TEST(GeocentricRoundTrip, OtherEllipsoidOrValueIsSolved)
{
    const geographic_to_geocentric forth(datum_ellipsoid::bessel_1841());
    const geocentric_to_geographic grs(datum_ellipsoid::grs_1980());
    const geocentric_to_geographic bessel(datum_ellipsoid::bessel_1841());
    const vertex3 g(10.5 * trip_degree, 52.25 * trip_degree, 123.4);
    const vertex3 c = forth.apply(g);
    const vertex3 on_grs = grs.to_geographic(c);
    EXPECT_EQ(on_grs.y, trip_solved(grs, forth, c).y);
    EXPECT_GT(std::fabs(on_grs.z - g.z), 1.0);
    // A value one unit in the last place away is not the one remembered.
    (void)forth.apply(g);
    const vertex3 moved(std::nextafter(c.x, 0.0), c.y, c.z);
    const vertex3 solved = bessel.to_geographic(moved);
    (void)forth.apply(g);
    EXPECT_EQ(bessel.to_geographic(moved).y, solved.y);
}

TEST(GeocentricRoundTrip, ConversionsWithRulesOfTheirOwnAreSolved)
{
    const geographic_to_geocentric forth(datum_ellipsoid::wgs_84());
    const geocentric_to_geographic back(datum_ellipsoid::wgs_84());
    struct trip_case {
        const char* legend;
        vertex3 g;
    };
    const trip_case cases[] = {
        {"longitude outside the window", vertex3(1.5 * std::numbers::pi, 40.0 * trip_degree, 0.0)},
        {"latitude beyond the pole", vertex3(0.2, 100.0 * trip_degree, 0.0)},
        {"within a millimetre of the polar axis", vertex3(2.0, std::numbers::pi / 2.0 - 1e-12, 5.0)},
        {"within a millimetre of the equatorial plane", vertex3(0.7, 1e-12, 5.0)},
        {"far below the ellipsoid", vertex3(0.7, 45.0 * trip_degree, -6.0e6)},
    };
    for (const trip_case& t : cases) {
        const vertex3 c = forth.apply(t.g);
        const vertex3 direct = back.to_geographic(c);
        const vertex3 solved = trip_solved(back, forth, c);
        EXPECT_EQ(direct.x, solved.x) << t.legend;
        EXPECT_EQ(direct.y, solved.y) << t.legend;
        EXPECT_EQ(direct.z, solved.z) << t.legend;
    }
}

} // namespace

namespace {

// The conversion with the sines taken afresh for this very point.
vertex3 trip_direct(const datum_ellipsoid& shape, const vertex3& g)
{
    const double a = shape.semi_major_axis();
    const double e2 = shape.eccentricity_squared();
    const double n = a / std::sqrt(1.0 - e2 * std::sin(g.y) * std::sin(g.y));
    const double r = (n + g.z) * std::cos(g.y);
    return vertex3(r * std::cos(g.x), r * std::sin(g.x), ((1.0 - e2) * n + g.z) * std::sin(g.y));
}

} // namespace

// A point converted just after a nearby one (a grid shift away, or the next
// point of a track) takes its sines from the earlier point's: the result is
// that of fresh sines within a few units in the last place, and stays so
// along a track however many points share the earlier sines.
TEST(GeocentricRoundTrip, NearbyPointsAgreeWithFreshSines)
{
    const datum_ellipsoid shape = datum_ellipsoid::grs_1980();
    const geographic_to_geocentric forth(shape);
    const vertex3 start(10.5 * trip_degree, 52.25 * trip_degree, 123.4);
    const double steps[] = {5e-5, -5e-5, 1e-3, -1e-3, 1.0000001e-3, 1e-12, 0.0, 0.2};
    for (double dx : steps)
        for (double dy : steps) {
            (void)forth.apply(start);
            const vertex3 g(start.x + dx, start.y + dy, start.z);
            const vertex3 got = forth.apply(g);
            const vertex3 want = trip_direct(shape, g);
            EXPECT_NEAR(got.x, want.x, 1e-8) << dx << " " << dy;
            EXPECT_NEAR(got.y, want.y, 1e-8) << dx << " " << dy;
            EXPECT_NEAR(got.z, want.z, 1e-8) << dx << " " << dy;
        }
    for (int i = 0; i < 4000; ++i) {
        const vertex3 g(start.x - i * 4e-7, start.y + i * 3e-7, start.z);
        const vertex3 got = forth.apply(g);
        const vertex3 want = trip_direct(shape, g);
        ASSERT_NEAR(got.x, want.x, 1e-8) << i;
        ASSERT_NEAR(got.y, want.y, 1e-8) << i;
        ASSERT_NEAR(got.z, want.z, 1e-8) << i;
    }
}
