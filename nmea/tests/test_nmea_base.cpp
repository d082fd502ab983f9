// The sentence base: field walking, field parsers, checksum and the search
// for a known sentence.
#include "nmea/tests/nmea_fixture.h"

#include "platform/imports/PpsTime.h"
#include "platform/win32/Time.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Completed the way CheckUtcDate completes a two-digit year today.
int BaseCompletedYear(int twoDigits)
{
    SYSTEMTIME now{};
    // The year comes from the running clock, so the expected value for 94 or 24 moves with the day
    // of the run and the date tests need no fixed century.
    GetSystemTime(&now);
    return CompleteTwoDigitYear(twoDigits, now.wYear);
}

TEST(NmeaBase, HeaderKeepsThreeCharactersOrMore)
{
    CNMEA sentence;
    EXPECT_EQ(sentence.GetTalker(), 0);
    EXPECT_EQ(sentence.GetHeader(), "");
    // The sentence type is the last three characters of the header, so a header with a comma in it
    // gives GGK. A header that is exactly three characters long is its own type.
    EXPECT_TRUE(sentence.SetHeader("$PTNL,GGK"));
    EXPECT_EQ(sentence.GetSentenceType(), "GGK");
    EXPECT_TRUE(sentence.SetHeader("HDG"));
    EXPECT_EQ(sentence.GetSentenceType(), "HDG");
    EXPECT_FALSE(sentence.SetHeader("GG"));
    // A refused header does not leave the earlier HDG in place: the stored header is emptied.
    EXPECT_EQ(sentence.GetHeader(), "");
    EXPECT_EQ(sentence.SetTalker(2048), 2048);
    EXPECT_EQ(sentence.GetTalker(), 2048);
    NmeaRecords r;
    // The base class on its own reads and writes no sentence: parsing fails and both formatting
    // calls give an empty string, whatever the record holds.
    EXPECT_FALSE(sentence.Parse("$GPGGA,1*00", &r.data));
    EXPECT_EQ(sentence.Format(&r.data), "");
    EXPECT_EQ(sentence.FormatWith(&r.data, 1), "");
}

TEST(NmeaBase, InitClearsEveryField)
{
    sNmeaData data;
    // The record is filled with a non-zero pattern first, so a zero or null found below must have
    // been written by InitNmeaData and cannot be left over from fresh memory.
    std::memset(static_cast<void*>(&data), 0xA5, sizeof data);
    EXPECT_EQ(InitNmeaData(&data), &data);
    EXPECT_EQ(data.nCode, 0);
    EXPECT_EQ(data.nId, 0);
    EXPECT_EQ(data.fValue, 0.0f);
    EXPECT_EQ(data.dAmount, 0.0);
    EXPECT_EQ(data.pList, nullptr);
    EXPECT_EQ(data.pTime, nullptr);
    EXPECT_EQ(data.pResult, nullptr);
    EXPECT_EQ(data.pPosition, nullptr);
    EXPECT_EQ(data.pValue, nullptr);
    EXPECT_EQ(data.pDgps, nullptr);
    EXPECT_EQ(data.pRefStation, nullptr);
    EXPECT_EQ(data.szRouteId[0], '\0');
    EXPECT_EQ(InitNmeaData(nullptr), nullptr);
}

