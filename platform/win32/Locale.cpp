/*
 * Answers Windows-style locale queries and formats numbers, dates and times from a fixed table of
 * five locales, without asking the host system for its settings. The entry points at the end share
 * one path: resolve the identifier to a table row, check flags and input, build the text as a
 * std::string, and pass it to Deliver, which applies the buffer-size rules. The shared mutable
 * state is one atomic pointer to the current row, which the default identifiers resolve to. Rows
 * are constant, so a call that has loaded a row can finish with it while HvlSetLocale switches to
 * another. No set-up call is needed: the pointer starts at the first row, en-US.
 */
#include "platform/win32/Locale.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/Error.h"
#include "platform/win32/Time.h"

namespace {

// One row of the locale table. Rows are initialised by position, so adding or moving a field means
// changing every row and HVL_ENGLISH_NAMES with it.
struct LocaleData {
    LCID id;
    const char* name;
    const char* englishLanguage;
    const char* englishCountry;
    const char* iso639;
    const char* iso3166;
    const char* decimal;
    const char* thousand;
    // Digit group sizes in the text form that GroupingFromText parses; "3;0" means threes
    // throughout.
    const char* grouping;
    const char* list;
    int measure; // 0 metric, 1 US
    const char* dateSeparator;
    const char* timeSeparator;
    const char* shortDate;
    const char* longDate;
    const char* timeFormat;
    // Returned by LocaleItem as an item of its own; GetTimeFormatA takes timeFormat as its default
    // picture.
    const char* shortTime;
    const char* am;
    const char* pm;
    // The index is the distance from LOCALE_SDAYNAME1, and FormatDatePicture converts its
    // Sunday-based weekday to the same order.
    const char* days[7]; // Monday first
    const char* abbrevDays[7];
    const char* months[12];
    const char* abbrevMonths[12];
};

// Expands to four initialisers at once, for days, abbrevDays, months and abbrevMonths in that
// order, so it must stand last in a row.
#define HVL_ENGLISH_NAMES                                                                                      \
    {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"},                            \
        {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"},                                                     \
        {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",   \
         "November", "December"},                                                                              \
    {                                                                                                          \
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"                     \
    }

// Texts are cp1252 bytes.
const LocaleData kLocales[] = {
    {HVL_LOCALE_EN_US, "en-US", "English", "United States", "en", "US", ".", ",", "3;0", ",", 1, "/", ":",
     "M/d/yyyy", "dddd, MMMM d, yyyy", "h:mm:ss tt", "h:mm tt", "AM", "PM", HVL_ENGLISH_NAMES},
    {HVL_LOCALE_EN_GB, "en-GB", "English", "United Kingdom", "en", "GB", ".", ",", "3;0", ",", 0, "/", ":",
     "dd/MM/yyyy", "dd MMMM yyyy", "HH:mm:ss", "HH:mm", "AM", "PM", HVL_ENGLISH_NAMES},
    {HVL_LOCALE_DE_DE,
     "de-DE",
     "German",
     "Germany",
     "de",
     "DE",
     ",",
     ".",
     "3;0",
     ";",
     0,
     ".",
     ":",
     "dd.MM.yyyy",
     "dddd, d. MMMM yyyy",
     "HH:mm:ss",
     "HH:mm",
     "AM",
     "PM",
     {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"},
     {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"},
     {"Januar", "Februar", "M\xE4" "rz", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
      "November", "Dezember"},
     {"Jan", "Feb", "M\xE4" "r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"}},
    {HVL_LOCALE_NL_NL,
     "nl-NL",
     "Dutch",
     "Netherlands",
     "nl",
     "NL",
     ",",
     ".",
     "3;0",
     ";",
     0,
     "-",
     ":",
     "d-M-yyyy",
     "dddd d MMMM yyyy",
     "HH:mm:ss",
     "HH:mm",
     "a.m.",
     "p.m.",
     {"maandag", "dinsdag", "woensdag", "donderdag", "vrijdag", "zaterdag", "zondag"},
     {"ma", "di", "wo", "do", "vr", "za", "zo"},
     {"januari", "februari", "maart", "april", "mei", "juni", "juli", "augustus", "september", "oktober",
      "november", "december"},
     {"jan", "feb", "mrt", "apr", "mei", "jun", "jul", "aug", "sep", "okt", "nov", "dec"}},
    {HVL_LOCALE_NB_NO,
     "nb-NO",
     "Norwegian Bokm\xE5" "l",
     "Norway",
     "nb",
     "NO",
     ",",
     "\xA0", // no-break space
     "3;0",
     ";",
     0,
     ".",
     ":",
     "dd.MM.yyyy",
     "d. MMMM yyyy",
     "HH:mm:ss",
     "HH:mm",
     "a.m.",
     "p.m.",
     {"mandag", "tirsdag", "onsdag", "torsdag", "fredag", "l\xF8" "rdag", "s\xF8" "ndag"},
     {"man", "tir", "ons", "tor", "fre", "l\xF8" "r", "s\xF8" "n"},
     {"januar", "februar", "mars", "april", "mai", "juni", "juli", "august", "september", "oktober",
      "november", "desember"},
     {"jan", "feb", "mar", "apr", "mai", "jun", "jul", "aug", "sep", "okt", "nov", "des"}},
};

#undef HVL_ENGLISH_NAMES

// Holds the address of a kLocales row and is never null: HvlSetLocale stores nothing before its
// lookup has succeeded. Readers therefore dereference it without a check.
std::atomic<const LocaleData*> g_processLocale{&kLocales[0]};

// These identifiers name no table row, so callers test for them before FindBuiltIn. Their meaning
// depends on the caller: ResolveLocale takes them as the current process locale, HvlSetLocale as a
// return to en-US.
bool IsDefaultAlias(LCID id)
{
    return id == LOCALE_NEUTRAL || id == LOCALE_USER_DEFAULT || id == LOCALE_SYSTEM_DEFAULT;
}

// Looks for an exact language first, then lets a bare primary language stand for its first row.
// Table order decides the second case: plain English (0x0009) finds en-US because that row comes
// before en-GB. Returns null without setting the last error, which is left to the caller.
const LocaleData* FindBuiltIn(LCID id)
{
    const LANGID language = LANGIDFROMLCID(id);
    // The whole upper half is compared, so a nonzero reserved bit is refused just like a
    // non-default sort order.
    if ((id >> 16) != SORT_DEFAULT)
        return nullptr;
    for (const LocaleData& l : kLocales) {
        if (LANGIDFROMLCID(l.id) == language)
            return &l;
    }
    // With a neutral sublanguage the identifier equals its primary language, which is why the loop
    // can compare against it directly. A specific but unlisted variant such as Austrian German
    // (0x0C07) does not fall back to de-DE.
    if (SUBLANGID(language) == SUBLANG_NEUTRAL && language != LANG_NEUTRAL) {
        for (const LocaleData& l : kLocales) {
            if (PRIMARYLANGID(LANGIDFROMLCID(l.id)) == language)
                return &l;
        }
    }
    return nullptr;
}

// The locale an identifier names, or null (ERROR_INVALID_PARAMETER set).
const LocaleData* ResolveLocale(LCID id)
{
    if (IsDefaultAlias(id))
        return g_processLocale.load();
    const LocaleData* l = FindBuiltIn(id);
    if (l == nullptr)
        SetLastError(ERROR_INVALID_PARAMETER);
    return l;
}

// Copies text with its null into a caller's buffer by the Windows rules.
int Deliver(const std::string& text, LPSTR out, int size)
{
    // The count includes the terminating null, in the size query as well as after a copy. For "AM"
    // a size of 0 returns 3, a size of 2 fails and writes nothing, and a size of 3 copies and
    // returns 3.
    const int needed = static_cast<int>(text.size()) + 1;
    if (size < 0 || (size > 0 && out == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A size query succeeds before the buffer is looked at, so a null pointer is allowed with size
    // 0.
    if (size == 0)
        return needed;
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, text.c_str(), static_cast<size_t>(needed));
    return needed;
}

// Order of day, month and year in a date picture: 0 M-D-Y, 1 D-M-Y, 2 Y-M-D.
int DateOrder(const char* picture)
{
    // The first place of each letter decides, whatever its run length: "dd.MM.yyyy" has d before M
    // and gives 1, "M/d/yyyy" gives 0. A picture that lacks a letter is still classified from
    // those it has.
    const char* d = std::strchr(picture, 'd');
    const char* m = std::strchr(picture, 'M');
    const char* y = std::strchr(picture, 'y');
    if (y != nullptr && (d == nullptr || y < d) && (m == nullptr || y < m))
        return 2;
    if (d != nullptr && m != nullptr && d < m)
        return 1;
    return 0;
}

bool Contains(const char* text, const char* part)
{
    return std::strstr(text, part) != nullptr;
}

// Produces the text of one locale item, or returns false and leaves out unchanged for a type it
// does not know. The caller must strip modifier bits first, since the type is compared as a whole.
bool LocaleItem(const LocaleData& l, LCTYPE type, std::string& out)
{
    // The name constants are consecutive, so the distance from the first is the array index:
    // LOCALE_SDAYNAME1 gives days[0], Monday. The three ranges below work the same way.
    if (type >= LOCALE_SDAYNAME1 && type <= LOCALE_SDAYNAME7) {
        out = l.days[type - LOCALE_SDAYNAME1];
        return true;
    }
    if (type >= LOCALE_SABBREVDAYNAME1 && type <= LOCALE_SABBREVDAYNAME7) {
        out = l.abbrevDays[type - LOCALE_SABBREVDAYNAME1];
        return true;
    }
    if (type >= LOCALE_SMONTHNAME1 && type <= LOCALE_SMONTHNAME12) {
        out = l.months[type - LOCALE_SMONTHNAME1];
        return true;
    }
    if (type >= LOCALE_SABBREVMONTHNAME1 && type <= LOCALE_SABBREVMONTHNAME12) {
        out = l.abbrevMonths[type - LOCALE_SABBREVMONTHNAME1];
        return true;
    }
    char number[16];
    switch (type) {
    case LOCALE_ILANGUAGE:
        // Four hexadecimal digits with leading zeros and no prefix: language 0x0407 gives "0407".
        std::snprintf(number, sizeof number, "%04x", static_cast<unsigned>(LANGIDFROMLCID(l.id)));
        out = number;
        return true;
    // Must agree with the bytes stored in kLocales, which callers receive unconverted.
    case LOCALE_IDEFAULTANSICODEPAGE: out = "1252"; return true;
    case LOCALE_SENGLANGUAGE: out = l.englishLanguage; return true;
    case LOCALE_SENGCOUNTRY: out = l.englishCountry; return true;
    case LOCALE_SISO639LANGNAME: out = l.iso639; return true;
    case LOCALE_SISO3166CTRYNAME: out = l.iso3166; return true;
    case LOCALE_SNAME: out = l.name; return true;
    case LOCALE_SLIST: out = l.list; return true;
    case LOCALE_IMEASURE: out = l.measure ? "1" : "0"; return true;
    case LOCALE_SDECIMAL: out = l.decimal; return true;
    case LOCALE_STHOUSAND: out = l.thousand; return true;
    case LOCALE_SGROUPING: out = l.grouping; return true;
    // This value and the two below it describe what GetNumberFormatA does without a caller's
    // format: two decimals, a leading zero and "-1.1". Change them together with the constants
    // passed there.
    case LOCALE_IDIGITS: out = '2'; return true;
    case LOCALE_ILZERO: out = '1'; return true;
    case LOCALE_INEGNUMBER: out = '1'; return true;
    case LOCALE_SPOSITIVESIGN: out = ""; return true;
    case LOCALE_SNEGATIVESIGN: out = '-'; return true;
    case LOCALE_SDATE: out = l.dateSeparator; return true;
    case LOCALE_STIME: out = l.timeSeparator; return true;
    case LOCALE_SSHORTDATE: out = l.shortDate; return true;
    case LOCALE_SLONGDATE: out = l.longDate; return true;
    case LOCALE_STIMEFORMAT: out = l.timeFormat; return true;
    case LOCALE_SSHORTTIME: out = l.shortTime; return true;
    // Derived from the picture instead of stored, so the reported order follows any change to the
    // table. The clock, century and leading-zero items below are derived in the same way.
    case LOCALE_IDATE: out = std::to_string(DateOrder(l.shortDate)); return true;
    case LOCALE_ILDATE: out = std::to_string(DateOrder(l.longDate)); return true;
    case LOCALE_ITIME: out = std::strchr(l.timeFormat, 'H') != nullptr ? "1" : "0"; return true;
    // "1" means the marker stands before the hour. "h:mm:ss tt" has it after and gives "0", as
    // does a picture with no marker.
    case LOCALE_ITIMEMARKPOSN: {
        const char* t = std::strchr(l.timeFormat, 't');
        const char* h = std::strpbrk(l.timeFormat, "hH");
        out = (t != nullptr && h != nullptr && t < h) ? "1" : "0";
        return true;
    }
    case LOCALE_ICENTURY: out = Contains(l.shortDate, "yyyy") ? "1" : "0"; return true;
    case LOCALE_ITLZERO: out = (Contains(l.timeFormat, "HH") || Contains(l.timeFormat, "hh")) ? "1" : "0"; return true;
    case LOCALE_IDAYLZERO: out = Contains(l.shortDate, "dd") ? "1" : "0"; return true;
    case LOCALE_IMONLZERO: out = Contains(l.shortDate, "MM") ? "1" : "0"; return true;
    case LOCALE_S1159: out = l.am; return true;
    case LOCALE_S2359: out = l.pm; return true;
    default: return false;
    }
}

// --- Numbers ---

struct Grouping {
    // Group sizes counted leftwards from the decimal point. Both builders stop at a zero, so the
    // sizes are positive; ApplyGrouping relies on that to make progress. An empty list means no
    // grouping.
    std::vector<int> sizes;
    // When set, the last size goes on for the remaining digits; otherwise they stay together as
    // one group.
    bool repeat = false;
};

// "3;0" groups by three throughout, "3" once, "3;2;0" by three then twos.
Grouping GroupingFromText(const char* text)
{
    // Reads single digits and skips everything else, so "3;2;0" becomes 3, 2, 0. The final 0 is
    // taken off and turned into repeat, leaving sizes {3, 2}.
    Grouping g;
    std::vector<int> values;
    for (const char* p = text; *p != 0; ++p) {
        if (*p >= '0' && *p <= '9')
            values.push_back(*p - '0');
    }
    if (!values.empty() && values.back() == 0) {
        g.repeat = true;
        values.pop_back();
    }
    for (int v : values) {
        if (v == 0)
            break;
        g.sizes.push_back(v);
    }
    return g;
}

// 3 groups by three throughout, 32 three then twos, 30 (a final 0) once.
Grouping GroupingFromNumber(UINT value)
{
    Grouping g;
    if (value == 0)
        return g;
    // The decimal digits are the group sizes, first group first. A final 0 has the opposite sense
    // to the text form: here it stops the repetition, so 30 gives {3} without repeat and 3 gives
    // {3} with it.
    std::string digits = std::to_string(value);
    if (digits.back() == '0') {
        digits.pop_back();
    } else {
        g.repeat = true;
    }
    for (char c : digits) {
        if (c == '0')
            break;
        g.sizes.push_back(c - '0');
    }
    return g;
}

// Cuts groups from the right and then joins them in reverse. "1234567" becomes "1,234,567" with
// {3} repeating, "1234,567" with {3} once and "12,34,567" with {3, 2} repeating.
std::string ApplyGrouping(const std::string& digits, const Grouping& g, const std::string& separator)
{
    // Also protects the call to back() below: the text "0" yields repeat with no sizes at all.
    if (g.sizes.empty())
        return digits;
    std::vector<std::string> parts;
    size_t end = digits.size();
    size_t index = 0;
    while (end > 0) {
        int size;
        if (index < g.sizes.size())
            size = g.sizes[index];
        else if (g.repeat)
            size = g.sizes.back();
        else
            size = static_cast<int>(end);
        // The leftmost group may be shorter than its size; taking no more than what is left keeps
        // end from wrapping below zero.
        const size_t take = static_cast<size_t>(size) < end ? static_cast<size_t>(size) : end;
        parts.push_back(digits.substr(end - take, take));
        end -= take;
        ++index;
    }
    std::string out;
    // The parts were collected right to left, so parts[0] is written last and gets no separator
    // after it.
    for (size_t i = parts.size(); i-- > 0;) {
        out += parts[i];
        if (i != 0)
            out += separator;
    }
    return out;
}

// Accepts an optional minus, digits, and an optional '.' with more digits. The point is '.' in
// every locale; plus signs, spaces, separators and exponents are refused. The output strings may
// hold partial digits when it returns false.
bool ParseNumberText(const char* value, bool& negative, std::string& integer, std::string& fraction)
{
    const char* p = value;
    negative = *p == '-';
    if (negative)
        ++p;
    integer.clear();
    fraction.clear();
    while (*p >= '0' && *p <= '9')
        integer += *p++;
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9')
            fraction += *p++;
    }
    // Requires the end of the text and at least one digit: "5." and ".5" pass, while an empty
    // text, "-" and "." fail.
    return *p == 0 && !(integer.empty() && fraction.empty());
}

// Works on digit text throughout: round, pad the fraction, strip leading zeros, group, then add
// the sign. The strings come by value because they are rewritten on the way.
std::string FormatNumber(bool negative, std::string integer, std::string fraction, UINT digits, bool leadingZero,
                         const Grouping& grouping, const std::string& decimal, const std::string& thousand,
                         UINT negativeOrder)
{
    // Round half away from zero on the digit text, so no binary rounding enters.
    if (fraction.size() > digits) {
        // The first dropped digit alone decides: to two places "2.345" becomes 2.35, and to one
        // place "0.449" becomes 0.4.
        const bool up = fraction[digits] >= '5';
        fraction.resize(digits);
        if (up) {
            // Joining both parts lets a carry cross the decimal point. "9.996" to two places joins
            // to "999", turns into "000", gains a leading 1 and splits again into "10" and "00".
            std::string all = integer + fraction;
            int i = static_cast<int>(all.size()) - 1;
            for (; i >= 0; --i) {
                if (all[static_cast<size_t>(i)] == '9') {
                    all[static_cast<size_t>(i)] = '0';
                } else {
                    ++all[static_cast<size_t>(i)];
                    break;
                }
            }
            // The carry ran off the front. This also covers an empty digit string: ".5" to zero
            // places has nothing to increment and becomes "1".
            if (i < 0)
                all.insert(all.begin(), '1');
            integer = all.substr(0, all.size() - digits);
            fraction = all.substr(all.size() - digits);
        }
    }
    // Pads short fractions, so "1.5" with two digits shows "50".
    fraction.resize(digits, '0');
    const size_t firstNonZero = integer.find_first_not_of('0');
    integer = firstNonZero == std::string::npos ? std::string() : integer.substr(firstNonZero);
    // Tested after rounding, so that "-0.001" to two places prints "0.00" without a sign.
    const bool zero = integer.empty() && fraction.find_first_not_of('0') == std::string::npos;
    // Without the leading zero 0.5 prints as ".5". With no decimals a zero is written in any case,
    // as the result would otherwise be empty.
    if (integer.empty() && (leadingZero || digits == 0))
        integer = '0';

    std::string body = ApplyGrouping(integer, grouping, thousand);
    if (digits > 0)
        body += decimal + fraction;
    if (!negative || zero)
        return body;
    switch (negativeOrder) {
    case 0: return "(" + body + ")";
    case 2: return "- " + body;
    case 3: return body + "-";
    case 4: return body + " -";
    // Order 1, the form used by the built-in locales. GetNumberFormatA refuses values above 4
    // before they get here.
    default: return "-" + body;
    }
}

// --- Dates and times ---

bool IsLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table; IsValidDate checks that range before it
// calls this.
int DaysOfMonth(int y, int m)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// 0 Sunday to 6 Saturday (Sakamoto's rule).
int WeekDay(int y, int m, int d)
{
    static constexpr int kT[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as months of the year before, which puts the leap day at the end
    // of the counted year. For 1 January 2024: 2023 + 505 - 20 + 5 + 0 + 1 = 2514, and 2514 % 7 =
    // 1, Monday.
    if (m < 3)
        y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + kT[m - 1] + d) % 7;
}

// Reads a quoted literal starting at the quote at *p; advances p past it.
void ReadQuoted(const char*& p, std::string& out)
{
    if (p[1] == '\'') { // a doubled quote outside a quoted part is a quote too
        out += '\'';
        p += 2;
        return;
    }
    ++p; // opening quote
    // Inside the quotes a doubled quote stands for one, so 'o''clock' gives o'clock. A literal
    // without a closing quote runs to the end of the picture.
    while (*p != 0) {
        if (*p == '\'') {
            if (p[1] == '\'') {
                out += '\'';
                p += 2;
                continue;
            }
            ++p; // closing quote
            return;
        }
        out += *p++;
    }
}

// Counts how often the character at p repeats and moves p past the run. It must not be called at
// the terminating null, where the loop would read on beyond the text; both callers have matched a
// picture letter first.
int RunLength(const char*& p)
{
    const char c = *p;
    int n = 0;
    while (*p == c) {
        ++n;
        ++p;
    }
    return n;
}

// Expands a date picture run by run: the letter picks the field and the run length its form. The
// date must have passed IsValidDate, because the month indexes the name tables directly. The
// weekday is computed from the date; the caller's wDayOfWeek is ignored.
std::string FormatDatePicture(const LocaleData& l, const SYSTEMTIME& t, const char* picture)
{
    std::string out;
    char number[16];
    const int dow = WeekDay(t.wYear, t.wMonth, t.wDay);
    // Turns Sunday-based numbers into Monday-first indexes: Sunday 0 becomes 6, Monday 1 becomes
    // 0.
    const int mondayFirst = (dow + 6) % 7;
    for (const char* p = picture; *p != 0;) {
        const char c = *p;
        if (c == '\'') {
            ReadQuoted(p, out);
            continue;
        }
        // Any other character is copied as it stands. 'g' is listed so that its run is consumed
        // and left out instead of being printed.
        if (c != 'd' && c != 'M' && c != 'y' && c != 'g') {
            out += *p++;
            continue;
        }
        const int n = RunLength(p);
        switch (c) {
        case 'd':
            if (n >= 4)
                out += l.days[mondayFirst];
            else if (n == 3)
                out += l.abbrevDays[mondayFirst];
            else {
                std::snprintf(number, sizeof number, n == 2 ? "%02u" : "%u", t.wDay);
                out += number;
            }
            break;
        case 'M':
            if (n >= 4)
                out += l.months[t.wMonth - 1];
            else if (n == 3)
                out += l.abbrevMonths[t.wMonth - 1];
            else {
                std::snprintf(number, sizeof number, n == 2 ? "%02u" : "%u", t.wMonth);
                out += number;
            }
            break;
        case 'y':
            // For 2005, three or more letters give "2005", "yy" gives "05" and "y" gives "5".
            if (n >= 3)
                std::snprintf(number, sizeof number, "%04u", t.wYear);
            else
                std::snprintf(number, sizeof number, n == 2 ? "%02u" : "%u", t.wYear % 100u);
            out += number;
            break;
        default: // era: the Gregorian calendar has one, which these locales do not name
            break;
        }
    }
    return out;
}

// One rendered piece of a time picture. Keeping the pieces apart lets a field be removed later
// together with its separator.
struct TimeToken {
    // For a field, the picture letter after any change from 'h' to 'H'.
    char element; // 0 for a literal
    std::string text;
};

// Works in two passes: first it renders the picture into tokens, then it removes the fields the
// flags exclude, with their separators, and joins the rest. One pass would not do, since a
// separator has to go because of a field that comes after it.
std::string FormatTimePicture(const LocaleData& l, const SYSTEMTIME& t, const char* picture, DWORD flags)
{
    std::vector<TimeToken> tokens;
    char number[16];
    const std::string marker = t.wHour < 12 ? l.am : l.pm;
    for (const char* p = picture; *p != 0;) {
        char c = *p;
        if (c == '\'') {
            std::string literal;
            ReadQuoted(p, literal);
            tokens.push_back({0, literal});
            continue;
        }
        if (c != 'h' && c != 'H' && c != 'm' && c != 's' && c != 't') {
            tokens.push_back({0, std::string(1, *p++)});
            continue;
        }
        const int n = RunLength(p);
        // Changes the hour alone. The marker stays unless TIME_NOTIMEMARKER is set too, so
        // 14:05:09 in "h:mm:ss tt" becomes "14:05:09 PM".
        if (c == 'h' && (flags & TIME_FORCE24HOURFORMAT) != 0)
            c = 'H';
        std::string text;
        const char* form = n >= 2 ? "%02u" : "%u";
        switch (c) {
        case 'h': {
            // Midnight and noon both show 12; 13 shows 1.
            const unsigned h12 = t.wHour % 12 == 0 ? 12u : t.wHour % 12u;
            std::snprintf(number, sizeof number, form, h12);
            text = number;
            break;
        }
        case 'H':
            std::snprintf(number, sizeof number, form, static_cast<unsigned>(t.wHour));
            text = number;
            break;
        case 'm':
            std::snprintf(number, sizeof number, form, static_cast<unsigned>(t.wMinute));
            text = number;
            break;
        case 's':
            std::snprintf(number, sizeof number, form, static_cast<unsigned>(t.wSecond));
            text = number;
            break;
        default: // 't'
            // A single 't' gives the first character of the marker: "A" for "AM", "a" for "a.m.".
            text = n >= 2 ? marker : marker.substr(0, 1);
            break;
        }
        tokens.push_back({c, text});
    }

    // Hours are not droppable, and TIME_NOMINUTESORSECONDS takes the seconds along with the
    // minutes.
    auto dropped = [flags](char e) {
        if (e == 's')
            return (flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS)) != 0;
        if (e == 'm')
            return (flags & TIME_NOMINUTESORSECONDS) != 0;
        if (e == 't')
            return (flags & TIME_NOTIMEMARKER) != 0;
        return false;
    };
    std::vector<bool> keep(tokens.size(), true);
    // With "h:mm:ss tt" at 14:05:09, TIME_NOSECONDS removes "09" and the colon before it, leaving
    // "2:05 PM"; TIME_NOMINUTESORSECONDS leaves "2 PM". The space before the marker survives
    // because it follows the dropped field.
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].element == 0 || !dropped(tokens[i].element))
            continue;
        keep[i] = false;
        // The separator before it goes with it; a leading element takes the one after.
        size_t j = i;
        bool hasKeptElementBefore = false;
        // Goes back over the whole run of literals, quoted text included, so j ends at the first
        // token after the previous field.
        while (j > 0 && tokens[j - 1].element == 0)
            --j;
        // Fields dropped earlier do not count, so a field whose predecessors have all gone is
        // treated as leading.
        for (size_t k = 0; k < j; ++k) {
            if (tokens[k].element != 0 && keep[k])
                hasKeptElementBefore = true;
        }
        if (hasKeptElementBefore) {
            for (size_t k = j; k < i; ++k)
                keep[k] = false;
        } else {
            // In "tt h:mm" without the marker this removes the space that followed it, so the text
            // does not begin with a blank.
            for (size_t k = i + 1; k < tokens.size() && tokens[k].element == 0; ++k)
                keep[k] = false;
        }
    }
    std::string out;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (keep[i])
            out += tokens[i].text;
    }
    return out;
}

