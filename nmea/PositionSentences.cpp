// The position and time sentences. Fn below is the n-th field behind the
// sentence type; every parse walks its own line only.
#include "nmea/PositionSentences.h"

#include "nmea/ResultFields.h"
#include "platform/imports/UnitLibrary.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{

constexpr INT kNoLimit = 2147483647;

// GGA's fix qualities (NMEA 0183: 0 no fix to 8 simulation) and reference
// stations (0000-1023).
constexpr INT kLastGgaQuality = 8;
constexpr INT kLastStation = 1023;

// Whether the record has a position to print: a latitude and a longitude,
// within the fields' +-90 and +-180 degrees (beyond them there is no
// position NMEA 0183 can carry, as the reader refuses one).
bool HasPosition(const sNodeResult& result)
{
    return CNMEA::IsPositionAngle(NmeaResult::Latitude(result), true) &&
           CNMEA::IsPositionAngle(NmeaResult::Longitude(result), false);
}

// The latitude and longitude fields with their hemispheres, each empty
// where its angle cannot be carried.
void AppendPosition(CString& text, const sNodeResult& result)
{
    text += CNMEA::FormatPositionField(NmeaResult::Latitude(result), true);
    text += ',';
    text += CNMEA::FormatPositionField(NmeaResult::Longitude(result), false);
}

// A speed field's value: available and not negative.
bool IsSpeedPrinted(float speed)
{
    return NmeaResult::IsAvailable(speed) && speed >= 0.0f;
}

