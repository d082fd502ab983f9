// Fields the older point and transducer data records share: whole
// centimetres from metres, and the version-1 head.
#pragma once

#include "platform/mfc/Afx.h"

namespace OldRecordFields {

// Metres times 100, truncated toward zero; NaN gives 0 and values beyond
// the 32-bit range the nearest end.
LONG Centimetres(double metres);
// After the version byte: three ignored bytes, the time (CHVLTime archive
// form; another layout version raises Hvl::IArchiveException "HvlTime"),
// the system id (low byte) and the transducer id (remainder by 10000).
void ReadVersion1Head(CArchive& ar, double& dTime, BYTE& nSystem, BYTE& nTransducer);
// Three doubles of metres into centimetres.
void ReadCentimetres(CArchive& ar, LONG* dst);

} // namespace OldRecordFields
