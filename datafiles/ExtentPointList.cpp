/*
 * Thins points as they arrive to those on the edges of their bounding box, so that the search for
 * the farthest pair, which tries every pair, runs over the remaining points only. AddPoint is the
 * one way in, and Append goes through it as well, because box and list have to change together.
 */
#include "datafiles/ExtentPointList.h"

#include "geometry/Arcs.h"

#include <algorithm>
#include <cfloat>

CExtentPointList::CExtentPointList()
{
    Clear();
}

void CExtentPointList::Clear()
{
    m_Points.clear();
    // The box starts inside out, so the first point sets all four sides: after (2, 3) both corners
    // are (2, 3).
    m_dMinX = m_dMinY = DBL_MAX;
    m_dMaxX = m_dMaxY = -DBL_MAX;
}

void CExtentPointList::AddPoint(double x, double y, unsigned char flag)
{
    m_Points.push_back({flag, x, y});
    if (x < m_dMinX)
        m_dMinX = x;
    if (y < m_dMinY)
        m_dMinY = y;
    if (x > m_dMaxX)
        m_dMaxX = x;
    if (y > m_dMaxY)
        m_dMaxY = y;
    // Runs after the box has grown, since older points may now lie inside. After (0, 0) and (4,
    // 4), a new point (1, 3) is itself dropped at once, while (0, 3) stays on the edge.
    std::erase_if(m_Points, [this](const sPoint& p) {
        return p.x > m_dMinX && p.x < m_dMaxX && p.y > m_dMinY && p.y < m_dMaxY;
    });
}

void CExtentPointList::Append(const CExtentPointList& other)
{
    // AddPoint changes m_Points, which would invalidate the loop's iterators if both lists were
    // the same.
    if (&other == this)
        return;
    for (const sPoint& p : other.m_Points)
        AddPoint(p.x, p.y, p.flag);
}

bool CExtentPointList::operator==(const CExtentPointList& other) const
{
    if (!(m_dMinX == other.m_dMinX && m_dMinY == other.m_dMinY && m_dMaxX == other.m_dMaxX &&
          m_dMaxY == other.m_dMaxY) ||
        m_Points.size() != other.m_Points.size())
        return false;
    for (size_t i = 0; i < m_Points.size(); ++i) {
        const sPoint& a = m_Points[i];
        const sPoint& b = other.m_Points[i];
        if (a.flag != b.flag || !(a.x == b.x) || !(a.y == b.y))
            return false;
    }
    return true;
}

bool CExtentPointList::FindPoint(double& x, double& y, unsigned char flag) const
{
    for (const sPoint& p : m_Points)
        if (p.flag == flag) {
            x = p.x;
            y = p.y;
            return true;
        }
    return false;
}

bool CExtentPointList::GetFarthestPair(double& x1, double& y1, double& x2, double& y2) const
{
    if (m_Points.size() < 2)
        return false;
    double best = -DBL_MAX;
    for (size_t i = 0; i < m_Points.size(); ++i)
        for (size_t k = 0; k < m_Points.size(); ++k) {
            if (i == k)
                continue;
            const sPoint& a = m_Points[i];
            const sPoint& b = m_Points[k];
            double d = ArcLength(a.x, a.y, b.x, b.y, 0.0);
            // Every pair is tried both ways round and a later tie wins, so of two points equally
            // far apart in both directions, the second is returned as the first end.
            if (d >= best) {
                best = d;
                x1 = a.x;
                y1 = a.y;
                x2 = b.x;
                y2 = b.y;
            }
        }
    return true;
}
