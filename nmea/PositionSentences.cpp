// The position and time sentences. Fn below is the n-th field behind the
// sentence type; every parse walks its own line only.
#include "nmea/PositionSentences.h"

#include "nmea/ResultFields.h"
#include "platform/imports/UnitLibrary.h"

#include <cmath>
#include <cstring>

namespace
{

constexpr double kNotAvailable = -999.0;

void SetDopWords(sNmeaPosition& position)
{
    std::memset(position.dwDopWords, 0xFF, sizeof position.dwDopWords);
}

// Entries 1 to n hold the numbers 1 to n (n capped at 12), the rest 0.
void NumberSatellites(sNmeaPosition& position, INT count)
{
    const INT n = count > 12 ? 12 : count;
    for (INT i = 0; i < 12; ++i)
        position.nSatellites[i] = i < n ? i + 1 : 0;
}

// The first character of a field that is not a blank.
char FirstSignificant(std::string_view field)
{
    size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t'))
        ++i;
    return i < field.size() ? field[i] : '\0';
}

// NMEA 0183 gives the local zone minutes the sign of the hours ("-05,30" is
// -5.5 h, "-00,30" is -0.5 h); minutes with a sign of their own keep it.
float ZoneMinutesSign(std::string_view hours, std::string_view minutes)
{
    const char own = FirstSignificant(minutes);
    if (own == '-' || own == '+')
        return 1.0f;
    return FirstSignificant(hours) == '-' ? -1.0f : 1.0f;
}

} // namespace

// --- GGA ------------------------------------------------------------------------------

CGGA::CGGA(INT code)
{
    SelectHeader(code, {{1, "$GPGGA"}, {2048, "$INGGA"}});
}

BOOL CGGA::Parse(const CString& sentence, sNmeaData* data)
{
    if (!data || !data->pTime || !data->pPosition)
        return FALSE;
    sNmeaPosition& position = *data->pPosition;
    const std::string_view line = OwnLine(sentence);
    std::string_view rest = line;
    if (!SkipHeader(rest))
        return FALSE;
    position.nHeightFlag = data->nCode;
    if (!NextFieldHasData(rest) || !ParseTime(rest, data->pTime))
        return FALSE;
    if (!NextField(rest))
        return FALSE;
    if (!ReadPosition(rest, true, position.dLatitude))
        return FALSE;
    if (!NextFields(rest, 2))
        return FALSE;
    if (!ReadPosition(rest, false, position.dLongitude))
        return FALSE;
    if (!NextFields(rest, 2))
        return FALSE;
    position.nQuality = -ParseInteger(rest);
    if (!NextField(rest))
        return FALSE;
    data->nCode = ParseInteger(rest);
    if (!NextField(rest))
        return FALSE;
    position.nDilutionKind = 2;
    position.fDilution = ToFloat(ValueOr(rest, kNotAvailable));
    SetDopWords(position);
    if (!NextField(rest))
        return FALSE;
    position.dHeight = ParseDouble(rest);
    if (!NextFields(rest, 2))
        return FALSE;
    data->dAmount = ParseDouble(rest);
    if (position.nHeightFlag == 1)
        position.dHeight += data->dAmount;
    position.nHeightFlag = 0;
    if (!NextFields(rest, 2))
        return FALSE;
    data->fValue = position.fAge = ToFloat(ValueOr(rest, kNotAvailable));
    if (!NextFieldOrEnd(rest))
        return FALSE;
    data->nId = position.nRefStation = IsFieldEmpty(rest, 0) ? -1 : ParseInteger(rest);
    if (!IsFieldEnded(rest))
        return FALSE;
    data->nTimeValid = 1;
    position.nSatelliteCount = data->nCode;
    NumberSatellites(position, data->nCode);
    return CheckChecksum(line);
}

