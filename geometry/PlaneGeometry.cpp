/*
 * Plane geometry on loose coordinates: points are moved and turned in place or written through
 * pointers, and lines are tested for side, distance and crossing. Nothing is kept between calls,
 * so the functions can be called in any order. Bearings run clockwise from north, which is why x
 * takes the sine and y the cosine of a bearing. The crossing functions build on one another:
 * SegmentsIntersectStrict calls LinesIntersectByPoints, which turns point pairs into bearings for
 * LinesIntersectByBearing, whereas LinesIntersect solves with cross products alone.
 */
#include "geometry/PlaneGeometry.h"

#include "geometry/Angles.h"
#include "geometry/GeometryInternal.h"

#include <cmath>

namespace {

using geometry_internal::SinDeg;
using geometry_internal::CosDeg;
using geometry_internal::OnceInto180;
using geometry_internal::SetIf;

int Sign(double v)
{
    return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0);
}

// Picks out the bearings whose slope tan(90 - b) has no usable value. b is compared without
// wrapping, so it has to lie within 0 to 360.
bool IsNorthSouth(double b)
{
    return std::fabs(b) < 1e-10 || std::fabs(b - 180.0) < 1e-10 || std::fabs(b - 360.0) < 1e-10;
}

// The ends may come in either order and are themselves excluded, so equal ends leave nothing
// between them.
bool StrictlyBetween(double v, double a, double b)
{
    const double lo = a < b ? a : b;
    const double hi = a < b ? b : a;
    return v > lo && v < hi;
}

} // namespace

void RotateQuarterClockwise(double* x, double* y)
{
    const double ox = *x;
    *x = *y;
    *y = -ox;
}

void RotateQuarterAnticlockwise(double* x, double* y)
{
    const double ox = *x;
    *x = -*y;
    *y = ox;
}

void RotateHalf(double* x, double* y)
{
    *x = -*x;
    *y = -*y;
}

void RotateByAngle(double* x, double* y, double angle)
{
    const double c = CosDeg(angle);
    const double s = SinDeg(angle);
    // Both old coordinates are saved because *x is overwritten before *y is computed from it.
    const double ox = *x;
    const double oy = *y;
    *x = ox * c - oy * s;
    *y = ox * s + oy * c;
}

bool OffsetByBearing(double* x, double* y, double distance, double bearing, double factor)
{
    // The exact zero test only reports that nothing moves; a negative distance or factor is
    // accepted and moves the point backwards.
    if (factor == 0.0 || distance == 0.0)
        return false;
    *x += SinDeg(bearing) * distance * factor;
    *y += CosDeg(bearing) * distance * factor;
    return true;
}

bool OffsetByBearingScaled(double* x, double* y, double distance, double bearing, double sx,
                           double sy, double factor)
{
    // The lower limit on both scales keeps the divisions below from blowing up; negative scales
    // pass and mirror the move.
    if (std::fabs(sx) < 0.001 || std::fabs(sy) < 0.001 || factor == 0.0 || distance == 0.0)
        return false;
    *x += SinDeg(bearing) * distance * factor / sx;
    *y += CosDeg(bearing) * distance * factor / sy;
    return true;
}

void PolarToPoint(double x, double y, double distance, double bearing, double* xOut, double* yOut)
{
    *xOut = x + distance * SinDeg(bearing);
    *yOut = y + distance * CosDeg(bearing);
}

void PolarToPoint3D(double x, double y, double z, double distance, double bearing, double elevation,
                    double* xOut, double* yOut, double* zOut)
{
    // The slant distance is split first: its horizontal part is spread over x and y by the
    // bearing, the rest goes to z. With distance 10 and elevation 30, h is 8.66 and z rises by 5.
    const double h = distance * CosDeg(elevation);
    *xOut = x + h * SinDeg(bearing);
    *yOut = y + h * CosDeg(bearing);
    *zOut = z + distance * SinDeg(elevation);
}

// Turns the opposite way to RotateByAngle: the offset (0, 1) with angle 90 becomes (1, 0), that
// is, north becomes east.
void RotateOffset(double x0, double y0, double dx, double dy, double angle, double* x, double* y)
{
    const double c = CosDeg(angle);
    const double s = SinDeg(angle);
    *x = x0 + dx * c + dy * s;
    *y = y0 + dy * c - dx * s;
}

