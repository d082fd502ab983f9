// The scaled triplet of pings, footprints and node data records: three
// integers and the unit code held in the owner's flags word, and the flag
// bits those owners share.
#pragma once

#include "platform/win32/Types.h"

namespace RDKFlags {
constexpr DWORD UnitMask = 0x11800000;
constexpr DWORD Centimetres = 0x00000000;
constexpr DWORD Decimetres = 0x00800000;
constexpr DWORD Metres = 0x01000000;
constexpr DWORD Millimetres = 0x10000000;
constexpr DWORD DepthOnly = 0x01800000;

constexpr DWORD Rejected1 = 0x00010000;
constexpr DWORD Rejected2 = 0x00020000;
constexpr DWORD Valid = 0x00040000;
constexpr DWORD OnlineTide = 0x00080000;

constexpr double PingLimit = 2147483647.0;
constexpr double FootPrintLimit = 32767.0;

// The flags word with its unit code replaced by nUnit.
constexpr DWORD WithUnit(DWORD flags, DWORD nUnit) { return (flags & ~UnitMask) | (nUnit & UnitMask); }
// The valid bit set exactly when neither rejection bit is.
constexpr DWORD WithValidBit(DWORD flags)
{
    return (flags & (Rejected1 | Rejected2)) ? (flags & ~Valid) : (flags | Valid);
}
} // namespace RDKFlags

// x, y, z in metres by the unit code (already masked); an unlisted code gives 0.
void DecodeScaledTriplet(LONG a, LONG b, LONG c, DWORD nUnit, double& x, double& y, double& z);

// Encodes metres in the unit nUnit, coarsening it while a value exceeds the
// limit; returns the unit code to store. Halves round away from zero. A value
// beyond the limit even in metres is clamped to +-limit in metres (the code
// then is metres) rather than given a code no decoder knows.
DWORD EncodeScaledTriplet(double x, double y, double z, DWORD nUnit, double dLimit, LONG& a, LONG& b,
                          LONG& c);

// Re-expresses integers held in nOldUnit in nNewUnit, so that an owner's
// other triplets stay right when one encoding coarsened the shared unit.
// Between the metric units it is an exact division by ten per step, halves
// away from zero; otherwise the metres are re-encoded, clamped to the limit.
void RescaleScaledTriplet(LONG& a, LONG& b, LONG& c, DWORD nOldUnit, DWORD nNewUnit, double dLimit);

// The metric units from fine to coarse: millimetres 0 to metres 3; -1 for
// depth only and the unlisted codes.
int MetricUnitStep(DWORD nUnit);
// The integers one metre takes in a metric unit (1 for the others).
double UnitsPerMetre(DWORD nUnit);

// False for a NaN or an infinity: setters leave their triplet alone then.
bool IsFiniteTriplet(double x, double y, double z);
