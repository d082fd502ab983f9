// The position and time sentences: one parse table per kind (valid, wrong
// checksum, missing fields, empty fields, over-long, followed by another
// sentence), the classic examples byte for byte, and every cut of a fixture.
#include "nmea/tests/nmea_fixture.h"

#include "platform/imports/PpsTime.h"
#include "platform/imports/UnitLibrary.h"
#include "platform/win32/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

// Doubles near 50 lie about 7e-15 apart, so this leaves room for the rounding of a division by 60.
// Minutes read as a float could be off by some 3e-8 degree and would fail.
constexpr double kDegreeTol = 1e-12; // far below the 1e-9 degree of a printed minute digit

// RMC and AAS90 carry two digits of the year, and the century depends on the current one. The
// expected year is therefore worked out from the clock when the check runs, not written as a
// constant.
int PosCompletedYear(int twoDigits)
{
    SYSTEMTIME now{};
    GetSystemTime(&now);
    return CompleteTwoDigitYear(twoDigits, now.wYear);
}

// Compares the clock fields alone; tests of sentences with a date check day, month and year
// themselves.
void ExpectTime(const SYSTEMTIME& t, WORD hour, WORD minute, WORD second, WORD ms)
{
    EXPECT_EQ(t.wHour, hour);
    EXPECT_EQ(t.wMinute, minute);
    EXPECT_EQ(t.wSecond, second);
    EXPECT_EQ(t.wMilliseconds, ms);
}

// Survey unit for a test's scope: the speed fields convert through it.
struct SurveyUnit {
    // SetUnit changes state outside this object, so each conversion until the end of the scope
    // uses the new unit, in the parser and in the expected values alike.
    explicit SurveyUnit(int code) { SetUnit(code); }
    // Goes back to metres, not to the unit found before, also when a test leaves its scope early.
    // Two nested objects would therefore leave metres in force after the inner one ends.
    ~SurveyUnit() { SetUnit(UNIT_METERS); }
};

// The text includes its CR LF, so it can stand before or behind another sentence in the same
// input. Its last two fields, age and station, are empty.
const std::string kGgaExample = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";

// --- GGA ----------------------------------------------------------------------------

