// Ellipsoidal Mercator, EPSG methods 9804 (variant A: scale factor at the
// equator) and 9805 (variant B: a standard parallel). A definition with a
// latitude of origin other than 0 and a scale factor of exactly 1.0 is
// variant B with that latitude as its standard parallel. Conformal;
// convergence 0.
#pragma once

#include "projection/Projection.h"

class ProjMercator : public CProjection {
public:
    explicit ProjMercator(CDatumEllipsoid* ellipsoid);

    // Picks the variant, sets R and re-bases the false origin on the
    // (latitude of origin, longitude of origin) point: run once.
    void Initialize() override;
    LPCSTR GetName() const override;
    int IsConformal() const override;
    CGridCoord& GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const override;
    CGeographicCoord& GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const override;
    double GetConvergence(const CGeographicCoord& geographic) const override;
    double GetPointScaleFactor(const CGeographicCoord& geographic) const override;
    void Dump(std::ostream& os) const override;

    double m_dR = 1.0; // the scale radius a k
    double m_dE = 0.0; // first eccentricity
};
