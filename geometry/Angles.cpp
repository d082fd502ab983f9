/*
 * Reduces angles to one turn and builds differences, means, interpolation, bearings and rounding
 * on that. The signed reductions first call their unsigned counterpart and then fold the upper
 * half down, so both agree on the edges. Differences instead go through OnceInto180, which
 * corrects by a single turn, so their inputs should not be many turns apart. Bearings are worked
 * out in radians and the degree versions scale the result. The functions share no state, and
 * conversions to 32-bit integers pass through one range-checked helper.
 */
#include "geometry/Angles.h"

#include "geometry/GeometryInternal.h"

#include <cmath>
#include <limits>

namespace {

using geometry_internal::kPi;
using geometry_internal::kTwoPi;
using geometry_internal::OnceInto180;

// The 32-bit conversion of a value already rounded to an integer; values outside
// the range (and NaN) give the integer minimum instead of undefined behaviour.
int32_t ToInt32(double v)
{
    // Written as a negated range test because NaN fails both comparisons and so lands in the
    // fallback.
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

double HalfAwayFromZero(double x)
{
    // floor(x + 0.5) alone would turn -2.5 into -2; the ceil branch gives -3, mirroring 2.5 to 3.
    return x >= 0.0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
}

} // namespace

double NormalizeAngle360(double a)
{
    if (std::isnan(a))
        return a;
    // fmod is exact where a - trunc(a / 360) * 360 loses the remainder for huge
    // angles (which would leave the loops below spinning forever).
    if (a < -3600.0 || a > 3600.0)
        a = std::fmod(a, 360.0);
    // After the reduction above at most ten passes are needed. An infinite angle has become NaN in
    // fmod, and NaN fails both loop conditions, so the loops end.
    while (a >= 360.0)
        a -= 360.0;
    while (a < 0.0)
        a += 360.0;
    // A tiny negative angle plus 360 rounds to 360 itself.
    if (a >= 360.0)
        a = 0.0;
    return a;
}

double NormalizeAngle180(double a)
{
    double n = NormalizeAngle360(a);
    // Exactly 180 stays positive, while 181 becomes -179.
    if (n > 180.0)
        n -= 360.0;
    return n;
}

double NormalizeGon400(double a)
{
    double whole;
    // The fraction of a turn keeps the sign of a: -100 gives -0.25, hence -100, and the next step
    // lifts it to 300.
    double f = std::modf(a / 400.0, &whole) * 400.0;
    if (f < 0.0)
        f += 400.0;
    if (f >= 400.0) // a tiny negative value plus 400 rounds to 400
        f = 0.0;
    return f;
}

double NormalizeGon200(double a)
{
    double n = NormalizeGon400(a);
    if (n > 200.0)
        n -= 400.0;
    return n;
}

double NormalizeRad2Pi(double a)
{
    double whole;
    double f = std::modf(a / kTwoPi, &whole) * kTwoPi;
    if (f < 0.0)
        f += kTwoPi;
    if (f >= kTwoPi) // a tiny negative value plus 2 pi rounds to 2 pi
        f = 0.0;
    return f;
}

double NormalizeRadPi(double a)
{
    double n = NormalizeRad2Pi(a);
    if (n > kPi)
        n -= kTwoPi;
    return n;
}

double ModTwoPi(double a)
{
    return std::fmod(a, kTwoPi);
}

double WrapOnce(double x, double period)
{
    if (period == 0.0)
        return x;
    if (x < 0.0)
        x += period;
    // Not an else branch: a tiny negative x plus period can round to period itself and must then
    // drop to 0. Values further out move one step, so 800 with period 360 gives 440.
    if (x >= period)
        x -= period;
    return x;
}

double WrapToRange(double x, double lo, double hi, double fallback)
{
    const double w = hi - lo;
    // The sign of lo decides which end is closed. For 0 to 360, 370 gives 10 and -10 gives 350,
    // but 720 gives fallback; for -180 to 180, 540 still gives 180.
    if (lo >= 0.0) {
        if (x >= lo && x < hi)
            return x;
        if (x >= 2.0 * lo - hi && x < lo)
            return x + w;
        if (x >= hi && x < 2.0 * hi - lo)
            return x - w;
        return fallback;
    }
    if (x > lo && x <= hi)
        return x;
    if (x > 2.0 * lo - hi && x <= lo)
        return x + w;
    if (x > hi && x <= 2.0 * hi - lo)
        return x - w;
    return fallback;
}

double AngleDifference(double a, double b)
{
    return OnceInto180(a - b);
}

double PlainDifference(double a, double b)
{
    return a - b;
}

double MeanAngle360(double a, double b)
{
    double m = (a + b) / 2.0;
    // When the inputs are more than half a turn apart, the plain mean points the opposite way: 350
    // and 10 average to 180, and taking off 180 gives 0.
    if (a - b > 180.0 || a - b < -180.0)
        m -= 180.0;
    return NormalizeAngle360(m);
}

double MeanAngle180(double a, double b)
{
    double m = MeanAngle360(a, b);
    if (m > 180.0)
        m -= 360.0;
    return m;
}

double AngleRate(double a, double b, double dt)
{
    if (dt == 0.0)
        return 0.0;
    return NormalizeAngle180(AngleDifference(a, b) / dt);
}

bool IsAngleWithin(double a, double b, double tolerance)
{
    double d = NormalizeAngle360(b - a);
    if (d > 180.0)
        d -= 360.0;
    return std::fabs(d) < tolerance;
}

bool IsBetweenBearings(const double* reference, const double* a, const double* b)
{
    const double da = OnceInto180(*a - *reference);
    const double db = OnceInto180(*b - *reference);
    const double lo = da < db ? da : db;
    const double hi = da < db ? db : da;
    // With opposite signs the reference lies between the two, but perhaps in the larger sector;
    // the sum rules that out. Around reference 0, bearings 350 and 20 give 10 + 20 and pass, 260
    // and 100 give 100 + 100 and fail.
    return lo < 0.0 && 0.0 < hi && std::fabs(hi) + std::fabs(lo) < 180.0;
}

double InterpolateBearing(double t, double a0, double a1)
{
    // Takes the shorter way: from 350 to 10 the difference is 20, so t = 0.5 gives 360 and then 0.
    // One correction is enough for a0 in [0, 360) and t in 0 to 1.
    const double d = OnceInto180(a1 - a0);
    double r = a0 + t * d;
    if (r >= 360.0)
        r -= 360.0;
    else if (r < 0.0)
        r += 360.0;
    return r;
}

namespace {

double InterpolateAngleUnwrapped(double x0, double x1, double a0, double a1, double x)
{
    // Raises the smaller angle by a turn so that the straight line between the two runs the short
    // way: 350 and 10 become 350 and 370.
    if (a0 - a1 > 180.0)
        a1 += 360.0;
    else if (a0 - a1 < -180.0)
        a0 += 360.0;
    const double d = a1 - a0;
    double r;
    if (std::fabs(d) < 1e-10)
        r = a0;
    else if (std::fabs(x1 - x0) < 1e-10)
        r = (a0 + a1) / 2.0;
    else
        r = a0 + (x - x0) / (x1 - x0) * d;
    // The clamp has to come before the normalisation, because the limits may lie above 360, as
    // with 370.
    const double lo = a0 < a1 ? a0 : a1;
    const double hi = a0 < a1 ? a1 : a0;
    if (r < lo)
        r = lo;
    if (r > hi)
        r = hi;
    return NormalizeAngle360(r);
}

} // namespace

double InterpolateAngle180(double x0, double x1, double a0, double a1, double x)
{
    double r = InterpolateAngleUnwrapped(x0, x1, a0, a1, x);
    if (r > 180.0)
        r -= 360.0;
    return r;
}

double InterpolateAngle360(double x0, double x1, double a0, double a1, double x)
{
    return InterpolateAngleUnwrapped(x0, x1, a0, a1, x);
}

double InterpolateAngleInUnits(double x0, double x1, double a0, double a1, double x, double s)
{
    // -1.0 is compared exactly as the marker, so it cannot be passed as a real angle. With one
    // angle missing the other is returned, with both missing 0.0.
    if (a0 == -1.0)
        return a1 == -1.0 ? 0.0 : a1;
    if (a1 == -1.0)
        return a0;
    double d = a1 - a0;
    if (std::fabs(d) < 1e-10)
        return a0;
    // Units per degree: with s = 0.1, f is 10 and a full turn is 3600 units.
    const double f = s == 0.0 ? 1.0 : 1.0 / std::fabs(s);
    if (d > 180.0 * f)
        d -= 360.0 * f;
    else if (d < -180.0 * f)
        d += 360.0 * f;
    if (std::fabs(x1 - x0) >= 1e-10)
        return a0 + (x - x0) / (x1 - x0) * d;
    return a0 + d / 2.0;
}

double BearingRadFromDelta(double dx, double dy)
{
    if (dx == 0.0 && dy == 0.0)
        return 0.0;
    // Passing dx first measures from north, clockwise: due east (1, 0) gives pi / 2.
    double b = std::atan2(dx, dy);
    if (b < 0.0)
        b += kTwoPi;
    // A due-north vector with a minute negative dx would otherwise come out just below 2 pi
    // instead of 0.
    if (std::fabs(b - kTwoPi) < 1e-10)
        b = 0.0;
    return b;
}

double BearingFromDelta(double dx, double dy)
{
    return BearingRadFromDelta(dx, dy) * kRadToDeg;
}

double TangentBearingRadFromDelta(double dx, double dy, double r, bool atStart)
{
    const double c = BearingRadFromDelta(dx, dy);
    if (r == 0.0)
        return c;
    // Half the chord over the radius is the sine of half the central angle. A chord longer than
    // the diameter is held at 1 and treated as a half circle.
    double s = std::sqrt(dx * dx + dy * dy) / 2.0 / std::fabs(r);
    if (s > 1.0)
        s = 1.0;
    else if (s < -1.0)
        s = -1.0;
    const double h = kPi / 2.0 - std::acos(s); // half the central angle
    double b;
    // The tangent deviates from the chord by half the central angle, in opposite directions at the
    // two ends. With a chord due north, h = 45 degrees and r > 0, the path starts at 315 and ends
    // at 45.
    if (r > 0.0)
        b = atStart ? c - h : c + h;
    else
        b = atStart ? c + h : c - h;
    if (b < 0.0)
        b += kTwoPi;
    else if (b >= kTwoPi)
        b -= kTwoPi;
    return b;
}

double TangentBearingRad(double x0, double y0, double x1, double y1, double r, bool atStart)
{
    return TangentBearingRadFromDelta(x1 - x0, y1 - y0, r, atStart);
}

double TangentBearingFromDelta(double dx, double dy, double r, bool atStart)
{
    return TangentBearingRadFromDelta(dx, dy, r, atStart) * kRadToDeg;
}

double TangentBearing(double x0, double y0, double x1, double y1, double r, bool atStart)
{
    return TangentBearingRadFromDelta(x1 - x0, y1 - y0, r, atStart) * kRadToDeg;
}

static char HemisphereLetter(double a, bool isLatitude)
{
    if (isLatitude)
        return a >= 0.0 ? 'N' : 'S';
    return a >= 0.0 ? 'E' : 'W';
}

void DegreesToDms(double a, bool isLatitude, int32_t* degrees, int32_t* minutes, double* seconds,
                  char* hemisphere)
{
    const double abs_a = std::fabs(a);
    // The parts are cut, not rounded, so seconds such as 59.9999 print as 60 with few decimals.
    // For latitude -33.75 the result is 33, 45, 0 and 'S'; the sign survives in the letter alone.
    const double d = std::floor(abs_a);
    const double m = (abs_a - d) * 60.0;
    const double mi = std::floor(m);
    *degrees = ToInt32(d);
    *minutes = ToInt32(mi);
    *seconds = (m - mi) * 60.0;
    *hemisphere = HemisphereLetter(a, isLatitude);
}

int DegreesToDm(double a, bool isLatitude, int32_t* degrees, double* minutes, char* hemisphere)
{
    const double abs_a = std::fabs(a);
    const double d = std::floor(abs_a);
    *degrees = ToInt32(d);
    *minutes = (abs_a - d) * 60.0;
    *hemisphere = HemisphereLetter(a, isLatitude);
    return static_cast<unsigned char>(*hemisphere);
}

int32_t RoundToInt(double x)
{
    return ToInt32(HalfAwayFromZero(x));
}

double RoundToScale(double x, double scale)
{
    const double v = x * scale;
    // Checked before RoundToInt, which would answer an oversized value with INT32_MIN.
    if (std::fabs(v) >= 2147483647.0)
        return x;
    return RoundToInt(v) / scale;
}

double RoundToStep(double x, double step)
{
    if (step == 0.0)
        return 0.0;
    // Works in steps per unit: 7.3 with step 0.25 gives 29.2, rounded to 29, and 29 / 4 = 7.25.
    const double k = 1.0 / step;
    const double v = x * k;
    if (std::fabs(v) >= 2147483647.0)
        return x;
    return RoundToInt(v) / k;
}
