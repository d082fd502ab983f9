/*
 * Solves plane problems on arcs given by two end points and a signed radius, or by a length and
 * two headings. The usual path is from the end points to the chord and its bearing, then through
 * half the chord over the radius to an angle, and from there to a length, centre, point or
 * tangent. Heading-based end points are built on ArcChord, and both dead-reckoning functions on
 * DeadReckonChord. An arc with two end points means the shorter one, up to half a circle. Results
 * go out through pointers and nothing is kept between calls.
 */
#include "geometry/Arcs.h"

#include "geometry/Angles.h"
#include "geometry/GeometryInternal.h"
#include "geometry/NumericHelpers.h"

#include <cmath>

namespace {

using geometry_internal::kPi;
using geometry_internal::kTwoPi;
using geometry_internal::SinDeg;
using geometry_internal::CosDeg;
using geometry_internal::Clamp1;
using geometry_internal::SetIf;

// Corrects by a single turn, which is enough for atan2 results and for sums that stay within one
// turn of the range.
double OnceInto2Pi(double b)
{
    if (b < 0.0)
        return b + kTwoPi;
    if (b >= kTwoPi)
        return b - kTwoPi;
    return b;
}

// Start tangent in radians of an arc with chord bearing cb and half-chord angle a.
double StartTangent(double cb, double a, double r)
{
    // Here a is the angle between the chord and the radius at the start, so the centre lies at cb
    // + a for a clockwise arc and the tangent a quarter turn before that. With the chord equal to
    // r, a is 60 degrees, and chord bearing 90 gives tangent 60.
    return r > 0.0 ? cb + a - kPi / 2.0 : cb - a + kPi / 2.0;
}

} // namespace

double ArcLength(double x0, double y0, double x1, double y1, double r)
{
    const double c = std::hypot(x1 - x0, y1 - y0);
    if (r == 0.0 || std::isnan(r))
        return c;
    const double s = c / 2.0 / r;
    // A chord longer than the diameter fits no arc, so the straight distance is returned; the
    // negated test also catches NaN.
    if (!(s >= -1.0 && s <= 1.0))
        return c;
    // The sign of r cancels between asin and the factor, so the length is positive for both turns:
    // chord 2 with r = 1 or -1 gives pi.
    return 2.0 * std::asin(s) * r;
}

double ArcLengthUnchecked(double x0, double y0, double x1, double y1, double r)
{
    const double c = std::hypot(x1 - x0, y1 - y0);
    if (r == 0.0 || c <= 0.0)
        return c;
    // Here a chord longer than the diameter is passed to asin and gives NaN.
    return 2.0 * std::asin(c / 2.0 / r) * r;
}

double ArcLength3D(double x0, double y0, double z0, double x1, double y1, double z1, double r)
{
    return ArcLength3DFromDelta(x1 - x0, y1 - y0, z1 - z0, r);
}

double ArcLength3DFromDelta(double dx, double dy, double dz, double r)
{
    const double h = ArcLength(0.0, 0.0, dx, dy, r);
    if (dz == 0.0)
        return h;
    // The climb is taken as even along the arc, so the path unrolls into a right triangle: 3 along
    // the arc and 4 up give 5.
    return std::sqrt(h * h + dz * dz);
}

double ArcSagitta(double x0, double y0, double x1, double y1, double r)
{
    return ArcSagittaFromDelta(x1 - x0, y1 - y0, r);
}

double ArcSagittaFromDelta(double dx, double dy, double r)
{
    const double half = std::hypot(dx, dy) / 2.0;
    // A chord that does not fit the radius gives 0, the same as a straight line.
    if (r == 0.0 || half > std::fabs(r))
        return 0.0;
    // Radius less the distance from centre to chord: chord 8 with r = 5 gives 5 - 3 = 2.
    return std::fabs(r) - std::sqrt(r * r - half * half);
}

double ArcChord(double length, double h0, double h1, double* chord, double* chordBearing)
{
    // The turn is taken the short way round, so headings more than half a turn apart are read as
    // the smaller turn. Sinc of half the turn supplies the ratio of chord to arc, and the chord
    // points along the mean heading.
    const double turn = std::fabs(AngleDifference(h1, h0)) * kDegToRad;
    *chord = length * Sinc(turn / 2.0, false);
    *chordBearing = MeanAngle360(h0, h1);
    return *chord;
}

