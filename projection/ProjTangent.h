// The tangent plane: a local east-north-up plane touching the ellipsoid at
// the origin raised by a height h0, turned by a grid orientation and
// scaled; and the New Zealand Map Grid, the complex-polynomial projection
// of the New Zealand survey authority (EPSG method 9811).
//
// The tangent plane works through geocentric coordinates and has the same
// convergence (the orientation) and scale (the scale factor) everywhere;
// its conversions do not use a correction grid. The false origin is taken
// off the plane's east and north before the turn (and put back after it),
// as the stored tangent-plane positions have it.
#pragma once

#include "projection/Projection.h"

class ProjTangent : public CProjection {
public:
    explicit ProjTangent(CDatumEllipsoid* ellipsoid);

    // The tangent point and the rotation into east, north and up.
    void Initialize() override;
    LPCSTR GetName() const override;
    CGridCoord& GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const override;
    CGeographicCoord& GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const override;
    double GetConvergence(const CGeographicCoord& geographic) const override;
    // Every value at once (the mask 0xF3): k0 for both scales, the
    // orientation for both convergences, no arc-to-chord correction.
    int ComputeLineValues(int mask, const CGridCoord& p1, const CGridCoord& p2, double* lineScale,
                          double* crossScale, double* convergence1, double* arcToChord1, double* convergence2,
                          double* arcToChord2) const override;
    double GetLineScaleFactor(const CGridCoord& p1, const CGridCoord& p2) const override;
    double GetPointScaleFactor(const CGeographicCoord& geographic) const override;
    void Dump(std::ostream& os) const override;

    double m_dHeight = 0.0;      // h0
    double m_dOrientation = 0.0; // theta
    double m_dSinTheta = 0.0;
    double m_dCosTheta = 1.0;
    // Geocentric differences into east, north, up, column by column.
    double m_dRotation[9] = {};
    double m_dX0 = 0.0;
    double m_dY0 = 0.0;
    double m_dZ0 = 0.0;
};

class ProjNZMG : public CProjection {
public:
    explicit ProjNZMG(CDatumEllipsoid* ellipsoid);

    LPCSTR GetName() const override;
    int IsConformal() const override;
    CGridCoord& GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const override;
    // Two Newton steps after the inverse series, whatever remains.
    CGeographicCoord& GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const override;

    // The forward mapping alone; the longitude difference is not brought
    // into a window.
    void Forward(double latitude, double longitude, double& northing, double& easting) const;
};
