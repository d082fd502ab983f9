// Oblique and polar stereographic, and the RD grid.
#include "projection/ProjStereo.h"

#include <cmath>
#include <mutex>
#include <numbers>
#include <ostream>

#include "infrastructure/HLog.h"
#include "projection/AuxLatitudes.h"
#include "projection/Coord.h"
#include "projection/DatumEllipsoid.h"
#include "projection/ProjectionAngles.h"

namespace {

using projection_angles::kHalfPi;
// Within 2e-5 rad of a pole the isometric latitudes are not taken.
constexpr double kNearPole = kHalfPi - 2e-5;

// The isometric latitude grows without bound towards a pole, so close to one the angle itself is
// returned. EllipsoidQ does the same, so an origin on the north pole gives m_dC = pi/2 - 1 * pi/2
// = 0 instead of a difference of huge numbers.
double SphereQ(double chi)
{
    return std::fabs(chi) < kNearPole ? IsometricLatitudeSphere(chi) : chi;
}

double EllipsoidQ(double phi, double e)
{
    return std::fabs(phi) < kNearPole ? IsometricLatitude(phi, e) : phi;
}

} // namespace

ConformalSphere::ConformalSphere(CDatumEllipsoid* ellipsoid, double phi0)
    : m_pEllipsoid(ellipsoid), m_dE(std::sqrt(ellipsoid->m_dE2))
{
    const double s = std::sin(phi0), c = std::cos(phi0);
    m_dR = std::sqrt(ellipsoid->MeridianRadius(s) * ellipsoid->PrimeVerticalRadius(s));
    m_dN = std::sqrt(1 + ellipsoid->m_dEp2 * c * c * c * c);
    // With this chi0 and the R above, the scale along the parallel of phi0 is 1. m_dC then shifts
    // the isometric latitude so that ToSphere takes phi0 to chi0.
    const double chi0 = std::asin(s / m_dN);
    m_dC = SphereQ(chi0) - m_dN * EllipsoidQ(phi0, m_dE);
}

// The map is conformal because isometric latitude and longitude are both stretched by the same n;
// m_dC only shifts the latitude.
void ConformalSphere::ToSphere(double phi, double deltaLongitude, double& chi, double& lambda) const
{
    chi = std::fabs(phi) < kNearPole ? InverseIsometricLatitudeSphere(m_dN * IsometricLatitude(phi, m_dE) + m_dC)
                                     : phi;
    lambda = m_dN * deltaLongitude;
}

void ConformalSphere::FromSphere(double chi, double lambda, double& phi, double& deltaLongitude) const
{
    phi = std::fabs(chi) < kNearPole ? InverseIsometricLatitude((IsometricLatitudeSphere(chi) - m_dC) / m_dN, m_dE)
                                     : chi;
    deltaLongitude = lambda / m_dN;
}

double ConformalSphere::PrimeVerticalRadius(double phi) const
{
    return m_pEllipsoid->PrimeVerticalRadius(std::sin(phi));
}

ProjStereo::ProjStereo(CDatumEllipsoid* ellipsoid) : CProjection(ellipsoid), m_dE(std::sqrt(ellipsoid->m_dE2))
{
}

void ProjStereo::SetStandardParallel(double phic)
{
    if (phic == 0.0)
        return;
    m_dStandardParallel = phic;
    m_dCosChi0 = 0.0;
    const bool north = phic > 0;
    m_nMode = north ? 1 : 2;
    // The pole becomes the origin here, so call this before Initialize, which builds the sphere at
    // that latitude and branches on the mode. A parallel of -71 deg gives mode 2 and origin -90
    // deg.
    m_dLatitudeOfOrigin = north ? kHalfPi : -kHalfPi;
    m_dSinChi0 = north ? 1.0 : -1.0;
}

