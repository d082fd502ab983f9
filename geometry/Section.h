#pragma once
// One section of a survey line: a straight piece or a minor circular arc between
// two points, each end carrying a KP (chainage) and a general-purpose value, and
// the relation of a position to such a section.
//
// Conventions: x easting, y northing, z height, metres; bearings in degrees
// clockwise from grid north in [0, 360); a signed radius, positive for a
// clockwise arc (centre to the right of the direction from start to end),
// negative anticlockwise, 0 straight. A section counts as an arc only when its
// sagitta exceeds kArcSagittaLimit. Cross-track distances are positive to the
// right of the direction of travel.

#include "foundation/archive.h"

#include <cstdint>
#include <vector>

// Sagitta above which a section is treated as an arc (metres).
constexpr double kArcSagittaLimit = 0.05;
// A position this close to an end point is taken to be on it (metres).
constexpr double kOnPointTolerance = 0.00001;

// The plain hand-over form of a section (record order, not the in-memory order).
struct sSectionRecord {
    double startX = 0.0;
    double startY = 0.0;
    double startZ = 0.0;
    double endX = 0.0;
    double endY = 0.0;
    double endZ = 0.0;
    double radius = 0.0;
    double startKp = 0.0;
    double endKp = 0.0;
    double value1 = 0.0;
    double value2 = 0.0;
};
static_assert(sizeof(sSectionRecord) == 11 * sizeof(double));

// One end of a section: point, KP and the value that travels with it.
struct sSectionPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double kp = 0.0;
    double value = 0.0;
};
static_assert(sizeof(sSectionPoint) == 5 * sizeof(double));

// Geometry derived once from the end points and the radius.
struct sSectionGeometry {
    double radius = 0.0;
    double dx = 0.0; // end minus start
    double dy = 0.0;
    double dz = 0.0;
    double centreX = 0.0; // arc centre, or the chord midpoint when not an arc
    double centreY = 0.0;
    double length = 0.0;   // horizontal: arc length for r != 0, else the chord
    double length3D = 0.0;
    double chord = 0.0;
    double chord3D = 0.0;
    double sagitta = 0.0;
    double startBearing = 0.0; // tangent at the start
    double chordBearing = 0.0;
    double endBearing = 0.0; // tangent at the end
    double kpScale = 1.0;    // KP per metre of horizontal length
    double arcRatio = 1.0;   // length / chord of an arc
};
static_assert(sizeof(sSectionGeometry) == 16 * sizeof(double));

// The relation of one position to one section.
struct sPointAgainstSection {
    double x = 0.0; // the query
    double y = 0.0;
    double z = 0.0;
    double heading = 0.0;
    double dxs = 0.0; // position minus the start
    double dys = 0.0;
    double dxe = 0.0; // position minus the end
    double dye = 0.0;
    double along = 0.0; // from the start in the section's direction
    double cross = 0.0; // positive to the right of the direction of travel
    double distanceToStart = 0.0;
    double distanceToEnd = 0.0;
    double bearingToStart = 0.0; // from the position
    double bearingToEnd = 0.0;
    double sectionBearing = 0.0; // direction of the section at the foot point
    double heightDifference = 0.0;
    double kp = 0.0;
};
static_assert(sizeof(sPointAgainstSection) == 17 * sizeof(double));

// Fills the derived geometry of a section from its two ends and radius r.
sSectionGeometry ComputeSectionGeometry(const sSectionPoint& start, const sSectionPoint& end, double r);

// Relates (x, y, z) with a heading (degrees; used only by sections without
// length) to a section.
void ComputePointAgainstSection(sPointAgainstSection* result, double x, double y, double z, double heading,
                                const sSectionPoint& start, const sSectionPoint& end,
                                const sSectionGeometry& geometry, bool startExtended, bool endExtended);

// Point at a KP, extended along the end tangents outside the section; bearing in
// radians, running from start to end. A section whose KPs are equal has no
// point for a KP.
void PointOnSectionAtKp(double* x, double* y, double* z, double* bearingRad, double kp,
                        const sSectionPoint& start, const sSectionPoint& end, const sSectionGeometry& geometry);
// As PointOnSectionAtKp, moved by offset to the right of the direction of rising KP.
void PositionOnSectionAtKp(double* x, double* y, double* z, double kp, double offset,
                           const sSectionPoint& start, const sSectionPoint& end,
                           const sSectionGeometry& geometry);

// 3D distance from P to the segment A-B.
double DistancePointToSegment3D(double px, double py, double pz, double ax, double ay, double az, double bx,
                                double by, double bz);

class CSection : public Hvl::ISerializable {
public:
    enum : uint32_t {
        eStartExtended = 1, // KP and section search continue before the start
        eEndExtended = 2,   // ... and beyond the end
    };
    static constexpr int32_t kVersion = 3;
    // Bytes of one serialised section: version, eleven doubles, flags.
    static constexpr uint32_t kBlobSize = 96;

