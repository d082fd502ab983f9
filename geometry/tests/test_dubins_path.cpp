// Shortest Dubins paths: lengths and words against OMPL's Dubins state space
// (tests/data/dubins_reference.txt, made by make_dubins_reference.cpp), the
// segments the walk builds, and the fixed cases of the solver.

#include "geometry/DubinsPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Lengths agree to 1e-9 of the path (or of the radius for paths of next to no
// length): far below round-off of the closed forms' sums, far above any real
// disagreement about a word.
constexpr double tol_rel = 1e-9;
// End points of the walk: 0.1 micrometre, above round-off on coordinates of a
// few kilometres.
constexpr double tol_m = 1e-7;
// Headings read off the segments' centres: a half circle's centre carries the
// square root of the chord's round-off (radians).
constexpr double tol_rad = 1e-5;

struct DubinsCase {
    char kind;
    double x0, y0, b0, x1, y1, b1, rho, length;
    std::string word; // OMPL's pieces, "LSR" etc.
};

std::vector<DubinsCase> LoadDubinsReference()
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/dubins_reference.txt");
    std::vector<DubinsCase> cases;
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream fields(text);
        fields.imbue(std::locale::classic());
        DubinsCase c{};
        fields >> c.kind >> c.x0 >> c.y0 >> c.b0 >> c.x1 >> c.y1 >> c.b1 >> c.rho >> c.length >> c.word;
        if (fields)
            cases.push_back(c);
    }
    return cases;
}

std::string WordLetters(int32_t word)
{
    std::string letters;
    for (int32_t piece : kDubinsWordPieces[word])
        letters += piece < 0 ? 'L' : (piece > 0 ? 'R' : 'S');
    return letters;
}

double WrapPi(double a)
{
    return std::remainder(a, 2.0 * kPi);
}

// Bearing of travel at the start or the end of a segment, read off its geometry.
double SegmentBearing(const DubinsSegment& s, bool atEnd)
{
    if (s.type == 0)
        return std::atan2(s.endX - s.startX, s.endY - s.startY);
    double cx = 0.0, cy = 0.0;
    DubinsSegmentCentre(s, &cx, &cy);
    const double px = atEnd ? s.endX : s.startX, py = atEnd ? s.endY : s.startY;
    // The heading is a quarter turn from the radius: ahead of it on a right arc.
    return std::atan2(px - cx, py - cy) + (s.type > 0 ? kPi / 2.0 : -kPi / 2.0);
}

// The segments run from the start pose to the end pose without a gap or a kink,
// each arc on a circle of the path's radius.
void ExpectConnectedPath(const DubinsPath& path, double x0, double y0, double b0, double x1, double y1, double b1,
                         double rho)
{
    double x = x0, y = y0, b = b0, sum = 0.0;
    for (const DubinsSegment& s : path.segments) {
        EXPECT_NEAR(s.startX, x, tol_m);
        EXPECT_NEAR(s.startY, y, tol_m);
        EXPECT_NEAR(WrapPi(SegmentBearing(s, false) - b), 0.0, tol_rad);
        EXPECT_DOUBLE_EQ(s.radius, s.type * rho);
        if (s.type != 0) {
            double cx = 0.0, cy = 0.0;
            DubinsSegmentCentre(s, &cx, &cy);
            EXPECT_NEAR(std::hypot(s.startX - cx, s.startY - cy), rho, tol_m + 1e-6 * rho);
            EXPECT_NEAR(std::hypot(s.endX - cx, s.endY - cy), rho, tol_m + 1e-6 * rho);
        } else {
            EXPECT_NEAR(std::hypot(s.endX - s.startX, s.endY - s.startY), s.length, tol_m);
        }
        x = s.endX;
        y = s.endY;
        b = SegmentBearing(s, true);
        sum += s.length;
    }
    EXPECT_NEAR(x, x1, tol_m);
    EXPECT_NEAR(y, y1, tol_m);
    if (!path.segments.empty()) {
        EXPECT_NEAR(WrapPi(b - b1), 0.0, tol_rad);
    }
    EXPECT_NEAR(path.length, sum, tol_m);
}

