/*
 * Checks angles written as degrees with decimal minutes, or as degrees, minutes and seconds split
 * by semicolons, and the readers that turn such texts back into signed degrees. The latitude flag
 * in the tables picks the function or the hemisphere letters. The strict readers report success
 * and write through a pointer, while ParseDmsNumbers returns the value itself. One test feeds
 * formatted text to the strict readers, so a change to the written layout must still suit them.
 */
#include "foundation/DmText.h"

#include <gtest/gtest.h>

#include <string>

TEST(DmText, DegreesAndDecimalMinutes)
{
    // Latitude degrees are padded with zeros to two digits, longitude degrees to three. The carry
    // depends on the decimals: 52.999999 has 59.99994 minutes, which is 60.00 at two decimals and
    // so becomes 53 00.00, while the 59.94 of 52.999 stays.
    struct Case {
        double angle;
        int decimals;
        bool latitude;
        const char* text;
    } cases[] = {
        {52.5043, 4, true, "52 30.2580 N"},
        {-0.5, 2, true, "00 30.00 S"},
        {4.883875, 3, false, "004 53.032 E"}, // 53.0325 is held as 53.03249999...
        {-123.25, 1, false, "123 15.0 W"},
        {-0.0, 2, true, "00 00.00 N"},
        {52.5, 0, true, "52 30 N"},
        {52.5, -3, true, "52 30 N"}, // decimals below 0 count as 0
        // Minutes that round to 60 belong to the next degree.
        {52.999999, 2, true, "53 00.00 N"},
        {-179.9999999, 4, false, "180 00.0000 W"},
        {89.99999, 2, true, "90 00.00 N"},
        {52.999, 2, true, "52 59.94 N"},
        {52.5 - 0.00001 / 60, 4, true, "52 30.0000 N"}, // below the threshold: no carry
    };
    for (const Case& c : cases) {
        const CString text =
            c.latitude ? FormatLatitudeDm(c.angle, c.decimals) : FormatLongitudeDm(c.angle, c.decimals);
        EXPECT_STREQ(text, c.text) << c.angle << " " << c.decimals;
    }
    const double lat = 52.5043, lon = -4.883875;
    EXPECT_STREQ(FormatLatLonDm(lat, lon, 4), "52 30.2580 N  004 53.0325 W");
}

