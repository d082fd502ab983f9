// CExtentPointList: the outermost plane points of a file's swaths. Each
// point widens a running box, and every point strictly inside the box is
// dropped, so only points on its edges stay. Held in memory only.
#pragma once

#include <vector>

class CExtentPointList {
public:
    struct sPoint {
        unsigned char flag;
        double x;
        double y;
    };

    CExtentPointList();
    ~CExtentPointList() = default;

    void Clear();
    void AddPoint(double x, double y, unsigned char flag);
    // Each point of the other through AddPoint; the list itself adds nothing.
    void Append(const CExtentPointList& other);
    // Box and points equal in order; any NaN makes it false.
    bool operator==(const CExtentPointList& other) const;
    bool FindPoint(double& x, double& y, unsigned char flag) const;
    // The pair farthest apart, the last of equal distances; false below two.
    bool GetFarthestPair(double& x1, double& y1, double& x2, double& y2) const;

    const std::vector<sPoint>& GetPoints() const { return m_Points; }

    double m_dMinX;
    double m_dMinY;
    double m_dMaxX;
    double m_dMaxY;

private:
    std::vector<sPoint> m_Points;
};