CString CGGA::Format(sNmeaData* data)
{
    if (!data || !data->pTime || !data->pResult)
        return CString();
    const sNodeResult& result = *data->pResult;
    CString text = GetHeader();
    text += ',';
    text += FormatTime(data->pTime);
    text += ',';
    text += FormatLatitude(NmeaResult::Latitude(result));
    text += ',';
    text += FormatLongitude(NmeaResult::Longitude(result));
    const INT satellites = data->nCode > 12 ? 12 : (data->nCode < 1 ? 0 : data->nCode);
    text.AppendFormat(",%01d,%02d", data->nId, satellites);
    const float hdop = NmeaResult::Hdop(result);
    const double dilution = hdop >= 1.0f ? (hdop <= 999.0f ? hdop : 999.0) : 1.0; // a NaN gives 1.0
    text.AppendFormat(",%.1f,", dilution);
    text += FormatFixed(NmeaResult::Height(result) - data->dAmount);
    text += ',';
    text += FormatFixed(data->dAmount);
    text += ',';
    if (data->fValue > kNotAvailable)
        AppendNumberField(text, data->fValue, 2); // empty for a NaN or an infinity too
    text += ','; // no reference station
    return Finish(text);
}

// --- GLL ------------------------------------------------------------------------------

CGLL::CGLL(INT code)
{
    SelectHeader(code, {{2, "GLL"}, {4, "$GPGLL"}, {8, "$GPGLL"}, {512, "$NGGLL"}});
}

BOOL CGLL::Parse(const CString& sentence, sNmeaData* data)
{
    if (!data || !data->pTime || !data->pPosition)
        return FALSE;
    sNmeaPosition& position = *data->pPosition;
    const std::string_view line = OwnLine(sentence);
    std::string_view rest = line;
    if (!SkipHeader(rest) || !NextField(rest))
        return FALSE;
    if (!ReadPosition(rest, true, position.dLatitude))
        return FALSE;
    if (!NextFields(rest, 2))
        return FALSE;
    if (!ReadPosition(rest, false, position.dLongitude))
        return FALSE;
    if (!NextField(rest))
        return FALSE;
    data->nCode = 8;
    position.nQuality = 7;
    data->nTimeValid = 0;

    // F5 (time or height) and F6 (status or "M") exist only where a comma
    // leads to them: the checksum digits behind "*" are no field, and only
    // F6 decides, so a mode field behind it or a letter among the checksum
    // digits cannot change the reading.
    auto following = [this](std::string_view field, std::string_view& next) {
        const int delimiter = FindDelimiter(field);
        if (delimiter < 0 || field[static_cast<size_t>(delimiter)] != ',')
            return false;
        next = field.substr(static_cast<size_t>(delimiter) + 1);
        return true;
    };
    std::string_view f5, f6;
    if (!following(rest, f5) || !following(f5, f6) || f6.empty())
        return CheckChecksum(line);
    if (f6[0] == 'M') {
        data->nCode = 2;
        position.nQuality = 1;
        position.nHeightFlag = 0;
        position.dHeight = ParseDouble(f5);
        data->nTimeValid = 0;
        return CheckChecksum(line);
    }
    if (f6[0] != 'A' && f6[0] != 'V')
        return CheckChecksum(line);
    data->nCode = 4;
    position.nQuality = f6[0] == 'A' ? 7 : 0;
    if (IsFieldEmpty(f5, 0) || !ParseTime(f5, data->pTime))
        return FALSE;
    data->nTimeValid = 1;
    return CheckChecksum(line);
}

CString CGLL::Format(sNmeaData* data)
{
    if (!data || !data->pTime || !data->pResult)
        return CString();
    const sNodeResult& result = *data->pResult;
    CString text = GetHeader();
    text += ',';
    text += FormatLatitude(NmeaResult::Latitude(result));
    text += ',';
    text += FormatLongitude(NmeaResult::Longitude(result));
    switch (GetTalker()) {
    case 2:
        text += ',';
        text += FormatFixed(NmeaResult::Height(result));
        break;
    case 4:
        text += ',';
        text += FormatTime(data->pTime);
        text += IsResultValid(result.nStatus) ? ",A" : ",V";
        break;
    default:
        break;
    }
    return Finish(text);
}

// --- VTG ------------------------------------------------------------------------------

