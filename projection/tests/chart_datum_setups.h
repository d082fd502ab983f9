// Set-up records of the chart-datum tests: UTM zone 31 on WGS 84 alone, and
// on ED50 with WGS 84 in slot 1 and a seven-parameter shift.
#pragma once

#include "tools/setup-record/SetupRecordBuilder.h"

namespace chart_datum_test {

constexpr double kWgs84A = 6378137.0, kWgs84Rf = 298.257223563; // EPSG:7030
constexpr double kIntlA = 6378388.0, kIntlRf = 297.0;           // EPSG:7022
constexpr double kGrs80A = 6378137.0, kGrs80Rf = 298.257222101; // EPSG:7019

inline sGeodeticSetup Wgs84Only()
{
    CSetupRecordBuilder b;
    b.Utm(31, true);
    b.AddDatum("WGS 84", "WGS 84", kWgs84A, kWgs84Rf);
    b.Wgs84Slot(0);
    return b.Record();
}

inline sGeodeticSetup Ed50Wgs84()
{
    CSetupRecordBuilder b;
    b.Utm(31, true);
    b.AddDatum("ED50", "International 1924", kIntlA, kIntlRf);
    const int slot = b.AddDatum("WGS 84", "WGS 84", kWgs84A, kWgs84Rf);
    b.Wgs84Slot(slot);
    b.ShiftFromSurvey(slot, 0, -89.5, -93.8, -123.1, 0.0, 0.0, -0.156, 1.2);
    return b.Record();
}

} // namespace chart_datum_test
