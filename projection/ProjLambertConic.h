// Lambert conic conformal after IOGP Guidance Note 7-2: one standard
// parallel (EPSG 9801), its west orientated form (9826), two standard
// parallels (9802), Belgium (9803: the cone angle less 29.2985") and
// Michigan (1051: the ellipsoid scaled by 1.0000382, taken as the scale
// factor). The latitude of origin is that of the false origin, the
// longitude of origin the central meridian. Conformal; the convergence is
// n times the longitude difference, on either side of the equator.
//
// A cone opens towards the pole of its cone constant's sign: the inverse
// takes the southern branch when n is negative.
#pragma once

#include "projection/Projection.h"

class ProjLambert1 : public CProjection {
public:
    explicit ProjLambert1(CDatumEllipsoid* ellipsoid);

    // West orientated: negates the false easting in place. Run once.
    void Initialize() override;
    LPCSTR GetName() const override;
    int IsConformal() const override;
    CGridCoord& GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const override;
    CGeographicCoord& GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const override;
    double GetConvergence(const CGeographicCoord& geographic) const override;
    void Dump(std::ostream& os) const override;

    int m_nVariant = 1;            // 1 one standard parallel, 2 west orientated
    double m_dPhi1 = 0.0;          // the (first) standard parallel
    double m_dE = 0.0;
    double m_dN = 0.0;             // cone constant
    double m_dR = 0.0;             // a F k0
    double m_dR0 = 0.0;            // radius of the latitude of origin
    double m_dThetaOffset = 0.0;   // subtracted from the cone angle (Belgium)

protected:
    // R and r0 from n, the first parallel and the scale factor.
    void DeriveRadii();
    // The isometric latitude, the latitude itself near the equator.
    double Psi(double latitude) const;
};

class ProjLambert2 : public ProjLambert1 {
public:
    explicit ProjLambert2(CDatumEllipsoid* ellipsoid);

    // Belgium: the cone angle offset; Michigan: the scale factor becomes
    // 1.0000382. Run once.
    void Initialize() override;
    LPCSTR GetName() const override;
    void Dump(std::ostream& os) const override;

    double m_dPhi2 = 0.0; // the second standard parallel
};