TEST(NmeaBase, FieldWalking)
{
    CNMEA s;
    // The walk moves this view forward and each step starts where the last one stopped, so the
    // order of the calls below matters. The text itself is not changed.
    std::string_view rest = ",a,,b*4";
    // The asterisk counts as a delimiter just as the comma does. The result is an index from 0, or
    // -1 when there is none.
    EXPECT_EQ(s.FindDelimiter("ab*c"), 2);
    EXPECT_EQ(s.FindDelimiter("abc"), -1);
    ASSERT_TRUE(s.NextFieldHasData(rest));
    EXPECT_EQ(rest, "a,,b*4");
    EXPECT_FALSE(s.NextFieldHasData(rest)) << "an empty field";
    EXPECT_EQ(rest, ",b*4") << "the rest has still advanced";
    // With 0 the check meets nothing in front of the comma, with 1 it meets the b.
    EXPECT_TRUE(s.IsFieldEmpty(rest, 0));
    EXPECT_FALSE(s.IsFieldEmpty(rest, 1));
    ASSERT_TRUE(s.NextField(rest));
    EXPECT_EQ(rest, "b*4");
    EXPECT_FALSE(s.NextField(rest)) << "the walk ends at the checksum: its digits are no field";
    // A failed step leaves the rest where it was, which lets NextFieldOrEnd try again from the
    // same place.
    EXPECT_EQ(rest, "b*4");
    EXPECT_TRUE(s.IsFieldEnded(rest));
    // Unlike NextField, this step may stop on the asterisk or the line end itself, so a sentence
    // that leaves out its last field can still be read.
    ASSERT_TRUE(s.NextFieldOrEnd(rest));
    EXPECT_EQ(rest, "*4") << "a left-out last field, read as empty";
    EXPECT_TRUE(s.IsFieldEmpty(rest, 0));
    EXPECT_TRUE(s.IsFieldEnded(rest));
    rest = "x\r\n";
    EXPECT_FALSE(s.NextField(rest)) << "nor across the line end";
    ASSERT_TRUE(s.NextFieldOrEnd(rest));
    EXPECT_EQ(rest, "\r\n");
    rest = "4";
    EXPECT_FALSE(s.NextField(rest)) << "no delimiter left";
    EXPECT_FALSE(s.NextFieldOrEnd(rest));
    EXPECT_FALSE(s.IsFieldEnded(rest));
    EXPECT_EQ(rest, "4");
    rest = "x,";
    EXPECT_FALSE(s.NextField(rest)) << "a delimiter at the very end leads nowhere";
    EXPECT_FALSE(s.NextFieldOrEnd(rest));
    EXPECT_EQ(rest, "x,");

    CGGA gga(1);
    rest = "noise $XXGGA,1";
    ASSERT_TRUE(gga.SkipHeader(rest)) << "any talker";
    // The rest begins at the comma behind the header, so the next field step lands on the 1.
    EXPECT_EQ(rest, ",1");
    rest = "$GPGLL,1";
    EXPECT_FALSE(gga.SkipHeader(rest));
    EXPECT_TRUE(s.SkipHeader(rest)) << "an empty header is found at the start";
    // This also shows that the failed GGA search above did not move the rest.
    EXPECT_EQ(rest, "$GPGLL,1");
}

TEST(NmeaBase, LatitudeAndLongitude)
{
    CNMEA s;
    const struct {
        const char* text;
        // The first two digits are degrees and what follows is minutes: 4807.038 is 48 + 7.038 /
        // 60 = 48.1173. The sign comes from the hemisphere letter alone, so 0000.600,S still gives
        // -0.01 although its degrees are zero.
        double latitude;
    } latitudes[] = {
        {"4807.038,N", 48.1173},
        {"4807.038,S", -48.1173},
        {"4807.038,s", 48.1173}, // only an upper-case S is south
        {"4807.038,", 48.1173},  // no hemisphere
        {"4807.038", 48.1173},
        {"0000.600,S", -0.01},
        {"480", 0.0}, // fewer than 4 characters
        {"", 0.0},
    };
    for (const auto& c : latitudes)
        EXPECT_NEAR(s.ParseLatitude(c.text), c.latitude, 1e-12) << c.text;
    // Three degree digits here: 011 and 31.000 give 11 + 31 / 60. Read with two, as a latitude is,
    // the same text would give 1 degree.
    EXPECT_NEAR(s.ParseLongitude("01131.000,E"), 11.516666666666667, 1e-12);
    EXPECT_NEAR(s.ParseLongitude("01131.000,W"), -11.516666666666667, 1e-12);
    EXPECT_NEAR(s.ParseLongitude("1131.00,E"), 113.0 + 1.0 / 60.0, 1e-12) << "always three degree digits";
    EXPECT_EQ(s.ParseLongitude("0113"), 0.0) << "fewer than 5 characters";
}