// A status of "A" needs a valid result with a position to print.
bool HasFix(const sNodeResult& result)
{
    return IsResultValid(result.nStatus) && HasPosition(result);
}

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
    bool noLatitude = false, noLongitude = false;
    if (!NextField(rest) || !ReadPosition(rest, true, position.dLatitude, noLatitude))
        return FALSE;
    if (!NextFields(rest, 2) || !ReadPosition(rest, false, position.dLongitude, noLongitude))
        return FALSE;
    INT quality = 0;
    if (!NextFields(rest, 2) || !ReadWholeIn(rest, 0, quality, 0, kLastGgaQuality))
        return FALSE;
    position.nQuality = -quality;
    if (!FixHasPosition(noLatitude || noLongitude, quality))
        return FALSE;
    if (!NextField(rest) || !ReadWholeIn(rest, 0, data->nCode, 0, kNoLimit))
        return FALSE;
    double number = 0.0;
    if (!NextField(rest) || !ReadNumberIn(rest, kNotAvailable, number, 0.0, kUnbounded))
        return FALSE;
    position.nDilutionKind = 2;
    position.fDilution = ToFloat(number);
    SetDopWords(position);
    // Altitude and separation in metres: "M", or nothing beside no number.
    if (!NextField(rest) || !ReadNumber(rest, 0.0, position.dHeight) || !IsUnitOf(rest, 'M'))
        return FALSE;
    if (!NextFields(rest, 2) || !ReadNumber(rest, 0.0, data->dAmount) || !IsUnitOf(rest, 'M'))
        return FALSE;
    if (position.nHeightFlag == 1)
        position.dHeight += data->dAmount;
    position.nHeightFlag = 0;
    if (!NextFields(rest, 2) || !ReadNumberIn(rest, kNotAvailable, number, 0.0, kUnbounded))
        return FALSE;
    data->fValue = position.fAge = ToFloat(number);
    INT station = -1;
    if (!NextFieldOrEnd(rest) || !ReadWholeIn(rest, -1, station, 0, kLastStation))
        return FALSE;
    data->nId = position.nRefStation = station;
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
    AppendPosition(text, result);
    // Empty position fields are no fix, whatever quality the caller had; a
    // quality outside NMEA 0183's 0-8 leaves its field empty.
    text += ',';
    if (!HasPosition(result))
        text += '0';
    else if (data->nId >= 0 && data->nId <= kLastGgaQuality)
        text.AppendFormat("%01d", data->nId);
    const INT satellites = data->nCode > 12 ? 12 : (data->nCode < 1 ? 0 : data->nCode);
    text.AppendFormat(",%02d,", satellites);
    AppendHdopField(text, NmeaResult::Hdop(result));
    text += ',';
    text += FormatFixed(NmeaResult::Height(result) - data->dAmount);
    text += ',';
    text += FormatFixed(data->dAmount);
    text += ',';
    if (data->fValue >= 0.0f) // an age is not negative; -999.0 is none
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
    bool noLatitude = false, noLongitude = false;
    if (!SkipHeader(rest) || !NextField(rest) || !ReadPosition(rest, true, position.dLatitude, noLatitude))
        return FALSE;
    if (!NextFields(rest, 2) || !ReadPosition(rest, false, position.dLongitude, noLongitude))
        return FALSE;
    if (!NextField(rest))
        return FALSE;
    const bool noPosition = noLatitude || noLongitude;
    data->nCode = 8;
    position.nQuality = 7;
    data->nTimeValid = 0;

    // F5 (time or height), F6 (status or "M") and F7 (the mode indicator
    // of NMEA 0183 2.3) exist only where a comma leads to them: the
    // checksum digits behind "*" are no field, so a letter among them
    // cannot change the reading.
    auto following = [this](std::string_view field, std::string_view& next) {
        const int delimiter = FindDelimiter(field);
        if (delimiter < 0 || field[static_cast<size_t>(delimiter)] != ',')
            return false;
        next = field.substr(static_cast<size_t>(delimiter) + 1);
        return true;
    };
    // The layout of the position only has nothing but the position to say
    // whether there is a fix: empty position fields are none.
    std::string_view f5, f6;
    const bool hasF5 = following(rest, f5);
    const bool hasF6 = hasF5 && following(f5, f6);
    if (!hasF5 || (!hasF6 && IsFieldEmpty(f5, 0))) {
        if (noPosition)
            position.nQuality = 0;
        return CheckChecksum(line);
    }
    if (hasF6 && IsLetterField(f6, 'M', false)) {
        data->nCode = 2;
        position.nQuality = noPosition ? 0 : 1;
        position.nHeightFlag = 0;
        if (!ReadNumber(f5, 0.0, position.dHeight))
            return FALSE;
        data->nTimeValid = 0;
        return CheckChecksum(line);
    }
    // A time and its status: only "A" is a fix and "V" none; an empty or
    // left-out status says no fix; another letter ("N", "v", "AX") is no
    // status of NMEA 0183 and refuses the sentence. Beside "A", the mode
    // "N" (not valid) is no fix either.
    INT status = 0;
    const bool statusEmpty = !hasF6 || IsFieldEmpty(f6, 0);
    if (!statusEmpty && !IsStatusField(f6, status))
        return FALSE;
    std::string_view f7;
    bool notValid = false;
    if (hasF6 && following(f6, f7) && !ReadModeField(f7, notValid))
        return FALSE;
    data->nCode = 4;
    position.nQuality = notValid ? 0 : status;
    if (!FixHasPosition(noPosition, status))
        return FALSE;
    if (IsFieldEmpty(f5, 0)) {
        if (!statusEmpty)
            return FALSE; // a status needs its time
        return CheckChecksum(line);
    }
    // ParseTime takes a field that a comma ends; a time that is the last
    // field (its status left out) is handed to it so.
    const std::string time = std::string(f5.substr(0, static_cast<size_t>(FindDelimiter(f5)))) + ',';
    if (!ParseTime(time, data->pTime))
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
    AppendPosition(text, result);
    switch (GetTalker()) {
    case 2:
        text += ',';
        text += FormatFixed(NmeaResult::Height(result));
        break;
    case 4:
        text += ',';
        text += FormatTime(data->pTime);
        text += HasFix(result) ? ",A" : ",V";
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
    // Every field is read, the one taken and the one left alike: courses in
    // [0, 360) with "T" and "M", speeds not negative with "N" and "K".
    double number = 0.0;
    if (!ReadDegrees(rest, kNotAvailable, number) || !IsUnitOf(rest, 'T'))
        return FALSE;
    const bool trueCourse = !IsFieldEmpty(rest, 0);
    if (trueCourse) {
        data->nCode = 11;
        data->fValue = ToFloat(number);
    }
    if (!NextFields(rest, 2) || !ReadDegrees(rest, kNotAvailable, number) || !IsUnitOf(rest, 'M'))
        return FALSE;
    if (!trueCourse) {
        data->nCode = IsFieldEmpty(rest, 0) ? 0 : 10;
        data->fValue = ToFloat(number);
    }
    if (!NextFields(rest, 2) || !ReadNumberIn(rest, kNotAvailable, number, 0.0, kUnbounded) ||
        !IsUnitOf(rest, 'N'))
        return FALSE;
    const bool knots = !IsFieldEmpty(rest, 0);
    if (knots)
        data->dAmount = ToFloat(KnotsToUnits(number));
    if (!NextFields(rest, 2) || !ReadNumberIn(rest, kNotAvailable, number, 0.0, kUnbounded) ||
        !IsUnitOf(rest, 'K', true))
        return FALSE;
    if (!knots)
        data->dAmount = IsFieldEmpty(rest, 0) ? kNotAvailable : MetersToUnits(number / 3.6);
    if (!NextFieldOrEnd(rest) || !IsFieldEnded(rest)) // F8
        return FALSE;
    // F9, the mode indicator of NMEA 0183 2.3: "N" says the course and
    // speed are not valid; "E", estimated (dead reckoning), gives none that
    // was measured, and gpsd takes no course or speed from it either.
    std::string_view mode = rest;
    bool notValid = false;
    const bool hasMode = NextField(mode);
    if (hasMode && !ReadModeField(mode, notValid))
        return FALSE;
    if (notValid || (hasMode && IsLetterField(mode, 'E', false))) {
        data->nCode = 0;
        data->fValue = static_cast<float>(kNotAvailable);
        data->dAmount = kNotAvailable;
    }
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
    const bool moving = IsSpeedPrinted(speed);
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
    // Day, month and year all empty: no date (0), no failure.
    std::string_view date = rest;
    const bool noDate = IsFieldEmpty(date, 0) && NextField(date) && IsFieldEmpty(date, 0) && NextField(date) &&
                        IsFieldEmpty(date, 0);
    if (noDate) {
        data->pTime->wYear = data->pTime->wMonth = data->pTime->wDay = 0;
    } else if (!ParseDateLong(rest, data->pTime)) {
        return FALSE;
    }
    if (!NextFields(rest, 3))
        return FALSE;
    // The local zone: hours 00 to +-13 and minutes 00-59, whole numbers.
    const std::string_view hours = rest;
    INT zoneHours = 0, zoneMinutes = 0;
    if (!ReadWhole(rest, 0, zoneHours) || zoneHours < -13 || zoneHours > 13)
        return FALSE;
    data->fValue = IsFieldEmpty(hours, 0) ? static_cast<float>(kNotAvailable) : static_cast<float>(zoneHours);
    if (!NextFieldOrEnd(rest))
        return FALSE;
    if (!ReadWhole(rest, 0, zoneMinutes) || zoneMinutes < -59 || zoneMinutes > 59)
        return FALSE;
    if (data->fValue > kNotAvailable)
        data->fValue += ZoneMinutesSign(hours, rest) * static_cast<float>(zoneMinutes) / 60.0f;
    if (!IsFieldEnded(rest))
        return FALSE;
    data->nTimeValid = 1;
    return CheckChecksum(line);
}

