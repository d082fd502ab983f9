// Equidistant cylindrical on a sphere of its own radius (EPSG method 1029):
// Plate Carree for a reference latitude of 0, Equirectangular otherwise.
// The datum ellipsoid's axes are not used (the report names it). Not
// conformal; convergence 0.
#pragma once

#include "projection/Projection.h"

class ProjRectangular : public CProjection {
public:
    explicit ProjRectangular(CDatumEllipsoid* ellipsoid);

    // A radius above 0 replaces the sphere's; any other value is ignored.
    void SetRadius(double radius);
    // 0, or a magnitude of pi/2 or more, gives Plate Carree (variant 0,
    // reference latitude 0); any other value Equirectangular (variant 1).
    void SetReferenceLatitude(double latitude);

    void Initialize() override;
    LPCSTR GetName() const override;
    CGridCoord& GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const override;
    CGeographicCoord& GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const override;
    double GetConvergence(const CGeographicCoord& geographic) const override;
    void Dump(std::ostream& os) const override;

    int m_nVariant = 0; // 0 Plate Carree, 1 Equirectangular
    double m_dRadius = 6371000.0;
    double m_dReferenceLatitude = 0.0;
    double m_dCosReferenceLatitude = 1.0;
    double m_dNorthingFactor = 6371000.0; // R k0
    double m_dEastingFactor = 6371000.0;  // R k0 cos(phi1)
};
