// The message formatters on their own: framing, limits and the texts that
// need no driver state.
#include "corelink/NodeResult.h"
#include "driver/core/AutopilotMessages.h"
#include "driver/core/DrvOutHelmLink.h"
#include "driver/core/tests/sentence_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

using driver_test::AllChecksumsHold;
using driver_test::RobNavSumHolds;

// Pins the exact bytes the autopilot message formatters return, using tables of inputs and
// expected texts. Formatter results pass through MessageText, which copies by length, so raw bytes
// such as a frame's sum compare as they are. The RobNav frame and the extra sentences are also
// checked by the helpers of sentence_checks.h, which work out sums apart from the formatters. For
// the extra sentences, ExtraSentenceRecord builds the input record, and SentenceFields splits the
// result where single fields matter more than the whole text. No test needs a driver object or
// shares state with another.
std::string MessageText(const CString& s) { return std::string(s.GetString(), s.GetLength()); }

// The order of steps shows in the limited rows: 499.95 * 200 = 99990 fits the five digits, while
// rounding the limit again would give 500.0 and 100000, one digit too many. The last row shows
// that a value rounded to zero carries a plus sign.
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

// The body is the bearing in tenths (four digits), the cross-track error in tenths with its sign
// turned round (sign and four digits) and the speed in hundredths (three digits). So 123.45, -50
// and 0.5 give 1234, +0500 and 050. The bearing is cut, not rounded: 359.96 rounded would print
// 3600.
TEST(RobNavAp9Message, FieldsLimitsAndRawSumByte)
{
    struct Case {
        const char* legend;
        double bearing;
        float xte;
        float along;
        // STX stands in a literal of its own in the rows because a hex escape takes every hex
        // digit that follows it; joined to "3599" it would be read as one oversized character.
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
        // Recomputes the sum from the frame itself, so a mistyped sum byte in the table is noticed
        // too. For "3599+0000000" the characters add up to 597, and 597 - 2 * 256 = 85, which is
        // 0x55.
        EXPECT_TRUE(RobNavSumHolds(frame)) << c.legend;
    }
}

// Each character is replaced one for one, so the length stays the same: CR, LF and "$" in the
// third row become three underscores. Left in, they would end the sentence early and begin a
// second one inside the name.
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

// Minutes must be rounded before degrees and minutes are split for printing, or a value just below
// a whole degree shows 60 minutes. Latitude has two degree digits and longitude three, and the
// sign appears only as the hemisphere letter.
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

// Only the values that the tests vary are parameters. Altitude and separation are chosen to tell
// the two GGA heights apart: the first prints 45.5, the second 47.0 - 45.5 = 1.5. The two floats
// set by offset are the first two values of PRDID.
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
    // The first row's inputs are repeated in the dump call after the loop, so a change to one
    // needs the same change in the other.
    struct Case {
        const char* legend;
        // A heading of -1 means none, and course plus convergence takes its place, brought into
        // one turn: 0.5 - 1.3 = -0.8 becomes 359.2.
        float hdop, course, convergence, heading;
        const char* bytes;
    } cases[] = {
        {"HDOP 0.7 prints 1.0; no heading: course 359.5 + convergence 1.0 gives 0.5", 0.7f, 359.5f, 1.0f, -1.0f,
         "$GPGGA,123456.78,5130.000000,N,00315.000000,E,2,09,1.0,00045.500,M,00001.500,M,,*5F\r\n"
         "$GPHDT,0.5,T*30\r\n"
         "$PRDID,1.25,-0.50,0.50*52\r\n"},
        {"HDOP 1234.5 prints 999.0; course 0.5 with convergence -1.3 comes into one turn", 1234.5f, 0.5f, -1.3f,
         -1.0f,
         "$GPGGA,123456.78,5130.000000,N,00315.000000,E,2,09,999.0,00045.500,M,00001.500,M,,*57\r\n"
         "$GPHDT,359.2,T*38\r\n"
         "$PRDID,1.25,-0.50,359.20*5A\r\n"},
        {"a heading is taken as it is; an undefined HDOP leaves its field empty", std::nanf(""), 10.0f, 1.0f, 123.4f,
         "$GPGGA,123456.78,5130.000000,N,00315.000000,E,2,09,,00045.500,M,00001.500,M,,*70\r\n"
         "$GPHDT,123.4,T*31\r\n"
         "$PRDID,1.25,-0.50,123.40*53\r\n"},
    };
    for (const Case& c : cases) {
        const std::string text =
            MessageText(FormatExtraSentenceBlock(ExtraSentenceRecord(c.hdop, c.course, c.convergence, c.heading)));
        EXPECT_EQ(text, c.bytes) << c.legend;
        // AllChecksumsHold writes the count only after the whole message has passed, so it stays 0
        // on failure.
        int count = 0;
        EXPECT_TRUE(AllChecksumsHold(text, &count)) << c.legend;
        EXPECT_EQ(count, 3);
    }
    // The first row for the check with another NMEA parser (see the sentence table).
    driver_test::DumpForParserCheck(
        "extra", MessageText(FormatExtraSentenceBlock(ExtraSentenceRecord(0.7f, 359.5f, 1.0f, -1.0f))));
}