double ArcStepAngle(double b0, double b1, const double* r, int32_t minSteps, double longestStep)
{
    const double circumference = 2.0 * kPi * *r;
    double span = NormalizeAngle360(b1 - b0);
    // Equal bearings mean a full circle here, not an empty arc.
    if (span < 0.0001)
        span = 360.0;
    // Rounding down can leave steps slightly longer than longestStep. For 90 degrees at r = 100
    // and a longest step of 10, 157.08 / 10 gives 15 steps of 6 degrees, each 10.47 long.
    const double k = std::floor(std::fabs(span / 360.0 * circumference) / longestStep);
    const double steps = k > minSteps ? k : static_cast<double>(minSteps);
    double step = span / steps;
    // The lower limit of 0.1 degrees comes last and wins over minSteps on a very short arc.
    if (step < 0.1)
        step = 0.1;
    return step;
}

void ArcCentre(const double* x0, const double* y0, const double* x1, const double* y1,
               const double* r, double* cx, double* cy, bool fromStart)
{
    const double dx = *x1 - *x0;
    const double dy = *y1 - *y0;
    const double c = std::hypot(dx, dy);
    if (fromStart) {
        // Goes from the start point along the radius, turned from the chord by a. Clamping the
        // ratio keeps acos defined when the chord is a little longer than the diameter.
        const double a = std::acos(Clamp1(c / 2.0 / std::fabs(*r)));
        const double cb = std::atan2(dx, dy);
        const double dir = *r > 0.0 ? cb + a : cb - a;
        *cx = *x0 + std::fabs(*r) * std::sin(dir);
        *cy = *y0 + std::fabs(*r) * std::cos(dir);
        return;
    }
    const double mx = (*x0 + *x1) / 2.0;
    const double my = (*y0 + *y1) / 2.0;
    const double ux = dx / c;
    const double uy = dy / c;
    // Distance from the chord's midpoint to the centre. This branch needs a non-zero chord no
    // longer than the diameter, since neither the division by c nor the root is guarded.
    const double h = std::sqrt(*r * *r - c * c / 4.0);
    // (uy, -ux) points to the right of travel. From (0, 0) to (0, 2) with r = sqrt(2), h is 1 and
    // the centre (1, 1).
    if (*r > 0.0) {
        *cx = mx + h * uy;
        *cy = my - h * ux;
    } else {
        *cx = mx - h * uy;
        *cy = my + h * ux;
    }
}

double ArcMidpoint(double x0, double y0, double x1, double y1, double r, double* mx, double* my)
{
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double c = std::hypot(dx, dy);
    const double cb = std::atan2(dx, dy);
    *mx = (x0 + x1) / 2.0;
    *my = (y0 + y1) / 2.0;
    if (r != 0.0) {
        const double s = Clamp1(c / 2.0 / std::fabs(r));
        // The sagitta again, by way of the angle: chord 8 with r = 5 gives s = 0.8 and (1 - 0.6) *
        // 5 = 2.
        const double g = (1.0 - std::sin(std::acos(s))) * std::fabs(r);
        // A starboard arc bulges to the left of its chord.
        const double dir = r > 0.0 ? cb - kPi / 2.0 : cb + kPi / 2.0;
        *mx += g * std::sin(dir);
        *my += g * std::cos(dir);
    }
    // The chord bearing in radians, which is also the direction of travel at the arc's midpoint.
    return OnceInto2Pi(cb);
}

