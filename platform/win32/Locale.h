// Language and locale identifiers and the national-language texts (locale
// information, number, date and time formats) of one process-wide locale.
//
// The locale is English (United States) unless HvlSetLocale chooses another
// of the few built in, so output is the same on every machine: the machine's
// own locale is never read. Texts are cp1252.
#pragma once

#include "platform/win32/Types.h"

using LCTYPE = DWORD;

// Language ids: primary language in the low 10 bits, sublanguage above.
constexpr LANGID MAKELANGID(WORD primary, WORD sub) { return static_cast<LANGID>((sub << 10) | primary); }
constexpr WORD PRIMARYLANGID(LANGID id) { return static_cast<WORD>(id & 0x3FF); }
constexpr WORD SUBLANGID(LANGID id) { return static_cast<WORD>(id >> 10); }
constexpr LCID MAKELCID(LANGID language, WORD sort) { return (static_cast<DWORD>(sort) << 16) | language; }
constexpr LANGID LANGIDFROMLCID(LCID id) { return static_cast<LANGID>(id & 0xFFFF); }

inline constexpr WORD LANG_NEUTRAL = 0x00;
inline constexpr WORD LANG_DANISH = 0x06;
inline constexpr WORD LANG_GERMAN = 0x07;
inline constexpr WORD LANG_ENGLISH = 0x09;
inline constexpr WORD LANG_SPANISH = 0x0A;
inline constexpr WORD LANG_FINNISH = 0x0B;
inline constexpr WORD LANG_FRENCH = 0x0C;
inline constexpr WORD LANG_ITALIAN = 0x10;
inline constexpr WORD LANG_DUTCH = 0x13;
inline constexpr WORD LANG_NORWEGIAN = 0x14;
inline constexpr WORD LANG_PORTUGUESE = 0x16;
inline constexpr WORD LANG_SWEDISH = 0x1D;

inline constexpr WORD SUBLANG_NEUTRAL = 0x00;
inline constexpr WORD SUBLANG_DEFAULT = 0x01;
inline constexpr WORD SUBLANG_SYS_DEFAULT = 0x02;
inline constexpr WORD SUBLANG_ENGLISH_US = 0x01;
inline constexpr WORD SUBLANG_ENGLISH_UK = 0x02;
inline constexpr WORD SUBLANG_GERMAN = 0x01;
inline constexpr WORD SUBLANG_DUTCH = 0x01;
inline constexpr WORD SUBLANG_NORWEGIAN_BOKMAL = 0x01;

inline constexpr WORD SORT_DEFAULT = 0x0;

inline constexpr LANGID LANG_USER_DEFAULT = MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT);
inline constexpr LANGID LANG_SYSTEM_DEFAULT = MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT);
inline constexpr LCID LOCALE_NEUTRAL = 0;
inline constexpr LCID LOCALE_USER_DEFAULT = MAKELCID(LANG_USER_DEFAULT, SORT_DEFAULT);
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = MAKELCID(LANG_SYSTEM_DEFAULT, SORT_DEFAULT);

// The built-in locales.
inline constexpr LCID HVL_LOCALE_EN_US = 0x0409;
inline constexpr LCID HVL_LOCALE_EN_GB = 0x0809;
inline constexpr LCID HVL_LOCALE_DE_DE = 0x0407;
inline constexpr LCID HVL_LOCALE_NL_NL = 0x0413;
inline constexpr LCID HVL_LOCALE_NB_NO = 0x0414;

// Chooses the process locale: one of the built-in locales (a sublanguage 0
// picks the first built-in locale of the language); LOCALE_NEUTRAL,
// LOCALE_USER_DEFAULT and LOCALE_SYSTEM_DEFAULT go back to English (United
// States). Returns FALSE (ERROR_INVALID_PARAMETER) and keeps the setting
// for any other locale. Takes effect at once for every thread.
BOOL HvlSetLocale(LCID locale);

// All of these give the process locale (or its language).
LANGID GetUserDefaultLangID();
LANGID GetSystemDefaultLangID();
LANGID GetUserDefaultUILanguage();
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
LCID GetThreadLocale();