CString CZDA::Format(sNmeaData* data)
{
    if (!data || !data->pTime)
        return CString();
    // Time and date of one instant, which may have been carried over midnight.
    const SYSTEMTIME instant = PrintedTime(*data->pTime);
    CString text = GetHeader();
    text += ',';
    text += FormatTime(&instant);
    text += ',';
    text += FormatDateFields(&instant);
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
    INT quality = 0;
    if (!NextField(rest) || !ReadWhole(rest, 0, quality))
        return FALSE;
    data->nId = quality;
    position.nQuality = quality == 2 ? 7 : (quality == 3 ? 1 : 0);
    INT count = 0;
    if (!NextField(rest) || !ReadWholeIn(rest, 0, count, 0, kNoLimit))
        return FALSE;
    position.nSatelliteCount = count;
    // A count beyond the fields fails at the line end: the walk never
    // leaves this sentence.
    for (INT i = 0; i < count; ++i) {
        INT satellite = 0;
        if (!NextField(rest) || !ReadWhole(rest, 0, satellite))
            return FALSE;
        if (i < 12)
            position.nSatellites[i] = satellite;
    }
    for (INT i = count < 0 ? 0 : count; i < 12; ++i)
        position.nSatellites[i] = 0;
    double dilution = 0.0;
    if (!NextFieldOrEnd(rest) || !ReadNumberIn(rest, kNotAvailable, dilution, 0.0, kUnbounded))
        return FALSE;
    position.nDilutionKind = 1;
    position.fDilution = ToFloat(dilution);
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
    text += ',';
    AppendDilutionField(text, NmeaResult::SecondDop(*data->pResult));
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
    // Exactly "A" is a fix and "V" none; anything else refuses the sentence.
    if (!NextField(rest) || !IsStatusField(rest, position.nQuality))
        return FALSE;
    bool noLatitude = false, noLongitude = false;
    if (!NextField(rest) || !ReadPosition(rest, true, position.dLatitude, noLatitude))
        return FALSE;
    if (!NextFields(rest, 2) || !ReadPosition(rest, false, position.dLongitude, noLongitude))
        return FALSE;
    if (!FixHasPosition(noLatitude || noLongitude, position.nQuality))
        return FALSE;
    position.nHeightFlag = 0;
    position.dHeight = 0.0;
    double number = 0.0;
    if (!NextFields(rest, 2) || !ReadNumberIn(rest, kNotAvailable, number, 0.0, kUnbounded))
        return FALSE;
    data->dAmount = IsFieldEmpty(rest, 0) ? kNotAvailable : KnotsToUnits(number);
    if (!NextField(rest) || !ReadDegrees(rest, kNotAvailable, number))
        return FALSE;
    data->fValue = ToFloat(number);
    if (!NextField(rest))
        return FALSE;
    data->nCode = 11;
    if (IsFieldEmpty(rest, 0)) // a missing date is no failure
        data->pTime->wYear = data->pTime->wMonth = data->pTime->wDay = 0;
    else if (!ParseDate(rest, data->pTime))
        return FALSE;
    // F10 and F11, the magnetic variation: not taken, but a number of 0 to
    // 180 degrees and "E" or "W" as any field of the sentence. NMEA 0183
    // 2.3 adds the mode indicator behind them; receivers that leave the
    // variation's letter out write it in F11, as the last field (Saab R4,
    // Motorola T805): the variation then has no letter and stays unread.
    double variation = 0.0;
    if (!NextField(rest) || !ReadNumberIn(rest, 0.0, variation, 0.0, 180.0) || !NextFieldOrEnd(rest))
        return FALSE;
    std::string_view mode = rest;
    bool hasMode = true;
    if (IsLetterField(rest, 'E', true) || IsLetterField(rest, 'W', false))
        hasMode = NextField(mode);
    else if (const int end = FindDelimiter(rest); end < 0 || rest[static_cast<size_t>(end)] == ',')
        return FALSE; // neither a letter nor the last field
    bool notValid = false;
    if (hasMode && !ReadModeField(mode, notValid))
        return FALSE;
    if (notValid) {
        position.nQuality = 0;
        data->dAmount = kNotAvailable;
        data->fValue = static_cast<float>(kNotAvailable);
    }
    data->nTimeValid = 1;
    return CheckChecksum(line);
}

