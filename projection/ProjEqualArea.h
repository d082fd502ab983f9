// Equal-area projections after IOGP Guidance Note 7-2 through the authalic
// latitude: the Albers conic (EPSG method 9822) and the Lambert azimuthal
// equal-area (9820) in its oblique and polar aspects. Neither is conformal
// nor uses the scale factor; convergence and scale are the generic ones.
#pragma once

#include "projection/Projection.h"

// The latitude and longitude of origin are those of the false origin.
// Equal standard parallels make the tangent cone of that parallel (n = sin
// phi1, the limit of the secant formula). Parallels symmetric about the
// equator give no cone (n = 0): both conversions then give NaN.
class ProjAlbers : public CProjection {
public:
    explicit ProjAlbers(CDatumEllipsoid* ellipsoid);

    void Initialize() override;
    LPCSTR GetName() const override;
    CGridCoord& GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const override;
    CGeographicCoord& GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const override;
    void Dump(std::ostream& os) const override;

    double m_dPhi1 = 0.0;
    double m_dPhi2 = 0.0;
    double m_dE = 0.0;
    double m_dQp = 0.0;
    double m_dN = 0.0;
    double m_dC = 0.0;
    double m_dAOverN = 0.0;
    double m_dRho0 = 0.0;

private:
    bool HasCone() const;
};

// The latitude and longitude of origin are those of the natural origin.
class ProjLambert : public CProjection {
public:
    explicit ProjLambert(CDatumEllipsoid* ellipsoid);

    // Sets the latitude of origin and the aspect with it: polar when its
    // magnitude is at least pi/2 - 2e-5 (the latitude then +-pi/2, north
    // when positive), oblique otherwise.
    void SetLatitudeOfOrigin(double latitude);

    void Initialize() override;
    LPCSTR GetName() const override;
    CGridCoord& GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const override;
    CGeographicCoord& GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const override;

    int m_nAspect = 0; // 0 oblique, 1 north polar, 2 south polar
    double m_dE = 0.0;
    double m_dQp = 0.0;
    double m_dRq = 0.0;
    double m_dHalfOverRq = 0.0;
    double m_dD = 0.0;
    double m_dSinBeta0 = 0.0;
    double m_dCosBeta0 = 1.0;
};