// Locale information items. LOCALE_NOUSEROVERRIDE and LOCALE_USE_CP_ACP may be
// added and change nothing (there are no user overrides; texts are cp1252).
inline constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000u;
inline constexpr LCTYPE LOCALE_USE_CP_ACP = 0x40000000u;
inline constexpr LCTYPE LOCALE_ILANGUAGE = 0x0001;
inline constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x1004;
inline constexpr LCTYPE LOCALE_SENGLANGUAGE = 0x1001;
inline constexpr LCTYPE LOCALE_SENGCOUNTRY = 0x1002;
inline constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x0059;
inline constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x005A;
inline constexpr LCTYPE LOCALE_SNAME = 0x005C;
inline constexpr LCTYPE LOCALE_SLIST = 0x000C;
inline constexpr LCTYPE LOCALE_IMEASURE = 0x000D;
inline constexpr LCTYPE LOCALE_SDECIMAL = 0x000E;
inline constexpr LCTYPE LOCALE_STHOUSAND = 0x000F;
inline constexpr LCTYPE LOCALE_SGROUPING = 0x0010;
inline constexpr LCTYPE LOCALE_IDIGITS = 0x0011;
inline constexpr LCTYPE LOCALE_ILZERO = 0x0012;
inline constexpr LCTYPE LOCALE_INEGNUMBER = 0x1010;
inline constexpr LCTYPE LOCALE_SPOSITIVESIGN = 0x0050;
inline constexpr LCTYPE LOCALE_SNEGATIVESIGN = 0x0051;
inline constexpr LCTYPE LOCALE_SDATE = 0x001D;
inline constexpr LCTYPE LOCALE_STIME = 0x001E;
inline constexpr LCTYPE LOCALE_SSHORTDATE = 0x001F;
inline constexpr LCTYPE LOCALE_SLONGDATE = 0x0020;
inline constexpr LCTYPE LOCALE_STIMEFORMAT = 0x1003;
inline constexpr LCTYPE LOCALE_SSHORTTIME = 0x0079;
inline constexpr LCTYPE LOCALE_IDATE = 0x0021;
inline constexpr LCTYPE LOCALE_ILDATE = 0x0022;
inline constexpr LCTYPE LOCALE_ITIME = 0x0023;
inline constexpr LCTYPE LOCALE_ITIMEMARKPOSN = 0x1005;
inline constexpr LCTYPE LOCALE_ICENTURY = 0x0024;
inline constexpr LCTYPE LOCALE_ITLZERO = 0x0025;
inline constexpr LCTYPE LOCALE_IDAYLZERO = 0x0026;
inline constexpr LCTYPE LOCALE_IMONLZERO = 0x0027;
inline constexpr LCTYPE LOCALE_S1159 = 0x0028;
inline constexpr LCTYPE LOCALE_S2359 = 0x0029;
inline constexpr LCTYPE LOCALE_SDAYNAME1 = 0x002A; // Monday; ...7 Sunday
inline constexpr LCTYPE LOCALE_SDAYNAME7 = 0x0030;
inline constexpr LCTYPE LOCALE_SABBREVDAYNAME1 = 0x0031;
inline constexpr LCTYPE LOCALE_SABBREVDAYNAME7 = 0x0037;
inline constexpr LCTYPE LOCALE_SMONTHNAME1 = 0x0038;
inline constexpr LCTYPE LOCALE_SMONTHNAME12 = 0x0043;
inline constexpr LCTYPE LOCALE_SABBREVMONTHNAME1 = 0x0044;
inline constexpr LCTYPE LOCALE_SABBREVMONTHNAME12 = 0x004F;

// Copies the item's text with its null and returns its length with the null;
// size 0 only measures. Failures return 0: ERROR_INVALID_PARAMETER (unknown
// locale, bad buffer), ERROR_INVALID_FLAGS (unknown item),
// ERROR_INSUFFICIENT_BUFFER.
int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size);

// Number format of GetNumberFormatA. Grouping: 3 groups by thousands, 32 by
// three then two digits, a final 0 (30) groups only once.
struct NUMBERFMTA {
    UINT NumDigits;
    UINT LeadingZero;
    UINT Grouping;
    LPSTR lpDecimalSep;
    LPSTR lpThousandSep;
    UINT NegativeOrder; // 0 "(1.1)", 1 "-1.1", 2 "- 1.1", 3 "1.1-", 4 "1.1 -"
};

// Formats a number text ("-" optional, digits, "." and digits optional; at
// least one digit) by the locale or by format. The value is rounded half away
// from zero to the number of decimals; a value that rounds to zero shows no
// sign. Returns the length with the null (size 0 measures); failures give 0
// with ERROR_INVALID_PARAMETER (bad text, locale or format),
// ERROR_INVALID_FLAGS (flags other than LOCALE_NOUSEROVERRIDE, or that flag
// with a format) or ERROR_INSUFFICIENT_BUFFER.
int GetNumberFormatA(LCID locale, DWORD flags, LPCSTR value, const NUMBERFMTA* format, LPSTR number, int size);

inline constexpr DWORD DATE_SHORTDATE = 0x01;
inline constexpr DWORD DATE_LONGDATE = 0x02;
inline constexpr DWORD DATE_USE_ALT_CALENDAR = 0x04;
inline constexpr DWORD DATE_LTRREADING = 0x10;
inline constexpr DWORD DATE_RTLREADING = 0x20;

// Writes a date by a picture (d dd ddd dddd, M MM MMM MMMM, y yy yyyy; text in
// single quotes, '' for a quote; any other character as it stands) or, with
// no picture, by the locale's short (the default) or long date. A null date
// is today's local date. Only the date fields are read: the year 1601-30827
// and a real day are required (ERROR_INVALID_PARAMETER), and the day of the
// week is computed. A picture with DATE_SHORTDATE or DATE_LONGDATE, or both
// flags, give ERROR_INVALID_FLAGS. The Gregorian calendar is the only one,
// and the reading-order flags change nothing.
int GetDateFormatA(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCSTR format, LPSTR text, int size);

inline constexpr DWORD TIME_NOMINUTESORSECONDS = 0x01;
inline constexpr DWORD TIME_NOSECONDS = 0x02;
inline constexpr DWORD TIME_NOTIMEMARKER = 0x04;
inline constexpr DWORD TIME_FORCE24HOURFORMAT = 0x08;

// Writes a time by a picture (h hh 12-hour, H HH 24-hour, m mm, s ss, t the
// first letter and tt the whole AM/PM marker; quotes as for dates) or by the
// locale's time format. A null time is the local time now; only the clock
// fields are read and must be valid (ERROR_INVALID_PARAMETER). The flags apply
// to a given picture too: TIME_NOSECONDS drops the seconds and
// TIME_NOMINUTESORSECONDS the minutes and seconds, TIME_NOTIMEMARKER the
// marker, each with the separator before it (after it, for a leading
// element); TIME_FORCE24HOURFORMAT shows 12-hour elements as 24-hour ones and,
// as on Windows, keeps the marker unless TIME_NOTIMEMARKER is given too.
int GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCSTR format, LPSTR text, int size);