double ProjStereo::PolarT(double phi) const
{
    // Seen from the south pole a latitude is the mirror of the north's.
    const double p = m_nMode == 2 ? -phi : phi;
    // t is 0 at the aspect's own pole, 1 on the equator (tan(pi/4) = 1 and the power is 1) and
    // larger beyond it, so the radius keeps growing across the equator.
    const double s = std::sin(p);
    return std::tan(std::numbers::pi / 4 - p / 2) * std::pow((1 + m_dE * s) / (1 - m_dE * s), m_dE / 2);
}

void ProjStereo::Initialize()
{
    // The polar aspects need the sphere too, for its PrimeVerticalRadius. Until this has run
    // m_pSphere is null and m_dP is 0, so no conversion may come earlier.
    m_pSphere = std::make_unique<ConformalSphere>(m_pEllipsoid, m_dLatitudeOfOrigin);
    if (m_nMode == 0) {
        double lambda;
        m_pSphere->ToSphere(m_dLatitudeOfOrigin, m_dLongitudeOfOrigin, m_dChi0, lambda);
        m_dSinChi0 = std::sin(m_dChi0);
        m_dCosChi0 = std::cos(m_dChi0);
        return;
    }
    const double e = m_dE;
    m_dP = m_pEllipsoid->m_dSemiMajorAxis / std::sqrt(std::pow(1 + e, 1 + e) * std::pow(1 - e, 1 - e));
    const double phic = m_dStandardParallel;
    // Solves 2 t P k0 = N cos(phic), which makes the scale 1 on the standard parallel. With phic
    // at the pole both sides vanish, so the scale factor already set is kept: that is variant A.
    if (std::fabs(phic) < kNearPole)
        m_dScaleFactor = std::cos(phic) * m_pSphere->PrimeVerticalRadius(phic) / (2 * PolarT(phic) * m_dP);
}

LPCSTR ProjStereo::GetName() const
{
    switch (m_nMode) {
    case 1:
        return "North Polar Stereographic";
    case 2:
        return "South Polar Stereographic";
    default:
        return "Oblique Stereographic";
    }
}

int ProjStereo::IsConformal() const
{
    return 1;
}

void ProjStereo::Forward(double phi, double lambda, double& easting, double& northing) const
{
    // ToSphere multiplies dl by n, which need not be 1, so a surplus full turn would not cancel in
    // the sines and cosines.
    const double dl = projection_angles::ReduceOnce(lambda - m_dLongitudeOfOrigin);
    double x, y;
    if (m_nMode != 0) {
        const double rho = 2 * PolarT(phi) * m_dP * m_dScaleFactor;
        x = rho * std::sin(dl);
        // On the central meridian (dl = 0) a point lies below the north pole, y = -rho, but above
        // the south pole, y = +rho. The atan2 calls in Inverse rely on these signs.
        y = m_nMode == 1 ? -rho * std::cos(dl) : rho * std::cos(dl);
    } else {
        double chi, l;
        m_pSphere->ToSphere(phi, dl, chi, l);
        // The denominator is 1 plus the cosine of the angular distance from the origin. At the
        // origin it is 2, so k = R k0.
        const double k = 2 * m_pSphere->m_dR * m_dScaleFactor /
                         (1 + m_dSinChi0 * std::sin(chi) + m_dCosChi0 * std::cos(chi) * std::cos(l));
        x = k * std::cos(chi) * std::sin(l);
        y = k * (m_dCosChi0 * std::sin(chi) - m_dSinChi0 * std::cos(chi) * std::cos(l));
    }
    easting = m_dFalseEasting + x;
    northing = m_dFalseNorthing + y;
}