TEST(DubinsReference, LengthsAndWordsAgreeWithOmpl)
{
    const std::vector<DubinsCase> cases = LoadDubinsReference();
    ASSERT_GE(cases.size(), 10000u) << "dubins_reference.txt missing or short";

    std::array<int, kDubinsWordCount> chosen{};
    std::array<int, kDubinsWordCount> chosenOnTie{};
    int ties = 0, vanishing = 0, wordsCompared = 0;
    for (const DubinsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.x0 << " " << c.y0 << " " << c.b0 << " -> " << c.x1
                                        << " " << c.y1 << " " << c.b1 << " rho " << c.rho);
        const DubinsSolver solver(c.rho);
        const DubinsPath path = solver.BuildPath(c.x0, c.y0, c.b0, c.x1, c.y1, c.b1);
        ASSERT_EQ(path.status, eDubinsOk);
        ++chosen[path.word];

        // Every word's cost, to tell ties and vanishing middle pieces.
        DubinsIntermediate in;
        ASSERT_EQ(solver.ComputeIntermediate(&in, c.x0, c.y0, kPi / 2.0 - c.b0, c.x1, c.y1, kPi / 2.0 - c.b1),
                  eDubinsOk);
        std::vector<std::pair<double, double>> costs; // normalised cost, middle piece
        for (int32_t w = 0; w < kDubinsWordCount; ++w) {
            double t = 0.0, p = 0.0, q = 0.0;
            if (SolveDubinsWord(in, w, &t, &p, &q) == eDubinsOk)
                costs.emplace_back(t + p + q, p);
        }
        std::sort(costs.begin(), costs.end());
        ASSERT_GE(costs.size(), 2u);
        EXPECT_NEAR(c.rho * costs[0].first, path.length, 1e-12 * std::max(c.length, c.rho));

        // Where the shortest path can be written with a middle piece of next to no
        // length (two arcs that touch, one arc alone), that piece is the square
        // root, or the arc cosine at 1, of a round-off: two solvers differ there
        // by about 1e-8 of the radius, not by 1e-9 of the path.
        bool vanishes = false;
        for (const auto& [cost, middle] : costs)
            vanishes = vanishes || (cost - costs[0].first < 1e-6 && middle < 1e-6);
        const double tol = vanishes ? 1e-7 * c.rho : tol_rel * std::max(c.length, c.rho);
        vanishing += vanishes;
        EXPECT_NEAR(path.length, c.length, tol);

        // A word within the tolerance of the best one ties with it: either word
        // is right, and only the length is compared.
        if (vanishes || c.rho * (costs[1].first - costs[0].first) <= tol) {
            ++ties;
            ++chosenOnTie[path.word];
        } else {
            ++wordsCompared;
            EXPECT_EQ(WordLetters(path.word), c.word);
        }
        ExpectConnectedPath(path, c.x0, c.y0, c.b0, c.x1, c.y1, c.b1, c.rho);
        if (HasFailure())
            return; // one case's story is enough
    }
    for (int32_t w = 0; w < kDubinsWordCount; ++w)
        EXPECT_GE(chosen[w], 50) << "word " << WordLetters(w) << " too rare in the sample";
    // Ties are in the sample, and the earlier-word rule shows in them.
    EXPECT_GE(ties, 500);
    EXPECT_GE(chosenOnTie[eDubinsLSL] + chosenOnTie[eDubinsLSR] + chosenOnTie[eDubinsRSL], 300);
    EXPECT_LE(vanishing, 600);
    EXPECT_GE(wordsCompared, 10000);
    std::printf("%zu cases: %d words compared, %d ties (%d with a vanishing middle piece)\n", cases.size(),
                wordsCompared, ties, vanishing);
}

// --- Fixed cases ---------------------------------------------------------------------

struct ArcCase {
    const char* legend;
    double x0, y0, b0, x1, y1, b1, rho;
    int32_t word;
    double length;
    std::vector<std::array<double, 6>> segments; // type, end x, end y, length, radius, unused
};

