/*
 * Turns numbers, byte counts, durations, distances and angles into display text, and checks or
 * takes apart text that holds numbers. Printing goes through Formatted and reading through
 * ParseDecimal, both with '.' as the decimal point. The system or user locale matters for the
 * digit grouping of kilobytes, for the separator looked up when zeros are trimmed, and for the
 * degree symbol. Durations take a path of their own: each calendar time becomes seconds since
 * 1970, the difference is split into days, hours, minutes and seconds, and a table of patterns
 * prints the parts. The cached degree symbol is the one value kept between calls.
 */
#include "foundation/NumberText.h"

#include "foundation/LanguageSymbol.h"
#include "platform/mfc/Exceptions.h"
#include "platform/win32/Locale.h"
#include "platform/win32/Time.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Numbers printed and read here follow the runtime's "C" conventions.
constexpr char kRuntimeDecimalPoint = '.';

// Trimmed strips these from both ends of a text. White space between digits stays, so "1 2" fails
// the number checks.
constexpr char kWhiteSpace[] = " \t\r\n\v\f";

// Takes ASCII digits only and, unlike the C library's isdigit, is well defined for negative char
// values too.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

CString LocaleText(LCID locale, LCTYPE type)
{
    char buffer[64] = {};
    // The returned length includes the closing NUL, so 0 (failure) and 1 (an empty setting) both
    // end as an empty text.
    if (GetLocaleInfoA(locale, type, buffer, static_cast<int>(sizeof buffer)) <= 1)
        return CString();
    return CString(buffer);
}

