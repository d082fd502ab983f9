// Offset copies, cross lines and the removal of short sections.
#include "dtm_test_support.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{

using dtm_test::OpenProjectFixture;

using LineVertex = dtm_test::SetVertex;

class LinesTest : public OpenProjectFixture
{
  protected:
    LinesTest() : OpenProjectFixture("lines.pro") {}
    int Line(const std::vector<LineVertex>& vertices, const char* name = "LINE1")
    {
        return SetLine(*pf, vertices, 0, name);
    }
};

TEST_F(LinesTest, CopiesAreNamedByTheirOffset)
{
    const struct {
        double offset;
        const char* name;
    } cases[] = {{25.0, "LINE1 (25)"}, {-12.6, "LINE1 (-13)"}, {0.0, "LINE1 (COPY)"}};
    for (const auto& c : cases) {
        const int set = Line({{0, 0, 1.0}, {100, 0, 1.1}});
        const int copy = pf->CopyLine(set, c.offset, "", -1, -1);
        ASSERT_GT(copy, 0) << c.offset;
        EXPECT_STREQ(pf->GetRecordName(copy), c.name);
    }
    const int set = Line({{0, 0, 1.0}, {100, 0, 1.1}});
    const int copy = pf->CopyLine(set, 10.0, "W_", -1, -1);
    EXPECT_STREQ(pf->GetRecordName(copy), "W_LINE1 (10)");
}

TEST_F(LinesTest, AStraightCopyKeepsItsEntriesAndKps)
{
    const int set = Line({{0, 0, 1.0}, {100, 0, 1.1}});
    const int copy = pf->CopyLine(set, 25.0, "", -1, -1);
    ASSERT_GT(copy, 0);
    ASSERT_EQ(pf->GetPointCount(copy), 2);
    // Right of travel eastwards is south.
    EXPECT_NEAR(At(copy, 1).y, -25.0, 1e-9);
    EXPECT_NEAR(At(copy, 2).x, 100.0, 1e-9);
    EXPECT_EQ(At(copy, 1).kp, 1.0);
    EXPECT_EQ(At(copy, 2).kp, 1.1);
}

TEST_F(LinesTest, TrimmingAnEqualCopyKeepsTheGivenEntries)
{
    const int set = Line({{0, 0, 0.0}, {100, 0, 0.1}, {200, 0, 0.2}, {300, 0, 0.3}});
    const int copy = pf->CopyLine(set, 5.0, "", 2, 3);
    ASSERT_GT(copy, 0);
    ASSERT_EQ(pf->GetPointCount(copy), 2);
    EXPECT_NEAR(At(copy, 1).x, 100.0, 1e-9);
    EXPECT_EQ(At(copy, 1).kp, 0.1);
    EXPECT_EQ(At(copy, 2).kp, 0.2);
}

TEST_F(LinesTest, CrossLineAtAKp)
{
    const int set = Line({{0, 0, 2.0}, {1000, 0, 3.0}});
    const int cross = pf->CreateCrossLine(set, 2500.0, 30.0, 20.0, "X", 1, 90.0, 2);
    ASSERT_GT(cross, 0);
    EXPECT_STREQ(pf->GetRecordName(cross), "X00002.50");
    TMPointInfo a = At(cross, 1), b = At(cross, 2);
    // At right angles to the line's direction (east): the left end lies to
    // the left (north).
    EXPECT_NEAR(a.x, 500.0, 1e-9);
    EXPECT_NEAR(b.x, 500.0, 1e-9);
    EXPECT_NEAR(a.y, 30.0, 1e-9);
    EXPECT_NEAR(b.y, -20.0, 1e-9);
    EXPECT_NEAR(a.kp, -0.03, 1e-12);
    EXPECT_NEAR(b.kp, 0.02, 1e-12);

    const struct {
        int decimals;
        const char* name;
    } clamped[] = {{20, "X2.500000000000000"}, {-3, "X00000003"}};
    for (const auto& c : clamped) {
        const int n = pf->CreateCrossLine(set, c.decimals == 20 ? 2500.0 : 2600.0, 10, 10, "X", 1, 0.0, c.decimals);
        ASSERT_GT(n, 0);
        EXPECT_STREQ(pf->GetRecordName(n), c.name) << c.decimals;
    }
}

TEST_F(LinesTest, NoCrossLineOnAFlatKp)
{
    const int set = Line({{0, 0, 2.0}, {1000, 0, 2.0}});
    const int before = pf->GetObjectCount();
    EXPECT_EQ(pf->CreateCrossLine(set, 2000.0, 10, 10, "X", 1, 0.0, 2), 0);
    EXPECT_EQ(pf->GetObjectCount(), before);
}

TEST_F(LinesTest, ShortSectionsLoseExactlyTheirInnerVertices)
{
    // Runs: 1 (ref) 2 3 | 4 ... the vertices within 10 of the reference go.
    const int set = Line({{0, 0, 0}, {3, 0, 0}, {6, 0, 0}, {20, 0, 0}, {24, 0, 0}, {40, 0, 0}, {42, 0, 0}});
    EXPECT_EQ(pf->RemoveSmallSections(set, 10.0, 3, 3), 0);
    ASSERT_EQ(pf->RemoveSmallSections(set, 10.0, -1, -1), 1);
    // 2 and 3 go (between 1 and 4), 5 goes (between 4 and 6); 7 is an open run.
    ASSERT_EQ(pf->GetPointCount(set), 4);
    const double want[] = {0, 20, 40, 42};
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(At(set, i).x, want[i - 1]) << i;
}

TEST_F(LinesTest, ACornerWhoseShortSegmentVanishesTakesTheKpOfItsBisector)
{
    // East 100, north 2, then north-west: offset 10 to the left the short
    // segment turns round and is dropped, so the copy has one corner less.
    const int set = Line({{0, 0, 0.0}, {100, 0, 0.1}, {100, 2, 0.102}, {50, 50, 0.171}});
    const int copy = pf->CopyLine(set, -10.0, "", -1, -1);
    ASSERT_GT(copy, 0);
    const int nc = pf->GetPointCount(copy);
    ASSERT_EQ(nc, 3);
    EXPECT_EQ(At(copy, 1).kp, 0.0);
    EXPECT_EQ(At(copy, 3).kp, 0.171);
    // The joined corner (77.23, 10) has its bisector through (102.08, 0),
    // where the source's lines AB and CD meet: source vertex B (100, 0) lies
    // 0.79 m from it, within the rule's 5 m, and gives its kp; C is not
    // tried, the copy having no corner left.
    const double h = std::hypot(50.0, 48.0);
    EXPECT_NEAR(At(copy, 2).x, 100.0 - 10.0 * 48.0 / h - 50.0 * (10.0 - 2.0 + 10.0 * 50.0 / h) / 48.0, 1e-9);
    EXPECT_NEAR(At(copy, 2).y, 10.0, 1e-9);
    EXPECT_EQ(At(copy, 2).kp, 0.1);
}

} // namespace
