// CNMEA's sentence members: header, field walking, field parsers, checksum
// and the search for a known sentence in a text.
#include "nmea/NMEA.h"

#include "platform/imports/PpsTime.h"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>

namespace
{

// A window toolkit sets the process locale from the environment; sentences
// always carry the decimal point ".", so numbers are read in the C locale.
locale_t ClassicLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// The four field delimiters ",*\r\n", tested without a search of the set:
// every field step and every number read asks this once per character.
inline bool IsDelimiter(char c)
{
    return c == ',' || c == '*' || c == '\r' || c == '\n';
}

size_t DelimiterAt(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (IsDelimiter(text[i]))
            return i;
    return std::string_view::npos;
}

// The field at the start of the text: a number cannot continue across a
// delimiter or a NUL, so reading it is reading the text as atof would.
std::string_view LeadingField(std::string_view text)
{
    size_t end = 0;
    while (end < text.size() && !IsDelimiter(text[end]) && text[end] != '\0')
        ++end;
    return text.substr(0, end);
}

bool IsCSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

WORD ToWord(INT value)
{
    return static_cast<WORD>(static_cast<uint32_t>(value));
}

} // namespace

sNmeaData* InitNmeaData(sNmeaData* data)
{
    if (data) {
        std::memset(static_cast<void*>(data), 0, sizeof *data);
        data->dAmount = 0.0; // all-zero bytes are 0.0 too; said for the reader
    }
    return data;
}

CNMEA::CNMEA() : m_nTalker(0), m_strDelimiters(",*\r\n"), m_nCheckChecksum(1) {}

BOOL CNMEA::Parse(const CString& sentence, sNmeaData* data)
{
    (void)sentence;
    (void)data;
    return FALSE;
}

CString CNMEA::FormatWith(sNmeaData* data, BYTE option)
{
    (void)data;
    (void)option;
    return CString();
}

CString CNMEA::Format(sNmeaData* data)
{
    (void)data;
    return CString();
}

INT CNMEA::SetTalker(INT talker)
{
    m_nTalker = talker;
    return talker;
}

BOOL CNMEA::SetHeader(const CString& header)
{
    if (header.GetLength() >= 3) {
        m_strHeader = header;
        return TRUE;
    }
    m_strHeader.Empty();
    return FALSE;
}

CString CNMEA::GetSentenceType() const
{
    return m_strHeader.Right(3);
}

void CNMEA::SelectHeader(INT code, std::initializer_list<sHeaderCode> table)
{
    for (const sHeaderCode& entry : table) {
        if (entry.nCode == code) {
            SetTalker(code);
            SetHeader(entry.pszHeader);
            return;
        }
    }
    SetTalker(0);
    SetHeader(CString());
}

// --- Field walking ----------------------------------------------------------------

// The delimiters member is ",*\r\n" for every object (nothing sets another);
// the walk tests those four characters directly.
int CNMEA::FindDelimiter(std::string_view text) const
{
    const size_t at = DelimiterAt(text);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

BOOL CNMEA::IsFieldEmpty(std::string_view rest, int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= rest.size())
        return TRUE;
    return IsDelimiter(rest[static_cast<size_t>(index)]) ? TRUE : FALSE;
}

BOOL CNMEA::NextField(std::string_view& rest) const
{
    const int delimiter = FindDelimiter(rest);
    if (delimiter < 0 || rest[static_cast<size_t>(delimiter)] != ',')
        return FALSE;
    const size_t next = static_cast<size_t>(delimiter) + 1;
    if (next >= rest.size())
        return FALSE;
    rest.remove_prefix(next);
    return TRUE;
}

BOOL CNMEA::NextFieldHasData(std::string_view& rest) const
{
    if (!NextField(rest))
        return FALSE;
    return IsFieldEmpty(rest, 0) ? FALSE : TRUE;
}

BOOL CNMEA::NextFieldOrEnd(std::string_view& rest) const
{
    const int delimiter = FindDelimiter(rest);
    if (delimiter < 0)
        return FALSE;
    if (rest[static_cast<size_t>(delimiter)] == ',')
        return NextField(rest);
    rest.remove_prefix(static_cast<size_t>(delimiter));
    return TRUE;
}

BOOL CNMEA::IsFieldEnded(std::string_view rest) const
{
    return FindDelimiter(rest) >= 0 ? TRUE : FALSE;
}

