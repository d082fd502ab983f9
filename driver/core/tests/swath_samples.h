// Swath samples made by hand: a reference and a swath node at one position
// with a heading, the half-widths given.
#pragma once

#include "driver/core/SwathCoverage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace driver_test
{

inline sNodeResult NodeAt(double easting, double northing, float heading, float speed = 2.0f)
{
    sNodeResult r;
    r.nStatus = 0;
    r.SetField<double>(NodeResultField::Easting, easting);
    r.SetField<double>(NodeResultField::Northing, northing);
    r.SetField<float>(NodeResultField::Heading, heading);
    r.SetField<float>(NodeResultField::Speed, speed);
    return r;
}

inline sCoverageSample SampleAt(double easting, double northing, float heading, double port, double starboard)
{
    sCoverageSample s;
    s.ReferenceResult = NodeAt(easting, northing, heading);
    s.SwathNodeResult = s.ReferenceResult;
    s.PortHalfWidth = port;
    s.StarboardHalfWidth = starboard;
    s.SwathWidth = port + starboard;
    return s;
}

// An enabled coverage of n samples every spacing units along the bearing
// from (x0, y0), heading the bearing.
inline sSwathCoverage StripAlong(int n, double bearing, double port, double starboard, double spacing = 10.0,
                                 double x0 = 1000.0, double y0 = 2000.0)
{
    sSwathCoverage c;
    c.Enabled = true;
    const double a = bearing * 0.017453292519943295;
    for (int k = 0; k < n; ++k)
        EXPECT_TRUE(c.AddSample(SampleAt(x0 + k * spacing * std::sin(a), y0 + k * spacing * std::cos(a),
                                         static_cast<float>(bearing), port, starboard),
                                3.0, 0.5));
    return c;
}

// The vertices of a line: the first start and every section end.
struct Point2 {
    double x, y;
};

inline std::vector<Point2> Vertices(const CSurveyLine& line)
{
    std::vector<Point2> points;
    if (line.GetSectionCount() == 0)
        return points;
    points.push_back({line.GetSectionStartX(0), line.GetSectionStartY(0)});
    for (const CSection& s : line.GetSections())
        points.push_back({s.GetEnd().x, s.GetEnd().y});
    return points;
}

} // namespace driver_test
