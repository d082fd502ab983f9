// Abridged Molodensky transformation, averaged over both ellipsoids.
//
// Source: EPSG Guidance Note 7-2, section 4.4.5.1. Departure: the terms are
// evaluated twice, at the start point on its ellipsoid and at the shifted
// point on the other, and averaged.
//
// Notation: phi, lambda latitude and longitude; tX, tY, tZ the translations;
// M and N the meridian and prime-vertical radii; g = f da + a df of the
// ellipsoid the terms are evaluated on.
#include "projection/Molodensky.h"

#include "projection/Coord.h"
#include "projection/DatumEllipsoid.h"

#include <cmath>

CMolodensky::CMolodensky()
{
    m_nVariant = 0;
    m_nDomain = 1;
}

int CMolodensky::SetShiftId(int /*shiftId*/)
{
    m_nVariant = 3;
    return 1;
}

int CMolodensky::Initialize()
{
    if (!m_pFirst || !m_pSecond)
        return 1;
    const double a1 = m_pFirst->m_dSemiMajorAxis, a2 = m_pSecond->m_dSemiMajorAxis;
    const double f1 = m_pFirst->m_dFlattening, f2 = m_pSecond->m_dFlattening;
    m_dDeltaA = a2 - a1;
    m_dDeltaF = f2 - f1;
    m_dK = (1.0 / std::sin(4.84813681109536e-6)) / 3600.0 * 0.017453292519943295;
    m_dG1 = f1 * m_dDeltaA + a1 * m_dDeltaF;
    m_dG2 = f2 * m_dDeltaA + a2 * m_dDeltaF;
    return 1;
}

CMolodensky::Terms CMolodensky::TermsAt(const CDatumEllipsoid& ellipsoid, double g, double latitude,
                                        double longitude) const
{
    const double sp = std::sin(latitude), cp = std::cos(latitude);
    const double sl = std::sin(longitude), cl = std::cos(longitude);
    const double horizontal = m_dTx * cl + m_dTy * sl;
    const double p = m_dTz * cp - horizontal * sp;
    const double q = m_dTy * cl - m_dTx * sl;
    const double r = m_dTz * sp + horizontal * cp;
    return {(p + 2.0 * g * sp * cp) / ellipsoid.MeridianRadius(sp), q / (ellipsoid.PrimeVerticalRadius(sp) * cp),
            r + g * sp * sp - m_dDeltaA};
}

void CMolodensky::ShiftGeographic(const CGeographicCoord& in, CGeographicCoord& out) const
{
    double phi = in.m_dLatitude, lambda = in.m_dLongitude, h = in.m_dHeight;
    const CDatumEllipsoid* datum = in.GetDatum();
    if (datum && datum == m_pFirst && m_pSecond) {
        const Terms a = TermsAt(*m_pFirst, m_dG1, phi, lambda);
        const Terms b = TermsAt(*m_pSecond, m_dG2, phi + m_dK * a.dLatitude, lambda + m_dK * a.dLongitude);
        phi += m_dK * (a.dLatitude + b.dLatitude) / 2.0;
        lambda += m_dK * (a.dLongitude + b.dLongitude) / 2.0;
        h += (a.dHeight + b.dHeight) / 2.0;
    } else if (datum && datum == m_pSecond && m_pFirst) {
        const Terms a = TermsAt(*m_pSecond, m_dG2, phi, lambda);
        const Terms b = TermsAt(*m_pFirst, m_dG1, phi - m_dK * a.dLatitude, lambda - m_dK * a.dLongitude);
        phi -= m_dK * (a.dLatitude + b.dLatitude) / 2.0;
        lambda -= m_dK * (a.dLongitude + b.dLongitude) / 2.0;
        h -= (a.dHeight + b.dHeight) / 2.0;
    }
    out.m_dLatitude = phi;
    out.m_dHeight = h;
    out.SetLongitude(lambda);
}

void CMolodensky::TransformGeographic(const CGeographicCoord& in, CGeographicCoord& out)
{
    if (!IsOnEitherDatum(in))
        return;
    out.SetDatum(in.GetDatum() == m_pFirst ? m_pSecond : m_pFirst);
    ShiftGeographic(in, out);
}

void CMolodensky::TransformGeographicToCartesian(const CGeographicCoord& in, CCartesianCoord& out)
{
    if (!IsOnEitherDatum(in))
        return;
    CGeographicCoord shifted;
    TransformGeographic(in, shifted);
    out = shifted;
}

void CMolodensky::TransformCartesianToGeographic(const CCartesianCoord& in, CGeographicCoord& out)
{
    if (!IsOnEitherDatum(in))
        return;
    TransformGeographic(CGeographicCoord(in), out);
}

void CMolodensky::TransformCartesian(const CCartesianCoord& in, CCartesianCoord& out)
{
    if (!IsOnEitherDatum(in))
        return;
    CGeographicCoord shifted;
    TransformGeographic(CGeographicCoord(in), shifted);
    out = shifted;
}
