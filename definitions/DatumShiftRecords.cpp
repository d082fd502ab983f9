// Inversion of the datum-shift records in place.
//
// Notation: a, b, c are the rotations about X, Y, Z in radians, in the
// position-vector sense (a coordinate-frame record's stored values reversed);
// T = (dX, dY, dZ); s the scale difference in ppm; k = 1 / (1 + s 1e-6).
// The exact inverse uses the transpose of Rz(c) Ry(b) Rx(a), the matrix of
// rotation model 0, so that x = k M^T (x' - T) undoes x' = T + (1 + s) M x.
#include "definitions/DatumShiftRecords.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kTranslationNoise = 1e-6; // below a micrometre
constexpr double kAngleNoise = 1e-9;       // rotations and scale in their stored units

struct WorkingRotation {
    double a, b, c;
};

WorkingRotation RotationOf(const sDatumShiftRecord& r)
{
    const double factor = r.nRotationUnit == 1 ? 1e-6 : kDegToRad / 3600.0;
    const double sign = r.nRotationFlags == 1 ? -1.0 : 1.0;
    return {sign * r.rX * factor, sign * r.rY * factor, sign * r.rZ * factor};
}

void NegateTranslationsAndScale(sDatumShiftRecord& r)
{
    r.dX = -r.dX;
    r.dY = -r.dY;
    r.dZ = -r.dZ;
    r.dScalePpm = -r.dScalePpm;
}

void InvertFirstOrder(sDatumShiftRecord& r)
{
    const auto [a, b, c] = RotationOf(r);
    const double s = r.dScalePpm;
    const double k = 1.0 / (1.0 + s * 1e-6);
    const double x = r.dX, y = r.dY, z = r.dZ;
    r.dX = -(k * x + c * y - b * z);
    r.dY = -(k * y - c * x + a * z);
    r.dZ = -(k * z + b * x - a * y);
    r.dScalePpm = -s + s * s * 1e-6;
}

void InvertExact(sDatumShiftRecord& r)
{
    const auto [a, b, c] = RotationOf(r);
    const double k = 1.0 / (1.0 + r.dScalePpm * 1e-6);
    const double sa = std::sin(a), ca = std::cos(a);
    const double sb = std::sin(b), cb = std::cos(b);
    const double sc = std::sin(c), cc = std::cos(c);
    const double m[3][3] = {
        {cc * cb, sc * cb, -sb},
        {cc * sb * sa - sc * ca, cc * ca + sc * sb * sa, cb * sa},
        {cc * sb * ca + sc * sa, sc * sb * ca - cc * sa, cb * ca},
    };
    const double t[3] = {r.dX, r.dY, r.dZ};
    double out[3];
    for (int i = 0; i < 3; ++i)
        out[i] = -k * (m[i][0] * t[0] + m[i][1] * t[1] + m[i][2] * t[2]);
    r.dX = out[0];
    r.dY = out[1];
    r.dZ = out[2];
    r.dScalePpm = (k - 1.0) * 1e6;
}

void InvertByModel(sDatumShiftRecord& r)
{
    if (r.nRotationModel == -1)
        InvertFirstOrder(r);
    else
        InvertExact(r);
}

double Clean(double value, double noise)
{
    return std::fabs(value) < noise ? 0.0 : value;
}

void SwapIdsAndNegateRotations(sDatumShiftRecord& r)
{
    const int32_t from = r.nFromDatumId;
    r.nFromDatumId = r.nToDatumId;
    r.nToDatumId = from;
    r.rX = -r.rX;
    r.rY = -r.rY;
    r.rZ = -r.rZ;
}

void CleanRecord(sDatumShiftRecord& r)
{
    r.dX = Clean(r.dX, kTranslationNoise);
    r.dY = Clean(r.dY, kTranslationNoise);
    r.dZ = Clean(r.dZ, kTranslationNoise);
    r.rX = Clean(r.rX, kAngleNoise);
    r.rY = Clean(r.rY, kAngleNoise);
    r.rZ = Clean(r.rZ, kAngleNoise);
    r.dScalePpm = Clean(r.dScalePpm, kAngleNoise);
}

} // namespace

void InvertDatumShift(sDatumShiftRecord* shift, sDatumCentreRecord* centre,
                      sDatumShiftRecord* rates, sDatumEpochRecord* epoch)
{
    sDatumShiftRecord s{};
    sDatumShiftRecord r{};
    if (shift)
        std::memcpy(&s, shift, sizeof s);
    // Rates belong to a shift; on their own they go through InvertDatumShiftRates.
    if (!shift)
        rates = nullptr;
    if (rates)
        std::memcpy(&r, rates, sizeof r);
    const int32_t oldFrom = s.nFromDatumId;
    const int32_t oldTo = s.nToDatumId;

    if (centre && centre->nMode != 0) {
        if (centre->nMode == 1) {
            centre->dX += s.dX;
            centre->dY += s.dY;
            centre->dZ += s.dZ;
            NegateTranslationsAndScale(s);
            NegateTranslationsAndScale(r);
        }
    } else {
        const bool linear = s.nRotationModel == 1 || s.nRotationModel == 2;
        if (linear)
            NegateTranslationsAndScale(s);
        else
            InvertByModel(s);
        if (rates) {
            if (linear)
                NegateTranslationsAndScale(r);
            else
                InvertByModel(r);
        }
        // The centre of an inverted shift without centre mode is the origin.
        if (centre)
            centre->dX = centre->dY = centre->dZ = 0.0;
    }

    SwapIdsAndNegateRotations(s);
    SwapIdsAndNegateRotations(r);
    if (centre) {
        centre->nFromDatumId = oldTo;
        centre->nToDatumId = oldFrom;
        centre->dX = Clean(centre->dX, kTranslationNoise);
        centre->dY = Clean(centre->dY, kTranslationNoise);
        centre->dZ = Clean(centre->dZ, kTranslationNoise);
    }
    if (epoch) {
        epoch->nFromDatumId = oldTo;
        epoch->nToDatumId = oldFrom;
    }
    CleanRecord(s);
    CleanRecord(r);
    if (shift)
        std::memcpy(shift, &s, sizeof s);
    if (rates)
        std::memcpy(rates, &r, sizeof r);
}

void InvertDatumShiftRates(sDatumShiftRecord* rates, sDatumEpochRecord* epoch)
{
    if (!rates)
        return;
    sDatumShiftRecord shift{};
    std::memcpy(&shift, rates, offsetof(sDatumShiftRecord, dX));
    sDatumCentreRecord centre{};
    centre.nFromDatumId = rates->nFromDatumId;
    centre.nToDatumId = rates->nToDatumId;
    InvertDatumShift(&shift, &centre, rates, epoch);
}
