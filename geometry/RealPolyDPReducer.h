#pragma once
// CRealPolyDPReducer: thins a track held in a CRealPolygon with the
// Douglas-Peucker rule after a radial-distance pre-filter. The track is an open
// polyline in the plane: only x and y count, the first and last vertex always
// stay, and every output vertex has z = 0.

#include "geometry/CoverageReducer.h"

#include <cstddef>
#include <vector>

class CRealPolyDPReducer : public IRDKCoverageReducer {
public:
    // tolerance: distance below which a vertex may be dropped, in the unit of
    // the coordinates.
    explicit CRealPolyDPReducer(double tolerance) : m_dTolerance(tolerance) {}
    ~CRealPolyDPReducer() override = default;

    // Replaces out's vertices with the reduced track of in; an empty input
    // leaves out untouched.
    void Reduce(const CRealPolygon& in, CRealPolygon& out) override;

    double GetTolerance() const { return m_dTolerance; }

private:
    struct sPoint2 {
        double x;
        double y;
    };

    // Appends the surviving inner points of points[first .. last] to result, in order.
    static void ReduceRange(double tolerance, const std::vector<sPoint2>& points, size_t first, size_t last,
                            std::vector<sPoint2>& result);

    double m_dTolerance;
};
