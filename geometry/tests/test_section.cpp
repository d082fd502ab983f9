// Sections: derived geometry, changes, the position against a section, the
// position at a KP and the stored layout.

#include "geometry/Section.h"

#include "geometry/Angles.h"

#include "foundation/archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

constexpr double section_tol_m = 1e-9;   // metres; exact arithmetic on short sections
constexpr double tol_ref = 0.01; // metres; values quoted to two decimals
constexpr double tol_deg = 1e-9;

// The chord runs from the origin 100 m north, so for a straight section x is the cross-track
// distance and y the along-track distance. The constructor takes start x, y, z, end x, y, z, both
// KPs, the radius, two values and the two extension flags.
CSection North(double startKp = 0.0, double endKp = 100.0, double r = 0.0, bool startExt = false,
               bool endExt = false)
{
    return CSection(0, 0, 0, 0, 100, 0, startKp, endKp, r, 0, 0, startExt, endExt);
}

// The doubles start at offset 4 of the stored record and are not aligned, so the bytes are copied
// instead of read through a double pointer.
double ReadDouble(const Hvl::ByteVector& b, size_t offset)
{
    double v = 0.0;
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}

} // namespace

// --- Derived geometry ---------------------------------------------------------

struct GeometryCase {
    const char* legend;
    double r;
    // Bearings are in degrees. For a straight section the centre is the middle of the chord.
    double startBearing, endBearing, length, sagitta, centreX, centreY;
};

// Radius 100 on a chord of 100 gives a half angle of asin(50 / 100) = 30 degrees, hence the
// bearings 330 and 30 and the length 100 * pi / 3 = 104.72. The centre lies sqrt(100^2 - 50^2) =
// 86.60 from the chord, to the right for a positive radius and to the left for a negative one,
// which leaves a sagitta of 13.40.
TEST(SectionGeometry, ChordOfHundredMetresNorth)
{
    const GeometryCase cases[] = {
        {"straight", 0.0, 0.0, 0.0, 100.0, 0.0, 0.0, 50.0},
        {"clockwise r 100", 100.0, 330.0, 30.0, 100.0 * M_PI / 3.0, 100.0 - std::sqrt(7500.0), std::sqrt(7500.0), 50.0},
        {"anticlockwise r -100", -100.0, 30.0, 330.0, 100.0 * M_PI / 3.0, 100.0 - std::sqrt(7500.0), -std::sqrt(7500.0),
         50.0},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.legend);
        const CSection s = North(0, 100, c.r);
        const sSectionGeometry& g = s.GetGeometry();
        EXPECT_NEAR(g.startBearing, c.startBearing, 1e-9);
        EXPECT_NEAR(g.endBearing, c.endBearing, 1e-9);
        EXPECT_NEAR(g.length, c.length, section_tol_m);
        EXPECT_NEAR(g.sagitta, c.sagitta, section_tol_m);
        EXPECT_NEAR(g.centreX, c.centreX, section_tol_m);
        EXPECT_NEAR(g.centreY, c.centreY, section_tol_m);
        EXPECT_DOUBLE_EQ(g.chord, 100.0);
    }
    EXPECT_NEAR(North(0, 100, 100).GetGeometry().sagitta, 13.397, 0.001);
}

TEST(SectionGeometry, KpScaleFollowsKpsOverLength)
{
    EXPECT_DOUBLE_EQ(North(1000, 1100).GetKpScale(), 1.0);
    // The KPs span 0.1 over 100 m of length, so the scale is 0.1 / 100 = 0.001 KP units per metre.
    EXPECT_NEAR(North(1000, 1000.1).GetKpScale(), 0.001, 1e-12);
    // No length: KP scale 1, bearings 0.
    const CSection point(5, 5, 0, 5, 5, 0, 0, 1, 0, 0, 0, false, false);
    // The KPs differ by 1 here but the length is 0, so the scale can't come from the division and
    // takes a fixed value.
    EXPECT_DOUBLE_EQ(point.GetKpScale(), 1.0);
    EXPECT_DOUBLE_EQ(point.GetGeometry().startBearing, 0.0);
}