CVTG::CVTG(INT code)
{
    SelectHeader(code, {{16, "$GPVTG"}});
}

BOOL CVTG::Parse(const CString& sentence, sNmeaData* data)
{
    if (!data)
        return FALSE;
    const std::string_view line = OwnLine(sentence);
    std::string_view rest = line;
    if (!SkipHeader(rest) || !NextField(rest))
        return FALSE;
    if (!IsFieldEmpty(rest, 0)) {
        data->nCode = 11;
        data->fValue = ToFloat(ParseDouble(rest));
        if (!NextFields(rest, 2))
            return FALSE;
    } else {
        if (!NextFields(rest, 2))
            return FALSE;
        if (IsFieldEmpty(rest, 0)) {
            data->nCode = 0;
            data->fValue = static_cast<float>(kNotAvailable);
        } else {
            data->nCode = 10;
            data->fValue = ToFloat(ParseDouble(rest));
        }
    }
    if (!NextFields(rest, 2))
        return FALSE;
    if (!IsFieldEmpty(rest, 0)) {
        data->dAmount = ToFloat(KnotsToUnits(ParseDouble(rest)));
        if (!NextFields(rest, 2))
            return FALSE;
    } else {
        if (!NextFields(rest, 2))
            return FALSE;
        data->dAmount = IsFieldEmpty(rest, 0) ? kNotAvailable : MetersToUnits(ParseDouble(rest) / 3.6);
    }
    if (!NextFieldOrEnd(rest) || !IsFieldEnded(rest)) // F8
        return FALSE;
    return CheckChecksum(line);
}

CString CVTG::Format(sNmeaData* data)
{
    if (!data || !data->pResult || data->nCode == 0)
        return CString();
    const sNodeResult& result = *data->pResult;
    CString text = GetHeader();
    text += ',';
    if (NmeaResult::IsAvailable(NmeaResult::Course(result)) && data->nCode == 11)
        AppendDegreesField(text, NmeaResult::TrueCourse(result), 1);
    text += ",T,,M,";
    const float speed = NmeaResult::Speed(result);
    const bool moving = NmeaResult::IsAvailable(speed);
    if (moving)
        AppendNumberField(text, UnitsToKnots(speed), 2);
    text += ",N,";
    if (moving)
        AppendNumberField(text, UnitsToKph(speed), 2);
    text += ",K";
    return Finish(text);
}

// --- ZDA ------------------------------------------------------------------------------

CZDA::CZDA(INT code)
{
    SelectHeader(code, {{32, "$GPZDA"}});
}

BOOL CZDA::Parse(const CString& sentence, sNmeaData* data)
{
    if (!data || !data->pTime)
        return FALSE;
    const std::string_view line = OwnLine(sentence);
    std::string_view rest = line;
    if (!SkipHeader(rest) || !NextField(rest) || !ParseTime(rest, data->pTime))
        return FALSE;
    if (!NextField(rest))
        return FALSE;
    ParseDateLong(rest, data->pTime); // a short rest leaves the date 0
    if (!NextFields(rest, 3))
        return FALSE;
    const std::string_view hours = rest;
    data->fValue = ToFloat(ValueOr(rest, kNotAvailable));
    if (!NextFieldOrEnd(rest))
        return FALSE;
    if (data->fValue > kNotAvailable)
        data->fValue += ZoneMinutesSign(hours, rest) * ToFloat(ParseDouble(rest)) / 60.0f;
    if (!IsFieldEnded(rest))
        return FALSE;
    data->nTimeValid = 1;
    return CheckChecksum(line);
}