double CircleThrough3Points(double x0, double y0, double x1, double y1, double x2, double y2,
                            double* cx, double* cy)
{
    // Twice the signed area of the triangle, so it vanishes when the points are in line. The
    // result is then -1.0 and the centre is left unwritten.
    const double d = (y2 - y0) * x1 + (y1 - y2) * x0 + (y0 - y1) * x2;
    if (std::fabs(d) <= 1e-10)
        return -1.0;
    const double s0 = x0 * x0 + y0 * y0;
    const double s1 = x1 * x1 + y1 * y1;
    const double s2 = x2 * x2 + y2 * y2;
    *cx = -0.5 / d * ((y2 - y1) * s0 + (y0 - y2) * s1 + (y1 - y0) * s2);
    *cy = 0.5 / d * ((x2 - x1) * s0 + (x0 - x2) * s1 + (x1 - x0) * s2);
    // Any of the three points would serve, as the centre is equally far from each: (0, 0), (1, 0)
    // and (0, 1) give centre (0.5, 0.5).
    return std::hypot(x0 - *cx, y0 - *cy);
}

int ArcBearings(const double* x0, const double* y0, const double* x1, const double* y1,
                const double* cx, const double* cy, double* b0, double* b1)
{
    double a = BearingFromDelta(*x0 - *cx, *y0 - *cy);
    double b = BearingFromDelta(*x1 - *cx, *y1 - *cy);
    int exchanged = 0;
    // Raising b by a turn makes the difference the clockwise sweep from a to b: 350 and 10 become
    // 350 and 370.
    if (a > b)
        b += 360.0;
    // Sweeps over half a turn are described from the other end. 10 and 350 are exchanged to 350
    // and 10, then raised to 350 and 370, so *b1 can exceed 360 while the sweep stays within 180.
    if (b - a > 180.0) {
        const double t = a;
        a = b;
        b = t;
        exchanged = 1;
    }
    if (a > b)
        b += 360.0;
    *b0 = a;
    *b1 = b;
    return exchanged;
}

double VertexBisectorBearing(double x0, double y0, double x1, double y1, double x2, double y2,
                             double x3, double y3)
{
    // The two legs must meet in exactly the same point; otherwise -1.0, which is no bearing, is
    // returned.
    if (x1 != x2 || y1 != y2)
        return -1.0;
    // The incoming leg is reversed so that both bearings point away from the vertex.
    const double bi = NormalizeAngle360(BearingFromDelta(x1 - x0, y1 - y0) + 180.0);
    const double bo = BearingFromDelta(x3 - x2, y3 - y2);
    const double m = (bo + bi) / 2.0;
    // The mean may fall on either side; this picks the one to the right of travel. North then east
    // gives (90 + 180) / 2 = 135, which stays; north then west gives 225, which is turned to 45.
    if (NormalizeAngle360(m - bo) >= 180.0)
        return NormalizeAngle360(m + 180.0);
    return m;
}

void ArcEndPoint(double x0, double y0, double length, double h0, double h1, double* x, double* y)
{
    double chord = 0.0;
    double bearing = 0.0;
    ArcChord(length, h0, h1, &chord, &bearing);
    *x = x0 + chord * SinDeg(bearing);
    *y = y0 + chord * CosDeg(bearing);
}

void ArcEndPointOffset(double x0, double y0, double offset, double length, double h0, double h1,
                       double* x, double* y)
{
    // The arc is followed on the track itself, and the offset is then set off at right angles to
    // the final heading, positive to the right.
    ArcEndPoint(x0, y0, length, h0, h1, x, y);
    *x += offset * CosDeg(h1);
    *y -= offset * SinDeg(h1);
}

void ArcPointBetweenOffsets(double x0, double y0, double o0, double a0, double o1, double a1,
                            double h0, double h1, double* x, double* y)
{
    // Removes the first offset to get from the given point back to the track; the arc length is
    // then the difference of the two along-track values.
    const double tx = x0 - o0 * CosDeg(h0);
    const double ty = y0 + o0 * SinDeg(h0);
    ArcEndPointOffset(tx, ty, o1, a1 - a0, h0, h1, x, y);
}