TEST(DmText, SemicolonDms)
{
    // Degrees are padded with a space to two places on both axes. For 10.34999 the minutes are
    // 20.9994, leaving 59.964 s: one decimal rounds that to 60.0 and moves to minute 21, two
    // decimals keep 59.96.
    struct Case {
        double angle;
        int decimals;
        bool latitude;
        const char* text;
    } cases[] = {
        {52.5043, 2, true, "52;30;15.48N"},
        {10.34999, 1, true, "10;21;00.0N"}, // 59.964 s carries at 1 decimal
        {10.34999, 2, true, "10;20;59.96N"},
        {-4.5, 0, false, " 4;30;00W"},
        {-4.5, -2, false, " 4;30;00W"},
        {10.0 + 59.0 / 60.0 + 59.9999 / 3600.0, 3, true, "11;00;00.000N"}, // carry on into the degrees
        {0.0, 1, false, " 0;00;00.0E"},
        {-0.0001, 1, true, " 0;00;00.4S"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(FormatDmsSemicolonText(c.angle, c.decimals, c.latitude), c.text)
            << c.angle << " " << c.decimals;
        // The std::string version in Hvl must give the same text as the CString one.
        EXPECT_EQ(Hvl::FormatDmsSemicolonText(c.angle, c.decimals, c.latitude), std::string(c.text));
    }
}

TEST(DmText, ParseLatitudeAndLongitude)
{
    // A comma serves as decimal point, and letters count in either case. Longitudes up to 360 come
    // back as written: "350 30" gives 350.5, not -9.5.
    struct Case {
        const char* text;
        bool latitude;
        double value;
    } cases[] = {
        {"52 30.5 N", true, 52.0 + 30.5 / 60.0},
        {"52 30,5 S", true, -(52.0 + 30.5 / 60.0)},
        {"-52.5", true, -52.5},
        {"  52.5 s ", true, -52.5},
        {"52.5 N", true, 52.5},
        {"90", true, 90.0},
        {"-90", true, -90.0},
        // A leading hemisphere letter is read as the trailing one is.
        {"N52 30.5", true, 52.0 + 30.5 / 60.0},
        {"s 52 30.5", true, -(52.0 + 30.5 / 60.0)},
        {"350 30", false, 350.5},
        {"4 53.0325 W", false, -4.883875},
        {"W4 53.0325", false, -4.883875},
        {"E 4 53.0325", false, 4.883875},
        {"-180", false, -180.0},
        {"360", false, 360.0},
    };
    for (const Case& c : cases) {
        double value = 1234.0;
        const bool ok = c.latitude ? ParseLatitudeDm(c.text, &value) : ParseLongitudeDm(c.text, &value);
        EXPECT_TRUE(ok) << c.text;
        EXPECT_NEAR(value, c.value, 1e-12) << c.text;
    }
}

TEST(DmText, ParseRejects)
{
    // One sign source at most is allowed: a second hemisphere letter, or a letter together with a
    // minus, is rejected rather than combined.
    struct Case {
        const char* text;
        bool latitude;
    } cases[] = {
        {"52 75", true},                                                          // minutes of 60 or more
        {"52 60", true}, {"91", true},     {"-90.5", true}, {"N52 30.5 S", true}, // two hemispheres
        {"S-52", true},  {"", true},       {"   ", true},   {"abc", true},        // no number at the start
        {"X52", true},   {"52 x", true},                                          // no number for the minutes
        {"361", false},  {"-361", false}, // the range -180..360 holds before the sign
        {"E4 W", false}, {nullptr, false},
    };
    for (const Case& c : cases) {
        double value = 1234.0;
        const bool ok = c.latitude ? ParseLatitudeDm(c.text, &value) : ParseLongitudeDm(c.text, &value);
        EXPECT_FALSE(ok) << (c.text ? c.text : "(null)");
        // A failed parse must leave the caller's value as it was, hence the preset that no valid
        // angle can equal.
        EXPECT_EQ(value, 1234.0) << (c.text ? c.text : "(null)");
    }
}

TEST(DmText, FormattedTextsReadBack)
{
    for (double lat : {52.5043, -33.91, 0.25, -89.999}) {
        double value = 0.0;
        ASSERT_TRUE(ParseLatitudeDm(FormatLatitudeDm(lat, 6), &value)) << lat;
        // Writing six decimals of a minute loses up to half a unit, 0.5e-6 minutes, or about
        // 8.3e-9 degrees. The extra 1e-12 covers floating-point error.
        EXPECT_NEAR(value, lat, 0.5e-6 / 60.0 + 1e-12) << lat;
    }
    for (double lon : {4.883875, -123.4567, 179.5}) {
        double value = 0.0;
        ASSERT_TRUE(ParseLongitudeDm(FormatLongitudeDm(lon, 6), &value)) << lon;
        EXPECT_NEAR(value, lon, 0.5e-6 / 60.0 + 1e-12) << lon;
    }
}

TEST(DmText, ParseDmsNumbers)
{
    // 52.504305... degrees. A minus sign or a letter applies to the whole angle, so "-52 30" is
    // -52.5 and not -51.5. Text without a number gives 0.0, which the caller can't tell from a
    // real zero.
    const double v = 52.0 + 30.0 / 60.0 + 15.5 / 3600.0;
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"N 52 30 15.5", v},  {"S52.5", -52.5},  {"abc", 0.0},         {"", 0.0},
        {"52;30;15.5 w", -v}, {"-52 30", -52.5}, {"52 30 15.5 S", -v}, {"+52 30 15.5", v},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ParseDmsNumbers(c.text), c.value, 1e-12) << c.text;
        EXPECT_NEAR(ParseDmsNumbers(std::string(c.text)), c.value, 1e-12) << c.text;
    }
    // The cast selects the pointer overload, which takes null as no number.
    EXPECT_EQ(ParseDmsNumbers(static_cast<LPCSTR>(nullptr)), 0.0);
}