// The attribute lets the compiler check the arguments against the pattern, which a plain variadic
// function would not get.
CString Formatted(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
CString Formatted(const char* pattern, ...)
{
    CString text;
    va_list arguments;
    va_start(arguments, pattern);
    text.FormatV(pattern, arguments);
    va_end(arguments);
    return text;
}

// Reads digits with at most one decimal point after an optional sign, as the
// C runtime's atof would; 0.0 when no digit is there. A run of digits too
// long for a double gives an infinity, a fraction too small for one 0.
double ParseDecimal(std::string text)
{
    // from_chars takes a leading '-' but rejects a '+', so the plus has to go first.
    if (!text.empty() && text[0] == '+')
        text.erase(0, 1);
    double value = 0.0;
    const char* first = text.data();
    const char* last = first + text.size();
    // The fixed format reads no exponent, and reading stops at the first character that does not
    // fit: "1.2.3" gives 1.2.
    const auto result = std::from_chars(first, last, value, std::chars_format::fixed);
    // Too large and too small arrive here as the same error with value left unset. A non-zero
    // digit before the decimal point tells them apart: with one the number was too large, without
    // one it was a tiny fraction.
    if (result.ec == std::errc::result_out_of_range) {
        const bool negative = *first == '-';
        const char* p = first + (negative ? 1 : 0);
        bool whole = false;
        for (; p < last && IsDigit(*p); ++p)
            whole = whole || *p != '0';
        value = whole ? HUGE_VAL : 0.0;
        return negative ? -value : value;
    }
    return result.ec == std::errc() ? value : 0.0;
}

CString Trimmed(LPCSTR text)
{
    CString trimmed(text);
    trimmed.Trim(kWhiteSpace);
    return trimmed;
}

// --- Durations -----------------------------------------------------------------

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last, where it shifts no other month.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The month index runs from 0 for March to 11 for February; the -3 wraps in unsigned
    // arithmetic and still gives the right index. For April the index is 1, and (153 + 2) / 5 = 31
    // days lie before it.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Makes 1970-01-01 day 0: its era is 4, giving 584388 days, and doe is 135080, together
    // 719468.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same eras of 400 years and the same years starting in
// March.
void CivilFromDays(int64_t z, int& year, unsigned& month, unsigned& day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far, so that the division by 365 does not run into the
    // next year too early.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    // January and February go back to the calendar year that they open.
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Throws a pointer, as MFC code does, so a handler has to catch CInvalidArgException* and not a
// reference.
[[noreturn]] void ThrowInvalidArgument()
{
    throw new CInvalidArgException;
}

// Whole seconds since 1970 of a local calendar time, as the framework's time
// class counts them.
int64_t LocalSecondsSinceEpoch(const SYSTEMTIME& t)
{
    // This test has to stay ahead of the range checks: a zeroed SYSTEMTIME gives 0 here, while its
    // month 0 would throw below.
    if (t.wYear < 1900)
        return 0;
    if (t.wYear < 1970 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 || t.wDay > 31 || t.wHour > 23 ||
        t.wMinute > 59 || t.wSecond > 59)
        ThrowInvalidArgument();

    // A day past the end of its month runs on into the next, as the C
    // runtime's calendar normalisation has it.
    int year = 0;
    unsigned month = 0, day = 0;
    // Counts from the first of the month, so April 31 becomes April 1 plus 30 days, which is May
    // 1.
    CivilFromDays(DaysFromCivil(t.wYear, t.wMonth, 1) + t.wDay - 1, year, month, day);

    SYSTEMTIME local{};
    local.wYear = static_cast<WORD>(year);
    local.wMonth = static_cast<WORD>(month);
    local.wDay = static_cast<WORD>(day);
    local.wHour = t.wHour;
    local.wMinute = t.wMinute;
    local.wSecond = t.wSecond;
    SYSTEMTIME universal{};
    FILETIME file{};
    // Going through universal time makes the difference of two results elapsed time: the same
    // clock time on both sides of a daylight saving change is not a whole number of days apart.
    // The null argument selects the current time zone.
    if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal) || !SystemTimeToFileTime(&universal, &file))
        ThrowInvalidArgument();
    // A FILETIME counts steps of 100 nanoseconds from 1601; both halves are joined before the
    // start is moved to 1970.
    const uint64_t ticks = (static_cast<uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
    constexpr int64_t kTicksTo1970 = 116444736000000000LL;
    constexpr int64_t kTicksPerSecond = 10000000LL;
    return (static_cast<int64_t>(ticks) - kTicksTo1970) / kTicksPerSecond;
}

// Patterns for one style. The noHours and noMinutes texts stand in when that part is zero; days
// have no such text and are left out, and the seconds are printed even when zero.
struct DurationStyle {
    const char* days;
    const char* hours;
    const char* noHours;
    const char* minutes;
    const char* noMinutes;
    const char* seconds;
};

// Entry 0 also serves each style number outside 1 to 4, so the index never leaves the table.
const DurationStyle& StyleFor(int style)
{
    static const DurationStyle kStyles[] = {
        {"%d d ", "%02d:", "00:", "%02d:", "00:", "%02d"},                 // any other style
        {"%d d ", "%02dh", "00h", "%02d'", "00'", "%02d\""},               // 1
        {"%dd ", "%dh ", "0h ", "%d' ", "0' ", "%d\""},                    // 2
        {"%dd ", "%dh ", "0h ", "%dm ", "0m ", "%ds"},                     // 3
        {"%d day ", "%dhr ", "", "%dmin ", "0min ", "%dsec"},              // 4
    };
    return style >= 1 && style <= 4 ? kStyles[style] : kStyles[0];
}

// The degree symbol of the system's default language, looked up once.
const CString& DegreeSymbol()
{
    // Initialised on the first call and kept until the program ends, so a later change of the
    // system language does not show.
    static const CString symbol = GetLanguageSymbol(GetSystemDefaultLangID(), LANGUAGE_SYMBOL_DEGREE);
    return symbol;
}

CString FormatKilobytesOf(double bytes, bool automaticUnit)
{
    double k = bytes / 1024.0;
    if (automaticUnit) {
        const char* unit = "KB";
        // The unit is chosen from the unrounded value. GB is the largest, so 2048 GB stays
        // "2048.0GB".
        if (k >= 1024.0) {
            k /= 1024.0;
            unit = "MB";
            if (k >= 1024.0) {
                k /= 1024.0;
                unit = "GB";
            }
        }
        return Formatted("%.1lf%s", k, unit);
    }

    // Rounding up keeps a file of 1 byte from showing as 0KB; 1025 bytes give 2.
    const CString whole = Formatted("%.0f", std::ceil(k));
    CString grouped = whole;
    char buffer[128] = {};
    // The locale's format may add decimals, as in "1,465.00", so the text is cut at the decimal
    // separator. If the call fails, the ungrouped digits are used.
    if (GetNumberFormatA(LOCALE_SYSTEM_DEFAULT, 0, whole, nullptr, buffer, static_cast<int>(sizeof buffer)) > 0) {
        grouped = buffer;
        const CString separator = LocaleText(LOCALE_SYSTEM_DEFAULT, LOCALE_SDECIMAL);
        const int cut = separator.IsEmpty() ? -1 : grouped.Find(separator);
        if (cut >= 0)
            grouped = grouped.Left(cut);
    }
    return grouped + "KB";
}

} // namespace

