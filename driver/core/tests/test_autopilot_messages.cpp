// The message formatters on their own: framing, limits and the texts that
// need no driver state.
#include "corelink/NodeResult.h"
#include "driver/core/AutopilotMessages.h"
#include "driver/core/DrvOutHelmLink.h"
#include "driver/core/tests/sentence_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

using driver_test::AllChecksumsHold;
using driver_test::RobNavSumHolds;

std::string MessageText(const CString& s) { return std::string(s.GetString(), s.GetLength()); }

TEST(Euro500Message, RoundsToOneDecimalAndLimitsBeforeScaling)
{
    struct Case {
        double value;
        const char* bytes;
    } cases[] = {
        {1.26, "$1AO+00260.00\r\n"},   // 1.3 * 200
        {-1.26, "$1AO-00260.00\r\n"},  // floor(-12.1) = -13
        {600.0, "$1AO+99990.00\r\n"},  // limited to 499.95
        {-600.0, "$1AO-99990.00\r\n"},
        {0.04, "$1AO+00000.00\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageText(FormatEuro500Message(c.value)), c.bytes) << c.value;
}

TEST(RobNavAp9Message, FieldsLimitsAndRawSumByte)
{
    struct Case {
        const char* legend;
        double bearing;
        float xte;
        float along;
        std::string bytes;
    } cases[] = {
        {"359.96 degrees truncates to 3599", 359.96, 0.0f, 0.0f, "\x02" "3599+0000000" "\x55" "\x03\r\n"},
        {"360.0 degrees becomes 0", 360.0, 0.0f, 0.0f, "\x02" "0000+0000000" "\x3B" "\x03\r\n"},
        {"XTE 1234.5 limited to -9999, speed to 999; sum 150 sent as byte 0x96", 359.96, 1234.5f, 20.0f,
         "\x02" "3599-9999999" "\x96" "\x03\r\n"},
        {"left of the line gives a positive field", 123.45, -50.0f, 0.5f, "\x02" "1234+0500050" "\x4F" "\x03\r\n"},
    };
    for (const Case& c : cases) {
        const std::string frame = MessageText(FormatRobNavAp9Message(c.bearing, c.xte, c.along));
        EXPECT_EQ(frame, c.bytes) << c.legend;
        EXPECT_TRUE(RobNavSumHolds(frame)) << c.legend;
    }
}

TEST(SentenceSafeName, ReservedAndControlCharactersBecomeUnderscores)
{
    struct Case {
        const char* name;
        const char* safe;
    } cases[] = {
        {"Line 7", "Line 7"},
        {"Turning Track to autopilot_swath_line", "Turning Track to autopilot_swath_line"},
        {"A,B*C\r\n$GPXTE,A,A,9.9,L,N,D*00", "A_B_C___GPXTE_A_A_9.9_L_N_D_00"},
        {"!\\^~\x7f\x01\t", "_______"},
        {"\xC4sgard \xE9t\xE9", "\xC4sgard \xE9t\xE9"}, // cp1252 letters stay
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageText(SentenceSafeName(c.name)), c.safe) << c.name;
}

TEST(SentenceLatitudeLongitude, SevenDecimalMinutesWithCarry)
{
    struct Case {
        double degrees;
        bool latitude;
        const char* text;
    } cases[] = {
        {51.5, true, "5130.0000000,N"},
        {-33.25, true, "3315.0000000,S"},
        {51.9999999, true, "5159.9999940,N"},
        {51.9999999995, true, "5200.0000000,N"}, // 59.99999997 minutes would print 60.0000000
        {-3.9999999999, false, "00400.0000000,W"},
        {179.9999999999, false, "18000.0000000,E"},
        {4.123456789, false, "00407.4074073,E"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageText(c.latitude ? FormatSentenceLatitude(c.degrees) : FormatSentenceLongitude(c.degrees)), c.text)
            << c.degrees;
}

sNodeResult ExtraSentenceRecord(float hdop, float course, float convergence, float heading)
{
    sNodeResult r;
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 7;
    t.wHour = 12;
    t.wMinute = 34;
    t.wSecond = 56;
    t.wMilliseconds = 780;
    r.SetField(NodeResultField::Time, t);
    r.SetField<int32_t>(NodeResultField::GpsQuality, 2);
    r.SetField<int32_t>(NodeResultField::Satellites, 9);
    r.SetField(NodeResultField::GgaLatitude, 51.5);
    r.SetField(NodeResultField::GgaLongitude, 3.25);
    r.SetField(NodeResultField::Latitude, -10.0); // the sentences' position, not GGA's
    r.SetField(NodeResultField::Altitude, 45.5);
    r.SetField(NodeResultField::Separation, 47.0);
    r.SetField(NodeResultField::Hdop, hdop);
    r.SetField(NodeResultField::Course, course);
    r.SetField(NodeResultField::Convergence, convergence);
    r.SetField(NodeResultField::Heading, heading);
    r.SetField<float>(380, 1.25f);
    r.SetField<float>(384, -0.5f);
    return r;
}

TEST(ExtraSentences, GgaHdtAndPrdidOfTheRecord)
{
    struct Case {
        const char* legend;
        float hdop, course, convergence, heading;
        const char* bytes;
    } cases[] = {
        {"HDOP 0.7 prints 1.0; no heading: course 359.5 + convergence 1.0 gives 0.5", 0.7f, 359.5f, 1.0f, -1.0f,
         "$GPGGA,123456.78,5130.000000,N,00315.000000,E,2,09,1.0,00045.500,M,00001.500,M,,*5F\r\n"
         "$GPHDT,0.5,T*30\r\n"
         "$PRDID,1.25,-0.50,0.50*52\r\n"},
        {"HDOP 1234.5 prints 999.0; course 0.5 with convergence -1.3 keeps its sign", 1234.5f, 0.5f, -1.3f, -1.0f,
         "$GPGGA,123456.78,5130.000000,N,00315.000000,E,2,09,999.0,00045.500,M,00001.500,M,,*57\r\n"
         "$GPHDT,-0.8,T*10\r\n"
         "$PRDID,1.25,-0.50,-0.80*72\r\n"},
        {"a heading is taken as it is; an undefined HDOP prints 1.0", std::nanf(""), 10.0f, 1.0f, 123.4f,
         "$GPGGA,123456.78,5130.000000,N,00315.000000,E,2,09,1.0,00045.500,M,00001.500,M,,*5F\r\n"
         "$GPHDT,123.4,T*31\r\n"
         "$PRDID,1.25,-0.50,123.40*53\r\n"},
    };
    for (const Case& c : cases) {
        const std::string text =
            MessageText(FormatExtraSentenceBlock(ExtraSentenceRecord(c.hdop, c.course, c.convergence, c.heading)));
        EXPECT_EQ(text, c.bytes) << c.legend;
        int count = 0;
        EXPECT_TRUE(AllChecksumsHold(text, &count)) << c.legend;
        EXPECT_EQ(count, 3);
    }
    // The first row for the check with another NMEA parser (see the sentence table).
    driver_test::DumpForParserCheck(
        "extra", MessageText(FormatExtraSentenceBlock(ExtraSentenceRecord(0.7f, 359.5f, 1.0f, -1.0f))));
}

} // namespace
