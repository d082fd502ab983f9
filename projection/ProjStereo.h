// Stereographic projections on the ellipsoid: the oblique (double)
// stereographic through a Gauss conformal sphere (EPSG method 9809), and
// the polar aspects, variant A by the scale at the pole (9810) and variant
// B by a standard parallel (9829). ProjRDNAPTRANS is the Dutch RD grid: the
// oblique result (pseudo-RD) corrected into RD by the RD correction
// library, when one is registered (platform/imports/RdnapTrans2004.h).
// Conformal.
//
// The polar aspects take the signed latitude: a point across the equator
// from the pole lies beyond the equator's circle and converts back to
// itself.
#pragma once

#include <memory>

#include "projection/Projection.h"
#include "platform/win32/DynamicLibrary.h"
#include "platform/imports/RdnapTrans2004.h"

// The ellipsoid mapped conformally onto a sphere that touches it along the
// parallel of phi0.
class ConformalSphere {
public:
    ConformalSphere(CDatumEllipsoid* ellipsoid, double phi0);

    // (chi, Lambda) on the sphere from (phi, delta lambda).
    void ToSphere(double phi, double deltaLongitude, double& chi, double& lambda) const;
    void FromSphere(double chi, double lambda, double& phi, double& deltaLongitude) const;
    double PrimeVerticalRadius(double phi) const;

    CDatumEllipsoid* m_pEllipsoid;
    double m_dR = 0.0; // sqrt(M N) at phi0
    double m_dN = 0.0;
    double m_dC = 0.0;
    double m_dE = 0.0;
};

class ProjStereo : public CProjection {
public:
    explicit ProjStereo(CDatumEllipsoid* ellipsoid);

    // 0 keeps the oblique aspect; any other value makes the aspect polar,
    // north when positive, with the latitude of origin on that pole.
    void SetStandardParallel(double phic);

    // Builds the conformal sphere; in the polar aspects of variant B the
    // scale factor is derived from the standard parallel. Run once.
    void Initialize() override;
    LPCSTR GetName() const override;
    int IsConformal() const override;
    CGridCoord& GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const override;
    CGeographicCoord& GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const override;
    double GetConvergence(const CGeographicCoord& geographic) const override;
    // At the aspect's own pole the limit k0.
    double GetPointScaleFactor(const CGeographicCoord& geographic) const override;
    void Dump(std::ostream& os) const override;

    int m_nMode = 0; // 0 oblique, 1 north polar, 2 south polar
    double m_dE = 0.0;
    double m_dStandardParallel = 0.0;
    double m_dChi0 = 0.0;
    std::unique_ptr<ConformalSphere> m_pSphere;
    double m_dSinChi0 = 0.0;
    double m_dCosChi0 = 1.0;
    double m_dP = 0.0; // a / sqrt((1+e)^(1+e) (1-e)^(1-e))

protected:
    // The forward and inverse without any correction.
    void Forward(double phi, double lambda, double& easting, double& northing) const;
    void Inverse(double easting, double northing, double& phi, double& lambda) const;
    // t of the polar aspect, for the latitude as seen from its pole.
    double PolarT(double phi) const;
};

class ProjRDNAPTRANS : public ProjStereo {
public:
    // Loads the RD correction library by name from the in-process modules;
    // without it (or its correction exports) the grid is pseudo-RD, said
    // once in the log.
    explicit ProjRDNAPTRANS(CDatumEllipsoid* ellipsoid);
    ~ProjRDNAPTRANS() override;

    // pseudo-RD to RD forwards, RD to pseudo-RD backwards; nothing without
    // the export.
    void ApplyCorrectionGrid(CGridCoord& grid, BOOL forward) const override;
    CGridCoord& GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const override;
    CGeographicCoord& GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const override;

    HMODULE m_hLibrary = nullptr;
    RdCorrectionFunction m_pBessel2Rd = nullptr;
    RdCorrectionFunction m_pRd2Bessel = nullptr;
    RdCorrectionFunction m_pPseudoRd2Rd = nullptr;
    RdCorrectionFunction m_pRd2PseudoRd = nullptr;
};
