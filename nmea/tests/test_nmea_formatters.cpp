// The field formatters against the texts their receivers parse by position.
#include "nmea/NMEA.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>

namespace
{

// The date stays at 7 March 2024, with day and month different, so that swapped date orders show:
// day first prints 070324, month first 030724. Values are stored without a range check, which lets
// the printf comparison further down pass hours up to 30 and minutes up to 130.
SYSTEMTIME Time(WORD hour, WORD minute, WORD second, WORD ms)
{
    // Zeroing first also sets wDayOfWeek, which no line below assigns; the byte comparison of
    // whole records needs it defined.
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 7;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    t.wMilliseconds = ms;
    return t;
}

struct TimeCase {
    const char* legend;
    SYSTEMTIME in;
    WORD day, hour, minute, second, ms; // of the printed instant
};

// The texts of these records are rows of the table below. Formatting leaves
// the record as it is, however often; the instant it prints carries the
// rounded second, over midnight into the next day.
TEST(NmeaFormatTime, RecordIsNeverChanged)
{
    // The carry starts where two decimals would print 60.00: 59.994 stays 59.99, 59.995 becomes
    // 00.00 of the next minute. Without a carry the printed instant keeps its full milliseconds,
    // so 789 is expected although the text shows .79.
    const TimeCase cases[] = {
        {"no carry, two decimals rounded", Time(12, 34, 56, 789), 7, 12, 34, 56, 789},
        {"just below the carry", Time(12, 34, 59, 994), 7, 12, 34, 59, 994},
        {"carry into the minute", Time(12, 34, 59, 995), 7, 12, 35, 0, 0},
        {"carry into the hour", Time(12, 59, 59, 996), 7, 13, 0, 0, 0},
        {"carry past midnight", Time(23, 59, 59, 999), 8, 0, 0, 0, 0},
        {"five milliseconds", Time(0, 0, 0, 5), 7, 0, 0, 0, 5},
    };
    for (const TimeCase& c : cases) {
        // Formatting gets a copy, so the table row remains as the reference for the comparison
        // below.
        SYSTEMTIME t = c.in;
        const CString first = CNMEA::FormatTime(&t);
        EXPECT_EQ(CNMEA::FormatTime(&t), first) << c.legend;
        // A carry written back into the record would not show in the second text, since
        // 12:35:00.000 also prints 123500.00. Only comparing the bytes reveals it.
        EXPECT_EQ(std::memcmp(&t, &c.in, sizeof t), 0) << c.legend;
        const SYSTEMTIME printed = CNMEA::PrintedTime(t);
        // The printed instant has its carry already applied, so formatting it must not carry
        // again: 23:59:59.999 becomes day 8, 00:00:00.000, and both print 000000.00.
        EXPECT_EQ(CNMEA::FormatTime(&printed), first) << c.legend;
        EXPECT_EQ(printed.wDay, c.day) << c.legend;
        EXPECT_EQ(printed.wHour, c.hour) << c.legend;
        EXPECT_EQ(printed.wMinute, c.minute) << c.legend;
        EXPECT_EQ(printed.wSecond, c.second) << c.legend;
        EXPECT_EQ(printed.wMilliseconds, c.ms) << c.legend;
    }
}

// One table of every field text: legend, call, exact text.
TEST(NmeaFieldFormatters, ExampleTable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Static storage lets the captureless lambdas in the table name this record and take its
    // address.
    static SYSTEMTIME date = Time(0, 0, 0, 0);
    // The outer arguments are captured by value because they are gone when a row is called. The
    // record itself is built inside the call, so its address is valid while FormatTime reads it.
    auto time = [](WORD h, WORD m, WORD s, WORD ms) {
        return [=] {
            SYSTEMTIME t = Time(h, m, s, ms);
            return CNMEA::FormatTime(&t);
        };
    };
    // The fraction of a degree becomes minutes: 4.123456 gives 0.123456 * 60 = 7.40736, printed
    // 0407.407360. Minutes pass through a float, whose steps near 59 are about 0.0000038, hence
    // 59.259258 where a double gives 59.259259.
    auto lat = [](double d) { return [=] { return CNMEA::FormatLatitude(d); }; };
    // Longitude has three degree digits. 359.99999999 leaves 59.9999994 minutes, which as a float
    // is 60, so the degrees go up to 360 and print as 000.
    auto lon = [](double d) { return [=] { return CNMEA::FormatLongitude(d); }; };
    // The number takes nine characters, sign included, so the limits differ by one digit:
    // 99999.999 above, -9999.999 below. Values beyond are held at the limit, which keeps later
    // fields in their columns.
    auto fixed = [](double m) { return [=] { return CNMEA::FormatFixed(m); }; };
    const struct {
        const char* legend;
        std::function<CString()> call;
        const char* text;
    } cases[] = {
        {"time, two decimals rounded", time(12, 34, 56, 789), "123456.79"},
        {"time just below the carry", time(12, 34, 59, 994), "123459.99"},
        {"time carry into the minute", time(12, 34, 59, 995), "123500.00"},
        {"time carry into the hour", time(12, 59, 59, 996), "130000.00"},
        {"time carry past midnight", time(23, 59, 59, 999), "000000.00"},
        {"time five milliseconds", time(0, 0, 0, 5), "000000.01"},
        {"lat half degree", lat(52.5), "5230.000000,N"},
        {"lat south", lat(-4.123456), "0407.407360,S"},
        {"lat single-precision minutes (double gives ...259)", lat(51.98765432), "5159.259258,N"},
        {"lat seconds at the limit carry to 90", lat(89.99999999999), "9000.000000,N"},
        {"lat negative zero is north", lat(-0.0), "0000.000000,N"},
        {"lat tiny negative keeps S", lat(-0.00000001), "0000.000001,S"},
        {"lon east", lon(3.5), "00330.000000,E"},
        {"lon west", lon(-70.25), "07015.000000,W"},
        {"lon carry to 180 west", lon(-179.99999999), "18000.000000,W"},
        {"lon carry to 360 printed modulo 360", lon(359.99999999), "00000.000000,E"},
        {"lon negative zero is east", lon(-0.0), "00000.000000,E"},
        {"lat NaN: no position", lat(nan), ","},
        {"lon NaN: no position", lon(nan), ","},
        {"lat infinite: no position", lat(INFINITY), ","},
        {"lon not available", lon(-999.0), ","},
        {"lat below the mark of none", lat(-1000.0), ","},
        {"fixed rounds to three decimals", fixed(12.3456), "00012.346,M"},
        {"fixed negative", fixed(-5.5), "-0005.500,M"},
        {"fixed zero", fixed(0.0), "00000.000,M"},
        {"fixed tiny negative: a zero has no sign", fixed(-0.0004), "00000.000,M"},
        {"fixed at the upper limit", fixed(99999.999), "99999.999,M"},
        {"fixed just above the upper limit", fixed(99999.9995), "99999.999,M"},
        {"fixed far above", fixed(123456.0), "99999.999,M"},
        {"fixed at the lower limit", fixed(-9999.999), "-9999.999,M"},
        {"fixed just below the lower limit", fixed(-9999.9995), "-9999.999,M"},
        {"fixed far below", fixed(-12345.6), "-9999.999,M"},
        {"fixed NaN: no height", fixed(nan), ",M"},
        {"fixed infinite: no height", fixed(-INFINITY), ",M"},
        {"ellipsoid height", [] { return CNMEA::FormatEllipsoidHeight(12.3456); }, "EHT00012.346,M"},
        {"ellipsoid height NaN: no height", [=] { return CNMEA::FormatEllipsoidHeight(nan); }, ",M"},
        {"date ddmmyy", [] { return CNMEA::FormatDate(&date); }, "070324"},
        {"date fields", [] { return CNMEA::FormatDateFields(&date); }, "07,03,2024"},
        {"date US", [] { return CNMEA::FormatDateUs(&date); }, "030724"},
        {"null time", [] { return CNMEA::FormatTime(nullptr); }, ""},
        {"null date", [] { return CNMEA::FormatDate(nullptr); }, ""},
        {"null date fields", [] { return CNMEA::FormatDateFields(nullptr); }, ""},
        {"null US date", [] { return CNMEA::FormatDateUs(nullptr); }, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(c.call()), c.text) << c.legend;
}

// Passing the length keeps a zero byte inside the text part of the comparison instead of ending it
// there.
std::string MessageText(const CString& s) { return std::string(s.GetString(), s.GetLength()); }

template <typename... Args>
std::string Printed(const char* format, Args... args)
{
    // The first call only measures, without the terminator, hence the + 1; the second writes, and
    // its result cuts the terminator off. Measuring matters because DBL_MAX with 300 decimals
    // needs more than 600 characters. The argument types must match the format.
    std::string text(static_cast<size_t>(std::snprintf(nullptr, 0, format, args...)) + 1, '\0');
    text.resize(static_cast<size_t>(std::snprintf(text.data(), text.size(), format, args...)));
    return text;
}

// The numbers of every cycle's sentences are written without printf; each
// must be the bytes printf wrote, rounding of ties and of values just off
// them, signed zero, NaN and infinities, the longest and the tiniest
// values, zero padding after the sign (spaces before a non-finite value),
// and counts of decimals the writer leaves to printf.
TEST(SentenceNumbers, FixedTextIsPrintfsText)
{
    // At one decimal 0.25 is an exact tie, while 0.15 is stored just below its decimal value and
    // 0.05 just above, so both of these print 0.1. Rounding the shown decimal digits would get
    // 0.15 wrong.
    const double values[] = {0.0,     -0.0,     0.05,    0.15,     0.25,         0.35,     0.5,      1.5,
                             2.5,     -2.5,     1.005,   2.675,    9.995,        99.95,    359.95,   359.949999,
                             -0.04,   -0.05,    0.0005,  1e15 + 1, 4503599627370497.0, 1e22, 1e300, DBL_MAX,
                             -DBL_MAX, DBL_MIN, 5e-324, std::nan(""), -std::nan(""), INFINITY, -INFINITY};
    // printf takes a negative precision as if none were given, so -1 means six decimals.
    const int decimals[] = {-1, 0, 1, 2, 3, 7, 17, 64, 65, 300};
    for (const double v : values)
        for (const int d : decimals) {
            // The leading x shows that the number is appended, and that the width counts the
            // number alone and not the text before it.
            CString text("x");
            AppendFixed(text, v, d);
            EXPECT_EQ(MessageText(text), "x" + Printed("%.*f", d, v)) << v << " with " << d << " decimals";
            for (const int width : {1, 5, 9, 12, 80}) {
                CString padded("x");
                AppendFixed(padded, v, d, width);
                EXPECT_EQ(MessageText(padded), "x" + Printed("%0*.*f", width, d, v))
                    << v << " with " << d << " decimals in " << width;
            }
        }
    std::mt19937_64 random(20261216);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 12), places(0, 10), widths(0, 14);
    for (int i = 0; i < 20000; ++i) {
        // The scale runs from 2^-36 to 2^36, so sizes reach about 6.9e11 and go down to values
        // that print as zero.
        const double v = std::ldexp(mantissa(random), 3 * exponent(random));
        const int d = places(random);
        const int width = widths(random);
        CString text;
        AppendFixed(text, v, d, width);
        // ASSERT ends the test at the first difference, where EXPECT could report thousands.
        ASSERT_EQ(MessageText(text), Printed("%0*.*f", width, d, v)) << v << " with " << d << " decimals in " << width;
    }
}

TEST(SentenceNumbers, ZeroPaddedTextIsPrintfsText)
{
    // INT_MIN has no positive counterpart in an int, so its digits cannot come from a plain
    // negation. The sign counts in the width: -5 in three places is -05.
    for (const int v : {0, 5, -5, 9, 10, -10, 99, 123, -123, INT_MAX, INT_MIN})
        for (const int width : {0, 1, 2, 3, 12}) {
            CString text("x");
            AppendZeroPadded(text, v, width);
            EXPECT_EQ(MessageText(text), "x" + Printed("%0*d", width, v)) << v << " " << width;
        }
}

// The fields of every cycle's GGA, over records and heights the table above
// does not name, against their printf forms.
TEST(NmeaFieldFormatters, TimeAndHeightAreTheirPrintfForms)
{
    std::mt19937_64 random(20261217);
    // Hours and minutes run past the clock on purpose: hour 30 prints 06, while a minute above 59
    // prints as it is unless a carry sets it to 0.
    std::uniform_int_distribution<int> hour(0, 30), minute(0, 130), second(0, 59), ms(0, 999);
    for (int i = 0; i < 5000; ++i) {
        SYSTEMTIME t = Time(static_cast<WORD>(hour(random)), static_cast<WORD>(minute(random)),
                            static_cast<WORD>(second(random)), static_cast<WORD>(ms(random)));
        SYSTEMTIME expected = t;
        double seconds = expected.wMilliseconds / 1000.0 + expected.wSecond;
        if (seconds >= 59.995) {
            seconds = 0.0;
            if (++expected.wMinute >= 60) {
                ++expected.wHour;
                expected.wMinute = 0;
            }
        }
        ASSERT_EQ(MessageText(CNMEA::FormatTime(&t)),
                  Printed("%02d%02d%05.2f", expected.wHour % 24, expected.wMinute, seconds))
            << t.wHour << ":" << t.wMinute << ":" << t.wSecond << "." << t.wMilliseconds;
    }
    // The range stays within the limits of the height field, so the plain printf form holds
    // without clamping.
    std::uniform_real_distribution<double> height(-9999.0, 99999.0);
    for (int i = 0; i < 5000; ++i) {
        const double h = height(random);
        ASSERT_EQ(MessageText(CNMEA::FormatFixed(h)), Printed("%09.3f,M", h)) << h;
        ASSERT_EQ(MessageText(CNMEA::FormatEllipsoidHeight(h)), Printed("EHT%09.3f,M", h)) << h;
    }
}

} // namespace
