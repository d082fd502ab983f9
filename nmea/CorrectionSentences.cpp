// The correction sentences. Fn below is the n-th field behind the sentence type.
#include "nmea/CorrectionSentences.h"

namespace
{

// PRC and DDC share their field order; only the block differs. F1 goes to
// data.nId and the station as well.
BOOL ParseCorrections(const CNMEA& s, std::string_view& rest, sNmeaData& data, sNmeaDgpsBlock& block)
{
    sNmeaDgps& dgps = *data.pDgps;
    if (!s.NextField(rest))
        return FALSE;
    data.nId = dgps.nStation = CNMEA::ParseInteger(rest);
    if (!s.NextField(rest))
        return FALSE;
    block.nF2 = CNMEA::ParseInteger(rest);
    if (!s.NextField(rest))
        return FALSE;
    block.dF3 = CNMEA::ParseDouble(rest);
    if (!s.NextField(rest))
        return FALSE;
    dgps.nCommon = CNMEA::ParseInteger(rest);
    if (!s.NextField(rest))
        return FALSE;
    block.dF5 = CNMEA::ParseDouble(rest);
    if (!s.NextField(rest))
        return FALSE;
    block.dF6 = CNMEA::ParseDouble(rest);
    if (!s.NextField(rest))
        return FALSE;
    block.nF7 = CNMEA::ParseInteger(rest);
    if (!s.NextFieldOrEnd(rest))
        return FALSE;
    block.dF8 = CNMEA::ParseDouble(rest);
    return TRUE;
}

} // namespace

CPRC::CPRC(INT code)
{
    SelectHeader(code, {{1, "$DGPRC"}, {2, "$DGDDC"}});
}

BOOL CPRC::Parse(const CString& sentence, sNmeaData* data)
{
    if (!data || !data->pDgps)
        return FALSE;
    const std::string_view line = OwnLine(sentence);
    std::string_view rest = line;
    if (!SkipHeader(rest) || !ParseCorrections(*this, rest, *data, data->pDgps->prc))
        return FALSE;
    return CheckChecksum(line);
}

CDDC::CDDC(INT code)
{
    SelectHeader(code, {{2, "$DGDDC"}});
}

BOOL CDDC::Parse(const CString& sentence, sNmeaData* data)
{
    if (!data || !data->pDgps)
        return FALSE;
    const std::string_view line = OwnLine(sentence);
    std::string_view rest = line;
    if (!SkipHeader(rest) || !ParseCorrections(*this, rest, *data, data->pDgps->ddc))
        return FALSE;
    return CheckChecksum(line);
}

CREF::CREF(INT code)
{
    SelectHeader(code, {{4, "$DGREF"}});
}

BOOL CREF::Parse(const CString& sentence, sNmeaData* data)
{
    if (!data || !data->pRefStation)
        return FALSE;
    sNmeaRefStation& station = *data->pRefStation;
    const std::string_view line = OwnLine(sentence);
    std::string_view rest = line;
    if (!SkipHeader(rest) || !NextField(rest))
        return FALSE;
    data->nId = station.nStation = ParseInteger(rest);
    if (!NextField(rest))
        return FALSE;
    station.nF2 = ParseInteger(rest);
    if (!NextField(rest))
        return FALSE;
    station.dF3 = ParseDouble(rest);
    double* const last[] = {&station.dF4, &station.dF5, &station.dF6};
    for (double* value : last) {
        if (!(value == &station.dF6 ? NextFieldOrEnd(rest) : NextField(rest)))
            return FALSE;
        *value = ParseDouble(rest);
    }
    return CheckChecksum(line);
}