char GetDecimalSeparator()
{
    const CString separator = LocaleText(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL);
    return separator.IsEmpty() ? '.' : separator[0];
}

CString FormatKilobytes(uint32_t bytes, bool automaticUnit)
{
    return FormatKilobytesOf(static_cast<double>(bytes), automaticUnit);
}

CString FormatKilobytes(uint64_t bytes, bool automaticUnit)
{
    return FormatKilobytesOf(static_cast<double>(bytes), automaticUnit);
}

CString FormatByteSize(double bytes)
{
    // Negative counts of whatever size end here too: -5000 gives "-5000 bytes".
    if (bytes < 1024.0) {
        // Truncated toward zero; counts beyond the int range stop at its edge.
        const int whole = bytes > -2147483648.0 ? static_cast<int>(bytes) : INT32_MIN;
        return Formatted("%d bytes", whole);
    }
    double k = bytes / 1024.0;
    const char* unit = "KB";
    if (k >= 1024.0) {
        k /= 1024.0;
        unit = "MB";
        if (k >= 1024.0) {
            k /= 1024.0;
            unit = "GB";
        }
    }
    return Formatted("%.1lf %s", k, unit);
}

CString FormatByteSizeShort(int32_t bytes)
{
    // Exactly 1048576 still prints as "1024.00 KB"; the MB branch starts one byte later.
    if (bytes > 1048576)
        return Formatted("%.2f %s", bytes / 1048576.0, "MB");
    if (bytes >= 1024)
        return Formatted("%.2f %s", bytes / 1024.0, "KB");
    return Formatted("%.2f %s", static_cast<double>(bytes), "B");
}

CString FormatDurationText(const SYSTEMTIME& from, const SYSTEMTIME& to, int style)
{
    const int64_t difference = LocalSecondsSinceEpoch(to) - LocalSecondsSinceEpoch(from);
    int64_t rest = difference < 0 ? -difference : difference;
    const DurationStyle& s = StyleFor(style);

    CString text = difference < 0 ? "-" : "";
    // Each step prints its part and leaves the remainder for the next. With 93784 seconds: 1 day
    // leaves 7384, 2 hours leave 184, 3 minutes leave 4, so the default style gives "1 d
    // 02:03:04".
    if (rest >= 86400) {
        text.AppendFormat(s.days, static_cast<int>(rest / 86400));
        rest %= 86400;
    }
    if (rest >= 3600) {
        text.AppendFormat(s.hours, static_cast<int>(rest / 3600));
        rest %= 3600;
    } else {
        text += s.noHours;
    }
    if (rest >= 60) {
        text.AppendFormat(s.minutes, static_cast<int>(rest / 60));
        rest %= 60;
    } else {
        text += s.noMinutes;
    }
    text.AppendFormat(s.seconds, static_cast<int>(rest));
    return text;
}