// The month is tested before DaysOfMonth is called, which keeps its table index in range. The
// years are those a Windows SYSTEMTIME allows.
bool IsValidDate(const SYSTEMTIME& t)
{
    return t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
           t.wDay <= DaysOfMonth(t.wYear, t.wMonth);
}

// Milliseconds are checked although no picture letter shows them; a leap second (60) is refused.
bool IsValidTimeOfDay(const SYSTEMTIME& t)
{
    return t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 && t.wMilliseconds < 1000;
}

} // namespace

// Switches the locale for the whole process. An unknown identifier fails and leaves the current
// one in place. A bare language is stored as the row it matched, so after setting 0x0007
// GetUserDefaultLCID reports the full German (Germany) identifier.
BOOL HvlSetLocale(LCID locale)
{
    if (IsDefaultAlias(locale)) {
        g_processLocale.store(&kLocales[0]);
        return TRUE;
    }
    const LocaleData* l = FindBuiltIn(locale);
    if (l == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    g_processLocale.store(l);
    return TRUE;
}

LCID GetUserDefaultLCID()
{
    return g_processLocale.load()->id;
}

// User, system and thread locale are one setting here, so HvlSetLocale changes the answer of every
// getter below as well.
LCID GetSystemDefaultLCID()
{
    return GetUserDefaultLCID();
}

LCID GetThreadLocale()
{
    return GetUserDefaultLCID();
}

LANGID GetUserDefaultLangID()
{
    return LANGIDFROMLCID(GetUserDefaultLCID());
}

LANGID GetSystemDefaultLangID()
{
    return GetUserDefaultLangID();
}

LANGID GetUserDefaultUILanguage()
{
    return GetUserDefaultLangID();
}

int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size)
{
    const LocaleData* l = ResolveLocale(locale);
    if (l == nullptr)
        return 0;
    std::string text;
    // These two modifiers make no difference to the built-in data and are masked off. Any other
    // modifier bit stays in the type, matches no item and ends in ERROR_INVALID_FLAGS.
    if (!LocaleItem(*l, type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP), text)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    return Deliver(text, data, size);
}