CString CZDA::Format(sNmeaData* data)
{
    if (!data || !data->pTime)
        return CString();
    CString text = GetHeader();
    text += ',';
    text += FormatTime(data->pTime);
    text += ',';
    // The day of the time printed, which may have been carried over midnight.
    const SYSTEMTIME date = DateOfPrintedTime(*data->pTime);
    text += FormatDateFields(&date);
    // Whole minutes to the nearest, so that a zone this library read from
    // "hh,mm" is written as it came; hours within the field's +-13, the
    // minutes with the hours' sign (-0.5 h is "-00,30").
    const float zone = data->fValue;
    const double total = std::fabs(static_cast<double>(zone)) * 60.0;
    if (!(zone > kNotAvailable) || !(total < 13 * 60 + 59.5)) {
        text += ",,"; // none, or no zone of the earth (a NaN neither)
    } else {
        const long minutes = std::lround(total);
        const char* sign = std::signbit(zone) && minutes != 0 ? "-" : "";
        text.AppendFormat(",%s%02ld,%02ld", sign, minutes / 60, minutes % 60);
    }
    return Finish(text);
}

// --- TSS ------------------------------------------------------------------------------

CTSS::CTSS(INT code)
{
    SelectHeader(code, {{64, "$GPTSS"}, {128, "$PTNL,TSS"}});
}

BOOL CTSS::Parse(const CString& sentence, sNmeaData* data)
{
    if (!data || !data->pPosition)
        return FALSE;
    sNmeaPosition& position = *data->pPosition;
    const std::string_view line = OwnLine(sentence);
    std::string_view rest = line;
    if (!SkipHeader(rest) || !NextField(rest))
        return FALSE;
    data->nCode = rest[0] == 'M' ? 1 : 0;
    if (!NextField(rest))
        return FALSE;
    const INT quality = ParseInteger(rest);
    data->nId = quality;
    position.nQuality = quality == 2 ? 7 : (quality == 3 ? 1 : 0);
    if (!NextField(rest))
        return FALSE;
    const INT count = ParseInteger(rest);
    position.nSatelliteCount = count;
    // A count beyond the fields fails at the line end: the walk never
    // leaves this sentence.
    for (INT i = 0; i < count; ++i) {
        if (!NextField(rest))
            return FALSE;
        const INT satellite = ParseInteger(rest);
        if (i < 12)
            position.nSatellites[i] = satellite;
    }
    for (INT i = count < 0 ? 0 : count; i < 12; ++i)
        position.nSatellites[i] = 0;
    if (!NextFieldOrEnd(rest))
        return FALSE;
    position.nDilutionKind = 1;
    position.fDilution = ToFloat(ValueOr(rest, kNotAvailable));
    SetDopWords(position);
    if (!IsFieldEnded(rest))
        return FALSE;
    return CheckChecksum(line);
}

CString CTSS::Format(sNmeaData* data)
{
    if (!data || !data->pResult)
        return CString();
    CString text = GetHeader();
    text += data->nCode == 1 ? ",M" : ",A";
    text.AppendFormat(",%01d", data->nId <= 2 ? 2 : 3);
    INT count = 0;
    if (data->pList) // a null list: no satellites
        while (count < 9 && data->pList[count] != 0)
            ++count;
    text.AppendFormat(",%01d", count);
    for (INT i = 0; i < count; ++i)
        text.AppendFormat(",%02d", data->pList[i]);
    const float dop = NmeaResult::SecondDop(*data->pResult);
    text += ',';
    if (std::isfinite(dop)) // an infinite dilution is none either
        AppendNumberField(text, dop > 999.0f ? 999.0f : dop, 1);
    return Finish(text);
}

// --- RMC ------------------------------------------------------------------------------

CRMC::CRMC(INT code)
{
    SelectHeader(code, {{256, "$GPRMC"}});
}

