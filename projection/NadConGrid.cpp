#include "projection/NadConGrid.h"

#include <cmath>
#include <cstring>
#include <string>
#include <numbers>

#include "cad/whole_file.h"
#include "projection/ShiftFiles.h"

namespace
{

constexpr double kRadToDegree = 180.0 / std::numbers::pi;
constexpr double kDegreeToRad = std::numbers::pi / 180.0;
// The part of a cell by which a position may lie outside the grid and
// still take the edge's values.
constexpr double kEdgeFactor = 0.01;
constexpr double kInsideStep = 1e-6;
constexpr double kNadConInverseTolerance = 1e-10;
constexpr int kInverseEvaluations = 10;

// A value on or just outside an edge (within the tolerance) moves 1e-6
// inside; false farther out.
bool MoveInsideEdge(double& v, double low, double high, double tolerance)
{
    if (v >= high) {
        if (!(v < high + tolerance))
            return false;
        v = high - kInsideStep;
    } else if (v <= low) {
        if (!(v > low - tolerance))
            return false;
        v = low + kInsideStep;
    }
    return true;
}

bool HeadersAgree(const sNadConHeader& a, const sNadConHeader& b)
{
    return a.nColumns == b.nColumns && a.nRows == b.nRows && a.nZ == b.nZ && a.fXMin == b.fXMin &&
           a.fDX == b.fDX && a.fYMin == b.fYMin && a.fDY == b.fDY && a.fAngle == b.fAngle;
}

void ReadRows(const std::vector<uint8_t>& bytes, int columns, int rows, std::vector<float>& values)
{
    const size_t record = (static_cast<size_t>(columns) + 1) * 4;
    values.resize(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i)
        std::memcpy(&values[static_cast<size_t>(i) * columns], bytes.data() + record * (i + 1) + 4,
                    static_cast<size_t>(columns) * 4);
}

} // namespace

CNadConGrid::CNadConGrid(const CString& name, int method)
{
    std::vector<uint8_t> las;
    std::vector<uint8_t> los;
    try {
        Hvl::read_whole_file(std::string(GetNadconLasPath(name)), las);
        Hvl::read_whole_file(std::string(GetNadconLosPath(name)), los);
    } catch (const Hvl::file_open_error&) {
        // A missing file leaves the grid unloaded.
        return;
    }
    Load(las, los, method);
}

CNadConGrid::CNadConGrid(const std::vector<uint8_t>& las, const std::vector<uint8_t>& los, int method)
{
    Load(las, los, method);
}

CNadConGrid::~CNadConGrid()
{
    Release();
}

void CNadConGrid::Release()
{
    m_nStatus = -1;
    m_latitudeShifts.clear();
    m_longitudeShifts.clear();
    m_header = sNadConHeader();
}

void CNadConGrid::Load(const std::vector<uint8_t>& las, const std::vector<uint8_t>& los, int method)
{
    Release();
    if (las.size() < sizeof(sNadConHeader) || los.size() < sizeof(sNadConHeader))
        return;
    sNadConHeader header;
    sNadConHeader other;
    std::memcpy(&header, las.data(), sizeof header);
    std::memcpy(&other, los.data(), sizeof other);
    if (!HeadersAgree(header, other))
        return;
    // The counts decide every allocation and offset: a file must hold
    // exactly the header record and NR data records.
    const int64_t columns = header.nColumns;
    const int64_t rows = header.nRows;
    if (columns < 2 || rows < 2 || columns > (int64_t{1} << 24) || rows > (int64_t{1} << 24))
        return;
    const uint64_t expected = static_cast<uint64_t>(rows + 1) * static_cast<uint64_t>(columns + 1) * 4;
    if (las.size() != expected || los.size() != expected)
        return;
    if (!std::isfinite(header.fXMin) || !std::isfinite(header.fYMin) || !std::isfinite(header.fDX) ||
        !std::isfinite(header.fDY) || header.fDX == 0.0f || header.fDY == 0.0f)
        return;

    m_header = header;
    m_dXMax = m_header.fXMin + static_cast<float>(static_cast<float>(columns - 1) * m_header.fDX);
    m_dYMax = m_header.fYMin + static_cast<float>(static_cast<float>(rows - 1) * m_header.fDY);
    m_dXMin = m_header.fXMin;
    m_dYMin = m_header.fYMin;
    m_dXMaxLess360 = m_dXMax - 360.0;
    m_dXMinPlus360 = m_dXMin + 360.0;
    m_header.fDX = std::fabs(m_header.fDX);
    m_header.fDY = std::fabs(m_header.fDY);
    m_dToleranceX = m_header.fDX * kEdgeFactor;
    m_dToleranceY = m_header.fDY * kEdgeFactor;
    ReadRows(las, header.nColumns, header.nRows, m_latitudeShifts);
    ReadRows(los, header.nColumns, header.nRows, m_longitudeShifts);
    m_nStatus = method;
}