int GetNumberFormatA(LCID locale, DWORD flags, LPCSTR value, const NUMBERFMTA* format, LPSTR number, int size)
{
    const LocaleData* l = ResolveLocale(locale);
    if (l == nullptr)
        return 0;
    // A caller's own format excludes every flag, LOCALE_NOUSEROVERRIDE included.
    if ((flags & ~LOCALE_NOUSEROVERRIDE) != 0 || (flags != 0 && format != nullptr)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    bool negative;
    std::string integer, fraction;
    // The null test must come first, as ParseNumberText reads the text at once; it also sets
    // negative, which is not initialised above.
    if (value == nullptr || !ParseNumberText(value, negative, integer, fraction)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string text;
    if (format != nullptr) {
        // The fields are unsigned, so upper limits suffice. The separators become std::string
        // arguments below, which must not be built from null pointers.
        if (format->NumDigits > 9 || format->LeadingZero > 1 || format->NegativeOrder > 4 ||
            format->lpDecimalSep == nullptr || format->lpThousandSep == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        text = FormatNumber(negative, integer, fraction, format->NumDigits, format->LeadingZero != 0,
                            GroupingFromNumber(format->Grouping), format->lpDecimalSep, format->lpThousandSep,
                            format->NegativeOrder);
    } else {
        // The built-in locales all show two decimals, a leading zero and "-1.1".
        text = FormatNumber(negative, integer, fraction, 2, true, GroupingFromText(l->grouping), l->decimal,
                            l->thousand, 1);
    }
    return Deliver(text, number, size);
}

int GetDateFormatA(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCSTR format, LPSTR text, int size)
{
    const LocaleData* l = ResolveLocale(locale);
    if (l == nullptr)
        return 0;
    constexpr DWORD kAllowed =
        DATE_SHORTDATE | DATE_LONGDATE | DATE_USE_ALT_CALENDAR | DATE_LTRREADING | DATE_RTLREADING |
        LOCALE_NOUSEROVERRIDE;
    const DWORD form = flags & (DATE_SHORTDATE | DATE_LONGDATE);
    // Short and long form exclude each other, as do the two reading directions. A caller's picture
    // excludes the form flags and LOCALE_NOUSEROVERRIDE, which choose among the locale's own
    // pictures.
    if ((flags & ~kAllowed) != 0 || form == (DATE_SHORTDATE | DATE_LONGDATE) ||
        (flags & (DATE_LTRREADING | DATE_RTLREADING)) == (DATE_LTRREADING | DATE_RTLREADING) ||
        (format != nullptr && (form != 0 || (flags & LOCALE_NOUSEROVERRIDE) != 0))) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    SYSTEMTIME t{};
    if (date != nullptr)
        t = *date;
    else
        GetLocalTime(&t);
    // Must precede formatting, which uses the month as an array index unchecked.
    if (!IsValidDate(t)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With neither form flag set the short date is used.
    const char* picture = format != nullptr ? format : (form == DATE_LONGDATE ? l->longDate : l->shortDate);
    return Deliver(FormatDatePicture(*l, t, picture), text, size);
}

int GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCSTR format, LPSTR text, int size)
{
    const LocaleData* l = ResolveLocale(locale);
    if (l == nullptr)
        return 0;
    constexpr DWORD kAllowed = TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER |
                               TIME_FORCE24HOURFORMAT | LOCALE_NOUSEROVERRIDE;
    // Unlike the date form flags, the TIME_ flags are allowed with a caller's picture, and
    // FormatTimePicture applies them to it.
    if ((flags & ~kAllowed) != 0 || (format != nullptr && (flags & LOCALE_NOUSEROVERRIDE) != 0)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    SYSTEMTIME t{};
    if (time != nullptr)
        t = *time;
    else
        GetLocalTime(&t);
    // Only the time fields are checked, so a caller may leave the date part zero.
    if (!IsValidTimeOfDay(t)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* picture = format != nullptr ? format : l->timeFormat;
    return Deliver(FormatTimePicture(*l, t, picture, flags), text, size);
}
