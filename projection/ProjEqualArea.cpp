// Albers equal-area conic and Lambert azimuthal equal-area.
#include "projection/ProjEqualArea.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>

#include "projection/AuxLatitudes.h"
#include "projection/Coord.h"
#include "projection/DatumEllipsoid.h"
#include "projection/ProjectionAngles.h"

namespace {

// Converts between latitude/longitude and grid coordinates on two projections that keep areas
// true, working through q, the ellipsoid's area function of latitude. Initialize must run after
// the parallels or the origin are set and before a conversion, because the conversions read only
// the constants it derives. Going forward, the plane position is computed first, then the false
// origin is added and the correction grid applied. The inverse takes these off in the opposite
// order, on a copy of the caller's grid, and recovers the latitude from q divided by its polar
// value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The divisor that turns q into the sine of the authalic latitude: q / qp runs from -1 to 1
// between the poles. On a sphere q is 2 sin(phi), so this is 2.
double PolarQ(double e)
{
    return AuthalicQ(std::numbers::pi / 2, e);
}

// m = cos(phi)/W(phi), the parallel's radius over a.
double ParallelRadiusOverA(const CDatumEllipsoid& ellipsoid, double phi)
{
    return std::cos(phi) / ellipsoid.W(std::sin(phi));
}

} // namespace

ProjAlbers::ProjAlbers(CDatumEllipsoid* ellipsoid) : CProjection(ellipsoid), m_dE(std::sqrt(ellipsoid->m_dE2))
{
}

bool ProjAlbers::HasCone() const
{
    // A smaller n would be a divisor close to 0 in a / n. Parallels at 30 and -30 deg have equal
    // m, so n comes out as 0 and this is false.
    return std::fabs(m_dN) >= 1e-8;
}

void ProjAlbers::Initialize()
{
    m_dQp = PolarQ(m_dE);
    const double q1 = AuthalicQ(m_dPhi1, m_dE);
    const double m1 = ParallelRadiusOverA(*m_pEllipsoid, m_dPhi1);
    if (std::fabs(m_dPhi1 - m_dPhi2) < 1e-8) {
        m_dN = std::sin(m_dPhi1);
    } else {
        const double q2 = AuthalicQ(m_dPhi2, m_dE);
        const double m2 = ParallelRadiusOverA(*m_pEllipsoid, m_dPhi2);
        // On a sphere this reduces to (sin phi1 + sin phi2) / 2: parallels at 30 and 60 deg give
        // (0.5 + 0.866) / 2 = 0.683. Nearly equal parallels never get here, as both differences
        // would vanish.
        m_dN = (m1 * m1 - m2 * m2) / (q2 - q1);
    }
    // Chosen so that C - n q1 = m1 squared. The radius at the first parallel is then a m1 / n, and
    // an arc of n dl on it has the parallel's true length a m1 dl.
    m_dC = m1 * m1 + m_dN * q1;
    if (HasCone()) {
        // Takes the sign of n, so a southern cone has negative radii throughout; the forward
        // formulas hold for both signs unchanged.
        m_dAOverN = m_pEllipsoid->m_dSemiMajorAxis / m_dN;
        m_dRho0 = m_dAOverN * std::sqrt(m_dC - m_dN * AuthalicQ(m_dLatitudeOfOrigin, m_dE));
    }
}

LPCSTR ProjAlbers::GetName() const
{
    return "Albers Equal Area";
}

CGridCoord& ProjAlbers::GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const
{
    grid.m_dHeight = geographic.m_dHeight;
    grid.SetProjection(const_cast<ProjAlbers*>(this));
    if (!HasCone()) {
        grid.m_dEasting = kNaN;
        grid.m_dNorthing = kNaN;
        return grid;
    }
    const double rho = m_dAOverN * std::sqrt(m_dC - m_dN * AuthalicQ(geographic.m_dLatitude, m_dE));
    // The difference is reduced before the multiplication because a full turn of longitude is not
    // a full turn of the cone angle unless n is +-1: -350 and 10 deg would otherwise land in
    // different places.
    const double theta = m_dN * projection_angles::ReduceOnce(geographic.m_dLongitude - m_dLongitudeOfOrigin);
    grid.m_dEasting = rho * std::sin(theta) + m_dFalseEasting;
    grid.m_dNorthing = m_dFalseNorthing + m_dRho0 - rho * std::cos(theta);
    ApplyCorrectionGrid(grid, TRUE);
    return grid;
}

