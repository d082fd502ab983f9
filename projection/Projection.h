// The map projection interface of the older geodesy classes. A projection
// holds the parameters every method shares (origin, false origin, scale
// factor), works on a datum ellipsoid it does not own, converts geographic
// values into grid values and back, and answers for grid convergence, scale
// factors and the corrections of a grid line. Convergence, point scale and
// line values have generic numerical forms here; classes with closed
// formulas replace them.
//
// Angles are radians. Grid coordinates, the false origin and the ellipsoid's
// axes share the current survey unit; the metre thresholds of the numerical
// forms go through the unit library's MetersToUnits.
//
// No operation reports an error: points outside a method's domain give what
// the formulas give (NaN or infinity at singular points).
#pragma once

#include <iosfwd>
#include <memory>

#include "platform/win32/Types.h"

class CDatumEllipsoid;
class CGeographicCoord;
class CGridCoord;

// The easting/northing correction a projection may carry (the projection
// correction grid files implement it). The projection owns one and applies it
// after the forward conversion and before the inverse one.
class CProjectionCorrectionGrid {
public:
    virtual ~CProjectionCorrectionGrid() = default;
    // Negative when the grid is unusable; the projection then ignores it.
    virtual int GetStatus() const = 0;
    // Easting and northing in the grid unit, in place; false (and unchanged
    // values) outside the grid. Not const: a grid may read its file.
    virtual bool Forward(double& easting, double& northing) = 0;
    virtual bool Inverse(double& easting, double& northing) = 0;
};

// Bits of ComputeLineValues' mask and result.
inline constexpr int kLineScale = 1;
inline constexpr int kCrossScale = 2;
inline constexpr int kConvergenceP1 = 16;
inline constexpr int kArcToChordP1 = 32;
inline constexpr int kConvergenceAndArcP2 = 128;

class CProjection {
public:
    explicit CProjection(CDatumEllipsoid* ellipsoid);
    virtual ~CProjection();
    CProjection(const CProjection&) = delete;
    CProjection& operator=(const CProjection&) = delete;

    // Called before a convergence is asked for; no class needs it.
    virtual void PrepareConvergence(const CGeographicCoord& geographic);
    // Derives the working constants from the parameters. Some classes change
    // parameters here (orientated variants negate the false origin), so it
    // runs exactly once, after every parameter is set.
    virtual void Initialize();
    virtual LPCSTR GetName() const = 0;
    // The UTM zone of the central meridian, -999 for none.
    virtual int GetZone() const;
    virtual int IsConformal() const;
    virtual int IsLocalGrid() const;
    // The attached correction grid forwards (flag set) or backwards, on the
    // value's easting and northing; nothing without a usable grid.
    virtual void ApplyCorrectionGrid(CGridCoord& grid, BOOL forward) const;
    // Easting and northing from latitude and longitude, the height copied,
    // the grid value's projection set to this one; then the correction grid.
    virtual CGridCoord& GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const = 0;
    // The inverse correction on a copy first; the longitude comes back in
    // the longitude window, the height copied.
    virtual CGeographicCoord& GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const = 0;
    // Between this projection's grid and a local grid laid over it; the
    // value itself for every class but the local grid.
    virtual CGridCoord& GridToLocal(CGridCoord& grid) const;
    virtual CGridCoord& LocalToGrid(CGridCoord& grid) const;
    // Positive when a step north moves the grid position towards smaller
    // eastings (east of a transverse Mercator's central meridian in the north).
    virtual double GetConvergence(const CGeographicCoord& geographic) const;
    // Computes what the mask asks for (kLineScale ...) into the outputs, all
    // of which must be valid; returns the mask of what it wrote (0 and
    // nothing written for mask 0 or two equal points).
    virtual int ComputeLineValues(int mask, const CGridCoord& p1, const CGridCoord& p2, double* lineScale,
                                  double* crossScale, double* convergence1, double* arcToChord1,
                                  double* convergence2, double* arcToChord2) const;
    // 1.0 when it cannot be computed.
    virtual double GetLineScaleFactor(const CGridCoord& p1, const CGridCoord& p2) const;
    virtual double GetPointScaleFactor(const CGeographicCoord& geographic) const;
    // The report: labels padded to 22 characters, numbers in the stream's
    // own format.
    virtual void Dump(std::ostream& os) const;

    // A ready projection from a definition: type codes 1 to 23, wrapped in a
    // local grid for local-grid codes 1001 and 1002; null for codes without
    // a class. Reads parameters[0..6] and, for a local grid, twelve
    // localGridParameters. The caller owns the result.
    static std::unique_ptr<CProjection> Create(int type, int localGridCode, int correctionCodeA,
                                               int correctionCodeB, const double* parameters,
                                               const double* localGridParameters, CDatumEllipsoid* ellipsoid);

    CDatumEllipsoid* GetEllipsoid() const { return m_pEllipsoid; }

    double m_dLatitudeOfOrigin = 0.0;
    double m_dLongitudeOfOrigin = 0.0;
    double m_dFalseEasting = 0.0;
    double m_dFalseNorthing = 0.0;
    double m_dScaleFactor = 1.0;
    std::unique_ptr<CProjectionCorrectionGrid> m_pCorrectionGrid;

protected:
    // Whether a correction grid is attached and usable.
    bool HasCorrectionGrid() const;
    // The convergence at a grid point and its geographic image (numerical:
    // the image and a short step north from it, both projected).
    double NumericConvergenceAt(const CGridCoord& grid, CGeographicCoord& geographic) const;

    CDatumEllipsoid* m_pEllipsoid;
};

std::ostream& operator<<(std::ostream& os, const CProjection& projection);

struct sGeodeticSetup;

// CProjection::Create with the projection part of a geodetic set-up record.
std::unique_ptr<CProjection> CreateProjectionFromRecord(const sGeodeticSetup& record, CDatumEllipsoid* ellipsoid);

// CProjection::Create with both correction-grid codes 0.
std::unique_ptr<CProjection> CreateProjection(int type, int localGridCode, const double* parameters,
                                              const double* localGridParameters, CDatumEllipsoid* ellipsoid);
