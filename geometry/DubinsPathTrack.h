#pragma once
// The turning track from where the vessel leaves one line to where it joins the
// next: optional straight run-out and run-in, the shortest Dubins path between
// the two poses at the turning radius (tightened for a short approach), its arcs
// sampled at a whole-degree step, and points closer than a minimum spacing
// dropped.
//
// Conventions: x easting, y northing, metres; bearings in degrees clockwise from
// north; a positive radius turns clockwise.
//
// A radius that is or becomes 0 (the tightening can bring it there) gives the
// straight pair of poses, between the run-out and run-in ends. When the solver
// finds no path the builders return kNoTrack and give no point at all, not even
// the run-out and run-in ends.

#include <cstdint>
#include <vector>

class CDubinsPathTrack {
public:
    struct sPoint {
        double x = 0.0;
        double y = 0.0;
    };

    // Result of the builders when no Dubins path joins the poses.
    static constexpr int32_t kNoTrack = -1;

    CDubinsPathTrack() = default;
    virtual ~CDubinsPathTrack() = default;

    // The poses the path is built between (bearings in radians) and its radius,
    // after the run-out, the run-in and the tightening for a short approach.
    void ComputeTurnPoses(double* startX, double* startY, double* startBearingRad, double* endX, double* endY,
                          double* endBearingRad, double* radius) const;

    // Appends the unthinned points; returns the number of points in the list, or
    // kNoTrack (the list untouched) when the solver finds no path.
    int32_t BuildRawTrackPoints(std::vector<sPoint>* points) const;

    // Replaces the list by the finished track and returns its number of points;
    // kNoTrack with an empty list when no path joins the poses. The track starts
    // with the first raw point and always ends with the last one.
    int32_t BuildTurningTrackPoints(std::vector<sPoint>* points) const;

    // Filled by the caller before each build; building changes none of them.
    double m_startX = 0.0;       // where the vessel leaves the old line
    double m_startY = 0.0;
    double m_startBearing = 0.0; // degrees
    double m_endX = 0.0;         // where the track joins the new line
    double m_endY = 0.0;
    double m_endBearing = 0.0;   // the new line's bearing there, degrees
    double m_radius = 50.0;      // turning radius, metres
    double m_runOut = 0.0;       // straight along the start bearing before the turn, metres
    double m_runIn = 0.0;        // straight along the end bearing after the turn, metres
    int32_t m_arcStep = 5;       // angle between points on an arc, whole degrees (below 1 counts as 1)
    double m_minSpacing = 1.0;   // points closer to the last kept point are dropped, metres
    bool m_keepRadius = false;   // false: a short approach may tighten the radius
};
