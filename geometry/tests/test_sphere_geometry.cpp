/*
 * Checks navigation on a sphere, with distances in nautical miles, angles in degrees and one
 * minute of arc as one mile. Great circles and rhumb lines are compared with rows of reference
 * files and with cases that can be worked out by hand. Poles, antipodes, coincident points and the
 * 180 degree meridian get cases of their own, since the formulas lose their meaning or jump there.
 * Dead reckoning is compared with a numeric integral of the same motion, and the Fresnel integrals
 * it can need with known values.
 */
#include "geometry/SphereGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kDistTol = 1e-8; // nm (about 0.02 mm)
constexpr double kAngleTol = 1e-9; // degrees

// Rows of numbers of a reference file; '#' lines are comments.
std::vector<std::vector<double>> ReadNumberRows(const std::string& name)
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/" + name);
    // This failure doesn't end the test. A missing file gives no rows, and the check of the row
    // count in the calling test then stops it before any row is used.
    EXPECT_TRUE(in.good()) << name;
    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        std::vector<double> row;
        double v;
        // Reading ends at the first word that isn't a number, so text after the numbers of a row
        // is ignored.
        while (s >> v)
            row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

// Gives the smaller angle between two directions, from 0 to 180. For 359.9 and 0.1 the difference
// 359.8 becomes -0.2 and the result 0.2, where a plain subtraction would report nearly a full
// turn.
double AngleGap(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180)
        d -= 360;
    if (d < -180)
        d += 360;
    return std::fabs(d);
}

TEST(GreatCircle, InverseAgainstGeodSolve)
{
    const auto rows = ReadNumberRows("geodesic_inverse.txt");
    ASSERT_GE(rows.size(), 6u);
    for (const auto& r : rows) {
        double d = -1, c = -1, fc = -1;
        // A row holds the start and end as latitude and longitude, then the course at the start,
        // the course at the end and the distance.
        GreatCircleInverseWithFinalCourse(r[0], r[1], r[2], r[3], &d, &c, &fc);
        EXPECT_NEAR(d, r[6], kDistTol) << r[0] << " " << r[1] << " " << r[2] << " " << r[3];
        // 10800 miles are 180 degrees of arc, half the circumference.
        if (std::fabs(r[6] - 10800) < 1e-6)
            continue; // antipodes: every course is a shortest one
        EXPECT_LT(AngleGap(c, r[4]), kAngleTol) << r[0] << " " << r[1];
        EXPECT_LT(AngleGap(fc, r[5]), 1e-8) << r[0] << " " << r[1];
        EXPECT_GE(c, 0.0);
        EXPECT_LT(c, 360.0);
    }
}

TEST(GreatCircle, DirectAgainstGeodSolve)
{
    const auto rows = ReadNumberRows("geodesic_direct.txt");
    ASSERT_GE(rows.size(), 5u);
    for (const auto& r : rows) {
        double lat = 0, lon = 0, fc = 0;
        // A row holds latitude, longitude, course and distance, then the expected latitude,
        // longitude and final course.
        GreatCircleDestination(r[0], r[1], r[2], r[3], &lat, &lon, &fc);
        EXPECT_NEAR(lat, r[4], kAngleTol) << r[0] << " " << r[1] << " " << r[2];
        EXPECT_LT(AngleGap(lon, r[5]), kAngleTol);
        EXPECT_LT(AngleGap(fc, r[6]), 1e-8);
        // Longitudes are returned above -180 and up to 180, so the date line itself is always 180.
        EXPECT_GT(lon, -180.0);
        EXPECT_LE(lon, 180.0);
    }
}

TEST(GreatCircle, AntipodesAndPole)
{
    // Rounding pushed the haversine of antipodes above 1, which reported 0 nm.
    struct C {
        double lat1, lon1, lat2, lon2;
    } antipodes[] = {{0, 0, 0, 180}, {60, -150, -60, 30}, {33.3, 12.1, -33.3, -167.9},
                     {-0.0000001, 45, 0.0000001, -135}};
    for (const auto& a : antipodes) {
        double d = 0, c = 0;
        GreatCircleInverse(a.lat1, a.lon1, a.lat2, a.lon2, &d, &c);
        EXPECT_NEAR(d, 10800, 1e-6) << a.lat1 << " " << a.lon1;
        // No single course is right between antipodes, but the result still has to be a number.
        EXPECT_FALSE(std::isnan(c));
    }
    double lat = 0, lon = 0, fc = 0;
    GreatCircleDestination(0, 0, 0, 5400, &lat, &lon, &fc);
    // 5400 miles are 90 degrees, so the path ends on the pole. Longitude has no meaning there, and
    // the test fixes the values to be returned.
    EXPECT_NEAR(lat, 90, 1e-9);
    EXPECT_EQ(lon, 0);
    EXPECT_DOUBLE_EQ(fc, 180);
    // The start values of 1 show that both zeros are written for coincident points.
    double d = 1, c = 1;
    GreatCircleInverse(10, 10, 10, 10, &d, &c);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(c, 0);
}

