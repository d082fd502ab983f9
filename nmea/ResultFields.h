// The fields of the navigation result that the sentence formats print, read
// at their byte offsets in the record.
#pragma once

#include "corelink/NodeResult.h"
#include "nmea/NMEA.h"

#include <cmath>
#include <limits>

namespace NmeaResult
{
inline double Latitude(const sNodeResult& r)
{
    return r.GetField<double>(NodeResultField::GgaLatitude);
}
inline double Longitude(const sNodeResult& r)
{
    return r.GetField<double>(NodeResultField::GgaLongitude);
}
inline double Easting(const sNodeResult& r)
{
    return r.GetField<double>(NodeResultField::Easting);
}
inline double Northing(const sNodeResult& r)
{
    return r.GetField<double>(NodeResultField::Northing);
}
inline double Height(const sNodeResult& r)
{
    return r.GetField<double>(NodeResultField::Height);
}
// Survey units per second; -999.0 or less: not available.
inline float Speed(const sNodeResult& r)
{
    return r.GetField<float>(NodeResultField::Speed);
}
// Degrees; -999.0 or less: not available.
inline float Course(const sNodeResult& r)
{
    return r.GetField<float>(NodeResultField::Course);
}
inline float Hdop(const sNodeResult& r)
{
    return r.GetField<float>(NodeResultField::Hdop);
}
inline float SecondDop(const sNodeResult& r)
{
    return r.GetField<float>(NodeResultField::SecondDop);
}
// A speed or course the result holds: finite and above -999.0, the mark
// of none. One rule for every sentence that prints them.
inline bool IsAvailable(float value)
{
    return IsNmeaValueAvailable(value);
}
// The course over ground with the grid convergence added, in single
// precision, as the driver's own heading adds it; AppendDegreesField brings
// it into one turn as it is printed. Not available (NaN) where either is
// not: a convergence of -999.0 is no correction to apply.
inline float TrueCourse(const sNodeResult& r)
{
    const float convergence = r.GetField<float>(NodeResultField::Convergence);
    if (!IsAvailable(convergence) || !IsAvailable(Course(r)))
        return std::numeric_limits<float>::quiet_NaN();
    return convergence + Course(r);
}
} // namespace NmeaResult
