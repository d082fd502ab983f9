/*
 * Pins down how a coverage container stores, replaces, orders and reads back polygons, and which
 * points an extent point list keeps. The container tests build polygons with PolygonOf, then
 * compare the stored bytes with golden files, so a change of layout or key order shows up as a
 * byte difference. Damaged input and a trip through the archive's object pointers follow. The
 * extent tests need no files: they add points and look at what is left, at the farthest pair and
 * at equality.
 */
#include "datafiles/ExtentPointList.h"
#include "datafiles/RDKCoverageContainer.h"
#include "datafiles/tests/record_fixture.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using namespace rdktest;

CRealPolygon PolygonOf(std::initializer_list<std::pair<double, double>> pts)
{
    CRealPolygon p;
    for (auto [x, y] : pts)
        p.Add(x, y, 0.0);
    return p;
}

TEST(CoverageContainer, BytesAndKeyOrder)
{
    CRDKCoverageContainer c;
    EXPECT_EQ(Store(c), Golden("coverage_empty.bin"));
    // The second call for (1, 9) replaces the first, so three calls leave two entries.
    c.SetCoverage(1, 10, PolygonOf({{5.5, -2.0}}));
    c.SetCoverage(1, 9, PolygonOf({{9.0, 9.0}}));
    c.SetCoverage(1, 9, PolygonOf({{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}}));
    EXPECT_EQ(c.GetCount(), 2);
    EXPECT_EQ(Store(c), Golden("coverage_two.bin"));

    // The polygon and both numbers start with values the container does not hold, so an output
    // GetAt leaves alone can be told from one it sets.
    CRealPolygon p = PolygonOf({{7.0, 7.0}});
    int s = -5, part = -5;
    c.GetAt(0, p, s, part);
    EXPECT_EQ(part, 10); // "1-10" sorts before "1-9"
    EXPECT_EQ(p.GetSize(), 1);
    // Index 2 is one past the end: the polygon is emptied but the numbers keep what index 0 gave.
    c.GetAt(2, p, s, part);
    EXPECT_EQ(p.GetSize(), 0);
    EXPECT_EQ(part, 10);
    c.GetAt(-1, p, s, part);
    EXPECT_EQ(s, 1);

    CRDKCoverageContainer back;
    // The entry (7, 7) must be gone after the read, which replaces the content and does not add to
    // it.
    back.SetCoverage(7, 7, PolygonOf({{1.0, 1.0}}));
    ExpectAllTaken(back, Golden("coverage_two.bin"));
    EXPECT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetCoverage(1, 9).GetSize(), 3);
    EXPECT_EQ(back.GetCoverage(7, 7).GetSize(), 0);
    EXPECT_EQ(Store(back), Golden("coverage_two.bin"));

    CRDKCoverageContainer copy;
    copy = back;
    EXPECT_EQ(Store(copy), Golden("coverage_two.bin"));
}

TEST(CoverageContainer, Refusals)
{
    Bytes two = Golden("coverage_two.bin");
    CRDKCoverageContainer c;
    Bytes b(two);
    b[0] = 2;
    ExpectBadVersionNamed(c, b, "(Coverage Data)");
    EXPECT_TRUE(c.IsEmpty());
    ExpectEveryCutRefused<CRDKCoverageContainer>(two);
    // The count stands at offset 4; one far beyond the 200 bytes must end as end of file.
    EXPECT_EQ(LoadWithCount(c, Golden("coverage_empty.bin"), 4, 0x7FFFFFFF), CArchiveException::endOfFile);
}

TEST(CoverageContainer, ThroughWriteObject)
{
    CRDKCoverageContainer c;
    c.SetCoverage(3, 1, PolygonOf({{1.0, 2.0}}));
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar.WriteObject(&c);
        ar.Close();
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CRDKCoverageContainer* p = nullptr;
    ar >> p;
    // Reading through a pointer creates the object on the heap and the caller owns it.
    std::unique_ptr<CRDKCoverageContainer> owned(p);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetCoverage(3, 1).GetAt(0).y, 2.0);
}

// --- CExtentPointList -----------------------------------------------------------

struct ExtentCase {
    std::vector<std::pair<double, double>> added;
    std::vector<std::pair<double, double>> kept;
};

TEST(ExtentPointList, KeepsOnlyEdgePoints)
{
    // A point stays while it touches an edge of the extent. In the second case (5, 5) is dropped
    // once (0, 0) and (10, 10) enclose it; in the third (5, 20) raises the top, yet (10, 10) stays
    // as the rightmost point.
    const ExtentCase cases[] = {
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {{{5, 5}, {0, 0}, {10, 10}}, {{0, 0}, {10, 10}}},
        {{{0, 0}, {10, 10}, {5, 20}}, {{0, 0}, {10, 10}, {5, 20}}},
        {{{3, 4}, {3, 4}}, {{3, 4}, {3, 4}}},
    };
    for (const ExtentCase& c : cases) {
        CExtentPointList l;
        for (auto [x, y] : c.added)
            l.AddPoint(x, y, 0);
        ASSERT_EQ(l.GetPoints().size(), c.kept.size());
        for (size_t i = 0; i < c.kept.size(); ++i) {
            EXPECT_EQ(l.GetPoints()[i].x, c.kept[i].first);
            EXPECT_EQ(l.GetPoints()[i].y, c.kept[i].second);
        }
    }
    CExtentPointList l;
    l.AddPoint(0, 0, 0);
    l.AddPoint(10, 10, 0);
    l.AddPoint(5, 20, 0);
    EXPECT_EQ(l.m_dMaxY, 20.0);
    EXPECT_EQ(l.m_dMaxX, 10.0);
}

TEST(ExtentPointList, PairsFindAndCompare)
{
    CExtentPointList l;
    double x1 = 99, y1 = 99, x2 = 99, y2 = 99;
    l.AddPoint(1, 1, 2);
    // One point makes no pair, and the outputs keep their 99.
    EXPECT_FALSE(l.GetFarthestPair(x1, y1, x2, y2));
    EXPECT_EQ(x1, 99);
    // A coinciding point with another third argument is kept too, so there is now a pair at
    // distance 0.
    l.AddPoint(1, 1, 0);
    ASSERT_TRUE(l.GetFarthestPair(x1, y1, x2, y2));
    EXPECT_EQ(x1, 1);
    EXPECT_EQ(x2, 1);
    l.AddPoint(4, 5, 0);
    ASSERT_TRUE(l.GetFarthestPair(x1, y1, x2, y2));
    // The last of the equal pairs visited: (4,5) then (1,1).
    EXPECT_EQ(x1, 4);
    EXPECT_EQ(x2, 1);
    double fx = 0, fy = 0;
    EXPECT_FALSE(l.FindPoint(fx, fy, 7));
    EXPECT_TRUE(l.FindPoint(fx, fy, 2));

    CExtentPointList other;
    other.Append(l);
    EXPECT_TRUE(other == l);
    // Appending a list to itself must leave it equal to the original.
    other.Append(other);
    EXPECT_TRUE(other == l);
    other.AddPoint(0.5, 0.5, 0);
    EXPECT_FALSE(other == l);
    CExtentPointList nan;
    // NaN is unequal to itself, so a list holding it does not even equal itself.
    nan.AddPoint(std::nan(""), 0, 0);
    EXPECT_FALSE(nan == nan);
}

} // namespace