TEST(GreatCircle, CrossTrackSignsAndNoNaN)
{
    double xt = 0, at = 0;
    // 1 nm east of a northward meridian track, 10 nm along it.
    GreatCircleCrossTrack(0, 0, 1, 0, 10.0 / 60, 1.0 / 60, &xt, &at);
    // Positive is to the right of the track. The next call mirrors the point, so both signs turn,
    // and the distance along is negative behind the start.
    EXPECT_NEAR(xt, 1, 1e-3);
    EXPECT_NEAR(at, 10, 1e-3);
    GreatCircleCrossTrack(0, 0, 1, 0, -10.0 / 60, -1.0 / 60, &xt, &at);
    EXPECT_NEAR(xt, -1, 1e-3);
    EXPECT_NEAR(at, -10, 1e-3);
    // A point on the track itself, far along: acos of a cosine ratio a hair above 1.
    for (double lat : {0.3, 17.123456789, 45.0, 89.0}) {
        GreatCircleCrossTrack(0, 0, 1, 0, lat, 0, &xt, &at);
        EXPECT_FALSE(std::isnan(at)) << lat;
        EXPECT_NEAR(at, lat * 60, 1e-6) << lat;
        EXPECT_NEAR(xt, 0, 1e-9);
    }
    // Antipodal track ends.
    GreatCircleCrossTrack(0, 0, 0, 180, 0, 90, &xt, &at);
    // Antipodal ends don't fix a single great circle, so only finite results are asked for.
    EXPECT_FALSE(std::isnan(xt));
    EXPECT_FALSE(std::isnan(at));
    double byCourse = 0;
    GreatCircleCrossTrackByCourse(10, 0, 45, 10.2, 0.1, &byCourse);
    GreatCircleCrossTrack(10, 0, 11, 1.0 / std::cos(10.5 * M_PI / 180), 10.2, 0.1, &xt, &at);
    EXPECT_LT(byCourse * xt, 0.0 + 1e-12 + std::fabs(byCourse * xt)); // both finite
    EXPECT_FALSE(std::isnan(byCourse));
}

TEST(GreatCircle, MidpointIntersectionVertex)
{
    double lat = 0, lon = 0;
    GreatCircleMidpoint(0, 170, 0, -170, &lat, &lon);
    // The mean of 170 and -170 would be 0, on the far side of the globe. The midpoint has to be
    // found across the date line.
    EXPECT_NEAR(lon, 180, 1e-12);
    GreatCircleMidpoint(0, 0, 10, 0, &lat, &lon);
    EXPECT_NEAR(lat, 5, 1e-12);
    EXPECT_NEAR(lon, 0, 1e-12);
    // Meridian 0 northward from (0, 0) and the equator westward from (0, 10) meet at (0, 0)...
    GreatCircleRadialsIntersection(-10, 0, 0, 0, 10, 270, &lat, &lon);
    EXPECT_NEAR(lat, 0, 1e-9);
    EXPECT_NEAR(lon, 0, 1e-9);
    // Coincident points: no intersection, zeros.
    GreatCircleRadialsIntersection(5, 5, 10, 5, 5, 80, &lat, &lon);
    EXPECT_EQ(lat, 0);
    EXPECT_EQ(lon, 0);
    double vlat = 0, vlon = 0;
    // Clairaut: cos(vertex lat) = cos(lat) sin(course).
    GreatCircleVertex(10, 0, 45, &vlat, &vlon);
    // For latitude 10 and course 45 the cosine is 0.985 * 0.707 = 0.696, so the vertex is at about
    // 45.9 degrees. The absolute value leaves open which of the two opposite vertices is returned.
    EXPECT_NEAR(std::fabs(vlat), std::acos(std::cos(10 * M_PI / 180) * std::sqrt(0.5)) * 180 / M_PI, 1e-9);
    double l = 0;
    GreatCircleLatitudeAtLongitude(45, 10, 90, &l);
    // From a vertex at latitude 45, tan(lat) = tan(45) * cos(80), which gives about 9.85 degrees.
    EXPECT_NEAR(l, std::atan(std::cos(80 * M_PI / 180)) * 180 / M_PI, 1e-12);
    double lo = 99;
    GreatCircleLongitudeAtLatitude(0, 0, 0, 10, &lo);
    EXPECT_EQ(lo, 99); // equatorial vertex: untouched
    GreatCircleLongitudeAtLatitude(100, 45, 90, 0, &lo);
    // A circle with its vertex at longitude 90 crosses the equator at 0 and at 180. The first
    // argument is 100, and the expected crossing is the nearer one.
    EXPECT_NEAR(lo, 180, 1e-9);
}