namespace {

// Chord of the move along the turning circle, or nothing for a zero move.
bool DeadReckonChord(double v, double h, double w, double t, double* dx, double* dy)
{
    // dx and dy stay unwritten here, so callers must test the result before using them.
    if (t == 0.0 || v == 0.0)
        return false;
    const double d = v * t;
    if (w == 0.0) {
        *dx = d * SinDeg(h);
        *dy = d * CosDeg(h);
        return true;
    }
    // w is in degrees per unit of t, and v in distance per the same unit.
    const double turn = w * t;
    double direction;
    double length;
    if (std::fabs(turn) <= 180.0) {
        direction = MeanAngle360(h + turn, h);
        length = d * Sinc(AngleDifference(h + turn, h) * kDegToRad / 2.0, false);
    } else {
        // Beyond a half turn the short way round is the rest of the circle.
        const double g = h - 180.0;
        // Turning the heading by 180 makes the short-way mean give the true chord direction. For
        // heading 0 and a turn of 270, g is -180 and the direction 135; the length comes from the
        // remaining quarter of the circumference v * 360 / |w|.
        direction = MeanAngle360(g + turn, g);
        length = (v * 360.0 / std::fabs(w) - d) *
                 Sinc(AngleDifference(g + turn, g) * kDegToRad / 2.0, false);
    }
    *dx = std::sin(direction * kDegToRad) * length;
    *dy = std::cos(direction * kDegToRad) * length;
    return true;
}

} // namespace

bool DeadReckonArc(double* x, double* y, double v, double h, double w, double t)
{
    double dx = 0.0;
    double dy = 0.0;
    if (!DeadReckonChord(v, h, w, t, &dx, &dy))
        return false;
    *x += dx;
    *y += dy;
    return true;
}

bool DeadReckonArcScaled(double* x, double* y, double v, double h, double w, double sx, double sy,
                         double t)
{
    // The scales are divisors below, so values near zero are refused before the position is
    // touched.
    if (std::fabs(sx) < 0.001 || std::fabs(sy) < 0.001)
        return false;
    double dx = 0.0;
    double dy = 0.0;
    if (!DeadReckonChord(v, h, w, t, &dx, &dy))
        return false;
    *x += dx / sx;
    *y += dy / sy;
    return true;
}

double PositionAgainstSegment(double x0, double y0, double x1, double y1, double r, double x,
                              double y, double* along, double* remaining, double* offset,
                              double* length, double* bearing)
{
    if (r == 0.0) {
        const double ux = x1 - x0;
        const double uy = y1 - y0;
        const double wx = x - x0;
        const double wy = y - y0;
        const double len = std::hypot(ux, uy);
        const double dist = std::hypot(wx, wy);
        *length = len;
        *bearing = BearingFromDelta(ux, uy);
        *along = 0.0;
        *remaining = 0.0;
        *offset = 0.0;
        if (len != 0.0 && dist != 0.0) {
            const double c = (ux * wx + uy * wy) / (len * dist);
            // Rounding can push c slightly beyond 1 when the point lies on the line, and the root
            // of a negative k would be NaN.
            const double k = 1.0 - c * c;
            *along = c * dist;
            *remaining = len - *along;
            *offset = std::sqrt(k > 0.0 ? k : 0.0) * dist;
            // Positive offsets lie to the right of travel. For a line from (0, 0) to (0, 10) and
            // the point (3, 4), along is 4, remaining 6 and offset 3.
            if (NormalizeAngle360(BearingFromDelta(wx, wy) - *bearing) > 180.0)
                *offset = -*offset;
        }
        return *along;
    }

    const double tangent = TangentBearing(x0, y0, x1, y1, r, true);
    // The centre stands at right angles to the start tangent, on the right for a positive radius.
    const double toCentre = r > 0.0 ? tangent + 90.0 : tangent - 90.0;
    const double cx = x0 + std::fabs(r) * SinDeg(toCentre);
    const double cy = y0 + std::fabs(r) * CosDeg(toCentre);
    // Distance from the centre decides the offset. Inside a clockwise arc and outside an
    // anticlockwise one both lie to the right, hence the two formulas give the same sign
    // convention as the straight case.
    const double dc = std::hypot(x - cx, y - cy);
    *offset = r > 0.0 ? r - dc : dc + r;
    const double bs = BearingFromDelta(x0 - cx, y0 - cy);
    const double be = BearingFromDelta(x1 - cx, y1 - cy);
    const double bp = BearingFromDelta(x - cx, y - cy);
    const double span = NormalizeAngle360(be - bs);
    double b;
    // A clockwise sweep of up to 180 belongs to a positive radius; a larger one means the short
    // arc runs anticlockwise, where r is negative and -r keeps the length positive. With r = -100
    // and span 270, the length is 200 * pi * 90 / 360 = 157.08.
    if (span <= 180.0) {
        *length = r * 2.0 * kPi * span / 360.0;
        *along = NormalizeAngle360(bp - bs) / span * *length;
        b = bp + 90.0;
    } else {
        *length = -r * 2.0 * kPi * (360.0 - span) / 360.0;
        *along = NormalizeAngle360(bs - bp) / (360.0 - span) * *length;
        b = bp - 90.0;
    }
    *bearing = NormalizeAngle360(b);
    *remaining = *length - *along;
    return *along;
}

