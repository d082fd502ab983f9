/*
 * Turns one sNmeaData record into the text of an outgoing route or waypoint sentence. SelectHeader
 * picks the header at construction and GetHeader puts it at the start of the text. A format first
 * checks the pointers it reads through and returns an empty text when one is null. It then appends
 * the fields and hands the text to Finish. The commas are written even where a value is not
 * available, so the later fields keep their places.
 */
#include "nmea/RouteSentences.h"

#include "nmea/ResultFields.h"
#include "platform/imports/UnitLibrary.h"

#include <cstring>

CRTE::CRTE(INT code)
{
    SelectHeader(code, {{1, "$GPRTE"}, {16, "$GPRTX"}});
}

CString CRTE::Format(sNmeaData* data)
{
    if (!data || !data->pList)
        return CString();
    CString text = GetHeader();
    text += ',';
    if (data->fValue != 0.0f) {
        // A nonzero total prints as at least 1: 0.5 is cut to 0 and prints 1, and so does -3.
        const INT total = TruncateToInt(data->fValue);
        text.AppendFormat("%d", total < 1 ? 1 : total);
    }
    // Unlike the total, this field has no empty form: 0 prints 1.
    const INT number = TruncateToInt(data->dAmount);
    text.AppendFormat(",%d,%c,", number < 1 ? 1 : number, data->nCode == 0 ? 'c' : 'w');
    // The identifier ends at its NUL, or at the end of its array.
    const size_t length = strnlen(data->szRouteId, sizeof data->szRouteId);
    // The append below takes a count, so an identifier that fills its array without a NUL is not
    // read past the end.
    if (length == 0)
        text += '1';
    else
        text.Append(data->szRouteId, static_cast<int>(length));
    // pList must hold at least nId entries; with nId zero or negative the loop adds nothing.
    for (INT i = 0; i < data->nId; ++i)
        text.AppendFormat(",%d", data->pList[i]);
    return Finish(text);
}

CWPL::CWPL(INT code)
{
    SelectHeader(code, {{2, "$GPWPL"}});
}

CString CWPL::Format(sNmeaData* data)
{
    if (!data || !data->pResult)
        return CString();
    CString text = GetHeader();
    text += ',';
    text += FormatPositionField(NmeaResult::Latitude(*data->pResult), true);
    text += ',';
    text += FormatPositionField(NmeaResult::Longitude(*data->pResult), false);
    text.AppendFormat(",%d", data->nId);
    return Finish(text);
}

CWPX::CWPX(INT code)
{
    SelectHeader(code, {{32, "$WPX"}});
}

CString CWPX::FormatWith(sNmeaData* data, BYTE option)
{
    if (!data || !data->pResult)
        return CString();
    const sNodeResult& result = *data->pResult;
    CString text = GetHeader();
    // Both branches end without a comma, because the common tail begins with one.
    if (option == 0) {
        text += ',';
        text += FormatPositionField(NmeaResult::Latitude(result), true);
        text += ',';
        text += FormatPositionField(NmeaResult::Longitude(result), false);
    } else {
        text += ',';
        AppendNumberField(text, NmeaResult::Easting(result), 2);
        text += ",U,";
        AppendNumberField(text, NmeaResult::Northing(result), 2);
        text += ",U";
    }
    text.AppendFormat(",%d,", data->nId);
    AppendAvailableField(text, data->dAmount, 1);
    text += ",x,0.0";
    return Finish(text);
}

CString CWPX::Format(sNmeaData* data)
{
    return FormatWith(data, 0);
}

CWCV::CWCV(INT code)
{
    SelectHeader(code, {{8, "$GPWCV"}});
}

CString CWCV::Format(sNmeaData* data)
{
    if (!data)
        return CString();
    CString text = GetHeader();
    text += ',';
    // Empty for a speed not available (not finite, or -999.0 and less).
    if (IsNmeaValueAvailable(data->dAmount))
        AppendNumberField(text, UnitsToKnots(data->dAmount), 2);
    text.AppendFormat(",N,%d", data->nId);
    return Finish(text);
}

CWNC::CWNC(INT code)
{
    SelectHeader(code, {{4, "$GPWNC"}});
}

CString CWNC::Format(sNmeaData* data)
{
    if (!data)
        return CString();
    CString text = GetHeader();
    // Both fields empty for a distance not available.
    const bool distance = IsNmeaValueAvailable(data->dAmount);
    text += ',';
    // 1852 metres are one nautical mile: 3704 gives 2 here and 3.704 in the kilometre field.
    if (distance)
        AppendNumberField(text, data->dAmount / 1852.0, 3);
    text += ",N,";
    if (distance)
        AppendNumberField(text, data->dAmount / 1000.0, 3);
    text.AppendFormat(",K,%d,%d", data->nId, data->nCode);
    return Finish(text);
}