    CSection();
    CSection(double startX, double startY, double startZ, double endX, double endY, double endZ, double startKp,
             double endKp, double radius, double value1, double value2, bool startExtended, bool endExtended);
    CSection(const sSectionRecord& record, bool startExtended, bool endExtended);
    CSection(const CSection&) = default;
    CSection& operator=(const CSection&) = default;
    ~CSection() override = default;

    void Reset();
    // Reset, then the end points, KPs and radius; values and flags stay cleared.
    void Set(double startX, double startY, double startZ, double endX, double endY, double endZ, double startKp,
             double endKp, double radius);
    void SetRadius(double r);
    void SetEndPoints(double startX, double startY, double startZ, double endX, double endY, double endZ);
    void SetEndPointsAndRadius(double startX, double startY, double startZ, double endX, double endY,
                               double endZ, double r);
    sSectionRecord GetRecord() const;

    void Reverse();
    // Cuts a straight section into equal straight parts of at most about
    // longestPart; false (parts untouched) for a section without length.
    bool Split(std::vector<CSection>* parts, double longestPart) const;
    // This section becomes the source moved rightOffset to the right and
    // forwardOffset along the direction of travel (both against it when reversed).
    void SetToOffsetOf(const CSection& source, double rightOffset, double forwardOffset, bool reversed);
    // Bearing of the gate line at the joint between this section's end and the
    // next one's start; it points to the right-hand side of travel.
    double GetJointGateBearing(const CSection& next) const;

    bool operator==(const CSection& other) const;
    bool operator!=(const CSection& other) const { return !(*this == other); }

    void serialize_to(Hvl::IArchive& archive) const override;
    void serialize_from(Hvl::IArchive& archive) override;

    // --- Position against the section (cached for the last query) ------------
    void UpdatePointResult(double x, double y, double z, double heading);
    void RefreshPointResult();

    double GetAlongTrackDistance(double x, double y, double heading);
    double GetCrossTrackDistance(double x, double y, double heading);
    double GetDistanceToGo(double x, double y, double heading);
    double GetDistanceToStart(double x, double y);
    double GetDistanceToEnd(double x, double y);
    double GetBearingToStart(double x, double y);
    double GetBearingToEnd(double x, double y);
    double GetBearingAt(double x, double y);
    double GetKpAt(double x, double y);
    // Positive to the right of the direction of rising KP.
    double GetKpCrossTrackDistance(double x, double y);
    double GetHeightDifference(double x, double y, double z);
    double GetBearingToWaypoint(double x, double y);
    // 0 on the section, 1 east, 2 west, 3 north, 4 south of it.
    int32_t GetSideCode(double x, double y);

    // Not cached: measured against the chord.
    double GetDistance3D(double x, double y, double z) const;
    void GetClosestPoint(double x, double y, double z, double* outX, double* outY, double* outZ) const;
    void GetPositionAtKp(double kp, double offset, double* x, double* y, double* z) const;

    // --- Fields ------------------------------------------------------------------
    int32_t GetVersion() const { return m_version; }
    const sSectionPoint& GetStart() const { return m_start; }
    const sSectionPoint& GetEnd() const { return m_end; }
    const sSectionGeometry& GetGeometry() const { return m_geometry; }
    const sPointAgainstSection& GetPointResult() const { return m_point; }
    uint32_t GetFlags() const { return m_flags; }
    bool IsStartExtended() const { return (m_flags & eStartExtended) != 0; }
    bool IsEndExtended() const { return (m_flags & eEndExtended) != 0; }
    void SetStartExtended(bool on);
    void SetEndExtended(bool on);
    bool IsArc() const { return m_geometry.sagitta > kArcSagittaLimit; }
    double GetLength() const { return m_geometry.length; }
    double GetRadius() const { return m_geometry.radius; }
    double GetStartKp() const { return m_start.kp; }
    double GetEndKp() const { return m_end.kp; }
    double GetKpScale() const { return m_geometry.kpScale; }
    // New KPs; the KP scale follows.
    void SetKps(double startKp, double endKp);
    void SetValues(double value1, double value2);

private:
    void ComputeGeometry();
    void ClearPointResult();

    int32_t m_version = kVersion;
    sSectionPoint m_start;
    sSectionPoint m_end;
    sSectionGeometry m_geometry;
    uint32_t m_flags = 0;
    sPointAgainstSection m_point;
    // The cache holds a real query; a cleared cache must not answer a query at
    // (0, 0, 0) with heading 0 by its zeros.
    bool m_pointValid = false;
};

// Vertex-by-vertex building of record lists: closes the open last record at the
// vertex and opens a new one there (the list always ends with one open record).
void AppendVertexRecord(std::vector<sSectionRecord>* records, double x, double y, double z, double kp, double value);
void AppendArcVertexRecord(std::vector<sSectionRecord>* records, double radius, double x, double y, double z,
                           double kp, double value);
