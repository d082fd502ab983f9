#include "projection/PrimeMeridian.h"

#include <cmath>

namespace {
constexpr double kRadiansPerDegree = 0.017453292519943295;
}

CPrimeMeridian::CPrimeMeridian() : m_nCode(-1), m_strName("Greenwich"), m_dLongitude(0.0), m_dCos(1.0), m_dSin(0.0) {}

CPrimeMeridian::CPrimeMeridian(LPCSTR name, double longitudeDegrees, int code)
    : m_nCode(code), m_strName(name), m_dLongitude(longitudeDegrees * kRadiansPerDegree),
      m_dCos(std::cos(m_dLongitude)), m_dSin(std::sin(m_dLongitude))
{
}

void CPrimeMeridian::Rotate(double& x, double& y) const
{
    const double x0 = x;
    x = x0 * m_dCos - y * m_dSin;
    y = x0 * m_dSin + y * m_dCos;
}

void CPrimeMeridian::RotateBack(double& x, double& y) const
{
    const double x0 = x;
    x = x0 * m_dCos + y * m_dSin;
    y = y * m_dCos - x0 * m_dSin;
}
