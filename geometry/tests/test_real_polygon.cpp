/*
 * Checks CRealPolygon: its archive format, vertex editing, inside tests, segment crossings, hull,
 * offset and intersection. Small polygons are built by Make and compared vertex by vertex with
 * ExpectVertices, while SavePolygon and LoadPolygon carry them through a byte archive. The last
 * test reads rows from a text file and compares areas and hull vertices with stored results. A
 * polygon stores no repeated closing vertex; area and inside tests close it themselves, while
 * length and IntersectsSegment treat it as an open polyline.
 */
#include "geometry/RealPolygon.h"

#include "foundation/archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using PolyPoint = CRealPolygon::sRealPoint;

// Vertices keep the order of the list, so the caller chooses the orientation; z is 0 throughout.
CRealPolygon Make(std::initializer_list<std::pair<double, double>> xy)
{
    CRealPolygon p;
    for (const auto& v : xy)
        p.Add(v.first, v.second, 0);
    return p;
}

// Anticlockwise, so its area is +1.
CRealPolygon UnitSquare()
{
    return Make({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
}

// Order and starting vertex both count: the same ring begun at another corner fails.
void ExpectVertices(const CRealPolygon& p, std::initializer_list<std::pair<double, double>> xy,
                    double tol = 1e-9)
{
    // A wrong count leaves this helper at once, before GetAt could be asked for an index past the
    // end. The calling test carries on.
    ASSERT_EQ(p.GetSize(), static_cast<int32_t>(xy.size()));
    int i = 0;
    for (const auto& v : xy) {
        EXPECT_NEAR(p.GetAt(i).x, v.first, tol) << i;
        EXPECT_NEAR(p.GetAt(i).y, v.second, tol) << i;
        ++i;
    }
}

// --- serialisation --------------------------------------------------------------------

Hvl::ByteVector SavePolygon(const CRealPolygon& p)
{
    Hvl::ByteVector bytes;
    Hvl::ByteVectorArchive archive(bytes);
    p.serialize_to(archive);
    return bytes;
}

void LoadPolygon(CRealPolygon& p, const Hvl::ByteVector& bytes)
{
    const Hvl::ByteVector& in = bytes;
    Hvl::ByteVectorArchive archive(in);
    p.serialize_from(archive);
}

TEST(RealPolygonArchive, ExactBytesOfASmallPolygon)
{
    CRealPolygon p;
    p.Add(1.0, -2.0, 0.5);
    const Hvl::ByteVector bytes = SavePolygon(p);
    // A 4-byte version, a 2-byte count, then x, y and z as 8-byte doubles.
    ASSERT_EQ(bytes.size(), 4u + 2u + 24u);
    const uint8_t head[] = {1, 0, 0, 0, 1, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), head, sizeof head), 0);
    double xyz[3];
    // Copied out because offset 6 is not aligned for a double.
    std::memcpy(xyz, bytes.data() + 6, 24);
    EXPECT_EQ(xyz[0], 1.0);
    EXPECT_EQ(xyz[1], -2.0);
    EXPECT_EQ(xyz[2], 0.5);
}