double CNadConGrid::Interpolate(const std::vector<float>& values, int i, int j, double fx, double fy) const
{
    const size_t columns = static_cast<size_t>(m_header.nColumns);
    const double a = values[i * columns + j];
    const double b = values[i * columns + j + 1];
    const double c = values[(i + 1) * columns + j];
    const double d = values[(i + 1) * columns + j + 1];
    return a + (b - a) * fx + (c - a) * fy + (d - b - c + a) * fx * fy;
}

bool CNadConGrid::ShiftDegrees(double longitude, double latitude, double& outLongitude, double& outLatitude,
                               double& dlat, double& dlon) const
{
    if (m_nStatus < 0)
        return false;
    double x = longitude;
    double y = latitude;
    if (!MoveInsideEdge(x, m_dXMin, m_dXMax, m_dToleranceX) ||
        !MoveInsideEdge(y, m_dYMin, m_dYMax, m_dToleranceY))
        return false;
    const double c = (x - m_dXMin) / m_header.fDX;
    const double r = (y - m_dYMin) / m_header.fDY;
    if (!(c >= 0.0 && r >= 0.0 && c < m_header.nColumns - 1 && r < m_header.nRows - 1))
        return false;
    const int j = static_cast<int>(std::floor(c));
    const int i = static_cast<int>(std::floor(r));
    if (i < 0 || i >= m_header.nRows - 1 || j < 0 || j >= m_header.nColumns - 1)
        return false;
    const double fx = c - j;
    const double fy = r - i;
    dlat = Interpolate(m_latitudeShifts, i, j, fx, fy);
    dlon = Interpolate(m_longitudeShifts, i, j, fx, fy);
    outLatitude = latitude + dlat / 3600.0;
    outLongitude = longitude - dlon / 3600.0;
    return true;
}

bool CNadConGrid::TransformDegrees(int mode, double longitude, double latitude, double& outLongitude,
                                   double& outLatitude, double& dlat, double& dlon) const
{
    if (mode == 0)
        return ShiftDegrees(longitude, latitude, outLongitude, outLatitude, dlat, dlon);
    if (mode != 1)
        return false;
    double x = longitude;
    double y = latitude;
    for (int evaluation = 0; evaluation < kInverseEvaluations; ++evaluation) {
        double sx = 0.0, sy = 0.0;
        if (!ShiftDegrees(x, y, sx, sy, dlat, dlon))
            return false;
        const double ex = sx - longitude;
        const double ey = sy - latitude;
        if (std::fabs(ex) <= kNadConInverseTolerance && std::fabs(ey) <= kNadConInverseTolerance) {
            outLongitude = x;
            outLatitude = y;
            return true;
        }
        if (evaluation == 0) {
            x = longitude + dlon / 3600.0;
            y = latitude - dlat / 3600.0;
        } else {
            x -= ex;
            y -= ey;
        }
    }
    return false;
}

bool CNadConGrid::Apply(int mode, double& latitude, double& longitude) const
{
    if (m_nStatus < 0)
        return false;
    const double lat = latitude * kRadToDegree;
    double lon = longitude * kRadToDegree;
    if (lon >= m_dXMinPlus360)
        lon -= 360.0;
    else if (lon <= m_dXMaxLess360)
        lon += 360.0;
    double outLon = 0.0, outLat = 0.0, dlat = 0.0, dlon = 0.0;
    if (!TransformDegrees(mode, lon, lat, outLon, outLat, dlat, dlon))
        return false;
    if (outLon >= 180.0)
        outLon -= 360.0;
    else if (outLon <= -180.0)
        outLon += 360.0;
    latitude = outLat * kDegreeToRad;
    longitude = outLon * kDegreeToRad;
    return true;
}

bool CNadConGrid::Forward(double& latitude, double& longitude) const
{
    return Apply(0, latitude, longitude);
}

bool CNadConGrid::Inverse(double& latitude, double& longitude) const
{
    return Apply(1, latitude, longitude);
}