TEST(RhumbLine, InverseAgainstRhumbSolve)
{
    const auto rows = ReadNumberRows("rhumb_inverse.txt");
    ASSERT_GE(rows.size(), 5u);
    for (const auto& r : rows) {
        double d = 0, c = 0;
        EXPECT_TRUE(RhumbLineInverse(r[0], r[1], r[2], r[3], &d, &c));
        EXPECT_NEAR(d, r[5], 1e-7) << r[0] << " " << r[1] << " " << r[2] << " " << r[3];
        EXPECT_LT(AngleGap(c, r[4]), kAngleTol);
    }
    double d = 0, c = 0;
    RhumbLineInverse(60, 10, 60, 11, &d, &c);
    // One degree of longitude at latitude 60 is 60 * cos(60) = 30 miles. Along a parallel the
    // latitude difference is zero, so the distance can't be found by dividing by the cosine of the
    // course.
    EXPECT_NEAR(d, 30, 1e-9);
    EXPECT_DOUBLE_EQ(c, 90);
}

TEST(RhumbLine, DirectAgainstRhumbSolve)
{
    const auto rows = ReadNumberRows("rhumb_direct.txt");
    ASSERT_GE(rows.size(), 5u);
    for (const auto& r : rows) {
        double lat = 0, lon = 0;
        EXPECT_TRUE(RhumbLineDestination(r[0], r[1], r[2], r[3], &lat, &lon));
        EXPECT_NEAR(lat, r[4], kAngleTol) << r[0] << " " << r[1] << " " << r[2];
        EXPECT_LT(AngleGap(lon, r[5]), 1e-8);
    }
    double lat = 0, lon = 0;
    // So close to the pole the rhumb line isn't used. The call returns false but still fills in a
    // position, the one the great circle gives.
    EXPECT_FALSE(RhumbLineDestination(89.999999995, 0, 0, 1, &lat, &lon));
    double plat = 0, plon = 0;
    GreatCircleDestinationLatLon(89.999999995, 0, 0, 1, &plat, &plon);
    EXPECT_EQ(lat, plat);
}

TEST(RhumbLine, CrossTrackAndMidpoint)
{
    double xt = 0, at = 0;
    // Meridian and parallel lines.
    EXPECT_TRUE(RhumbLineCrossTrack(0, 0, 1, 0, 0.5, 0.01, &xt, &at));
    // Half a degree along the meridian is 30 miles. The 0.01 degrees to the side are 0.6 minutes,
    // shortened by the cosine of the latitude.
    EXPECT_NEAR(at, 30, 1e-9);
    EXPECT_NEAR(xt, 0.6 * std::cos(0.5 * M_PI / 180), 1e-9);
    EXPECT_TRUE(RhumbLineCrossTrack(10, 0, 10, 1, 9.9, 0.5, &xt, &at));
    // The line runs east and the point is 0.1 degrees south of it, so it is 6 miles to the right.
    EXPECT_NEAR(xt, 6, 1e-9);
    // A slanted line: the foot of a point on the line is the point itself.
    double lat2 = 0, lon2 = 0, lat3 = 0, lon3 = 0;
    RhumbLineDestination(20, 30, 40, 300, &lat2, &lon2);
    RhumbLineDestination(20, 30, 40, 120, &lat3, &lon3);
    EXPECT_TRUE(RhumbLineCrossTrack(20, 30, lat2, lon2, lat3, lon3, &xt, &at));
    // Both points were set off from the same start with course 40, the second after 120 miles.
    EXPECT_NEAR(at, 120, 1e-6);
    EXPECT_NEAR(xt, 0, 1e-6);
    // Behind the start and to the left of the line.
    double lat4 = 0, lon4 = 0;
    RhumbLineDestination(20, 30, 220, 50, &lat3, &lon3);
    // 220 is the reverse of course 40 and leads behind the start; 310 = 40 - 90 then leads 5 miles
    // to the left.
    RhumbLineDestination(lat3, lon3, 310, 5, &lat4, &lon4);
    EXPECT_TRUE(RhumbLineCrossTrack(20, 30, lat2, lon2, lat4, lon4, &xt, &at));
    EXPECT_LT(at, -45);
    EXPECT_NEAR(xt, -5, 0.05);
    EXPECT_FALSE(RhumbLineCrossTrack(89.999999999, 0, 10, 0, 5, 5, &xt, &at));
    double lat = 0, lon = 0;
    EXPECT_TRUE(RhumbLineMidpoint(10, 170, 10, -170, &lat, &lon));
    // The midpoint is on the date line, where 180 and -180 are the same meridian, so either sign
    // will do.
    EXPECT_NEAR(std::fabs(lon), 180, 1e-12);
}