void TransformOffset(double x0, double y0, double xr, double yr, double x, double y, double angle,
                     double* xOut, double* yOut)
{
    // The offset is taken from (xr, yr), so that point lands exactly on (x0, y0) and everything
    // else turns around it.
    RotateOffset(x0, y0, x - xr, y - yr, angle, xOut, yOut);
}

double Length2D(double dx, double dy)
{
    return std::sqrt(dx * dx + dy * dy);
}

double Length3D(double dx, double dy, double dz)
{
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double DistanceFromOrigin(double, double, double, double x, double y)
{
    return std::sqrt(x * x + y * y);
}

int SideOfLine(double x0, double y0, double x1, double y1, double x, double y)
{
    // The cross product of the line and the vector to P, twice the area of their triangle. The
    // tolerance therefore applies to an area and not to a distance: the longer P0 P1 is, the
    // closer P must be to count as on the line.
    const double v = (x - x0) * (y1 - y0) - (x1 - x0) * (y - y0);
    if (v > 1e-10)
        return 1;
    if (v < -1e-10)
        return -1;
    return 0;
}

int SideOfLineTol(double x0, double y0, double x1, double y1, double x, double y, double tolerance)
{
    const double c = (x1 - x0) * (y - y0) - (x - x0) * (y1 - y0);
    if (c > tolerance)
        return 1;
    if (c < -tolerance)
        return -1;
    return 0;
}

double ProjectionParameter(double x0, double y0, double x1, double y1, double x, double y)
{
    const double l2 = (x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0);
    double t = (x - x0) * (x1 - x0) + (y - y0) * (y1 - y0);
    // When P0 and P1 coincide the numerator is 0 as well, so skipping the division yields 0, the
    // parameter of P0.
    if (l2 != 0.0)
        t /= l2;
    if (std::fabs(t) < 1e-10)
        return 0.0;
    if (std::fabs(1.0 - t) < 1e-10)
        return 1.0;
    return t;
}

bool PointInTriangle(double x, double y, double ax, double ay, double bx, double by, double cx,
                     double cy, bool strict)
{
    auto cross = [](double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; };
    // Each sign tells on which side of one edge the point lies. Three equal signs mean inside,
    // whichever way round the corners are given.
    const int s1 = Sign(cross(bx - ax, by - ay, x - ax, y - ay));
    const int s2 = Sign(cross(cx - bx, cy - by, x - bx, y - by));
    const int s3 = Sign(cross(ax - cx, ay - cy, x - cx, y - cy));
    if (s1 == s2 && s2 == s3)
        return true;
    if (strict)
        return false;
    const bool z1 = s1 == 0;
    const bool z2 = s2 == 0;
    const bool z3 = s3 == 0;
    // Boundary cases: two zeros put the point on a corner, one zero with the other two signs equal
    // puts it on an edge. One zero with opposite signs is a point on an edge's extension, which
    // stays outside.
    return (z1 && (z2 || z3)) || (z2 && z3) || (s1 == s2 && z3) || (s1 == s3 && z2) ||
           (s2 == s3 && z1);
}

double SignedOffsetFromLine(double x0, double y0, double x1, double y1, double x, double y)
{
    const double ux = x1 - x0;
    const double uy = y1 - y0;
    const double wx = x - x0;
    const double wy = y - y0;
    const double lu = Length2D(ux, uy);
    const double lw = Length2D(wx, wy);
    if (lu == 0.0 || lw == 0.0)
        return 0.0;
    const double c = (ux * wx + uy * wy) / (lu * lw);
    // Rounding can push c just beyond 1 for a point on the line; the clamp below keeps the square
    // root from returning NaN.
    const double k = 1.0 - c * c;
    const double d = std::sqrt(k > 0.0 ? k : 0.0) * lw;
    // The root gives only a magnitude; the bearing difference gives the side. For a line going
    // north from (0, 0) and P at (-2, 1), the distance is 2 and the difference about 296.6, so the
    // result is -2.
    if (NormalizeAngle360(BearingFromDelta(wx, wy) - BearingFromDelta(ux, uy)) > 180.0)
        return -d;
    return d;
}

double SpeedFromDelta(double dx, double dy, double dt)
{
    if (dt == 0.0)
        return 0.0;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (dt > 0.0)
        return d / dt;
    // A negative dt down to half a day counts as two times given in reverse order, so -10 becomes
    // 10 s. Below that it counts as a passage over midnight, so -86390 also becomes 10 s.
    if (dt >= -43200.0)
        return d / std::fabs(dt);
    return d / (dt + 86400.0);
}

double AlongTrackDifference(double b1, double d1, double b2, double d2, double referenceBearing)
{
    // Each distance is projected on the reference bearing and the second projection is subtracted
    // from the first; what lies across the reference drops out.
    return CosDeg(OnceInto180(b1 - referenceBearing)) * d1 -
           CosDeg(OnceInto180(b2 - referenceBearing)) * d2;
}

bool LinesIntersectByBearing(double x0, double y0, double b0, double x1, double y1, double b1,
                             double* x, double* y)
{
    *x = 0.0;
    *y = 0.0;
    // Bearings that are equal or 180 apart describe parallel lines, for which m0 - m1 below would
    // vanish.
    const double db = std::fabs(b0 - b1);
    if (db < 1e-10 || std::fabs(180.0 - db) < 1e-10)
        return false;
    // Slopes in the form y = m x + c. Bearings 45 through (0, 0) and 315 through (2, 0) give
    // slopes 1 and -1, and the lines meet at (1, 1).
    const double m0 = std::tan((90.0 - b0) * kDegToRad);
    const double m1 = std::tan((90.0 - b1) * kDegToRad);
    // A north-south line fixes x directly, so only the other line's slope is used. The parallel
    // test above ensures that the other line is not north-south too.
    if (IsNorthSouth(b0)) {
        *x = x0;
        *y = m1 * x0 + y1 - m1 * x1;
    } else if (IsNorthSouth(b1)) {
        *x = x1;
        *y = m0 * x1 + y0 - m0 * x0;
    } else {
        *x = ((y1 - m1 * x1) - (y0 - m0 * x0)) / (m0 - m1);
        *y = m0 * *x + (y0 - m0 * x0);
    }
    return true;
}

bool LinesIntersect(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                    double y3, double* x, double* y)
{
    *x = 0.0;
    *y = 0.0;
    // The cross product of the two directions, which grows with both lengths, so the limit below
    // is no pure angle tolerance.
    const double den = (x1 - x0) * (y3 - y2) - (y1 - y0) * (x3 - x2);
    if (std::fabs(den) < 1e-6)
        return false;
    // Position along P0 P1 in units of its length. It is not limited to 0..1, since the lines are
    // infinite.
    const double t = ((y0 - y2) * (x3 - x2) - (x0 - x2) * (y3 - y2)) / den;
    *x = x0 + t * (x1 - x0);
    *y = y0 + t * (y1 - y0);
    return true;
}

bool LinesIntersectByPoints(double x0, double y0, double x1, double y1, double x2, double y2,
                            double x3, double y3, double* x, double* y)
{
    SetIf(x, 0.0);
    SetIf(y, 0.0);
    // LinesIntersectByBearing writes through its pointers unconditionally, so locals stand in for
    // outputs that may be null.
    double xi = 0.0;
    double yi = 0.0;
    if (!LinesIntersectByBearing(x0, y0, BearingFromDelta(x1 - x0, y1 - y0), x2, y2,
                                 BearingFromDelta(x3 - x2, y3 - y2), &xi, &yi))
        return false;
    SetIf(x, xi);
    SetIf(y, yi);
    return true;
}

bool SegmentsIntersectStrict(double x0, double y0, double x1, double y1, double x2, double y2,
                             double x3, double y3, double* x, double* y)
{
    SetIf(x, 0.0);
    SetIf(y, 0.0);
    double xi = 0.0;
    double yi = 0.0;
    if (!LinesIntersectByPoints(x0, y0, x1, y1, x2, y2, x3, y3, &xi, &yi))
        return false;
    // The crossing of the infinite lines counts only when it is strictly inside both segments' x
    // and y ranges, so a mere touch at an end is rejected and the outputs stay 0.
    if (!StrictlyBetween(xi, x0, x1) || !StrictlyBetween(yi, y0, y1) ||
        !StrictlyBetween(xi, x2, x3) || !StrictlyBetween(yi, y2, y3))
        return false;
    SetIf(x, xi);
    SetIf(y, yi);
    return true;
}

bool SegmentLineIntersect(double x0, double y0, double x1, double y1, double x2, double y2,
                          double x3, double y3, double* x, double* y, int* eastward)
{
    *x = 0.0;
    *y = 0.0;
    *eastward = 1;
    const double b = BearingFromDelta(x1 - x0, y1 - y0);
    if (!LinesIntersectByBearing(x2, y2, BearingFromDelta(x3 - x2, y3 - y2), x0, y0, b, x, y))
        return false;
    // The bearing tells which end has the smaller x, so checking x alone places the crossing
    // within the segment. When this check fails, *x and *y still hold the crossing with the
    // extended segment.
    if (b >= 0.0 && b <= 180.0)
        return x0 <= *x && *x <= x1;
    *eastward = 0;
    return x1 <= *x && *x <= x0;
}

double ClosestApproach(double x0, double y0, double speed0, double course0, double x1, double y1,
                       double speed1, double course1, double* t, double* distance, double* xa,
                       double* ya, double* xb, double* yb)
{
    const double w0x = speed0 * SinDeg(course0);
    const double w0y = speed0 * CosDeg(course0);
    const double w1x = speed1 * SinDeg(course1);
    const double w1y = speed1 * CosDeg(course1);
    const double dvx = w0x - w1x;
    const double dvy = w0y - w1y;
    const double dpx = x0 - x1;
    const double dpy = y0 - y1;
    const double dv2 = dvx * dvx + dvy * dvy;
    double tc = 0.0;
    // Minimises the distance under the relative velocity; nearly equal velocities keep t at 0. A
    // negative t means the closest approach is already past. With A at (0, 0) going east at 10 and
    // B at rest at (100, 5), t is 10 and the distance 5.
    if (dv2 >= 1e-6)
        tc = -(dpx * dvx + dpy * dvy) / dv2;
    *t = tc;
    *xa = x0 + tc * w0x;
    *ya = y0 + tc * w0y;
    *xb = x1 + tc * w1x;
    *yb = y1 + tc * w1y;
    *distance = Length2D(*xa - *xb, *ya - *yb);
    return tc;
}

void OffsetFromLineFoot(double x0, double y0, double d1, double b1, double b2, double rot,
                        double d2, double b3, double* distance, double* bearing, bool absolute)
{
    // With absolute set, only the line's bearing b2 is turned, by -rot; otherwise b1 and b3 are
    // turned by +rot and b2 is taken as it stands.
    const double a1 = absolute ? b1 : b1 + rot;
    const double a2 = absolute ? b2 - rot : b2;
    const double b3r = absolute ? b3 : b3 + rot;
    const double px = x0 + d1 * SinDeg(a1);
    const double py = y0 + d1 * CosDeg(a1);
    // The second point is projected on the line of bearing a2. k turns negative when that point
    // lies behind the origin, which puts the foot on the backward side. The result runs from the
    // foot to the first point.
    const double k = d2 * CosDeg(b3r - a2);
    const double qx = x0 + k * SinDeg(a2);
    const double qy = y0 + k * CosDeg(a2);
    *distance = Length2D(px - qx, py - qy);
    *bearing = BearingFromDelta(px - qx, py - qy);
}

// Like OffsetFromLineFoot, but d2 is measured along the line itself, so no projection is needed.
void OffsetFromLinePoint(double x0, double y0, double d1, double b1, double b2, double rot,
                         double d2, double* distance, double* bearing, bool absolute)
{
    const double a1 = absolute ? b1 : b1 + rot;
    const double a2 = absolute ? b2 - rot : b2;
    const double px = x0 + d1 * SinDeg(a1);
    const double py = y0 + d1 * CosDeg(a1);
    const double qx = x0 + d2 * SinDeg(a2);
    const double qy = y0 + d2 * CosDeg(a2);
    *distance = Length2D(px - qx, py - qy);
    *bearing = BearingFromDelta(px - qx, py - qy);
}

void OffsetBetweenPolarPoints(double d1, double b1, double b2, double rot, double d2, double b3,
                              double* distance, double* bearing, bool absolute)
{
    const double a1 = absolute ? b1 : b1 + rot;
    const double a2 = absolute ? (b2 - rot) + (b3 - rot) : b2 + b3;
    // Both points share one origin, which cancels out. The vector runs from the first point to the
    // second, the reverse of the two functions above.
    const double dx = d2 * SinDeg(a2) - d1 * SinDeg(a1);
    const double dy = d2 * CosDeg(a2) - d1 * CosDeg(a1);
    *distance = Length2D(dx, dy);
    *bearing = BearingFromDelta(dx, dy);
}
