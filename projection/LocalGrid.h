// A site grid laid over a map projection: a plane similarity (shift,
// rotation, one scale per axis) between the grid of the inner projection
// (the global grid) and the local grid, plus a height shift and scale. It is
// a projection itself, so geographic values reach the local grid through
// the inner projection and then the similarity. It owns the inner
// projection.
//
// Defined either by a point and azimuth on each side (mode 1) or by two
// common points (mode 2); the local definition comes first, since the global
// one divides its scales and measures the rotation against its azimuth.
// Lengths in the grid unit, angles radians; a scale given as 0 is absent.
#pragma once

#include <memory>

#include "projection/Projection.h"

// One side of a definition as it reads back: two points, their distance and
// grid azimuth, the rotation and the three scales.
struct sLocalGridDefinition {
    double dEasting1, dNorthing1, dHeight1;
    double dEasting2, dNorthing2, dHeight2;
    double dDistance, dAzimuth, dRotation;
    double dScaleEasting, dScaleNorthing, dScaleHeight;
};

class CLocalGrid : public CProjection {
public:
    // Takes the inner projection and its ellipsoid (none without one).
    explicit CLocalGrid(std::unique_ptr<CProjection> inner);
    explicit CLocalGrid(CDatumEllipsoid* ellipsoid);
    ~CLocalGrid() override;

    // Every field back to 0, the scales to 1; the inner projection stays.
    void Reset();

    void SetLocalPointAndAzimuth(double easting, double northing, double height, double azimuth,
                                 double scaleEasting, double scaleNorthing, double scaleHeight);
    void SetGlobalPointAndAzimuth(double easting, double northing, double height, double azimuth,
                                  double scaleEasting, double scaleNorthing, double scaleHeight);
    // One scale for both axes; the local form sets the height scale to 1.
    void SetLocalPointAndAzimuth(double easting, double northing, double height, double azimuth, double scale);
    void SetGlobalPointAndAzimuth(double easting, double northing, double height, double azimuth, double scale);
    void SetLocalTwoPoints(double e1, double n1, double h1, double e2, double n2, double h2);
    void SetGlobalTwoPoints(double e1, double n1, double h1, double e2, double n2, double h2);

    sLocalGridDefinition GetLocalDefinition() const;
    sLocalGridDefinition GetGlobalDefinition() const;
    // The similarity on plain numbers, in place.
    void GlobalToLocal(double& easting, double& northing, double& height) const;
    void LocalToGlobal(double& easting, double& northing, double& height) const;

    CProjection* GetInnerProjection() const { return m_pInner.get(); }
    double GetMeanScale() const { return m_dMeanScale; }

    void Initialize() override;
    LPCSTR GetName() const override;
    int IsConformal() const override;
    int IsLocalGrid() const override;
    CGridCoord& GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const override;
    CGeographicCoord& GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const override;
    // The value's projection becomes this local grid.
    CGridCoord& GridToLocal(CGridCoord& grid) const override;
    // The value's projection becomes the inner projection, whose grid the
    // numbers now are in (this local grid without one).
    CGridCoord& LocalToGrid(CGridCoord& grid) const override;
    double GetConvergence(const CGeographicCoord& geographic) const override;
    int ComputeLineValues(int mask, const CGridCoord& p1, const CGridCoord& p2, double* lineScale,
                          double* crossScale, double* convergence1, double* arcToChord1, double* convergence2,
                          double* arcToChord2) const override;
    double GetLineScaleFactor(const CGridCoord& p1, const CGridCoord& p2) const override;
    double GetPointScaleFactor(const CGeographicCoord& geographic) const override;
    void Dump(std::ostream& os) const override;

    int m_nMode = 0; // 1 point and azimuth, 2 two common points
    double m_dLocalNorthing = 0.0, m_dLocalEasting = 0.0, m_dLocalHeight = 0.0;
    double m_dGlobalNorthing = 0.0, m_dGlobalEasting = 0.0, m_dGlobalHeight = 0.0;
    double m_dLocalDistance = 0.0;
    double m_dLocalAzimuth = 0.0;
    double m_dRotation = 0.0; // global azimuth - local azimuth
    double m_dGlobalDistance = 0.0;
    double m_dGlobalAzimuth = 0.0;
    double m_dGlobalRotation = 0.0; // always 0
    double m_dScaleNorthing = 1.0, m_dScaleEasting = 1.0, m_dScaleHeight = 1.0;

private:
    void ClearDefinition();

    double m_dInvScaleNorthing = 1.0, m_dInvScaleEasting = 1.0, m_dInvScaleHeight = 1.0;
    double m_dSinRotation = 0.0, m_dCosRotation = 1.0;
    double m_dMeanScale = 1.0;
    std::unique_ptr<CProjection> m_pInner;
};