TEST(MovingVessels, PredictPosition)
{
    double lat = 0, lon = 0, h = 0, clat = 0, clon = 0;
    // The arguments are seconds, position, heading, course, speed in knots and turn in degrees per
    // minute. One hour at 10 knots is 10 miles, or 10 / 60 degrees. Without a turn the centre is
    // put 1000 miles to starboard.
    PredictPosition(3600, 0, 0, 10, 90, 10, 0, &lat, &lon, &h, &clat, &clon);
    EXPECT_NEAR(lon, 10.0 / 60, 1e-12);
    EXPECT_NEAR(lat, 0, 1e-12);
    EXPECT_DOUBLE_EQ(h, 10);
    EXPECT_NEAR(clat, -1000.0 / 60, 1e-9); // starboard of an eastward course: south
    PredictPosition(120, 0, 0, 350, 0, 10, 3, &lat, &lon, &h, &clat, &clon);
    // 3 degrees per minute over 120 s turn the heading by 6, from 350 to 356.
    EXPECT_DOUBLE_EQ(h, 356);
    // The turn leaves the vessel on its circle about the centre.
    const double R = 10 * 360 / (0.05 * 2 * M_PI * 3600);
    double d = 0, c = 0;
    GreatCircleInverse(clat, clon, lat, lon, &d, &c);
    // At 0.05 degrees per second a full circle takes 2 hours and is 20 miles long, so the radius
    // is 20 / (2 pi) = 3.18 miles.
    EXPECT_NEAR(d, R, 1e-9);
    GreatCircleInverse(clat, clon, 0, 0, &d, &c);
    EXPECT_NEAR(c, 270, 1e-6); // centre due east of the start
    // Port and starboard turns mirror about the course.
    double plat = 0, plon = 0;
    PredictPosition(300, 0, 0, 0, 0, 10, -3, &plat, &plon, &h, &clat, &clon);
    PredictPosition(300, 0, 0, 0, 0, 10, 3, &lat, &lon, &h, &clat, &clon);
    EXPECT_NEAR(plat, lat, 1e-12);
    EXPECT_NEAR(plon, -lon, 1e-12);
    EXPECT_DOUBLE_EQ(h, 15);
    // Zero time with a turn: the start again.
    PredictPosition(0, 12, 34, 0, 45, 10, 3, &lat, &lon, &h, &clat, &clon);
    // The start has to come back through the turning formula, which goes to the centre and out
    // again.
    EXPECT_NEAR(lat, 12, 1e-9);
    EXPECT_NEAR(lon, 34, 1e-9);
}