double PointAtChainage(double k, double x0, double y0, double k0, double x1, double y1, double k1,
                       double r, double* x, double* y)
{
    bool exchanged = false;
    // The calculation below needs rising chainages. Run backwards, the same arc turns the other
    // way, so the radius changes sign along with the exchange of ends, and the bearing is turned
    // back at the end.
    if (k1 < k0) {
        double t = x0; x0 = x1; x1 = t;
        t = y0; y0 = y1; y1 = t;
        t = k0; k0 = k1; k1 = t;
        r = -r;
        exchanged = true;
    }
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double c = std::hypot(dx, dy);
    const double cb = std::atan2(dx, dy);
    double bearing;
    if (r == 0.0) {
        // Chainage is scaled to the actual distance: between 100 and 200, k = 150 gives the
        // midpoint whatever the chord measures. With equal chainages k - k0 counts as plain
        // distance, and a zero chord gives t = 0.
        const double len = k1 > k0 ? k1 - k0 : c;
        const double t = len > 0.0 ? (k - k0) / len : len;
        *x = x0 + t * dx;
        *y = y0 + t * dy;
        bearing = cb;
    } else {
        const double a = std::acos(Clamp1(c / 2.0 / std::fabs(r)));
        const double start = StartTangent(cb, a, r);
        if (k == k0) {
            *x = x0;
            *y = y0;
            bearing = start;
        } else {
            // The chainage fraction is applied to the true arc length. When both chainages are
            // equal there is no fraction, and k - k0 times 1000 is used as the distance along the
            // arc.
            const double dist = k1 > k0 ? (k - k0) / (k1 - k0) * 2.0 * std::asin(c / 2.0 / r) * r
                                        : (k - k0) * 1000.0;
            const double cp = 2.0 * r * std::sin(dist / 2.0 / r);
            const double a2 = std::acos(Clamp1(cp / 2.0 / std::fabs(r)));
            // Start tangent plus half the angle travelled: the quarter turns in a and a2 cancel,
            // which leaves a - a2 as the swing from the full chord.
            const double dir = r > 0.0 ? cb + (a - a2) : cb - (a - a2);
            *x = x0 + cp * std::sin(dir);
            *y = y0 + cp * std::cos(dir);
            // The tangent at the point is the start tangent of the rest of the arc.
            const double rx = x1 - *x;
            const double ry = y1 - *y;
            const double rc = std::hypot(rx, ry);
            const double ra = std::acos(Clamp1(rc / 2.0 / std::fabs(r)));
            bearing = StartTangent(std::atan2(rx, ry), ra, r);
        }
    }
    // Reverses the tangent so that it follows the direction the caller gave.
    if (exchanged)
        bearing = bearing >= kPi ? bearing - kPi : bearing + kPi;
    return OnceInto2Pi(bearing);
}

