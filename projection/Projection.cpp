// The projection base: the generic numerical convergence, point scale and
// line values that classes without closed formulas use, and the report.
//
// Notation: P1, P2 grid points; G1, G2 their geographic images; d the grid
// distance and t the grid bearing from P1 to P2; s the ellipsoidal distance
// and alpha12, alpha21 the azimuths of the geodesic at either end.
#include "projection/Projection.h"

#include <cmath>
#include <numbers>
#include <ostream>

#include "platform/imports/UnitLibrary.h"
#include "projection/AuxLatitudes.h"
#include "projection/Coord.h"
#include "projection/DatumEllipsoid.h"
#include "projection/GeodeticKernels.h"
#include "projection/ProjectionAngles.h"

namespace {

using projection_angles::kPi;
// 6 m north on a sphere of radius 6371007 m: the step of the numerical convergence.
constexpr double kConvergenceStep = 9.417663487106513e-07;
// 100 m on the same sphere: half the span of the numerical point scale.
constexpr double kScaleStep = 1.5696105811844187e-05;
constexpr double kGeodesicTolerance = 1.5696105811844187e-14;

// The convergence from a grid point and the image of a short step north.
double ConvergenceFromStep(const CGridCoord& from, const CGridCoord& stepped)
{
    const double dE = stepped.m_dEasting - from.m_dEasting;
    const double dN = stepped.m_dNorthing - from.m_dNorthing;
    const double eps = MetersToUnits(0.0001);
    if (std::fabs(dE) < eps)
        return std::atan2(0.0, dN);
    if (std::fabs(dN) < eps)
        return -std::atan2(dE, 0.0);
    return -std::atan2(dE, dN);
}

double GeodesicDistance(const CDatumEllipsoid& ellipsoid, const CGeographicCoord& g1, const CGeographicCoord& g2,
                        double* alpha12 = nullptr, double* alpha21 = nullptr)
{
    double s = 0.0, a12 = 0.0, a21 = 0.0;
    GeodesicInverse(ellipsoid, g1.m_dLatitude, g1.m_dLongitude, g2.m_dLatitude, g2.m_dLongitude,
                    kGeodesicTolerance, s, a12, a21);
    if (alpha12)
        *alpha12 = a12;
    if (alpha21)
        *alpha21 = a21;
    return s;
}

// The scale along a chord of 2 * half through the midpoint of P1 and P2 in
// the given grid bearing; 1.0 when the chord has no length on the ellipsoid.
double ChordScale(const CDatumEllipsoid& ellipsoid, const CGridCoord& mid, double bearing, double half)
{
    CGridCoord a(mid), b(mid);
    a.m_dEasting -= half * std::sin(bearing);
    a.m_dNorthing -= half * std::cos(bearing);
    b.m_dEasting += half * std::sin(bearing);
    b.m_dNorthing += half * std::cos(bearing);
    const double s = GeodesicDistance(ellipsoid, CGeographicCoord(a), CGeographicCoord(b));
    return s == 0.0 ? 1.0 : 2 * half / s;
}

} // namespace

CProjection::CProjection(CDatumEllipsoid* ellipsoid) : m_pEllipsoid(ellipsoid) {}

CProjection::~CProjection()
{
    m_pCorrectionGrid.reset();
    m_pEllipsoid = nullptr;
}

void CProjection::PrepareConvergence(const CGeographicCoord&) {}

void CProjection::Initialize() {}

int CProjection::GetZone() const
{
    return -999;
}

int CProjection::IsConformal() const
{
    return 0;
}

int CProjection::IsLocalGrid() const
{
    return 0;
}

bool CProjection::HasCorrectionGrid() const
{
    return m_pCorrectionGrid && m_pCorrectionGrid->GetStatus() >= 0;
}

void CProjection::ApplyCorrectionGrid(CGridCoord& grid, BOOL forward) const
{
    if (!HasCorrectionGrid())
        return;
    if (forward)
        m_pCorrectionGrid->Forward(grid.m_dEasting, grid.m_dNorthing);
    else
        m_pCorrectionGrid->Inverse(grid.m_dEasting, grid.m_dNorthing);
}

CGridCoord& CProjection::GridToLocal(CGridCoord& grid) const
{
    return grid;
}

CGridCoord& CProjection::LocalToGrid(CGridCoord& grid) const
{
    return grid;
}

double CProjection::GetConvergence(const CGeographicCoord& geographic) const
{
    CGridCoord p1(geographic.GetDatum()), p2(geographic.GetDatum());
    GeographicToGrid(geographic, p1);
    CGeographicCoord stepped(geographic);
    stepped.m_dLatitude += kConvergenceStep;
    GeographicToGrid(stepped, p2);
    return ConvergenceFromStep(p1, p2);
}

