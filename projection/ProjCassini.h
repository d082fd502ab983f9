// Cassini-Soldner (EPSG method 9806) and American polyconic (EPSG method
// 9818, the ellipsoidal inverse by Newton's iteration after Snyder), both
// on the meridian arc series to e^6. They reuse ProjTM's fields: the
// variant only steers the fold over the pole (1 when the latitude of origin
// is north, 2 when south), M0 is the arc of the latitude of origin, and
// c0..c7 hold the arc and footpoint (Cassini) or the arc over a and its
// derivative (polyconic) coefficients.
//
// Neither is conformal: convergence and scale are the generic numerical
// ones. A point more than 90 deg from the central meridian is folded over
// the pole, and the inverse undoes that fold, latitude included, so it
// comes back to itself.
#pragma once

#include "projection/ProjTM.h"

class ProjCassini : public ProjTM {
public:
    explicit ProjCassini(CDatumEllipsoid* ellipsoid);

    void Initialize() override;
    LPCSTR GetName() const override;
    int IsConformal() const override;
    CGridCoord& GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const override;
    CGeographicCoord& GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const override;
    double GetConvergence(const CGeographicCoord& geographic) const override;
    double GetPointScaleFactor(const CGeographicCoord& geographic) const override;

    // The meridian arc from the equator.
    double MeridianArc(double latitude) const;
    // The fold, then x (northing before M0, scale and false northing) and y
    // (easting before scale and false easting).
    void ForwardSeries(double latitude, double deltaLongitude, double& x, double& y) const;
};

class ProjPolyconic : public ProjTM {
public:
    explicit ProjPolyconic(CDatumEllipsoid* ellipsoid);

    void Initialize() override;
    LPCSTR GetName() const override;
    int IsConformal() const override;
    CGridCoord& GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const override;
    CGeographicCoord& GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const override;
    double GetConvergence(const CGeographicCoord& geographic) const override;
    double GetPointScaleFactor(const CGeographicCoord& geographic) const override;

    // The meridian arc over a, and its derivative.
    double ArcOverA(double latitude) const;
    double ArcOverADerivative(double latitude) const;
    void ForwardSeries(double latitude, double deltaLongitude, double& x, double& y) const;
};

// The fold of both meridian-arc projections for a point more than 90 deg
// from the central meridian: dl is mirrored and the latitude carried over
// the pole (the north variants 1 and 3 take a southern point over the north
// pole as well); a latitude within 2e-5 rad of a pole is left.
void FoldOverPole(double& latitude, double& deltaLongitude, int variant);
// Undoes it in an inverse whose latitude (footpoint or iterated, given as
// beyond) came out beyond a pole.
void UnfoldOverPole(double& latitude, double& deltaLongitude, double beyond);
