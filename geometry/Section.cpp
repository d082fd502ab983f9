// Survey line sections and the relation of a position to a section.
//
// Notation: S, E the start and end points, P the position, C the arc centre,
// r the signed radius, L the horizontal length; along is measured from S in the
// direction of travel, cross positive to the right of it.
//
// What the section guards:
// - A position before the start of an arc is related to the nearer end's
//   tangent, as one beyond its end is; an angular measure would extrapolate
//   along the circle (far beyond -L on the far side).
// - The point cache knows whether it holds a real query, so that a query at
//   (0, 0, 0) with heading 0 on a fresh section is computed, not answered with
//   the cleared record.
// - Reading a section commits nothing until all of its fields are read.
// - The offset copy of a section without length keeps its points instead of
//   dividing by the zero length; so does the 3D distance to a segment without
//   length, which is the distance to its point.

#include "geometry/Section.h"

#include "geometry/Angles.h"
#include "geometry/Arcs.h"
#include "geometry/GeometryInternal.h"

#include <algorithm>
#include <cmath>

namespace {

using geometry_internal::kPi;

double Hypot2(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

} // namespace

// ---------------------------------------------------------------------------
// Geometry

sSectionGeometry ComputeSectionGeometry(const sSectionPoint& start, const sSectionPoint& end, double r)
{
    // The scales start at 1 and the centre at the chord midpoint. These values stand for a section
    // without length, since the later steps replace them only where a non-zero length or chord, or
    // a large enough sagitta, allows it.
    sSectionGeometry g;
    g.radius = r;
    g.dx = end.x - start.x;
    g.dy = end.y - start.y;
    g.dz = end.z - start.z;
    g.centreX = (start.x + end.x) / 2.0;
    g.centreY = (start.y + end.y) / 2.0;
    g.chord = Hypot2(g.dx, g.dy);
    g.chord3D = std::sqrt(g.dx * g.dx + g.dy * g.dy + g.dz * g.dz);
    g.kpScale = 1.0;
    g.arcRatio = 1.0;

    // Only an exact 0 takes the straight formulas. A very large radius still gets its tangents and
    // length from the arc formulas, and the sagitta then decides whether it is handled as an arc.
    if (r == 0.0) {
        const double b = BearingFromDelta(g.dx, g.dy);
        g.startBearing = g.chordBearing = g.endBearing = b;
        g.length = g.chord;
        g.length3D = g.chord3D;
        g.sagitta = 0.0;
    } else {
        g.startBearing = TangentBearingFromDelta(g.dx, g.dy, r, true);
        g.chordBearing = BearingFromDelta(g.dx, g.dy);
        g.endBearing = TangentBearingFromDelta(g.dx, g.dy, r, false);
        // Passing 0 for the height difference gives the horizontal length, which the KP scale and
        // the along distances are based on; the next line passes dz for the sloping length.
        g.length = ArcLength3DFromDelta(g.dx, g.dy, 0.0, r);
        g.length3D = ArcLength3DFromDelta(g.dx, g.dy, g.dz, r);
        g.sagitta = ArcSagittaFromDelta(g.dx, g.dy, r);
    }

    if (g.sagitta > kArcSagittaLimit) {
        const double ux = g.dx / g.chord;
        const double uy = g.dy / g.chord;
        // Centre to the right of the chord for a clockwise arc, to the left otherwise.
        const double px = r > 0.0 ? uy : -uy;
        const double py = r > 0.0 ? -ux : ux;
        // Distance from the chord midpoint to the centre, by Pythagoras. With r = 5, S = (0, 0)
        // and E = (6, 0) it is sqrt(25 - 9) = 4; travel is eastward, so the centre lies to the
        // south at (3, -4). The max keeps the root real when the radius is shorter than half the
        // chord.
        const double h = std::sqrt(std::max(r * r - g.chord * g.chord / 4.0, 0.0));
        g.centreX += h * px;
        g.centreY += h * py;
    }

    // The scale carries the sign of the KP direction: KP 10 to 9 over 1000 m gives -0.001. Without
    // length it stays 1, so later code can multiply or divide by it.
    if (g.length > 0.0)
        g.kpScale = (end.kp - start.kp) / g.length;
    if (r != 0.0 && g.chord > 0.0)
        g.arcRatio = g.length / g.chord;
    return g;
}

// ---------------------------------------------------------------------------
// Distances and bearings of a position to a section and its ends

namespace {

// Along and cross on an arc, steps 1 to 4 of the arc rule.
void ArcAlongCross(sPointAgainstSection& p, const sSectionPoint& start, const sSectionPoint& end,
                   const sSectionGeometry& g)
{
    const double L = g.length;
    const double r = g.radius;
    // The caller hands over a record whose end distances are filled and whose along and cross are
    // still 0, so returning here reports a position exactly on the start.
    if (p.distanceToStart < kOnPointTolerance)
        return;
    if (p.distanceToEnd < kOnPointTolerance) {
        p.along = L;
        return;
    }

    // The radius from the centre to a point is at right angles to the tangent there. A clockwise
    // arc that starts northward has its centre to the east, so the start is seen from the centre
    // at 0 - 90 = 270 degrees; for an anticlockwise arc it is 90.
    const double off = r >= 0.0 ? 90.0 : -90.0;
    const double a1 = NormalizeAngle360(g.startBearing - off); // centre to start
    const double a2 = NormalizeAngle360(g.endBearing - off);   // centre to end
    // Measured clockwise from start to end. A clockwise minor arc gives at most 180; an
    // anticlockwise one gives more, and its own angle is then 360 - sweep. The test below
    // therefore also tells the two directions apart.
    const double sweep = NormalizeAngle360(a2 - a1);
    const double bp = BearingFromDelta(p.x - g.centreX, p.y - g.centreY);
    const double dp = Hypot2(p.x - g.centreX, p.y - g.centreY);

    if (sweep <= 180.0) {
        // Outside the circle is to the left of a clockwise arc, so cross turns negative there.
        p.cross = r - dp;
        // The angle passed since the start, as a share of the whole arc, times its length. With r
        // = 100 and tangents 0 and 90, a1 is 270, sweep 90 and L about 157.08; a position seen
        // from the centre at 315 gives 45 / 90 * L, about 78.54.
        p.along = NormalizeAngle180(bp - a1) / sweep * L;
        p.sectionBearing = NormalizeAngle360(bp + 90.0);
    } else {
        // The radius is negative in this case, so r + dp is the distance beyond the circle, and
        // outside is now the right-hand side.
        p.cross = r + dp;
        p.along = NormalizeAngle180(a1 - bp) / (360.0 - sweep) * L;
        p.sectionBearing = NormalizeAngle360(bp - 90.0);
    }

    // The foot point lies outside the arc: relate the position to the tangent
    // of the nearer end instead.
    if (p.along > L || p.along < 0.0) {
        // When both ends are equally far away, the start is taken.
        const bool fromStart = !(p.distanceToEnd < p.distanceToStart);
        const double qx = fromStart ? start.x : end.x;
        const double qy = fromStart ? start.y : end.y;
        // The tangent is pointed away from the arc: backwards at the start, onwards at the end.
        // The projection a below thus grows with the distance from the arc at either end.
        const double d = fromStart ? NormalizeAngle360(g.startBearing + 180.0) : g.endBearing;
        const double D = fromStart ? p.distanceToStart : p.distanceToEnd;
        const double vx = D * std::sin(d * kDegToRad);
        const double vy = D * std::cos(d * kDegToRad);
        const double wx = p.x - qx;
        const double wy = p.y - qy;
        const double dq = Hypot2(wx, wy);
        if (D == 0.0 || dq == 0.0)
            return;
        // Cosine of the angle between the outward tangent and the line from the chosen end to the
        // position. It yields the part along the tangent (a) and, through the sine, the part
        // across it; the sine has no sign, so the side comes from the bearings below.
        const double c = (wx * vx + wy * vy) / (dq * D);
        const double a = c * dq;
        double cross = std::sqrt(std::max(1.0 - c * c, 0.0)) * dq;
        const double s = fromStart ? g.startBearing : g.endBearing;
        if (AngleDifference(BearingFromDelta(wx, wy), s) < 0.0)
            cross = -cross;
        p.cross = cross;
        // Along counts from the start, so the outward projection is subtracted from 0 at the start
        // but added to L at the end.
        p.along = fromStart ? -a : L + a;
    }
}

} // namespace

void ComputePointAgainstSection(sPointAgainstSection* result, double x, double y, double z, double heading,
                                const sSectionPoint& start, const sSectionPoint& end,
                                const sSectionGeometry& g, bool startExtended, bool endExtended)
{
    // Everything is built in a fresh record and copied out at the end. The branches below rely on
    // along and cross being 0 when they leave them alone for a position on an end point.
    sPointAgainstSection p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.heading = heading;
    p.dxs = x - start.x;
    p.dys = y - start.y;
    p.dxe = x - end.x;
    p.dye = y - end.y;
    p.distanceToStart = Hypot2(p.dxs, p.dys);
    p.distanceToEnd = Hypot2(p.dxe, p.dye);
    p.bearingToStart = BearingFromDelta(-p.dxs, -p.dys);
    p.bearingToEnd = BearingFromDelta(-p.dxe, -p.dye);
    // Holds for straight sections and points; ArcAlongCross replaces it by the tangent at the foot
    // point where it computes one.
    p.sectionBearing = g.startBearing;

    if (g.length == 0.0) {
        // A point: along and cross are taken against the vessel's heading.
        const double d = p.distanceToStart;
        if (d >= kOnPointTolerance) {
            // Along is positive while the point lies ahead of the heading. With the point at (0,
            // 0), heading 0 and the position at (3, -4), the distance is 5 and the cosine 0.8, so
            // along is 4 and cross is 3: the position is to the right of the point.
            const double a = NormalizeAngle360(p.bearingToStart - heading) * kDegToRad;
            const double c = std::cos(a);
            p.along = d * c;
            p.cross = std::sqrt(std::max(1.0 - c * c, 0.0)) * d;
            if (AngleDifference(heading, p.bearingToStart) < 0.0)
                p.cross = -p.cross;
        }
    } else if (g.sagitta > kArcSagittaLimit) {
        ArcAlongCross(p, start, end, g);
    } else if (p.distanceToStart >= kOnPointTolerance) {
        if (p.distanceToEnd < kOnPointTolerance) {
            p.along = g.length;
        } else {
            // The dot product gives the cosine of the angle at the start. For a section from (0,
            // 0) to (0, 100) and a position at (30, 40) the distance is 50 and c = 0.8, so along
            // is 40 and cross 0.6 * 50 = 30. Rounding can push c * c just above 1, which the max
            // absorbs.
            const double c = (g.dx * p.dxs + g.dy * p.dys) / (p.distanceToStart * g.length);
            p.along = c * p.distanceToStart;
            p.cross = std::sqrt(std::max(1.0 - c * c, 0.0)) * p.distanceToStart;
            if (AngleDifference(p.bearingToStart, g.startBearing) > 0.0)
                p.cross = -p.cross;
        }
    }

    if (g.length == 0.0) {
        p.kp = p.along + start.kp;
    } else {
        double kp = start.kp + g.kpScale * p.along;
        // Which side counts as beyond an end depends on the KP direction. With KP falling from 10
        // to 9 over 1000 m, along 1200 gives 8.8, which is held at 9 unless the end is extended.
        // Only the KP is held; along keeps its full value.
        const bool rising = end.kp >= start.kp;
        if (!endExtended) {
            if (rising ? kp > end.kp : kp < end.kp)
                kp = end.kp;
        }
        if (!startExtended) {
            if (rising ? kp < start.kp : kp > start.kp)
                kp = start.kp;
        }
        p.kp = kp;
    }

    // The section's height at the foot point, interpolated by along. Beyond the ends it stays at
    // the height of that end, even where the KP is extended.
    double reference = start.z;
    if (g.dz != 0.0 && g.length > 0.0) {
        if (p.along >= g.length)
            reference = end.z;
        else if (p.along > 0.0)
            reference = start.z + g.dz * p.along / g.length;
    }
    p.heightDifference = z - reference;

    *result = p;
}

void PointOnSectionAtKp(double* x, double* y, double* z, double* bearingRad, double kp,
                        const sSectionPoint& start, const sSectionPoint& end, const sSectionGeometry& g)
{
    if (g.length == 0.0) {
        *x = start.x;
        *y = start.y;
        *z = start.z;
        *bearingRad = 0.0;
        return;
    }

    // Work from the end with the lower KP.
    const bool exchanged = !(end.kp > start.kp);
    const sSectionPoint& from = exchanged ? end : start;
    const sSectionPoint& to = exchanged ? start : end;
    const double fromBearing = exchanged ? NormalizeAngle360(g.endBearing + 180.0) : g.startBearing;
    const double toBearing = exchanged ? NormalizeAngle360(g.startBearing + 180.0) : g.endBearing;
    const double r = exchanged ? -g.radius : g.radius;
    const double kf = from.kp;
    const double kt = to.kp;
    // Fraction of the way from the lower KP; it is negative before it and above 1 past the higher
    // one. With KP 5 at the start and 3 at the end, KP 3.5 gives 0.25, counted from the end point.
    const double f = (kp - kf) / (kt - kf);
    const double L = g.length;
    *z = from.z + f * (to.z - from.z);

    double bearing = 0.0; // degrees, from "from" towards "to"
    // The unclamped fraction extends the line past either end by itself. The bearing is taken from
    // the start tangent, not from fromBearing, because callers expect it from start to end even
    // after an exchange.
    if (!(g.sagitta > kArcSagittaLimit)) {
        const double b = fromBearing * kDegToRad;
        *x = from.x + f * L * std::sin(b);
        *y = from.y + f * L * std::cos(b);
        *bearingRad = g.startBearing * kDegToRad;
        return;
    }

    // f is negative here, so the step goes backwards along the tangent, and the height set above
    // continues the slope.
    if (kp < kf) {
        const double b = fromBearing * kDegToRad;
        *x = from.x + f * L * std::sin(b);
        *y = from.y + f * L * std::cos(b);
        bearing = fromBearing;
    } else if (kp > kt) {
        const double t = (kp - kt) / (kt - kf);
        const double b = toBearing * kDegToRad;
        *x = to.x + t * L * std::sin(b);
        *y = to.y + t * L * std::cos(b);
        *z = to.z + t * (to.z - from.z);
        bearing = toBearing;
    } else {
        // Half the central angle of the whole arc; the partial chord to the point
        // at fraction f turns from the full chord towards the "from" tangent.
        const double R = std::fabs(r);
        // The min protects asin when half the chord is longer than the radius.
        const double a = std::asin(std::min(g.chord / 2.0 / R, 1.0));
        // Chord from the "from" point that spans the central angle 2fa. For a clockwise quarter
        // arc with R = 100 that leaves (0, 0) northward, f = 0.5 gives a = 45 degrees, a partial
        // chord of about 76.54 and a turn of 22.5 from the chord bearing 45, so the point is about
        // (29.29, 70.71).
        const double partial = 2.0 * R * std::sin(f * a);
        const double chordBearing = BearingFromDelta(to.x - from.x, to.y - from.y) * kDegToRad;
        const double turn = (1.0 - f) * a;
        const double b = r > 0.0 ? chordBearing - turn : chordBearing + turn;
        *x = from.x + partial * std::sin(b);
        *y = from.y + partial * std::cos(b);
        const double fromTangent = fromBearing * kDegToRad;
        // The tangent turns by the central angle covered so far, twice f times the half angle, in
        // the direction given by the sign of r.
        const double tangent = r > 0.0 ? fromTangent + 2.0 * f * a : fromTangent - 2.0 * f * a;
        bearing = NormalizeAngle360(tangent / kDegToRad);
    }
    // Up to here the bearing follows rising KP; turning it restores the direction from start to
    // end.
    if (exchanged)
        bearing = NormalizeAngle360(bearing + 180.0);
    *bearingRad = bearing * kDegToRad;
}

void PositionOnSectionAtKp(double* x, double* y, double* z, double kp, double offset,
                           const sSectionPoint& start, const sSectionPoint& end, const sSectionGeometry& g)
{
    if (g.length == 0.0) {
        *x = start.x;
        *y = start.y;
        *z = start.z;
        return;
    }
    // Equal KPs give a scale of 0, which must not become a divisor. With 1 instead, the test below
    // still recognises the start KP and returns the start point before PointOnSectionAtKp would
    // divide by the KP difference.
    const double s = g.kpScale == 0.0 ? 1.0 : g.kpScale;
    if ((kp - start.kp) / s == 0.0 && offset == 0.0) {
        *x = start.x;
        *y = start.y;
        *z = start.z;
        return;
    }
    double px = 0.0, py = 0.0, pz = 0.0, b = 0.0;
    PointOnSectionAtKp(&px, &py, &pz, &b, kp, start, end, g);
    if (offset != 0.0) {
        // The bearing runs from start to end, so its right-hand side is the wrong one when KP
        // falls. On a northward section with falling KP an offset of 5 moves the point 5 to the
        // west, the right-hand side when facing south.
        const double o = end.kp > start.kp ? offset : -offset;
        px += o * std::sin(b + kPi / 2.0);
        py += o * std::cos(b + kPi / 2.0);
    }
    *x = px;
    *y = py;
    *z = pz;
}

double DistancePointToSegment3D(double px, double py, double pz, double ax, double ay, double az, double bx,
                                double by, double bz)
{
    const double abx = bx - ax, aby = by - ay, abz = bz - az;
    const double bpx = px - bx, bpy = py - by, bpz = pz - bz;
    // A positive dot product means that P lies past B, so B is the nearest point; the mirrored
    // test below does the same for A. What remains lies beside the segment.
    if (bpx * abx + bpy * aby + bpz * abz > 0.0)
        return std::sqrt(bpx * bpx + bpy * bpy + bpz * bpz);
    const double apx = px - ax, apy = py - ay, apz = pz - az;
    if (apx * -abx + apy * -aby + apz * -abz > 0.0)
        return std::sqrt(apx * apx + apy * apy + apz * apz);
    const double ab = std::sqrt(abx * abx + aby * aby + abz * abz);
    // With A and B equal both dot products above are 0, so such a segment arrives here.
    if (ab == 0.0)
        return std::sqrt(apx * apx + apy * apy + apz * apz);
    // The length of the cross product is the area of the parallelogram on AB and AP; divided by
    // the base AB it gives the height. A = (0, 0, 0), B = (10, 0, 0) and P = (4, 3, 0) give 30 /
    // 10 = 3.
    const double cx = aby * apz - abz * apy;
    const double cy = abz * apx - abx * apz;
    const double cz = abx * apy - aby * apx;
    return std::sqrt(cx * cx + cy * cy + cz * cz) / ab;
}

// ---------------------------------------------------------------------------
// CSection

CSection::CSection() = default;

CSection::CSection(double startX, double startY, double startZ, double endX, double endY, double endZ,
                   double startKp, double endKp, double radius, double value1, double value2, bool startExtended,
                   bool endExtended)
{
    m_start = {startX, startY, startZ, startKp, value1};
    m_end = {endX, endY, endZ, endKp, value2};
    // ComputeGeometry takes the radius from m_geometry, so it has to be stored there first. The
    // same order is kept wherever the radius changes.
    m_geometry.radius = radius;
    ComputeGeometry();
    ClearPointResult();
    m_flags = (startExtended ? eStartExtended : 0u) | (endExtended ? eEndExtended : 0u);
}

CSection::CSection(const sSectionRecord& rec, bool startExtended, bool endExtended)
    : CSection(rec.startX, rec.startY, rec.startZ, rec.endX, rec.endY, rec.endZ, rec.startKp, rec.endKp,
               rec.radius, rec.value1, rec.value2, startExtended, endExtended)
{
}

// Assigning a new section also clears the flags, the end values and the cached query.
void CSection::Reset() { *this = CSection(); }

void CSection::Set(double startX, double startY, double startZ, double endX, double endY, double endZ,
                   double startKp, double endKp, double radius)
{
    // Must come first, as it wipes the points and the radius too. It also drops the cached query,
    // so no refresh is needed afterwards.
    Reset();
    m_start = {startX, startY, startZ, startKp, 0.0};
    m_end = {endX, endY, endZ, endKp, 0.0};
    m_geometry.radius = radius;
    ComputeGeometry();
}

void CSection::SetRadius(double r)
{
    m_geometry.radius = r;
    ComputeGeometry();
    // The cache compares only the query, not the section it was computed for. A method that
    // changes geometry, KPs or flags therefore has to refresh or clear the result, or the next
    // query at the same position would get the old answer.
    RefreshPointResult();
}

void CSection::SetEndPoints(double startX, double startY, double startZ, double endX, double endY, double endZ)
{
    SetEndPointsAndRadius(startX, startY, startZ, endX, endY, endZ, m_geometry.radius);
}

void CSection::SetEndPointsAndRadius(double startX, double startY, double startZ, double endX, double endY,
                                     double endZ, double r)
{
    m_start.x = startX;
    m_start.y = startY;
    m_start.z = startZ;
    m_end.x = endX;
    m_end.y = endY;
    m_end.z = endZ;
    m_geometry.radius = r;
    ComputeGeometry();
    RefreshPointResult();
}

sSectionRecord CSection::GetRecord() const
{
    // Filled by position, so the order must match the fields of sSectionRecord, where the radius
    // precedes the KPs; the long constructor takes the radius after them.
    return {m_start.x, m_start.y, m_start.z, m_end.x,   m_end.y,      m_end.z,
            m_geometry.radius, m_start.kp, m_end.kp, m_start.value, m_end.value};
}

// Replaces the whole geometry; the radius survives because it is passed in and copied into the new
// record.
void CSection::ComputeGeometry() { m_geometry = ComputeSectionGeometry(m_start, m_end, m_geometry.radius); }

void CSection::ClearPointResult()
{
    m_point = sPointAgainstSection();
    m_pointValid = false;
}

void CSection::SetStartExtended(bool on)
{
    m_flags = on ? (m_flags | eStartExtended) : (m_flags & ~uint32_t(eStartExtended));
    // The KP of the cached result is held at the ends or not depending on the flags.
    RefreshPointResult();
}

void CSection::SetEndExtended(bool on)
{
    m_flags = on ? (m_flags | eEndExtended) : (m_flags & ~uint32_t(eEndExtended));
    RefreshPointResult();
}

void CSection::SetKps(double startKp, double endKp)
{
    m_start.kp = startKp;
    m_end.kp = endKp;
    // The scale is the one part of the geometry that depends on the KPs, so the rest need not be
    // computed again.
    m_geometry.kpScale = m_geometry.length > 0.0 ? (endKp - startKp) / m_geometry.length : 1.0;
    // The cached KP belongs to the old numbering.
    RefreshPointResult();
}

void CSection::SetValues(double value1, double value2)
{
    // The values enter neither the geometry nor the point result, so nothing has to be refreshed.
    m_start.value = value1;
    m_end.value = value2;
}

void CSection::Reverse()
{
    if (m_geometry.length == 0.0)
        return;
    std::swap(m_start.x, m_end.x);
    std::swap(m_start.y, m_end.y);
    std::swap(m_start.z, m_end.z);
    std::swap(m_start.kp, m_end.kp);
    // Both flags are read before either is cleared, as they change places: an extension belongs to
    // its point, not to the role of start or end.
    const bool startExt = IsStartExtended();
    const bool endExt = IsEndExtended();
    m_flags &= ~uint32_t(eStartExtended | eEndExtended);
    m_flags |= (endExt ? eStartExtended : 0u) | (startExt ? eEndExtended : 0u);
    // The same curve travelled the other way bends to the other side; with the ends exchanged, the
    // negated radius keeps the centre where it was.
    m_geometry.radius = -m_geometry.radius;
    ComputeGeometry();
    RefreshPointResult();
}

bool CSection::Split(std::vector<CSection>* parts, double longestPart) const
{
    if (!(m_geometry.length > 0.0))
        return false;
    parts->clear();
    // A limit this small is not used for cutting; the section comes back whole.
    if (longestPart < 0.1) {
        parts->push_back(*this);
        return true;
    }
    double L = m_geometry.length;
    // Removes rounding noise that would cost an extra part: 100.000001 cut at 10 would give
    // ceil(10.0000001) = 11 parts instead of 10.
    if (std::fabs(L - std::round(L)) < 0.00001)
        L = std::round(L);
    // Also returned whole are arcs and sections only slightly longer than the limit: a length of
    // 100 with a limit of 90 stays one part, while a limit of 75 gives two of 50. A whole copy
    // keeps its KPs, values and flags, unlike the cut parts below.
    if (longestPart / L > 0.8 || IsArc()) {
        parts->push_back(*this);
        return true;
    }
    // Rounding up keeps the equal parts within the limit: 100 cut at 30 gives 4 parts of 25.
    const int n = static_cast<int>(std::ceil(L / longestPart));
    const double step = L / n;
    const double b = m_geometry.startBearing * kDegToRad;
    const double ex = std::sin(b) * step;
    const double ny = std::cos(b) * step;
    const double dz = (m_end.z - m_start.z) / n;
    parts->reserve(static_cast<size_t>(n));
    double x = m_start.x, y = m_start.y, z = m_start.z;
    for (int i = 0; i < n; ++i) {
        CSection part;
        // Cut parts are straight and carry KPs, values and flags of 0; a caller that needs
        // chainage has to assign it. The end uses the same sums as the next part's start, so
        // neighbours meet.
        part.Set(x, y, z, x + ex, y + ny, z + dz, 0.0, 0.0, 0.0);
        parts->push_back(part);
        x += ex;
        y += ny;
        z += dz;
    }
    return true;
}

void CSection::SetToOffsetOf(const CSection& source, double a, double b, bool reversed)
{
    // Everything needed from the source is read before the members are written further down, so a
    // section can be offset from itself.
    const sSectionGeometry& sg = source.m_geometry;
    double sx = source.m_start.x, sy = source.m_start.y;
    double ex = source.m_end.x, ey = source.m_end.y;
    double radius = 0.0;

    if (!source.IsArc()) {
        if (sg.length > 0.0) {
            // Unit vector of travel. For a northward section it is (0, 1) and the right-hand
            // vector (1, 0), so a = 5 and b = 2 move both ends by (5, 2); reversed, by (-5, -2).
            double ux = sg.dx / sg.length, uy = sg.dy / sg.length;
            if (reversed) {
                ux = -ux;
                uy = -uy;
            }
            const double px = uy, py = -ux; // to the right
            const double mx = a * px + b * ux, my = a * py + b * uy;
            sx += mx;
            sy += my;
            ex += mx;
            ey += my;
        }
    } else {
        const double R = std::fabs(sg.radius);
        const double cx = sg.centreX, cy = sg.centreY;
        // Towards the centre is to the right of a clockwise arc.
        const bool inwards = (sg.radius > 0.0) != reversed;
        // Moves one end by a along its own radius and by b along the tangent there. (dx, dy) is
        // the right-hand direction, and turning it a quarter to the left gives the direction of
        // travel.
        auto move = [&](double& x, double& y) {
            const double exr = (x - cx) / R, eyr = (y - cy) / R;
            const double dx = inwards ? -exr : exr, dy = inwards ? -eyr : eyr;
            const double tx = -dy, ty = dx;
            x += a * dx + b * tx;
            y += a * dy + b * ty;
        };
        move(sx, sy);
        move(ex, ey);
        // Both ends keep a common distance from the old centre, which becomes the new radius: R =
        // 100, a = 20 inwards and b = 60 give sqrt(3600 + 6400) = 100. The sign of the source is
        // then restored, as the arc still bends the same way.
        radius = inwards ? std::sqrt(b * b + (R - a) * (R - a)) : std::sqrt(b * b + (R + a) * (R + a));
        if (sg.radius < 0.0)
            radius = -radius;
    }

    m_start.x = sx;
    m_start.y = sy;
    // The offset copy is flat: both heights become 0. KPs, values and flags are not taken from the
    // source; this section keeps its own.
    m_start.z = 0.0;
    m_end.x = ex;
    m_end.y = ey;
    m_end.z = 0.0;
    m_geometry.radius = radius;
    ComputeGeometry();
    RefreshPointResult();
}

double CSection::GetJointGateBearing(const CSection& next) const
{
    // Looking back along the incoming section and ahead along the outgoing one, the mean of the
    // two bearings halves the angle between them.
    const double bi = NormalizeAngle360(m_geometry.endBearing + 180.0);
    const double bo = next.m_geometry.startBearing;
    const double m = (bi + bo) / 2.0;
    // The mean can fall on the left, in which case the opposite direction is the right one.
    // Straight on northward: 180 and 0 give 90, kept. Arriving at 0 and leaving at 270: 180 and
    // 270 give 225, which is turned to 45.
    return NormalizeAngle360(m - bo) >= 180.0 ? NormalizeAngle360(m + 180.0) : m;
}

bool CSection::operator==(const CSection& o) const
{
    if (this == &o)
        return true;
    const sSectionGeometry& g = m_geometry;
    const sSectionGeometry& h = o.m_geometry;
    const sPointAgainstSection& p = m_point;
    const sPointAgainstSection& q = o.m_point;
    // The cached query takes part, so two sections with equal definitions compare unequal after
    // being asked about different positions.
    return m_version == o.m_version && m_start.x == o.m_start.x && m_start.y == o.m_start.y &&
           m_start.z == o.m_start.z && m_start.kp == o.m_start.kp && m_start.value == o.m_start.value &&
           m_end.x == o.m_end.x && m_end.y == o.m_end.y && m_end.z == o.m_end.z && m_end.kp == o.m_end.kp &&
           m_end.value == o.m_end.value && g.radius == h.radius && g.centreX == h.centreX &&
           g.centreY == h.centreY && g.length == h.length && g.length3D == h.length3D &&
           g.startBearing == h.startBearing && g.endBearing == h.endBearing && m_flags == o.m_flags &&
           p.x == q.x && p.y == q.y && p.z == q.z && p.heading == q.heading && p.along == q.along &&
           p.cross == q.cross && p.distanceToStart == q.distanceToStart && p.distanceToEnd == q.distanceToEnd &&
           p.bearingToStart == q.bearingToStart && p.bearingToEnd == q.bearingToEnd &&
           p.sectionBearing == q.sectionBearing && p.heightDifference == q.heightDifference && p.kp == q.kp;
}

void CSection::serialize_to(Hvl::IArchive& ar) const
{
    ar << int32_t(kVersion);
    // Only the defining fields are written; lengths, bearings and the centre are derived again on
    // reading. serialize_from must read in exactly this order.
    ar << m_start.x << m_start.y << m_start.z << m_end.x << m_end.y << m_end.z;
    ar << m_geometry.radius << m_start.kp << m_end.kp << m_start.value << m_end.value;
    ar << static_cast<int32_t>(m_flags);
}

void CSection::serialize_from(Hvl::IArchive& ar)
{
    int32_t version = 0;
    ar >> version;
    m_version = version;
    if (version != kVersion)
        ar.raise_error(7, "Section");
    sSectionRecord r;
    int32_t flags = 0;
    ar >> r.startX >> r.startY >> r.startZ >> r.endX >> r.endY >> r.endZ;
    ar >> r.radius >> r.startKp >> r.endKp >> r.value1 >> r.value2;
    ar >> flags;
    m_start = {r.startX, r.startY, r.startZ, r.startKp, r.value1};
    m_end = {r.endX, r.endY, r.endZ, r.endKp, r.value2};
    m_geometry.radius = r.radius;
    m_flags = static_cast<uint32_t>(flags);
    ComputeGeometry();
    // Cleared rather than refreshed: the stored query was made against the section that has just
    // been replaced.
    ClearPointResult();
}

// --- Cached queries ----------------------------------------------------------

void CSection::UpdatePointResult(double x, double y, double z, double heading)
{
    // The match is exact, and z and heading count too. Getters that pass 0 for them thus recompute
    // after a query at the same place with another height or heading.
    if (m_pointValid && x == m_point.x && y == m_point.y && z == m_point.z && heading == m_point.heading)
        return;
    ComputePointAgainstSection(&m_point, x, y, z, heading, m_start, m_end, m_geometry, IsStartExtended(),
                               IsEndExtended());
    m_pointValid = true;
}

void CSection::RefreshPointResult()
{
    // Without a real query there is no position to compute for, and the next query will fill the
    // record anyway.
    if (!m_pointValid)
        return;
    ComputePointAgainstSection(&m_point, m_point.x, m_point.y, m_point.z, 0.0, m_start, m_end, m_geometry,
                               IsStartExtended(), IsEndExtended());
}

double CSection::GetAlongTrackDistance(double x, double y, double heading)
{
    UpdatePointResult(x, y, 0.0, heading);
    return m_point.along;
}

double CSection::GetCrossTrackDistance(double x, double y, double heading)
{
    UpdatePointResult(x, y, 0.0, heading);
    return m_point.cross;
}

double CSection::GetDistanceToGo(double x, double y, double heading)
{
    UpdatePointResult(x, y, 0.0, heading);
    // Turns negative once along exceeds the length: 100 - 120 = -20.
    return m_geometry.length - m_point.along;
}

double CSection::GetDistanceToStart(double x, double y)
{
    UpdatePointResult(x, y, 0.0, 0.0);
    return m_point.distanceToStart;
}

double CSection::GetDistanceToEnd(double x, double y)
{
    UpdatePointResult(x, y, 0.0, 0.0);
    return m_point.distanceToEnd;
}

double CSection::GetBearingToStart(double x, double y)
{
    UpdatePointResult(x, y, 0.0, 0.0);
    return m_point.bearingToStart;
}

double CSection::GetBearingToEnd(double x, double y)
{
    UpdatePointResult(x, y, 0.0, 0.0);
    return m_point.bearingToEnd;
}

double CSection::GetBearingAt(double x, double y)
{
    UpdatePointResult(x, y, 0.0, 0.0);
    return m_point.sectionBearing;
}

double CSection::GetKpAt(double x, double y)
{
    UpdatePointResult(x, y, 0.0, 0.0);
    return m_point.kp;
}

double CSection::GetKpCrossTrackDistance(double x, double y)
{
    UpdatePointResult(x, y, 0.0, 0.0);
    // Cross refers to travel from start to end, so its sign flips when KP falls in that direction.
    return m_end.kp < m_start.kp ? -m_point.cross : m_point.cross;
}

double CSection::GetHeightDifference(double x, double y, double z)
{
    UpdatePointResult(x, y, z, 0.0);
    return m_point.heightDifference;
}

double CSection::GetBearingToWaypoint(double x, double y)
{
    UpdatePointResult(x, y, 0.0, 0.0);
    if (m_geometry.length == 0.0 || m_point.along < 0.0)
        return m_point.bearingToStart;
    if (m_geometry.length - m_point.along > 0.0)
        return m_point.bearingToEnd;
    return m_point.bearingToStart;
}

int32_t CSection::GetSideCode(double x, double y)
{
    UpdatePointResult(x, y, 0.0, 0.0);
    if (m_geometry.length == 0.0) {
        // Within a centimetre the position counts as on the point, and the same margin applies to
        // cross below.
        if (m_point.distanceToStart < 0.01)
            return 0;
        // Turned round to run from the point to the position, so the quarter it falls in names the
        // side directly. The exact diagonals go to north and south.
        const double b = NormalizeAngle360(m_point.bearingToStart + 180.0);
        if (b >= 315.0 || b <= 45.0)
            return 3;
        if (b > 45.0 && b < 135.0)
            return 1;
        if (b >= 135.0 && b <= 225.0)
            return 4;
        return 2;
    }
    if (std::fabs(m_point.cross) < 0.01)
        return 0;
    const bool right = m_point.cross >= 0.0;
    // The direction at the foot point decides, so on an arc the code can change along the section.
    // At bearing 100 the travel is roughly east, and a cross of 5 to the right gives 4, south.
    const double s = m_point.sectionBearing;
    if (s >= 315.0 || s <= 45.0)
        return right ? 1 : 2;
    if (s > 45.0 && s < 135.0)
        return right ? 4 : 3;
    if (s >= 135.0 && s <= 225.0)
        return right ? 2 : 1;
    return right ? 3 : 4;
}

double CSection::GetDistance3D(double x, double y, double z) const
{
    // A section whose ends differ only in height has no horizontal length and is measured to its
    // start point.
    if (m_geometry.length != 0.0)
        return DistancePointToSegment3D(x, y, z, m_start.x, m_start.y, m_start.z, m_end.x, m_end.y, m_end.z);
    const double dx = x - m_start.x, dy = y - m_start.y, dz = z - m_start.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void CSection::GetClosestPoint(double x, double y, double z, double* outX, double* outY, double* outZ) const
{
    const double ex = m_end.x - m_start.x, ey = m_end.y - m_start.y, ez = m_end.z - m_start.z;
    if (m_geometry.length == 0.0 || (ex == 0.0 && ey == 0.0 && ez == 0.0)) {
        *outX = m_start.x;
        *outY = m_start.y;
        *outZ = m_start.z;
        return;
    }
    // Projection onto the chord as a fraction from start to end; the check above keeps the divisor
    // from being 0. From (0, 0, 0) to (10, 0, 0), the point (4, 3, 0) gives 40 / 100 = 0.4. The
    // clamp holds positions past an end at that end.
    double t = ((x - m_start.x) * ex + (y - m_start.y) * ey + (z - m_start.z) * ez) / (ex * ex + ey * ey + ez * ez);
    t = std::clamp(t, 0.0, 1.0);
    *outX = m_start.x + t * ex;
    *outY = m_start.y + t * ey;
    *outZ = m_start.z + t * ez;
}

void CSection::GetPositionAtKp(double kp, double offset, double* x, double* y, double* z) const
{
    double px = 0.0, py = 0.0, pz = 0.0;
    PositionOnSectionAtKp(&px, &py, &pz, kp, offset, m_start, m_end, m_geometry);
    *x = px;
    *y = py;
    // Callers that need no height may pass null for z; x and y are required.
    if (z)
        *z = pz;
}

// ---------------------------------------------------------------------------
// Record lists

void AppendArcVertexRecord(std::vector<sSectionRecord>* records, double radius, double x, double y, double z,
                           double kp, double value)
{
    // The first vertex has no record to close. Vertices A, B and C leave A-B, B-C and an open
    // record at C whose end fields are still 0, so a reader of the list must not take the last
    // record for a finished section.
    if (!records->empty()) {
        sSectionRecord& last = records->back();
        last.endX = x;
        last.endY = y;
        last.endZ = z;
        last.endKp = kp;
        last.value2 = value;
    }
    sSectionRecord next;
    next.startX = x;
    next.startY = y;
    next.startZ = z;
    next.startKp = kp;
    next.value1 = value;
    // The radius belongs to the piece that leaves this vertex, not to the one that arrives at it.
    next.radius = radius;
    records->push_back(next);
}

void AppendVertexRecord(std::vector<sSectionRecord>* records, double x, double y, double z, double kp, double value)
{
    AppendArcVertexRecord(records, 0.0, x, y, z, kp, value);
}