int LineCircleIntersect(double x0, double y0, double x1, double y1, double cx, double cy, double r,
                        double* xa, double* ya, double* xb, double* yb)
{
    const double ux = x1 - x0;
    const double uy = y1 - y0;
    const double a = ux * ux + uy * uy;
    const double b = 2.0 * (ux * (x0 - cx) + uy * (y0 - cy));
    const double c = cx * cx + cy * cy + x0 * x0 + y0 * y0 - 2.0 * (cx * x0 + cy * y0) - r * r;
    // The line is treated as endless: the parameter is not held to 0 to 1, so points beyond either
    // end are reported too.
    const double disc = b * b - 4.0 * a * c;
    if (disc == 0.0) {
        const double t = -b / (2.0 * a);
        SetIf(xa, x0 + t * ux);
        SetIf(ya, y0 + t * uy);
        SetIf(xb, 0.0);
        SetIf(yb, 0.0);
        return 1;
    }
    if (disc > 0.0) {
        const double root = std::sqrt(disc);
        // The larger parameter comes first, so point a lies further along the direction of travel.
        // From (0, 0) towards (1, 0), a circle at (5, 0) with r = 2 gives 7, then 3.
        const double t1 = (root - b) / (2.0 * a);
        const double t2 = (-b - root) / (2.0 * a);
        SetIf(xa, x0 + t1 * ux);
        SetIf(ya, y0 + t1 * uy);
        SetIf(xb, x0 + t2 * ux);
        SetIf(yb, y0 + t2 * uy);
        return 2;
    }
    SetIf(xa, 0.0);
    SetIf(ya, 0.0);
    SetIf(xb, 0.0);
    SetIf(yb, 0.0);
    return 0;
}

int ArcSegmentIntersect(double r, double b0, double b1, double cx, double cy, double x0, double y0,
                        double x1, double y1, double* x, double* y, int* quadrant)
{
    *x = 0.0;
    *y = 0.0;
    *quadrant = 1;
    const double bl = BearingFromDelta(x1 - x0, y1 - y0);
    const double ba = BearingFromDelta(x0 - cx, y0 - cy);
    const double bb = BearingFromDelta(x1 - cx, y1 - cy);

    const double e0x = cx + r * SinDeg(b0);
    const double e0y = cy + r * CosDeg(b0);
    const double e1x = cx + r * SinDeg(b1);
    const double e1y = cy + r * CosDeg(b1);
    // Numbers the arc by where its second end lies from the first: 1 right and level or higher, 2
    // right and lower, 3 lower and not right, 4 the rest.
    int q;
    if (e1x > e0x)
        q = e1y >= e0y ? 1 : 2;
    else
        q = e0y > e1y ? 3 : 4;

    if (bl == b0 || bl + 180.0 == b0) {
        *x = e0x;
        *y = e0y;
        *quadrant = q;
        return 1;
    }
    if (bl == b1 || bl + 180.0 == b1) {
        *x = e1x;
        *y = e1y;
        *quadrant = q;
        return 1;
    }
    // Past the end-point tests, just segments on a line through the centre are handled, running
    // outwards or inwards. The bearings are compared for exact equality, so the slightest
    // deviation counts as no intersection.
    const bool through = bl == ba && bl == bb;
    const bool throughReverse = bl + 180.0 == ba && bl + 180.0 == bb;
    if (!through && !throughReverse) {
        *quadrant = q;
        return 0;
    }
    const double px = cx + r * SinDeg(ba);
    const double py = cy + r * CosDeg(ba);
    // For an inward segment the point is written even if the test below then returns 0, so the
    // return value decides, not x and y.
    if (throughReverse) {
        *x = px;
        *y = py;
    }
    *quadrant = q;
    // Works out from the quadrant and the side of the centre whether bearings grow from b0 to b1,
    // which sets the order of the limits in the next test.
    const bool increasing = (q == 1 && e0x <= cx) || (q == 2 && cx < e0x) ||
                            (q == 3 && cx < e1x) || (q == 4 && e1x <= cx);
    const bool inside = increasing ? (b0 < ba && ba < b1) : (b1 < ba && ba < b0);
    if (!inside)
        return 0;
    *x = px;
    *y = py;
    return 1;
}

bool IsOnArcSide(int quadrant, double x0, double y0, double x1, double y1, double x2, double y2)
{
    const double c1 = BearingFromDelta(x1 - x0, y1 - y0);
    const double c2 = BearingFromDelta(x2 - x0, y2 - y0);
    // Equal bearings pass in both groups, so a point in line with (x1, y1) is accepted for every
    // quadrant, as is each point when the quadrant is outside 1 to 4.
    if (quadrant == 1 || quadrant == 4)
        return c2 <= c1;
    if (quadrant == 2 || quadrant == 3)
        return c1 <= c2;
    return true;
}