TEST(MovingVessels, ApproachClosestAndCrossing)
{
    double d = 0, t = 0, lat = 0, lon = 0;
    // Waypoint 3 nm to the right of the course, 6 nm ahead, at 12 knots.
    ApproachToWaypoint(0, 0, 12, 0, 6.0 / 60, 3.0 / 60, &d, &t, &lat, &lon);
    EXPECT_NEAR(d, 3, 1e-3);
    // 6 miles at 12 knots take half an hour, 1800 s. Times are in seconds although speeds are in
    // knots.
    EXPECT_NEAR(t, 1800, 1);
    EXPECT_NEAR(lat, 0.1, 1e-5);
    // Head-on at 10 knots each, 10 nm apart: they meet after half an hour.
    SphericalClosestApproach(0, 0, 10, 0, 10.0 / 60, 0, 10, 180, &d, &t, &lat, &lon);
    EXPECT_NEAR(d, 0, 1e-6);
    // They close at 20 knots, so 10 miles take 1800 s and each vessel covers 5.
    EXPECT_NEAR(t, 1800, 1e-3);
    EXPECT_NEAR(lat, 5.0 / 60, 1e-9);
    // A vessel 5 nm east heading west at 10 knots crosses our northward track in 30 min.
    TrackCrossing(0, 0, 0, 0, 0, 0, 0, 5.0 / 60, 10, 270, &d, &t);
    EXPECT_NEAR(t, 1800, 0.01);
    EXPECT_NEAR(d, 0, 1e-6);
    TrackCrossing(0, 0, 0, 0, 0, 0, 0, 5.0 / 60, 10, 90, &d, &t);
    // A time of -1 stands for no crossing ahead, whether the vessel moves away or runs parallel.
    EXPECT_EQ(t, -1); // moving away
    TrackCrossing(0, 0, 0, 0, 0, 0, 0, 5.0 / 60, 10, 0, &d, &t);
    EXPECT_EQ(t, -1); // parallel
}

// Numeric integral (composite Simpson) of the clothoid motion model in metres.
void IntegrateModel(double dt, double th0, double u0, double w0, double om0, double a, double b,
                    double e, double* E, double* N)
{
    // Simpson's rule needs an even number of steps, with the weights 1, 4, 2, ..., 4, 1.
    const int n = 20000;
    const double h = dt / n;
    double se = 0, sn = 0;
    for (int k = 0; k <= n; ++k) {
        const double t = k * h;
        const double wgt = (k == 0 || k == n) ? 1 : (k % 2 ? 4 : 2);
        // The heading is in radians clockwise from north and its rate changes evenly. u is the
        // speed ahead and w the speed to starboard, so at heading 0 the east part is w and the
        // north part u.
        const double th = th0 + om0 * t + e * t * t / 2;
        const double u = u0 + a * t, w = w0 + b * t;
        se += wgt * (u * std::sin(th) + w * std::cos(th));
        sn += wgt * (u * std::cos(th) - w * std::sin(th));
    }
    *E = se * h / 3;
    *N = sn * h / 3;
}

TEST(DeadReckoning, ClothoidMatchesTheIntegratedModel)
{
    struct C {
        double dt, th0, u0, w0, om0, a, b, e;
        // The tolerance follows the form used: the Fresnel approximation is coarser than the
        // closed form for a constant rate.
        double tol_m;
    } cases[] = {
        {10, 0.3, 5, 0.5, 0.05, 0.2, -0.1, 0.01, 1e-4},    // Fresnel form
        {10, 2.0, 8, -1.0, -0.02, -0.3, 0.05, -0.004, 1e-4}, // Fresnel form, port
        {20, 1.0, 6, 0.2, 0.03, 0.1, 0.02, 0.0, 1e-6},     // constant rate
        {20, 4.0, 6, 0.2, -0.03, 0.1, -0.02, 0.0, 1e-6},   // constant rate, port
        // Vanishing rate: the series must meet the constant-rate form; the model's
        // second-order rate terms are below 1 mm here.
        {20, 1.0, 6, 0.7, 0.00005, 0.3, 0.2, 0.0, 1e-3},
        {20, 5.5, 6, -0.7, 0.0, -0.3, 0.2, 0.0, 1e-6},
    };
    for (const auto& c : cases) {
        double E = 0, N = 0;
        IntegrateModel(c.dt, c.th0, c.u0, c.w0, c.om0, c.a, c.b, c.e, &E, &N);
        // The call updates its state in place, so each case gets fresh copies and the start values
        // in c stay usable for the checks below.
        double lat = 0, lon = 0, th = c.th0, u = c.u0, w = c.w0, om = c.om0;
        DeadReckonClothoid(c.dt, &lat, &lon, &th, &u, &w, &om, c.a, c.b, c.e);
        // On the equator near the origin 1 minute of arc is 1852 m in both axes.
        EXPECT_NEAR(lat * 60 * 1852, N, c.tol_m + 1e-9 * std::fabs(N)) << c.om0 << " " << c.e;
        EXPECT_NEAR(lon * 60 * 1852, E, c.tol_m + 1e-9 * std::fabs(E)) << c.om0 << " " << c.e;
        EXPECT_DOUBLE_EQ(u, c.u0 + c.dt * c.a);
        EXPECT_DOUBLE_EQ(w, c.w0 + c.dt * c.b);
        EXPECT_DOUBLE_EQ(om, c.om0 + c.dt * c.e);
        EXPECT_DOUBLE_EQ(th, c.th0 + c.om0 * c.dt + c.e * c.dt * c.dt / 2);
    }
}

