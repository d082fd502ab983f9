#include "projection/PolynomialShifts.h"

#include <algorithm>
#include <cmath>

#include "platform/imports/UnitLibrary.h"
#include "projection/Coord.h"

namespace
{

constexpr double kDegToRadian = 0.017453292519943295;
constexpr double kLat62 = 1.0821041362364843;
constexpr double kLat65 = 1.1344640137963142;
constexpr double kBlendWidth = kLat65 - kLat62;

struct SevenParameters {
    double tx, ty, tz, rx, ry, rz, s;
};

// WGS 84 and ED87 (1a: ED87 to WGS 84, 1b: WGS 84 to ED87), and ED50 to
// ED87 north of 62 deg (2 and 3).
constexpr SevenParameters kSet1a = {-82.981, -99.719, -110.709, -5.076e-7, 1.503e-7, 3.898e-7, 0.9999996857};
constexpr SevenParameters kSet1b = {82.981048, 99.718943, 110.709098,  5.076e-7,
                                    -1.503e-7, -3.898e-7, 1.0000003143};
constexpr SevenParameters kSet2 = {-1.51, -0.84, -3.5, -1.893e-6, -6.87e-7, -2.764e-6, 1.000000609};
constexpr SevenParameters kSet3 = {-33.66, 42.788, 0.15, 4.837e-6, 4.3148e-6, -4.8355e-6, 0.9999967943};

void Load(CDatumShift& shift, const SevenParameters& p)
{
    shift.SetTranslation(p.tx, p.ty, p.tz);
    shift.SetRotationRadians(0, p.rx, p.ry, p.rz);
    shift.SetScale(p.s);
}

// The degree-4 ED87 to ED50 polynomial of the North Sea, degrees, in
// u = latitude - 55 and v = longitude.
void NorthSeaCorrections(double u, double v, double& dlat, double& dlon)
{
    const double u2 = u * u, v2 = v * v, uv = u * v;
    dlat = 5.56098e-6 + 1.55391e-6 * u + 4.0262e-7 * v + 5.09693e-7 * u2 + 8.19775e-7 * uv + 2.47592e-7 * v2 -
           1.36682e-7 * u2 * u - 1.86198e-7 * u2 * v - 1.2335e-7 * u * v2 - 5.68797e-8 * v2 * v +
           2.32217e-9 * u2 * u2 + 7.69931e-9 * u2 * uv + 7.86953e-9 * u2 * v2 + 6.12216e-9 * uv * v2 +
           4.01382e-9 * v2 * v2;
    dlon = -1.48944e-5 - 2.68191e-6 * u - 2.4529e-6 * v - 2.944e-7 * u2 - 1.5226e-6 * uv - 9.10592e-7 * v2 +
           3.68241e-7 * u2 * u + 8.51732e-7 * u2 * v + 5.66713e-7 * u * v2 + 1.85188e-7 * v2 * v -
           2.84312e-8 * u2 * u2 - 6.84853e-8 * u2 * uv - 5.00828e-8 * u2 * v2 - 4.15937e-8 * uv * v2 -
           7.62236e-9 * v2 * v2;
}

// The Irish polynomial, arc-seconds: a[i][j] multiplies u^i v^j.
constexpr double kIrishA[4][4] = {{0.763, 0.123, 0.183, -0.374},
                                  {-4.487, -0.515, 0.414, 13.11},
                                  {0.215, -0.57, 5.703, 113.743},
                                  {-0.265, 2.852, -61.678, -265.898}};
constexpr double kIrishB[4][4] = {{-2.81, -4.68, 0.17, 2.163},
                                  {-0.341, -0.119, 3.913, 18.867},
                                  {1.196, 4.877, -27.795, -284.294},
                                  {-0.887, -46.666, -95.377, -853.95}};

double Cubic(const double (&c)[4][4], double u, double v)
{
    double sum = 0.0;
    double ui = 1.0;
    for (int i = 0; i < 4; ++i, ui *= u) {
        double vj = 1.0;
        for (int j = 0; j < 4; ++j, vj *= v)
            sum += c[i][j] * ui * vj;
    }
    return sum;
}

constexpr double kPolynomialInverseTolerance = 1e-10;
// Inside the polynomial's box the inverse settles in a few steps.
constexpr int kInverseSteps = 20;

// The internal ED87 datum's axes are in the current survey unit.
double SurveyUnitFactor()
{
    const double u = GetConvToMeters();
    return std::isfinite(u) && u > 0.0 ? u : 1.0;
}

double WindowedLongitude(double longitude)
{
    BringIntoLongitudeWindow(longitude);
    return longitude;
}

} // namespace

// ------------------------------------------------------------- North Sea

CED50WGS84Sea::CED50WGS84Sea()
    : m_internal("International 1924", 6378388.0 / SurveyUnitFactor(), 6356911.946 / SurveyUnitFactor(),
                 SurveyUnitFactor())
{
    m_nVariant = 0;
    m_nDomain = 1;
}

