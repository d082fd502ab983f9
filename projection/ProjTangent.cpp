// Tangent plane and New Zealand Map Grid.
#include "projection/ProjTangent.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <ostream>

#include "projection/AuxLatitudes.h"
#include "projection/Coord.h"
#include "projection/DatumEllipsoid.h"

ProjTangent::ProjTangent(CDatumEllipsoid* ellipsoid) : CProjection(ellipsoid)
{
}

void ProjTangent::Initialize()
{
    m_dSinTheta = std::sin(m_dOrientation);
    m_dCosTheta = std::cos(m_dOrientation);
    const double sp = std::sin(m_dLatitudeOfOrigin), cp = std::cos(m_dLatitudeOfOrigin);
    const double sl = std::sin(m_dLongitudeOfOrigin), cl = std::cos(m_dLongitudeOfOrigin);
    const double n0 = m_pEllipsoid->PrimeVerticalRadius(sp);
    m_dX0 = (n0 + m_dHeight) * cp * cl;
    m_dY0 = (n0 + m_dHeight) * cp * sl;
    m_dZ0 = ((1 - m_pEllipsoid->m_dE2) * n0 + m_dHeight) * sp;
    // Columns for dX, dY, dZ; rows east, north, up.
    const double rotation[9] = {-sl, -sp * cl, cp * cl, cl, -sp * sl, cp * sl, 0.0, cp, sp};
    std::copy(std::begin(rotation), std::end(rotation), m_dRotation);
}

LPCSTR ProjTangent::GetName() const
{
    return "Tangent Plane";
}

CGridCoord& ProjTangent::GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const
{
    const double k0 = m_dScaleFactor;
    CGeographicCoord scaled(geographic);
    scaled.m_dHeight *= k0;
    // The value's own ellipsoid converts it; one without uses the plane's.
    const CDatumEllipsoid* datum = scaled.GetDatum() ? scaled.GetDatum() : m_pEllipsoid;
    CCartesianCoord cartesian;
    datum->GeographicToCartesian(scaled, cartesian);
    const double dx = cartesian.m_dX - m_dX0, dy = cartesian.m_dY - m_dY0, dz = cartesian.m_dZ - m_dZ0;
    const double* r = m_dRotation;
    const double e = r[0] * dx + r[3] * dy + r[6] * dz - m_dFalseEasting;
    const double n = r[1] * dx + r[4] * dy + r[7] * dz - m_dFalseNorthing;
    const double u = r[2] * dx + r[5] * dy + r[8] * dz;
    grid.m_dEasting = (m_dCosTheta * e - m_dSinTheta * n) / k0;
    grid.m_dNorthing = (m_dCosTheta * n + m_dSinTheta * e) / k0;
    grid.m_dHeight = u / k0;
    grid.SetProjection(const_cast<ProjTangent*>(this));
    return grid;
}

CGeographicCoord& ProjTangent::GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const
{
    const double k0 = m_dScaleFactor;
    const double ep = k0 * grid.m_dEasting, np = k0 * grid.m_dNorthing, u = k0 * grid.m_dHeight;
    const double e = m_dCosTheta * ep + m_dSinTheta * np + m_dFalseEasting;
    const double n = m_dCosTheta * np - m_dSinTheta * ep + m_dFalseNorthing;
    const double* r = m_dRotation;
    CCartesianCoord cartesian(m_pEllipsoid);
    cartesian.m_dX = m_dX0 + r[0] * e + r[1] * n + r[2] * u;
    cartesian.m_dY = m_dY0 + r[3] * e + r[4] * n + r[5] * u;
    cartesian.m_dZ = m_dZ0 + r[6] * e + r[7] * n + r[8] * u;
    CGeographicCoord result(m_pEllipsoid);
    m_pEllipsoid->CartesianToGeographic(cartesian, result);
    geographic.SetName(nullptr);
    geographic.SetDatum(m_pEllipsoid);
    geographic.m_dLatitude = result.m_dLatitude;
    geographic.m_dLongitude = result.m_dLongitude;
    geographic.m_dHeight = result.m_dHeight / k0;
    return geographic;
}

double ProjTangent::GetConvergence(const CGeographicCoord&) const
{
    return m_dOrientation;
}

int ProjTangent::ComputeLineValues(int, const CGridCoord&, const CGridCoord&, double* lineScale,
                                   double* crossScale, double* convergence1, double* arcToChord1,
                                   double* convergence2, double* arcToChord2) const
{
    *lineScale = m_dScaleFactor;
    *crossScale = m_dScaleFactor;
    *convergence1 = m_dOrientation;
    *arcToChord1 = 0.0;
    *convergence2 = m_dOrientation;
    *arcToChord2 = 0.0;
    return kLineScale | kCrossScale | kConvergenceP1 | kArcToChordP1 | kConvergenceAndArcP2 | 64;
}