void ProjStereo::Inverse(double easting, double northing, double& phi, double& lambda) const
{
    const double dn = northing - m_dFalseNorthing, de = easting - m_dFalseEasting;
    const double rho = std::sqrt(dn * dn + de * de);
    // At the origin the direction is undefined and the oblique formula would divide by a zero rho,
    // so the origin itself is returned.
    if (rho <= 0.0001) {
        phi = m_dLatitudeOfOrigin;
        lambda = m_dLongitudeOfOrigin;
        return;
    }
    double dl;
    if (m_nMode != 0) {
        const double t = rho / (2 * m_dP * m_dScaleFactor);
        if (m_nMode == 1) {
            // The angle from the pole on the conformal sphere is 2 atan(t). For t = 1 it is 90
            // deg, which gives the equator; a larger t gives a latitude of the opposite sign.
            phi = InverseConformalLatitude(m_dLatitudeOfOrigin - 2 * std::atan(t), m_dE);
            dl = std::atan2(de, -dn);
        } else {
            phi = InverseConformalLatitude(m_dLatitudeOfOrigin + 2 * std::atan(t), m_dE);
            dl = std::atan2(de, dn);
        }
    } else {
        // c is the angular distance from the origin on the sphere: rho = 2 R k0 gives 2 atan(1) =
        // 90 deg.
        const double c = 2 * std::atan(rho / (2 * m_pSphere->m_dR * m_dScaleFactor));
        const double chi = std::asin(std::sin(c) * dn * m_dCosChi0 / rho + m_dSinChi0 * std::cos(c));
        const double l =
            std::atan2(de * std::sin(c), rho * m_dCosChi0 * std::cos(c) - dn * m_dSinChi0 * std::sin(c));
        m_pSphere->FromSphere(chi, l, phi, dl);
    }
    lambda = m_dLongitudeOfOrigin + dl;
}

CGridCoord& ProjStereo::GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const
{
    Forward(geographic.m_dLatitude, geographic.m_dLongitude, grid.m_dEasting, grid.m_dNorthing);
    grid.m_dHeight = geographic.m_dHeight;
    grid.SetProjection(const_cast<ProjStereo*>(this));
    // The attached grid only: the RD grid adds its own correction itself.
    CProjection::ApplyCorrectionGrid(grid, TRUE);
    return grid;
}

CGeographicCoord& ProjStereo::GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const
{
    CGridCoord corrected(grid);
    // The qualified call bypasses the override in ProjRDNAPTRANS, which has already removed the RD
    // correction when it calls this method.
    CProjection::ApplyCorrectionGrid(corrected, FALSE);
    double phi, lambda;
    Inverse(corrected.m_dEasting, corrected.m_dNorthing, phi, lambda);
    geographic.m_dLatitude = phi;
    geographic.SetLongitude(lambda);
    geographic.m_dHeight = grid.m_dHeight;
    return geographic;
}

double ProjStereo::GetConvergence(const CGeographicCoord& geographic) const
{
    const double dl = projection_angles::ReduceOnce(geographic.m_dLongitude - m_dLongitudeOfOrigin);
    // Meridians are straight lines through the pole, so the convergence is the longitude
    // difference itself, with its sign reversed in the south.
    if (m_nMode == 1)
        return dl;
    if (m_nMode == 2)
        return -dl;
    double chi, l;
    m_pSphere->ToSphere(geographic.m_dLatitude, dl, chi, l);
    // The map to the sphere is conformal and takes meridians to meridians, so the angle found on
    // the sphere also holds on the ellipsoid. On the central meridian l = 0 and the result is 0.
    return std::atan2(std::sin(l) * (m_dSinChi0 + std::sin(chi)),
                      std::cos(l) * (1 + m_dSinChi0 * std::sin(chi)) + std::cos(chi) * m_dCosChi0);
}

