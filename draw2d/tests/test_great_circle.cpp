/*
 * Checks intersect_great_circles, which takes two points (x the longitude, y the latitude, in
 * radians) with a course from each. Worked cases come first, then inputs that must raise geo_error
 * with an exact text, then a table of reference results. The table test also accepts a longitude
 * that is a full turn away.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>

#include "draw2d/great_circle.h"
#include "geo2/objects/geo_error.h"

using Hvl::vertex;
using Hvl::cad::draw2d::intersect_great_circles;

namespace
{

constexpr double gc_pi = std::numbers::pi;

void expect_intersection_message(const vertex<double>& p1, double c1, const vertex<double>& p2, double c2,
                                 const std::string& message)
{
    // ADD_FAILURE is reached only when the call returns. Only geo_error is caught, so an exception
    // of another type leaves the helper and fails the test through gtest.
    try {
        intersect_great_circles(p1, c1, p2, c2);
        ADD_FAILURE() << "no exception, expected " << message;
    } catch (const Hvl::geo2::geo_error& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

TEST(GreatCircle, IdenticalPointsGiveThePoint)
{
    const vertex<double> p(0.3, -0.2);
    EXPECT_EQ(intersect_great_circles(p, 1.0, p, 2.0), p);
}

TEST(GreatCircle, KnownIntersections)
{
    struct gc_case {
        vertex<double> p1;
        double c1;
        vertex<double> p2;
        double c2;
        vertex<double> want;
    };
    // Courses run clockwise from north, so pi / 2 is east and 3 * pi / 2 west. In the first row
    // the equator meets the meridian of p2 at longitude pi / 2, latitude 0.
    const gc_case cases[] = {
        {{0, 0}, gc_pi / 2, {gc_pi / 2, -gc_pi / 4}, 0, {gc_pi / 2, 0}},
        {{1, 0}, 3 * gc_pi / 2, {0, -0.5}, 0, {0, 0}},   // p2 west of p1
        {{3.0, 0}, gc_pi / 2, {3.3, -0.3}, 0, {3.3, 0}}, // longitude left above pi
    };
    for (const auto& c : cases) {
        const vertex<double> got = intersect_great_circles(c.p1, c.c1, c.p2, c.c2);
        EXPECT_NEAR(got.x, c.want.x, 1e-12);
        EXPECT_NEAR(got.y, c.want.y, 1e-12);
    }
}

TEST(GreatCircle, Errors)
{
    // Meridian courses towards different poles.
    expect_intersection_message({0, 0}, 0, {1, 0}, gc_pi,
                                {"intersect_great_circles: ambiguous intersection point"});
    // Along the equator towards each other, one circle.
    expect_intersection_message({0, 0}, gc_pi / 2, {1, 0}, 2 * gc_pi - gc_pi / 2,
                                {"intersect_great_circles: infinite intersection point"});
    // Antipodal points: the circles meet at both.
    expect_intersection_message({0, 0}, 0.3, {gc_pi, 0}, 1.2,
                                {"intersect_great_circles: ambiguous intersection point"});
    // An antipode has the latitude negated and the longitude moved by pi.
    expect_intersection_message({0.5, 0.4}, 0.3, {0.5 - gc_pi, -0.4}, 1.2,
                                {"intersect_great_circles: ambiguous intersection point"});
}

TEST(GreatCircle, AgreesWithNVectorReference)
{
    // tests/data/great_circles.txt, made by tests/data/make_great_circles.py.
    std::ifstream in(HVL_TEST_DATA_DIR "/great_circles.txt");
    ASSERT_TRUE(in) << "missing great_circles.txt";
    std::string text;
    int rows = 0;
    while (std::getline(in, text)) {
        std::istringstream row(text);
        double lon1, lat1, c1, lon2, lat2, c2, lon3, lat3;
        ASSERT_TRUE(row >> lon1 >> lat1 >> c1 >> lon2 >> lat2 >> c2 >> lon3 >> lat3) << text;
        SCOPED_TRACE(text);
        const vertex<double> got = intersect_great_circles({lon1, lat1}, c1, {lon2, lat2}, c2);
        EXPECT_NEAR(got.y, lat3, 1e-9);
        // remainder folds the difference into [-pi, pi], so 3.3 and 3.3 - 2 * pi count as the same
        // longitude.
        EXPECT_NEAR(std::remainder(got.x - lon3, 2 * gc_pi), 0.0, 1e-9);
        ++rows;
    }
    // Without this count an empty table would pass with nothing compared.
    EXPECT_EQ(rows, 40);
}

} // namespace