BOOL CRMC::Parse(const CString& sentence, sNmeaData* data)
{
    if (!data || !data->pTime || !data->pPosition)
        return FALSE;
    sNmeaPosition& position = *data->pPosition;
    const std::string_view line = OwnLine(sentence);
    std::string_view rest = line;
    if (!SkipHeader(rest) || !NextFieldHasData(rest) || !ParseTime(rest, data->pTime))
        return FALSE;
    if (!NextField(rest))
        return FALSE;
    position.nQuality = rest[0] == 'A' ? 7 : 0;
    if (!NextField(rest))
        return FALSE;
    if (!ReadPosition(rest, true, position.dLatitude))
        return FALSE;
    if (!NextFields(rest, 2))
        return FALSE;
    if (!ReadPosition(rest, false, position.dLongitude))
        return FALSE;
    position.nHeightFlag = 0;
    position.dHeight = 0.0;
    if (!NextFields(rest, 2))
        return FALSE;
    data->dAmount = IsFieldEmpty(rest, 0) ? kNotAvailable : KnotsToUnits(ParseDouble(rest));
    if (!NextField(rest))
        return FALSE;
    data->fValue = ToFloat(ValueOr(rest, kNotAvailable));
    if (!NextField(rest))
        return FALSE;
    data->nCode = 11;
    ParseDate(rest, data->pTime); // a missing date is no failure
    if (!NextField(rest) || !NextFieldOrEnd(rest)) // F10, F11
        return FALSE;
    data->nTimeValid = 1;
    return CheckChecksum(line);
}

CString CRMC::Format(sNmeaData* data)
{
    if (!data || !data->pTime || !data->pResult)
        return CString();
    const sNodeResult& result = *data->pResult;
    CString text = GetHeader();
    text += ',';
    text += FormatTime(data->pTime);
    text += IsResultValid(result.nStatus) ? ",A," : ",V,";
    text += FormatLatitude(NmeaResult::Latitude(result));
    text += ',';
    text += FormatLongitude(NmeaResult::Longitude(result));
    text += ',';
    const float speed = NmeaResult::Speed(result);
    if (NmeaResult::IsAvailable(speed))
        AppendNumberField(text, UnitsToKnots(speed), 2);
    text += ',';
    if (NmeaResult::IsAvailable(NmeaResult::Course(result)))
        AppendDegreesField(text, NmeaResult::TrueCourse(result), 1);
    text += ',';
    // The day of the time printed, which may have been carried over midnight.
    const SYSTEMTIME date = DateOfPrintedTime(*data->pTime);
    text += FormatDate(&date);
    const float variation = data->fValue;
    if (!NmeaResult::IsAvailable(variation)) {
        text += ",,";
    } else {
        text += ',';
        AppendNumberField(text, std::fabs(static_cast<double>(variation)), 1);
        text += variation < 0.0f ? ",W" : ",E";
    }
    return Finish(text);
}

// --- GGK ------------------------------------------------------------------------------

CGGK::CGGK(INT code)
{
    SelectHeader(code, {{1024, "$PTNL,GGK"}, {4096, "$GPGGK"}});
}

BOOL CGGK::Parse(const CString& sentence, sNmeaData* data)
{
    if (!data || !data->pTime || !data->pPosition)
        return FALSE;
    sNmeaPosition& position = *data->pPosition;
    const std::string_view line = OwnLine(sentence);
    std::string_view rest = line;
    if (!SkipHeader(rest) || !NextFieldHasData(rest) || !ParseTime(rest, data->pTime))
        return FALSE;
    if (!NextFields(rest, 2))
        return FALSE;
    if (!ReadPosition(rest, true, position.dLatitude))
        return FALSE;
    if (!NextFields(rest, 2))
        return FALSE;
    if (!ReadPosition(rest, false, position.dLongitude))
        return FALSE;
    if (!NextFields(rest, 2))
        return FALSE;
    position.nQuality = -ParseInteger(rest);
    if (!NextField(rest))
        return FALSE;
    position.nSatelliteCount = ParseInteger(rest);
    if (!NextField(rest))
        return FALSE;
    position.nDilutionKind = 1;
    position.fDilution = ToFloat(ValueOr(rest, kNotAvailable));
    SetDopWords(position);
    if (!NextField(rest))
        return FALSE;
    position.dHeight = IsFieldEmpty(rest, 0) ? 0.0 : ScanNumber(rest);
    position.nHeightFlag = 0;
    if (!NextFieldOrEnd(rest) || !IsFieldEnded(rest)) // F11
        return FALSE;
    data->nTimeValid = 1;
    data->nCode = position.nSatelliteCount;
    NumberSatellites(position, position.nSatelliteCount);
    return CheckChecksum(line);
}