TEST(RealPolygonArchive, CountEncodingEdge)
{
    // Counts up to 65534 fit in two bytes. 0xFFFF marks that a 32-bit count follows, so 65535
    // itself must already take the long form, and the header grows from 6 to 10 bytes.
    struct C {
        uint32_t n;
        size_t header;
        std::vector<uint8_t> count;
    } cases[] = {{65534, 6, {0xFE, 0xFF}}, {65535, 10, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0}},
                 {65536, 10, {0xFF, 0xFF, 0, 0, 1, 0}}, {0, 6, {0, 0}}};
    for (const auto& c : cases) {
        // The constructor has to create all n vertices, since SetPoint refuses an index past the
        // end.
        CRealPolygon p(c.n);
        for (uint32_t i = 0; i < c.n; ++i)
            p.SetPoint(i, i * 0.5, -1.0 * i, i % 7);
        const Hvl::ByteVector bytes = SavePolygon(p);
        ASSERT_EQ(bytes.size(), c.header + 24u * c.n) << c.n;
        EXPECT_EQ(std::memcmp(bytes.data() + 4, c.count.data(), c.count.size()), 0) << c.n;
        CRealPolygon back;
        // This vertex must be gone after loading, also when the stored count is 0.
        back.Add(9, 9, 9);
        LoadPolygon(back, bytes);
        ASSERT_EQ(back.GetSize(), static_cast<int32_t>(c.n));
        // Samples every 997th vertex to keep the large cases quick. Halves and whole numbers are
        // exact in a double, so plain equality holds.
        for (uint32_t i = 0; i < c.n; i += 997) {
            EXPECT_EQ(back.GetAt(i).x, i * 0.5);
            EXPECT_EQ(back.GetAt(i).y, -1.0 * i);
            EXPECT_EQ(back.GetAt(i).z, i % 7);
        }
        // The count is unsigned, so subtracting 1 from 0 would wrap round.
        if (c.n > 0) {
            EXPECT_EQ(back.GetAt(c.n - 1).x, (c.n - 1) * 0.5);
        }
    }
}

