// The geodetic set-up record: one project's datums, projection, datum shifts
// and chart-datum height models in one fixed 3080-byte record, as the core
// hands it to drivers in the settings buffer (block 9, record 1).
// Little-endian; angles in radians; slot n of the datums holds the datum
// record with id n + 1 (only slots 0 to 4 are used; id 0 is an empty slot).
#pragma once

#include "definitions/DatumShiftRecords.h"
#include "infrastructure/HeightModels.h"

#include <cstddef>
#include <cstdint>

inline constexpr int kGeodeticSetupDatumSlots = 9;
inline constexpr int kGeodeticSetupUsedDatumSlots = 5;
inline constexpr int kGeodeticSetupShiftSlots = 4;

struct sGeodeticSetup {
    int32_t nProjectionType;        // 0 none, 1-27, 999, 1000 geographical grid
    int32_t nLocalGridKind;         // 0 none, 1001, 1002, 1003
    double dProjection[8];          // projection parameters p1 to p8
    double dLocalGrid[12];          // two groups of six
    char szProjectionName[60];      // zero-terminated; the local grid's name when there is one
    int16_t nCorrectionCodeA;
    int16_t nCorrectionCodeB;
    sDatumRecord datums[kGeodeticSetupDatumSlots];
    sDatumShiftRecord shifts[kGeodeticSetupShiftSlots];
    sDatumShiftRecord rates[kGeodeticSetupShiftSlots];
    sDatumCentreRecord centres[kGeodeticSetupShiftSlots];
    sDatumEpochRecord epochs[kGeodeticSetupShiftSlots];
    sHeightModelRecord chartDatum;
    sHeightModelRecord meanWaterLevel;
    int32_t nWgs84Slot;             // -1 none
    uint32_t nFlags;                // bit 0: satellite navigation with its WGS 84 requirement met
    uint32_t nModelStatus;          // lowest four bits always clear
    float fUtcToGps;                // seconds, 18.0 by default
    double dSurveyUnitFactor;       // 1.0 by default
};
static_assert(sizeof(sGeodeticSetup) == 3080);
static_assert(offsetof(sGeodeticSetup, dProjection) == 8);
static_assert(offsetof(sGeodeticSetup, dLocalGrid) == 72);
static_assert(offsetof(sGeodeticSetup, szProjectionName) == 168);
static_assert(offsetof(sGeodeticSetup, nCorrectionCodeA) == 228);
static_assert(offsetof(sGeodeticSetup, nCorrectionCodeB) == 230);
static_assert(offsetof(sGeodeticSetup, datums) == 232);
static_assert(offsetof(sGeodeticSetup, shifts) == 880);
static_assert(offsetof(sGeodeticSetup, rates) == 1232);
static_assert(offsetof(sGeodeticSetup, centres) == 1584);
static_assert(offsetof(sGeodeticSetup, epochs) == 1744);
static_assert(offsetof(sGeodeticSetup, chartDatum) == 1904);
static_assert(offsetof(sGeodeticSetup, meanWaterLevel) == 2480);
static_assert(offsetof(sGeodeticSetup, nWgs84Slot) == 3056);
static_assert(offsetof(sGeodeticSetup, nFlags) == 3060);
static_assert(offsetof(sGeodeticSetup, nModelStatus) == 3064);
static_assert(offsetof(sGeodeticSetup, fUtcToGps) == 3068);
static_assert(offsetof(sGeodeticSetup, dSurveyUnitFactor) == 3072);
