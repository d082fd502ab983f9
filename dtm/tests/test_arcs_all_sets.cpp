// The members that keep radii and radius points in step on every SET of the
// project at once, and offset copies of lines with arcs and with trimming.
#include "dtm_test_support.h"

#include <cmath>
#include <vector>

namespace arcs_all_sets
{

using dtm_test::OpenProjectFixture;

using Vertex = dtm_test::SetVertex;

class AllSetsTest : public OpenProjectFixture
{
  protected:
    AllSetsTest() : OpenProjectFixture("allsets.pro") {}
    void SetUp() override
    {
        OpenProjectFixture::SetUp();
        ASSERT_TRUE(pf->AttributesAvailable());
    }
    int Line(const std::vector<Vertex>& vertices, const char* name = "L") { return SetLine(*pf, vertices, 0, name); }
    int Count(int set) { return CountOf(*pf, set); }
};

// East 100, a left quarter arc of radius 50 round (100, 50), north 100.
const std::vector<Vertex> kArcLine = {{0, 0, 0.0, 0}, {100, 0, 0.1, -50}, {150, 50, 0.1785, 0}, {150, 150, 0.2785, 0}};
// A right arc of radius 20 between two straights.
const std::vector<Vertex> kRightArc = {{0, 500, 0, 0}, {50, 500, 0, 20}, {70, 480, 0, 0}, {70, 400, 0, 0}};

TEST_F(AllSetsTest, ArcAttributesOfEverySetAreMadeFromTheRadii)
{
    const int left = Line(kArcLine);
    const int right = Line(kRightArc);
    const int straight = Line({{0, -50, 0, 0}, {10, -50, 0, 0}});
    {
        TMLineAttr line{};
        ASSERT_TRUE(pf->GetLineAttributes(left, &line));
        line.kpscalefactor = 0.75;
        ASSERT_TRUE(pf->PutLineAttributes(left, &line));
    }
    pf->UpdateSetArcAttributes();
    EXPECT_EQ(Count(left), 5);
    EXPECT_EQ(Count(right), 5);
    EXPECT_EQ(Count(straight), 2);
    EXPECT_EQ(pf->GetRadiusPointCount(left), 1);
    EXPECT_EQ(pf->GetRadiusPointCount(right), 1);
    EXPECT_EQ(pf->GetRadiusPointCount(straight), 0);
    EXPECT_EQ(pf->GetKpScaleFactor(left), 0.75);
    const TMPointInfo c1 = At(left, 3), c2 = At(right, 3);
    EXPECT_EQ(c1.radiusPoint, 1);
    EXPECT_NEAR(c1.x, 100.0, 1e-9);
    EXPECT_NEAR(c1.y, 50.0, 1e-9);
    EXPECT_EQ(c2.radiusPoint, 1);
    EXPECT_NEAR(c2.x, 50.0, 1e-9);
    EXPECT_NEAR(c2.y, 480.0, 1e-9);

    // A second run replaces the radius points: still one per arc.
    pf->UpdateSetArcAttributes();
    EXPECT_EQ(Count(left), 5);
    EXPECT_EQ(Count(right), 5);
}

TEST_F(AllSetsTest, RadiiOfEverySetComeFromTheRadiusPointsAndAllGoAgain)
{
    const int left = Line(kArcLine);
    const int right = Line(kRightArc);
    pf->UpdateSetArcAttributes();
    // Radii lost (as in a project written without them): read back from the centres.
    pf->ClearAllRadii();
    for (int set : {left, right})
        for (int i = 1; i <= Count(set); ++i)
            EXPECT_EQ(At(set, i).radius1, 0.0) << set << " " << i;
    EXPECT_EQ(Count(left), 5);

    pf->UpdateAllSetRadii();
    EXPECT_NEAR(At(left, 2).radius1, -50.0, 1e-9);
    EXPECT_NEAR(At(right, 2).radius1, 20.0, 1e-9);
    EXPECT_EQ(At(left, 1).radius1, 0.0);
    EXPECT_EQ(At(left, 4).radius1, 0.0);
    EXPECT_EQ(pf->GetRadiusPointCount(left), 1);
    EXPECT_EQ(pf->GetRadiusPointCount(right), 1);

    const int points = pf->CountPoints(nullptr, 1, 0);
    pf->DeleteAllRadiusPoints();
    EXPECT_EQ(Count(left), 4);
    EXPECT_EQ(Count(right), 4);
    EXPECT_EQ(pf->GetRadiusPointCount(left), 0);
    // Their point records go with them; the radii stay.
    EXPECT_EQ(pf->CountPoints(nullptr, 1, 0), points - 2);
    EXPECT_NEAR(At(left, 2).radius1, -50.0, 1e-9);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(At(left, i).radiusPoint, 0) << i;
}

TEST_F(AllSetsTest, WithoutAttributeDefinitionsTheSetsAreLeftAlone)
{
    const int set = Line(kArcLine);
    pf->UpdateSetArcAttributes();
    ASSERT_EQ(Count(set), 5);
    ASSERT_EQ(Write(*pf), 0);
    pf.reset();
    {
        auto bare = Open(Path("allsets.pro"), 0);
        ASSERT_FALSE(bare->AttributesAvailable());
        bare->DeleteAllRadiusPoints();
        bare->ClearAllRadii();
        bare->UpdateAllSetRadii();
        TMRecordInfo info{};
        ASSERT_TRUE(bare->GetRecordInfo(set, &info));
        EXPECT_EQ(info.count, 5);
        EXPECT_FALSE(bare->RebuildRadiusPoints(set));
    }
}

TEST_F(AllSetsTest, CopyWithAnArcLiesOnTheEnginesOffsetWithItsRadiusPointRebuilt)
{
    const int set = Line(kArcLine, "ARC");
    ASSERT_TRUE(pf->RebuildRadiusPoints(set));
    ASSERT_EQ(Count(set), 5);
    // The engine's own offset of the line, element by element.
    std::vector<double> want;
    {
        CTMProjectFile::Guard guard(*pf);
        double start = 0;
        int elements = 0, ps = 0, shifted = 0;
        ASSERT_EQ(TM_ComputePolysegRec(set, 0, 0.0, &start, &elements, &ps), 0);
        ASSERT_EQ(TM_OffsetPolyseg(ps, 10.0, &shifted), 0);
        TM_DeletePolyseg(ps);
        for (int k = 1; k <= 3; ++k) {
            double x1, y1, x2, y2, r, cx, cy;
            ASSERT_EQ(TM_GetPolysegElement(shifted, k, &x1, &y1, &x2, &y2, &r, &cx, &cy), 0);
            if (k == 1)
                want.insert(want.end(), {x1, y1});
            want.insert(want.end(), {x2, y2});
        }
        TM_DeletePolyseg(shifted);
    }
    const int copy = pf->CopyLine(set, 10.0, "", -1, -1);
    ASSERT_GT(copy, 0);
    ASSERT_EQ(Count(copy), 5);
    const int vertices[] = {1, 2, 4, 5};
    for (int k = 0; k < 4; ++k) {
        const TMPointInfo v = At(copy, vertices[k]);
        EXPECT_EQ(v.radiusPoint, 0);
        EXPECT_NEAR(v.x, want[2 * k], 1e-9) << k;
        EXPECT_NEAR(v.y, want[2 * k + 1], 1e-9) << k;
    }
    // By hand: right of travel, 10 m out; the arc round the same centre.
    EXPECT_NEAR(want[1], -10.0, 1e-9);
    EXPECT_NEAR(want[4], 160.0, 1e-9);
    EXPECT_NEAR(want[5], 50.0, 1e-9);
    const TMPointInfo centre = At(copy, 3);
    EXPECT_EQ(centre.radiusPoint, 1);
    EXPECT_NEAR(centre.x, 100.0, 1e-9);
    EXPECT_NEAR(centre.y, 50.0, 1e-9);
    EXPECT_NEAR(At(copy, 2).radius1, -60.0, 1e-9);
    EXPECT_EQ(pf->GetRadiusPointCount(copy), 1);
    // The source keeps its own arc, and the kps go over entry by entry.
    ASSERT_EQ(Count(set), 5);
    EXPECT_NEAR(At(set, 3).x, 100.0, 1e-9);
    for (int i : {1, 2, 4, 5})
        EXPECT_EQ(At(copy, i).kp, At(set, i).kp) << i;
    EXPECT_STREQ(pf->GetRecordName(copy), "ARC (10)");
}

TEST_F(AllSetsTest, TrimmingACopyWithAVanishedCornerKeepsTheCopyVerticesNearestTheGivenEntries)
{
    // The short northward segment P2-P3 vanishes in the copy 10 m to the left,
    // so the copy has one vertex less: P0' P1' X P4' P5'.
    const std::vector<Vertex> source = {{-100, -30, 0.0, 0},  {0, 0, 0.1044, 0},    {100, 0, 0.2044, 0},
                                        {100, 2, 0.2064, 0},   {50, 50, 0.2757, 0}, {-20, 60, 0.3464, 0}};
    const int set = Line(source);
    const int whole = pf->CopyLine(set, -10.0, "", -1, -1);
    ASSERT_GT(whole, 0);
    ASSERT_EQ(Count(whole), 5);
    // The kps by the bisector rule: P1 on P1's, P2 (0.79 m off) on X's, P3
    // on none, P4 on P4's.
    const double kps[] = {0.0, 0.1044, 0.2044, 0.2757, 0.3464};
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(At(whole, i).kp, kps[i - 1]) << i;

    // Entries 2 (P1) to 5 (P4): the copy keeps P1', X and P4'.
    const int trimmed = pf->CopyLine(set, -10.0, "", 2, 5);
    ASSERT_GT(trimmed, 0);
    ASSERT_EQ(Count(trimmed), 3);
    for (int i = 1; i <= 3; ++i) {
        const TMPointInfo t = At(trimmed, i), w = At(whole, i + 1);
        EXPECT_NEAR(t.x, w.x, 1e-9) << i;
        EXPECT_NEAR(t.y, w.y, 1e-9) << i;
        EXPECT_EQ(t.kp, kps[i]) << i;
    }
    // Only a last entry: the copy ends at X.
    const int head = pf->CopyLine(set, -10.0, "", -1, 3);
    ASSERT_GT(head, 0);
    ASSERT_EQ(Count(head), 3);
    EXPECT_NEAR(At(head, 3).x, At(whole, 3).x, 1e-9);
    EXPECT_NEAR(At(head, 1).x, At(whole, 1).x, 1e-9);
}

} // namespace arcs_all_sets
