#include "datafiles/OldRecordFields.h"

#include "corelink/mfc_archive_wrapper.h"
#include "foundation/HVLTime.h"

#include <cmath>

namespace OldRecordFields {

LONG Centimetres(double metres)
{
    // Truncation toward zero; NaN and values beyond the 32-bit range become 0
    // or the nearest end rather than an undefined conversion.
    double v = std::trunc(metres * 100.0);
    if (std::isnan(v))
        return 0;
    if (v > 2147483647.0)
        return 2147483647;
    if (v < -2147483648.0)
        return static_cast<LONG>(-2147483647 - 1);
    return static_cast<LONG>(v);
}

// The version-1 head after the version byte: three ignored bytes, the time,
// the system and the transducer id (remainder of its division by 10000).
void ReadVersion1Head(CArchive& ar, double& dTime, BYTE& nSystem, BYTE& nTransducer)
{
    BYTE skip[3];
    ar >> skip[0] >> skip[1] >> skip[2];
    CHVLTime time;
    Hvl::MFCArchiveWrapper wrapper(ar);
    time.serialize_from(wrapper);
    dTime = time.IsValid() ? time.GetTotalSeconds() : 0.0;
    DWORD system, transducer;
    ar >> system >> transducer;
    nSystem = static_cast<BYTE>(system);
    nTransducer = static_cast<BYTE>(static_cast<LONG>(transducer) % 10000);
}

void ReadCentimetres(CArchive& ar, LONG* dst)
{
    for (int i = 0; i < 3; ++i) {
        double v;
        ar >> v;
        dst[i] = Centimetres(v);
    }
}

} // namespace OldRecordFields