CString CGGK::Format(sNmeaData* data)
{
    if (!data || !data->pTime || !data->pResult)
        return CString();
    const sNodeResult& result = *data->pResult;
    CString text = GetHeader();
    text += ',';
    text += FormatTime(data->pTime);
    text += ',';
    const SYSTEMTIME date = DateOfPrintedTime(*data->pTime);
    text += FormatDateUs(&date);
    text += ',';
    text += FormatLatitude(NmeaResult::Latitude(result));
    text += ',';
    text += FormatLongitude(NmeaResult::Longitude(result));
    text += ',';
    if (data->nId >= 1)
        text.AppendFormat("%01d", data->nId);
    text += ',';
    if (data->nCode >= 1)
        text.AppendFormat("%02d", data->nCode);
    text += ',';
    const float dop = NmeaResult::SecondDop(result);
    if (dop > 0.0f)
        text.AppendFormat("%.1f", static_cast<double>(dop > 999.0f ? 999.0f : dop));
    text += ',';
    text += FormatEllipsoidHeight(NmeaResult::Height(result));
    text += ','; // an empty field behind the height
    return Finish(text);
}

// --- AAS90 ----------------------------------------------------------------------------

CAAS90::CAAS90(INT code)
{
    SelectHeader(code, {{16384, "AAS90"}});
}

BOOL CAAS90::Parse(const CString& sentence, sNmeaData* data)
{
    if (!data || !data->pTime || !data->pPosition)
        return FALSE;
    sNmeaPosition& position = *data->pPosition;
    std::string_view rest = OwnLine(sentence);
    if (!SkipHeader(rest) || !NextFieldHasData(rest) || !ParseDate(rest, data->pTime))
        return FALSE;
    if (!NextField(rest) || !ParseTimeCompact(rest, data->pTime))
        return FALSE;
    if (!NextField(rest))
        return FALSE;
    if (!ReadPosition(rest, true, position.dLatitude))
        return FALSE;
    if (!NextField(rest))
        return FALSE;
    if (!ReadPosition(rest, false, position.dLongitude))
        return FALSE;
    if (!NextFields(rest, 2))
        return FALSE;
    position.dHeight = -ParseDouble(rest);
    if (!NextFields(rest, 2) || !NextFieldOrEnd(rest)) // F9
        return FALSE;
    position.nQuality = ParseInteger(rest);
    if (!IsFieldEnded(rest))
        return FALSE;
    return TRUE;
}

// --- PMVXG ----------------------------------------------------------------------------

CPMVXG::CPMVXG(INT code)
{
    SelectHeader(code, {{1, "$PMVXG,021"}, {2, "$PMVXG,121"}});
}

BOOL CPMVXG::Parse(const CString& sentence, sNmeaData* data)
{
    if (!data || !data->pPosition)
        return FALSE;
    sNmeaPosition& position = *data->pPosition;
    const std::string_view line = OwnLine(sentence);
    std::string_view rest = line;
    if (!SkipHeader(rest) || !NextField(rest))
        return FALSE;
    data->nTimeValid = 0;
    data->fValue = ToFloat(ParseDouble(rest));
    if (!NextField(rest))
        return FALSE;
    if (!ReadPosition(rest, true, position.dLatitude))
        return FALSE;
    if (!NextFields(rest, 2))
        return FALSE;
    if (!ReadPosition(rest, false, position.dLongitude))
        return FALSE;
    if (!NextFields(rest, 2))
        return FALSE;
    position.nHeightFlag = 0;
    position.dHeight = ParseDouble(rest);
    if (!NextField(rest))
        return FALSE;
    data->dAmount = ParseDouble(rest);
    position.dHeight += data->dAmount;
    if (!NextFields(rest, 2) || !NextFieldOrEnd(rest)) // F10
        return FALSE;
    data->nId = IsFieldEmpty(rest, 0) ? -1 : ParseInteger(rest);
    if (!IsFieldEnded(rest))
        return FALSE;
    const INT id = data->nId;
    position.nQuality = (id == 2 || id == 4) ? 7 : ((id == 3 || id == 5) ? 1 : 0);
    return CheckChecksum(line);
}