int AutoDecimals(double value)
{
    if (std::isnan(value))
        return 0;
    if (value == 0.0)
        return 1;
    const double a = std::fabs(value);
    // The limits rise, so the first match decides: 0.05 is not below 0.01 but is below 0.1, which
    // gives 2 decimals.
    if (a < 0.00001)
        return 6;
    if (a < 0.0001)
        return 5;
    if (a < 0.001)
        return 4;
    if (a < 0.01)
        return 3;
    if (a < 0.1)
        return 2;
    if (a < 1.0)
        return 1;
    return 0;
}

CString FormatDistanceText(double nauticalMiles, int decimals, int unit)
{
    // The decimals come from the nautical miles even when another unit is printed: 0.05 NM in
    // metres gives "92.60 m".
    if (decimals < 0)
        decimals = AutoDecimals(nauticalMiles);
    // Settled before the switch, which knows no unit 3. The limit of 0.54 NM is 1000.08 m, so the
    // change comes at about one kilometre.
    if (unit == 3)
        unit = nauticalMiles < 0.54 ? 1 : 0;
    switch (unit) {
    case 0:
        return Formatted("%.*lf NM", decimals, nauticalMiles);
    case 1:
        return Formatted("%.*lf m", decimals, nauticalMiles * 1852.0);
    case 2:
        return Formatted("%.*lf km", decimals, nauticalMiles * 1.852);
    default:
        return CString();
    }
}

CString FormatValueWithUnit(double value, int decimals, LPCSTR unit)
{
    if (decimals < 0)
        decimals = AutoDecimals(value);
    // With a null unit the space behind the number is still printed.
    return Formatted("%.*lf %s", decimals, value, unit ? unit : "");
}

CString FormatBearingText(double degrees, int decimals)
{
    double a = degrees;
    // An infinity would never leave the loops below, since adding or subtracting 360 does not
    // change it.
    if (std::isfinite(a)) {
        // Far off angles are brought near first, so that the steps below stay
        // few; angles within ten turns take exactly the single steps.
        if (std::fabs(a) > 3600.0)
            a = std::fmod(a, 360.0);
        // fmod keeps the sign, so this step is needed after it as well: -3700 becomes -100 and
        // then 260.
        while (a < 0.0)
            a += 360.0;
        while (a >= 360.0)
            a -= 360.0;
    }
    return Formatted("%.*lf", decimals, a) + DegreeSymbol();
}

CString FormatStationText(double value, int decimals)
{
    // Hectometres as an integer; a value beyond any station stops at the edge.
    const double tenths = std::trunc(value * 10.0);
    constexpr double kEdge = 9.0e18;
    // Converting a double outside the range of long long is undefined, so the edges and NaN are
    // sorted out before the cast.
    const long long h = std::isnan(tenths)                              ? 0
                        : tenths >= kEdge                              ? static_cast<long long>(kEdge)
                        : tenths <= -kEdge                             ? -static_cast<long long>(kEdge)
                                                                       : static_cast<long long>(tenths);
    // The metres left over: 12.3456 gives h = 123 and 12345.6 - 12300 = 45.6.
    const double r = std::fabs(value) * 1000.0 - std::fabs(static_cast<double>(h)) * 100.0;
    // Two digits for the metres, plus the decimals and their point. With 2 decimals the width is
    // 5, and 5 metres print as "05.00".
    const int width = decimals + 2 + (decimals != 0 ? 1 : 0);
    // The sign character tells -0.05 from 0.05, as both have 0 hectometres: "0-50.00" and
    // "0+50.00".
    return Formatted("%lld%c%0*.*lf", h, value >= 0.0 ? '+' : '-', width, decimals, r);
}