BOOL CNMEA::NextFields(std::string_view& rest, int count) const
{
    for (int i = 0; i < count; ++i)
        if (!NextField(rest))
            return FALSE;
    return TRUE;
}

BOOL CNMEA::SkipHeader(std::string_view& rest) const
{
    const std::string_view header(m_strHeader.str());
    const std::string_view type = header.substr(header.size() >= 3 ? header.size() - 3 : 0);
    const size_t at = rest.find(type);
    if (at == std::string_view::npos)
        return FALSE;
    rest.remove_prefix(at + type.size());
    return TRUE;
}

namespace
{

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Whether the line (its line end not included) can be a whole sentence: a
// "*" must have its two hex digits behind it, and a line without "*" must
// have come with its line end; else it may have been cut anywhere.
bool IsComplete(std::string_view body, bool lineEnd)
{
    const size_t asterisk = body.find('*');
    if (asterisk == std::string_view::npos)
        return lineEnd;
    size_t digits = asterisk + 1;
    while (digits < body.size() && body[digits] == ' ')
        ++digits;
    return digits + 2 <= body.size() && IsHexDigit(body[digits]) && IsHexDigit(body[digits + 1]);
}

} // namespace

std::string_view CNMEA::OwnLine(const CString& text)
{
    const std::string_view all(text.str());
    // The first byte outside printable ASCII (below 0x20, DEL or 0x80 and
    // above): a CR or LF ends the line, any other refuses it. Eight bytes a
    // word at a time: every parse starts here.
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    size_t end = 0;
    for (; end + 8 <= all.size(); end += 8) {
        uint64_t word;
        std::memcpy(&word, all.data() + end, sizeof word);
        const uint64_t del = word ^ (0x7F * ones);
        if ((((word - 0x20 * ones) & ~word) | ((del - ones) & ~del) | word) & highs)
            break;
    }
    while (end < all.size() && static_cast<unsigned char>(all[end]) >= 0x20 &&
           static_cast<unsigned char>(all[end]) < 0x7F)
        ++end;
    const bool lineEnd = end < all.size();
    if (lineEnd && all[end] != '\r' && all[end] != '\n')
        return std::string_view();
    if (!IsComplete(all.substr(0, end), lineEnd))
        return std::string_view();
    if (!lineEnd)
        return all;
    const bool crlf = all[end] == '\r' && end + 1 < all.size() && all[end + 1] == '\n';
    return all.substr(0, end + (crlf ? 2 : 1));
}

// --- Numbers ----------------------------------------------------------------------

double CNMEA::ParseDouble(std::string_view text)
{
    const std::string_view field = LeadingField(text);
    if (field.empty())
        return 0.0;
    // A delimiter (or NUL) behind the field inside the text stops strtod
    // there, so the text itself can be read. Not where blanks lead: strtod
    // would skip them, and a line end after them, into the next line.
    if (field.size() < text.size() && !IsCSpace(field[0]))
        return strtod_l(text.data(), nullptr, ClassicLocale());
    // Fields are short; a long one (leading zeros) still reads whole.
    char local[64];
    std::string heap;
    const char* number = local;
    if (field.size() < sizeof local) {
        std::memcpy(local, field.data(), field.size());
        local[field.size()] = '\0';
    } else {
        heap.assign(field);
        number = heap.c_str();
    }
    return strtod_l(number, nullptr, ClassicLocale());
}

INT CNMEA::ParseInteger(std::string_view text)
{
    const std::string_view field = LeadingField(text);
    size_t i = 0;
    while (i < field.size() && IsCSpace(field[i]))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        negative = field[i++] == '-';
    constexpr int64_t limit = std::numeric_limits<INT>::max();
    int64_t value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        value = value * 10 + (field[i] - '0');
        if (value > limit)
            value = limit; // saturate; the digits still end the number
    }
    return static_cast<INT>(negative ? -value : value);
}

