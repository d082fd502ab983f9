// CFixedHeightShift: the seven-parameter shift applied with the ellipsoidal
// height held at a fixed value on each side (the pseudo-RD transformation
// of shift ids 159 and 9281: 43 m on the side that is not Bessel 1841, 0 m
// on the Bessel side); the height difference taken off is added back to the
// result. Geographic domain; lengths in the datums' axis unit, angles
// radians. A position on neither datum leaves the output untouched.
#pragma once

#include "projection/DatumShift.h"

class CFixedHeightShift : public CDatumShift {
public:
    CFixedHeightShift();

    int SetShiftId(int shiftId) override;
    int Initialize() override;
    void TransformGeographic(const CGeographicCoord& in, CGeographicCoord& out) override;
    void TransformGeographicToCartesian(const CGeographicCoord& in, CCartesianCoord& out) override;
    void TransformCartesianToGeographic(const CCartesianCoord& in, CGeographicCoord& out) override;
    void TransformCartesian(const CCartesianCoord& in, CCartesianCoord& out) override;

    void TransformAtFixedHeight(const CGeographicCoord& in, CGeographicCoord& out);

    bool m_bFixedHeight = false;
    double m_dFixedHeight1 = 0.0;
    double m_dFixedHeight2 = 0.0;
};