// Expects loading to throw an archive exception with code 7, and its message to contain the text
// unless that is null. The target starts as the unit square so that a partly completed read would
// show.
void ExpectArchiveError(const Hvl::ByteVector& bytes, const char* text)
{
    CRealPolygon p = UnitSquare();
    try {
        LoadPolygon(p, bytes);
        // Records the failure without leaving the function, so the polygon is still compared
        // below.
        ADD_FAILURE() << "no error for " << bytes.size() << " bytes";
    } catch (const Hvl::IArchiveException& e) {
        EXPECT_EQ(e.code(), 7);
        if (text != nullptr) {
            EXPECT_NE(e.message().find(text), std::string::npos) << e.message();
        }
    }
    // A failed read leaves the polygon as it was.
    ExpectVertices(p, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
}

TEST(RealPolygonArchive, BadVersionTruncatedAndCorruptBlobs)
{
    Hvl::ByteVector good = SavePolygon(Make({{1, 2}, {3, 4}, {5, 6}}));
    Hvl::ByteVector v2 = good;
    // Changes the low byte of the version from 1 to 2.
    v2[0] = 2;
    ExpectArchiveError(v2, "Real Polygon");
    // Every cut of a good blob ends early.
    for (size_t cut = 0; cut < good.size(); ++cut)
        ExpectArchiveError(Hvl::ByteVector(good.begin(), good.begin() + cut), nullptr);
    // A stored count far beyond the data: 0xFFFF then 4e9.
    Hvl::ByteVector huge = {1, 0, 0, 0, 0xFF, 0xFF, 0x00, 0x28, 0x6B, 0xEE};
    // Only two vertices' worth of bytes follow.
    huge.insert(huge.end(), 48, 0);
    ExpectArchiveError(huge, nullptr);
    // A 16-bit count one vertex more than present.
    Hvl::ByteVector oneShort = good;
    // The low byte of the count: four vertices need 96 bytes, and 72 are there.
    oneShort[4] = 4;
    ExpectArchiveError(oneShort, nullptr);
    // The byte block refuses such a count before reading a vertex.
    CRealPolygon target;
    Hvl::ByteVectorArchive ar(huge);
    EXPECT_THROW(target.serialize_from(ar), Hvl::IArchiveException);
    // Version, marker and long count take 4 + 2 + 4 bytes, so reading stopped right after the
    // header.
    EXPECT_EQ(ar.position(), 10u);
}

// --- list operations ------------------------------------------------------------------------

TEST(RealPolygonList, EditingAndMeasures)
{
    CRealPolygon p = UnitSquare();
    // Index 4 equals the size; SetPoint replaces vertices and does not append.
    EXPECT_FALSE(p.SetPoint(4, 0, 0, 0));
    EXPECT_TRUE(p.SetPoint(3, 0, 1, 7));
    double z0 = 0, z1 = 0;
    EXPECT_DOUBLE_EQ(p.GetZRange(&z0, &z1), 7);
    p.SetRectangle(-1, -2, 3, 4);
    // The corners run anticlockwise from the lower left.
    ExpectVertices(p, {{-1, -2}, {3, -2}, {3, 4}, {-1, 4}});
    EXPECT_EQ(p.GetAt(3).z, 7); // z of an existing vertex stays
    double a, b, c, d;
    EXPECT_TRUE(p.GetBounds(&a, &b, &c, &d));
    EXPECT_EQ(a, -1);
    EXPECT_EQ(d, 4);
    CRealPolygon empty;
    // A marker value: GetBounds on an empty polygon must return false and leave its outputs alone.
    a = 99;
    EXPECT_FALSE(empty.GetBounds(&a, &b, &c, &d));
    EXPECT_EQ(a, 99);
    // An empty polygon has no range, and negative infinity keeps that apart from a flat one, whose
    // range is 0.
    EXPECT_EQ(empty.GetZRange(&z0, &z1), -INFINITY);
    // The left side of 6 is missing because the closing edge does not count.
    EXPECT_DOUBLE_EQ(p.GetLength(), 4 + 6 + 4);
    // The source is the polygon being extended, so the copy must take only the four original
    // vertices. Reversed, it begins with the old last vertex, (-1, 4).
    p.Append(p, true);
    EXPECT_EQ(p.GetSize(), 8);
    EXPECT_EQ(p.GetAt(4).x, -1);
    EXPECT_EQ(p.GetAt(4).y, 4);
    EXPECT_FALSE(empty.AssignFrom(empty));
    EXPECT_TRUE(empty.AssignFrom(p));
    p.Clear();
    EXPECT_EQ(p.GetSize(), 0);
    double cx, cy, cz;
    // No vertices to average: the result is 0, not a division by zero.
    p.Centroid(&cx, &cy, &cz);
    EXPECT_EQ(cx, 0);
    CRealPolygon five = Make({{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 1}});
    // Pairs are averaged, (0, 2) to 1 and (4, 6) to 5; the odd vertex left over forms a group of
    // its own.
    five.AverageGroups(2);
    ExpectVertices(five, {{1, 0}, {5, 0}, {8, 1}});
    CRealPolygon run = Make({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {3, 3}});
    // Returns how many were dropped: (1, 0) and (2, 1). The vertex (2, 2) stays because the
    // direction changes there.
    EXPECT_EQ(run.RemoveCollinear(), 2);
    ExpectVertices(run, {{0, 0}, {2, 0}, {2, 2}, {3, 3}});
    EXPECT_EQ(CRealPolygon::Diameter(CRealPolygon()), 0);
    // The largest distance between two vertices, here the diagonal.
    EXPECT_DOUBLE_EQ(CRealPolygon::Diameter(UnitSquare()), std::sqrt(2.0));
}

TEST(RealPolygonArea, SignAndOrientation)
{
    CRealPolygon p = UnitSquare();
    EXPECT_DOUBLE_EQ(p.Area(), 1);
    EXPECT_FALSE(p.IsClockwise());
    CRealPolygon r;
    // Appending in reverse turns the ring round, which flips the sign of the area.
    r.Append(p, true);
    EXPECT_DOUBLE_EQ(r.Area(), -1);
    EXPECT_TRUE(r.IsClockwise());
    EXPECT_EQ(Make({{0, 0}, {1, 1}}).Area(), 0);
}

// --- inside tests ------------------------------------------------------------------------------

TEST(RealPolygonInside, InteriorExteriorAndEveryEdge)
{
    const CRealPolygon square = UnitSquare();
    // The last argument decides whether the boundary counts as inside.
    EXPECT_TRUE(CRealPolygon::IsInside(square, PolyPoint(0.5, 0.5, 0), false));
    EXPECT_FALSE(CRealPolygon::IsInside(square, PolyPoint(2, 0.5, 0), true));
    // A pentagon with slanted edges, both orientations.
    const CRealPolygon pentagon = Make({{0, 0}, {4, 0}, {6, 2}, {2, 6}, {-2, 2}});
    CRealPolygon reversed;
    reversed.Append(pentagon, true);
    // The answer must not depend on the orientation, hence the reversed pentagon.
    const CRealPolygon* polygons[] = {&square, &pentagon, &reversed};
    for (const CRealPolygon* poly : polygons) {
        const int n = poly->GetSize();
        for (int i = 0; i < n; ++i) {
            const PolyPoint& a = poly->GetAt(i);
            // The modulo brings in the closing edge from the last vertex to the first.
            const PolyPoint& b = poly->GetAt((i + 1) % n);
            // The vertex, the edge's midpoint and its quarter point: all on the boundary.
            for (double t : {0.0, 0.5, 0.25}) {
                // Halves and quarters of these small whole numbers are exact, so the points lie on
                // the edge without rounding error.
                const PolyPoint p(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), 0);
                EXPECT_TRUE(CRealPolygon::IsInside(*poly, p, true)) << i << " " << t;
                EXPECT_FALSE(CRealPolygon::IsInside(*poly, p, false)) << i << " " << t;
            }
        }
    }
    // Straight below the vertex (2, 6): inside in both modes.
    EXPECT_TRUE(CRealPolygon::IsInside(pentagon, PolyPoint(2, 2, 0), false));
    EXPECT_TRUE(CRealPolygon::IsInside(pentagon, PolyPoint(2, 2, 0), true));
    EXPECT_FALSE(CRealPolygon::IsInside(pentagon, PolyPoint(2, 7, 0), false));
    EXPECT_FALSE(CRealPolygon::IsInside(pentagon, PolyPoint(2, -1, 0), true));
    // Within the bounding box but beyond the slanted edge x + y = 8.
    EXPECT_FALSE(CRealPolygon::IsInside(pentagon, PolyPoint(5.5, 5, 0), true));
    // Two vertices enclose nothing, so even a point on their segment is outside with the boundary
    // counted.
    EXPECT_FALSE(CRealPolygon::IsInside(Make({{0, 0}, {1, 1}}), PolyPoint(0.5, 0.5, 0), true));
    EXPECT_TRUE(CRealPolygon::IsInsideWinding(pentagon, PolyPoint(2, 2, 0)));
    // The reversed ring winds the other way and still counts as inside.
    EXPECT_TRUE(CRealPolygon::IsInsideWinding(reversed, PolyPoint(2, 2, 0)));
    EXPECT_FALSE(CRealPolygon::IsInsideWinding(pentagon, PolyPoint(7, 2, 0)));
    CRealPolygon inner = Make({{1, 1}, {1.5, 1}, {1, 1.5}});
    EXPECT_TRUE(pentagon.ContainsAnyVertexOf(inner));
    EXPECT_FALSE(inner.ContainsAnyVertexOf(pentagon));
    // Its own vertices lie on its boundary, and boundary points do not count here.
    EXPECT_FALSE(pentagon.ContainsAnyVertexOf(pentagon));
    EXPECT_TRUE(CRealPolygon::Contains(pentagon, inner));
    EXPECT_FALSE(CRealPolygon::Contains(inner, pentagon));
    // Containment counts as overlap, even with the inner polygon given first.
    EXPECT_TRUE(CRealPolygon::Overlaps(inner, pentagon));
    EXPECT_FALSE(CRealPolygon::Overlaps(inner, Make({{10, 10}, {11, 10}, {11, 11}})));
    // Crossing without any vertex inside the other.
    EXPECT_TRUE(CRealPolygon::Overlaps(Make({{-1, 0.4}, {2, 0.4}, {2, 0.6}, {-1, 0.6}}), square));
}