TEST(DubinsSolver, FixedPaths)
{
    const std::vector<ArcCase> cases = {
        {"straight on: LSL and RSR tie with both arcs empty, the earlier word wins",
         0, 0, 0, 0, 100, 0, 10, eDubinsLSL, 100.0, {{0, 0, 100, 100, 0, 0}}},
        {"half circle to the right: LSR with its left arc and straight empty is the first word", 0, 0, 0, 20, 0, kPi, 10, eDubinsLSR, 10 * kPi,
         {{1, 20, 0, 10 * kPi, 10, 0}}},
        {"half circle to the left", 0, 0, 0, -20, 0, kPi, 10, eDubinsLSL, 10 * kPi,
         {{-1, -20, 0, 10 * kPi, -10, 0}}},
        {"same pose: LSR is the first word of no length", 5, 5, 1.0, 5, 5, 1.0, 10, eDubinsLSR, 0.0, {}},
        {"quarter turn right then straight east", 0, 0, 0, 60, 10, kPi / 2, 10, eDubinsRSL, 5 * kPi + 50,
         {{1, 10, 10, 5 * kPi, 10, 0}, {0, 60, 10, 50, 0, 0}}},
        {"straight north then quarter turn left", 0, 0, 0, -10, 60, 3 * kPi / 2, 10, eDubinsLSL, 50 + 5 * kPi,
         {{0, 0, 50, 50, 0, 0}, {-1, -10, 60, 5 * kPi, -10, 0}}},
    };
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(c.legend);
        const DubinsPath path = DubinsSolver(c.rho).BuildPath(c.x0, c.y0, c.b0, c.x1, c.y1, c.b1);
        ASSERT_EQ(path.status, eDubinsOk);
        EXPECT_EQ(path.word, c.word);
        EXPECT_NEAR(path.length, c.length, 1e-9);
        ASSERT_EQ(path.segments.size(), c.segments.size());
        for (size_t i = 0; i < c.segments.size(); ++i) {
            const DubinsSegment& s = path.segments[i];
            EXPECT_EQ(s.type, static_cast<int32_t>(c.segments[i][0]));
            EXPECT_NEAR(s.endX, c.segments[i][1], 1e-9);
            EXPECT_NEAR(s.endY, c.segments[i][2], 1e-9);
            EXPECT_NEAR(s.length, c.segments[i][3], 1e-9);
            EXPECT_EQ(s.radius, c.segments[i][4]);
        }
    }
}

TEST(DubinsSolver, HalfCircleCentreLiesBetweenTheEnds)
{
    const DubinsPath path = DubinsSolver(10.0).BuildPath(0, 0, 0, 20, 0, kPi);
    ASSERT_EQ(path.segments.size(), 1u);
    double cx = 0.0, cy = 0.0;
    DubinsSegmentCentre(path.segments[0], &cx, &cy);
    EXPECT_NEAR(cx, 10.0, 1e-6);
    EXPECT_NEAR(cy, 0.0, 1e-6);
}

TEST(DubinsSolver, BadRadius)
{
    for (double rho : {0.0, -5.0, std::nan("")}) {
        SCOPED_TRACE(rho);
        const DubinsSolver solver(rho);
        const DubinsPath path = solver.BuildPath(0, 0, 0, 0, 100, 0);
        EXPECT_EQ(path.status, eDubinsBadRadius);
        EXPECT_TRUE(path.segments.empty());
        EXPECT_EQ(path.length, 0.0);
        DubinsIntermediate in;
        in.d = 42.0;
        EXPECT_EQ(solver.ComputeIntermediate(&in, 0, 0, 0, 0, 100, 0), eDubinsBadRadius);
        EXPECT_EQ(in.d, 42.0);
        int32_t word = -7;
        double t = 9, p = 9, q = 9;
        EXPECT_EQ(solver.ShortestPath(0, 0, 0, 0, 100, 0, &word, &t, &p, &q), eDubinsBadRadius);
    }
    DubinsSolver solver;
    EXPECT_EQ(solver.BuildPath(0, 0, 0, 0, 100, 0).status, eDubinsBadRadius); // no radius set yet
    solver.SetRadius(10.0);
    EXPECT_EQ(solver.BuildPath(0, 0, 0, 0, 100, 0).status, eDubinsOk);
}

TEST(DubinsSolver, NoWordForPosesThatAreNotFinite)
{
    const DubinsSolver solver(10.0);
    const DubinsPath path = solver.BuildPath(0, 0, 0, std::nan(""), 100, 0);
    EXPECT_EQ(path.status, eDubinsNoPath);
    EXPECT_TRUE(path.segments.empty());
    EXPECT_EQ(path.length, 0.0);
    int32_t word = -7;
    double t = 9, p = 9, q = 9;
    EXPECT_EQ(solver.ShortestPath(0, 0, 0, std::nan(""), 100, 0, &word, &t, &p, &q), eDubinsNoPath);
    EXPECT_EQ(word, 1);
    EXPECT_EQ(t + p + q, 0.0);
}