// The process locale with a decimal comma, as a window toolkit sets it from
// the environment: the system's de_DE, or one compiled into the test folder.
bool SetCommaLocale()
{
    // On success the comma locale stays set for the whole process, so the caller has to put it
    // back.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        return true;
    const char* tmp = std::getenv("HVL_TEST_TMP");
    // The process id in the name keeps test processes that run side by side out of each other's
    // folder.
    const std::string folder = std::string(tmp ? tmp : "/tmp") + "/nmea_locale_" + std::to_string(getpid());
    const std::string command = "mkdir -p '" + folder + "' && localedef -i de_DE -f UTF-8 '" + folder +
                                "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return false;
    // LOCPATH has to be set before the second setlocale call, which looks there for the locale
    // just compiled. The caller removes it again.
    setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST(NmeaBase, NumbersReadWithThePointWhateverTheLocale)
{
    if (!SetCommaLocale())
        GTEST_SKIP() << "no locale with a decimal comma can be had here";
    // Without this check the test could pass under a locale with a decimal point and prove
    // nothing.
    ASSERT_EQ(std::strtod("1,5", nullptr), 1.5) << "the comma locale is in force";
    CNMEA s;
    // The parsers run while the comma is in force and their results are kept. The checks wait
    // until the locale is reset. A parser that followed the locale would stop at the point and
    // give 4807 instead of 4807.038.
    const double latitude = s.ParseLatitude("4807.038,N");
    const double plain = CNMEA::ParseDouble("4807.038,N");
    SYSTEMTIME t{};
    const BOOL timeRead = CNMEA::ParseTime("123519.5,", &t);
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
    EXPECT_NEAR(latitude, 48.1173, 1e-12);
    EXPECT_EQ(plain, 4807.038);
    EXPECT_TRUE(timeRead);
    EXPECT_EQ(t.wMilliseconds, 500);
}

TEST(NmeaBase, AtoiAndAtofSemantics)
{
    const struct {
        const char* text;
        double value;
    } doubles[] = {
        {"12.5,x", 12.5},
        {"  -3.25*", -3.25},
        {"+7", 7.0},
        {",5", 0.0},
        {"abc", 0.0},
        {"1e3,", 1000.0},
        {"12.5\r\n9", 12.5},
        {"", 0.0},
        // Blanks and a line end do not lead into the next line's number.
        {"\r\n12", 0.0},
        {"  \r\n12", 0.0},
        {" \t7,", 7.0},
        {"-\r\n5", 0.0},
    };
    // A number ends at the first character that cannot continue it, and text that does not start
    // with a number gives 0.0. A caller can't tell that from a real zero.
    for (const auto& c : doubles)
        EXPECT_EQ(CNMEA::ParseDouble(c.text), c.value) << c.text;
    // A leading zero does not mean octal, in which 08 would read as 0.
    EXPECT_EQ(CNMEA::ParseInteger("08,"), 8);
    EXPECT_EQ(CNMEA::ParseInteger("-12x"), -12);
    EXPECT_EQ(CNMEA::ParseInteger("99999999999999"), 2147483647) << "saturated, never undefined";
    // The lower limit mirrors the upper one. It is one above the smallest 32-bit int, -2147483648.
    EXPECT_EQ(CNMEA::ParseInteger("-99999999999999"), -2147483647);
    EXPECT_EQ(CNMEA::ParseInteger("x1"), 0);
    // A field longer than any number buffer still reads whole.
    const std::string zeros = std::string(200, '0') + "1.5,";
    // A parser that copied the field into a short fixed buffer would see zeros alone and return 0.
    EXPECT_EQ(CNMEA::ParseDouble(zeros), 1.5);
}

TEST(NmeaBase, ScanNumberSkipsLetters)
{
    CNMEA s;
    // The letters in front are passed over, where ParseDouble would give 0.0 for the same text.
    EXPECT_EQ(s.ScanNumber("EHT00592.300,M"), 592.3);
    EXPECT_EQ(s.ScanNumber("EHT0,M"), 0.0);
    EXPECT_EQ(s.ScanNumber("5,M"), 0.0) << "a one-character field has no start before its last";
    EXPECT_EQ(s.ScanNumber("EHT12.5"), 0.0) << "no delimiter";
    // The word nan is not skipped as letters but read as a value. NaN equals nothing, itself
    // included, hence isnan.
    EXPECT_TRUE(std::isnan(s.ScanNumber("nan,")));
}

TEST(NmeaBase, TimeParsers)
{
    const struct {
        const char* legend;
        const char* text;
        // Selects ParseTimeCompact, whose text has no decimal point: in 12351950 the last two
        // digits are hundredths, so 50 becomes 500 ms.
        bool compact;
        BOOL result;
        WORD hour, minute, second, ms;
    } cases[] = {
        {"half second", "123519.5,", false, TRUE, 12, 35, 19, 500},
        {"no comma after the time", "123519", false, FALSE, 0, 0, 0, 0},
        {"comma too early", "1235,9", false, FALSE, 0, 0, 0, 0},
        {"whole seconds", "123519,A", false, TRUE, 12, 35, 19, 0},
        // The binary fraction of 19.29 lies just below .29: rounded, not cut.
        {"milliseconds rounded", "123519.29,", false, TRUE, 12, 35, 19, 290},
        {"hundredths of ZDA", "160012.71,", false, TRUE, 16, 0, 12, 710},
        {"rounding stays below a second", "123519.9996,", false, TRUE, 12, 35, 19, 999},
        {"compact", "12351950,x", true, TRUE, 12, 35, 19, 500},
        {"compact too short", "1235195,", true, FALSE, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SYSTEMTIME t{};
        t.wYear = 2001;
        // Hour and milliseconds start non-zero, so the failing rows prove that a refused text sets
        // the time fields to 0 and does not keep the old time.
        t.wHour = 7;
        t.wMilliseconds = 3;
        const BOOL result = c.compact ? CNMEA::ParseTimeCompact(c.text, &t) : CNMEA::ParseTime(c.text, &t);
        EXPECT_EQ(result, c.result) << c.legend;
        EXPECT_EQ(t.wHour, c.hour) << c.legend;
        EXPECT_EQ(t.wMinute, c.minute) << c.legend;
        EXPECT_EQ(t.wSecond, c.second) << c.legend;
        // Rounding is capped: 19.9996 s would round to 1000 ms, which is no valid millisecond
        // value, so it stays at 999 and the second is not carried.
        EXPECT_EQ(t.wMilliseconds, c.ms) << c.legend;
        EXPECT_EQ(t.wYear, 2001) << c.legend << ": the date is not touched";
    }
    EXPECT_FALSE(CNMEA::ParseTime("123519.5,", nullptr));
}

TEST(NmeaBase, DateParsers)
{
    const struct {
        const char* legend;
        // The three parsers share one signature, so a single table can drive them all.
        BOOL (*parse)(std::string_view, SYSTEMTIME*);
        const char* text;
        BOOL result;
        int year;
        WORD month, day;
    } cases[] = {
        {"ddmmyy", &CNMEA::ParseDate, "230394,", TRUE, BaseCompletedYear(94), 3, 23},
        {"mmddyy", &CNMEA::ParseDateUs, "051924", TRUE, BaseCompletedYear(24), 5, 19},
        {"dd,mm,yyyy", &CNMEA::ParseDateLong, "11,03,2004", TRUE, 2004, 3, 11},
        {"ddmmyy too short", &CNMEA::ParseDate, "23039", FALSE, 0, 0, 0},
        {"long too short", &CNMEA::ParseDateLong, "11,03,200", FALSE, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SYSTEMTIME t{};
        // The preset date differs from every expected one: a good text replaces it, a refused one
        // sets year, month and day to 0.
        t.wYear = 1999;
        t.wMonth = 9;
        t.wDay = 9;
        t.wDayOfWeek = 4;
        t.wHour = 5;
        EXPECT_EQ(c.parse(c.text, &t), c.result) << c.legend;
        EXPECT_EQ(t.wYear, c.year) << c.legend;
        EXPECT_EQ(t.wMonth, c.month) << c.legend;
        EXPECT_EQ(t.wDay, c.day) << c.legend;
        // The weekday is not worked out from the new date, so it may no longer match it after a
        // successful parse.
        EXPECT_EQ(t.wDayOfWeek, 4) << c.legend;
        EXPECT_EQ(t.wHour, 5) << c.legend;
    }
    EXPECT_FALSE(CNMEA::ParseDate("230394", nullptr));
}

TEST(NmeaBase, Checksum)
{
    CNMEA s;
    // The checksum is the XOR of the characters: 0x61 ^ 0x62 ^ 0x63 = 0x60, written as two hex
    // digits with a leading zero where needed.
    EXPECT_EQ(s.GetChecksum("abc"), "60");
    EXPECT_EQ(s.GetChecksum(""), "00");
    EXPECT_EQ(CNMEA::ChecksumValue("abc"), 0x60);
    EXPECT_EQ(CNMEA::ChecksumValue(""), 0);
    const struct {
        const char* legend;
        const char* sentence;
        // The sum covers the text between the dollar and the asterisk. A sentence with no asterisk
        // passes, but once there is one, two matching digits must follow it, with blanks allowed
        // in front of them.
        BOOL result;
    } cases[] = {
        {"good", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n", TRUE},
        {"wrong", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48\r\n", FALSE},
        {"no asterisk", "$GPGGA,123519,4807.038,N", TRUE},
        // A checksum cut short is no checksum to accept a sentence by.
        {"one character behind the asterisk", "$GPHDT,1,T*4", FALSE},
        {"nothing behind the asterisk", "$GPHDT,1,T*", FALSE},
        {"blanks before the digits", "$abc* 60\r\n", TRUE},
        {"lower-case digits", "$GPHDM,1,M*2a\r\n", TRUE},
        {"lower-case digits of another sum", "$GPHDM,1,M*2b\r\n", FALSE},
        {"upper-case of the same", "$GPHDM,1,M*2A\r\n", TRUE},
        {"asterisk before the dollar", "x*60$abc\r\n", FALSE},
        {"no dollar: from the first character", "abc*60\r\n", TRUE},
        {"no dollar, wrong", "$abc*60 \r\n", TRUE},
        {"blanks only behind the asterisk", "$abc*   ", FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.CheckChecksum(c.sentence), c.result) << c.legend;
}

TEST(NmeaBase, FindSentence)
{
    CGGA gga(1);
    CGLL gll(4);
    CHDT hdt(8);
    CArray<CNMEA*, CNMEA*> list;
    // The list order differs from the order in the texts below, so the results show which rule
    // decides. In the first text GGA comes before GLL and wins, although it was added last.
    list.Add(&gll);
    list.Add(&hdt);
    list.Add(&gga);

    CString text = "noise,;$GPGGA,123519*00\r\n$GPGLL,1";
    EXPECT_EQ(CNMEA::FindSentence(list, text), &gga);
    // FindSentence edits the caller's string: the text in front of the match is removed, while the
    // match and all that follows stay.
    EXPECT_EQ(text, "$GPGGA,123519*00\r\n$GPGLL,1") << "the noise is cut";

    text = "$GPGLL,1\r\n$GPGGA,2";
    EXPECT_EQ(CNMEA::FindSentence(list, text), &gll) << "the header at the start";
    EXPECT_EQ(text, "$GPGLL,1\r\n$GPGGA,2");

    text = "HDT,1,T";
    EXPECT_EQ(CNMEA::FindSentence(list, text), &hdt) << "the type at the start";

    text = "xx GGA,1"; // no dollar in front of the type
    EXPECT_EQ(CNMEA::FindSentence(list, text), &gga);
    EXPECT_EQ(text, "GGA,1");

    text = "$IIHDT,1,T\r\n$GPGGA,1";
    EXPECT_EQ(CNMEA::FindSentence(list, text), &hdt) << "the type that comes first";
    // The type matched under another talker, yet the text is kept from its dollar and not from
    // HDT.
    EXPECT_EQ(text, "$IIHDT,1,T\r\n$GPGGA,1");

    text = "$GPXTE,A,A,0.67,L,N*6F\r\n";
    EXPECT_EQ(CNMEA::FindSentence(list, text), nullptr);
    // When no listed sentence is found the whole text is dropped, so a caller that still needs it
    // must keep a copy.
    EXPECT_EQ(text, "");
    text = "";
    EXPECT_EQ(CNMEA::FindSentence(list, text), nullptr);
    EXPECT_EQ(text, "");
}

// A code outside the table: no header, so the parse walks fields from the
// start of the text and the format begins with the first field's comma.
TEST(NmeaBase, CodeOutsideTheTable)
{
    CHDT hdt(3);
    // The code 3 passed to the constructor is not kept: the talker reads 0, as in a default CNMEA.
    EXPECT_EQ(hdt.GetTalker(), 0);
    EXPECT_EQ(hdt.GetHeader(), "");
    NmeaRecords r;
    r.data.nCode = 1;
    r.value.dValue = 12.5;
    EXPECT_EQ(hdt.Format(&r.data), WithChecksum(",12.5,T"));
    // Cleared so that the 98.5 below can only come from the parse.
    r.value.dValue = 0.0;
    // The first field is the one after the first delimiter.
    EXPECT_TRUE(hdt.Parse("x,98.5,T\r\n", &r.data));
    EXPECT_EQ(r.value.dValue, 98.5);
}

} // namespace