TEST(NmeaGga, ParseTable)
{
    CGGA gga(1);
    // Shared by the valid row and the one with the wrong checksum: the checksum is judged after
    // the fields are stored, so a refused sentence leaves the same values. The degrees come from
    // 48 + 7.038 / 60 = 48.1173 and 11 + 31 / 60 = 11.51666.
    const auto example = [](const NmeaRecords& r) {
        ExpectTime(r.time, 12, 35, 19, 0);
        EXPECT_NEAR(r.position.dLatitude, 48.1173, kDegreeTol);
        EXPECT_NEAR(r.position.dLongitude, 11.516666666666667, kDegreeTol);
        // The quality digit is stored with its sign changed: 1 gives -1 here, 2 gives -2 in a
        // later row. The status letters of GLL and RMC give positive codes instead.
        EXPECT_EQ(r.position.nQuality, -1);
        EXPECT_EQ(r.data.nCode, 8);
        EXPECT_EQ(r.position.fDilution, 0.9f);
        // GGA marks its dilution as kind 2, TSS and GGK mark theirs as kind 1.
        EXPECT_EQ(r.position.nDilutionKind, 2);
        for (DWORD w : r.position.dwDopWords)
            EXPECT_EQ(w, 0xFFFFFFFFu);
        EXPECT_EQ(r.position.nHeightFlag, 0);
        EXPECT_EQ(r.data.dAmount, 46.9);
        // The empty age is kept as -999 and the empty station as -1, in the data record and the
        // position alike, so that neither reads as a real 0.
        EXPECT_EQ(r.data.fValue, -999.0f);
        EXPECT_EQ(r.position.fAge, -999.0f);
        EXPECT_EQ(r.data.nId, -1);
        EXPECT_EQ(r.position.nRefStation, -1);
        EXPECT_EQ(r.position.nSatelliteCount, 8);
        // GGA carries a count but no satellite numbers, so the list is filled with 1 up to the
        // count and 0 behind it: 08 gives 1 to 8 and four zeros.
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(r.position.nSatellites[i], i < 8 ? i + 1 : 0) << i;
        EXPECT_EQ(r.data.nTimeValid, 1);
    };
    // A code of 1 set before the parse asks for the separation to be added to the altitude. The
    // same field returns the satellite count, 8 in the example, so it has to be set again before
    // another parse.
    const auto heightFlag = [](NmeaRecords& r) { r.data.nCode = 1; };
    // A row holds the legend, the text, the expected result, then optionally a check of the
    // records after the parse and a preparation applied before it. Preset values show whether the
    // parser overwrites a field or leaves it.
    RunParseTable(
        gga,
        {
            {"the classic example, separation added", kGgaExample, TRUE,
             [&](const NmeaRecords& r) {
                 example(r);
                 // The height is the sum 545.4 + 46.9 and may differ from 592.3 in its last bits,
                 // hence the tolerance. The next row reads 545.4 directly and compares it exactly.
                 EXPECT_NEAR(r.position.dHeight, 592.3, 1e-12);
             },
             heightFlag},
            {"the example, height kept", kGgaExample, TRUE,
             [](const NmeaRecords& r) { EXPECT_EQ(r.position.dHeight, 545.4); }},
            {"any talker", WithChecksum("$INGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
             TRUE},
            {"wrong checksum, fields filled",
             "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48\r\n", FALSE, example,
             heightFlag},
            {"age and station",
             WithChecksum("$GPGGA,123519,4807.038,S,01131.000,W,2,08,0.9,545.4,M,46.9,M,1.5,0120"), TRUE,
             [](const NmeaRecords& r) {
                 // South and west turn the degrees negative; the digits are those of the example.
                 EXPECT_NEAR(r.position.dLatitude, -48.1173, kDegreeTol);
                 EXPECT_NEAR(r.position.dLongitude, -11.516666666666667, kDegreeTol);
                 EXPECT_EQ(r.position.nQuality, -2);
                 EXPECT_EQ(r.data.fValue, 1.5f);
                 EXPECT_EQ(r.position.fAge, 1.5f);
                 // The station 0120 is read as decimal: the leading zero does not make it octal,
                 // which would give 80.
                 EXPECT_EQ(r.data.nId, 120);
                 EXPECT_EQ(r.position.nRefStation, 120);
             }},
            {"15 satellites: count 15, twelve entries",
             WithChecksum("$GPGGA,123519,4807.038,N,01131.000,E,1,15,0.9,545.4,M,46.9,M,,"), TRUE,
             [](const NmeaRecords& r) {
                 // The count is stored as sent, while the list stops at its twelve entries. Code
                 // that walks the list must use twelve as its bound, not the count.
                 EXPECT_EQ(r.data.nCode, 15);
                 EXPECT_EQ(r.position.nSatelliteCount, 15);
                 for (int i = 0; i < 12; ++i)
                     EXPECT_EQ(r.position.nSatellites[i], i + 1);
             }},
            // A count beyond the int range is none a receiver means: refused,
            // and nothing of it (no 2147483647) is kept.
            {"satellites of 11 digits",
             WithChecksum("$GPGGA,123519,4807.038,N,01131.000,E,1,12345678901,0.9,545.4,M,46.9,M,,"), FALSE,
             [](const NmeaRecords& r) {
                 // The preset 3 survives because the refused count is not stored. The quality
                 // stands before the count in the sentence, so it has already been read and keeps
                 // its -1.
                 EXPECT_EQ(r.data.nCode, 3);
                 EXPECT_EQ(r.position.nSatelliteCount, 0);
                 EXPECT_EQ(r.position.nQuality, -1);
             },
             [](NmeaRecords& r) { r.data.nCode = 3; }},
            {"empty fields", WithChecksum("$GPGGA,123519,,,,,,,,,,,,,"), TRUE,
             [](const NmeaRecords& r) {
                 // With a time present, empty fields do not refuse the sentence. Position, heights
                 // and counts become 0, while dilution and age become -999 and the station -1.
                 EXPECT_EQ(r.position.dLatitude, 0.0);
                 EXPECT_EQ(r.position.nQuality, 0);
                 EXPECT_EQ(r.data.nCode, 0);
                 EXPECT_EQ(r.position.fDilution, -999.0f);
                 EXPECT_EQ(r.position.dHeight, 0.0);
                 EXPECT_EQ(r.data.dAmount, 0.0);
                 EXPECT_EQ(r.data.fValue, -999.0f);
                 EXPECT_EQ(r.data.nId, -1);
                 for (int n : r.position.nSatellites)
                     EXPECT_EQ(n, 0);
             }},
            {"empty time", WithChecksum("$GPGGA,,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), FALSE},
            {"time without seconds",
             WithChecksum("$GPGGA,1235,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), FALSE,
             [](const NmeaRecords& r) { ExpectTime(r.time, 0, 0, 0, 0); }},
            {"missing fields", WithChecksum("$GPGGA,123519,4807.038,N,01131.000,E,1,08"), FALSE,
             [](const NmeaRecords& r) {
                 // Fields before the end of the line are stored although the sentence is refused.
                 // The time is not marked valid, whereas a complete sentence with a wrong checksum
                 // does mark it, so callers have to look at the result.
                 EXPECT_NEAR(r.position.dLatitude, 48.1173, kDegreeTol);
                 EXPECT_EQ(r.data.nCode, 8);
                 EXPECT_EQ(r.data.nTimeValid, 0);
             }},
            {"over-long: fields behind the station",
             WithChecksum("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,0000,x,y,z"), TRUE,
             [](const NmeaRecords& r) { EXPECT_EQ(r.data.nId, 0); }},
            {"over-long: a 300-digit altitude",
             WithChecksum("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9," + std::string(294, '0') +
                          "545.4,M,46.9,M,,"),
             TRUE, [](const NmeaRecords& r) { EXPECT_EQ(r.position.dHeight, 545.4); }},
            {"no sentence type", "$GPGLL,4807.038,N,01131.000,E*2D\r\n", FALSE},
            // Short of its last field, then another GGA in the same text: the
            // parse must not take the next sentence's fields.
            {"a short GGA followed by another",
             WithChecksum("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M") + kGgaExample, FALSE,
             [](const NmeaRecords& r) {
                 // Both stay 0 although the short sentence itself has 08 satellites: its line ends
                 // before the last field, and the 08 of the sentence behind it must not be taken
                 // either.
                 EXPECT_EQ(r.data.nTimeValid, 0);
                 EXPECT_EQ(r.position.nSatelliteCount, 0);
             }},
            {"a lone LF ends the line too",
             "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M\n" + kGgaExample, FALSE},
            {"a full GGA followed by another",
             kGgaExample + "$GPGGA,000000,0000.000,N,00000.000,E,0,00,,,M,,M,,*66\r\n", TRUE,
             [](const NmeaRecords& r) { EXPECT_EQ(r.data.nCode, 8); }},
        });
    // GGA fills the time and the position, hence both flags. VTG passes 0, since its values go to
    // the data record alone.
    ExpectParseNeeds(gga, kGgaExample, kNeedTime | kNeedPosition);
}

// The starting record for each format row, which then changes one thing. Its height is the one
// above the ellipsoid: the formatter takes the separation off again, 592.3 - 46.9 = 545.4.
void ClassicGgaRecord(NmeaRecords& r)
{
    r.SetTime(2024, 3, 7, 12, 35, 19, 0);
    r.SetPosition(48.1173, 11.516666666666667, 592.3);
    r.SetDops(0.9f, 1.7f);
    // For formatting, nId holds the quality digit, while parsing a GGA puts the station number
    // there. A parsed record can therefore not be formatted again as it is.
    r.data.nId = 1;
    r.data.nCode = 8;
    r.data.dAmount = 46.9;
    // The -999 leaves the age field empty; the row that sets 1.5 prints 1.50.
    r.data.fValue = -999.0f;
}

TEST(NmeaGga, FormatTable)
{
    CGGA gga(1);
    // Out-of-range input still gives a sentence: 15 satellites print as 12, -3 as 00, a dilution
    // of 1234 as 999.0, and NaN leaves the field empty. The dilution of 0.9 is expected as 1.0,
    // and the 1.7 beside it is not printed.
    const struct {
        const char* legend;
        std::function<void(NmeaRecords&)> change;
        std::string text;
    } cases[] = {
        {"the classic example formatted", [](NmeaRecords&) {},
         "$GPGGA,123519.00,4807.038000,N,01131.000000,E,1,08,1.0,00545.400,M,00046.900,M,,*51\r\n"},
        {"15 satellites print 12", [](NmeaRecords& r) { r.data.nCode = 15; },
         WithChecksum("$GPGGA,123519.00,4807.038000,N,01131.000000,E,1,12,1.0,00545.400,M,00046.900,M,,")},
        {"no satellites print 00", [](NmeaRecords& r) { r.data.nCode = -3; },
         WithChecksum("$GPGGA,123519.00,4807.038000,N,01131.000000,E,1,00,1.0,00545.400,M,00046.900,M,,")},
        {"an age prints two decimals", [](NmeaRecords& r) { r.data.fValue = 1.5f; },
         WithChecksum(
             "$GPGGA,123519.00,4807.038000,N,01131.000000,E,1,08,1.0,00545.400,M,00046.900,M,1.50,")},
        {"dilution above the limit", [](NmeaRecords& r) { r.SetDops(1234.0f, 0.0f); },
         WithChecksum("$GPGGA,123519.00,4807.038000,N,01131.000000,E,1,08,999.0,00545.400,M,00046.900,M,,")},
        {"dilution NaN: none", [](NmeaRecords& r) { r.SetDops(std::numeric_limits<float>::quiet_NaN(), 0.0f); },
         WithChecksum("$GPGGA,123519.00,4807.038000,N,01131.000000,E,1,08,,00545.400,M,00046.900,M,,")},
        {"talker IN", [](NmeaRecords&) {}, ""},
    };
    for (const auto& c : cases) {
        // A fresh record for each row keeps one row's change from reaching the next.
        NmeaRecords r;
        ClassicGgaRecord(r);
        c.change(r);
        if (c.text.empty()) {
            // The constructor's code picks the header: 2048 gives $INGGA where 1 gives $GPGGA. The
            // body does not depend on this check, so just the first seven characters are compared.
            CGGA ins(2048);
            EXPECT_EQ(ins.Format(&r.data).Left(7), "$INGGA,") << c.legend;
            continue;
        }
        EXPECT_EQ(gga.Format(&r.data), CString(c.text)) << c.legend;
    }
    ExpectFormatNeeds(gga, ClassicGgaRecord, kNeedTime | kNeedResult);
}

// --- GLL ----------------------------------------------------------------------------

TEST(NmeaGll, ParseTable)
{
    // The code 4 does not limit what is parsed. The layout found is returned in nCode: 4 for time
    // and status, 8 for a position alone, 2 for height and M. The same numbers choose the layout
    // when formatting.
    CGLL gll(4);
    // Builds a check from the layout, the fix and the validity of the time. A fix of 7 comes from
    // status A or a bare position, 1 from the height layout, and 0 means none.
    const auto codes = [](INT code, INT quality, INT timeValid) {
        return [=](const NmeaRecords& r) {
            EXPECT_EQ(r.data.nCode, code);
            EXPECT_EQ(r.position.nQuality, quality);
            EXPECT_EQ(r.data.nTimeValid, timeValid);
        };
    };
    // Refused rows show how far the parser came. An unknown status letter leaves the layout at 8,
    // as for a position alone; a status A without a time gets as far as layout 4 and fix 7 but no
    // valid time; a wrong checksum leaves everything filled.
    RunParseTable(
        gll,
        {
            {"status A after the time", WithChecksum("$GPGLL,4807.038,N,01131.000,E,123519,A"), TRUE,
             [&](const NmeaRecords& r) {
                 codes(4, 7, 1)(r);
                 ExpectTime(r.time, 12, 35, 19, 0);
                 EXPECT_NEAR(r.position.dLatitude, 48.1173, kDegreeTol);
                 EXPECT_NEAR(r.position.dLongitude, 11.516666666666667, kDegreeTol);
             }},
            {"status V", WithChecksum("$GPGLL,4807.038,N,01131.000,E,123519,V"), TRUE, codes(4, 0, 1)},
            // A time whose status is left out has an empty one: no fix.
            {"no status", WithChecksum("$GPGLL,4807.038,N,01131.000,E,123519"), TRUE, codes(4, 0, 1)},
            {"position only", WithChecksum("$GPGLL,4807.038,N,01131.000,E"), TRUE, codes(8, 7, 0)},
            {"height and M", WithChecksum("GLL,4807.038,N,01131.000,E,00012.346,M"), TRUE,
             [&](const NmeaRecords& r) {
                 codes(2, 1, 0)(r);
                 // The height is read straight from its field with nothing added, so exact
                 // equality holds.
                 EXPECT_EQ(r.position.dHeight, 12.346);
                 // The flag was preset to 5, so the 0 shows that this layout writes it.
                 EXPECT_EQ(r.position.nHeightFlag, 0);
             },
             [](NmeaRecords& r) { r.position.nHeightFlag = 5; }},
            // nmea-simple 3.3.0, tests/GLL.ts: a mode field behind the status.
            {"NMEA 2.3 mode D", "$GPGLL,6005.068,N,02332.341,E,095601,A,D*42", TRUE,
             [&](const NmeaRecords& r) {
                 // This text has no line end and is still taken, because its checksum field is
                 // whole. The mode D behind the status leaves the fix at 7.
                 codes(4, 7, 1)(r);
                 EXPECT_NEAR(r.position.dLatitude, 60.084466666666664, kDegreeTol);
                 EXPECT_NEAR(r.position.dLongitude, 23.539016666666665, kDegreeTol);
                 ExpectTime(r.time, 9, 56, 1, 0);
             }},
            // A fix needs status A and a mode other than N (not valid): a mode
            // "A" behind status V is none, and letters among the checksum
            // digits are no status.
            {"status V with mode A", WithChecksum("$GPGLL,4807.038,N,01131.000,E,123519,V,A"), TRUE,
             codes(4, 0, 1)},
            {"status A with mode M", WithChecksum("$GPGLL,4807.038,N,01131.000,E,123519,A,M"), TRUE,
             codes(4, 7, 1)},
            {"status A with mode N", WithChecksum("$GPGLL,4807.038,N,01131.000,E,123519,A,N"), TRUE,
             codes(4, 0, 1)},
            {"status A with an empty mode", WithChecksum("$GPGLL,4807.038,N,01131.000,E,123519,A,"), TRUE,
             codes(4, 7, 1)},
            {"a mode letter NMEA 0183 does not have", WithChecksum("$GPGLL,4807.038,N,01131.000,E,123519,A,X"),
             FALSE},
            {"a mode of two letters", WithChecksum("$GPGLL,4807.038,N,01131.000,E,123519,A,AD"), FALSE},
            {"a NUL byte as the mode", WithChecksum(std::string("$GPGLL,4807.038,N,01131.000,E,123519,A,") + '\0'),
             FALSE},
            {"status V, checksum digit A", "$GPGLL,4807.038,N,01131.000,E,123511,V*3A\r\n", TRUE,
             codes(4, 0, 1)},
            {"no status, checksum digit A", "$GPGLL,4807.038,N,01131.000,E,123528*4A\r\n", TRUE,
             codes(4, 0, 1)},
            {"position only, checksum digit A", "$GPGLL,4807.038,N,01131.003,E*6A\r\n", TRUE, codes(8, 7, 0)},
            // An "M" inside the time field is no height unit: a time out of form.
            {"no status, time with M", WithChecksum("$GPGLL,4807.038,N,01131.000,E,12351M"), FALSE,
             codes(4, 0, 0)},
            {"an empty status", WithChecksum("$GPGLL,4807.038,N,01131.000,E,123519,"), TRUE, codes(4, 0, 1)},
            // A status is exactly "A" or "V": another letter refuses the sentence.
            {"another status letter", WithChecksum("$GPGLL,4807.038,N,01131.000,E,123519,X"), FALSE,
             codes(8, 7, 0)},
            {"status without a time", WithChecksum("$GPGLL,4807.038,N,01131.000,E,,A"), FALSE,
             codes(4, 7, 0)},
            {"a time too short", WithChecksum("$GPGLL,4807.038,N,01131.000,E,1235,A"), FALSE, codes(4, 7, 0)},
            {"wrong checksum", "$GPGLL,4807.038,N,01131.000,E,123519,A*00\r\n", FALSE, codes(4, 7, 1)},
            {"missing fields", WithChecksum("$GPGLL,4807.038"), FALSE},
            // Without a status only the position says whether there is a fix:
            // empty fields are none.
            {"empty fields", WithChecksum("$GPGLL,,,,,,"), TRUE, codes(4, 0, 0)},
            {"empty position only", WithChecksum("$GPGLL,,,,"), TRUE, codes(8, 0, 0)},
            {"empty position and height", WithChecksum("GLL,,,,,00012.346,M"), TRUE, codes(2, 0, 0)},
            {"empty position, status V", WithChecksum("$GPGLL,,,,,225444,V"), TRUE, codes(4, 0, 1)},
            {"over-long", WithChecksum("$GPGLL,4807.038,N,01131.000,E,123519,A,D,x,y,z"), TRUE,
             codes(4, 7, 1)},
            {"followed by a GGA", WithChecksum("$GPGLL,4807.038,N,01131.000,E") + kGgaExample, TRUE,
             codes(8, 7, 0)},
        });
    // The fixture has a time field, which is why the time record is needed here as well as the
    // position.
    ExpectParseNeeds(gll, WithChecksum("$GPGLL,4807.038,N,01131.000,E,123519,A"), kNeedTime | kNeedPosition);
}

// The height 12.3456 appears in layout 2 alone, rounded to 12.346. The negative longitude prints
// as 01131.000000 with W.
void GllRecord(NmeaRecords& r)
{
    r.SetTime(2024, 3, 7, 12, 35, 19, 0);
    r.SetPosition(48.1173, -11.516666666666667, 12.3456);
    r.result.nStatus = 1;
}

TEST(NmeaGll, FormatByTalker)
{
    // Status 1 prints A and 2 prints V. The row with bit 28 set beside 5 still prints A, so a high
    // bit in the status word must not turn the fix void.
    const struct {
        INT code;
        DWORD status;
        const char* text;
    } cases[] = {
        {2, 1, "GLL,4807.038000,N,01131.000000,W,00012.346,M"},
        {4, 1, "$GPGLL,4807.038000,N,01131.000000,W,123519.00,A"},
        {4, 2, "$GPGLL,4807.038000,N,01131.000000,W,123519.00,V"},
        {4, 1u << 28 | 5, "$GPGLL,4807.038000,N,01131.000000,W,123519.00,A"},
        {8, 1, "$GPGLL,4807.038000,N,01131.000000,W"},
        {512, 1, "$NGGLL,4807.038000,N,01131.000000,W"},
    };
    for (const auto& c : cases) {
        // The code is fixed at construction, so each row needs its own object. It decides both
        // ends of the sentence: 2 has no $GP and adds the height, 4 adds time and status, 8 and
        // 512 stop after the position.
        CGLL gll(c.code);
        NmeaRecords r;
        GllRecord(r);
        r.result.nStatus = c.status;
        EXPECT_EQ(gll.Format(&r.data), CString(WithChecksum(c.text))) << c.code;
    }
    // Code 4 is the layout here that prints a time, so it is the one that needs the time record.
    CGLL gll(4);
    ExpectFormatNeeds(gll, GllRecord, kNeedTime | kNeedResult);
}

// --- VTG ----------------------------------------------------------------------------

TEST(NmeaVtg, ParseTable)
{
    CVTG vtg(16);
    // The sentence gives knots and km/h while the record holds the speed in the survey unit, so
    // the table runs in metres and in feet to show a conversion that ignores the unit.
    for (int unit : {UNIT_METERS, UNIT_FEET}) {
        SurveyUnit survey(unit);
        SCOPED_TRACE(unit);
        // The code tells which course was read: 11 the true one, 10 the magnetic one when the true
        // field is empty, 0 none. With 0 the value is -999.
        const auto course = [](INT code, float value) {
            return [=](const NmeaRecords& r) {
                EXPECT_EQ(r.data.nCode, code);
                EXPECT_EQ(r.data.fValue, value);
            };
        };
        // A line that ends early and a wrong checksum are both refused, yet the course read before
        // stays in the record with code 11.
        RunParseTable(
            vtg,
            {
                // nmea-simple 3.3.0, tests/VTG.ts.
                {"true course and knots", "$IIVTG,210.43,T,210.43,M,5.65,N,,,A*67", TRUE,
                 [&](const NmeaRecords& r) {
                     course(11, 210.43f)(r);
                     // The speed from knots passes through a float before it is stored in the
                     // double, so the expected value is narrowed in the same way. RMC keeps the
                     // full double and is compared without this cast.
                     EXPECT_EQ(r.data.dAmount, static_cast<float>(KnotsToUnits(5.65)));
                 }},
                {"both speeds: knots win", "$XXVTG,210.43,T,209.43,M,2.91,N,5.38,K,A*38", TRUE,
                 [&](const NmeaRecords& r) {
                     course(11, 210.43f)(r);
                     // The two fields describe nearly the same speed, 2.91 knots being 5.389 km/h
                     // against the 5.38 sent, so the exact comparison is what tells which one was
                     // used.
                     EXPECT_EQ(r.data.dAmount, static_cast<float>(KnotsToUnits(2.91)));
                 }},
                {"magnetic course only", WithChecksum("$GPVTG,,T,034.4,M,,N,,K"), TRUE, course(10, 34.4f)},
                {"magnetic course, km/h only", WithChecksum("$GPVTG,,T,034.4,M,,N,010.2,K,A"), TRUE,
                 [&](const NmeaRecords& r) {
                     course(10, 34.4f)(r);
                     // With the knots empty the km/h field is used: 10.2 / 3.6 = 2.8333 metres a
                     // second, then converted to the unit. EXPECT_DOUBLE_EQ allows a few
                     // last-place steps, as the order of the two operations may differ.
                     EXPECT_DOUBLE_EQ(r.data.dAmount, MetersToUnits(10.2 / 3.6));
                 }},
                {"all empty", WithChecksum("$GPVTG,,T,,M,,N,,K"), TRUE,
                 [&](const NmeaRecords& r) {
                     course(0, -999.0f)(r);
                     // An empty speed is -999 and not 0, which would mean standing still. The
                     // sentence itself is accepted.
                     EXPECT_EQ(r.data.dAmount, -999.0);
                 }},
                {"wrong checksum", "$IIVTG,210.43,T,210.43,M,5.65,N,,,A*68", FALSE, course(11, 210.43f)},
                {"missing fields", WithChecksum("$GPVTG,054.7,T,034.4,M,005.5"), FALSE, course(11, 54.7f)},
                {"over-long", WithChecksum("$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K,A,x,y"), TRUE,
                 course(11, 54.7f)},
                // The mode indicators "N" (not valid) and "E" (estimated,
                // dead reckoning) leave no course and no speed, as gpsd
                // reads them; any other mode of NMEA 0183 keeps them.
                {"mode N", WithChecksum("$GPVTG,084.4,T,077.8,M,022.4,N,041.5,K,N"), TRUE,
                 [&](const NmeaRecords& r) {
                     // The sentence is accepted but carries no motion. The speed was preset to
                     // 7.0, so -999 proves it is overwritten and no earlier speed survives.
                     course(0, -999.0f)(r);
                     EXPECT_EQ(r.data.dAmount, -999.0);
                 },
                 [](NmeaRecords& r) { r.data.dAmount = 7.0; }},
                {"mode N, magnetic course only", WithChecksum("$GPVTG,,T,077.8,M,,N,041.5,K,N"), TRUE,
                 [&](const NmeaRecords& r) {
                     // The mode has to clear the fallbacks too: here the values would come from
                     // the magnetic course and the km/h field.
                     course(0, -999.0f)(r);
                     EXPECT_EQ(r.data.dAmount, -999.0);
                 }},
                {"mode E", WithChecksum("$GPVTG,084.4,T,077.8,M,022.4,N,041.5,K,E"), TRUE,
                 [&](const NmeaRecords& r) {
                     course(0, -999.0f)(r);
                     EXPECT_EQ(r.data.dAmount, -999.0);
                 },
                 [](NmeaRecords& r) { r.data.dAmount = 7.0; }},
                {"mode E, magnetic course and km/h only", WithChecksum("$GPVTG,,T,077.8,M,,N,041.5,K,E"), TRUE,
                 [&](const NmeaRecords& r) {
                     course(0, -999.0f)(r);
                     EXPECT_EQ(r.data.dAmount, -999.0);
                 }},
                {"mode D", WithChecksum("$GPVTG,084.4,T,077.8,M,022.4,N,041.5,K,D"), TRUE,
                 [&](const NmeaRecords& r) {
                     course(11, 84.4f)(r);
                     // Mode D changes nothing in the choice of speed: the knots, 22.4, still win
                     // over the 41.5 km/h behind them.
                     EXPECT_EQ(r.data.dAmount, static_cast<float>(KnotsToUnits(22.4)));
                 }},
                {"an empty mode", WithChecksum("$GPVTG,084.4,T,077.8,M,022.4,N,041.5,K,"), TRUE, course(11, 84.4f)},
                {"a mode letter NMEA 0183 does not have", WithChecksum("$GPVTG,084.4,T,077.8,M,022.4,N,041.5,K,X"),
                 FALSE},
                {"a mode in lower case", WithChecksum("$GPVTG,084.4,T,077.8,M,022.4,N,041.5,K,n"), FALSE},
                {"followed by a GGA", WithChecksum("$GPVTG,054.7,T,034.4,M,005.5,N") + kGgaExample, FALSE},
            });
    }
    ExpectParseNeeds(vtg, "$IIVTG,210.43,T,210.43,M,5.65,N,,,A*67", 0);
}

// The speed is converted when this runs, so the survey unit has to be set first. The third
// argument is added to the course: 54.7 - 0.5 prints 54.2.
void VtgRecord(NmeaRecords& r)
{
    r.SetMotion(static_cast<float>(KnotsToUnits(5.5)), 54.7f, -0.5f);
    r.data.nCode = 11;
}

TEST(NmeaVtg, FormatTable)
{
    CVTG vtg(16);
    for (int unit : {UNIT_METERS, UNIT_FEET}) {
        SurveyUnit survey(unit);
        // The expected texts are the same in both units. 5.5 knots times 1.852 is 10.186 and
        // prints 10.19. A speed of -999.5 counts as none just as -999 does, and 359.5 + 1.0 =
        // 360.5 wraps to 0.5. Code 10 leaves both course fields empty.
        const struct {
            const char* legend;
            std::function<void(NmeaRecords&)> change;
            const char* text;
        } cases[] = {
            {"course with convergence, both speeds", [](NmeaRecords&) {}, "$GPVTG,54.2,T,,M,5.50,N,10.19,K"},
            {"magnetic course code", [](NmeaRecords& r) { r.data.nCode = 10; },
             "$GPVTG,,T,,M,5.50,N,10.19,K"},
            {"no course",
             [](NmeaRecords& r) { r.SetMotion(r.result.GetField<float>(NodeResultField::Speed), -999.0f); },
             "$GPVTG,,T,,M,5.50,N,10.19,K"},
            {"no speed", [](NmeaRecords& r) { r.SetMotion(-999.5f, 54.7f, -0.5f); },
             "$GPVTG,54.2,T,,M,,N,,K"},
            {"course wraps", [](NmeaRecords& r) { r.SetMotion(0.0f, 359.5f, 1.0f); },
             "$GPVTG,0.5,T,,M,0.00,N,0.00,K"},
        };
        for (const auto& c : cases) {
            // Built inside the unit loop, while the unit is in force; a record made before it
            // would hold the speed in another unit.
            NmeaRecords r;
            VtgRecord(r);
            c.change(r);
            EXPECT_EQ(vtg.Format(&r.data), CString(WithChecksum(c.text))) << c.legend << " in unit " << unit;
        }
    }
    NmeaRecords r;
    VtgRecord(r);
    // Code 0 is also what parsing leaves for a VTG without a course, or one with mode N or E.
    r.data.nCode = 0;
    EXPECT_EQ(vtg.Format(&r.data), "") << "code 0 formats nothing";
    ExpectFormatNeeds(vtg, VtgRecord, kNeedResult);
}

// --- ZDA ----------------------------------------------------------------------------

TEST(NmeaZda, ParseTable)
{
    CZDA zda(32);
    // The zone is kept as hours in one float: 05,45 gives 5 + 45 / 60 = 5.75. The sign has to come
    // from the text and not from the number, since -00,30 is -0.5 while the integer of -00 has no
    // sign. Minutes with a sign of their own do not count it twice.
    const auto zone = [](float hours) {
        return [=](const NmeaRecords& r) { EXPECT_FLOAT_EQ(r.data.fValue, hours); };
    };
    RunParseTable(
        zda,
        {
            // nmea-simple 3.3.0, tests/ZDA.ts.
            {"hundredths and a negative zone", "$GPZDA,160012.71,11,03,2004,-1,00*7D", TRUE,
             [](const NmeaRecords& r) {
                 // The fraction .71 of the seconds is stored as 710 milliseconds.
                 ExpectTime(r.time, 16, 0, 12, 710);
                 EXPECT_EQ(r.time.wDay, 11);
                 EXPECT_EQ(r.time.wMonth, 3);
                 EXPECT_EQ(r.time.wYear, 2004);
                 EXPECT_EQ(r.data.fValue, -1.0f);
                 EXPECT_EQ(r.data.nTimeValid, 1);
             }},
            {"minutes with their own sign", WithChecksum("$GPZDA,160012,11,03,2004,-05,-30"), TRUE,
             zone(-5.5f)},
            {"minutes take the sign of the hours", WithChecksum("$GPZDA,160012,11,03,2004,-05,30"), TRUE,
             zone(-5.5f)},
            {"minus zero hours", WithChecksum("$GPZDA,160012,11,03,2004,-00,30"), TRUE, zone(-0.5f)},
            {"positive zone", WithChecksum("$GPZDA,160012,11,03,2004,05,45"), TRUE, zone(5.75f)},
            {"no zone", WithChecksum("$GPZDA,160012,11,03,2004,,"), TRUE, zone(-999.0f)},
            {"no zone, minutes ignored", WithChecksum("$GPZDA,160012,11,03,2004,,30"), TRUE, zone(-999.0f)},
            {"a date too short to read stays 0", WithChecksum("$GPZDA,160012,1,3"), FALSE,
             [](const NmeaRecords& r) { EXPECT_EQ(r.time.wYear, 0); },
             [](NmeaRecords& r) { r.time.wYear = 1999; }},
            {"empty date fields", WithChecksum("$GPZDA,160012,,,,01,00"), TRUE,
             [](const NmeaRecords& r) {
                 // Empty date fields give 0 and do not shift the rest: the zone behind them is
                 // still read as 1 hour. A line that ends inside the date is refused instead.
                 EXPECT_EQ(r.time.wDay, 0);
                 EXPECT_FLOAT_EQ(r.data.fValue, 1.0f);
             }},
            {"wrong checksum", "$GPZDA,160012.71,11,03,2004,-1,00*7E", FALSE, zone(-1.0f)},
            {"missing fields", WithChecksum("$GPZDA,160012.71,11,03"), FALSE},
            {"all empty", "$GPZDA,,,,,,*48\r\n", FALSE},
            {"over-long", WithChecksum("$GPZDA,160012.71,11,03,2004,-1,00,x,y"), TRUE, zone(-1.0f)},
            {"followed by a GGA", WithChecksum("$GPZDA,160012.71,11,03") + kGgaExample, FALSE},
        });
    // ZDA has no position, so the time record is the only one its parser needs beside the data.
    ExpectParseNeeds(zda, "$GPZDA,160012.71,11,03,2004,-1,00*7D", kNeedTime);
}

TEST(NmeaZda, FormatZones)
{
    CZDA zda(32);
    // A zone prints as hours and minutes with the sign on the hours, also when the hours are 0:
    // -0.5 gives -00,30 but -0.0 gives 00,00. Zones of 14, -999 and NaN leave both fields empty
    // while the comma stays, so the field count does not change. -13.75 is still printed.
    const struct {
        float zone;
        const char* fields;
    } cases[] = {
        {-5.5f, "-05,30"},
        {5.75f, "05,45"},
        {0.0f, "00,00"},
        {13.0f, "13,00"},
        {-13.0f, "-13,00"},
        {-13.75f, "-13,45"},
        {13.75f, "13,45"},
        {14.0f, ","},
        {-999.0f, ","},
        {std::numeric_limits<float>::quiet_NaN(), ","},
        {-0.5f, "-00,30"},
        {-0.25f, "-00,15"},
        {-0.0f, "00,00"},
        {5.0f + 59.0f / 60.0f, "05,59"}, // to the nearest minute
    };
    for (const auto& c : cases) {
        NmeaRecords r;
        // The 12 seconds and 710 milliseconds print as 12.71; the date goes out as day, month and
        // a year of four digits.
        r.SetTime(2004, 3, 11, 16, 0, 12, 710);
        r.data.fValue = c.zone;
        EXPECT_EQ(zda.Format(&r.data),
                  CString(WithChecksum(std::string("$GPZDA,160012.71,11,03,2004,") + c.fields)))
            << c.zone;
    }
    // The zone is not set here: the sentence depends on the time record alone.
    ExpectFormatNeeds(
        zda, [](NmeaRecords& r) { r.SetTime(2004, 3, 11, 16, 0, 12, 710); }, kNeedTime);
}

// --- TSS ----------------------------------------------------------------------------

TEST(NmeaTss, ParseTable)
{
    CTSS tss(64);
    // Walks all twelve entries, so numbers left over from an earlier parse show up behind the
    // expected ones as well as wrong numbers among them.
    const auto satellites = [](INT count, std::vector<INT> entries) {
        return [=](const NmeaRecords& r) {
            EXPECT_EQ(r.position.nSatelliteCount, count);
            for (size_t i = 0; i < 12; ++i)
                EXPECT_EQ(r.position.nSatellites[i], i < entries.size() ? entries[i] : 0) << i;
        };
    };
    RunParseTable(
        tss,
        {
            {"manual, quality 2, three satellites", WithChecksum("$GPTSS,M,2,3,05,12,31,1.8"), TRUE,
             [&](const NmeaRecords& r) {
                 satellites(3, {5, 12, 31})(r);
                 // The letter M gives 1 and A gives 0.
                 EXPECT_EQ(r.data.nCode, 1);
                 EXPECT_EQ(r.data.nId, 2);
                 // The quality digit is kept in nId and translated for the position: 2 becomes 7,
                 // 3 becomes 1, and the other digits in this table become 0.
                 EXPECT_EQ(r.position.nQuality, 7);
                 // The dilution stands behind the satellite numbers, so the count decides which
                 // field it is: with 3 satellites it is the seventh behind the header.
                 EXPECT_EQ(r.position.fDilution, 1.8f);
                 EXPECT_EQ(r.position.nDilutionKind, 1);
                 EXPECT_EQ(r.position.dwDopWords[4], 0xFFFFFFFFu);
             }},
            {"quality 3", WithChecksum("$PTNL,TSS,A,3,1,07,2.0"), TRUE,
             [](const NmeaRecords& r) {
                 EXPECT_EQ(r.data.nCode, 0);
                 EXPECT_EQ(r.position.nQuality, 1);
             }},
            {"14 satellites keep 12",
             WithChecksum("$GPTSS,A,2,14,01,02,03,04,05,06,07,08,09,10,11,12,13,14,1.0"), TRUE,
             satellites(14, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})},
            {"no satellites", WithChecksum("$GPTSS,A,1,0,"), TRUE,
             [&](const NmeaRecords& r) {
                 // The first entry was preset to 9, so this shows that a count of 0 clears the
                 // list rather than leaving it.
                 satellites(0, {})(r);
                 EXPECT_EQ(r.position.nQuality, 0);
                 // The count of 0 makes the field right behind it the dilution; it is empty, hence
                 // -999.
                 EXPECT_EQ(r.position.fDilution, -999.0f);
             },
             [](NmeaRecords& r) { r.position.nSatellites[0] = 9; }},
            {"empty fields", WithChecksum("$GPTSS,,,,"), TRUE, satellites(0, {})},
            {"wrong checksum", "$GPTSS,M,2,3,05,12,31,1.8*01", FALSE, satellites(3, {5, 12, 31})},
            {"count beyond the fields", WithChecksum("$GPTSS,M,2,9,05,12,31,1.8"), FALSE},
            {"count beyond, another sentence behind",
             WithChecksum("$GPTSS,M,2,9,05,12,31,1.8") + WithChecksum("$GPTSS,M,2,3,05,12,31,1.8"), FALSE,
             [](const NmeaRecords& r) {
                 EXPECT_EQ(r.position.nSatellites[5], 0) << "nothing from the next line";
             }},
            {"a huge count ends at the line", WithChecksum("$GPTSS,M,2,2147483647,05"), FALSE},
            // Quality and satellite fields have no range of their own: the
            // int bound alone keeps a number that 32 bits would wrap
            // (2^31 to -2^31, 2^32 - 2 to -2) from being read.
            {"quality 2147483647", WithChecksum("$GPTSS,A,2147483647,2,05,12,1.0"), TRUE,
             [&](const NmeaRecords& r) {
                 // The largest int is still accepted and stored; no fix code belongs to it, so the
                 // position gets 0. One more is refused in the next row.
                 EXPECT_EQ(r.data.nId, 2147483647);
                 EXPECT_EQ(r.position.nQuality, 0);
                 satellites(2, {5, 12})(r);
             }},
            {"quality 2147483648", "$GPTSS,A,2147483648,2,05,12,1.0*1C", FALSE,
             [](const NmeaRecords& r) {
                 EXPECT_EQ(r.data.nId, 5) << "the quality is not read";
                 // The quality is refused before the count is reached, so the valid 2 behind it is
                 // not stored.
                 EXPECT_EQ(r.position.nSatelliteCount, 0);
             },
             [](NmeaRecords& r) { r.data.nId = 5; }},
            {"quality 4294967294", "$GPTSS,A,4294967294,2,05,12,1.0*15", FALSE,
             [](const NmeaRecords& r) { EXPECT_EQ(r.data.nId, 5); }, [](NmeaRecords& r) { r.data.nId = 5; }},
            {"satellite 2147483648", WithChecksum("$GPTSS,A,2,2,05,2147483648,1.0"), FALSE,
             [](const NmeaRecords& r) { EXPECT_EQ(r.position.nSatellites[1], 0); }},
            {"over-long", WithChecksum("$GPTSS,M,2,1,05,1.8,x,y"), TRUE, satellites(1, {5})},
        });
    // TSS has no time, so the position is the only extra record it needs.
    ExpectParseNeeds(tss, WithChecksum("$GPTSS,M,2,3,05,12,31,1.8"), kNeedPosition);
}

// Supplies two dilutions, of which TSS prints the second, 1.8. As in GGA, nId is the quality
// digit; nCode 1 prints M and 0 prints A.
void TssRecord(NmeaRecords& r)
{
    r.SetDops(0.9f, 1.8f);
    r.data.nCode = 1;
    r.data.nId = 2;
    // The 0 ends the list, so the 7 behind it is not printed and the count comes out as 3.
    const INT sats[] = {5, 12, 31, 0, 7};
    std::copy(std::begin(sats), std::end(sats), r.list);
}

TEST(NmeaTss, FormatTable)
{
    // Code 128 prints the header $PTNL,TSS. The parse test uses 64 and reads both this header and
    // $GPTSS.
    CTSS tss(128);
    // The count always equals the numbers printed after it, since a reader finds the dilution by
    // it. The quality is held between 2 and 3, so -4 prints 2 and 7 prints 3, and a dilution of
    // 5000 prints 999.0.
    const struct {
        const char* legend;
        std::function<void(NmeaRecords&)> change;
        const char* text;
    } cases[] = {
        {"entries up to the first 0", [](NmeaRecords&) {}, "$PTNL,TSS,M,2,3,05,12,31,1.8"},
        {"at most nine",
         [](NmeaRecords& r) {
             // All twelve entries are filled so that no 0 ends the list early. What stops it is
             // the limit of nine, lower than the twelve the parser keeps.
             for (int i = 0; i < 12; ++i)
                 r.list[i] = i + 1;
         },
         "$PTNL,TSS,M,2,9,01,02,03,04,05,06,07,08,09,1.8"},
        {"a null list prints none", [](NmeaRecords& r) { r.data.pList = nullptr; }, "$PTNL,TSS,M,2,0,1.8"},
        {"quality below 2",
         [](NmeaRecords& r) {
             r.data.nId = -4;
             r.data.nCode = 0;
         },
         "$PTNL,TSS,A,2,3,05,12,31,1.8"},
        {"quality above 3", [](NmeaRecords& r) { r.data.nId = 7; }, "$PTNL,TSS,M,3,3,05,12,31,1.8"},
        {"dilution capped", [](NmeaRecords& r) { r.SetDops(0.0f, 5000.0f); },
         "$PTNL,TSS,M,2,3,05,12,31,999.0"},
    };
    for (const auto& c : cases) {
        NmeaRecords r;
        TssRecord(r);
        c.change(r);
        EXPECT_EQ(tss.Format(&r.data), CString(WithChecksum(c.text))) << c.legend;
    }
    ExpectFormatNeeds(tss, TssRecord, kNeedResult);
}

// --- RMC ----------------------------------------------------------------------------

const std::string kRmcExample = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";

TEST(NmeaRmc, ParseTable)
{
    CRMC rmc(256);
    // The speed field is in knots and the record in the survey unit, so this table too runs once
    // in each unit.
    for (int unit : {UNIT_METERS, UNIT_FEET}) {
        SurveyUnit survey(unit);
        SCOPED_TRACE(unit);
        // The fix, course and speed read; the time always.
        const auto motion = [](INT quality, float course, double amount) {
            // Compares the speed exactly: unlike VTG, RMC does not pass it through a float.
            return [=](const NmeaRecords& r) {
                EXPECT_EQ(r.position.nQuality, quality);
                EXPECT_EQ(r.data.fValue, course);
                EXPECT_EQ(r.data.dAmount, amount);
                EXPECT_EQ(r.data.nTimeValid, 1);
            };
        };
        RunParseTable(
            rmc,
            {
                // nmea-simple 3.3.0, tests/RMC.ts.
                {"the classic example", kRmcExample, TRUE,
                 [](const NmeaRecords& r) {
                     ExpectTime(r.time, 12, 35, 19, 0);
                     EXPECT_EQ(r.time.wDay, 23);
                     EXPECT_EQ(r.time.wMonth, 3);
                     // The date field is day, month, year, so 230394 is 23 March with the year 94
                     // still lacking its century.
                     EXPECT_EQ(r.time.wYear, PosCompletedYear(94));
                     EXPECT_NEAR(r.position.dLatitude, 48.1173, kDegreeTol);
                     EXPECT_NEAR(r.position.dLongitude, 11.516666666666667, kDegreeTol);
                     EXPECT_EQ(r.data.dAmount, KnotsToUnits(22.4));
                     EXPECT_EQ(r.data.fValue, 84.4f);
                     EXPECT_EQ(r.position.nQuality, 7);
                     // The course of an RMC is a true course, so it carries the code VTG uses for
                     // one. The variation of 003.1 W is not applied to it.
                     EXPECT_EQ(r.data.nCode, 11);
                     // RMC has no height. The field was preset to 5.0, so the 0 shows it is
                     // cleared and no height of an earlier sentence stays beside the new position.
                     EXPECT_EQ(r.position.dHeight, 0.0);
                     EXPECT_EQ(r.data.nTimeValid, 1);
                 },
                 [](NmeaRecords& r) { r.position.dHeight = 5.0; }},
                {"void, empty speed and course",
                 WithChecksum("$GPRMC,123519,V,4807.038,N,01131.000,E,,,230394,,"), TRUE,
                 [](const NmeaRecords& r) {
                     // A void status removes the fix, but the sentence is well formed and
                     // accepted. The empty speed and course are -999, not 0.
                     EXPECT_EQ(r.position.nQuality, 0);
                     EXPECT_EQ(r.data.dAmount, -999.0);
                     EXPECT_EQ(r.data.fValue, -999.0f);
                 }},
                {"an empty date is no failure",
                 WithChecksum("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,,,"), TRUE,
                 [](const NmeaRecords& r) { EXPECT_EQ(r.time.wDay, 0); }},
                {"NMEA 2.3 mode field",
                 WithChecksum("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W,A"), TRUE,
                 motion(7, 84.4f, KnotsToUnits(22.4))},
                // A mode "N" (not valid) beside status A: no fix, course or speed.
                {"status A with mode N",
                 WithChecksum("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W,N"), TRUE,
                 motion(0, -999.0f, -999.0)},
                // 11 fields whose last is the mode: the variation has no letter.
                {"mode in the variation's letter field",
                 WithChecksum("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,D"), TRUE,
                 motion(7, 84.4f, KnotsToUnits(22.4))},
                {"mode N in the variation's letter field",
                 WithChecksum("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,N"), TRUE,
                 motion(0, -999.0f, -999.0)},
                {"a variation without its letter",
                 WithChecksum("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,"), TRUE,
                 motion(7, 84.4f, KnotsToUnits(22.4))},
                // Neither a variation letter nor the last field; a mode letter
                // NMEA 0183 does not have.
                {"a mode letter before another field",
                 WithChecksum("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,A,A"), FALSE},
                {"mode X", WithChecksum("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W,X"),
                 FALSE},
                {"mode X in the variation's letter field",
                 WithChecksum("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,X"), FALSE},
                {"wrong checksum", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6B",
                 FALSE, [](const NmeaRecords& r) { EXPECT_EQ(r.data.fValue, 84.4f); }},
                {"empty time", WithChecksum("$GPRMC,,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"),
                 FALSE},
                {"missing fields", WithChecksum("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4"), FALSE},
                {"over-long",
                 WithChecksum("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W,A,x"), TRUE},
                {"followed by a GGA",
                 WithChecksum("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4") + kGgaExample, FALSE},
            });
    }
    // Both flags again: the RMC gives a time with its date and a position.
    ExpectParseNeeds(rmc, kRmcExample, kNeedTime | kNeedPosition);
}

void RmcRecord(NmeaRecords& r)
{
    r.SetTime(1994, 3, 23, 12, 35, 19, 0);
    r.SetPosition(48.1173, 11.516666666666667, 0.0);
    // Converted in the unit in force, so this too must run after the survey unit is set. The
    // narrowing to float still leaves 22.40 at two decimals.
    r.SetMotion(static_cast<float>(KnotsToUnits(22.4)), 84.4f);
    r.result.nStatus = 0;
    // For formatting this field is the magnetic variation, negative to the west, while parsing
    // stores the course in it. The course to print comes from SetMotion.
    r.data.fValue = -3.1f;
}

TEST(NmeaRmc, FormatTable)
{
    CRMC rmc(256);
    for (int unit : {UNIT_METERS, UNIT_FEET}) {
        SurveyUnit survey(unit);
        // The variation prints its size and puts the sign in the letter: -3.1 gives 3.1,W and 3.1
        // gives 3.1,E. At -999 both fields stay empty. A void status changes the letter but not
        // the position, and a course of -1000 counts as none.
        const struct {
            const char* legend;
            std::function<void(NmeaRecords&)> change;
            const char* text;
        } cases[] = {
            {"a negative variation prints W", [](NmeaRecords&) {},
             "$GPRMC,123519.00,A,4807.038000,N,01131.000000,E,22.40,84.4,230394,3.1,W"},
            {"east variation", [](NmeaRecords& r) { r.data.fValue = 3.1f; },
             "$GPRMC,123519.00,A,4807.038000,N,01131.000000,E,22.40,84.4,230394,3.1,E"},
            {"no variation", [](NmeaRecords& r) { r.data.fValue = -999.0f; },
             "$GPRMC,123519.00,A,4807.038000,N,01131.000000,E,22.40,84.4,230394,,"},
            {"invalid, no speed, no course",
             [](NmeaRecords& r) {
                 r.result.nStatus = 2;
                 r.SetMotion(-999.0f, -1000.0f);
             },
             "$GPRMC,123519.00,V,4807.038000,N,01131.000000,E,,,230394,3.1,W"},
        };
        for (const auto& c : cases) {
            NmeaRecords r;
            RmcRecord(r);
            c.change(r);
            // The text must not depend on the unit: a speed held in feet has to come back to 22.40
            // knots as one in metres does.
            EXPECT_EQ(rmc.Format(&r.data), CString(WithChecksum(c.text))) << c.legend << " in unit " << unit;
        }
    }
    ExpectFormatNeeds(rmc, RmcRecord, kNeedTime | kNeedResult);
}

// --- GGK ----------------------------------------------------------------------------

TEST(NmeaGgk, ParseTable)
{
    CGGK ggk(1024);
    // Ends in two checksum digits and CR LF; the row with the wrong checksum relies on that when
    // it replaces the last four characters.
    const std::string good =
        WithChecksum("$PTNL,GGK,102939.00,051910,5000.97323841,N,00827.62010742,E,5,09,1.9,EHT150.790,M");
    RunParseTable(
        ggk,
        {
            {"a Trimble GGK", good, TRUE,
             [](const NmeaRecords& r) {
                 ExpectTime(r.time, 10, 29, 39, 0);
                 // The minutes have eight decimals, finer than a float can hold, so the tight
                 // tolerance also shows that they are read as a double.
                 EXPECT_NEAR(r.position.dLatitude, 50.0 + 0.97323841 / 60.0, kDegreeTol);
                 EXPECT_NEAR(r.position.dLongitude, 8.0 + 27.62010742 / 60.0, kDegreeTol);
                 // The sign of the quality digit is changed as in GGA: 5 becomes -5.
                 EXPECT_EQ(r.position.nQuality, -5);
                 EXPECT_EQ(r.position.nSatelliteCount, 9);
                 EXPECT_EQ(r.data.nCode, 9);
                 EXPECT_EQ(r.position.fDilution, 1.9f);
                 EXPECT_EQ(r.position.nDilutionKind, 1);
                 // The letters EHT stand in the same field as the number and are skipped. Nothing
                 // is added to the height, so it is compared exactly.
                 EXPECT_EQ(r.position.dHeight, 150.79);
                 EXPECT_EQ(r.position.nHeightFlag, 0);
                 // The list is made up from the count as in GGA, so with 9 satellites the entry at
                 // index 8 is 9 and the one behind it 0.
                 EXPECT_EQ(r.position.nSatellites[8], 9);
                 EXPECT_EQ(r.position.nSatellites[9], 0);
                 EXPECT_EQ(r.data.nTimeValid, 1);
                 // The field 051910 is month, day, year and is passed over, so a caller that needs
                 // a date has to take it from another sentence.
                 EXPECT_EQ(r.time.wYear, 0) << "the date is not read";
             },
             [](NmeaRecords& r) { r.position.nHeightFlag = 1; }},
            {"$GPGGK header",
             WithChecksum("$GPGGK,102939.00,051910,5000.97323841,N,00827.62010742,E,5,09,1.9,EHT150.790,M"),
             TRUE},
            {"empty fields", WithChecksum("$PTNL,GGK,102939.00,,,,,,,,,,"), TRUE,
             [](const NmeaRecords& r) {
                 // The time is present, so the empty fields are accepted: height and count become
                 // 0, the dilution -999.
                 EXPECT_EQ(r.position.dHeight, 0.0);
                 EXPECT_EQ(r.position.fDilution, -999.0f);
                 EXPECT_EQ(r.position.nSatelliteCount, 0);
             }},
            {"wrong checksum", good.substr(0, good.size() - 4) + "00\r\n", FALSE,
             [](const NmeaRecords& r) { EXPECT_EQ(r.position.dHeight, 150.79); }},
            {"missing fields",
             WithChecksum("$PTNL,GGK,102939.00,051910,5000.97323841,N,00827.62010742,E,5,09,1.9"), FALSE},
            {"empty time",
             WithChecksum("$PTNL,GGK,,051910,5000.97323841,N,00827.62010742,E,5,09,1.9,EHT150.790,M"), FALSE},
            {"over-long",
             WithChecksum(
                 "$PTNL,GGK,102939.00,051910,5000.97323841,N,00827.62010742,E,5,09,1.9,EHT150.790,M,x"),
             TRUE},
            {"followed by a GGA",
             WithChecksum("$PTNL,GGK,102939.00,051910,5000.97323841,N,00827.62010742,E,5,09,1.9") +
                 kGgaExample,
             FALSE},
        });
    ExpectParseNeeds(ggk, good, kNeedTime | kNeedPosition);
}

void GgkRecord(NmeaRecords& r)
{
    r.SetTime(2010, 5, 19, 10, 29, 39, 0);
    // These are the degrees of the parse example. The longitude's 27.62010742 minutes are expected
    // as 27.620108, where six decimals of a double give 27.620107: minutes are printed through a
    // float, so a text is not an exact copy of what was parsed.
    r.SetPosition(50.016220640166667, 8.460335123666667, 150.79);
    // GGK prints the second dilution, 1.9; the 1.2 is there to show if the first were taken.
    r.SetDops(1.2f, 1.9f);
    r.data.nId = 5;
    r.data.nCode = 9;
}

TEST(NmeaGgk, FormatTable)
{
    CGGK ggk(1024);
    // A quality, count or dilution of 0 leaves its field empty, where GGA prints 00 for no
    // satellites. The date prints month first, 051910 for 19 May 2010, and a dilution of a million
    // is held at 999.0.
    const struct {
        const char* legend;
        std::function<void(NmeaRecords&)> change;
        const char* text;
    } cases[] = {
        {"all fields", [](NmeaRecords&) {},
         "$PTNL,GGK,102939.00,051910,5000.973238,N,00827.620108,E,5,09,1.9,EHT00150.790,M,"},
        {"no quality, no satellites, no dilution",
         [](NmeaRecords& r) {
             r.data.nId = 0;
             r.data.nCode = 0;
             r.SetDops(1.2f, 0.0f);
         },
         "$PTNL,GGK,102939.00,051910,5000.973238,N,00827.620108,E,,,,EHT00150.790,M,"},
        {"dilution capped", [](NmeaRecords& r) { r.SetDops(1.2f, 1e6f); },
         "$PTNL,GGK,102939.00,051910,5000.973238,N,00827.620108,E,5,09,999.0,EHT00150.790,M,"},
    };
    for (const auto& c : cases) {
        NmeaRecords r;
        GgkRecord(r);
        c.change(r);
        EXPECT_EQ(ggk.Format(&r.data), CString(WithChecksum(c.text))) << c.legend;
    }
    ExpectFormatNeeds(ggk, GgkRecord, kNeedTime | kNeedResult);
}

// --- AAS90 and PMVXG ------------------------------------------------------------------

TEST(NmeaAas90, ParseTable)
{
    CAAS90 aas(16384);
    // This sentence has no dollar sign and no checksum of its own. Its single hemisphere letter
    // stands behind the longitude.
    const std::string good = "AAS90,230394,12351950,4807.038,01131.000,W,545.4,x,y,4,end";
    RunParseTable(
        aas,
        {
            {"all fields, no checksum test", good + "*00", TRUE,
             [](const NmeaRecords& r) {
                 EXPECT_EQ(r.time.wDay, 23);
                 EXPECT_EQ(r.time.wYear, PosCompletedYear(94));
                 // The time field has eight digits, the last two being hundredths: 12351950 is
                 // 12:35:19 and 500 milliseconds. The row with seven digits is refused.
                 ExpectTime(r.time, 12, 35, 19, 500);
                 EXPECT_NEAR(r.position.dLatitude, 48.1173, kDegreeTol)
                     << "its hemisphere test sees the longitude";
                 EXPECT_NEAR(r.position.dLongitude, -11.516666666666667, kDegreeTol);
                 EXPECT_EQ(r.position.dHeight, -545.4);
                 // The quality is taken as it stands, without the change of sign that GGA makes.
                 EXPECT_EQ(r.position.nQuality, 4);
                 EXPECT_EQ(r.position.nHeightFlag, 3) << "left alone";
             },
             [](NmeaRecords& r) { r.position.nHeightFlag = 3; }},
            {"empty date", "AAS90,,12351950,4807.038,01131.000,W,545.4,x,y,4,end", FALSE},
            {"short time", "AAS90,230394,1235195,4807.038,01131.000,W,545.4,x,y,4,end", FALSE},
            {"nothing behind the quality", "AAS90,230394,12351950,4807.038,01131.000,W,545.4,x,y,4", FALSE},
            {"missing fields", "AAS90,230394,12351950,4807.038", FALSE},
            {"followed by another", "AAS90,230394,12351950,4807.038,01131.000,W,545.4,x\r\n" + good, FALSE},
        });
    // The line end is added because nothing else marks this sentence, which has no checksum, as
    // complete.
    ExpectParseNeeds(aas, good + "\r\n", kNeedTime | kNeedPosition);
    NmeaRecords r;
    EXPECT_EQ(aas.Format(&r.data), "") << "parse only";
}

TEST(NmeaPmvxg, ParseTable)
{
    // The code selects the message number: 1 reads $PMVXG,021 and 2 reads 121. Each refuses the
    // other's sentence.
    CPMVXG pmvxg(1);
    const std::string good = WithChecksum("$PMVXG,021,12.5,4807.038,N,01131.000,E,545.4,46.9,x,y,4");
    // The mode is kept in nId and translated for the position: 2 and 4 give 7, 3 and 5 give 1,
    // while 0, 51 and an empty mode give 0. The empty one is kept as -1, which is why a sent -1
    // has to be refused: it would look the same.
    const auto quality = [](INT id, INT code) {
        return [=](const NmeaRecords& r) {
            EXPECT_EQ(r.data.nId, id);
            EXPECT_EQ(r.position.nQuality, code);
        };
    };
    RunParseTable(
        pmvxg,
        {
            {"all fields", good, TRUE,
             [&](const NmeaRecords& r) {
                 quality(4, 7)(r);
                 EXPECT_EQ(r.data.fValue, 12.5f);
                 EXPECT_NEAR(r.position.dLatitude, 48.1173, kDegreeTol);
                 EXPECT_NEAR(r.position.dLongitude, 11.516666666666667, kDegreeTol);
                 // Here the two heights are added without being asked, 545.4 + 46.9, where GGA
                 // does so only when nCode is preset to 1.
                 EXPECT_NEAR(r.position.dHeight, 592.3, 1e-12);
                 EXPECT_EQ(r.data.dAmount, 46.9);
                 // Preset to 1, so the 0 shows that this sentence withdraws the mark: the field
                 // behind 021 goes to fValue and no time record is filled.
                 EXPECT_EQ(r.data.nTimeValid, 0);
             },
             [](NmeaRecords& r) { r.data.nTimeValid = 1; }},
            {"mode 3", WithChecksum("$PMVXG,021,12.5,4807.038,N,01131.000,E,545.4,46.9,x,y,3"), TRUE,
             quality(3, 1)},
            {"mode 2", WithChecksum("$PMVXG,021,12.5,4807.038,N,01131.000,E,545.4,46.9,x,y,2"), TRUE,
             quality(2, 7)},
            {"mode 5", WithChecksum("$PMVXG,021,12.5,4807.038,N,01131.000,E,545.4,46.9,x,y,5"), TRUE,
             quality(5, 1)},
            {"no mode", WithChecksum("$PMVXG,021,12.5,4807.038,N,01131.000,E,545.4,46.9,x,y,"), TRUE,
             quality(-1, 0)},
            // The receiver's example: 3-D, navigating.
            {"the receiver's example", "$PMVXG,021,142244.00,5128.4744,N,00020.0593,W,00054.4,0047.4,0000.1,-000.2,03*66",
             TRUE, quality(3, 1)},
            // Codes of no fix, and one firmware versions may add: read, as no fix.
            {"mode 51, too few satellites",
             WithChecksum("$PMVXG,021,12.5,4807.038,N,01131.000,E,545.4,46.9,x,y,51"), TRUE, quality(51, 0)},
            {"mode 0", WithChecksum("$PMVXG,021,12.5,4807.038,N,01131.000,E,545.4,46.9,x,y,0"), TRUE,
             quality(0, 0)},
            // No code is negative: such a mode refuses the sentence and is not read.
            {"mode -2", WithChecksum("$PMVXG,021,12.5,4807.038,N,01131.000,E,545.4,46.9,x,y,-2"), FALSE,
             quality(9, 0), [](NmeaRecords& r) { r.data.nId = 9; }},
            {"mode -1", WithChecksum("$PMVXG,021,12.5,4807.038,N,01131.000,E,545.4,46.9,x,y,-1"), FALSE,
             quality(9, 0), [](NmeaRecords& r) { r.data.nId = 9; }},
            {"wrong checksum", good.substr(0, good.size() - 4) + "00", FALSE, quality(4, 7)},
            {"missing fields", WithChecksum("$PMVXG,021,12.5,4807.038,N,01131.000,E,545.4,46.9,x"), FALSE},
            {"the other type", WithChecksum("$PMVXG,121,12.5,4807.038,N,01131.000,E,545.4,46.9,x,y,4"),
             FALSE},
        });
    // The same text that code 1 refuses in the last row of the table, now read with the matching
    // code.
    CPMVXG other(2);
    NmeaRecords r;
    EXPECT_TRUE(other.Parse(CString(WithChecksum("$PMVXG,121,12.5,4807.038,N,01131.000,E,545.4,46.9,x,y,4")),
                            &r.data));
    // No time is read from this sentence, so the position is the only flag.
    ExpectParseNeeds(pmvxg, good, kNeedPosition);
}

// --- Every cut of a fixture -------------------------------------------------------------

// A sentence handed without its line end is taken only with its whole
// checksum field: any shorter cut is refused and fills nothing (the AAS90
// fixture, without checksum, only with a line end).
TEST(NmeaPositionCuts, CutSentencesAreRefusedAndFillNothing)
{
    CGGA gga(1);
    ExpectCuts(gga, kGgaExample);
    CGLL gll(4);
    // GLL has optional endings, so a cut can spell a complete shorter layout: without the time and
    // status it is a position alone. The absent checksum field is what gives such a cut away.
    ExpectCuts(gll, WithChecksum("$GPGLL,4807.038,N,01131.000,E,123519,A"));
    // Between the status letter "A" being cut and the time losing its
    // comma, the sentence reads as one without status.
    CVTG vtg(16);
    ExpectCuts(vtg, "$IIVTG,210.43,T,210.43,M,5.65,N,,,A*67\r\n");
    CZDA zda(32);
    ExpectCuts(zda, "$GPZDA,160012.71,11,03,2004,-1,00*7D\r\n");
    CTSS tss(64);
    // The dilution is the last field, so a cut inside it still reads as a number, 1.8 becoming 1;
    // the fields alone would not show the loss.
    ExpectCuts(tss, WithChecksum("$GPTSS,M,2,3,05,12,31,1.8"));
    CRMC rmc(256);
    // The constant has no line end, so it is added here to make the fixture a full line, as the
    // GGA example already is.
    ExpectCuts(rmc, kRmcExample + "\r\n");
    CGGK ggk(1024);
    const std::string ggkText =
        WithChecksum("$PTNL,GGK,102939.00,051910,5000.97323841,N,00827.62010742,E,5,09,1.9,EHT150.790,M");
    ExpectCuts(ggk, ggkText);
    CAAS90 aas(16384);
    ExpectCuts(aas, "AAS90,230394,12351950,4807.038,01131.000,W,545.4,x,y,4,end");
    // Code 1, to match the 021 in the text; with code 2 each cut would be refused for its type and
    // prove nothing.
    CPMVXG pmvxg(1);
    const std::string pmvxgText = WithChecksum("$PMVXG,021,12.5,4807.038,N,01131.000,E,545.4,46.9,x,y,4");
    ExpectCuts(pmvxg, pmvxgText);
}

} // namespace