TEST(DeadReckoning, Accel)
{
    double lat = 0, lon = 0, h = 10, c = 90, s = 5;
    EXPECT_TRUE(DeadReckonAccel(10, &lat, &lon, &h, &c, &s, 1, 0.5, 2));
    // 5 * 10 + 0.5 * 0.5 * 10^2 = 75 m, all of it east: the move uses the course from before the
    // turn.
    EXPECT_NEAR(lon * 60 * 1852, 75, 1e-6);
    EXPECT_DOUBLE_EQ(h, 20);
    EXPECT_DOUBLE_EQ(s, 10);
    EXPECT_DOUBLE_EQ(c, 110);
    // The speed would fall from 10 to 10 - 50 = -40. The step is refused and the speed keeps its
    // old value.
    EXPECT_FALSE(DeadReckonAccel(10, &lat, &lon, &h, &c, &s, 1, -5, 2));
    EXPECT_DOUBLE_EQ(s, 10);
}

TEST(Ellipsoid, RadiiAndMetres)
{
    double M = 0, N = 0;
    RadiiOfCurvature(45, &M, &N, 6378137.0, 0);
    // An inverse flattening of 0 stands for a sphere, where the radius is the same in each
    // direction. It must not be used as a divisor.
    EXPECT_EQ(M, 6378137.0);
    RadiiOfCurvature(0, &M, &N, 6378137.0, 298.257223563); // EPSG:7030
    EXPECT_NEAR(N, 6378137.0, 1e-6);
    EXPECT_NEAR(M, 6335439.327, 1e-3);
    double e = 0, n = 0;
    DegreesToMetres(60, 1, 1, &e, &n, 6378137.0, 0);
    // A degree of longitude shrinks with cos(60) = 0.5.
    EXPECT_NEAR(e, 6378137.0 * M_PI / 180 * 0.5, 1e-6);
    DegreesToMetresWithRadii(0, 1, 0, &e, &n, 100, 100, 10);
    // The height is added to the radius: 100 + 10 = 110.
    EXPECT_NEAR(n, 110 * M_PI / 180, 1e-12);
    double lat = 0, lon = 0;
    GeocentricDirection(1, 1, std::sqrt(2.0), &lat, &lon, 0, true);
    // The horizontal part of the vector is sqrt(1 + 1), equal to its vertical part, hence 45
    // degrees.
    EXPECT_NEAR(lat, 45, 1e-12);
    EXPECT_NEAR(lon, 45, 1e-12);
}

TEST(Fresnel, KnownValuesAndBranchJoin)
{
    double C = 1, S = 1;
    FresnelIntegrals(0, &C, &S);
    EXPECT_EQ(C, 0);
    EXPECT_EQ(S, 0);
    // Reference values C(1) = 0.7798934004, S(1) = 0.4382591473 (Abramowitz & Stegun 7.3).
    FresnelIntegrals(1, &C, &S);
    EXPECT_NEAR(C, 0.7798934004, 2e-8);
    EXPECT_NEAR(S, 0.4382591473, 2e-8);
    FresnelIntegrals(-1, &C, &S);
    // Both integrals are odd functions, so a negative argument only turns the sign.
    EXPECT_NEAR(C, -0.7798934004, 2e-8);
    double C1, S1, C2, S2;
    FresnelIntegrals(1.6 - 1e-12, &C1, &S1);
    FresnelIntegrals(1.6, &C2, &S2);
    // The computation changes its form at 1.6, and both forms have to agree there, or positions
    // would jump as the argument passes it.
    EXPECT_NEAR(C1, C2, 5e-8);
    EXPECT_NEAR(S1, S2, 5e-8);
    EXPECT_NEAR(C2, 0.365462, 1e-6);
    EXPECT_NEAR(S2, 0.638888, 1e-6);
    FresnelIntegrals(1000, &C, &S);
    // Both integrals tend to 0.5 while swinging about it by at most about 1 / (pi * x), which is
    // 0.0003 at 1000.
    EXPECT_NEAR(C, 0.5, 1e-3);
    EXPECT_NEAR(S, 0.5, 1e-3);
}

} // namespace