TEST(RealPolygonSegments, KindsAndCrossings)
{
    PolyPoint out;
    const PolyPoint a(0, 0, 0), b(2, 2, 2), c(0, 2, 0), d(2, 0, 0);
    // Kind 1 is a crossing inside both segments. Its z of 1 comes from the first segment, halfway
    // between 0 and 2, as the second is flat at 0.
    EXPECT_EQ(CRealPolygon::SegmentIntersection(a, b, c, d, &out), 1);
    EXPECT_DOUBLE_EQ(out.x, 1);
    EXPECT_DOUBLE_EQ(out.z, 1);
    // Kind 4 is a meeting at the start of the second segment, and kind 5 below at its end.
    EXPECT_EQ(CRealPolygon::SegmentIntersection(a, b, a, d, &out), 4);
    EXPECT_EQ(CRealPolygon::SegmentIntersection(a, b, d, b, &out), 5);
    EXPECT_EQ(CRealPolygon::SegmentIntersection(a, PolyPoint(1, 1, 0), PolyPoint(1, 1, 0) , PolyPoint(3, -1, 0), &out), 4);
    // Parallel segments give 0.
    EXPECT_EQ(CRealPolygon::SegmentIntersection(a, b, PolyPoint(0, 1, 0), PolyPoint(2, 3, 0), &out), 0);
    EXPECT_TRUE(CRealPolygon::SegmentsIntersect(0, 0, 2, 2, 0, 2, 2, 0));
    // The carrying lines meet at (1.5, 1.5), beyond the ends of both segments.
    EXPECT_FALSE(CRealPolygon::SegmentsIntersect(0, 0, 1, 1, 3, 0, 2, 1));
    std::vector<PolyPoint> hits;
    // A horizontal line through the square's middle crosses two edges.
    EXPECT_EQ(CRealPolygon::IntersectSegmentWithPolygon(UnitSquare(), PolyPoint(-1, 0.5, 0),
                                                        PolyPoint(2, 0.5, 0), hits),
              2u);
    // Through a vertex: listed once.
    hits.clear();
    CRealPolygon diamond = Make({{0, -1}, {1, 0}, {0, 1}, {-1, 0}});
    CRealPolygon::IntersectSegmentWithPolygon(diamond, PolyPoint(0.5, -2, 0), PolyPoint(0.5, 2, 0), hits);
    EXPECT_EQ(hits.size(), 2u);
    hits.clear();
    // The line x = 1 touches the diamond only at the corner (1, 0). Two edges share that corner,
    // yet it is listed once.
    CRealPolygon::IntersectSegmentWithPolygon(diamond, PolyPoint(1, -2, 0), PolyPoint(1, 2, 0), hits);
    EXPECT_EQ(hits.size(), 1u);
    EXPECT_TRUE(UnitSquare().IntersectsSegment(0.5, -1, 0.5, 0.5));
    // The segment stops at x = -0.5, short of the square.
    EXPECT_FALSE(UnitSquare().IntersectsSegment(-1, 0.5, -0.5, 0.5));
    // The closing edge is not an edge of the open polyline.
    EXPECT_FALSE(UnitSquare().IntersectsSegment(-1, 0.5, 0.5, 0.5));
    // Angles run anticlockwise from the positive x axis and stay non-negative, so (1, -1) gives
    // 315 and not -45.
    struct C {
        double x, y, angle;
    } angles[] = {{1, 0, 0}, {0, 1, 90}, {-1, 0, 180}, {0, -1, 270}, {1, 1, 45}, {1, -1, 315}};
    for (const auto& ac : angles)
        EXPECT_DOUBLE_EQ(CRealPolygon::PseudoAngle(PolyPoint(0, 0, 0), PolyPoint(ac.x, ac.y, 0)), ac.angle);
}