TEST(SectionGeometry, FlatArcIsStraightForTestsButKeepsArcLength)
{
    const CSection s = North(0, 100, 100000.0);
    // For a flat arc the sagitta is close to chord^2 / (8 r) = 10000 / 800000 = 0.0125 m. That is
    // small enough for IsArc to answer false and for the centre to become the middle of the chord.
    EXPECT_NEAR(s.GetGeometry().sagitta, 0.0125, 1e-6);
    EXPECT_FALSE(s.IsArc());
    EXPECT_DOUBLE_EQ(s.GetGeometry().centreX, 0.0);
    EXPECT_DOUBLE_EQ(s.GetGeometry().centreY, 50.0);
    // The arc is only about 4 micrometres longer than its chord, so the exact formula is compared
    // as well. Code that takes the chord as the length whenever IsArc is false would fail here.
    EXPECT_GT(s.GetLength(), 100.0);
    EXPECT_NEAR(s.GetLength(), 2.0 * 100000.0 * std::asin(100.0 / 200000.0), 1e-9);
}

// --- Changes of the whole section ----------------------------------------------

TEST(SectionReverse, PointSectionUnchangedArcKeepsItsCentre)
{
    // The start flag is set and the KPs differ, so a swap of either would show in the comparison.
    CSection point(3, 4, 5, 3, 4, 5, 0, 1, 0, 0, 0, true, false);
    const CSection before = point;
    point.Reverse();
    EXPECT_EQ(point, before);

    CSection arc(0, 0, 1, 0, 100, 2, 10, 20, 100, 7, 8, true, false);
    arc.Reverse();
    EXPECT_DOUBLE_EQ(arc.GetStart().y, 100.0);
    EXPECT_DOUBLE_EQ(arc.GetStart().z, 2.0);
    EXPECT_DOUBLE_EQ(arc.GetStartKp(), 20.0);
    EXPECT_DOUBLE_EQ(arc.GetEndKp(), 10.0);
    EXPECT_DOUBLE_EQ(arc.GetStart().value, 7.0); // values stay where they are
    // Travelled the other way, a clockwise bend is anticlockwise. The sign of the radius has to
    // change along with the swap of the ends, otherwise the centre would jump to the other side of
    // the chord.
    EXPECT_DOUBLE_EQ(arc.GetRadius(), -100.0);
    EXPECT_FALSE(arc.IsStartExtended());
    EXPECT_TRUE(arc.IsEndExtended());
    EXPECT_NEAR(arc.GetGeometry().centreX, std::sqrt(7500.0), section_tol_m);
    EXPECT_NEAR(arc.GetGeometry().centreY, 50.0, section_tol_m);
}

TEST(SectionSplit, PartsOfEqualLength)
{
    // 250 / 100 = 2.5 is rounded up to 3 parts. With 210 the limit is 1.25 * 210 = 262.5, above
    // 250, so the section stays whole. In the third case the part length is 50 and not 49.999998,
    // because the length is rounded before it is divided.
    struct Case {
        const char* legend;
        double length, longest;
        size_t parts;
        double partLength;
    } cases[] = {
        {"250 by 100", 250.0, 100.0, 3, 250.0 / 3.0},
        {"shorter than 1.25 L0", 250.0, 210.0, 1, 250.0},
        {"length rounded to 100", 99.999996, 50.0, 2, 50.0},
        {"tiny L0 keeps the section", 250.0, 0.05, 1, 250.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        // The section has KPs, values, flags and a slope, to show which of them a split passes on.
        const CSection s(10, 20, 0, 10, 20 + c.length, 6, 5, 5 + c.length, 0, 1, 2, true, true);
        std::vector<CSection> parts;
        ASSERT_TRUE(s.Split(&parts, c.longest));
        ASSERT_EQ(parts.size(), c.parts);
        if (c.parts == 1) {
            // A section that isn't divided comes back as a full copy, with its KPs and flags. Only
            // real parts lose them.
            EXPECT_EQ(parts[0], s);
            continue;
        }
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_NEAR(parts[i].GetLength(), c.partLength, 1e-9);
            // Parts start at KP 0 without flags, so a caller that needs running KPs has to number
            // them after the split.
            EXPECT_DOUBLE_EQ(parts[i].GetStartKp(), 0.0);
            EXPECT_EQ(parts[i].GetFlags(), 0u);
            if (i > 0) {
                EXPECT_DOUBLE_EQ(parts[i].GetStart().y, parts[i - 1].GetEnd().y);
            }
        }
        // Heights are interpolated along the section, and the last part ends at the source's end
        // height.
        EXPECT_NEAR(parts.back().GetEnd().z, 6.0, 1e-12);
    }
}