CString CRMC::Format(sNmeaData* data)
{
    if (!data || !data->pTime || !data->pResult)
        return CString();
    const sNodeResult& result = *data->pResult;
    const SYSTEMTIME instant = PrintedTime(*data->pTime);
    CString text = GetHeader();
    text += ',';
    text += FormatTime(&instant);
    text += HasFix(result) ? ",A," : ",V,";
    AppendPosition(text, result);
    text += ',';
    const float speed = NmeaResult::Speed(result);
    if (IsSpeedPrinted(speed))
        AppendNumberField(text, UnitsToKnots(speed), 2);
    text += ',';
    if (NmeaResult::IsAvailable(NmeaResult::Course(result)))
        AppendDegreesField(text, NmeaResult::TrueCourse(result), 1);
    text += ',';
    text += FormatDate(&instant);
    const float variation = data->fValue;
    if (!NmeaResult::IsAvailable(variation) || std::fabs(variation) > 180.0f) {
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
    bool noLatitude = false, noLongitude = false;
    if (!NextFields(rest, 2) || !ReadPosition(rest, true, position.dLatitude, noLatitude))
        return FALSE;
    if (!NextFields(rest, 2) || !ReadPosition(rest, false, position.dLongitude, noLongitude))
        return FALSE;
    // Qualities, counts and dilutions are not negative.
    INT quality = 0;
    if (!NextFields(rest, 2) || !ReadWholeIn(rest, 0, quality, 0, kNoLimit))
        return FALSE;
    position.nQuality = -quality;
    if (!FixHasPosition(noLatitude || noLongitude, quality))
        return FALSE;
    if (!NextField(rest) || !ReadWholeIn(rest, 0, position.nSatelliteCount, 0, kNoLimit))
        return FALSE;
    double dilution = 0.0;
    if (!NextField(rest) || !ReadNumberIn(rest, kNotAvailable, dilution, 0.0, kUnbounded))
        return FALSE;
    position.nDilutionKind = 1;
    position.fDilution = ToFloat(dilution);
    SetDopWords(position);
    if (!NextField(rest))
        return FALSE;
    // The height behind its "EHT", a number as any other.
    std::string_view height = rest;
    if (height.substr(0, 3) == std::string_view("EHT"))
        height.remove_prefix(3);
    if (!ReadNumber(height, 0.0, position.dHeight))
        return FALSE;
    position.nHeightFlag = 0;
    if (!NextFieldOrEnd(rest) || !IsFieldEnded(rest) || !IsLetterField(rest, 'M', true)) // F11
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
    const SYSTEMTIME instant = PrintedTime(*data->pTime);
    CString text = GetHeader();
    text += ',';
    text += FormatTime(&instant);
    text += ',';
    text += FormatDateUs(&instant);
    text += ',';
    AppendPosition(text, result);
    text += ',';
    if (!HasPosition(result))
        text += '0'; // empty position fields are no fix
    else if (data->nId >= 1)
        text.AppendFormat("%01d", data->nId);
    text += ',';
    if (data->nCode >= 1)
        text.AppendFormat("%02d", data->nCode);
    text += ',';
    const float dop = NmeaResult::SecondDop(result);
    if (dop > 0.0f) // none for 0
        AppendDilutionField(text, dop);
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
    bool noLatitude = false, noLongitude = false;
    // The latitude has no hemisphere field; the longitude's follows it.
    if (!NextField(rest) || !ReadPosition(rest, true, position.dLatitude, noLatitude, false))
        return FALSE;
    if (!NextField(rest) || !ReadPosition(rest, false, position.dLongitude, noLongitude))
        return FALSE;
    double depth = 0.0;
    if (!NextFields(rest, 2) || !ReadNumber(rest, 0.0, depth))
        return FALSE;
    position.dHeight = -depth;
    if (!NextFields(rest, 2) || !NextFieldOrEnd(rest) || !ReadWhole(rest, 0, position.nQuality)) // F9
        return FALSE;
    if (!FixHasPosition(noLatitude || noLongitude, position.nQuality) || !IsFieldEnded(rest))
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
    double number = 0.0;
    if (!ReadNumber(rest, 0.0, number))
        return FALSE;
    data->fValue = ToFloat(number);
    bool noLatitude = false, noLongitude = false;
    if (!NextField(rest) || !ReadPosition(rest, true, position.dLatitude, noLatitude))
        return FALSE;
    if (!NextFields(rest, 2) || !ReadPosition(rest, false, position.dLongitude, noLongitude))
        return FALSE;
    if (!NextFields(rest, 2))
        return FALSE;
    position.nHeightFlag = 0;
    if (!ReadNumber(rest, 0.0, position.dHeight))
        return FALSE;
    if (!NextField(rest) || !ReadNumber(rest, 0.0, data->dAmount))
        return FALSE;
    position.dHeight += data->dAmount;
    // F10, the navigation mode: the receivers' codes (up to 9 navigating,
    // from 51 not navigating) are none of them negative; firmware versions
    // add codes, so an unknown one is read, as no fix.
    if (!NextFields(rest, 2) || !NextFieldOrEnd(rest) || !ReadWholeIn(rest, -1, data->nId, 0, kNoLimit))
        return FALSE;
    if (!IsFieldEnded(rest))
        return FALSE;
    const INT id = data->nId;
    position.nQuality = (id == 2 || id == 4) ? 7 : ((id == 3 || id == 5) ? 1 : 0);
    if (!FixHasPosition(noLatitude || noLongitude, position.nQuality))
        return FALSE;
    return CheckChecksum(line);
}
