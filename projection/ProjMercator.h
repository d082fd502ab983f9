// Ellipsoidal Mercator, EPSG methods 9804 (variant A: scale factor at the
// equator) and 9805 (variant B: a standard parallel). A definition with a
// latitude of origin other than 0 and a scale factor of exactly 1.0 is
// variant B with that latitude as its standard parallel. Conformal;
// convergence 0.
//
// Hotine oblique Mercator, EPSG methods 9812 (variant A: grid origin at the
// natural origin) and 9815 (variant B: grid origin at the projection
// centre). The latitude and longitude of origin are the projection centre,
// the scale factor the scale on the central line. Conformal; convergence
// and scale are the generic numerical ones.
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

class ProjOblMercator : public CProjection {
public:
    explicit ProjOblMercator(CDatumEllipsoid* ellipsoid);

    // Limits the centre's latitude short of the poles (stored back) and
    // derives the EPSG constants: run once.
    void Initialize() override;
    LPCSTR GetName() const override;
    int IsConformal() const override;
    CGridCoord& GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const override;
    CGeographicCoord& GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const override;
    void Dump(std::ostream& os) const override;

    // t of the forward conversion, from the latitude and its sine.
    static double IsometricT(double latitude, double sinLatitude, double e);

    int m_nVariant = 0;             // 0 variant A, 1 variant B
    double m_dAzimuth = 0.0;        // of the central line at the centre
    double m_dRectifiedSkew = 0.0;  // gamma c
    double m_dE = 0.0;
    double m_dAOverB = 0.0;
    double m_dB = 0.0;
    double m_dD = 0.0;
    double m_dF = 0.0;
    double m_dH = 0.0;
    double m_dLongitudeNatural = 0.0; // lambda 0
    double m_dSinGamma0 = 0.0;
    double m_dCosGamma0 = 1.0;
    double m_dSinGammaC = 0.0;
    double m_dCosGammaC = 1.0;
    double m_dUc = 0.0; // the centre's u (variant B)
};