TEST(RealPolygonHull, GrahamScan)
{
    CRealPolygon p = Make({{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}});
    CRealPolygon hull;
    p.ConvexHull(hull);
    // The inner point (1, 1) is dropped. The ring is anticlockwise and starts at (2, 0), not at
    // the first input vertex.
    ExpectVertices(hull, {{2, 0}, {2, 2}, {0, 2}, {0, 0}});
    // Three vertices come back in the order given, even though these run clockwise. The previous
    // content of hull is replaced.
    CRealPolygon three = Make({{0, 0}, {5, 5}, {1, 0}});
    three.ConvexHull(hull);
    ExpectVertices(hull, {{0, 0}, {5, 5}, {1, 0}});
    // Source and result are one object, so the input must not be lost before the scan has finished
    // with it.
    p.ConvexHull(p); // in place
    ExpectVertices(p, {{2, 0}, {2, 2}, {0, 2}, {0, 0}});
}

TEST(RealPolygonOffset, SquareAndParallelNeighbours)
{
    CRealPolygon p = UnitSquare();
    p.Offset(1);
    // Each edge moves out by 1 and the corners are where the moved edges meet.
    ExpectVertices(p, {{-1, -1}, {2, -1}, {2, 2}, {-1, 2}});
    // A positive distance enlarges a clockwise ring as well.
    CRealPolygon cw = Make({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    cw.Offset(1);
    ExpectVertices(cw, {{-1, -1}, {-1, 2}, {2, 2}, {2, -1}});
    // A vertex on a straight run: its edges are parallel and never meet; it moves
    // out along their normal, not to (0, 0).
    CRealPolygon run = Make({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}});
    run.Offset(1);
    ExpectVertices(run, {{-1, -1}, {1, -1}, {3, -1}, {3, 2}, {-1, 2}});
    CRealPolygon shrink = Make({{0, 0}, {2, 0}, {4, 0}, {4, 4}, {2, 4}, {0, 4}});
    // A negative distance moves the edges inwards, and (2, 0) on the straight run goes to (2, 1).
    shrink.Offset(-1);
    ExpectVertices(shrink, {{1, 1}, {2, 1}, {3, 1}, {3, 3}, {2, 3}, {1, 3}});
}

TEST(RealPolygonIntersection, ConvexSquares)
{
    CRealPolygon a = Make({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    CRealPolygon b = Make({{1, 1}, {3, 1}, {3, 3}, {1, 3}});
    CRealPolygon out;
    EXPECT_TRUE(CRealPolygon::Intersection(a, b, out));
    // Size, area and bounds are checked instead of a vertex list, so the test does not depend on
    // the starting corner.
    EXPECT_EQ(out.GetSize(), 4);
    EXPECT_NEAR(out.Area(), 1, 1e-12); // anticlockwise
    double x0, y0, x1, y1;
    out.GetBounds(&x0, &y0, &x1, &y1);
    EXPECT_EQ(x0, 1);
    EXPECT_EQ(y1, 2);
    CRealPolygon far = Make({{5, 5}, {6, 5}, {6, 6}, {5, 6}});
    // Adds a stray vertex so that the failed call has to empty the result, not merely leave it.
    out.Add(1, 1, 1);
    EXPECT_FALSE(CRealPolygon::Intersection(a, far, out));
    EXPECT_EQ(out.GetSize(), 0);
    // Squares sharing only an edge span no area: no intersection polygon.
    CRealPolygon touching = Make({{2, 0}, {4, 0}, {4, 2}, {2, 2}});
    EXPECT_FALSE(CRealPolygon::Intersection(a, touching, out));
    EXPECT_EQ(out.GetSize(), 0);
}

// --- against shapely (GEOS) --------------------------------------------------------------------

struct Reference {
    std::string kind;
    // The numbers of the row in file order: each polygon as a vertex count followed by its x, y
    // pairs, then any single values such as an area.
    std::vector<double> values;
};

// Turns each line of the file into a kind and its numbers, skipping blank lines and those starting
// with #.
std::vector<Reference> ReadReference()
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/polygon_reference.txt");
    // A fatal assertion cannot be used in a function that returns a value. If the file is absent
    // the rows stay empty, and the counts at the end of the test fail too.
    EXPECT_TRUE(in.good());
    std::vector<Reference> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        Reference r;
        s >> r.kind;
        double v;
        // Stops at the end of the line or at the first word that is not a number.
        while (s >> v)
            r.values.push_back(v);
        rows.push_back(r);
    }
    return rows;
}

// Reads one polygon and moves the index past it, so calls in a row read polygons in a row. The
// index must stand on a vertex count: for 3 0 0 1 0 0 1 it goes from 0 to 7.
CRealPolygon Take(const std::vector<double>& v, size_t& at)
{
    const size_t n = static_cast<size_t>(v[at++]);
    CRealPolygon p;
    for (size_t i = 0; i < n; ++i, at += 2)
        p.Add(v[at], v[at + 1], 0);
    return p;
}

TEST(RealPolygonReference, AgreesWithShapely)
{
    const auto rows = ReadReference();
    // Rows handled per kind, in the order AREA, HULL, INTER, OFFSET.
    int seen[4] = {0, 0, 0, 0};
    for (const auto& r : rows) {
        size_t at = 0;
        if (r.kind == "AREA") {
            const CRealPolygon p = Take(r.values, at);
            EXPECT_NEAR(p.Area(), r.values[at], 1e-9 * std::fabs(r.values[at]));
            EXPECT_EQ(p.IsClockwise(), r.values[at] < 0);
            ++seen[0];
        } else if (r.kind == "HULL") {
            const CRealPolygon p = Take(r.values, at);
            const CRealPolygon expected = Take(r.values, at);
            CRealPolygon hull;
            p.ConvexHull(hull);
            ASSERT_EQ(hull.GetSize(), expected.GetSize());
            // The two hulls may start at different vertices, so each expected one is searched for.
            // Exact comparison works because a hull only selects input vertices.
            for (int i = 0; i < expected.GetSize(); ++i) {
                bool found = false;
                for (int j = 0; j < hull.GetSize(); ++j)
                    found |= hull.GetAt(j).x == expected.GetAt(i).x &&
                             hull.GetAt(j).y == expected.GetAt(i).y;
                EXPECT_TRUE(found) << expected.GetAt(i).x << " " << expected.GetAt(i).y;
            }
            EXPECT_GT(hull.Area(), 0); // anticlockwise
            ++seen[1];
        } else if (r.kind == "INTER") {
            const CRealPolygon a = Take(r.values, at);
            const CRealPolygon b = Take(r.values, at);
            const double area = r.values[at];
            CRealPolygon out;
            const bool ok = CRealPolygon::Intersection(a, b, out);
            // Intersection must succeed exactly when the stored area is positive.
            EXPECT_EQ(ok, area > 0);
            if (ok) {
                // The fixed 1e-9 keeps the tolerance usable for very small areas.
                EXPECT_NEAR(out.Area(), area, 1e-6 * area + 1e-9);
            }
            ++seen[2];
        } else if (r.kind == "OFFSET") {
            CRealPolygon p = Take(r.values, at);
            const double d = r.values[at];
            const double area = r.values[at + 1];
            p.Offset(d);
            // Area is signed and the row may hold a clockwise ring, so only the size is compared.
            EXPECT_NEAR(std::fabs(p.Area()), area, 1e-7 * area) << d;
            ++seen[3];
        }
    }
    // Guards against passing on an empty or shortened file, where the loop above would check
    // little or nothing.
    for (int k : seen)
        EXPECT_GE(k, 5);
}

} // namespace
