#pragma once
// CRealPolygon: an ordered run of 3-D vertices (x easting, y northing, z height)
// used as an open polyline or, where an operation treats it as an area, as a
// closed polygon whose closing edge from the last vertex to the first is implied.

#include "foundation/archive.h"

#include <cstdint>
#include <vector>

class CRealPolygon : public Hvl::ISerializable {
public:
    struct sRealPoint : public Hvl::ISerializable {
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;

        sRealPoint() = default;
        sRealPoint(double px, double py, double pz) : x(px), y(py), z(pz) {}
        sRealPoint(const sRealPoint&) = default;
        sRealPoint& operator=(const sRealPoint&) = default;
        ~sRealPoint() override = default;

        // Three doubles x, y, z; no version.
        void serialize_to(Hvl::IArchive& archive) const override;
        void serialize_from(Hvl::IArchive& archive) override;
    };

    CRealPolygon() = default;
    // count default vertices (0, 0, 0).
    explicit CRealPolygon(uint32_t count);
    CRealPolygon(const CRealPolygon&) = default;
    CRealPolygon& operator=(const CRealPolygon&) = default;
    ~CRealPolygon() override = default;

    // Layout version 1, the vertex count in the archive's count encoding, then
    // every vertex. Reading leaves the polygon as it was when it fails.
    void serialize_to(Hvl::IArchive& archive) const override;
    void serialize_from(Hvl::IArchive& archive) override;

    // The vertex list.
    std::vector<sRealPoint> m_points;

    int32_t GetSize() const { return static_cast<int32_t>(m_points.size()); }
    sRealPoint& GetAt(int32_t i) { return m_points[static_cast<size_t>(i)]; }
    const sRealPoint& GetAt(int32_t i) const { return m_points[static_cast<size_t>(i)]; }
    void Add(double x, double y, double z) { m_points.emplace_back(x, y, z); }

    void Clear();
    // Copies the other's vertices; true when the result is not empty.
    bool AssignFrom(const CRealPolygon& other);
    // False when i is not below the vertex count.
    bool SetPoint(uint32_t i, double x, double y, double z);
    // Appends the other's vertices, from its last to its first when reverse is set.
    void Append(const CRealPolygon& other, bool reverse);
    // Exactly four vertices (x0, y0), (x1, y0), (x1, y1), (x0, y1); existing z kept.
    void SetRectangle(double x0, double y0, double x1, double y1);
    // False (outputs untouched) when empty.
    bool GetBounds(double* minX, double* minY, double* maxX, double* maxY) const;
    // Extremes of z; returns their difference (negative infinity when empty).
    double GetZRange(double* minZ, double* maxZ) const;
    // Arithmetic mean of the vertices; (0, 0, 0) when empty.
    void Centroid(double* x, double* y, double* z) const;
    // Length of the open polyline.
    double GetLength() const;
    // Signed shoelace area: positive anticlockwise, negative clockwise.
    double Area() const;
    bool IsClockwise() const;
    bool ContainsAnyVertexOf(const CRealPolygon& other) const;
    // Whether the segment crosses or touches an edge of the open polyline.
    bool IntersectsSegment(double x0, double y0, double x1, double y1) const;
    // Removes inner vertices on the line through their neighbours; returns how many.
    int32_t RemoveCollinear();
    // Replaces runs of n vertices by their means; nothing when n < 2.
    void AverageGroups(uint32_t n);
    // Graham scan, anticlockwise from the lowest vertex.
    void ConvexHull(CRealPolygon& out) const;
    // Moves every edge outward by d (inward for negative d).
    void Offset(double d);

    static bool IsInside(const CRealPolygon& polygon, const sRealPoint& point, bool boundaryInside);
    static bool IsInsideWinding(const CRealPolygon& polygon, const sRealPoint& point);
    // Appends the crossings of segment a b with the closed polygon's edges to list;
    // returns the list's new length.
    static uint32_t IntersectSegmentWithPolygon(const CRealPolygon& polygon, const sRealPoint& a,
                                                const sRealPoint& b, std::vector<sRealPoint>& list);
    // Kind of crossing of segment p0 p1 with p2 p3 (0 none, 1 inner, 2-5 at an end).
    static int32_t SegmentIntersection(const sRealPoint& p0, const sRealPoint& p1,
                                       const sRealPoint& p2, const sRealPoint& p3, sRealPoint* out);
    static bool SegmentsIntersect(double x0, double y0, double x1, double y1, double x2, double y2,
                                  double x3, double y3);
    // Monotone substitute in [0, 360) for the direction of p1 from p0.
    static double PseudoAngle(const sRealPoint& p0, const sRealPoint& p1);
    static bool Overlaps(const CRealPolygon& a, const CRealPolygon& b);
    static bool Contains(const CRealPolygon& a, const CRealPolygon& b);
    // Intersection of two convex polygons.
    static bool Intersection(const CRealPolygon& a, const CRealPolygon& b, CRealPolygon& out);
    static double Diameter(const CRealPolygon& polygon);
};
