#include "driver/core/AutopilotMessages.h"

#include "corelink/NodeResult.h"
#include "driver/core/DrvOutHelmLink.h"
#include "foundation/Checksum.h"
#include "geometry/Angles.h"
#include "nmea/NMEA.h"
#include "nmea/ResultFields.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr char kStx = 2;
constexpr char kEtx = 3;
// The two attitude values PRDID carries (floats).
constexpr size_t kAttitude1 = 380;
constexpr size_t kAttitude2 = 384;

// A truncated value limited to lo .. hi; NaN counts as 0 so that the
// conversion to int is always defined.
int TruncateLimited(double value, int lo, int hi)
{
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    return static_cast<int>(std::clamp(t, static_cast<double>(lo), static_cast<double>(hi)));
}

CString FormatAngleText(double degrees, bool latitude)
{
    int32_t whole = 0, minutes = 0;
    double seconds = 0.0;
    char hemisphere = ' ';
    DegreesToDms(degrees, latitude, &whole, &minutes, &seconds, &hemisphere);
    double decimalMinutes = minutes + seconds / 60.0;
    // Minutes that print as 60.0000000 carry: the field stays a valid angle.
    CString text;
    text.Preallocate(16);
    AppendFixed(text, decimalMinutes, 7);
    const bool carry = std::strtod(text.GetString(), nullptr) >= 60.0;
    text.Empty();
    if (carry) {
        decimalMinutes = 0.0;
        ++whole;
    }
    AppendZeroPadded(text, whole, latitude ? 2 : 3);
    AppendFixed(text, decimalMinutes, 7, 10);
    text += ',';
    text += hemisphere;
    return text;
}

} // namespace

CString FinishSentence(CString sentence)
{
    AppendChecksum(sentence, 1, 1);
    sentence += "\r\n";
    return sentence;
}

CString SentenceSafeName(const CString& name)
{
    static constexpr char kReserved[] = ",*$!\\^~";
    CString safe = name;
    for (int i = 0; i < safe.GetLength(); ++i) {
        const unsigned char c = static_cast<unsigned char>(safe[i]);
        if (c < 0x20 || c == 0x7F || std::strchr(kReserved, c) != nullptr)
            safe.SetAt(i, '_');
    }
    return safe;
}

CString FormatSentenceLatitude(double degrees) { return FormatAngleText(degrees, true); }
CString FormatSentenceLongitude(double degrees) { return FormatAngleText(degrees, false); }

CString FormatDnrtrMessage(double trueLineBearing, double crossTrack, double alongSpeed, double crossSpeed,
                           double trackOffset, double maxTurnRate)
{
    CString s;
    s.Format("$DNRTR,%.1f,%.1f,%.1f,%.1f,%.1f,%.1f", trueLineBearing, crossTrack, alongSpeed, crossSpeed,
             trackOffset, maxTurnRate);
    return FinishSentence(s);
}

CString FormatEuro500Message(double crossTrackLessOffset)
{
    double v = std::floor(crossTrackLessOffset * 10.0 + 0.5) * 0.1;
    v = std::clamp(v, -499.95, 499.95);
    CString s;
    s.Format("$1AO%+09.2f\r\n", v * 200.0);
    return s;
}

CString FormatRobNavAp9Message(double lineBearing, float crossTrack, float alongSpeed)
{
    int a = TruncateLimited(lineBearing * 10.0, -9999, 9999);
    if (a > 3599)
        a = 0;
    const float b = crossTrack * -10.0f;
    const float c = alongSpeed * 100.0f;
    CString body;
    body.Format("%4.4d%+4.4d%3.3d", a, TruncateLimited(b, -9999, 9999), TruncateLimited(c, 0, 999));
    unsigned sum = 0;
    for (int i = 0; i < body.GetLength(); ++i)
        sum += static_cast<unsigned char>(body[i]);
    CString message;
    message += kStx;
    message += body;
    message += static_cast<char>(sum % 256);
    message += kEtx;
    message += "\r\n";
    return message;
}

CString FormatApaSentence(const CString& talker, const sAutopilotFields& f)
{
    CString s;
    s.Format("$%sAPA,%c,%c,%s,%c,%c,%c,%c,%.1lf,T,%s", talker.GetString(), f.Status, f.Status,
             f.XteText.GetString(), f.Steer, f.Unit, f.Arrival, f.Perpendicular, f.OutputBearing,
             f.Destination.GetString());
    return FinishSentence(s);
}

CString FormatApbSentence(const CString& talker, const sAutopilotFields& f)
{
    CString s;
    s.Format("$%sAPB,%c,%c,%s,%c,%c,%c,%c,%.1lf,T,%s,%.1lf,T,%.1lf,T,%c", talker.GetString(), f.Status, f.Status,
             f.XteText.GetString(), f.Steer, f.Unit, f.Arrival, f.Perpendicular, f.OutputBearing,
             f.Destination.GetString(), f.BearingToDestination, f.HeadingToSteer, f.Mode);
    return FinishSentence(s);
}