CGeographicCoord& ProjAlbers::GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const
{
    geographic.m_dHeight = grid.m_dHeight;
    if (!HasCone()) {
        geographic.m_dLatitude = kNaN;
        geographic.m_dLongitude = kNaN;
        return geographic;
    }
    CGridCoord corrected(grid);
    ApplyCorrectionGrid(corrected, FALSE);
    double de = corrected.m_dEasting - m_dFalseEasting;
    double dn = m_dRho0 - (corrected.m_dNorthing - m_dFalseNorthing);
    const double t = std::sqrt(de * de + dn * dn) / m_dAOverN;
    if (std::fabs(t) <= 0.0001) {
        geographic.m_dLatitude = m_dLatitudeOfOrigin;
        geographic.SetLongitude(m_dLongitudeOfOrigin);
        return geographic;
    }
    // With n negative the radius was negative going forward, which reversed both components.
    // Turning them back lets atan2 find theta in the right quadrant.
    if (m_dN < 0) {
        de = -de;
        dn = -dn;
    }
    geographic.SetLongitude(std::atan2(de, dn) / m_dN + m_dLongitudeOfOrigin);
    // Inverts the radius formula: q = (C - t^2) / n. On the first parallel t^2 is m1^2, which
    // leaves q1.
    geographic.m_dLatitude = InverseAuthalicLatitude(std::asin((m_dC - t * t) / m_dN / m_dQp), m_dE, 0);
    return geographic;
}

void ProjAlbers::Dump(std::ostream& os) const
{
    char text[24];
    CProjection::Dump(os);
    os << "Standard parallel 1:  " << FormatDms(1, m_dPhi1, text, sizeof text) << "\n";
    os << "Standard parallel 2:  " << FormatDms(1, m_dPhi2, text, sizeof text) << "\n";
}

ProjLambert::ProjLambert(CDatumEllipsoid* ellipsoid) : CProjection(ellipsoid), m_dE(std::sqrt(ellipsoid->m_dE2))
{
}

// Call this before Initialize, which branches on the aspect. 89.9999 deg is 1.7e-6 rad short of
// the pole and becomes polar; 89.99 deg is 1.7e-4 rad short and stays oblique.
void ProjLambert::SetLatitudeOfOrigin(double latitude)
{
    if (std::fabs(latitude) >= projection_angles::kPoleLimit) {
        m_nAspect = latitude > 0 ? 1 : 2;
        m_dLatitudeOfOrigin = latitude > 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
    } else {
        m_nAspect = 0;
        m_dLatitudeOfOrigin = latitude;
    }
}

void ProjLambert::Initialize()
{
    m_dQp = PolarQ(m_dE);
    if (m_nAspect != 0) {
        // The inverse divides by D in every aspect, so the polar ones need a neutral 1. The
        // oblique constants are left unset here, and the polar branches do not read them.
        m_dD = 1.0;
        return;
    }
    const double a = m_pEllipsoid->m_dSemiMajorAxis;
    // The radius of the sphere with the ellipsoid's surface area; on a sphere qp is 2 and this is
    // a.
    m_dRq = a * std::sqrt(m_dQp / 2);
    m_dHalfOverRq = 1 / (2 * m_dRq);
    const double beta0 = std::asin(AuthalicQ(m_dLatitudeOfOrigin, m_dE) / m_dQp);
    m_dSinBeta0 = std::sin(beta0);
    m_dCosBeta0 = std::cos(beta0);
    // Evens out the scale at the origin between east and north. Eastings are multiplied by D and
    // northings divided by it, so areas are unaffected.
    m_dD = a * ParallelRadiusOverA(*m_pEllipsoid, m_dLatitudeOfOrigin) / (m_dRq * m_dCosBeta0);
}

LPCSTR ProjLambert::GetName() const
{
    return "Lambert Azimuthal Equal Area";
}

