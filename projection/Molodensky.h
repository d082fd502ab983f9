// CMolodensky: the abridged Molodensky transformation (EPSG Guidance Note
// 7-2, section 4.4.5.1) with the three translations of the shift record and
// the difference of the two datums' ellipsoids. The shift is evaluated at
// the start point and again, on the other ellipsoid, at the once-shifted
// point, and the two are averaged, which brings the round trip to second
// order. Ignores rotations, scale and centre. Geographic domain; latitude
// and longitude radians, heights in the axis unit. No datum grid is applied.
// A position on neither datum passes unchanged.
#pragma once

#include "projection/DatumShift.h"

class CMolodensky : public CDatumShift {
public:
    CMolodensky();

    int SetShiftId(int shiftId) override;
    int Initialize() override;
    void TransformGeographic(const CGeographicCoord& in, CGeographicCoord& out) override;
    void TransformGeographicToCartesian(const CGeographicCoord& in, CCartesianCoord& out) override;
    void TransformCartesianToGeographic(const CCartesianCoord& in, CGeographicCoord& out) override;
    void TransformCartesian(const CCartesianCoord& in, CCartesianCoord& out) override;

    void ShiftGeographic(const CGeographicCoord& in, CGeographicCoord& out) const;

    double m_dDeltaA = 0.0;
    double m_dDeltaF = 0.0;
    double m_dK = 0.0; // arc-second conversion, 1 within rounding
    double m_dG1 = 0.0; // f1 da + a1 df
    double m_dG2 = 0.0; // f2 da + a2 df

private:
    struct Terms {
        double dLatitude, dLongitude, dHeight;
    };
    Terms TermsAt(const CDatumEllipsoid& ellipsoid, double g, double latitude, double longitude) const;
};
