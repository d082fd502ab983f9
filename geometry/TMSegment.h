// One segment of a SET or PLINE of a PRO project: a straight piece or an arc
// from a start vertex to the next. The layout is shared by the CAD/DTM
// adapter and the survey-line transformation, so it is fixed byte for byte:
// seen as twelve 64-bit values, [0] holds the two integers (unused by the
// survey-line records), [1..11] the doubles in order.
#pragma once

#include <cstddef>
#include <cstdint>

struct TMSegment {
    int32_t record; // the SET or PLINE record
    int32_t index;  // 1-based entry where the segment starts
    double x1, y1, z1;
    double x2, y2, z2;
    double kp1, kp2; // km
    double radius;   // 0 straight, else the signed arc radius
    double attr1, attr2;
};
static_assert(sizeof(TMSegment) == 96);
static_assert(offsetof(TMSegment, record) == 0 && offsetof(TMSegment, index) == 4);
static_assert(offsetof(TMSegment, x1) == 8 && offsetof(TMSegment, y1) == 16 && offsetof(TMSegment, z1) == 24);
static_assert(offsetof(TMSegment, x2) == 32 && offsetof(TMSegment, y2) == 40 && offsetof(TMSegment, z2) == 48);
static_assert(offsetof(TMSegment, kp1) == 56 && offsetof(TMSegment, kp2) == 64);
static_assert(offsetof(TMSegment, radius) == 72 && offsetof(TMSegment, attr1) == 80 && offsetof(TMSegment, attr2) == 88);
