// The value sentences. Fn below is the n-th field behind the sentence type.
#include "nmea/ValueSentences.h"

#include "platform/imports/UnitLibrary.h"

#include <cmath>

namespace
{

constexpr double kNotAvailable = -999.0;

} // namespace

// --- HDT ------------------------------------------------------------------------------

CHDT::CHDT(INT code)
{
    SelectHeader(code, {{8, "$HEHDT"}, {128, "$INHDT"}, {8192, "$GPHDT"}});
}

BOOL CHDT::Parse(const CString& sentence, sNmeaData* data)
{
    if (!data || !data->pValue)
        return FALSE;
    const std::string_view line = OwnLine(sentence);
    std::string_view rest = line;
    if (!SkipHeader(rest) || !NextFieldHasData(rest))
        return FALSE;
    if (!ReadNumber(rest, 0.0, data->pValue->dValue))
        return FALSE;
    if (!NextFieldHasData(rest) || rest[0] != 'T')
        return FALSE;
    return CheckChecksum(line);
}

CString CHDT::Format(sNmeaData* data)
{
    if (!data || !data->pValue || data->nCode == 0)
        return CString();
    CString text = GetHeader();
    text += ',';
    // Below 360; empty for no valid heading (not finite, or the mark -999.0).
    if (data->pValue->dValue > kNotAvailable)
        AppendDegreesField(text, data->pValue->dValue, 1);
    text += ",T";
    return Finish(text);
}

// --- HRC ------------------------------------------------------------------------------

CHRC::CHRC(INT code)
{
    SelectHeader(code, {{256, "HRC"}});
}

BOOL CHRC::Parse(const CString& sentence, sNmeaData* data)
{
    if (!data || !data->pValue)
        return FALSE;
    const std::string_view line = OwnLine(sentence);
    std::string_view rest = line;
    if (!SkipHeader(rest) || !NextFieldHasData(rest))
        return FALSE;
    double hundredths = 0.0;
    if (!ReadNumber(rest, 0.0, hundredths))
        return FALSE;
    data->pValue->dValue = hundredths / 100.0;
    return CheckChecksum(line);
}

CString CHRC::Format(sNmeaData* data)
{
    if (!data || !data->pValue || data->nCode == 0)
        return CString();
    CString text = "$HE";
    text += GetHeader();
    text += ',';
    if (data->pValue->dValue > kNotAvailable)
        AppendNumberField(text, std::fmod(data->pValue->dValue, 360.0) * 100.0, 0);
    text += ',';
    AppendNumberField(text, data->dAmount * 100.0, 0);
    return Finish(text);
}

// --- HDG ------------------------------------------------------------------------------

CHDG::CHDG(INT code)
{
    SelectHeader(code, {{16, "HDG"}});
}

namespace
{

// +1 for "E", -1 for "W", 0 for anything else.
int EastWest(char letter)
{
    return letter == 'E' ? 1 : (letter == 'W' ? -1 : 0);
}

} // namespace

BOOL CHDG::Parse(const CString& sentence, sNmeaData* data)
{
    if (!data || !data->pValue)
        return FALSE;
    double& value = data->pValue->dValue;
    const std::string_view line = OwnLine(sentence);
    std::string_view rest = line;
    if (!SkipHeader(rest) || !NextFieldHasData(rest))
        return FALSE;
    if (!ReadNumber(rest, 0.0, value))
        return FALSE;
    if (!NextFieldHasData(rest))
        return CheckChecksum(line); // no deviation: the sensor heading
    double deviation = 0.0;
    if (!ReadNumber(rest, 0.0, deviation))
        return FALSE;
    if (!NextFieldHasData(rest) || !EastWest(rest[0]))
        return FALSE;
    value += EastWest(rest[0]) * deviation;
    if (!NextFieldHasData(rest))
        return FALSE;
    double variation = 0.0;
    if (!ReadNumber(rest, 0.0, variation))
        return FALSE;
    if (!NextFieldHasData(rest) || !EastWest(rest[0]))
        return FALSE;
    if (data->nCode == 11)
        value += EastWest(rest[0]) * variation;
    return CheckChecksum(line);
}

// --- HCC, HCD, HVD ----------------------------------------------------------------

CHCC::CHCC(INT code)
{
    SelectHeader(code, {{1, "HCC"}});
}

BOOL CHCC::Parse(const CString& sentence, sNmeaData* data)
{
    if (!data || !data->pValue)
        return FALSE;
    const std::string_view line = OwnLine(sentence);
    std::string_view rest = line;
    if (!SkipHeader(rest) || !NextFieldHasData(rest))
        return FALSE;
    if (!ReadNumber(rest, 0.0, data->pValue->dValue))
        return FALSE;
    return CheckChecksum(line);
}

CHCD::CHCD(INT code)
{
    SelectHeader(code, {{2, "HCD"}, {4, "HDM"}, {512, "HSC"}});
}

BOOL CHCD::Parse(const CString& sentence, sNmeaData* data)
{
    if (!data || !data->pValue)
        return FALSE;
    const std::string_view line = OwnLine(sentence);
    std::string_view rest = line;
    if (!SkipHeader(rest) || !NextFieldHasData(rest))
        return FALSE;
    if (!ReadNumber(rest, 0.0, data->pValue->dValue))
        return FALSE;
    if (!NextFieldHasData(rest) || rest[0] != 'M')
        return FALSE;
    return CheckChecksum(line);
}

CHVD::CHVD(INT code)
{
    SelectHeader(code, {{32, "HVD"}, {64, "HVM"}});
}

BOOL CHVD::Parse(const CString& sentence, sNmeaData* data)
{
    if (!data || !data->pValue)
        return FALSE;
    double& value = data->pValue->dValue;
    const std::string_view line = OwnLine(sentence);
    std::string_view rest = line;
    if (!SkipHeader(rest) || !NextFieldHasData(rest))
        return FALSE;
    if (!ReadNumber(rest, 0.0, value))
        return FALSE;
    if (!NextFieldHasData(rest) || !EastWest(rest[0]))
        return FALSE;
    value *= EastWest(rest[0]);
    return CheckChecksum(line);
}

// --- DBT ------------------------------------------------------------------------------

CDBT::CDBT(INT code)
{
    SelectHeader(code, {{1, "DBT"}});
}

BOOL CDBT::Parse(const CString& sentence, sNmeaData* data)
{
    if (!data || !data->pValue)
        return FALSE;
    const std::string_view line = OwnLine(sentence);
    std::string_view rest = line;
    if (!SkipHeader(rest) || !NextFieldHasData(rest))
        return FALSE;
    double feet = 0.0;
    if (!ReadNumber(rest, 0.0, feet))
        return FALSE;
    if (!NextFieldHasData(rest))
        return FALSE;
    const char feetUnit = rest[0];
    if (!NextFieldHasData(rest))
        return FALSE;
    if (!ReadNumber(rest, 0.0, data->pValue->dValue))
        return FALSE;
    if (!NextFieldHasData(rest))
        return FALSE;
    if (rest[0] != 'M' && feetUnit == 'f')
        data->pValue->dValue = GetConvToMeters(UNIT_FEET) * feet;
    return CheckChecksum(line);
}