TEST(SectionSplit, ArcAndPointSection)
{
    std::vector<CSection> parts(3);
    const CSection point(1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 0, false, false);
    // A section without length can't be divided. The call returns false and leaves the three
    // elements already in the vector alone.
    EXPECT_FALSE(point.Split(&parts, 10.0));
    EXPECT_EQ(parts.size(), 3u); // untouched
    // An arc isn't cut, even at ten times the longest length. It replaces the old content of the
    // vector as one part, and the call still succeeds.
    ASSERT_TRUE(North(0, 100, 100).Split(&parts, 10.0));
    EXPECT_EQ(parts.size(), 1u);
}

TEST(SectionOffset, StraightAndArcSources)
{
    struct Case {
        const char* legend;
        // a is the offset to the right and b the offset forward. With reversed set, both are
        // measured against the source's direction, but the start of the result still belongs to
        // the start of the source: 10 m right then gives x = -10 with y running from 0 to 100.
        double a, b;
        bool reversed;
        double sx, sy, ex, ey;
    } cases[] = {
        {"10 m right", 10, 0, false, 10, 0, 10, 100},
        {"10 m right of the reversed direction", 10, 0, true, -10, 0, -10, 100},
        {"5 m forward", 0, 5, false, 0, 5, 0, 105},
        {"5 m forward against the direction", 0, 5, true, 0, -5, 0, 95},
    };
    const CSection source(0, 0, 3, 0, 100, 4, 0, 100, 0, 0, 0, false, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        // The target begins with its own KPs, values and flags, so the checks can tell what is
        // taken from the source and what is kept.
        CSection s(1, 1, 1, 2, 2, 2, 7, 8, 0, 5, 6, true, false);
        s.SetToOffsetOf(source, c.a, c.b, c.reversed);
        EXPECT_NEAR(s.GetStart().x, c.sx, section_tol_m);
        EXPECT_NEAR(s.GetStart().y, c.sy, section_tol_m);
        EXPECT_NEAR(s.GetEnd().x, c.ex, section_tol_m);
        EXPECT_NEAR(s.GetEnd().y, c.ey, section_tol_m);
        // The source starts at height 3 and the target at 1, yet the result is 0: heights are
        // cleared, not copied.
        EXPECT_DOUBLE_EQ(s.GetStart().z, 0.0);
        EXPECT_DOUBLE_EQ(s.GetStartKp(), 7.0); // KPs, values, flags stay
        EXPECT_DOUBLE_EQ(s.GetStart().value, 5.0);
        EXPECT_TRUE(s.IsStartExtended());
    }

    // Clockwise arc, 10 m to the right: towards the centre, radius 90.
    const CSection arc = North(0, 100, 100);
    CSection inner;
    inner.SetToOffsetOf(arc, 10, 0, false);
    EXPECT_NEAR(inner.GetRadius(), 90.0, section_tol_m);
    const double cx = arc.GetGeometry().centreX, cy = arc.GetGeometry().centreY;
    // Both ends have to move along their own radius. Moving them parallel to the chord would take
    // them off the concentric circle of radius 90.
    EXPECT_NEAR(std::hypot(inner.GetStart().x - cx, inner.GetStart().y - cy), 90.0, section_tol_m);
    EXPECT_NEAR(std::hypot(inner.GetEnd().x - cx, inner.GetEnd().y - cy), 90.0, section_tol_m);
    EXPECT_NEAR(inner.GetGeometry().centreX, cx, 1e-6);
    // Reversed: the same offset lies outwards.
    CSection outer;
    outer.SetToOffsetOf(North(0, 100, -100), 10, 0, true);
    // The source bends to the left, so seen against its direction the centre is on the right. An
    // offset of 10 m right brings the radius from -100 to -90, and the sign stays that of the
    // source.
    EXPECT_NEAR(outer.GetRadius(), -90.0, section_tol_m);

    // A source without length keeps its point.
    CSection fromPoint;
    // Without length there is no direction to measure 10 m right or 3 m forward from, so both
    // offsets are dropped.
    fromPoint.SetToOffsetOf(CSection(4, 5, 0, 4, 5, 0, 0, 1, 0, 0, 0, false, false), 10, 3, false);
    EXPECT_DOUBLE_EQ(fromPoint.GetStart().x, 4.0);
    EXPECT_DOUBLE_EQ(fromPoint.GetEnd().y, 5.0);
}

