/*
 * Turns SYSTEMTIME records into date and clock text, and typed or ISO text back into records,
 * CHVLTime values or seconds. The writers first let NoDate or NoClock sort out blank records, then
 * join ShortDate with LocaleClock or FixedClock. The typed-in forms go through digit runs:
 * separated fields are read one by one, while an undivided run is split by its length with
 * CompactReader. Numbers are clamped to int by ReadInt and then cut to 16 bits by ToWord. The
 * parsers do not check calendar ranges, so a month of 13 passes through; IsValidDate is a separate
 * test.
 */
#include "foundation/DateTimeText.h"

#include "foundation/decimal_scan.h"
#include "platform/win32/Locale.h"
#include "platform/win32/Time.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace
{

using Hvl::detail::is_digit;

// ---------------------------------------------------------------- writing

CString ShortDate(const SYSTEMTIME& time)
{
    char buffer[128] = {};
    // A return of 0 means the formatting failed; the caller then gets empty text, not an error.
    // The system's locale decides the layout, not the user's.
    if (GetDateFormatA(LOCALE_SYSTEM_DEFAULT, DATE_SHORTDATE, &time, nullptr, buffer, sizeof buffer) == 0)
        return CString();
    return CString(buffer);
}

// The explicit picture fixes a 24-hour clock with leading zeros, whatever time pattern the locale
// prefers.
CString LocaleClock(const SYSTEMTIME& time)
{
    char buffer[128] = {};
    if (GetTimeFormatA(LOCALE_SYSTEM_DEFAULT, 0, &time, "HH:mm:ss", buffer, sizeof buffer) == 0)
        return CString();
    return CString(buffer);
}

// The fixed clock time with 0-3 decimals; other decimals give no text.
CString FixedClock(const SYSTEMTIME& t, int decimals)
{
    CString text;
    // Milliseconds are cut by integer division, not rounded: 987 ms shows as .9 or .98. Rounding
    // up could need a carry into the seconds, which are formatted separately.
    switch (decimals) {
    case 0:
        text.Format("%02d:%02d:%02d", t.wHour, t.wMinute, t.wSecond);
        break;
    case 1:
        text.Format("%02d:%02d:%02d.%01d", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds / 100);
        break;
    case 2:
        text.Format("%02d:%02d:%02d.%02d", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds / 10);
        break;
    case 3:
        text.Format("%02d:%02d:%02d.%03d", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
        break;
    default:
        break;
    }
    return text;
}

// A null pointer counts as no date, so callers may dereference once this has returned false. A
// single nonzero field is enough to make it a date.
bool NoDate(const SYSTEMTIME* t)
{
    return !t || (t->wYear == 0 && t->wMonth == 0 && t->wDay == 0);
}

bool NoClock(const SYSTEMTIME* t)
{
    return !t || (t->wHour == 0 && t->wMinute == 0 && t->wSecond == 0);
}

// ---------------------------------------------------------------- reading

int ClampToInt(long long v)
{
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// The number at the start of the text as atoi reads it (white space, a sign,
// digits); 0 when there is none.
int ReadInt(const std::string& text)
{
    std::size_t pos = 0;
    while (pos < text.size() && Hvl::detail::is_blank(text[pos]))
        ++pos;
    long long v = 0;
    // The fallback below looks at text[pos] again, so it relies on pos still standing at the sign
    // or first digit after a failed scan. A run of 25 digits then gives INT_MAX, or INT_MIN behind
    // a minus sign.
    if (!Hvl::detail::scan_integer(text, pos, v)) {
        // A run too long for 64 bits is still a (huge) number.
        std::size_t p = pos;
        if (p < text.size() && (text[p] == '+' || text[p] == '-'))
            ++p;
        if (p < text.size() && is_digit(text[p]))
            return text[pos] == '-' ? INT_MIN : INT_MAX;
        return 0;
    }
    return ClampToInt(v);
}

// The characters [first, first + count) clipped to the text.
std::string Slice(const std::string& text, std::size_t first, std::size_t count)
{
    // substr throws when its start lies beyond the end. Empty text instead lets ReadInt turn a
    // missing field into 0.
    if (first >= text.size())
        return std::string();
    return text.substr(first, count);
}

// A field value into a 16-bit record field (reduced as the record does).
WORD ToWord(int v)
{
    // Keeps the low 16 bits: 65537 becomes 1 and -1 becomes 65535.
    return static_cast<WORD>(v);
}

// Seconds of a clock text into a 16-bit field: the whole part, clamped.
WORD WholeSecondsToWord(double s)
{
    // The negated comparison also catches NaN. Both limits are needed because converting a double
    // outside the range of WORD is undefined.
    if (!(s >= 0.0))
        return 0;
    if (s >= 65535.0)
        return 65535;
    return static_cast<WORD>(s);
}

// sscanf-like reading of the compact forms: "%Nd" (white space skipped, a
// sign counting in the width, at least one digit) and "%lf". A conversion
// that fails ends the reading, as sscanf does.
class CompactReader
{
  public:
    explicit CompactReader(const std::string& text) : m_text(text) {}

    // On failure value is left untouched, so callers preset their variables to 0. The failure
    // sticks, and later reads return false without moving the position.
    bool Int(int width, int& value)
    {
        if (m_failed)
            return false;
        SkipBlanks();
        // Cutting the field out first enforces the width: from "170524" a width of 2 gives 17
        // although more digits follow. Skipped blanks do not count in the width.
        std::string field = m_text.substr(m_pos, static_cast<std::size_t>(width));
        std::size_t pos = 0;
        long long v = 0;
        if (!Hvl::detail::scan_integer(field, pos, v)) {
            m_failed = true;
            return false;
        }
        // Moves on by what was really consumed, which can be less than the width.
        m_pos += pos;
        value = ClampToInt(v);
        return true;
    }

    bool Double(double& value)
    {
        if (m_failed)
            return false;
        SkipBlanks();
        if (!Hvl::detail::scan_decimal(m_text, m_pos, value)) {
            m_failed = true;
            return false;
        }
        return true;
    }

  private:
    void SkipBlanks()
    {
        while (m_pos < m_text.size() && Hvl::detail::is_blank(m_text[m_pos]))
            ++m_pos;
    }

    // Held by reference: the string must outlive the reader, so callers pass a named local and not
    // a temporary.
    const std::string& m_text;
    std::size_t m_pos = 0;
    bool m_failed = false;
};

enum class DateOrder { Ymd, Dmy, Mdy };

// The digit run at pos as a number (pos moves behind it).
int ReadDigitRun(const std::string& text, std::size_t& pos)
{
    // Without a digit at pos the run is empty, the result is 0 and pos stays. A sign is never part
    // of a run, so the dashes in "2024-05-17" act as separators.
    const std::size_t start = pos;
    while (pos < text.size() && is_digit(text[pos]))
        ++pos;
    return ReadInt(text.substr(start, pos - start));
}

SYSTEMTIME ParseDate(LPCSTR input, DateOrder order)
{
    SYSTEMTIME result = {};
    if (!input)
        return result;
    const std::string text(input);
    std::size_t pos = 0;
    // Text before the first digit, such as a weekday name, is skipped. With no digit at all the
    // record stays zero, the year included.
    while (pos < text.size() && !is_digit(text[pos]))
        ++pos;
    if (pos >= text.size())
        return result;

    // The fields in the order's order.
    int fields[3] = {0, 0, 0};
    const std::size_t first = pos;
    fields[0] = ReadDigitRun(text, pos);
    // Something behind the first run means separated fields. If the run reaches the end of the
    // text, the value just read is dropped and the run is split by its length instead.
    if (pos < text.size()) {
        for (int i = 1; i < 3; ++i) {
            while (pos < text.size() && !is_digit(text[pos]))
                ++pos;
            // Fields that are missing stay 0: "12.5." read day first gives day 12, month 5 and
            // year 0, which becomes 2000 below.
            if (pos >= text.size())
                break;
            fields[i] = ReadDigitRun(text, pos);
        }
    } else {
        const std::string run = text.substr(first);
        CompactReader reader(run);
        fields[0] = fields[1] = fields[2] = 0;
        // Six digits are three pairs in the given order: "170524" read day first is 17, 5, 24.
        // Lengths other than 4, 6 and 8 leave three zeros, so the result has year 2000 with month
        // and day 0.
        if (run.size() == 6) {
            reader.Int(2, fields[0]) && reader.Int(2, fields[1]) && reader.Int(2, fields[2]);
        } else if (run.size() == 8) {
            if (order == DateOrder::Ymd)
                reader.Int(4, fields[0]) && reader.Int(2, fields[1]) && reader.Int(2, fields[2]);
            else
                reader.Int(2, fields[0]) && reader.Int(2, fields[1]) && reader.Int(4, fields[2]);
        } else if (run.size() == 4) {
            // Four digits alone are a year, whatever the order.
            const int year = ReadInt(run);
            fields[order == DateOrder::Ymd ? 0 : 2] = year;
        }
    }
    int year = 0, month = 0, day = 0;
    switch (order) {
    case DateOrder::Ymd:
        year = fields[0];
        month = fields[1];
        day = fields[2];
        break;
    case DateOrder::Dmy:
        day = fields[0];
        month = fields[1];
        year = fields[2];
        break;
    case DateOrder::Mdy:
        month = fields[0];
        day = fields[1];
        year = fields[2];
        break;
    }
    // Short years belong to this century: 24 becomes 2024 and 99 becomes 2099, while 100 stays
    // 100.
    if (year <= 99)
        year += 2000;
    result.wYear = ToWord(year);
    result.wMonth = ToWord(month);
    result.wDay = ToWord(day);
    return result;
}

// The clock fields of a typed-in time; seconds keep their fraction.
struct ClockFields {
    // Tells text without a number from a typed "00:00"; both leave the other fields 0.
    bool found = false;
    int hour = 0;
    int minute = 0;
    int wholeSeconds = 0; // seconds read as a whole number
    double seconds = 0.0; // seconds read with fraction
};

// The point is included so that seconds may begin with one, as in "12:30:.5".
constexpr const char* kNumberChars = "0123456789.";

ClockFields ReadClock(LPCSTR input)
{
    ClockFields c;
    if (!input)
        return c;
    const std::string text(input);
    std::size_t pos = text.find_first_of(kNumberChars);
    if (pos == std::string::npos)
        return c;
    c.found = true;
    const std::size_t first = pos;
    c.hour = ReadInt(text.substr(pos));
    while (pos < text.size() && is_digit(text[pos]))
        ++pos;
    // A character other than a point behind the hour means separated fields: "12:30:15.5" gives
    // 12, 30 and 15.5. A point or the end of the text means an undivided run, read again from its
    // start below, which replaces the hour.
    if (pos < text.size() && text[pos] != '.') {
        // Separated fields: minutes, then seconds with fraction.
        pos = text.find_first_of(kNumberChars, pos);
        if (pos != std::string::npos) {
            c.minute = ReadInt(text.substr(pos));
            while (pos < text.size() && is_digit(text[pos]))
                ++pos;
            pos = text.find_first_of(kNumberChars, pos);
            if (pos != std::string::npos) {
                double s = 0.0;
                std::size_t p = pos;
                if (Hvl::detail::scan_decimal(text, p, s))
                    c.seconds = s;
            }
        }
        return c;
    }
    const std::string run = text.substr(first);
    CompactReader reader(run);
    int h = 0, m = 0, s = 0;
    double sf = 0.0;
    // The length counts everything up to the end of the text. An odd length has a one-digit hour:
    // "930" is 9:30 and "93015" is 9:30:15. The default case serves "093015.5" as 9:30 and 15.5
    // seconds, and also a lone "9", where the minute read fails and the rest stays 0.
    switch (run.size()) {
    case 3:
        reader.Int(1, h) && reader.Int(2, m);
        break;
    case 4:
        reader.Int(2, h) && reader.Int(2, m);
        break;
    case 5:
        reader.Int(1, h) && reader.Int(2, m) && reader.Int(2, s);
        break;
    case 6:
        reader.Int(2, h) && reader.Int(2, m) && reader.Int(2, s);
        break;
    default:
        reader.Int(2, h) && reader.Int(2, m) && reader.Double(sf);
        break;
    }
    c.hour = h;
    c.minute = m;
    c.wholeSeconds = s;
    c.seconds = (run.size() == 5 || run.size() == 6) ? s : sf;
    return c;
}

} // namespace

// ---------------------------------------------------------------- writing

CString FormatDateTimeText(const SYSTEMTIME* time, bool withTime)
{
    if (NoDate(time))
        return CString("00:00:00");
    CString text = ShortDate(*time);
    // Trailing blanks go first, so that exactly one blank separates date and clock.
    text.TrimRight(' ');
    if (withTime) {
        CString clock = LocaleClock(*time);
        clock.TrimRight(' ');
        text += ' ';
        text += clock;
    }
    return text;
}

CString FormatDateClockText(const SYSTEMTIME& time, int decimals, bool withTime)
{
    if (NoDate(&time))
        return CString("00:00:00");
    CString text = ShortDate(time);
    text.TrimRight(' ');
    if (withTime) {
        text += ' ';
        // FixedClock gives no text for decimals outside 0 to 3; the result then ends with the
        // blank.
        text += FixedClock(time, decimals);
    }
    return text;
}

CString FormatTimeDateText(const SYSTEMTIME* time, bool withDate)
{
    // Only the clock is tested, so at midnight the result is "00:00:00" without a date, even with
    // withDate set.
    if (NoClock(time))
        return CString("00:00:00");
    CString text = LocaleClock(*time);
    if (withDate) {
        text += ' ';
        text += ShortDate(*time);
    }
    return text;
}

CString FormatClockDateText(const SYSTEMTIME& time, int decimals, bool withDate)
{
    if (NoClock(&time))
        return CString("00:00:00");
    CString text = FixedClock(time, decimals);
    if (withDate) {
        text += ' ';
        text += ShortDate(time);
    }
    return text;
}

CString GetClockTimeText(bool utc, int decimals)
{
    // The clock is read once, so the fields printed below belong to the same moment.
    SYSTEMTIME now = {};
    if (utc)
        GetSystemTime(&now);
    else
        GetLocalTime(&now);
    CString text;
    // Unlike FixedClock, this treats negative decimals as 0 and those above 3 as 3, so there is
    // always text.
    if (decimals <= 0)
        text.Format("%02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond);
    else if (decimals == 1)
        text.Format("%02d:%02d:%02d.%01d", now.wHour, now.wMinute, now.wSecond, now.wMilliseconds / 100);
    else if (decimals == 2)
        text.Format("%02d:%02d:%02d.%02d", now.wHour, now.wMinute, now.wSecond, now.wMilliseconds / 10);
    else
        text.Format("%02d:%02d:%02d.%03d", now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    return text;
}

CString GetDateText(bool utc)
{
    SYSTEMTIME now = {};
    if (utc)
        GetSystemTime(&now);
    else
        GetLocalTime(&now);
    return FormatDateTimeText(&now, false);
}

CString FormatIsoDateTime(const SYSTEMTIME& t, int part, int offsetHours)
{
    CString date, clock;
    date.Format("%04d-%02d-%02d%s", t.wYear, t.wMonth, t.wDay, part == 0 ? "T" : "");
    // The width of 3 includes the sign: 2 gives "+02:00" and -5 gives "-05:00". The offset is only
    // written; the clock fields are not shifted by it.
    clock.Format("%02d:%02d:%02d.%03d%+03d:00", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, offsetHours);
    switch (part) {
    case 0:
        return date + clock;
    case 1:
        return date;
    case 2:
        return clock;
    default:
        return CString();
    }
}

// Writes only the parts it finds. A date alone leaves the caller's clock fields, a time without a
// fraction leaves the milliseconds, and text without an offset leaves offsetHours, so callers
// should preset them.
bool ParseIsoDateTime(LPCSTR input, SYSTEMTIME& time, double* offsetHours)
{
    if (!input)
        return false;
    const std::string text(input);
    bool hasDate = false, hasClock = false;
    std::size_t clockStart = 0;
    const std::size_t t = text.find('T');
    if (t != std::string::npos) {
        // The "T" must directly follow the ten characters of "yyyy-mm-dd".
        if (t != 10)
            return false;
        hasDate = hasClock = true;
        clockStart = 11;
    } else if (text.size() > 4 && text[4] == '-') {
        hasDate = true;
    } else if (text.size() > 2 && text[2] == ':') {
        hasClock = true;
    } else {
        return false;
    }
    // A date is "yyyy-mm-dd", a time alone at least "hh:mm:ss".
    if ((hasDate && text.size() < 10) || (!hasDate && hasClock && text.size() < 8))
        return false;

    if (hasDate) {
        time.wYear = ToWord(ReadInt(Slice(text, 0, 4)));
        time.wMonth = ToWord(ReadInt(Slice(text, 5, 2)));
        time.wDay = ToWord(ReadInt(Slice(text, 8, 2)));
    }
    if (hasClock) {
        const std::size_t point = text.find('.', clockStart);
        // The search for the offset's sign starts no earlier than the clock, or the dashes of the
        // date would be taken for one.
        const std::size_t searchFrom = point != std::string::npos ? point : clockStart;
        std::size_t sign = text.find('+', searchFrom);
        if (sign == std::string::npos)
            sign = text.find('-', searchFrom);
        time.wHour = ToWord(ReadInt(Slice(text, clockStart, 2)));
        time.wMinute = ToWord(ReadInt(Slice(text, clockStart + 3, 2)));
        time.wSecond = ToWord(ReadInt(Slice(text, clockStart + 6, 2)));
        if (point != std::string::npos && (sign == std::string::npos || point < sign)) {
            // The fraction is a decimal fraction of the second: ".5" is 500
            // ms; digits beyond the millisecond are dropped.
            int milliseconds = 0, digits = 0;
            for (std::size_t i = point + 1; i < text.size() && is_digit(text[i]) && i != sign; ++i) {
                if (digits < 3) {
                    milliseconds = milliseconds * 10 + (text[i] - '0');
                    ++digits;
                }
            }
            // Pads to three digits: ".05" has read 5 from two digits and becomes 50 ms.
            for (; digits < 3; ++digits)
                milliseconds *= 10;
            time.wMilliseconds = ToWord(milliseconds);
        }
        if (sign != std::string::npos && offsetHours) {
            // The minutes are skipped to past the colon and added before the sign is applied:
            // "-03:30" is 3 + 30 / 60 = 3.5, then -3.5. With "+05" alone the minutes are 0.
            double hours = ReadInt(Slice(text, sign + 1, 2)) + ReadInt(Slice(text, sign + 4, 2)) / 60.0;
            if (text[sign] == '-')
                hours = -hours;
            *offsetHours = hours;
        }
    }
    // The weekday is not worked out from the date; 0 replaces whatever the caller's record held.
    time.wDayOfWeek = 0;
    return true;
}

bool ParseClockText(LPCSTR input, int& hours, int& minutes, int& seconds, int& fraction)
{
    // Cleared before the tests, so the caller gets zeros when the result is false.
    hours = minutes = seconds = fraction = 0;
    if (!input)
        return false;
    const std::string text(input);
    const std::size_t colon = text.find(':');
    // At least one character must stand before the colon: ":30" is refused.
    if (colon == std::string::npos || colon < 1)
        return false;
    hours = ReadInt(text.substr(0, colon));
    // Needs two characters behind the colon: "7:5" leaves the minutes 0. The seconds below follow
    // the same rule.
    if (text.size() >= colon + 3)
        minutes = ReadInt(text.substr(colon + 1, 2));
    const std::size_t second = text.find(':', colon + 1);
    if (second != std::string::npos && text.size() >= second + 3)
        seconds = ReadInt(text.substr(second + 1, 2));
    const std::size_t point = text.find('.', second != std::string::npos ? second + 1 : 0);
    // The digits count as a plain whole number, not scaled as in ParseIsoDateTime: ".5" gives 5
    // and ".500" gives 500.
    if (point != std::string::npos)
        fraction = ReadInt(text.substr(point + 1));
    return true;
}

SYSTEMTIME ParseDateTextYmd(LPCSTR text)
{
    return ParseDate(text, DateOrder::Ymd);
}

SYSTEMTIME ParseDateTextDmy(LPCSTR text)
{
    return ParseDate(text, DateOrder::Dmy);
}

// The order alone decides: "03/04/2024" is 4 March here but 3 April in ParseDateTextDmy.
SYSTEMTIME ParseDateTextMdy(LPCSTR text)
{
    return ParseDate(text, DateOrder::Mdy);
}

SYSTEMTIME ParseTimeText(LPCSTR text)
{
    SYSTEMTIME result = {};
    const ClockFields c = ReadClock(text);
    if (!c.found)
        return result;
    result.wHour = ToWord(c.hour);
    result.wMinute = ToWord(c.minute);
    if (c.seconds > 0.0) {
        const double whole = std::floor(c.seconds);
        // Rounds to the nearest millisecond: 15.25 gives 250, but 59.9996 gives 1000, which has to
        // be carried.
        int milliseconds = static_cast<int>(std::floor((c.seconds - whole) * 1000.0 + 0.5));
        result.wSecond = WholeSecondsToWord(whole);
        if (milliseconds >= 1000) {
            // A fraction that rounds to the next second carries into it (and
            // on), so the record never holds 1000 ms; the last millisecond
            // of the day stays on its day.
            milliseconds = 0;
            if (result.wSecond == 59 && result.wMinute == 59 && result.wHour == 23) {
                milliseconds = 999;
            } else if (++result.wSecond == 60) {
                result.wSecond = 0;
                if (++result.wMinute == 60) {
                    result.wMinute = 0;
                    ++result.wHour;
                }
            }
        }
        result.wMilliseconds = ToWord(milliseconds);
    }
    return result;
}

double ParseTimeOfDaySeconds(LPCSTR text)
{
    const SYSTEMTIME t = ParseTimeText(text);
    // Built from the record, so the result is already rounded to milliseconds; text without a
    // number gives 0.
    return 3600.0 * t.wHour + 60.0 * t.wMinute + t.wSecond + 0.001 * t.wMilliseconds;
}

SYSTEMTIME ParseDottedDate(LPCSTR input)
{
    SYSTEMTIME result = {};
    if (!input)
        return result;
    const std::string text(input);
    std::string fields[4];
    int count = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        // Pieces beyond the fourth are counted but not stored. Without a further dot the length is
        // huge and substr stops at the end of the text.
        if (count < 4)
            fields[count] = text.substr(start, dot - start);
        ++count;
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    if (count < 3)
        return result;
    // Years are taken as written, without the step to 2000: "24.5.17" gives year 24.
    result.wYear = ToWord(ReadInt(fields[0]));
    result.wMonth = ToWord(ReadInt(fields[1]));
    result.wDay = ToWord(ReadInt(fields[2]));
    // A fourth piece goes into the seconds; hour and minute stay 0.
    if (count >= 4)
        result.wSecond = ToWord(ReadInt(fields[3]));
    return result;
}

CHVLTime ParseDateTextToTime(LPCSTR input)
{
    if (!input || !*input)
        return CHVLTime();
    const std::string text(input);
    int fields[3] = {0, 0, 0};
    std::size_t pos = 0;
    while (pos < text.size() && !is_digit(text[pos]))
        ++pos;
    const std::size_t first = pos;
    fields[0] = ReadDigitRun(text, pos);
    int year = 0, month = 0, day = 0;
    if (pos >= text.size()) {
        const std::string run = first < text.size() ? text.substr(first) : std::string();
        CompactReader reader(run);
        // An undivided run is always day first here: "170524" and "17052024" both give 17 May
        // 2024.
        if (run.size() == 6) {
            reader.Int(2, day) && reader.Int(2, month) && reader.Int(2, year);
        } else if (run.size() == 8) {
            reader.Int(2, day) && reader.Int(2, month) && reader.Int(4, year);
        } else if (run.size() == 4) {
            // Four digits alone are a year.
            year = ReadInt(run);
        }
    } else {
        for (int i = 1; i < 3; ++i) {
            while (pos < text.size() && !is_digit(text[pos]))
                ++pos;
            if (pos >= text.size())
                break;
            fields[i] = ReadDigitRun(text, pos);
        }
        // With separators the size of the first number picks the order: "2024-05-17" is year
        // first, "17.05.2024" day first.
        if (fields[0] >= 1001) {
            year = fields[0];
            month = fields[1];
            day = fields[2];
        } else {
            day = fields[0];
            month = fields[1];
            year = fields[2];
        }
    }
    const WORD y = ToWord(year), m = ToWord(month), d = ToWord(day);
    CHVLTime result;
    result.Set(y <= 99 ? y + 2000 : y, m, d, 0, 0, 0.0);
    return result;
}

CHVLTime ParseTimeTextToTime(LPCSTR text)
{
    if (!text || !*text)
        return CHVLTime();
    const ClockFields c = ReadClock(text);
    const double seconds = c.seconds != 0.0 ? c.seconds : c.wholeSeconds;
    CHVLTime result;
    // The date fields are 0. The seconds keep their full fraction, where ParseTimeText rounds to
    // milliseconds.
    result.Set(0, 0, 0, ToWord(c.hour), ToWord(c.minute), seconds);
    return result;
}

double ParseTimeTextToSeconds(LPCSTR text)
{
    sHVLTime record;
    ParseTimeTextToTime(text).GetRecord(record);
    // Returns the record's seconds field as GetRecord fills it; hours and minutes are not added up
    // here, as ParseTimeOfDaySeconds does.
    return record.seconds;
}

bool IsValidDate(const sHVLDate& date)
{
    // Each field is tested on its own, so 31 February 2024 passes. The year has no upper limit.
    return date.day >= 1 && date.day <= 31 && date.month >= 1 && date.month <= 12 && date.year >= 1980;
}