CED50WGS84Sea::~CED50WGS84Sea() = default;

int CED50WGS84Sea::SetShiftId(int shiftId)
{
    m_nVariant = shiftId <= 1 ? 1 : shiftId == 101 ? 2 : 3;
    return 1;
}

int CED50WGS84Sea::Initialize()
{
    m_pWgs84 = nullptr;
    m_pEd50 = nullptr;
    // The object replaces its datums by its own ED87 and the WGS 84 datum:
    // a later call recognises the set-up's datums again.
    if (m_pFirst != &m_internal && m_pSecond != &m_internal) {
        m_pGivenFirst = m_pFirst;
        m_pGivenSecond = m_pSecond;
    }
    for (CDatumEllipsoid* datum : {m_pGivenFirst, m_pGivenSecond}) {
        if (!datum)
            continue;
        if (datum->MatchInternational1924() == 2)
            m_pEd50 = datum;
        else if (datum->MatchWgs84() >= 1)
            m_pWgs84 = datum;
    }
    if (m_pWgs84 && m_pWgs84 == m_pSecond) {
        SetDatums(&m_internal, m_pWgs84);
        Load(*this, kSet1a);
    } else {
        SetDatums(m_pWgs84, &m_internal);
        Load(*this, kSet1b);
    }
    m_second.SetDatums(m_pEd50, &m_internal);
    Load(m_second, kSet2);
    m_third.SetDatums(m_pEd50, &m_internal);
    Load(m_third, kSet3);
    m_bReady = m_pWgs84 && m_pEd50;
    return m_bReady ? 1 : 0;
}

void CED50WGS84Sea::ApplyPolynomial(double& latitude, double& longitude, bool subtract)
{
    double dlat = 0.0, dlon = 0.0;
    NorthSeaCorrections(latitude / kDegToRadian - 55.0, longitude / kDegToRadian, dlat, dlon);
    const double sign = subtract ? -1.0 : 1.0;
    latitude += sign * dlat * kDegToRadian;
    longitude += sign * dlon * kDegToRadian;
}

bool CED50WGS84Sea::IsUsable(const CCoord& in) const
{
    // Without both datums recognised there is no ED50 side to write to.
    const CDatumEllipsoid* datum = in.GetDatum();
    return m_bReady && datum && (datum == m_pWgs84 || datum == m_pEd50);
}

void CED50WGS84Sea::PolynomialStage(const CGeographicCoord& in, bool toEd87, CGeographicCoord& out)
{
    CDatumEllipsoid* target = toEd87 ? &m_internal : m_pEd50;
    const double phi = in.m_dLatitude;
    if (phi <= kLat62 || m_nVariant == 2) {
        double lat = phi, lon = in.m_dLongitude;
        ApplyPolynomial(lat, lon, toEd87);
        out.Set(lat, lon, in.m_dHeight, target);
        return;
    }
    if (m_nVariant == 3 || phi >= kLat65) {
        CCartesianCoord shifted;
        NorthernShift().TransformCartesian(CCartesianCoord(in), shifted);
        out = shifted;
        return;
    }
    // Between 62 and 65 deg: the polynomial at 62 deg and the second set at
    // 65 deg, weighted by the distance to each.
    const double low = (kLat65 - phi) / kBlendWidth;
    const double high = (phi - kLat62) / kBlendWidth;
    double aLat = kLat62, aLon = in.m_dLongitude;
    ApplyPolynomial(aLat, aLon, toEd87);
    CGeographicCoord b65(in);
    b65.m_dLatitude = kLat65;
    CCartesianCoord b;
    m_second.TransformCartesian(CCartesianCoord(b65), b);
    const CGeographicCoord bGeo(b);
    out.Set(high * bGeo.m_dLatitude + low * aLat, high * bGeo.m_dLongitude + low * aLon,
            high * bGeo.m_dHeight + low * in.m_dHeight, target);
}

bool CED50WGS84Sea::Refuses(const CCoord& in)
{
    if (IsUsable(in))
        return false;
    if (!m_bReady && in.GetDatum())
        SetFailed();
    return true;
}

void CED50WGS84Sea::TransformGeographicToCartesian(const CGeographicCoord& in, CCartesianCoord& out)
{
    if (Refuses(in))
        return;
    CGeographicCoord ed87;
    PolynomialStage(in, true, ed87);
    HelmertCartesian(CCartesianCoord(ed87), out);
}

void CED50WGS84Sea::TransformCartesianToGeographic(const CCartesianCoord& in, CGeographicCoord& out)
{
    if (Refuses(in))
        return;
    CCartesianCoord ed87;
    HelmertCartesian(in, ed87);
    PolynomialStage(CGeographicCoord(ed87), false, out);
}

void CED50WGS84Sea::TransformCartesian(const CCartesianCoord& in, CCartesianCoord& out)
{
    if (Refuses(in))
        return;
    if (in.GetDatum()->MatchWgs84() < 1) {
        TransformGeographicToCartesian(CGeographicCoord(in), out);
    } else {
        CGeographicCoord g;
        TransformCartesianToGeographic(in, g);
        out = g;
    }
}

