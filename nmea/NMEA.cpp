#include "nmea/NMEA.h"

#include "foundation/LatLonText.h"

namespace {

CString FormatAngle(double degrees, bool latitude)
{
    sDms dms;
    const char hemisphere = DegreesToDmsRounded(degrees, latitude, &dms, CNMEA::SecondsRoundingLimit);
    // Single precision on purpose, each step stored through a float.
    const float fraction = dms.seconds / 60.0f;
    float minutes = fraction + static_cast<float>(dms.minutes);
    int whole = dms.degrees;
    if (minutes >= 60.0f) {
        minutes = 0.0f;
        ++whole;
    }
    CString text;
    text.Format(latitude ? "%02d%09.6f,%c" : "%03d%09.6f,%c", whole % 360, static_cast<double>(minutes), hemisphere);
    return text;
}

double ClampHeight(double metres)
{
    if (metres > 99999.999)
        return 99999.999;
    if (!(metres > -9999.999))
        return -9999.999;
    return metres;
}

} // namespace

CString CNMEA::FormatTime(SYSTEMTIME* time)
{
    CString text;
    if (!time)
        return text;
    double seconds = time->wMilliseconds / 1000.0 + time->wSecond;
    if (seconds >= 59.995) {
        ++time->wMinute;
        seconds = 0.0;
        if (time->wMinute >= 60) {
            ++time->wHour;
            time->wMinute = 0;
        }
    }
    text.Format("%02d%02d%05.2lf", time->wHour % 24, time->wMinute, seconds);
    return text;
}

CString CNMEA::FormatLatitude(double degrees) { return FormatAngle(degrees, true); }
CString CNMEA::FormatLongitude(double degrees) { return FormatAngle(degrees, false); }

CString CNMEA::FormatFixed(double metres)
{
    CString text;
    text.Format("%09.3lf,%c", ClampHeight(metres), 'M');
    return text;
}

CString CNMEA::FormatEllipsoidHeight(double metres)
{
    CString text;
    text.Format("EHT%09.3lf,%c", ClampHeight(metres), 'M');
    return text;
}

CString CNMEA::FormatDate(const SYSTEMTIME* time)
{
    CString text;
    if (time)
        text.Format("%02d%02d%02d", time->wDay, time->wMonth, time->wYear % 100);
    return text;
}

CString CNMEA::FormatDateFields(const SYSTEMTIME* time)
{
    CString text;
    if (time)
        text.Format("%02d,%02d,%04d", time->wDay, time->wMonth, time->wYear);
    return text;
}

CString CNMEA::FormatDateUs(const SYSTEMTIME* time)
{
    CString text;
    if (time)
        text.Format("%02d%02d%02d", time->wMonth, time->wDay, time->wYear % 100);
    return text;
}
