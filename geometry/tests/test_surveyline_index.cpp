// The search over all sections through the index of the sections' boxes
// against the plain scan over all of them (the same line with the index
// switched off): on random routes (straight, with arcs, hairpins, point
// sections, gaps between sections, a staircase whose corners give exact
// ties) and positions near, on and far from them, the active section and the
// steering values are the same to the last bit, and so are the records of the
// sections around the active one that both searches queried at the position. Also: the index follows every change of the
// sections, and its size.
#include "geometry/SurveyLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr double kIndexPi = 3.14159265358979323846;

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A route from records: n sections of about step metres, turning by up to
// maxTurn radians at each joint; every arcEvery-th one an arc (0: none).
CSurveyLine Winding(std::mt19937& rng, int n, double step, double maxTurn, int arcEvery)
{
    std::uniform_real_distribution<double> turn(-maxTurn, maxTurn);
    std::uniform_real_distribution<double> length(0.5 * step, 1.5 * step);
    std::vector<sSectionRecord> records;
    double x = 431000.0, y = 6170000.0, b = 0.7, kp = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = turn(rng);
        const bool arc = arcEvery > 0 && i % arcEvery == 0 && std::fabs(t) > 0.05;
        const double l = length(rng);
        const double nb = b + t;
        const double cb = arc ? (b + nb) / 2.0 : nb;
        const double ex = x + l * std::sin(cb), ey = y + l * std::cos(cb);
        const double r = arc ? l / (2.0 * std::sin(t / 2.0)) : 0.0;
        records.push_back({x, y, 0, ex, ey, 0, r, kp, kp + l, 0, 0});
        x = ex;
        y = ey;
        b = nb;
        kp += l;
    }
    CSurveyLine line;
    line.SetSections(&records);
    return line;
}

// Survey lines run up and down, each new one starting part-way along it, so
// that the joints turn by 128 to almost 180 degrees: gates nearly along their
// sections, some too nearly to bound them (examined by every search).
CSurveyLine Lawnmower(int lines, double length)
{
    CSurveyLine line;
    double x = 0.0;
    for (int i = 0; i < lines; ++i) {
        const double y0 = i % 2 == 0 ? 0.0 : length;
        const double y1 = i % 2 == 0 ? length : 0.0;
        const int first = i == 0 ? 0 : i % 3 == 0 ? 1 : 10;
        for (int k = first; k <= 20; ++k)
            line.AddPoint(x, y0 + (y1 - y0) * k / 20.0, 0, 0, 0);
        x += i % 4 == 0 ? 4.0 : 25.0;
    }
    return line;
}

// A staircase on whole metres: north then east, steps of 1 to 9 m; the
// corners' bisectors hold positions equally far from two sections.
CSurveyLine Staircase(std::mt19937& rng, int steps)
{
    std::uniform_int_distribution<int> length(1, 9);
    CSurveyLine line;
    double x = 0.0, y = 0.0;
    line.AddPoint(x, y, 0, 0, 0);
    for (int i = 0; i < steps; ++i) {
        (i % 2 == 0 ? y : x) += length(rng);
        line.AddPoint(x, y, 0, 0, 0);
    }
    return line;
}

// Straight sections with a repeated vertex now and then (a section without
// length inside the route) and records with gaps between sections.
CSurveyLine WithPointsAndGaps(std::mt19937& rng, int n)
{
    std::uniform_real_distribution<double> jitter(-3.0, 3.0);
    std::vector<sSectionRecord> records;
    double x = 0.0, y = 0.0;
    for (int i = 0; i < n; ++i) {
        const double ex = x + 20.0 + jitter(rng), ey = y + 15.0 * std::sin(i * 0.3) + jitter(rng);
        records.push_back({x, y, 0, ex, ey, 0, 0, 0, 0, 0, 0});
        // Every seventh section starts a little away from the last end.
        x = i % 7 == 6 ? ex + 2.0 : ex;
        y = i % 7 == 6 ? ey - 1.0 : ey;
    }
    CSurveyLine line;
    line.SetSections(&records);
    // Two points of the route repeated: sections without length.
    CSurveyLine withPoints;
    for (int i = 0; i < line.GetSectionCount(); ++i) {
        const CSection& s = line.GetSections()[static_cast<size_t>(i)];
        withPoints.AddPoint(s.GetStart().x, s.GetStart().y, 0, 0, 0);
        if (i % 40 == 20)
            withPoints.AddPoint(s.GetStart().x, s.GetStart().y, 0, 0, 0);
    }
    return n % 2 == 0 ? line : withPoints;
}