double ProjTangent::GetLineScaleFactor(const CGridCoord&, const CGridCoord&) const
{
    return m_dScaleFactor;
}

double ProjTangent::GetPointScaleFactor(const CGeographicCoord&) const
{
    return m_dScaleFactor;
}

void ProjTangent::Dump(std::ostream& os) const
{
    char text[24];
    CProjection::Dump(os);
    os << "MeanSeaLevel height:  " << m_dHeight << "\n";
    os << "Grid orientation:     " << FormatDms(4, m_dOrientation, text, sizeof text) << "\n";
}

namespace {

using Complex = std::complex<double>;

// The published coefficient tables of the New Zealand Map Grid.
constexpr double kA[10] = {0.6399175073, -0.1358797613, 0.063294409, -0.02526853, 0.0117879,
                           -0.0055161,   0.0026906,     -0.001333,   0.00067,     -0.00034};
const Complex kB[6] = {{0.7557853228, 0.0},        {0.249204646, 0.003371507}, {-0.001541739, 0.041058560},
                       {-0.10162907, 0.01727609},  {-0.26623489, -0.36249218}, {-0.6870983, -1.1651967}};
const Complex kC[6] = {{1.3231270439, 0.0},       {-0.577245789, -0.007809598}, {0.508307513, -0.112208952},
                       {-0.15094762, 0.18200602}, {1.01418179, 1.64497696},     {1.9660549, 2.5127645}};
constexpr double kD[9] = {1.5627014243, 0.5185406398, -0.03333098, -0.1052906, -0.0368594,
                          0.007317,     0.01220,      0.00394,     -0.0013};

// The latitude difference in units of 1e5 arc-seconds per radian.
constexpr double kSeriesUnit = 180.0 / std::numbers::pi * 0.036;

// sum c[n] x^(n+1) for n = 0..count-1, by Horner's rule from the highest.
template <typename T, typename C, size_t N>
T PowerSeries(const C (&c)[N], T x)
{
    T sum = c[N - 1];
    for (size_t n = N - 1; n-- > 0;)
        sum = sum * x + c[n];
    return sum * x;
}

} // namespace

ProjNZMG::ProjNZMG(CDatumEllipsoid* ellipsoid) : CProjection(ellipsoid)
{
}

LPCSTR ProjNZMG::GetName() const
{
    return "New Zealand Map Grid";
}

int ProjNZMG::IsConformal() const
{
    return 1;
}

void ProjNZMG::Forward(double latitude, double longitude, double& northing, double& easting) const
{
    const double dpsi = PowerSeries(kA, (latitude - m_dLatitudeOfOrigin) * kSeriesUnit);
    const Complex zeta = PowerSeries(kB, Complex(dpsi, longitude - m_dLongitudeOfOrigin));
    const double a = m_pEllipsoid->m_dSemiMajorAxis;
    northing = m_dFalseNorthing + a * zeta.real();
    easting = m_dFalseEasting + a * zeta.imag();
}

CGridCoord& ProjNZMG::GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const
{
    Forward(geographic.m_dLatitude, geographic.m_dLongitude, grid.m_dNorthing, grid.m_dEasting);
    grid.m_dHeight = geographic.m_dHeight;
    grid.SetProjection(const_cast<ProjNZMG*>(this));
    ApplyCorrectionGrid(grid, TRUE);
    return grid;
}

CGeographicCoord& ProjNZMG::GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const
{
    CGridCoord corrected(grid);
    ApplyCorrectionGrid(corrected, FALSE);
    const double a = m_pEllipsoid->m_dSemiMajorAxis;
    const Complex z((corrected.m_dNorthing - m_dFalseNorthing) / a, (corrected.m_dEasting - m_dFalseEasting) / a);
    Complex theta = PowerSeries(kC, z);
    for (int step = 0; step < 2; ++step) {
        // z + sum (n-1) B_n theta^n over sum n B_n theta^(n-1), from n = 6 down.
        Complex numerator = 5.0 * kB[5], denominator = 6.0 * kB[5];
        for (int n = 5; n >= 1; --n) {
            numerator = numerator * theta + static_cast<double>(n - 1) * kB[n - 1];
            denominator = denominator * theta + static_cast<double>(n) * kB[n - 1];
        }
        theta = (z + numerator * theta) / denominator;
    }
    const double dpsi = theta.real();
    double sum = kD[8];
    for (int n = 7; n >= 0; --n)
        sum = sum * dpsi + kD[n];
    geographic.m_dLatitude = m_dLatitudeOfOrigin + (dpsi / 0.036) * sum * std::numbers::pi / 180.0;
    geographic.SetLongitude(m_dLongitudeOfOrigin + theta.imag());
    geographic.m_dHeight = grid.m_dHeight;
    return geographic;
}