bool IsNumberText(LPCSTR text)
{
    if (!text)
        return false;
    const CString trimmed = Trimmed(text);
    if (trimmed.IsEmpty())
        return false;
    int points = 0, pluses = 0, minuses = 0;
    for (int i = 0; i < trimmed.GetLength(); ++i) {
        const char c = trimmed[i];
        // The locale's separator is not accepted here: "1,5" is no number even where a comma is
        // usual.
        if (c == kRuntimeDecimalPoint) {
            ++points;
        } else if (c == '+') {
            if (i != 0)
                return false;
            ++pluses;
        } else if (c == '-') {
            if (i != 0)
                return false;
            ++minuses;
        } else if (!IsDigit(c)) {
            return false;
        }
    }
    return points <= 1 && pluses <= 1 && minuses <= 1;
}

bool IsIntegerText(LPCSTR text)
{
    if (!text)
        return false;
    const CString trimmed = Trimmed(text);
    if (trimmed.IsEmpty())
        return false;
    // The place of a sign is not looked at, so "1-2" passes as well.
    for (int i = 0; i < trimmed.GetLength(); ++i) {
        const char c = trimmed[i];
        if (!IsDigit(c) && c != '+' && c != '-')
            return false;
    }
    return true;
}

bool ExtractFirstNumber(LPCSTR text, double& value)
{
    if (!text)
        return false;
    const size_t n = std::strlen(text);
    // The search below looks at pairs of characters, so a text of one character is handled apart.
    if (n == 1) {
        if (!IsDigit(text[0]))
            return false;
        value = text[0] - '0';
        return true;
    }

    size_t start = n;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (IsDigit(text[i]) || (text[i] == '-' && IsDigit(text[i + 1]))) {
            start = i;
            break;
        }
        if (IsDigit(text[i + 1])) {
            start = i + 1;
            break;
        }
    }
    if (start >= n)
        return false;

    // The first character, digit or '-', is already accepted, so the scan starts behind it.
    size_t end = start + 1;
    while (end < n && (IsDigit(text[end]) || text[end] == kRuntimeDecimalPoint))
        ++end;
    const double number = ParseDecimal(std::string(text + start, end - start));
    // The lowest single-precision value is the suite's mark for "no value".
    if (number == -3.4028234663852886e38)
        return false;
    value = number;
    return true;
}

void TrimTrailingZeros(CString& text, int minimumDecimals)
{
    int separator = text.ReverseFind(GetDecimalSeparator());
    if (separator < 0)
        separator = text.ReverseFind('.');
    if (separator < 0)
        return;
    const int length = text.GetLength();
    int keep = separator + 1;
    // The first index that may be cut. For "2.5000" with a minimum of 2, separator is 1 and keep
    // is 4, which leaves "2.50"; a text with fewer decimals is not filled up.
    if (minimumDecimals > 0)
        keep = std::min(length, separator + 1 + minimumDecimals);
    int end = length;
    while (end > keep && text[end - 1] == '0')
        --end;
    // No decimals are left, so the separator goes too: "3.000" becomes "3".
    if (end == separator + 1)
        end = separator;
    text = text.Left(end);
}

CString FormatDoubleTrimmed(double value, int minimumDecimals)
{
    CString text = Formatted("%.10lf", value);
    TrimTrailingZeros(text, minimumDecimals);
    return text;
}

CString FormatFloatTrimmed(float value, int minimumDecimals)
{
    // Six decimals hide the error of single precision: 0.1f would show as 0.1000000015 with ten.
    CString text = Formatted("%.6lf", static_cast<double>(value));
    TrimTrailingZeros(text, minimumDecimals);
    return text;
}

void RoundNumberText(CString& text, int decimals)
{
    if (!IsNumberText(text) || decimals < 0 || text.Find('.') < 0)
        return;
    // A float holds about seven significant digits, so "1234567.89" with 3 decimals becomes
    // "1234567.875".
    const float value = static_cast<float>(ParseDecimal(Trimmed(text).str()));
    text = Formatted("%.*f", decimals, static_cast<double>(value));
}
