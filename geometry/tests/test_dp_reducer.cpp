// Douglas-Peucker reduction: against GEOS (shapely) on random and hand-made
// tracks, the rules at the tolerance boundaries, and a deep split on a small stack.
#include "geometry/CoverageReducer.h"
#include "geometry/RealPolyDPReducer.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Points = std::vector<std::pair<double, double>>;

// All vertices get the same height z, so a nonzero z shows whether input heights leak into a
// result.
CRealPolygon MakePolygon(const Points& points, double z)
{
    CRealPolygon p;
    for (const auto& [x, y] : points)
        p.Add(x, y, z);
    return p;
}

// Drops the heights and keeps the coordinates as the same doubles, so comparing the result with
// EXPECT_EQ is exact, with no tolerance.
Points XyOf(const CRealPolygon& p)
{
    Points out;
    for (const auto& v : p.m_points)
        out.emplace_back(v.x, v.y);
    return out;
}

struct ReferenceCase {
    std::string name;
    double tolerance = 0.0;
    Points input;
    Points expected;
};

// The vector is sized before reading, so a line with too few numbers still gives n points, with
// the missing coordinates left at 0.
Points ReadPoints(std::istringstream& s, size_t n)
{
    Points pts(n);
    for (auto& [x, y] : pts)
        s >> x >> y;
    return pts;
}

// A CASE line holds name, tolerance, point count and points; the OUT line after it holds the count
// and points expected. A file that cannot be opened gives an empty list, not an error.
std::vector<ReferenceCase> LoadReference()
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/dp_reference.txt");
    std::vector<ReferenceCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        std::string tag;
        s >> tag;
        size_t n = 0;
        if (tag == "CASE") {
            ReferenceCase c;
            s >> c.name >> c.tolerance >> n;
            c.input = ReadPoints(s, n);
            cases.push_back(c);
        } else if (tag == "OUT" && !cases.empty()) {
            s >> n;
            // The result belongs to the latest CASE; an OUT line ahead of the first CASE is
            // skipped.
            cases.back().expected = ReadPoints(s, n);
        }
    }
    return cases;
}

} // namespace

TEST(DPReducer, MatchesGeosDouglasPeuckerAfterThePreFilter)
{
    const std::vector<ReferenceCase> cases = LoadReference();
    // Without this minimum an empty list would skip the loop below and the test would pass having
    // compared nothing.
    ASSERT_GE(cases.size(), 20u);
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Input heights must not reach the output.
        const CRealPolygon in = MakePolygon(c.input, 42.5);
        CRealPolygon out;
        CRealPolyDPReducer(c.tolerance).Reduce(in, out);
        // Same vertices, exactly: the reducer only selects input points.
        EXPECT_EQ(XyOf(out), c.expected);
        for (const auto& v : out.m_points)
            EXPECT_EQ(v.z, 0.0);
    }
}

