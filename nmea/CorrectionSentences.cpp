// The correction sentences. Fn below is the n-th field behind the sentence type.
#include "nmea/CorrectionSentences.h"

namespace
{

// PRC and DDC share their field order; only the block differs. F1 goes to
// data.nId and the station as well.
BOOL ParseCorrections(const CNMEA& s, std::string_view& rest, sNmeaData& data, sNmeaDgpsBlock& block)
{
    // Both callers have checked pDgps before this dereference. Every step moves over one comma and
    // then reads, so the steps must stay in field order; a failure leaves the fields read before
    // it in the record.
    sNmeaDgps& dgps = *data.pDgps;
    if (!s.NextField(rest) || !s.ReadWhole(rest, 0, data.nId))
        return FALSE;
    dgps.nStation = data.nId;
    if (!s.NextField(rest) || !s.ReadWhole(rest, 0, block.nF2))
        return FALSE;
    if (!s.NextField(rest) || !s.ReadNumber(rest, 0.0, block.dF3))
        return FALSE;
    if (!s.NextField(rest) || !s.ReadWhole(rest, 0, dgps.nCommon))
        return FALSE;
    if (!s.NextField(rest) || !s.ReadNumber(rest, 0.0, block.dF5))
        return FALSE;
    if (!s.NextField(rest) || !s.ReadNumber(rest, 0.0, block.dF6))
        return FALSE;
    if (!s.NextField(rest) || !s.ReadWhole(rest, 0, block.nF7))
        return FALSE;
    // F8 closes the sentence and may be left out: where the walk stops at "*" or the line end, the
    // field reads as empty and dF8 becomes 0.0.
    return s.NextFieldOrEnd(rest) && s.ReadNumber(rest, 0.0, block.dF8) ? TRUE : FALSE;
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
    // Two views are kept because the walk consumes rest, while the checksum needs the whole line
    // from its "$".
    const std::string_view line = OwnLine(sentence);
    std::string_view rest = line;
    if (!SkipHeader(rest) || !ParseCorrections(*this, rest, *data, data->pDgps->prc))
        return FALSE;
    // Checked last, so a wrong checksum returns FALSE with the prc block already filled.
    return CheckChecksum(line);
}

CDDC::CDDC(INT code)
{
    SelectHeader(code, {{2, "$DGDDC"}});
}

// Walks like CPRC::Parse but into the ddc block. nStation and nCommon are shared by both, so the
// sentence parsed last into a record sets them.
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
    if (!SkipHeader(rest) || !NextField(rest) || !ReadWhole(rest, 0, data->nId))
        return FALSE;
    station.nStation = data->nId;
    if (!NextField(rest) || !ReadWhole(rest, 0, station.nF2))
        return FALSE;
    if (!NextField(rest) || !ReadNumber(rest, 0.0, station.dF3))
        return FALSE;
    double* const last[] = {&station.dF4, &station.dF5, &station.dF6};
    // Only F6 may be left out, which the address comparison singles out: a line ending at "*"
    // after F5 gives dF6 0.0, one ending after F4 fails.
    for (double* value : last) {
        if (!(value == &station.dF6 ? NextFieldOrEnd(rest) : NextField(rest)) || !ReadNumber(rest, 0.0, *value))
            return FALSE;
    }
    return CheckChecksum(line);
}