namespace
{

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether the text from index on is digits only, at least one.
bool AllDigits(std::string_view text, size_t from = 0)
{
    if (from >= text.size())
        return false;
    for (size_t i = from; i < text.size(); ++i)
        if (!IsDigit(text[i]))
            return false;
    return true;
}

// NMEA 0183's number forms: "x" is an optional sign and digits, "x.x" the
// same with at most one point among or behind the digits. No blank, no
// exponent, no "inf" or "nan": what atof would stop at or read beyond them
// is no part of the value.
bool IsWholeForm(std::string_view field)
{
    const size_t sign = !field.empty() && (field[0] == '+' || field[0] == '-') ? 1 : 0;
    return AllDigits(field, sign);
}

bool IsDecimalForm(std::string_view field)
{
    size_t i = !field.empty() && (field[0] == '+' || field[0] == '-') ? 1 : 0;
    bool digits = false, point = false;
    for (; i < field.size(); ++i) {
        if (IsDigit(field[i]))
            digits = true;
        else if (field[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

} // namespace

BOOL CNMEA::ReadNumber(std::string_view rest, double empty, double& value) const
{
    if (IsFieldEmpty(rest, 0)) {
        value = empty;
        return TRUE;
    }
    if (!IsDecimalForm(LeadingField(rest)))
        return FALSE;
    // Digits beyond the range of a double ("1" and 400 zeros) are no value.
    const double read = ParseDouble(rest);
    if (!std::isfinite(read))
        return FALSE;
    value = read;
    return TRUE;
}

BOOL CNMEA::ReadNumberIn(std::string_view rest, double empty, double& value, double low, double high,
                         bool highIncluded) const
{
    double read = empty;
    if (!ReadNumber(rest, empty, read))
        return FALSE;
    if (!IsFieldEmpty(rest, 0) && (read < low || read > high || (!highIncluded && read == high)))
        return FALSE;
    value = read;
    return TRUE;
}

BOOL CNMEA::ReadDegrees(std::string_view rest, double empty, double& value) const
{
    return ReadNumberIn(rest, empty, value, 0.0, 360.0, false);
}

BOOL CNMEA::ReadWholeIn(std::string_view rest, INT empty, INT& value, INT low, INT high) const
{
    INT read = empty;
    if (!ReadWhole(rest, empty, read))
        return FALSE;
    if (!IsFieldEmpty(rest, 0) && (read < low || read > high))
        return FALSE;
    value = read;
    return TRUE;
}

BOOL CNMEA::IsLetterField(std::string_view rest, char letter, bool emptyAllowed) const
{
    if (IsFieldEmpty(rest, 0))
        return emptyAllowed ? TRUE : FALSE;
    const std::string_view field = LeadingField(rest);
    return field.size() == 1 && field[0] == letter ? TRUE : FALSE;
}

BOOL CNMEA::IsUnitOf(std::string_view number, char unit, bool lastField) const
{
    std::string_view letter = number;
    if (!NextField(letter))
        return lastField ? TRUE : FALSE;
    return IsLetterField(letter, unit, IsFieldEmpty(number, 0));
}

BOOL CNMEA::IsStatusField(std::string_view rest, INT& quality) const
{
    const std::string_view field = IsFieldEmpty(rest, 0) ? std::string_view() : LeadingField(rest);
    if (field == std::string_view("A"))
        quality = 7;
    else if (field == std::string_view("V"))
        quality = 0;
    else
        return FALSE;
    return TRUE;
}

BOOL CNMEA::ReadWhole(std::string_view rest, INT empty, INT& value) const
{
    if (IsFieldEmpty(rest, 0)) {
        value = empty;
        return TRUE;
    }
    const std::string_view field = LeadingField(rest);
    if (!IsWholeForm(field))
        return FALSE;
    // Digits beyond the int range (11 digits, 400 digits) are no count,
    // quality or station a sender can mean: refused, never saturated.
    size_t i = field[0] == '+' || field[0] == '-' ? 1 : 0;
    while (i + 1 < field.size() && field[i] == '0')
        ++i;
    if (field.size() - i > 10)
        return FALSE;
    int64_t magnitude = 0;
    for (; i < field.size(); ++i)
        magnitude = magnitude * 10 + (field[i] - '0');
    if (magnitude > std::numeric_limits<INT>::max())
        return FALSE;
    value = static_cast<INT>(field[0] == '-' ? -magnitude : magnitude);
    return TRUE;
}

BOOL CNMEA::ReadModeField(std::string_view rest, bool& notValid) const
{
    notValid = false;
    if (IsFieldEmpty(rest, 0))
        return TRUE;
    const std::string_view field = LeadingField(rest);
    // NMEA 0183's positioning modes: autonomous, differential, estimated,
    // float RTK, manual, not valid, precise, RTK, simulator.
    if (field.size() != 1 || std::string_view("ADEFMNPRS").find(field[0]) == std::string_view::npos)
        return FALSE;
    notValid = field[0] == 'N';
    return TRUE;
}

float CNMEA::ToFloat(double value)
{
    constexpr double largest = std::numeric_limits<float>::max();
    if (value > largest)
        return std::numeric_limits<float>::infinity();
    if (value < -largest)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

INT CNMEA::TruncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<INT>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<INT>::min();
    return static_cast<INT>(value);
}

// --- Field parsers ----------------------------------------------------------------

double CNMEA::ParseLatitude(std::string_view text) const
{
    if (text.size() < 4)
        return 0.0;
    const double value = ParseDouble(text.substr(2)) / 60.0 + ParseInteger(text.substr(0, 2));
    std::string_view hemisphere = text;
    if (NextFieldHasData(hemisphere) && hemisphere[0] == 'S')
        return -value;
    return value;
}

double CNMEA::ParseLongitude(std::string_view text) const
{
    if (text.size() < 5)
        return 0.0;
    const double value = ParseDouble(text.substr(3)) / 60.0 + ParseInteger(text.substr(0, 3));
    std::string_view hemisphere = text;
    if (NextFieldHasData(hemisphere) && hemisphere[0] == 'W')
        return -value;
    return value;
}

BOOL CNMEA::IsPositionField(std::string_view rest, int degreeDigits) const
{
    const std::string_view field = LeadingField(rest);
    if (field.empty() && IsFieldEmpty(rest, 0))
        return TRUE;
    const size_t whole = static_cast<size_t>(degreeDigits) + 2;
    if (degreeDigits < 1 || field.size() < whole)
        return FALSE;
    for (size_t i = 0; i < whole; ++i)
        if (field[i] < '0' || field[i] > '9')
            return FALSE;
    if ((field[whole - 2] - '0') * 10 + (field[whole - 1] - '0') >= 60)
        return FALSE;
    if (field.size() == whole)
        return TRUE;
    // A point needs its decimals behind it ("4807." is cut), as in a time.
    if (field[whole] != '.' || field.size() == whole + 1)
        return FALSE;
    for (size_t i = whole + 1; i < field.size(); ++i)
        if (field[i] < '0' || field[i] > '9')
            return FALSE;
    return TRUE;
}

BOOL CNMEA::ReadPosition(std::string_view rest, bool latitude, double& value, bool& empty,
                         bool hemisphereField) const
{
    if (!IsPositionField(rest, latitude ? 2 : 3))
        return FALSE;
    std::string_view hemisphere = rest;
    if (!NextField(hemisphere))
        return FALSE;
    const std::string_view letter = LeadingField(hemisphere);
    const char positive = latitude ? 'N' : 'E', negative = latitude ? 'S' : 'W';
    const bool named =
        !hemisphereField || (letter.size() == 1 && (letter[0] == positive || letter[0] == negative));
    empty = IsFieldEmpty(rest, 0);
    // An empty field is read as no position; the reading below would take
    // the hemisphere and the next field for its minutes.
    if (empty) {
        if (!named && !IsFieldEmpty(hemisphere, 0))
            return FALSE;
        value = 0.0;
        return TRUE;
    }
    if (!named)
        return FALSE;
    const double read = latitude ? ParseLatitude(rest) : ParseLongitude(rest);
    if (std::fabs(read) > (latitude ? 90.0 : 180.0))
        return FALSE;
    value = read;
    return TRUE;
}

BOOL CNMEA::FixHasPosition(bool positionEmpty, INT quality)
{
    return positionEmpty && quality != 0 ? FALSE : TRUE;
}

double CNMEA::ScanNumber(std::string_view text) const
{
    const int end = FindDelimiter(text);
    for (int start = 0; start < end - 1; ++start) {
        const double value = ParseDouble(text.substr(static_cast<size_t>(start)));
        if (value != 0.0)
            return value; // a NaN also ends the scan
    }
    return 0.0;
}

namespace
{

// hh, mm and the seconds from index 4 of a time field. The milliseconds are
// rounded: the binary fraction of "19.29" lies just below .29.
void SetClock(SYSTEMTIME* time, INT hour, INT minute, double seconds)
{
    time->wHour = ToWord(hour);
    time->wMinute = ToWord(minute);
    if (!std::isfinite(seconds))
        seconds = 0.0; // "inf" or "nan" in the field: no time of day
    // Saturated, as the record's 16 bits cannot hold more anyway.
    const double whole = std::fmax(std::fmin(std::trunc(seconds), 2147483647.0), -2147483647.0);
    const double milliseconds = std::fmin(std::round(std::fmod(seconds, 1.0) * 1000.0), 999.0);
    time->wSecond = ToWord(static_cast<INT>(whole));
    time->wMilliseconds = ToWord(static_cast<INT>(milliseconds));
}

void ClearClock(SYSTEMTIME* time)
{
    time->wHour = 0;
    time->wMinute = 0;
    time->wSecond = 0;
    time->wMilliseconds = 0;
}

void ClearDate(SYSTEMTIME* time)
{
    time->wYear = 0;
    time->wMonth = 0;
    time->wDay = 0;
}

// Whether the time field is at least that long and a comma ends it.
bool HasCommaFrom(std::string_view text, size_t at)
{
    const size_t comma = text.find(',');
    return text.size() >= at && comma != std::string_view::npos && comma >= at;
}

// Two digits at the index as a number below the limit, else -1.
int TwoDigits(std::string_view field, size_t at, int limit)
{
    if (at + 2 > field.size() || !IsDigit(field[at]) || !IsDigit(field[at + 1]))
        return -1;
    const int value = (field[at] - '0') * 10 + (field[at + 1] - '0');
    return value < limit ? value : -1;
}

// hh, mm and ss of a time field: hour 00-23, minute and second 00-59.
bool IsClock(std::string_view field)
{
    return TwoDigits(field, 0, 24) >= 0 && TwoDigits(field, 2, 60) >= 0 && TwoDigits(field, 4, 60) >= 0;
}

} // namespace

BOOL CNMEA::ParseTime(std::string_view text, SYSTEMTIME* time)
{
    if (!time)
        return FALSE;
    ClearClock(time);
    if (!HasCommaFrom(text, 6))
        return FALSE;
    // hhmmss, then nothing or a point and its decimals.
    const std::string_view field = LeadingField(text);
    if (!IsClock(field) || (field.size() > 6 && (field[6] != '.' || !AllDigits(field, 7))))
        return FALSE;
    SetClock(time, ParseInteger(text.substr(0, 2)), ParseInteger(text.substr(2, 2)),
             ParseDouble(text.substr(4)));
    return TRUE;
}

BOOL CNMEA::ParseTimeCompact(std::string_view text, SYSTEMTIME* time)
{
    if (!time)
        return FALSE;
    ClearClock(time);
    if (!HasCommaFrom(text, 8))
        return FALSE;
    const std::string_view field = LeadingField(text);
    if (field.size() != 8 || !IsClock(field) || !AllDigits(field.substr(6)))
        return FALSE;
    time->wHour = ToWord(ParseInteger(text.substr(0, 2)));
    time->wMinute = ToWord(ParseInteger(text.substr(2, 2)));
    time->wSecond = ToWord(ParseInteger(text.substr(4, 2)));
    time->wMilliseconds = ToWord(ParseInteger(text.substr(6, 2)) * 10);
    return TRUE;
}

namespace
{

// Whether the date text has digits at the day, month and year places and
// ends behind the year (at its end or at a field delimiter).
bool IsDateForm(std::string_view text, size_t length, size_t day, size_t month, size_t year, size_t yearDigits)
{
    if (text.size() < length || (text.size() > length && !IsDelimiter(text[length])))
        return false;
    return AllDigits(text.substr(day, 2)) && AllDigits(text.substr(month, 2)) &&
           AllDigits(text.substr(year, yearDigits));
}

// Whether the day is one of the Gregorian calendar (extended before 1582),
// from 1 January of the year 1.
bool IsCalendarDay(int year, int month, int day)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

BOOL ReadDate(std::string_view text, SYSTEMTIME* time, size_t length, size_t day, size_t month, size_t year,
              size_t yearDigits)
{
    if (!time)
        return FALSE;
    ClearDate(time);
    if (!IsDateForm(text, length, day, month, year, yearDigits))
        return FALSE;
    SYSTEMTIME date = *time;
    date.wDay = ToWord(CNMEA::ParseInteger(text.substr(day, 2)));
    date.wMonth = ToWord(CNMEA::ParseInteger(text.substr(month, 2)));
    date.wYear = ToWord(CNMEA::ParseInteger(text.substr(year, yearDigits)));
    // Completes a two-digit year; a day the calendar does not have is none.
    // Four digits are the year itself ("0094" is 94), and there is no year 0.
    if (yearDigits == 2 ? !CheckUtcDate(&date, PPS_DATE_COMPLETE_YEAR)
                        : !IsCalendarDay(date.wYear, date.wMonth, date.wDay))
        return FALSE;
    *time = date;
    return TRUE;
}

} // namespace

BOOL CNMEA::ParseDate(std::string_view text, SYSTEMTIME* time)
{
    return ReadDate(text, time, 6, 0, 2, 4, 2);
}

BOOL CNMEA::ParseDateUs(std::string_view text, SYSTEMTIME* time)
{
    return ReadDate(text, time, 6, 2, 0, 4, 2);
}

BOOL CNMEA::ParseDateLong(std::string_view text, SYSTEMTIME* time)
{
    return ReadDate(text, time, 10, 0, 3, 6, 4);
}

// --- Checksum ---------------------------------------------------------------------

namespace
{

constexpr char kHexDigits[] = "0123456789ABCDEF"; // upper case: "%02X"

} // namespace

INT CNMEA::ChecksumValue(std::string_view text)
{
    unsigned sum = 0;
    for (char c : text)
        sum ^= static_cast<unsigned char>(c);
    return static_cast<INT>(sum);
}

CString CNMEA::GetChecksum(std::string_view text) const
{
    const INT sum = ChecksumValue(text);
    const char hex[2] = {kHexDigits[(sum >> 4) & 0xF], kHexDigits[sum & 0xF]};
    return CString(hex, 2);
}

BOOL CNMEA::CheckChecksum(std::string_view sentence) const
{
    if (!m_nCheckChecksum)
        return TRUE;
    const size_t asterisk = sentence.find('*');
    if (asterisk == std::string_view::npos)
        return TRUE;
    if (asterisk + 2 >= sentence.size())
        return FALSE; // cut inside its checksum
    size_t digits = asterisk + 1;
    while (digits < sentence.size() && (sentence[digits] == ' ' || sentence[digits] == '\t'))
        ++digits;
    const std::string_view given = sentence.substr(digits, 2);
    const size_t dollar = sentence.find('$');
    const size_t start = dollar == std::string_view::npos ? 0 : dollar + 1;
    if (asterisk < start)
        return FALSE;
    // GetChecksum's two digits, compared without building the text. Senders
    // write them in either case (NMEA 0183 says upper case; some receivers
    // send "*4a"), so a letter digit is compared in upper case.
    const INT sum = ChecksumValue(sentence.substr(start, asterisk - start));
    const auto upper = [](char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c; };
    return given.size() == 2 && upper(given[0]) == kHexDigits[sum >> 4] && upper(given[1]) == kHexDigits[sum & 0xF]
               ? TRUE
               : FALSE;
}

CNMEA* CNMEA::FindSentence(const CArray<CNMEA*, CNMEA*>& list, CString& text)
{
    const std::string_view all(text.str());
    CNMEA* best = nullptr;
    size_t bestPos = all.size();
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        CNMEA* sentence = list[i];
        if (!sentence)
            continue;
        const std::string_view header(sentence->m_strHeader.str());
        if (all.substr(0, header.size()) == header)
            return sentence;
        const std::string_view type = header.substr(header.size() >= 3 ? header.size() - 3 : 0);
        const size_t at = all.find(type);
        if (at == 0)
            return sentence;
        if (at != std::string_view::npos && at < bestPos) {
            best = sentence;
            bestPos = at;
        }
    }
    size_t cut = bestPos;
    if (bestPos < all.size()) {
        const size_t dollar = all.rfind('$', bestPos);
        if (dollar != std::string_view::npos)
            cut = dollar;
    }
    text = CString(all.substr(cut));
    return best;
}

CString CNMEA::Finish(CString text) const
{
    const std::string_view all(text.str());
    const size_t dollar = all.find('$');
    const CString sum = GetChecksum(dollar == std::string_view::npos ? all : all.substr(dollar + 1));
    text += '*';
    text += sum;
    text += "\r\n";
    return text;
}
