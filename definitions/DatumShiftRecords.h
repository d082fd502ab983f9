// The datum-shift header records of the project definitions and their
// in-place inversion.
//
// A seven-parameter shift is stored as one 88-byte record (type 206, "Datum
// Shift"); its yearly rates use the same layout (type 246, "Datum Epoch").
// Two 40-byte companions go with them: the rotation-centre record (type 188)
// and the epoch record (type 247). All fields are little-endian, as they lie
// in the settings buffer and the database file.
#pragma once

#include <cstddef>
#include <cstdint>

// Shift (206) or rate (246) record.
struct sDatumShiftRecord {
    int32_t nFromDatumId;   // 0
    int32_t nToDatumId;     // 4
    int32_t nRotationFlags; // 8: bit 0 coordinate-frame convention
    int32_t nRotationUnit;  // 12: 0 arc-seconds, 1 micro-radians, other radians (the inversion reads other as arc-seconds)
    int32_t nShiftId;       // 16
    int32_t nShiftMethod;   // 20
    int32_t nRotationModel; // 24: 0 to 4; 1 and 2 linearised, -1 asks for a first-order inverse
    int32_t nReserved28;    // 28: carried over to the rate record
    double dX, dY, dZ;      // 32, 40, 48: translations (rates: per year)
    double rX, rY, rZ;      // 56, 64, 72: rotations in the record's unit
    double dScalePpm;       // 80: scale difference in parts per million
};
static_assert(sizeof(sDatumShiftRecord) == 88);
static_assert(offsetof(sDatumShiftRecord, nShiftId) == 16);
static_assert(offsetof(sDatumShiftRecord, nRotationModel) == 24);
static_assert(offsetof(sDatumShiftRecord, dX) == 32);
static_assert(offsetof(sDatumShiftRecord, rX) == 56);
static_assert(offsetof(sDatumShiftRecord, dScalePpm) == 80);

// Rotation-centre record (188).
struct sDatumCentreRecord {
    int32_t nFromDatumId; // 0
    int32_t nToDatumId;   // 4
    int32_t nMode;        // 8: 0 none, 1 rotation about the centre
    int32_t nReserved12;
    double dX, dY, dZ;    // 16, 24, 32: the centre
};
static_assert(sizeof(sDatumCentreRecord) == 40);
static_assert(offsetof(sDatumCentreRecord, dX) == 16);

// Epoch record (247). Epochs are decimal years; 1900 or less is not set.
struct sDatumEpochRecord {
    int32_t nFromDatumId; // 0
    int32_t nToDatumId;   // 4
    int32_t nMode;        // 8: 1 or 2 time-dependent, other none
    int32_t nReserved12;
    double dReferenceEpoch; // 16
    double dEpoch;          // 24
    double dSecondEpoch;    // 32
};
static_assert(sizeof(sDatumEpochRecord) == 40);
static_assert(offsetof(sDatumEpochRecord, dReferenceEpoch) == 16);

// Turns the given records in place into those of the reverse shift. Any
// pointer may be null; the rate record is inverted only together with a
// shift record. A centre record in mode 1 takes the shift's translations
// into its centre; in any other non-zero mode translations and scale stay.
// Otherwise the shift record is inverted by its rotation model: 1 and 2
// negate the translations and the scale, -1 gives the first-order inverse,
// any other model the exact inverse of rotation model 0. Ids are swapped in
// all four records, stored rotations negated, and rounding noise cleared.
void InvertDatumShift(sDatumShiftRecord* shift, sDatumCentreRecord* centre,
                      sDatumShiftRecord* rates, sDatumEpochRecord* epoch);

// The same operation under the name the geodesy classes use.
inline void PrepareDatumShiftParameters(sDatumShiftRecord* shift, sDatumCentreRecord* centre,
                                        sDatumShiftRecord* rates, sDatumEpochRecord* epoch)
{
    InvertDatumShift(shift, centre, rates, epoch);
}

// Inverts a rate record on its own, through a zero shift that takes the
// rate record's ids, flags, unit, id, method and model.
void InvertDatumShiftRates(sDatumShiftRecord* rates, sDatumEpochRecord* epoch);