void CED50WGS84Sea::TransformGeographic(const CGeographicCoord& in, CGeographicCoord& out)
{
    if (Refuses(in))
        return;
    if (in.GetDatum()->MatchWgs84() < 1) {
        CCartesianCoord c;
        TransformGeographicToCartesian(in, c);
        out = c;
    } else {
        TransformCartesianToGeographic(CCartesianCoord(in), out);
    }
}

// ------------------------------------------------------------- Irish grid

COSIOSNIShift::COSIOSNIShift()
{
    m_nVariant = 0;
    m_nDomain = 1;
}

int COSIOSNIShift::Initialize()
{
    m_pIrish = nullptr;
    m_pGrs80 = nullptr;
    for (CDatumEllipsoid* datum : {m_pFirst, m_pSecond}) {
        if (!datum)
            continue;
        if (datum->MatchAiry1849() == 2)
            m_pIrish = datum;
        else if (datum->MatchGrs80() == 2)
            m_pGrs80 = datum;
    }
    if (!IsIdentity())
        m_nVariant = 1;
    return m_pIrish && m_pGrs80 ? 1 : 0;
}

void COSIOSNIShift::ApplyPolynomial(double& latitude, double& longitude)
{
    const double phi = std::clamp(latitude / kDegToRadian, 51.38333333333333, 55.416666666666664);
    const double lambda = std::clamp(longitude / kDegToRadian, -10.55, -5.333333333333333);
    const double u = 0.1 * (phi - 53.5);
    const double v = 0.1 * (lambda + 7.7);
    latitude += Cubic(kIrishA, u, v) / 3600.0 * kDegToRadian;
    longitude += Cubic(kIrishB, u, v) / 3600.0 * kDegToRadian;
}

bool COSIOSNIShift::InversePolynomial(const CGeographicCoord& in, CGeographicCoord& out) const
{
    const double targetLat = in.m_dLatitude;
    const double targetLon = in.m_dLongitude;
    double lat = targetLat, lon = targetLon;
    for (int step = 0; step < kInverseSteps; ++step) {
        double fLat = lat, fLon = lon;
        ApplyPolynomial(fLat, fLon);
        if (std::fabs(fLat - targetLat) <= kPolynomialInverseTolerance &&
            std::fabs(fLon - targetLon) <= kPolynomialInverseTolerance) {
            out.m_dLatitude = lat;
            out.m_dLongitude = WindowedLongitude(lon);
            out.SetDatum(m_pIrish);
            return true;
        }
        lat -= fLat - targetLat;
        lon -= fLon - targetLon;
    }
    return false;
}

bool COSIOSNIShift::Shift(const CGeographicCoord& in, CGeographicCoord& out)
{
    const double h = in.m_dHeight;
    double height = h;
    if (m_nVariant == 1) {
        CCartesianCoord shifted;
        HelmertCartesian(CCartesianCoord(in), shifted);
        height = CGeographicCoord(shifted).m_dHeight;
    }
    CGeographicCoord result(in);
    if (in.GetDatum() != m_pGrs80) {
        double lat = in.m_dLatitude, lon = in.m_dLongitude;
        ApplyPolynomial(lat, lon);
        result.m_dLatitude = lat;
        result.m_dLongitude = WindowedLongitude(lon);
        result.SetDatum(m_pGrs80);
    } else if (!InversePolynomial(in, result)) {
        return false;
    }
    result.m_dHeight = height;
    if (m_nVariant == 1) {
        CCartesianCoord back;
        HelmertCartesian(CCartesianCoord(result), back);
        result.m_dHeight += (h - CGeographicCoord(back).m_dHeight) * 0.5;
    }
    out = result;
    return true;
}

bool COSIOSNIShift::Shifted(const CGeographicCoord& in, CGeographicCoord& result)
{
    if (!IsOnEitherDatum(in))
        return false;
    if (!m_pIrish || !m_pGrs80 || !Shift(in, result)) {
        SetFailed();
        return false;
    }
    return true;
}

void COSIOSNIShift::TransformGeographic(const CGeographicCoord& in, CGeographicCoord& out)
{
    CGeographicCoord result;
    if (Shifted(in, result))
        out = result;
}

void COSIOSNIShift::TransformGeographicToCartesian(const CGeographicCoord& in, CCartesianCoord& out)
{
    CGeographicCoord result;
    if (Shifted(in, result))
        out = result;
}

void COSIOSNIShift::TransformCartesianToGeographic(const CCartesianCoord& in, CGeographicCoord& out)
{
    TransformGeographic(CGeographicCoord(in), out);
}

void COSIOSNIShift::TransformCartesian(const CCartesianCoord& in, CCartesianCoord& out)
{
    TransformGeographicToCartesian(CGeographicCoord(in), out);
}
