#include "foundation/Dms.h"

double DmsToDegrees(int32_t degrees, int32_t minutes, double seconds, char hemisphere)
{
    const double value = degrees + minutes / 60.0 + seconds / 3600.0;
    if (hemisphere == 'S' || hemisphere == 's' || hemisphere == 'W' || hemisphere == 'w')
        return -value;
    return value;
}

double DmsToDegrees(const sDms& dms)
{
    return DmsToDegrees(dms.degrees, dms.minutes, dms.seconds, dms.hemisphere);
}