struct Position {
    double x, y, heading;
};

// Positions along the route at offsets, jumps, the route's vertices, points
// on the corners' bisectors (whole metres on the staircase) and far away.
std::vector<Position> Positions(std::mt19937& rng, CSurveyLine& line, int count)
{
    const std::vector<CSection>& s = line.GetSections();
    std::uniform_int_distribution<size_t> section(0, s.size() - 1);
    std::uniform_real_distribution<double> offset(-60.0, 60.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> whole(-6, 6);
    std::vector<Position> out;
    for (int k = 0; k < count; ++k) {
        const CSection& sec = s[section(rng)];
        const sSectionPoint& p = sec.GetStart();
        const double h = unit(rng) * 360.0;
        switch (k % 6) {
        case 0: // near the section
            out.push_back({p.x + offset(rng), p.y + offset(rng), h});
            break;
        case 1: // on a vertex
            out.push_back({p.x, p.y, h});
            break;
        case 2: // whole metres around a vertex: ties at the staircase's corners
            out.push_back({p.x + whole(rng), p.y + whole(rng), h});
            break;
        case 3: { // on the corner's bisector, equally far from both sections
            const double t = offset(rng);
            out.push_back({sec.GetEnd().x + t, sec.GetEnd().y - t, h});
            break;
        }
        case 4: // far off
            out.push_back({p.x + 100.0 * offset(rng), p.y + 100.0 * offset(rng), h});
            break;
        default: { // sailing on from the last position
            const Position last = out.back();
            out.push_back({last.x + 3.0 * std::sin(h * kIndexPi / 180.0), last.y + 3.0 * std::cos(h * kIndexPi / 180.0), h});
            break;
        }
        }
    }
    return out;
}

// Searches every position on the indexed line and on the plain copy and
// compares what the driver's steering query reads.
void ExpectSameSearch(const CSurveyLine& route, const std::vector<Position>& positions, const std::string& legend)
{
    CSurveyLine indexed = route;
    CSurveyLine plain = route;
    indexed.SetLineFlags(CSurveyLine::eFlagSearchAll, true);
    plain.SetLineFlags(CSurveyLine::eFlagSearchAll, true);
    plain.SetIndexedSearch(false);
    ASSERT_GT(indexed.GetSectionIndexBytes(), 0u) << legend << ": the index is used";
    ASSERT_EQ(plain.GetSectionIndexBytes(), 0u);
    const int n = route.GetSectionCount();
    int mismatches = 0;
    for (size_t k = 0; k < positions.size() && mismatches < 5; ++k) {
        const Position& p = positions[k];
        SCOPED_TRACE(legend + " position " + std::to_string(k));
        const int32_t a = indexed.FindSection(p.x, p.y);
        const int32_t b = plain.FindSection(p.x, p.y);
        if (a != b) {
            ++mismatches;
            ADD_FAILURE() << "active section " << a << " against " << b << " at " << p.x << ", " << p.y;
            continue;
        }
        // The sections around the active one (the filtered bearing reads
        // their caches): the scan queried those it found candidates at this
        // position, and so did the indexed search, with the same records.
        // (A section's cache keeps its last query from any earlier search,
        // which the scan made at more positions than the index.)
        for (int32_t i = std::max(a - 3, 0); i <= std::min(a + 3, n - 1); ++i) {
            const sPointAgainstSection& ci = indexed.GetSections()[static_cast<size_t>(i)].GetPointResult();
            const sPointAgainstSection& cp = plain.GetSections()[static_cast<size_t>(i)].GetPointResult();
            const bool queriedHere = SameBits(cp.x, p.x) && SameBits(cp.y, p.y) && cp.heading == 0.0;
            const bool indexedHere = SameBits(ci.x, p.x) && SameBits(ci.y, p.y) && ci.heading == 0.0;
            if (queriedHere != indexedHere || (queriedHere && std::memcmp(&ci, &cp, sizeof ci) != 0)) {
                ++mismatches;
                ADD_FAILURE() << "cache of section " << i;
            }
        }
        const double values[][2] = {
            {indexed.GetCrossTrackAt(p.x, p.y, p.heading), plain.GetCrossTrackAt(p.x, p.y, p.heading)},
            {indexed.GetDistanceAlongAt(p.x, p.y, 0.0), plain.GetDistanceAlongAt(p.x, p.y, 0.0)},
            {indexed.GetDistanceToGoAt(p.x, p.y, 0.0), plain.GetDistanceToGoAt(p.x, p.y, 0.0)},
            {indexed.GetDistanceToSectionEndAt(p.x, p.y), plain.GetDistanceToSectionEndAt(p.x, p.y)},
            {indexed.GetKpAt(p.x, p.y), plain.GetKpAt(p.x, p.y)},
            {indexed.GetBearingAt(p.x, p.y), plain.GetBearingAt(p.x, p.y)},
        };
        for (size_t v = 0; v < std::size(values); ++v)
            if (!SameBits(values[v][0], values[v][1])) {
                ++mismatches;
                ADD_FAILURE() << "value " << v << ": " << values[v][0] << " against " << values[v][1];
            }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(SurveyLineIndex, TheIndexedSearchIsThePlainScanOnRandomRoutes)
{
    std::mt19937 rng(20261216);
    const struct {
        const char* legend;
        CSurveyLine route;
    } routes[] = {
        {"straight winding", Winding(rng, 600, 50.0, 0.3, 0)},
        {"winding with arcs", Winding(rng, 600, 50.0, 0.4, 3)},
        {"sharp turns and arcs", Winding(rng, 400, 20.0, 1.6, 2)},
        {"lawnmower with hairpins", Lawnmower(24, 400.0)},
        {"staircase with exact ties", Staircase(rng, 500)},
        {"gaps between sections", WithPointsAndGaps(rng, 300)},
        {"sections without length", WithPointsAndGaps(rng, 301)},
    };
    for (const auto& r : routes) {
        CSurveyLine route = r.route;
        ASSERT_GE(route.GetSectionCount(), 64) << r.legend;
        ExpectSameSearch(route, Positions(rng, route, 700), r.legend);
    }
}

// The index keeps its boxes in single precision about the line's first
// point; 5,000 km away their rounding (half a metre) is more than a
// section's length, and the search is still the plain scan's.
TEST(SurveyLineIndex, FarFromTheFirstPointTheIndexedSearchIsThePlainScan)
{
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> turn(-0.6, 0.6);
    std::vector<sSectionRecord> records;
    double x = 431000.0, y = 6170000.0, b = 1.2, kp = 0.0;
    for (int i = 0; i < 500; ++i) {
        const double l = i < 200 ? 25000.0 : 0.3 + 0.1 * (i % 3);
        if (i >= 200)
            b += turn(rng);
        const double ex = x + l * std::sin(b), ey = y + l * std::cos(b);
        records.push_back({x, y, 0, ex, ey, 0, 0.0, kp, kp + l, 0, 0});
        x = ex;
        y = ey;
        kp += l;
    }
    CSurveyLine route;
    route.SetSections(&records);
    ExpectSameSearch(route, Positions(rng, route, 700), "short sections 5,000 km out");
}

// The example of the section search on a long staircase: a position exactly
// on the gate of a corner is a candidate of both sections with value 5 and
// the first wins; outside the corner it belongs to the next section.
TEST(SurveyLineIndex, AGatePositionBelongsToTheFirstOfTheTiedSections)
{
    CSurveyLine line;
    line.AddPoint(0, 0, 0, 0, 0);
    for (int i = 1; i <= 80; ++i)
        line.AddPoint(100.0 * (i / 2), 100.0 * ((i + 1) / 2), 0, 0, 0);
    ASSERT_GT(line.GetSectionIndexBytes(), 0u);
    // Corner of sections 40 (north) and 41 (east) at (2000, 2100).
    EXPECT_EQ(line.FindSection(2005.0, 2095.0), 40);
    EXPECT_NEAR(line.GetCrossTrackAt(2005.0, 2095.0, 0.0), 5.0, 1e-9); // metres; through sqrt(1 - c^2)
    EXPECT_EQ(line.FindSection(2050.0, 2095.0), 41);
    EXPECT_EQ(line.FindSection(2005.0, 2105.0), 41);
    EXPECT_EQ(line.FindSection(1995.0, 2050.0), 40);
    // Before the start and beyond the end: the extended first and last.
    EXPECT_EQ(line.FindSection(0.0, -50.0), 0);
    EXPECT_EQ(line.FindSection(4100.0, 4000.0), 79);
}

// The index follows the sections: rebuilt after a change through a line's
// own operations, and after a change through a section handed out for it.
TEST(SurveyLineIndex, TheIndexFollowsEveryChangeOfTheSections)
{
    std::mt19937 rng(7);
    CSurveyLine line = Winding(rng, 200, 50.0, 0.3, 0);
    ASSERT_GT(line.GetSectionIndexBytes(), 0u);
    CSurveyLine plain = line;
    plain.SetIndexedSearch(false);
    // A copy shares the index until it changes.
    CSurveyLine copy = line;
    EXPECT_EQ(copy.GetSectionIndexBytes(), line.GetSectionIndexBytes());

    // The last section moved far away through its pointer.
    const sSectionPoint start = line.GetSections().back().GetStart();
    for (CSurveyLine* l : {&line, &plain})
        l->GetSection(CSurveyLine::eSelLast)->SetEndPoints(start.x, start.y, 0, start.x + 5000.0, start.y, 0);
    EXPECT_EQ(line.FindSection(start.x + 4000.0, start.y + 3.0), line.GetSectionCount() - 1);
    EXPECT_EQ(plain.FindSection(start.x + 4000.0, start.y + 3.0), line.GetSectionCount() - 1);
    // The copy kept the old geometry.
    EXPECT_NE(copy.FindSection(start.x + 4000.0, start.y + 3.0), -1);
    EXPECT_NE(copy.GetCrossTrackAt(start.x + 4000.0, start.y + 3.0, 0.0),
              line.GetCrossTrackAt(start.x + 4000.0, start.y + 3.0, 0.0));

    // Rebuilt by the line's own operations.
    line.AddPoint(start.x + 5000.0, start.y + 3000.0, 0, 0, 0);
    plain.AddPoint(start.x + 5000.0, start.y + 3000.0, 0, 0, 0);
    std::vector<Position> positions = Positions(rng, line, 300);
    positions.push_back({start.x + 5003.0, start.y + 2000.0, 0.0});
    ExpectSameSearch(line, positions, "after a new vertex");
    line.Reverse(false);
    ExpectSameSearch(line, positions, "reversed");
    ASSERT_TRUE(line.MergeSections(10, 30, false));
    ExpectSameSearch(line, positions, "merged");
}

// The length sums a long line keeps give the plain loops' bits: the distance
// along and to go at a position in every section, the remaining length of a
// route, also after the line has grown and after a section handed out for
// changing was lengthened.
TEST(SurveyLineIndex, TheLengthSumsHaveThePlainLoopsBits)
{
    std::mt19937 rng(11);
    CSurveyLine line = Winding(rng, 300, 37.3, 0.4, 4);
    line.line_type = CSurveyLine::eLineRoute;
    auto check = [&line](const char* legend) {
        const std::vector<CSection>& all = line.GetSections();
        const int n = line.GetSectionCount();
        int wrong = 0;
        for (int k = 0; k < n && wrong < 3; ++k) {
            CSection s = all[static_cast<size_t>(k)];
            // A position a third along section k, a little to its right.
            double x = 0.0, y = 0.0;
            s.GetPositionAtKp(s.GetStartKp() + (s.GetEndKp() - s.GetStartKp()) / 3.0, 0.5, &x, &y, nullptr);
            if (line.FindSection(x, y) != k)
                continue;
            double before = 0.0, after = 0.0, total = 0.0;
            for (int i = 0; i < k; ++i)
                before += all[static_cast<size_t>(i)].GetLength();
            for (int i = k + 1; i < n; ++i)
                after += all[static_cast<size_t>(i)].GetLength();
            for (int i = 0; i < n; ++i)
                total += all[static_cast<size_t>(i)].GetLength();
            const double along = s.GetAlongTrackDistance(x, y, 0.0) + before;
            const double toGo = s.GetDistanceToGo(x, y, 0.0) + after;
            const double remaining = total - line.GetKpDistanceAt(x, y);
            if (!SameBits(line.GetDistanceAlongAt(x, y, 0.0), along) ||
                !SameBits(line.GetDistanceToGoAt(x, y, 0.0), toGo) ||
                !SameBits(line.GetRemainingLengthAt(x, y), remaining)) {
                ++wrong;
                ADD_FAILURE() << legend << ": section " << k;
            }
        }
        EXPECT_EQ(wrong, 0) << legend;
    };
    ASSERT_GT(line.GetSectionIndexBytes(), 0u);
    check("as built");
    const sSectionPoint end = line.GetSections().back().GetEnd();
    line.AddPoint(end.x + 333.3, end.y + 12.1, 0, 0, 0);
    check("a section added");
    CSection* first = line.GetSection(CSurveyLine::eSelFirst);
    const sSectionPoint p0 = first->GetStart();
    first->SetEndPoints(p0.x - 71.7, p0.y - 3.1, 0, first->GetEnd().x, first->GetEnd().y, 0);
    check("the first section lengthened through its pointer");
}

// At most 100 bytes a section beside the line (the index and the length
// sums), from 1,000 to 100,000 sections.
TEST(SurveyLineIndex, TheIndexTakesAtMostAHundredBytesASection)
{
    for (const int n : {1000, 10000, 100000}) {
        std::mt19937 rng(static_cast<unsigned>(n));
        CSurveyLine line = Winding(rng, n, 50.0, 0.2, 5);
        const size_t bytes = line.GetSectionIndexBytes();
        ASSERT_GT(bytes, 0u) << n;
        EXPECT_LE(static_cast<double>(bytes) / n, 100.0) << n << " sections: " << bytes << " bytes";
    }
}

// Few sections, or a coordinate that is not finite: the plain scan.
TEST(SurveyLineIndex, ShortLinesAndUnboundedCoordinatesAreScanned)
{
    std::mt19937 rng(3);
    CSurveyLine shortLine = Winding(rng, 63, 50.0, 0.3, 0);
    EXPECT_EQ(shortLine.GetSectionIndexBytes(), 0u);
    CSurveyLine line = Winding(rng, 100, 50.0, 0.3, 0);
    ASSERT_GT(line.GetSectionIndexBytes(), 0u);
    CSurveyLine plain = line;
    plain.SetIndexedSearch(false);
    const double nan = std::nan("");
    EXPECT_EQ(line.FindSection(nan, 6170000.0), plain.FindSection(nan, 6170000.0));
    EXPECT_EQ(line.FindSection(INFINITY, 6170000.0), plain.FindSection(INFINITY, 6170000.0));
}

} // namespace
