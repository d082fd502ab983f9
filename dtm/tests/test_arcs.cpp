// Arcs of SETs as radius points and signed radii, and the kilometre points
// of their vertices.
#include "dtm_test_support.h"

#include <cmath>
#include <vector>

namespace
{

using dtm_test::OpenProjectFixture;

using ArcVertex = dtm_test::SetVertex;

// Checks the calls that turn radii into centres, centres back into radii, and lengths into
// kilometre points, on lines small enough to work out by hand. Each test builds a SET with Line,
// calls the project and reads entries back with At, counting from 1. A radius point is an entry of
// its own, placed right after the vertex where its arc starts, so rebuilding shifts the numbers of
// the vertices behind it. The sign of a radius gives the side: positive turns right, negative
// turns left.
class ArcsTest : public OpenProjectFixture
{
  protected:
    ArcsTest() : OpenProjectFixture("arcs.pro") {}
    void SetUp() override
    {
        OpenProjectFixture::SetUp();
        // Radii, kilometre points and scale factors are stored as attributes. Without definitions
        // the fatal assertion stops the test before its body runs.
        ASSERT_TRUE(pf->AttributesAvailable());
    }
    int Line(const std::vector<ArcVertex>& vertices, int layer = 0) { return SetLine(*pf, vertices, layer); }
    int Count(int set) { return CountOf(*pf, set); }
};

TEST_F(ArcsTest, RadiusPointAtTheCentreAndNoneForAChordTooLong)
{
    const int set = Line({{0, 0, 0, 10}, {10, 0, 0, 0}});
    ASSERT_TRUE(pf->RebuildRadiusPoints(set));
    ASSERT_EQ(Count(set), 3);
    const TMPointInfo c = At(set, 2);
    EXPECT_EQ(c.radiusPoint, 1);
    // Chord 10 and radius 10 form an equilateral triangle, so the centre is at x = 5 and sqrt(100
    // - 25) = 8.66 from the chord, below it because a positive radius turns right.
    EXPECT_NEAR(c.x, 5.0, 1e-12);
    EXPECT_NEAR(c.y, -8.660254037844386, 1e-12);
    EXPECT_EQ(pf->GetRadiusPointCount(set), 1);

    // A chord of 30 exceeds the diameter of 20, so no circle fits. The call still succeeds but
    // adds no entry.
    const int tooLong = Line({{0, 50, 0, 10}, {30, 50, 0, 0}});
    ASSERT_TRUE(pf->RebuildRadiusPoints(tooLong));
    EXPECT_EQ(Count(tooLong), 2);
    EXPECT_EQ(pf->GetRadiusPointCount(tooLong), 0);
}

TEST_F(ArcsTest, RadiiComeBackWithTheirSignsFromTheRadiusPoints)
{
    // Right-hand arc (+10), straight, left-hand arc (-15).
    const int set = Line({{0, 0, 0, 10}, {10, 0, 0, 0}, {20, 0, 0, -15}, {30, 5, 0, 0}});
    ASSERT_TRUE(pf->RebuildRadiusPoints(set));
    // Four vertices and two centres: the centres are entries 2 and 5, so the left-hand arc starts
    // at entry 4.
    ASSERT_EQ(Count(set), 6);
    ASSERT_TRUE(pf->RadiiFromRadiusPoints(set));
    EXPECT_EQ(pf->GetRadiusPointCount(set), 2);
    EXPECT_NEAR(At(set, 1).radius1, 10.0, 1e-9);
    EXPECT_EQ(At(set, 3).radius1, 0.0);
    EXPECT_NEAR(At(set, 4).radius1, -15.0, 1e-9);
    ASSERT_TRUE(pf->DeleteRadiusPoints(set));
    EXPECT_EQ(Count(set), 4);
    EXPECT_EQ(pf->GetRadiusPointCount(set), 0);
    ASSERT_TRUE(pf->ClearRadii(set));
    EXPECT_EQ(At(set, 1).radius1, 0.0);
}

TEST_F(ArcsTest, ComputeKpAlongStraightsAndArcs)
{
    const int set = Line({{0, 0, 0, 0}, {100, 0, 0, 0}, {200, 0, 0, 0}});
    // Coordinates are metres and kps kilometres, so 100 m adds 0.1. The two -1 take the whole SET
    // instead of a range of entries.
    ASSERT_TRUE(pf->ComputeKp(set, 2.0, -1, -1, 0));
    EXPECT_NEAR(At(set, 1).kp, 2.0, 1e-12);
    EXPECT_NEAR(At(set, 2).kp, 2.1, 1e-12);
    EXPECT_NEAR(At(set, 3).kp, 2.2, 1e-12);
    EXPECT_EQ(pf->GetKpScaleFactor(set), 1.0);
    EXPECT_EQ(pf->GetKpDirection(set), 1);
    // A range from entry 2 to entry 2 has no length and is refused.
    EXPECT_FALSE(pf->ComputeKp(set, 0.0, 2, 2, 0));

    const double r = 50.0, d = 60.0;
    const int arc = Line({{0, 500, 0, r}, {d, 500, 0, 0}});
    ASSERT_TRUE(pf->RebuildRadiusPoints(arc));
    ASSERT_TRUE(pf->ComputeKp(arc, 0.0, -1, -1, 0));
    // The length follows the arc, not the chord: 100 * asin(0.6) = 64.35 m, where the chord has 60
    // m. Entry 3 is the second vertex, behind the centre.
    EXPECT_NEAR(At(arc, 3).kp, 2 * r * std::asin(d / (2 * r)) * 0.001, 1e-12);
}

TEST_F(ArcsTest, FitKpAndScaleFactors)
{
    const int set = Line({{0, 0, 0, 0}, {500, 0, 0, 0}, {1000, 0, 0, 0}});
    // The kps fall by 1 km over 1 km of line, which gives factor -1; its sign carries the
    // direction.
    ASSERT_TRUE(pf->FitKp(set, 5.0, 4.0, -1, -1, 0));
    EXPECT_NEAR(At(set, 1).kp, 5.0, 1e-12);
    EXPECT_NEAR(At(set, 2).kp, 4.5, 1e-12);
    EXPECT_NEAR(At(set, 3).kp, 4.0, 1e-12);
    EXPECT_EQ(pf->GetKpScaleFactor(set), -1.0);
    EXPECT_EQ(pf->GetKpDirection(set), -1);

    const int longer = Line({{0, 10, 0, 0}, {1200, 10, 0, 0}});
    ASSERT_TRUE(pf->FitKp(longer, 5.0, 4.0, -1, -1, 0));
    EXPECT_NEAR(pf->GetKpScaleFactor(longer), -1.0 / 1.2, 1e-12);
    EXPECT_NEAR(At(longer, 2).kp, 4.0, 1e-12);

    // The factor is a / b, so 1 / 2 gives 0.5. A quotient close to 1, such as 1 / 1.000004,
    // becomes exactly 1, and a zero on either side gives 0.
    const struct {
        double a, b, want;
    } cases[] = {{1.0, 1.000004, 1.0}, {1.0, 2.0, 0.5}, {-1.0, 1.0, -1.0}, {0.0, 2.0, 0.0}, {2.0, 0.0, 0.0}};
    for (const auto& c : cases)
        EXPECT_EQ(CTMProjectFile::KpScaleFromLengths(c.a, c.b), c.want) << c.a << " " << c.b;
    EXPECT_FALSE(CTMProjectFile::IsKpScaled(0.0));
    EXPECT_FALSE(CTMProjectFile::IsKpScaled(-1.0000005));
    EXPECT_TRUE(CTMProjectFile::IsKpScaled(1.1));
}

TEST_F(ArcsTest, ApplyKpScaleFactor)
{
    const int set = Line({{0, 0, 3.0, 0}, {1000, 0, 0, 0}});
    ASSERT_TRUE(pf->ApplyKpScaleFactor(set, 0.5));
    EXPECT_NEAR(At(set, 2).kp, 3.5, 1e-12);
    EXPECT_EQ(pf->GetKpScaleFactor(set), 0.5);
    // 0: the stored factor.
    ASSERT_TRUE(pf->ApplyKpScaleFactor(set, 0.0));
    EXPECT_NEAR(At(set, 2).kp, 3.5, 1e-12);
    // The factor applies to the measured length and not to the kps stored before, so 1.0 after 0.5
    // gives 3.0 + 1.0 = 4.0.
    ASSERT_TRUE(pf->ApplyKpScaleFactor(set, 1.0));
    EXPECT_NEAR(At(set, 2).kp, 4.0, 1e-12);
}

TEST_F(ArcsTest, ReverseTurnsTheArcToTheOtherEnd)
{
    // With keep 1 the vertices take their kps along and the factor turns negative; with keep 0 the
    // kps still rise from 1.0 at the new first entry.
    for (int keep : {0, 1}) {
        const int set = Line({{0, 100.0 * keep, 1.0, 50}, {60, 100.0 * keep, 1.06, 0}, {160, 100.0 * keep, 1.16, 0}});
        ASSERT_TRUE(pf->RebuildRadiusPoints(set));
        ASSERT_TRUE(pf->ReverseSet(set, keep));
        ASSERT_EQ(Count(set), 4);
        EXPECT_EQ(At(set, 1).x, 160.0);
        EXPECT_EQ(At(set, 1).radius1, 0.0);
        // The arc now starts at its former end, entry 2, and a right turn travelled backwards is a
        // left turn, hence -50.
        EXPECT_EQ(At(set, 2).radius1, -50.0);
        EXPECT_TRUE(At(set, 3).radiusPoint);
        if (keep) {
            EXPECT_EQ(At(set, 1).kp, 1.16);
            EXPECT_EQ(pf->GetKpScaleFactor(set), -1.0);
        } else {
            EXPECT_EQ(At(set, 1).kp, 1.0);
            EXPECT_EQ(At(set, 4).kp, 1.16);
            EXPECT_EQ(pf->GetKpScaleFactor(set), 1.0);
        }
        // The radii still name the same arc.
        ASSERT_TRUE(pf->RadiiFromRadiusPoints(set));
        EXPECT_NEAR(At(set, 2).radius1, -50.0, 1e-9);
    }
}

TEST_F(ArcsTest, MoveSetOnALinkedLayerKeepsTheLinkAndMovesTheCentres)
{
    // The four corners span a square that holds the line both before and after the move by (100,
    // 200).
    for (double x : {-500.0, 500.0})
        for (double y : {-500.0, 500.0})
            AddPoint(*pf, x, y, 1.0);
    const int set = Line({{0, 0, 0, 10}, {10, 0, 0, 0}});
    ASSERT_TRUE(pf->RebuildRadiusPoints(set));
    int handle = -1;
    ASSERT_TRUE(pf->LinkDtm(0, &handle));
    ASSERT_TRUE(pf->MoveSet(set, 100, 200));
    EXPECT_TRUE(pf->CheckDtm(0, nullptr));
    EXPECT_TRUE(pf->IsDtmLayerLinked(0));
    const TMPointInfo c = At(set, 2);
    EXPECT_TRUE(c.radiusPoint);
    EXPECT_NEAR(c.x, 105.0, 1e-9);
    EXPECT_NEAR(c.y, 200 - 8.660254037844386, 1e-9);
    EXPECT_EQ(At(set, 3).x, 110.0);
    // A zero move counts as success. A point record is refused here and needs MovePoint, which
    // takes offsets: 1 + 1 = 2 and 1 + 2 = 3.
    EXPECT_TRUE(pf->MoveSet(set, 0, 0));
    const int point = AddPoint(*pf, 1, 1, 1);
    EXPECT_FALSE(pf->MoveSet(point, 1, 0));
    ASSERT_TRUE(pf->MovePoint(point, 1, 2));
    TMPointInfo moved{};
    ASSERT_TRUE(pf->GetPointXyz(point, &moved));
    EXPECT_EQ(moved.x, 2.0);
    EXPECT_EQ(moved.y, 3.0);
}

TEST_F(ArcsTest, PutSegmentGivesBothEndsTheRadius)
{
    const int set = Line({{0, 0, 0, 0}, {10, 0, 0, 0}, {20, 0, 0, 0}});
    TMSegment s{};
    ASSERT_TRUE(pf->GetSetSegment(set, &s, 1));
    s.radius = 10.0;
    s.kp1 = 1.0;
    s.kp2 = 1.02;
    ASSERT_TRUE(pf->PutSetSegment(set, &s, 1));
    // Writing the segment also inserts its centre as entry 2, so the second vertex is read at
    // entry 3.
    EXPECT_EQ(At(set, 1).radius1, 10.0);
    EXPECT_TRUE(At(set, 2).radiusPoint);
    EXPECT_EQ(At(set, 3).radius1, 10.0);
    EXPECT_EQ(At(set, 3).kp, 1.02);
}

TEST_F(ArcsTest, SetKpValuesSkipTheRadiusPoints)
{
    const int set = Line({{0, 0, 0, 10}, {10, 0, 0, 0}, {20, 0, 0, 0}});
    ASSERT_TRUE(pf->RebuildRadiusPoints(set));
    const double kp[] = {7.0, 8.0, 9.0};
    // Three values serve four entries: the centre at entry 2 takes none, so 8.0 lands on entry 3.
    ASSERT_TRUE(pf->SetKpValues(set, kp, 3, -1, -1));
    EXPECT_EQ(At(set, 1).kp, 7.0);
    EXPECT_EQ(At(set, 3).kp, 8.0);
    EXPECT_EQ(At(set, 4).kp, 9.0);
}

} // namespace