CGridCoord& ProjLambert::GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const
{
    const double dl = projection_angles::ReduceOnce(geographic.m_dLongitude - m_dLongitudeOfOrigin);
    const double q = AuthalicQ(geographic.m_dLatitude, m_dE);
    const double a = m_pEllipsoid->m_dSemiMajorAxis;
    if (m_nAspect == 0) {
        // sin and cos of the authalic latitude straight from q (held at the
        // poles, where rounding may carry q / qp past 1).
        const double sb = std::clamp(q / m_dQp, -1.0, 1.0), cb = std::sqrt((1.0 - sb) * (1.0 + sb));
        // At the origin the sum is 2 and b equals Rq. It falls to 0 at the point opposite the
        // origin, where b has no finite value.
        const double b = m_dRq * std::sqrt(2 / (1 + m_dSinBeta0 * sb + m_dCosBeta0 * cb * std::cos(dl)));
        grid.m_dEasting = m_dFalseEasting + b * m_dD * cb * std::sin(dl);
        grid.m_dNorthing = m_dFalseNorthing + (b / m_dD) * (m_dCosBeta0 * sb - m_dSinBeta0 * cb * std::cos(dl));
    } else {
        const bool north = m_nAspect == 1;
        // The distance from the aspect's own pole, where the root is 0. q is negative in the
        // south, hence the plus sign there.
        const double rho = a * std::sqrt(north ? m_dQp - q : m_dQp + q);
        grid.m_dEasting = m_dFalseEasting + rho * std::sin(dl);
        // The meridian of origin runs down the grid from the north pole but up from the south
        // pole; the inverse mirrors this in the signs it gives atan2.
        grid.m_dNorthing = north ? m_dFalseNorthing - rho * std::cos(dl) : m_dFalseNorthing + rho * std::cos(dl);
    }
    grid.m_dHeight = geographic.m_dHeight;
    grid.SetProjection(const_cast<ProjLambert*>(this));
    ApplyCorrectionGrid(grid, TRUE);
    return grid;
}

CGeographicCoord& ProjLambert::GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const
{
    CGridCoord corrected(grid);
    ApplyCorrectionGrid(corrected, FALSE);
    const double x = (corrected.m_dEasting - m_dFalseEasting) / m_dD;
    const double y = (corrected.m_dNorthing - m_dFalseNorthing) * m_dD;
    const double rho = std::sqrt(x * x + y * y);
    geographic.m_dHeight = grid.m_dHeight;
    // At the origin there is no direction to take a longitude from, and the oblique formula below
    // divides by rho.
    if (std::fabs(rho) <= 0.0001) {
        geographic.m_dLatitude = m_dLatitudeOfOrigin;
        geographic.SetLongitude(m_dLongitudeOfOrigin);
        return geographic;
    }
    double dl;
    if (m_nAspect == 0) {
        // rho is a chord of the authalic sphere and c the angle it spans: rho = 1.4142 Rq gives 2
        // asin(0.7071) = 90 deg.
        const double c = 2 * std::asin(rho * m_dHalfOverRq);
        const double beta = std::asin(std::cos(c) * m_dSinBeta0 + y * std::sin(c) * m_dCosBeta0 / rho);
        geographic.m_dLatitude = InverseAuthalicLatitude(beta, m_dE, 0);
        dl = std::atan2(x * std::sin(c), rho * m_dCosBeta0 * std::cos(c) - y * m_dSinBeta0 * std::sin(c));
    } else {
        const double ra = rho / m_pEllipsoid->m_dSemiMajorAxis;
        const double beta = std::asin((m_dQp - ra * ra) / m_dQp);
        const bool north = m_nAspect == 1;
        // For the south aspect ra^2 is qp + q, so the asin above yields the latitude with its sign
        // reversed.
        geographic.m_dLatitude = InverseAuthalicLatitude(north ? beta : -beta, m_dE, 0);
        dl = north ? std::atan2(x, -y) : std::atan2(x, y);
    }
    geographic.SetLongitude(m_dLongitudeOfOrigin + dl);
    return geographic;
}
