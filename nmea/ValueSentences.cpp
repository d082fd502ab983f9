// The value sentences. Fn below is the n-th field behind the sentence type.
#include "nmea/ValueSentences.h"

#include "platform/imports/UnitLibrary.h"

#include <cmath>

// --- HDT ------------------------------------------------------------------------------

CHDT::CHDT(INT code)
{
    SelectHeader(code, {{8, "$HEHDT"}, {128, "$INHDT"}, {8192, "$GPHDT"}});
}

BOOL CHDT::Parse(const CString& sentence, sNmeaData* data)
{
    if (!data || !data->pValue)
        return FALSE;
    // line stays whole for CheckChecksum at the end, while rest is the cursor that moves forward
    // field by field.
    const std::string_view line = OwnLine(sentence);
    std::string_view rest = line;
    // Nothing is written before these two tests, so a sentence refused here leaves dValue as it
    // was.
    if (!SkipHeader(rest) || !NextFieldHasData(rest))
        return FALSE;
    if (!ReadDegrees(rest, 0.0, data->pValue->dValue))
        return FALSE;
    if (!NextField(rest) || !IsLetterField(rest, 'T', false))
        return FALSE;
    return CheckChecksum(line);
}

CString CHDT::Format(sNmeaData* data)
{
    // Code 0 gives no sentence at all, whereas a heading that is not available still gives one,
    // with F1 empty.
    if (!data || !data->pValue || data->nCode == 0)
        return CString();
    CString text = GetHeader();
    text += ',';
    // Below 360; empty for no valid heading (not finite, or the mark -999.0).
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
    // Read into a local because dValue takes degrees: 9050 becomes 90.5. A field refused by the
    // range check leaves dValue as it was.
    double hundredths = 0.0;
    if (!ReadNumberIn(rest, 0.0, hundredths, 0.0, 36000.0, false))
        return FALSE;
    data->pValue->dValue = hundredths / 100.0;
    return CheckChecksum(line);
}

CString CHRC::Format(sNmeaData* data)
{
    if (!data || !data->pValue || data->nCode == 0)
        return CString();
    // The selected header is the bare type "HRC", so the talker is put in front here and the text
    // begins "$HEHRC".
    CString text = "$HE";
    text += GetHeader();
    text += ',';
    // Hundredths of a degree in [0, 36000) as printed; empty fields for
    // values not available (not finite, or -999.0 and less).
    if (IsNmeaValueAvailable(data->pValue->dValue))
        AppendTurnField(text, data->pValue->dValue * 100.0, 36000.0, 0);
    text += ',';
    // Scaled like the heading but not brought into one turn, so -1.5 becomes -150.
    if (IsNmeaValueAvailable(data->dAmount))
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

// +1 for a field of exactly "E", -1 for "W", 0 for anything else.
int EastWest(std::string_view rest)
{
    // Cuts the field at its comma, asterisk or line end, or takes all that is left when none
    // follows. The caller's cursor does not move, so the same field can be asked for twice.
    const size_t end = rest.find_first_of(",*\r\n");
    const std::string_view field = rest.substr(0, end);
    // The whole field must match: "e" or "East" gives 0, which the callers treat as a refusal.
    return field == std::string_view("E") ? 1 : (field == std::string_view("W") ? -1 : 0);
}

// Deviations and variations: 0 to 180 degrees east or west.
constexpr double kHalfTurn = 180.0;

} // namespace

BOOL CHDG::Parse(const CString& sentence, sNmeaData* data)
{
    if (!data || !data->pValue)
        return FALSE;
    // The sum is built in the record itself: the heading is stored first and the corrections are
    // added in place. With code 11, 100.0 with 2.0 E and 3.0 W goes 100, 102, 99. The sum is not
    // brought back into one turn, so 359 with 2 E stores 361.
    double& value = data->pValue->dValue;
    const std::string_view line = OwnLine(sentence);
    std::string_view rest = line;
    if (!SkipHeader(rest) || !NextFieldHasData(rest))
        return FALSE;
    if (!ReadDegrees(rest, 0.0, value))
        return FALSE;
    // Without F2 the parse ends here, so a variation further on is not read, even with code 11.
    if (!NextFieldHasData(rest))
        return CheckChecksum(line); // no deviation: the sensor heading
    double deviation = 0.0;
    if (!ReadNumberIn(rest, 0.0, deviation, 0.0, kHalfTurn))
        return FALSE;
    // EastWest serves as test and as sign: 0 is refused here, and the line below adds for "E" and
    // subtracts for "W".
    if (!NextFieldHasData(rest) || !EastWest(rest))
        return FALSE;
    value += EastWest(rest) * deviation;
    // Once a deviation is given, the variation and its letter are required too.
    if (!NextFieldHasData(rest))
        return FALSE;
    double variation = 0.0;
    if (!ReadNumberIn(rest, 0.0, variation, 0.0, kHalfTurn))
        return FALSE;
    if (!NextFieldHasData(rest) || !EastWest(rest))
        return FALSE;
    // The variation has been checked whatever the code is; only code 11 adds it to the value.
    if (data->nCode == 11)
        value += EastWest(rest) * variation;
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
    // Only F1 is read: whatever stands between it and the checksum is not looked at.
    if (!ReadDegrees(rest, 0.0, data->pValue->dValue))
        return FALSE;
    return CheckChecksum(line);
}

CHCD::CHCD(INT code)
{
    // One parse serves all three headers, so the letter it asks for in F2 applies to each of them.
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
    // Stored as read: neither deviation nor variation is applied to this heading.
    if (!ReadDegrees(rest, 0.0, data->pValue->dValue))
        return FALSE;
    if (!NextField(rest) || !IsLetterField(rest, 'M', false))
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
    // The field holds the size only, 0 to 180, and the sign comes from the letter in F2, so a
    // negative number is refused.
    if (!ReadNumberIn(rest, 0.0, value, 0.0, kHalfTurn))
        return FALSE;
    // The letter has to be tested before the multiplication, since the 0 for an unknown letter
    // would turn the variation into 0. With "W", 12.5 becomes -12.5.
    if (!NextFieldHasData(rest) || !EastWest(rest))
        return FALSE;
    value *= EastWest(rest);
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
    // Feet "f", metres "M" and, where sent, fathoms "F"; no depth is
    // negative. The metres are the depth.
    double feet = 0.0;
    // The feet are checked but not stored: a number out of range or a wrong unit refuses the
    // sentence even if the metres are good.
    if (!ReadNumberIn(rest, 0.0, feet, 0.0, kUnbounded))
        return FALSE;
    if (!NextFieldHasData(rest) || !IsLetterField(rest, 'f', false))
        return FALSE;
    if (!NextFieldHasData(rest))
        return FALSE;
    double metres = 0.0;
    if (!ReadNumberIn(rest, 0.0, metres, 0.0, kUnbounded))
        return FALSE;
    data->pValue->dValue = metres;
    if (!NextFieldHasData(rest) || !IsLetterField(rest, 'M', false))
        return FALSE;
    // A sentence that ends after the metres goes straight to the checksum. Where F5 follows, its
    // number and its unit must both pass, though the fathoms are not stored: 32.8 f, 10.0 M, 5.5 F
    // leaves 10.0 in dValue.
    if (NextField(rest)) {
        double fathoms = 0.0;
        if (!ReadNumberIn(rest, 0.0, fathoms, 0.0, kUnbounded) || !IsUnitOf(rest, 'F', true))
            return FALSE;
    }
    return CheckChecksum(line);
}
