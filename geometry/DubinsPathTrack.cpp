// Turning-track construction over the Dubins solver.
//
// Arc sampling: the sweep of an arc is its length over its radius. The two
// bearings from the centre to the arc's ends cannot give it: their round-off
// turns an arc of next to no sweep into a whole circle, and a whole circle into
// none. Every arc is sampled, and its end point is always added, so that the
// track does not cut the corner by up to one step.

#include "geometry/DubinsPathTrack.h"

#include "geometry/Angles.h"
#include "geometry/Arcs.h"
#include "geometry/DubinsPath.h"
#include "geometry/GeometryInternal.h"
#include "geometry/Section.h"

#include <algorithm>
#include <cmath>

namespace {

using geometry_internal::kPi;
// Length of the temporary piece of the new line that a short approach is
// measured against (metres).
constexpr double kApproachLineLength = 100.0;
// A short approach: the radius must fit this many times into the distance left.
constexpr double kApproachRadii = 2.2;
// Both the turn and the bearing to the end pose must stay below this (degrees)
// for the radius to be tightened.
constexpr double kTighteningAngleLimit = 135.0;
// Round-off allowed on the number of whole steps in an arc's sweep.
constexpr double kStepCountSlack = 1e-9;

} // namespace

void CDubinsPathTrack::ComputeTurnPoses(double* startX, double* startY, double* startBearingRad, double* endX,
                                        double* endY, double* endBearingRad, double* radius) const
{
    const double b = m_startBearing * kDegToRad;
    const double e = m_endBearing * kDegToRad;
    const double sx = m_startX + m_runOut * std::sin(b);
    const double sy = m_startY + m_runOut * std::cos(b);
    const double ex = m_endX + m_runIn * std::sin(e + kPi);
    const double ey = m_endY + m_runIn * std::cos(e + kPi);
    double r = m_radius;

    if (!m_keepRadius) {
        const double c = TangentBearing(sx, sy, ex, ey, 0.0);
        const double dA = std::fabs(AngleDifference(m_startBearing, m_endBearing));
        const double dB = std::fabs(AngleDifference(m_startBearing, c));
        if (dA < kTighteningAngleLimit && dB < kTighteningAngleLimit) {
            // Where the start pose lies against the new line, seen along it.
            CSection line(ex, ey, 0.0, ex + kApproachLineLength * std::sin(e), ey + kApproachLineLength * std::cos(e),
                          0.0, 0.0, 0.0, 0.0, 0.0, 0.0, false, false);
            const double along = line.GetAlongTrackDistance(sx, sy, 0.0);
            const double cross = line.GetCrossTrackDistance(sx, sy, 0.0);
            if (along < 0.0 && kApproachRadii * r > std::fabs(along))
                r = std::min(std::fabs(along), std::fabs(cross)) / kApproachRadii;
        }
    }

    *startX = sx;
    *startY = sy;
    *startBearingRad = b;
    *endX = ex;
    *endY = ey;
    *endBearingRad = e;
    *radius = r;
}

int32_t CDubinsPathTrack::BuildRawTrackPoints(std::vector<sPoint>* points) const
{
    double sx = 0.0, sy = 0.0, sb = 0.0, ex = 0.0, ey = 0.0, eb = 0.0, r = 0.0;
    ComputeTurnPoses(&sx, &sy, &sb, &ex, &ey, &eb, &r);
    // A radius of 0 (tightened to it on the new line's extension, or set so)
    // runs straight from the start pose to the end pose.
    if (!(r > 0.0)) {
        if (m_runOut > 0.0)
            points->push_back({m_startX, m_startY});
        points->push_back({sx, sy});
        points->push_back({ex, ey});
        if (m_runIn > 0.0)
            points->push_back({m_endX, m_endY});
        return static_cast<int32_t>(points->size());
    }
    const DubinsPath path = DubinsSolver(r).BuildPath(sx, sy, sb, ex, ey, eb);
    if (path.status != eDubinsOk)
        return kNoTrack;

    if (m_runOut > 0.0)
        points->push_back({m_startX, m_startY});
    const double step = std::max<int32_t>(m_arcStep, 1);
    for (size_t i = 0; i < path.segments.size(); ++i) {
        const DubinsSegment& s = path.segments[i];
        if (i == 0)
            points->push_back({s.startX, s.startY});
        if (s.type != 0) {
            const double dir = s.radius > 0.0 ? 1.0 : -1.0;
            const double ar = std::fabs(s.radius);
            double cx = 0.0, cy = 0.0;
            DubinsSegmentCentre(s, &cx, &cy);
            const double aS = TangentBearing(cx, cy, s.startX, s.startY, 0.0);
            const double sweep = s.length / ar * kRadToDeg;
            // Samples at whole steps from the start, short of the end, then the end.
            const double steps = std::max(1.0, std::ceil(sweep / step - kStepCountSlack));
            for (double j = 0.0; j < steps; j += 1.0) {
                const double a = (aS + j * dir * step) * kDegToRad;
                points->push_back({cx + ar * std::sin(a), cy + ar * std::cos(a)});
            }
        }
        points->push_back({s.endX, s.endY});
    }
    if (m_runIn > 0.0)
        points->push_back({m_endX, m_endY});
    return static_cast<int32_t>(points->size());
}

int32_t CDubinsPathTrack::BuildTurningTrackPoints(std::vector<sPoint>* points) const
{
    points->clear();
    std::vector<sPoint> raw;
    if (BuildRawTrackPoints(&raw) == kNoTrack)
        return kNoTrack;
    if (raw.empty())
        return 0;

    points->push_back(raw.front());
    for (size_t i = 1; i < raw.size(); ++i) {
        const sPoint& last = points->back();
        const double gap = ArcLength(last.x, last.y, raw[i].x, raw[i].y, 0.0);
        if (gap >= m_minSpacing) {
            points->push_back(raw[i]);
        } else if (i + 1 == raw.size()) {
            // The track must end where it joins the new line: the end takes the
            // place of the last kept point, though never of the first one.
            if (points->size() > 1)
                points->back() = raw[i];
            else if (gap > 0.0)
                points->push_back(raw[i]);
        }
    }
    return static_cast<int32_t>(points->size());
}
