#include "projection/EastNorthGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "projection/InterpolationKernels.h"
#include "projection/ShiftFiles.h"

namespace
{

constexpr int64_t kHeaderSize = 24;
constexpr double kNodeTolerance = 1e-4;
constexpr double kMissingTolerance = 1e-4;
constexpr double kEastNorthInverseTolerance = 0.001;
// The inverse settles in a few steps wherever the corrections vary slowly;
// one that does not settle fails instead of looping.
constexpr int kInverseSteps = 20;

int64_t FileSize(std::FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long size = std::ftell(file);
    return size < 0 ? -1 : static_cast<int64_t>(size);
}

} // namespace

int32_t RoundToNearestInt(double value)
{
    return static_cast<int32_t>(value >= 0.0 ? std::floor(value + 0.5) : std::ceil(value - 0.5));
}

CEastNorthGrid::CEastNorthGrid(const CString& name, double noData, int method) : m_dNoData(noData)
{
    Open(GetEastNorthGridPath(name + "E"), GetEastNorthGridPath(name + "N"), method);
}

CEastNorthGrid::CEastNorthGrid(const CString& eastingName, const CString& northingName, double noData,
                               int method)
    : m_dNoData(noData)
{
    Open(GetEastNorthGridPath(eastingName), GetEastNorthGridPath(northingName), method);
}

CEastNorthGrid::~CEastNorthGrid() = default;

void CEastNorthGrid::Open(const CString& eastingPath, const CString& northingPath, int method)
{
    // Bare names (found in no data folder) are not opened from the current
    // directory.
    if (eastingPath.Find('/') < 0 || northingPath.Find('/') < 0)
        return;
    m_easting.reset(std::fopen(eastingPath, "rb"));
    m_northing.reset(std::fopen(northingPath, "rb"));
    if (m_easting && m_northing && ReadHeader())
        m_nStatus = method;
    else {
        m_easting.reset();
        m_northing.reset();
    }
    m_nLayout = m_nStatus == 6 || m_nStatus == 16 || m_nStatus == 15 ? 1 : 0;
    m_nOrder = 0;
}

bool CEastNorthGrid::ReadHeader()
{
    m_nEastingSize = FileSize(m_easting.get());
    m_nNorthingSize = FileSize(m_northing.get());
    float values[6] = {};
    if (m_nEastingSize < kHeaderSize || m_nNorthingSize < 0 ||
        std::fseek(m_easting.get(), 0, SEEK_SET) != 0 ||
        std::fread(values, sizeof values, 1, m_easting.get()) != 1)
        return false;
    const double xmin = values[0], xmax = values[1], dx = values[2];
    const double ymin = values[3], ymax = values[4], dy = values[5];
    if (!(dx > 0.0) || !(dy > 0.0))
        return false;
    // The extent decides every node offset: it must be finite and give a
    // node count that an int holds.
    const double columns = std::floor((xmax - xmin) / dx + 0.5) + 1.0;
    const double rows = std::floor((ymax - ymin) / dy + 0.5) + 1.0;
    if (!std::isfinite(xmin) || !std::isfinite(xmax) || !std::isfinite(ymin) || !std::isfinite(ymax) ||
        !(xmax >= xmin) || !(ymax >= ymin) || !(columns * rows <= std::numeric_limits<int32_t>::max()))
        return false;
    m_dXMin = xmin;
    m_dXMax = xmax;
    m_dDX = dx;
    m_dYMin = ymin;
    m_dYMax = ymax;
    m_dDY = dy;
    m_nColumns = RoundToNearestInt((xmax - xmin) / dx) + 1;
    m_nRows = RoundToNearestInt((ymax - ymin) / dy) + 1;
    m_nNodeCount = m_nColumns * m_nRows;
    m_nDataOffset = kHeaderSize;
    return true;
}

bool CEastNorthGrid::IsMissing(double value) const
{
    return std::fabs(value - m_dNoData) < kMissingTolerance;
}

bool CEastNorthGrid::ReadValue(const File& file, int64_t fileSize, int i, int j, double& value) const
{
    int64_t index = 0;
    if (m_nLayout == 1)
        index = int64_t{std::max(0, m_nRows - 1 - j)} * m_nColumns + std::min(i, m_nColumns - 1);
    else
        index = int64_t{std::max(0, m_nColumns - 1 - i)} * m_nRows + std::min(j, m_nRows - 1);
    const int64_t offset = m_nDataOffset + 4 * index;
    if (index < 0 || offset + 4 > fileSize)
        return false;
    float stored = 0.0f;
    if (std::fseek(file.get(), static_cast<long>(offset), SEEK_SET) != 0 ||
        std::fread(&stored, sizeof stored, 1, file.get()) != 1)
        return false;
    value = stored;
    return true;
}

bool CEastNorthGrid::NodeValues(const File& file, int64_t fileSize, int i0, int i1, int j0, int j1,
                                double* values) const
{
    const int nodes[4][2] = {{i0, j0}, {i1, j0}, {i0, j1}, {i1, j1}};
    for (int k = 0; k < 4; ++k)
        if (!ReadValue(file, fileSize, nodes[k][0], nodes[k][1], values[k]) || IsMissing(values[k]))
            return false;
    return true;
}

bool CEastNorthGrid::Forward(double& x, double& y) const
{
    if (m_nStatus < 0)
        return false;
    if (!(x >= m_dXMin && x <= m_dXMax && y >= m_dYMin && y <= m_dYMax))
        return false;
    const double c = (x - m_dXMin) / m_dDX;
    const double r = (y - m_dYMin) / m_dDY;
    double e = 0.0;
    double n = 0.0;
    const int ci = RoundToNearestInt(c);
    const int ri = RoundToNearestInt(r);
    if (std::fabs(c - ci) < kNodeTolerance && std::fabs(r - ri) < kNodeTolerance) {
        if (!ReadValue(m_easting, m_nEastingSize, ci, ri, e) ||
            !ReadValue(m_northing, m_nNorthingSize, ci, ri, n) || IsMissing(e) || IsMissing(n))
            return false;
    } else {
        const int i0 = static_cast<int>(std::floor(c));
        const int i1 = static_cast<int>(std::ceil(c));
        const int j0 = static_cast<int>(std::floor(r));
        const int j1 = static_cast<int>(std::ceil(r));
        const double px = (x - m_dXMin) - i0 * m_dDX;
        const double py = (y - m_dYMin) - j0 * m_dDY;
        double v[4];
        if (!NodeValues(m_easting, m_nEastingSize, i0, i1, j0, j1, v))
            return false;
        e = BilinearInterpolate(v[0], v[1], v[2], v[3], px, m_dDX, py, m_dDY);
        if (e == kNoValue)
            return false;
        if (!NodeValues(m_northing, m_nNorthingSize, i0, i1, j0, j1, v))
            return false;
        n = BilinearInterpolate(v[0], v[1], v[2], v[3], px, m_dDX, py, m_dDY);
        if (n == kNoValue)
            return false;
    }
    x += e;
    y += n;
    return true;
}

bool CEastNorthGrid::Inverse(double& x, double& y) const
{
    if (m_nStatus < 0)
        return false;
    double ex = x;
    double ey = y;
    for (int step = 0; step < kInverseSteps; ++step) {
        double fx = ex;
        double fy = ey;
        if (!Forward(fx, fy))
            return false;
        if (std::fabs(fx - x) < kEastNorthInverseTolerance && std::fabs(fy - y) < kEastNorthInverseTolerance) {
            x = ex;
            y = ey;
            return true;
        }
        ex -= fx - x;
        ey -= fy - y;
    }
    return false;
}