TEST(SectionJointGate, BisectorPointsToTheRightOfTravel)
{
    const CSection north = North();
    const CSection east(0, 100, 0, 100, 100, 0, 100, 200, 0, 0, 0, false, false);
    const CSection west(0, 100, 0, -100, 100, 0, 100, 200, 0, 0, 0, false, false);
    const CSection straightOn(0, 100, 0, 0, 200, 0, 100, 200, 0, 0, 0, false, false);
    // The gate stands at a right angle to the mean direction of the two sections. For bearings 0
    // and 90 the mean is 45, and 45 + 90 = 135. For 0 and 270 the mean has to be 315 and not 135,
    // which gives 405 - 360 = 45.
    EXPECT_NEAR(north.GetJointGateBearing(east), 135.0, tol_deg);
    EXPECT_NEAR(north.GetJointGateBearing(west), 45.0, tol_deg);
    EXPECT_NEAR(north.GetJointGateBearing(straightOn), 90.0, tol_deg);
}

// --- Distances of a position to a section and its ends ---------------------------

struct PointCase {
    const char* legend;
    CSection section;
    double x, y, heading;
    // The expected cross-track distance is positive to the right of the section's direction. The
    // KP and bearing are compared only in cases with heading 0.
    double along, cross, kp, bearing;
};

TEST(PointAgainstSection, StraightPointAndArc)
{
    // The arcs take L, their own length, as KP span, so that their KP equals the distance along
    // the arc.
    const double L = 100.0 * M_PI / 3.0;
    const PointCase cases[] = {
        {"right of a northbound section", North(), 10, 50, 0, 50, 10, 50, 0},
        {"left of it", North(), -10, 50, 0, 50, -10, 50, 0},
        {"before the start: KP held at the start", North(), 0, -20, 0, -20, 0, 0, 0},
        {"before the extended start", North(0, 100, 0, true), 0, -20, 0, -20, 0, -20, 0},
        {"beyond the end: KP held at the end", North(), 3, 130, 0, 130, 3, 100, 0},
        {"beyond the extended end", North(0, 100, 0, false, true), 3, 130, 0, 130, 3, 130, 0},
        {"falling KPs", North(100, 0), 10, 50, 0, 50, 10, 50, 0},
        {"on the end point", North(), 0, 100, 0, 100, 0, 100, 0},
        {"point section, heading north", CSection(0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, false, false), 10, -5, 0, 5, 10,
         5, 0},
        {"point section, heading east", CSection(0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, false, false), 10, -5, 90, -10, 5,
         -10, 0},
        {"inside a clockwise arc", North(0, L, 100), 10, 50, 0, L / 2, 100 - std::hypot(std::sqrt(7500.0) - 10, 0.0),
         L / 2, 0},
        {"outside a clockwise arc", North(0, L, 100), -20, 50, 0, L / 2, 100 - (std::sqrt(7500.0) + 20), L / 2, 0},
        {"inside an anticlockwise arc", North(0, L, -100), -10, 50, 0, L / 2,
         -100 + std::hypot(std::sqrt(7500.0) - 10, 0.0), L / 2, 0},
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(c.legend);
        // Queries store their result in the section, so they run on a copy that may change. Each
        // case also starts with an empty cache this way.
        CSection s = c.section;
        EXPECT_NEAR(s.GetAlongTrackDistance(c.x, c.y, c.heading), c.along, 1e-9);
        EXPECT_NEAR(s.GetCrossTrackDistance(c.x, c.y, c.heading), c.cross, 1e-9);
        // These two calls take no heading, so for a point section they can be compared only with
        // the cases for heading north.
        if (c.heading == 0.0) {
            EXPECT_NEAR(s.GetKpAt(c.x, c.y), c.kp, 1e-9);
            EXPECT_NEAR(s.GetBearingAt(c.x, c.y), c.bearing, 1e-9);
        }
    }
    CSection arc = North(0, L, 100);
    // The centre is at (86.60, 50), so the position is 76.60 from it and 100 - 76.60 = 23.40
    // inside the arc. It lies level with the arc's middle, hence half of 104.72 along it.
    EXPECT_NEAR(arc.GetCrossTrackDistance(10, 50, 0), 23.40, tol_ref);
    EXPECT_NEAR(arc.GetAlongTrackDistance(10, 50, 0), 52.36, tol_ref);
}

