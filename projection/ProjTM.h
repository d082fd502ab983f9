// Transverse Mercator: EPSG method 9807 (IOGP Guidance Note 7-2, section
// 3.5.3), Krüger's series to the third order written in the flattening f;
// grid convergence and point scale by Redfearn's closed series.
//
// Accuracy against the exact projection on WGS 84: within 0.1 mm up to 10 deg
// from the central meridian (latitudes to 84 deg), 0.5 mm out to 30 deg;
// convergence within 1e-11 rad and scale within 1e-9 inside a UTM zone.
// Points more than 90 deg from the central meridian are folded over the pole
// and come back to themselves through the inverse.
//
// Variants: 0 plain, 1 UTM north, 2 UTM south, 3 north orientated, 4 south
// orientated (easting and northing negated: westing and southing; its false
// origin is stored negated by Initialize). Angles radians; lengths in the
// ellipsoid's unit; the false origin is the caller's.
#pragma once

#include "geo2/objects/latitude_series.h"
#include "projection/Projection.h"

class ProjTM : public CProjection {
public:
    explicit ProjTM(CDatumEllipsoid* ellipsoid);

    void Initialize() override;
    LPCSTR GetName() const override;
    int GetZone() const override;
    int IsConformal() const override;
    CGridCoord& GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const override;
    CGeographicCoord& GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const override;
    double GetConvergence(const CGeographicCoord& geographic) const override;
    double GetPointScaleFactor(const CGeographicCoord& geographic) const override;

    // The series on the central meridian's frame: x along the meridian from
    // the equator, y across it, both before scale factor and false origin.
    void ForwardSeries(double latitude, double deltaLongitude, double& x, double& y) const;
    void InverseSeries(double x, double y, double& latitude, double& deltaLongitude) const;

    int m_nVariant = 0;
    double m_dE = 0.0;  // first eccentricity
    double m_dM0 = 0.0; // x of the latitude of origin; set by Initialize
    double m_dC[8] = {};

private:
    // Coefficients of phi - chi as a series in sin 2k chi, k = 1..6, and
    // whether the ellipsoid is flat enough for them.
    Hvl::geo2::latitude_series m_GeodeticFromConformal;
    bool m_bSeriesLatitude = false;
};

// The fold of xi' over the pole for a point more than 90 deg from the
// central meridian; the north variants 1 and 3 fold a southern point over the
// north pole too, the others over the south pole. |xi'| above
// pi/2 - 2e-5 (at the pole itself) is left.
double FoldXiOverPole(double xi, int variant);