CString FormatXteSentence(const CString& talker, const sAutopilotFields& f)
{
    // Sent every cycle: put together without the formatter.
    CString s("$");
    s.Preallocate(32);
    s += talker.GetString();
    s += "XTE,";
    for (const char c : {f.Status, ',', f.Status, ','})
        s += c;
    s += f.XteText.GetString();
    for (const char c : {',', f.Steer, ',', f.Unit, ',', f.Mode})
        s += c;
    return FinishSentence(std::move(s));
}

CString FormatRmbSentence(const CString& talker, const sAutopilotFields& f)
{
    CString s;
    s.Format("$%sRMB,%c,%s,%c,,,%s,%s,%.1lf,%.1lf,,V,%c", talker.GetString(), f.Status, f.XteText.GetString(),
             f.Steer, f.DestinationLatitudeText.GetString(), f.DestinationLongitudeText.GetString(), f.Range,
             f.BearingToDestination, f.Mode);
    return FinishSentence(s);
}

CString FormatRmcSentence(const CString& talker, const sAutopilotFields& f)
{
    CString s;
    s.Format("$%sRMC,%s,%c,%s,%s,%.1lf,%.1lf,%s,,,%c", talker.GetString(), f.UtcTime.GetString(), f.Status,
             f.Latitude.GetString(), f.Longitude.GetString(), f.SpeedOverGround, f.CourseOverGround,
             f.Date.GetString(), f.Mode);
    return FinishSentence(s);
}

CString FormatTntSentence(const sAutopilotFields& f)
{
    const char* sign = f.Steer == 'R' ? "-" : "";
    CString s;
    s.Format("$%sTNT,X,%c%c%c%c%c%c,,,%s%s,%s,%.1lf,%.1lf,%.1lf", kTntTalker, 'A', 'L', 'A', 'T', 'A', 'W',
             sign, f.XteText.GetString(), f.Destination.GetString(), f.Range, f.OutputBearing, f.HeadingToSteer);
    return FinishSentence(s);
}

CString FormatNmeaMessage(int format, const CString& talker, const sAutopilotFields& f, bool includeRmbRmc)
{
    CString message;
    switch (format) {
    case FORMAT_NMEA_APA:
        message = FormatApaSentence(talker, f);
        break;
    case FORMAT_NMEA_APB:
        message = FormatApbSentence(talker, f);
        break;
    case FORMAT_NMEA_XTE:
        message = FormatXteSentence(talker, f);
        break;
    case FORMAT_NMEA_RMB:
        message = FormatRmbSentence(talker, f);
        break;
    default:
        return message;
    }
    if (includeRmbRmc) {
        if (format != FORMAT_NMEA_RMB)
            message += FormatRmbSentence(talker, f);
        message += FormatRmcSentence(talker, f);
    }
    return message;
}

CString FormatExtraSentenceBlock(const sNodeResult& result)
{
    const SYSTEMTIME time = result.GetField<SYSTEMTIME>(NodeResultField::Time);
    const double altitude = result.GetField<double>(NodeResultField::Altitude);
    const double separation = result.GetField<double>(NodeResultField::Separation) - altitude;

    // Put together piece by piece: the formatter copying the texts in costs
    // more than the numbers it formats, and this runs every cycle.
    CString gga("$GPGGA,");
    gga.Preallocate(96);
    gga += CNMEA::FormatTime(&time);
    gga += ',';
    gga += CNMEA::FormatLatitude(result.GetField<double>(NodeResultField::GgaLatitude));
    gga += ',';
    gga += CNMEA::FormatLongitude(result.GetField<double>(NodeResultField::GgaLongitude));
    gga += ',';
    AppendZeroPadded(gga, result.GetField<int32_t>(NodeResultField::GpsQuality), 1);
    gga += ',';
    AppendZeroPadded(gga, result.GetField<int32_t>(NodeResultField::Satellites), 2);
    gga += ',';
    AppendHdopField(gga, NmeaResult::Hdop(result));
    gga += ',';
    gga += CNMEA::FormatFixed(altitude);
    gga += ',';
    gga += CNMEA::FormatFixed(separation);
    gga += ",,";

    // The node's own heading, else the true course over ground; neither
    // leaves the heading fields empty. Written in one turn, [0, 360).
    const float heading = result.GetField<float>(NodeResultField::Heading);
    const float course = NmeaResult::Course(result);
    const double h = heading > -1.0f                   ? static_cast<double>(heading)
                     : NmeaResult::IsAvailable(course) ? static_cast<double>(NmeaResult::TrueCourse(result))
                                                       : std::nan("");
    CString hdtSentence("$GPHDT,");
    AppendDegreesField(hdtSentence, h, 1);
    hdtSentence += ",T";

    CString prdid("$PRDID,");
    AppendNumberField(prdid, static_cast<double>(result.GetField<float>(kAttitude1)), 2);
    prdid += ',';
    AppendNumberField(prdid, static_cast<double>(result.GetField<float>(kAttitude2)), 2);
    prdid += ',';
    AppendDegreesField(prdid, h, 2);

    CString block = FinishSentence(std::move(gga));
    block += FinishSentence(std::move(hdtSentence));
    block += FinishSentence(std::move(prdid));
    return block;
}
