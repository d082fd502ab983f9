#pragma once
// IRDKCoverageReducer: how the survey data files thin the vertices of a
// coverage outline. The interface belongs to the data-file code; it lives here
// so that the geometry reducers can implement it without depending upward.

#include "geometry/RealPolygon.h"

#include <cstdint>

class IRDKCoverageReducer {
public:
    virtual ~IRDKCoverageReducer() = default;

    // Copies the input into the output, then averages runs of consecutive
    // vertices in groups of (vertex count / 1000), so that outlines below
    // 2,000 vertices pass unchanged.
    virtual void Reduce(const CRealPolygon& in, CRealPolygon& out)
    {
        out.m_points = in.m_points;
        out.AverageGroups(static_cast<uint32_t>(in.m_points.size() / 1000));
    }
};
