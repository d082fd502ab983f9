// The prime meridian of a datum: the longitude of its zero meridian east of
// Greenwich, kept with its cosine and sine so that every conversion of a
// position on that datum rotates with the same two numbers.
#pragma once

#include "platform/mfc/String.h"

class CPrimeMeridian {
public:
    // Greenwich: code -1, longitude 0.
    CPrimeMeridian();
    // longitudeDegrees east of Greenwich; code 8900 for one read from the
    // datum-shift list.
    CPrimeMeridian(LPCSTR name, double longitudeDegrees, int code);

    // Longitudes in radians.
    double ToGreenwich(double longitude) const { return longitude + m_dLongitude; }
    double FromGreenwich(double longitude) const { return longitude - m_dLongitude; }
    // Geocentric X, Y in place: Rotate turns by the meridian's longitude,
    // RotateBack undoes it.
    void Rotate(double& x, double& y) const;
    void RotateBack(double& x, double& y) const;

    int m_nCode;
    CString m_strName;
    double m_dLongitude; // radians east of Greenwich
    double m_dCos;
    double m_dSin;
};