TEST(DubinsSolver, WordIndexOutsideTheTable)
{
    DubinsIntermediate in;
    ASSERT_EQ(DubinsSolver(10.0).ComputeIntermediate(&in, 0, 0, 0, 50, 50, 1), eDubinsOk);
    double t = 9, p = 9, q = 9;
    EXPECT_EQ(SolveDubinsWord(in, 6, &t, &p, &q), eDubinsNoPath);
    EXPECT_EQ(SolveDubinsWord(in, -1, &t, &p, &q), eDubinsNoPath);
    EXPECT_EQ(t, 9.0);
}

TEST(DubinsSolver, ThreeArcWordsFailWhenThePosesLieFarApart)
{
    DubinsIntermediate in;
    ASSERT_EQ(DubinsSolver(10.0).ComputeIntermediate(&in, 0, 0, 0, 100, 0, 0), eDubinsOk); // d = 10
    double t = 0, p = 0, q = 0;
    EXPECT_EQ(SolveDubinsWord(in, eDubinsRLR, &t, &p, &q), eDubinsNoPath);
    EXPECT_EQ(SolveDubinsWord(in, eDubinsLRL, &t, &p, &q), eDubinsNoPath);
    EXPECT_EQ(SolveDubinsWord(in, eDubinsLSL, &t, &p, &q), eDubinsOk);
}

TEST(DubinsSegmentCentre, SideOfTheChord)
{
    // A right arc of radius 10 from (0, 0) heading north: its centre is (10, 0).
    struct Case {
        const char* legend;
        double sweep; // radians
        double radius;
        double cx, cy;
    };
    const Case cases[] = {
        {"right quarter", kPi / 2, 10, 10, 0},
        {"right three quarters: centre on the left of the chord", 3 * kPi / 2, 10, 10, 0},
        {"left quarter", kPi / 2, -10, -10, 0},
        {"left three quarters", 3 * kPi / 2, -10, -10, 0},
        {"right arc just short of a full circle", 2 * kPi - 0.01, 10, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        const double r = std::fabs(c.radius);
        DubinsSegment s;
        s.type = c.radius > 0 ? 1 : -1;
        s.radius = c.radius;
        s.length = r * c.sweep;
        // Point at angle sweep round the centre, starting from the origin.
        const double side = c.radius > 0 ? 1.0 : -1.0;
        s.endX = side * (r - r * std::cos(c.sweep));
        s.endY = r * std::sin(c.sweep);
        double cx = 0.0, cy = 0.0;
        DubinsSegmentCentre(s, &cx, &cy);
        EXPECT_NEAR(cx, c.cx, 1e-9);
        EXPECT_NEAR(cy, c.cy, 1e-9);
    }
    DubinsSegment straight;
    straight.startX = 2;
    straight.endX = 6;
    straight.endY = 4;
    double cx = 0.0, cy = 0.0;
    DubinsSegmentCentre(straight, &cx, &cy);
    EXPECT_EQ(cx, 4.0);
    EXPECT_EQ(cy, 2.0);
}

// Poses joined by one arc alone carry no full loop: mod2pi of a piece a round-off
// below 0 gives a whole turn in every word unless it counts as no turn (7.39
// instead of 1.11 radians on the first). Inputs as the reference file holds them
// (its constructed single arcs).
TEST(DubinsSolver, SingleArcCarriesNoLoop)
{
    struct Case {
        double x0, y0, b0, x1, y1, b1, rho;
        int32_t type; // of the one segment
        double length;
    };
    const Case cases[] = {
        {-709, 706, 0, -700.1635733007585, 720.3067542637965, 1.1065787345961942, 16, 1, 17.705259753539078},
        {-886, -186, 3.141592653589793, -946.8608791931416, -258.8241958721329, 4.533886867261814, 74, 1,
         103.02977181172956},
        {345, 377, 0, 344.9337229888705, 378.6671058230464, 6.203715694694514, 21, -1, 1.6688618621864981},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const DubinsPath path = DubinsSolver(c.rho).BuildPath(c.x0, c.y0, c.b0, c.x1, c.y1, c.b1);
        ASSERT_EQ(path.status, eDubinsOk);
        EXPECT_NEAR(path.length, c.length, 1e-7 * c.rho);
        ASSERT_EQ(path.segments.size(), 1u);
        EXPECT_EQ(path.segments[0].type, c.type);
    }
}

} // namespace