TEST(PointAgainstSection, BeyondTheEndsOfAnArcAlongTheirTangents)
{
    const double L = 100.0 * M_PI / 3.0;
    CSection arc = North(1000, 1000 + L, 100, true, true);
    // Tangent directions and their right-hand normals at both ends.
    const double bs = 330.0 * M_PI / 180.0, be = 30.0 * M_PI / 180.0;
    // Each position is an arc end plus a distance along the tangent (sin b, cos b) and one along
    // its right-hand normal (cos b, -sin b). For 20 m beyond the end and 5 m right, with b = 30
    // degrees, that is x = 10 + 4.33 = 14.33 and y = 100 + 17.32 - 2.5 = 114.82.
    struct Case {
        const char* legend;
        double x, y, along, cross;
    } cases[] = {
        {"20 m beyond the end, 5 m right of its tangent", 0 + 20 * std::sin(be) + 5 * std::cos(be),
         100 + 20 * std::cos(be) - 5 * std::sin(be), L + 20, 5},
        {"20 m beyond the end, 5 m left", 0 + 20 * std::sin(be) - 5 * std::cos(be),
         100 + 20 * std::cos(be) + 5 * std::sin(be), L + 20, -5},
        // A position before the start is measured along the start tangent, not
        // by its angle on the circle.
        {"20 m before the start, 5 m right of its tangent", -20 * std::sin(bs) + 5 * std::cos(bs),
         -20 * std::cos(bs) - 5 * std::sin(bs), -20, 5},
        {"60 m before the start, 30 m left", -60 * std::sin(bs) - 30 * std::cos(bs),
         -60 * std::cos(bs) + 30 * std::sin(bs), -60, -30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_NEAR(arc.GetAlongTrackDistance(c.x, c.y, 0), c.along, 1e-9);
        EXPECT_NEAR(arc.GetCrossTrackDistance(c.x, c.y, 0), c.cross, 1e-9);
        // Both ends are extended and the KP span equals the arc length, so the KP runs on unscaled
        // past either end and isn't held there.
        EXPECT_NEAR(arc.GetKpAt(c.x, c.y), 1000 + c.along, 1e-9);
    }
}

TEST(PointAgainstSection, FreshSectionAnswersAQueryAtTheOrigin)
{
    // A query at (0, 0, 0) with heading 0 on a fresh section is computed: the
    // cleared cache holds those values but no answer, so it gives no zeros.
    CSection s(30, 40, 0, 30, 140, 0, 0, 100, 0, 0, 0, false, false);
    EXPECT_DOUBLE_EQ(s.GetDistanceToStart(0, 0), 50.0);
    // The section runs north along x = 30, so the origin is 30 m to its left.
    EXPECT_NEAR(s.GetCrossTrackDistance(0, 0, 0), -30.0, 1e-9);
}

TEST(PointAgainstSection, CacheFollowsHeadingAndGeometry)
{
    CSection point(0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, false, false);
    EXPECT_NEAR(point.GetCrossTrackDistance(10, -5, 0), 10, 1e-9);
    // The same position gives another answer for another heading, because a point section has no
    // direction of its own. The heading therefore has to be part of what the cache compares.
    EXPECT_NEAR(point.GetCrossTrackDistance(10, -5, 90), 5, 1e-9);
    EXPECT_DOUBLE_EQ(point.GetPointResult().heading, 90.0);

    CSection s = North();
    EXPECT_NEAR(s.GetCrossTrackDistance(10, 50, 0), 10, 1e-9);
    s.SetEndPoints(20, 0, 0, 20, 100, 0); // refreshes the cached position
    // The position (10, 50) is still the cached one. Against the line moved to x = 20 it is now 10
    // m to the left.
    EXPECT_NEAR(s.GetPointResult().cross, -10, 1e-9);
    s.SetKps(500, 600); // the cached KP follows the new numbering
    // The position is 50 m along, which is KP 500 + 50 with the new numbers.
    EXPECT_NEAR(s.GetPointResult().kp, 550, 1e-9);
}

TEST(PointAgainstSection, HeightDifferenceAlongASlope)
{
    CSection s(0, 0, 10, 0, 100, 20, 0, 100, 0, 0, 0, false, false);
    // The section is at height 15 halfway up, and 18 - 15 = 3. The 5 m to the side don't count.
    EXPECT_NEAR(s.GetHeightDifference(5, 50, 18), 3.0, 1e-12);
    EXPECT_NEAR(s.GetHeightDifference(5, 150, 18), -2.0, 1e-12); // beyond: end height
    EXPECT_NEAR(s.GetHeightDifference(5, -50, 18), 8.0, 1e-12);  // before: start height
}

TEST(PointAgainstSection, KpCrossTrackAndWaypoint)
{
    CSection falling = North(100, 0);
    // The KPs rise towards the south, so a position east of the line is to the left of rising KP,
    // and the sign is the reverse of GetCrossTrackDistance.
    EXPECT_NEAR(falling.GetKpCrossTrackDistance(10, 50), -10, 1e-9);
    CSection s = North();
    EXPECT_NEAR(s.GetBearingToWaypoint(10, -10), 315, 1e-9); // before: to the start
    EXPECT_NEAR(s.GetBearingToWaypoint(10, 50), BearingFromDelta(-10, 50), 1e-9);
    EXPECT_NEAR(s.GetBearingToWaypoint(10, 110), BearingFromDelta(-10, -110), 1e-9); // beyond: start
}

TEST(PointAgainstSection, SideCodes)
{
    struct Case {
        const char* legend;
        CSection s;
        double x, y;
        // The codes name compass sides, not left and right of travel: 0 on the section, 1 east, 2
        // west, 3 north, 4 south. A section is judged by its own direction, a point by the larger
        // of the two differences.
        int32_t code;
    } cases[] = {
        {"5 m east of a northbound section", North(), 5, 50, 1},
        {"5 m west of it", North(), -5, 50, 2},
        {"0.005 m off counts as on", North(), 0.005, 50, 0},
        {"south of an eastbound section", CSection(0, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0, false, false), 50, -5, 4},
        {"north of a westbound section", CSection(100, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, false, false), 50, 5, 3},
        {"north of a point", CSection(0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, false, false), 1, 10, 3},
        {"east of a point", CSection(0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, false, false), 10, 1, 1},
        {"on a point", CSection(0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, false, false), 0.005, 0, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(c.s.GetSideCode(c.x, c.y), c.code);
    }
}

TEST(PointAgainstSection, DistancesToTheChord)
{
    const CSection s(0, 0, 0, 0, 100, 0, 0, 100, 0, 0, 0, false, false);
    // 3 m to the side and 4 m above give 5. The next two positions lie beyond an end, where the
    // distance runs to the end point and not to the extended line.
    EXPECT_NEAR(s.GetDistance3D(3, 50, 4), 5.0, 1e-12);
    EXPECT_NEAR(s.GetDistance3D(0, 103, 4), 5.0, 1e-12);
    EXPECT_NEAR(s.GetDistance3D(3, -4, 0), 5.0, 1e-12);
    double x, y, z;
    s.GetClosestPoint(3, 120, 7, &x, &y, &z);
    // The foot of the perpendicular would be at y = 120, so it is held at the end of the section.
    EXPECT_DOUBLE_EQ(y, 100.0);
    s.GetClosestPoint(3, 40, 0, &x, &y, &z);
    EXPECT_DOUBLE_EQ(x, 0.0);
    EXPECT_DOUBLE_EQ(y, 40.0);
    // A segment without length: the distance to its point.
    EXPECT_NEAR(DistancePointToSegment3D(1, 1, 1, 0, 0, 0, 0, 0, 0), std::sqrt(3.0), 1e-12);
}

// --- Position at a KP -------------------------------------------------------------

TEST(PositionAtKp, StraightSections)
{
    struct Case {
        const char* legend;
        // The offset is to the right of rising KP, not of the section's direction. KP 150 is
        // extrapolated although the end isn't extended. With KP scale 2, KP 50 is 25 m from the
        // start.
        double startKp, endKp, kp, offset, x, y;
    } cases[] = {
        {"beyond the end", 0, 100, 150, 0, 0, 150},
        {"with an offset to the right", 0, 100, 50, 10, 10, 50},
        {"falling KPs: right of rising KP is west", 100, 0, 50, 10, -10, 50},
        {"at the start KP", 0, 100, 0, 0, 0, 0},
        {"KP scale 2", 0, 200, 50, 0, 0, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        const CSection s = North(c.startKp, c.endKp);
        // The start values of -1 make sure that an expected 0 was really written.
        double x = -1, y = -1, z = -1;
        s.GetPositionAtKp(c.kp, c.offset, &x, &y, &z);
        EXPECT_NEAR(x, c.x, 1e-9);
        EXPECT_NEAR(y, c.y, 1e-9);
        // The height is optional, and a null pointer for it has to be accepted.
        s.GetPositionAtKp(c.kp, c.offset, &x, &y, nullptr);
    }
}

TEST(PositionAtKp, ArcsRoundTripThroughTheKpQuery)
{
    const double L = 100.0 * M_PI / 3.0;
    for (double r : {100.0, -100.0}) {
        for (bool falling : {false, true}) {
            SCOPED_TRACE(testing::Message() << "r " << r << (falling ? " falling" : " rising"));
            CSection s = falling ? North(L, 0, r, true, true) : North(0, L, r, true, true);
            for (double kp : {0.0, 0.2 * L, 0.5 * L, 0.9 * L}) {
                double x, y, z;
                s.GetPositionAtKp(kp, 0.0, &x, &y, &z);
                EXPECT_NEAR(std::hypot(x - s.GetGeometry().centreX, y - s.GetGeometry().centreY), 100.0, 1e-9);
                // GetKpAt has to undo GetPositionAtKp for both bends and both KP directions.
                EXPECT_NEAR(s.GetKpAt(x, y), kp, 1e-9);
                EXPECT_NEAR(s.GetCrossTrackDistance(x, y, 0), 0.0, 1e-9);
                // An offset to the right of rising KP.
                s.GetPositionAtKp(kp, 4.0, &x, &y, &z);
                // The offset follows rising KP but the cross-track distance follows the section's
                // direction, so the sign turns when the KPs fall.
                EXPECT_NEAR(s.GetCrossTrackDistance(x, y, 0), falling ? -4.0 : 4.0, 1e-9);
            }
            // The arc midpoint lies on the side away from the centre.
            double x, y, z;
            s.GetPositionAtKp(0.5 * L, 0.0, &x, &y, &z);
            // For a positive radius the centre is at x = 86.60, and the middle of the arc is 100
            // west of it, at -13.40.
            EXPECT_NEAR(x, r > 0 ? std::sqrt(7500.0) - 100 : 100 - std::sqrt(7500.0), 1e-9);
            EXPECT_NEAR(y, 50.0, 1e-9);
        }
    }
}

// --- Storage ------------------------------------------------------------------------

TEST(SectionStorage, NinetySixBytesInRecordOrder)
{
    // The numbers are chosen so that the stored doubles read 1 to 11. The constructor takes the
    // KPs before the radius, while the record holds the radius first, hence 8, 9, 7 here.
    const CSection s(1, 2, 3, 4, 5, 6, 8, 9, 7, 10, 11, true, true);
    Hvl::ByteVector bytes;
    Hvl::ByteVectorArchive ar(bytes);
    s.serialize_to(ar);
    // 4 bytes of version, 11 doubles of 8 bytes and 4 bytes of flags make 96.
    ASSERT_EQ(bytes.size(), 96u);
    const Hvl::ByteVector head(bytes.begin(), bytes.begin() + 12);
    // Version 3, then start x = 1.0.
    EXPECT_EQ(head, (Hvl::ByteVector{0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    // start xyz, end xyz, radius, start KP, end KP, value 1, value 2.
    for (int i = 0; i < 11; ++i)
        EXPECT_DOUBLE_EQ(ReadDouble(bytes, 4 + 8 * i), 1.0 + i) << "double " << i;
    // The two extension flags are the two lowest bits of a little-endian word at offset 92, so
    // both together give 3.
    EXPECT_EQ(bytes[92], 3);
    EXPECT_EQ(bytes[95], 0);
}

TEST(SectionStorage, RoundTripEqualButTheCache)
{
    CSection s(1, 2, 3, 4, 50, 6, 8, 9, -70, 10, 11, true, false);
    // The query fills the cache. Equality covers the cache too, which is why the section read back
    // differs from this one but equals a fresh one.
    s.GetCrossTrackDistance(10, 10, 0);
    Hvl::ByteVector bytes;
    Hvl::ByteVectorArchive out(bytes);
    s.serialize_to(out);
    CSection back;
    Hvl::ByteVectorArchive in(bytes);
    back.serialize_from(in);
    EXPECT_NE(back, s); // the cache is cleared on reading
    EXPECT_DOUBLE_EQ(back.GetPointResult().cross, 0.0);
    CSection fresh(1, 2, 3, 4, 50, 6, 8, 9, -70, 10, 11, true, false);
    EXPECT_EQ(back, fresh);
    EXPECT_EQ(in.position(), 96u);
}

TEST(SectionStorage, UnknownVersionAndTruncation)
{
    const CSection original(1, 2, 3, 4, 5, 6, 8, 9, 7, 10, 11, true, true);
    Hvl::ByteVector good;
    Hvl::ByteVectorArchive out(good);
    original.serialize_to(out);

    Hvl::ByteVector bad = good;
    // The lowest byte of the version turns 3 into 4.
    bad[0] = 4;
    CSection s = original;
    Hvl::ByteVectorArchive in(bad);
    try {
        s.serialize_from(in);
        FAIL() << "no exception";
    } catch (const Hvl::IArchiveException& e) {
        EXPECT_EQ(e.code(), 7);
        EXPECT_NE(std::string(e.what()).find("Section"), std::string::npos);
    }
    // The version that was read stays in the section after the failure, so a caller can see which
    // one was refused.
    EXPECT_EQ(s.GetVersion(), 4);
    EXPECT_EQ(s.GetRecord().endKp, 9.0); // nothing else changed

    // A record cut at any length from 0 to 95 bytes has to throw and leave the target as it was.
    // Fields may therefore be taken over only after the whole record has been read.
    for (size_t n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        const Hvl::ByteVector cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        CSection t(9, 9, 9, 9, 99, 9, 0, 90, 0, 0, 0, false, false);
        const CSection before = t;
        Hvl::ByteVectorArchive ar(cut);
        EXPECT_THROW(t.serialize_from(ar), Hvl::IArchiveException);
        EXPECT_EQ(t, before);
    }
}

// --- Record lists ----------------------------------------------------------------------

TEST(SectionRecords, VertexByVertex)
{
    std::vector<sSectionRecord> records;
    // Each vertex opens a record and also fills the end of the record before it: position, KP and
    // second value. An arc vertex takes its radius first, and that radius belongs to the section
    // that starts there.
    AppendVertexRecord(&records, 0, 0, 1, 10, 0.5);
    AppendArcVertexRecord(&records, 250, 0, 100, 2, 110, 0.6);
    AppendVertexRecord(&records, 100, 100, 3, 210, 0.7);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_DOUBLE_EQ(records[0].endY, 100);
    EXPECT_DOUBLE_EQ(records[0].endKp, 110);
    EXPECT_DOUBLE_EQ(records[0].value1, 0.5);
    EXPECT_DOUBLE_EQ(records[0].value2, 0.6);
    EXPECT_DOUBLE_EQ(records[0].radius, 0);
    EXPECT_DOUBLE_EQ(records[1].radius, 250);
    EXPECT_DOUBLE_EQ(records[1].endX, 100);
    EXPECT_DOUBLE_EQ(records[2].startZ, 3);
    // No vertex follows the last one, so the end of its record stays zero.
    EXPECT_DOUBLE_EQ(records[2].endX, 0);
    EXPECT_DOUBLE_EQ(records[2].endY, 0);
    EXPECT_DOUBLE_EQ(records[2].endKp, 0);

    const CSection s(records[1], true, false);
    const sSectionRecord back = s.GetRecord();
    // The bytes are compared, so the trip through a section must return each field exactly,
    // without rounding.
    EXPECT_EQ(std::memcmp(&back, &records[1], sizeof back), 0);
}