// The pre-filter drops a vertex strictly closer than the tolerance to the last kept one; a split
// needs a distance strictly greater than the tolerance. With tolerance 3, (10, 13) lies exactly 3
// from (10, 10) and survives, then splits the chord at 13 from it; (10, 10) is then 1.83 from the
// chord (0, 0)-(10, 13) and goes. At 12.9999 the gap is 2.9999, so (10, 10) stays instead.
TEST(DPReducer, BoundaryRules)
{
    struct Case {
        const char* legend;
        double tolerance;
        Points input;
        Points expected;
    };
    // In the second closed loop (0.9, 0.9) goes in the pre-filter, being 0.85 from the kept (1.2,
    // 0.1), although it is 1.27 from the end point. In the tie, both inner vertices lie 2 from the
    // chord; splitting at (2, 2) leaves (2.5, 2) 0.35 from the next chord, under 0.4. Splitting at
    // the second would have kept (2.5, 2) instead, so the result shows which one was chosen.
    const Case cases[] = {
        {"one vertex gives two at that point", 5.0, {{3, 4}}, {{3, 4}, {3, 4}}},
        {"two vertices stay whatever the tolerance", 1e6, {{0, 0}, {1, 0}}, {{0, 0}, {1, 0}}},
        {"collinear middle dropped at tolerance 0", 0.0, {{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {2, 2}}},
        {"duplicates pass the pre-filter at tolerance 0 and DP drops them", 0.0,
         {{0, 0}, {0, 0}, {5, 5}, {5, 5}}, {{0, 0}, {5, 5}}},
        {"inner vertex exactly at the tolerance from its chord is dropped", 1.0, {{0, 0}, {5, 1}, {10, 0}},
         {{0, 0}, {10, 0}}},
        {"vertex exactly at the tolerance from the kept one survives the pre-filter", 3.0,
         {{0, 0}, {10, 10}, {10, 13}, {20, 0}}, {{0, 0}, {10, 13}, {20, 0}}},
        {"vertex just inside the tolerance of the kept one is pre-filtered though far from the chord", 3.0,
         {{0, 0}, {10, 10}, {10, 12.9999}, {20, 0}}, {{0, 0}, {10, 10}, {20, 0}}},
        {"last vertex stays though within the tolerance of the one before", 3.0,
         {{0, 0}, {10, 0}, {10.5, 0.5}}, {{0, 0}, {10.5, 0.5}}},
        {"closed loop measures from the common end point", 1.0, {{0, 0}, {5, 1}, {3, 8}, {0, 0}},
         {{0, 0}, {5, 1}, {3, 8}, {0, 0}}},
        {"closed loop drops what lies near the common end point", 1.0, {{0, 0}, {1.2, 0.1}, {0.9, 0.9}, {0, 0}},
         {{0, 0}, {1.2, 0.1}, {0, 0}}},
        {"of equal distances the first one splits", 0.4, {{0, 0}, {2, 2}, {2.5, 2}, {4, 0}},
         {{0, 0}, {2, 2}, {4, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        CRealPolygon out;
        CRealPolyDPReducer(c.tolerance).Reduce(MakePolygon(c.input, -7.0), out);
        EXPECT_EQ(XyOf(out), c.expected);
        for (const auto& v : out.m_points)
            EXPECT_EQ(v.z, 0.0);
    }
}

TEST(DPReducer, EmptyInputLeavesTheOutputAsItWas)
{
    CRealPolygon out = MakePolygon({{1, 2}, {3, 4}}, 5.0);
    CRealPolyDPReducer(1.0).Reduce(CRealPolygon(), out);
    ASSERT_EQ(out.GetSize(), 2);
    // The old height of 5 shows that the vertices were not rewritten, since a reduction writes
    // heights of 0.
    EXPECT_EQ(out.GetAt(1).z, 5.0);
}

TEST(DPReducer, OutputIsResizedToTheResult)
{
    // Starts with more vertices than the three of the result, so leftovers would show up in the
    // comparison.
    CRealPolygon out = MakePolygon({{9, 9}, {9, 9}, {9, 9}, {9, 9}, {9, 9}}, 1.0);
    CRealPolyDPReducer(0.5).Reduce(MakePolygon({{0, 0}, {1, 5}, {2, 0}}, 3.0), out);
    EXPECT_EQ(XyOf(out), (Points{{0, 0}, {1, 5}, {2, 0}}));
}

// Ordered comparisons with NaN are false, so no distance counts as beyond the tolerance and the
// two ends remain.
TEST(DPReducer, NanToleranceEnds)
{
    CRealPolygon out;
    CRealPolyDPReducer(std::nan("")).Reduce(MakePolygon({{0, 0}, {1, 5}, {2, 0}, {3, 7}}, 0.0), out);
    EXPECT_EQ(XyOf(out), (Points{{0, 0}, {3, 7}}));
}

namespace {

// A spiral of four vertices a turn, then a straight run from its outer end
// at right angles to the spiral's start-to-end direction. The outer end splits
// first; then every split of the spiral peels off one quarter turn, so the
// splits nest about as deep as the spiral has vertices.
CRealPolygon DeepTrack(size_t spiral, size_t straight)
{
    CRealPolygon p;
    for (size_t i = 0; i < spiral; ++i) {
        // A quarter turn per vertex with the radius equal to t: (0, 0), (1.57, 0), (0, -3.14),
        // (-4.71, 0) and so on outwards.
        const double t = static_cast<double>(i) * M_PI / 2.0;
        p.Add(t * std::sin(t), t * std::cos(t), 0.0);
    }
    const CRealPolygon::sRealPoint j = p.GetAt(p.GetSize() - 1);
    const double length = static_cast<double>(straight); // about a metre apart
    // (j.y, -j.x) is at right angles to j. The spiral needs at least two vertices, or j is the
    // origin and this divides 0 by 0.
    const double ux = j.y / std::hypot(j.x, j.y), uy = -j.x / std::hypot(j.x, j.y);
    // Starts at 1 because j is already in the polygon; at f = 1 the run ends at length times (ux,
    // uy), measured from the origin.
    for (size_t i = 1; i <= straight; ++i) {
        const double f = static_cast<double>(i) / static_cast<double>(straight);
        p.Add(j.x + f * (length * ux - j.x), j.y + f * (length * uy - j.y), 0.0);
    }
    return p;
}

// Carries input and output through the single pointer a thread function takes. The input is
// borrowed and must outlive the thread.
struct DeepRun {
    const CRealPolygon* in;
    CRealPolygon out;
};

void* ReduceDeep(void* arg)
{
    auto* run = static_cast<DeepRun*>(arg);
    CRealPolyDPReducer(0.5).Reduce(*run->in, run->out);
    return nullptr;
}

} // namespace

TEST(DPReducer, DeepSplitsRunOnASmallStack)
{
    // 200,000 vertices whose splits nest about 12,000 deep; a call-stack
    // recursion needs far more than the 128 KiB this thread has.
    const CRealPolygon in = DeepTrack(12000, 188000);
    ASSERT_EQ(in.GetSize(), 200000);
    DeepRun run{&in, {}};
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 128 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, &ReduceDeep, &run), 0);
    // The join must come before run.out is read, as the thread writes it until then.
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attr);

    // The straight run collapses to its ends; every spiral vertex but the
    // first few (inside the tolerance of the centre) bends by more than the
    // tolerance and stays.
    const CRealPolygon& out = run.out;
    // At most 12,000 spiral vertices plus the far end of the run; the lower bound allows six to go
    // near the centre.
    ASSERT_GE(out.GetSize(), 11995);
    ASSERT_LE(out.GetSize(), 12001);
    EXPECT_EQ(out.GetAt(0).x, 0.0);
    EXPECT_EQ(out.GetAt(out.GetSize() - 1).x, in.GetAt(in.GetSize() - 1).x);
    EXPECT_EQ(out.GetAt(out.GetSize() - 1).y, in.GetAt(in.GetSize() - 1).y);
    // Every output vertex is an input vertex, in input order.
    int32_t j = 0;
    for (int32_t i = 0; i < out.GetSize(); ++i) {
        // j stays on the matched vertex and moves forward only, so the whole check is one pass
        // over the input.
        while (j < in.GetSize() && !(in.GetAt(j).x == out.GetAt(i).x && in.GetAt(j).y == out.GetAt(i).y))
            ++j;
        ASSERT_LT(j, in.GetSize()) << "output vertex " << i << " out of order";
    }
}

// The group size is n / 1000 in whole numbers: 1999 gives 1 and keeps all, 2500 gives 2 and so
// 1250 groups, 3001 gives 3 and so 1000 groups plus one for the leftover vertex.
TEST(CoverageReducer, DefaultAveragesGroupsOfCountOver1000)
{
    struct Case {
        size_t n;
        int32_t expected;
    };
    for (const Case c : {Case{1999, 1999}, Case{2000, 1000}, Case{2500, 1250}, Case{3001, 1001}}) {
        SCOPED_TRACE(c.n);
        CRealPolygon in;
        for (size_t i = 0; i < c.n; ++i)
            in.Add(static_cast<double>(i), 2.0 * static_cast<double>(i), 1.0);
        CRealPolygon out = MakePolygon({{7, 7}}, 7.0);
        IRDKCoverageReducer reducer;
        reducer.Reduce(in, out);
        ASSERT_EQ(out.GetSize(), c.expected);
        if (c.n == 2500) {
            // The first group is (0, 0) and (1, 2), whose mean is (0.5, 1); unlike
            // Douglas-Peucker, averaging keeps the height.
            EXPECT_DOUBLE_EQ(out.GetAt(0).x, 0.5);
            EXPECT_DOUBLE_EQ(out.GetAt(0).y, 1.0);
            EXPECT_DOUBLE_EQ(out.GetAt(0).z, 1.0);
        }
        if (c.n == 1999) {
            EXPECT_EQ(out.GetAt(1998).x, 1998.0);
        }
    }
}

TEST(CoverageReducer, DouglasPeuckerOverridesThroughTheInterface)
{
    CRealPolyDPReducer dp(1.0);
    // Calling through the base reference checks the virtual dispatch: (5, 0.5) is 0.5 from the
    // chord, within the tolerance of 1, and is dropped.
    IRDKCoverageReducer& reducer = dp;
    CRealPolygon out;
    reducer.Reduce(MakePolygon({{0, 0}, {5, 0.5}, {10, 0}}, 3.0), out);
    EXPECT_EQ(XyOf(out), (Points{{0, 0}, {10, 0}}));
}
