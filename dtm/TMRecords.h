// Description records that CTMProjectFile hands to its callers and takes
// back. Plain data: the caller clears them before a call. The attribute
// blocks of TMPointInfo and TMLineAttr are laid out as the engine's raw
// "Point" and "Line" buffers, since those buffers are read straight into them.
#pragma once

#include "geometry/TMSegment.h"
#include "dtm/engine/dtm_engine.h"
#include "platform/mfc/Collections.h"

#include <cstddef>
#include <cstdint>

struct TMRecordInfo {
    int32_t record;
    int32_t type;
    int32_t layer;
    int32_t colour;
    int32_t engineValue5;
    int32_t linkRecord;
    int32_t engineValue7;
    int32_t engineValue8;
    int32_t status; // bit 31: a fresh profile line; bit 7 the only bit written back
    int32_t count;  // entries; for TEXT the length of its text
    char name[81];  // TEXT: its first 80 characters; BLOCK: the block name
    char hyperlink[256];
    char comment1[256];
};
static_assert(offsetof(TMRecordInfo, name) == 40 && offsetof(TMRecordInfo, hyperlink) == 121 &&
              offsetof(TMRecordInfo, comment1) == 377 && sizeof(TMRecordInfo) == 636);

struct TMPointInfo {
    int32_t record;
    double x, y, z;
    // The attribute block: the 48 bytes of the "Point" buffer.
    double kp;
    double radius1; // arc from this point to the next of its SET; 0 straight
    double radius2;
    int32_t setrec; // 0 for a free point
    int32_t reserved;
    double attr1, attr2;
    int32_t radiusPoint; // 1 when its SET entry is negative
};
static_assert(offsetof(TMPointInfo, x) == 8 && offsetof(TMPointInfo, kp) == 32 && sizeof(TMPointInfo) == 88);
static_assert(offsetof(TMPointInfo, radius1) - offsetof(TMPointInfo, kp) == offsetof(TM_PointBuffer, radius1) &&
              offsetof(TMPointInfo, radius2) - offsetof(TMPointInfo, kp) == offsetof(TM_PointBuffer, radius2) &&
              offsetof(TMPointInfo, setrec) - offsetof(TMPointInfo, kp) == offsetof(TM_PointBuffer, setrec) &&
              offsetof(TMPointInfo, attr1) - offsetof(TMPointInfo, kp) == offsetof(TM_PointBuffer, attr1) &&
              offsetof(TMPointInfo, attr2) - offsetof(TMPointInfo, kp) == offsetof(TM_PointBuffer, attr2) &&
              offsetof(TMPointInfo, radiusPoint) - offsetof(TMPointInfo, kp) == sizeof(TM_PointBuffer));

struct TMLineAttr {
    int32_t kpScaled; // recomputed on reading
    int32_t reserved1;
    double kpscalefactor;
    int32_t radiuspoints;
    int32_t reserved2;
};
static_assert(sizeof(TMLineAttr) == sizeof(TM_LineBuffer) && offsetof(TMLineAttr, kpscalefactor) == 8 &&
              offsetof(TMLineAttr, radiuspoints) == 16);

struct TMObjectInfo {
    char projectPath[260];
    char name[81];
    int32_t count;
    int32_t kind; // 0 point, 1 line of one segment, 2 of several
    int32_t reserved;
    double x1, y1;
    double x2, y2;
    double spare1, spare2;
    double attr1, attr2;
    double radius;
    double kp1, kp2;
    int32_t colour;
    int32_t segmentIndex; // -1 point, 0 line
    int32_t record;
};

struct sProfileAttr {
    int32_t record;
    int32_t index;
    double value1, value2;
};

struct TMProfile {
    double x1, y1, x2, y2;
    CArray<sProfileAttr, const sProfileAttr&> points;
};

struct CpRange {
    int32_t first, last;
};

struct TMViewPort {
    double xmin, ymin, xmax, ymax;
    double aspect;
    int32_t width, height;
    int32_t valid;
    int32_t offsetX, offsetY;
};

struct TMLayerInfo {
    int32_t index;
    char name[17];
    int32_t colour1;
    int32_t colour2;
    int32_t visible;
    int32_t locked;
    int32_t isolated;
    int32_t current;
    int32_t objectCount;
    int32_t dtm;
};

struct TMProjectHeader {
    float version;
    int32_t value9;
    int32_t value10;
};
