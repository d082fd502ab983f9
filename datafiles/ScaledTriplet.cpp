/*
 * Converts positions between metres in doubles and three integers that share one unit code.
 * Decoding multiplies by the size of the unit; encoding scales by UnitsPerMetre and moves to
 * coarser units until all three values fit, so the returned code has to be stored with the
 * integers. When it differs from the code the owner's other triplets were written in,
 * RescaleScaledTriplet brings those to the new one.
 */
#include "datafiles/ScaledTriplet.h"

#include "geometry/Angles.h"

#include <cmath>
#include <cstdint>

namespace {

double Clamp(double v, double dLimit)
{
    return v > dLimit ? dLimit : (v < -dLimit ? -dLimit : v);
}

// a / 10^steps, halves away from zero, in exact integers.
LONG DivideRounded(LONG a, int steps)
{
    // The 64-bit width lets the smallest LONG be negated and d / 2 be added without overflow. For
    // -25 and one step, (25 + 5) / 10 = 3, hence -3.
    int64_t d = 1;
    for (int i = 0; i < steps; ++i)
        d *= 10;
    int64_t v = a;
    int64_t q = (v < 0 ? -v : v);
    q = (q + d / 2) / d;
    return static_cast<LONG>(v < 0 ? -q : q);
}

} // namespace

int MetricUnitStep(DWORD nUnit)
{
    switch (nUnit) {
    case RDKFlags::Millimetres: return 0;
    case RDKFlags::Centimetres: return 1;
    case RDKFlags::Decimetres: return 2;
    case RDKFlags::Metres: return 3;
    default: return -1;
    }
}

double UnitsPerMetre(DWORD nUnit)
{
    switch (nUnit) {
    case RDKFlags::Millimetres: return 1000.0;
    case RDKFlags::Centimetres: return 100.0;
    case RDKFlags::Decimetres: return 10.0;
    default: return 1.0;
    }
}

void DecodeScaledTriplet(LONG a, LONG b, LONG c, DWORD nUnit, double& x, double& y, double& z)
{
    switch (nUnit) {
    case RDKFlags::Centimetres: x = a * 0.01; y = b * 0.01; z = c * 0.01; break;
    case RDKFlags::Decimetres: x = a * 0.1; y = b * 0.1; z = c * 0.1; break;
    case RDKFlags::Metres: x = a; y = b; z = c; break;
    case RDKFlags::Millimetres: x = a * 0.001; y = b * 0.001; z = c * 0.001; break;
    // Depth takes up both b and c, so y decodes as 0. With b = 1 and c = 5 the sum is 32772 and z
    // is 327.72. Unsigned arithmetic makes a wrap well defined, and the signed cast brings back
    // negative depths.
    case RDKFlags::DepthOnly: {
        // b * 32767 + c in 32-bit arithmetic, as the writers formed it.
        uint32_t v = static_cast<uint32_t>(b) * 32767u + static_cast<uint32_t>(c);
        x = a * 0.01;
        y = 0.0;
        z = static_cast<int32_t>(v) * 0.01;
        break;
    }
    default: x = y = z = 0.0; break;
    }
}

DWORD EncodeScaledTriplet(double x, double y, double z, DWORD nUnit, double dLimit, LONG& a, LONG& b,
                          LONG& c)
{
    double scale = UnitsPerMetre(nUnit);
    x *= scale;
    y *= scale;
    z *= scale;
    // The three are tested together because they share one unit. With a limit of 32767, 400 m in
    // centimetres is 40000, so it is stored as 4000 decimetres.
    while (std::fabs(x) > dLimit || std::fabs(y) > dLimit || std::fabs(z) > dLimit) {
        if (nUnit == RDKFlags::Millimetres)
            nUnit = RDKFlags::Centimetres;
        else if (nUnit == RDKFlags::Centimetres)
            nUnit = RDKFlags::Decimetres;
        else if (nUnit == RDKFlags::Decimetres)
            nUnit = RDKFlags::Metres;
        else {
            // Nothing coarser than metres: keep the value as near as the
            // limit allows (x, y, z are metres once the chain is left).
            x = Clamp(x, dLimit);
            y = Clamp(y, dLimit);
            z = Clamp(z, dLimit);
            nUnit = RDKFlags::Metres;
            break;
        }
        x *= 0.1;
        y *= 0.1;
        z *= 0.1;
    }
    a = RoundToInt(x);
    b = RoundToInt(y);
    c = RoundToInt(z);
    return nUnit;
}

void RescaleScaledTriplet(LONG& a, LONG& b, LONG& c, DWORD nOldUnit, DWORD nNewUnit, double dLimit)
{
    if (nOldUnit == nNewUnit)
        return;
    int from = MetricUnitStep(nOldUnit);
    int to = MetricUnitStep(nNewUnit);
    // Coarsening stays in integers and needs no clamp, as the values only shrink: 12350
    // centimetres to metres is two steps, (12350 + 50) / 100 = 124.
    if (from >= 0 && to > from) {
        a = DivideRounded(a, to - from);
        b = DivideRounded(b, to - from);
        c = DivideRounded(c, to - from);
        return;
    }
    double x, y, z;
    DecodeScaledTriplet(a, b, c, nOldUnit, x, y, z);
    // A target without a metric step gets scale 0, which turns all three integers into 0. Going
    // finer can reach the limit: 400 m to centimetres gives 40000, held at 32767 for footprints.
    double scale = to >= 0 ? UnitsPerMetre(nNewUnit) : 0.0;
    a = RoundToInt(Clamp(x * scale, dLimit));
    b = RoundToInt(Clamp(y * scale, dLimit));
    c = RoundToInt(Clamp(z * scale, dLimit));
}

bool IsFiniteTriplet(double x, double y, double z)
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}