double ProjStereo::GetPointScaleFactor(const CGeographicCoord& geographic) const
{
    const double phi = geographic.m_dLatitude;
    const double denominator = std::cos(phi) * m_pSphere->PrimeVerticalRadius(phi);
    if (m_nMode != 0) {
        // At the pole itself t and cos(phi) vanish together.
        if (std::fabs(std::cos(phi)) < 1e-12 && (m_nMode == 1) == (phi > 0))
            return m_dScaleFactor;
        // The projected radius of the parallel over its radius on the ellipsoid.
        return 2 * PolarT(phi) * m_dP * m_dScaleFactor / denominator;
    }
    const double dl = projection_angles::ReduceOnce(geographic.m_dLongitude - m_dLongitudeOfOrigin);
    double chi, l;
    m_pSphere->ToSphere(phi, dl, chi, l);
    // Product of two scales: ellipsoid to sphere, n R cos(chi) / (N cos(phi)), and sphere to
    // plane, 2 k0 over the bracket. At the origin they are 1 and k0.
    return 2 * m_pSphere->m_dN * m_pSphere->m_dR * m_dScaleFactor * std::cos(chi) /
           ((1 + m_dSinChi0 * std::sin(chi) + m_dCosChi0 * std::cos(chi) * std::cos(l)) * denominator);
}

void ProjStereo::Dump(std::ostream& os) const
{
    char text[24];
    CProjection::Dump(os);
    os << "Standard parallel:    " << FormatDms(1, m_dStandardParallel, text, sizeof text) << "\n";
}

namespace {

RdCorrectionFunction Export(HMODULE library, const char* name)
{
    return library ? reinterpret_cast<RdCorrectionFunction>(GetProcAddress(library, name)) : nullptr;
}

void Correct(RdCorrectionFunction correction, CGridCoord& grid)
{
    if (!correction)
        return;
    // x and y start as the input, so a function that writes no output leaves the position
    // unchanged.
    double x = grid.m_dEasting, y = grid.m_dNorthing;
    correction(grid.m_dEasting, grid.m_dNorthing, &x, &y);
    grid.m_dEasting = x;
    grid.m_dNorthing = y;
}

} // namespace

ProjRDNAPTRANS::ProjRDNAPTRANS(CDatumEllipsoid* ellipsoid) : ProjStereo(ellipsoid)
{
    // Registration comes first so that the load by name can find the library.
    EnsureRdnapTrans2004Registered();
    m_hLibrary = LoadLibraryA(kRdnapTrans2004Library);
    m_pBessel2Rd = Export(m_hLibrary, kTransformBessel2Rd);
    m_pRd2Bessel = Export(m_hLibrary, kTransformRd2Bessel);
    m_pPseudoRd2Rd = Export(m_hLibrary, kTransformPseudoRd2Rd);
    m_pRd2PseudoRd = Export(m_hLibrary, kTransformRd2PseudoRd);
    if (!m_pPseudoRd2Rd || !m_pRd2PseudoRd) {
        static std::once_flag once;
        // The flag is shared by all instances, so creating many projections still logs a single
        // warning.
        std::call_once(once, [] {
            HLog::Log(HLog::Warning, "No RD correction (%s): RD grid positions are pseudo-RD",
                      kRdnapTrans2004Library);
        });
    }
}

ProjRDNAPTRANS::~ProjRDNAPTRANS()
{
    // The exported function pointers are not to be called after this. The unique_ptr in the base
    // class rules out copies, so no second object frees the same handle.
    if (m_hLibrary)
        FreeLibrary(m_hLibrary);
}

void ProjRDNAPTRANS::ApplyCorrectionGrid(CGridCoord& grid, BOOL forward) const
{
    Correct(forward ? m_pPseudoRd2Rd : m_pRd2PseudoRd, grid);
}

CGridCoord& ProjRDNAPTRANS::GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const
{
    // The base result is pseudo-RD with the attached grid already applied; the RD correction goes
    // on top of it.
    ProjStereo::GeographicToGrid(geographic, grid);
    grid.SetProjection(const_cast<ProjRDNAPTRANS*>(this));
    ApplyCorrectionGrid(grid, TRUE);
    return grid;
}

CGeographicCoord& ProjRDNAPTRANS::GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const
{
    // Steps run in the reverse of the forward order: the RD correction comes off first, on a copy,
    // then the base removes the attached grid and inverts the projection.
    CGridCoord pseudo(grid);
    ApplyCorrectionGrid(pseudo, FALSE);
    return ProjStereo::GridToGeographic(pseudo, geographic);
}
