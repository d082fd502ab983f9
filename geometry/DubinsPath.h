#pragma once
// Shortest turning paths of bounded curvature (Dubins paths) between two poses.
//
// Method: L. E. Dubins, "On curves of minimal length with a constraint on average
// curvature, and with prescribed initial and terminal positions and tangents",
// American Journal of Mathematics 79(3):497-516, 1957. The shortest path is one of
// six words of at most three pieces, each an arc of the turning radius or a
// straight; every word is solved in closed form from the normalised distance and
// the start and end angles measured against the chord.
//
// Conventions: x easting, y northing, metres. Poses handed in carry bearings in
// radians clockwise from north; the word formulas work on mathematical angles
// a = pi / 2 - bearing (anticlockwise from east). A left turn (L) lowers the
// bearing, a right turn (R) raises it. Segment radii follow the survey-line sign:
// positive for a right (clockwise) arc, negative for a left arc, 0 straight.
//
// Failure shows in the status, never by an exception: 1 for a radius that is not
// above 0, 2 when no word has a solution (only for inputs that are not finite).

#include <cstdint>
#include <vector>

enum : int32_t {
    eDubinsLSL = 0,
    eDubinsLSR = 1,
    eDubinsRSL = 2,
    eDubinsRSR = 3,
    eDubinsRLR = 4,
    eDubinsLRL = 5,
    kDubinsWordCount = 6,
};

enum : int32_t {
    eDubinsOk = 0,
    eDubinsBadRadius = 1,
    eDubinsNoPath = 2,
};

// Piece types of the six words in order of travel: -1 left arc, 0 straight,
// 1 right arc.
extern const int32_t kDubinsWordPieces[kDubinsWordCount][3];

// The values every word formula starts from.
struct DubinsIntermediate {
    double d = 0.0;     // distance between the poses over the radius
    double theta = 0.0; // mathematical angle of the chord, [0, 2 pi)
    double alpha = 0.0; // start angle against the chord, [0, 2 pi)
    double beta = 0.0;  // end angle against the chord, [0, 2 pi)
    double sa = 0.0;
    double sb = 0.0;
    double ca = 0.0;
    double cb = 0.0;
    double cab = 0.0; // cos(alpha - beta)
    double dd = 0.0;  // d squared
};

// One piece of a path.
struct DubinsSegment {
    int32_t type = 0; // -1 left arc, 0 straight, 1 right arc
    double startX = 0.0;
    double startY = 0.0;
    double endX = 0.0;
    double endY = 0.0;
    double length = 0.0; // metres along the piece
    double radius = 0.0; // +rho right arc, -rho left arc, 0 straight
};

struct DubinsPath {
    std::vector<DubinsSegment> segments; // in order of travel
    int32_t word = 0;                    // meaningful only with status 0
    int32_t status = eDubinsNoPath;
    double length = 0.0; // sum of the segments' lengths, metres
};

// The three normalised lengths of word w for the intermediate values: arc angles
// in radians, the straight's length over the radius. Returns 0, or 2 when the word
// has no solution there (also for an index outside 0..5). Outputs are untouched
// on failure.
int32_t SolveDubinsWord(const DubinsIntermediate& in, int32_t word, double* t, double* p, double* q);

// Centre of an arc segment; the chord's midpoint for a straight one.
void DubinsSegmentCentre(const DubinsSegment& segment, double* x, double* y);

class DubinsSolver {
public:
    DubinsSolver() = default;
    explicit DubinsSolver(double rho) : m_rho(rho) {}

    void SetRadius(double rho) { m_rho = rho; }
    double GetRadius() const { return m_rho; }

    // Intermediate values for the poses (x0, y0, a0) and (x1, y1, a1), angles
    // mathematical. Returns 1 (out untouched) when the radius is not above 0.
    int32_t ComputeIntermediate(DubinsIntermediate* out, double x0, double y0, double a0, double x1, double y1,
                                double a1) const;

    // The shortest word between the poses (bearings in radians) and its normalised
    // lengths, without segments. Returns the status; the word is 1 and the
    // lengths 0 when nothing was found. Equal costs keep the earlier word.
    int32_t ShortestPath(double x0, double y0, double bearing0, double x1, double y1, double bearing1,
                         int32_t* word, double* t, double* p, double* q) const;

    // The shortest path between the poses (bearings in radians) with its
    // segments; pieces shorter than 1e-9 m are left out.
    DubinsPath BuildPath(double x0, double y0, double bearing0, double x1, double y1, double bearing1) const;

private:
    double m_rho = 0.0; // turning radius, metres; none until set
};