double CProjection::NumericConvergenceAt(const CGridCoord& grid, CGeographicCoord& geographic) const
{
    geographic = CGeographicCoord(grid);
    CGeographicCoord stepped(geographic);
    stepped.m_dLatitude += kConvergenceStep;
    // Both ends of the 6 m step come from the forward conversion: the
    // inverse stops within 1e-11 rad, and that difference from the grid
    // point itself would tilt the step by up to 1e-6 rad.
    CGridCoord from(grid.GetDatum()), p(grid.GetDatum());
    GeographicToGrid(geographic, from);
    GeographicToGrid(stepped, p);
    return ConvergenceFromStep(from, p);
}

int CProjection::ComputeLineValues(int mask, const CGridCoord& p1, const CGridCoord& p2, double* lineScale,
                                   double* crossScale, double* convergence1, double* arcToChord1,
                                   double* convergence2, double* arcToChord2) const
{
    if (mask == 0)
        return 0;
    const double dE = p2.m_dEasting - p1.m_dEasting;
    const double dN = p2.m_dNorthing - p1.m_dNorthing;
    if (dE == 0.0 && dN == 0.0)
        return 0;
    const double half = MetersToUnits(100.0);
    const double d = std::sqrt(dE * dE + dN * dN);
    const double t = std::atan2(dE, dN);
    const bool shortLine = (mask & kLineScale) && 2 * half - MetersToUnits(2.0) > d;

    int done = 0;
    CGeographicCoord g1(p1.GetDatum()), g2(p2.GetDatum());
    bool haveG1 = false, haveG2 = false;
    if (mask & (kConvergenceP1 | kArcToChordP1)) {
        *convergence1 = NumericConvergenceAt(p1, g1);
        haveG1 = true;
        done |= kConvergenceP1 | kArcToChordP1;
    }
    if (mask & kConvergenceAndArcP2) {
        *convergence2 = NumericConvergenceAt(p2, g2);
        haveG2 = true;
        done |= 192;
    }
    if (((mask & kLineScale) && !shortLine) || (mask & (kArcToChordP1 | kConvergenceAndArcP2))) {
        if (!haveG1)
            g1 = CGeographicCoord(p1);
        if (!haveG2)
            g2 = CGeographicCoord(p2);
        double alpha12 = 0.0, alpha21 = 0.0;
        const double s = GeodesicDistance(*m_pEllipsoid, g1, g2, &alpha12, &alpha21);
        *lineScale = s == 0.0 ? 1.0 : d / s;
        done |= kLineScale;
        if (mask & kArcToChordP1)
            *arcToChord1 = NormalizeAnglePi(t - alpha12 + *convergence1);
        if (mask & kConvergenceAndArcP2)
            *arcToChord2 = NormalizeAnglePi(t - alpha21 - kPi + *convergence2);
    }
    if (shortLine || (mask & kCrossScale)) {
        CGridCoord mid(p1);
        mid.m_dEasting += dE / 2;
        mid.m_dNorthing += dN / 2;
        if (shortLine) {
            *lineScale = ChordScale(*m_pEllipsoid, mid, t, half);
            done |= kLineScale;
        }
        if (mask & kCrossScale) {
            *crossScale = ChordScale(*m_pEllipsoid, mid, t + kPi / 2, half);
            done |= kCrossScale;
        }
    }
    return done;
}

double CProjection::GetLineScaleFactor(const CGridCoord& p1, const CGridCoord& p2) const
{
    double lineScale = 1.0, unused[5];
    if (!(ComputeLineValues(kLineScale, p1, p2, &lineScale, &unused[0], &unused[1], &unused[2], &unused[3],
                            &unused[4]) &
          kLineScale))
        return 1.0;
    return lineScale;
}

double CProjection::GetPointScaleFactor(const CGeographicCoord& geographic) const
{
    CGeographicCoord south(geographic), north(geographic);
    south.m_dLatitude -= kScaleStep;
    north.m_dLatitude += kScaleStep;
    CGridCoord p1(geographic.GetDatum()), p2(geographic.GetDatum());
    GeographicToGrid(south, p1);
    GeographicToGrid(north, p2);
    return CProjection::GetLineScaleFactor(p1, p2);
}

void CProjection::Dump(std::ostream& os) const
{
    char text[24];
    const LPCSTR name = GetName();
    const LPCSTR ellipsoid = m_pEllipsoid ? m_pEllipsoid->GetName() : nullptr;
    os << "Projection:           " << (name ? name : "") << "\n";
    os << "Ellipsoid:            " << (ellipsoid ? ellipsoid : "") << "\n";
    os << "Latitude of origin:   " << FormatDms(1, m_dLatitudeOfOrigin, text, sizeof text) << "\n";
    os << "Longitude of origin:  " << FormatDms(2, m_dLongitudeOfOrigin, text, sizeof text) << "\n";
    os << "False Easting:        " << m_dFalseEasting << "\n";
    os << "False Northing:       " << m_dFalseNorthing << "\n";
    os << "Scale factor:         " << m_dScaleFactor << "\n";
}

std::ostream& operator<<(std::ostream& os, const CProjection& projection)
{
    projection.Dump(os);
    return os;
}