// The fields of the block's sentences (GGA, HDT, PRDID), the header first
// and the checksum cut off.
std::vector<std::vector<std::string>> SentenceFields(const std::string& block)
{
    std::vector<std::vector<std::string>> sentences;
    for (size_t at = 0; at < block.size();) {
        const size_t end = block.find("\r\n", at);
        // Text after the last line end is dropped, which also keeps the loop from running on
        // without a next start.
        if (end == std::string::npos)
            break;
        // Relies on the caller having checked the checksums first. In a sentence without "*" the
        // cut would run on to the next sentence's star or to the end of the block.
        const std::string sentence = block.substr(at, block.find('*', at) - at);
        std::vector<std::string> fields;
        for (size_t from = 0;;) {
            const size_t comma = sentence.find(',', from);
            // The field is stored before the test for a further comma, so empty fields count, even
            // one after the last comma. GGA ends in two commas and so gives 15 fields.
            fields.push_back(sentence.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
            if (comma == std::string::npos)
                break;
            from = comma + 1;
        }
        sentences.push_back(fields);
        at = end + 2;
    }
    return sentences;
}

// Values that are not available leave their fields empty and headings stay
// in one turn, [0, 360), as the sentence library writes them: the HDOP of
// GGA (field 8), the heading of HDT (field 1) and the attitudes and heading
// of PRDID (fields 1 to 3).
TEST(ExtraSentences, ValuesNotAvailableLeaveTheirFieldsEmptyAndHeadingsStayInOneTurn)
{
    const float nan = std::nanf("");
    const struct {
        const char* legend;
        // -1 and NaN both mean no heading, but -0.5 is a real one and wraps to 359.5. The course
        // replaces a missing heading only when course and convergence are both usable; otherwise
        // the heading fields stay empty.
        float hdop, course, convergence, heading, attitude1, attitude2;
        // The two heading texts can differ because each is rounded to its own decimals before the
        // wrap is settled: 359.96 prints as 0.0 in HDT, where one decimal would give 360.0, but as
        // 359.96 in PRDID.
        const char *ggaHdop, *hdt, *roll, *pitch, *prdidHeading;
    } rows[] = {
        {"NaN HDOP", nan, 10.0f, 0.0f, 20.0f, 1.25f, -0.5f, "", "20.0", "1.25", "-0.50", "20.00"},
        {"HDOP at the mark of none", -999.0f, 10.0f, 0.0f, 20.0f, 1.25f, -0.5f, "", "20.0", "1.25", "-0.50", "20.00"},
        {"infinite HDOP", std::numeric_limits<float>::infinity(), 10.0f, 0.0f, 20.0f, 1.25f, -0.5f, "", "20.0",
         "1.25", "-0.50", "20.00"},
        {"negative HDOP: the best there is", -0.5f, 10.0f, 0.0f, 20.0f, 1.25f, -0.5f, "1.0", "20.0", "1.25", "-0.50",
         "20.00"},
        {"own heading below zero", 1.5f, 10.0f, 0.0f, -0.5f, 1.25f, -0.5f, "1.5", "359.5", "1.25", "-0.50",
         "359.50"},
        {"negative course and convergence", 1.5f, -30.0f, 0.5f, -1.0f, 1.25f, -0.5f, "1.5", "330.5", "1.25",
         "-0.50", "330.50"},
        {"a course two turns below zero", 1.5f, -720.25f, 0.0f, -1.0f, 1.25f, -0.5f, "1.5", "359.8", "1.25",
         "-0.50", "359.75"},
        {"a course that rounds to a whole turn", 1.5f, 359.96f, 0.0f, -1.0f, 1.25f, -0.5f, "1.5", "0.0", "1.25",
         "-0.50", "359.96"},
        {"a course above one turn", 1.5f, 725.0f, 0.0f, -1.0f, 1.25f, -0.5f, "1.5", "5.0", "1.25", "-0.50", "5.00"},
        {"NaN heading: the true course", 1.5f, 10.0f, 0.5f, nan, 1.25f, -0.5f, "1.5", "10.5", "1.25", "-0.50",
         "10.50"},
        {"no heading and NaN course", 1.5f, nan, 0.5f, -1.0f, 1.25f, -0.5f, "1.5", "", "1.25", "-0.50", ""},
        {"no heading and the course's mark of none", 1.5f, -999.0f, 0.5f, -1.0f, 1.25f, -0.5f, "1.5", "", "1.25",
         "-0.50", ""},
        {"NaN heading and NaN convergence", 1.5f, 10.0f, nan, nan, 1.25f, -0.5f, "1.5", "", "1.25", "-0.50", ""},
        {"NaN attitudes", 1.5f, 10.0f, 0.0f, 20.0f, nan, nan, "1.5", "20.0", "", "", "20.00"},
        {"attitudes that print as zero carry no sign", 1.5f, 10.0f, 0.0f, 20.0f, -0.001f, -0.004f, "1.5", "20.0",
         "0.00", "0.00", "20.00"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.legend);
        sNodeResult record = ExtraSentenceRecord(r.hdop, r.course, r.convergence, r.heading);
        record.SetField<float>(380, r.attitude1);
        record.SetField<float>(384, r.attitude2);
        const std::string text = MessageText(FormatExtraSentenceBlock(record));
        int count = 0;
        EXPECT_TRUE(AllChecksumsHold(text, &count)) << text;
        // The size checks are ASSERTs because the lines below index into the vectors; a failure
        // ends the test, and the remaining rows do not run.
        ASSERT_EQ(count, 3) << text;
        const auto sentences = SentenceFields(text);
        ASSERT_EQ(sentences.size(), 3u) << text;
        // An unavailable HDOP must empty its field, not remove it, or the fields after it would
        // move up by one.
        ASSERT_EQ(sentences[0].size(), 15u) << text;
        EXPECT_EQ(sentences[0][8], r.ggaHdop) << text;
        ASSERT_EQ(sentences[1].size(), 3u) << text;
        EXPECT_EQ(sentences[1][1], r.hdt) << text;
        // The "T" stays even when the heading before it is empty.
        EXPECT_EQ(sentences[1][2], "T");
        ASSERT_EQ(sentences[2].size(), 4u) << text;
        EXPECT_EQ(sentences[2][1], r.roll) << text;
        EXPECT_EQ(sentences[2][2], r.pitch) << text;
        EXPECT_EQ(sentences[2][3], r.prdidHeading) << text;
    }
}

} // namespace
