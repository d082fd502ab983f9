/*
 * Checks the conversions between angles and coordinate texts: formatting by format index,
 * splitting into degree, minute and second records, parsing, and range checks. The widest test
 * reads a tab-separated table into GoldenRow records, formats each angle, compares the text and,
 * where a reading is listed, parses it back. The other tests fix the edges by hand, such as the
 * carry at 60 seconds, letters against signs, failing input and the record's byte layout.
 */
#include "foundation/LatLonText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{

struct GoldenRow {
    UINT index;
    bool latitude;
    bool high;
    double angle;
    std::string text;
    std::string back; // "-" when the angle reader does not take the form
};

// A table that can't be opened gives no rows and no error here; the row count asserted in the
// golden test catches that.
std::vector<GoldenRow> ReadGolden()
{
    std::vector<GoldenRow> rows;
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/latlon_golden.tsv");
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, '\t'))
            cells.push_back(cell);
        // getline yields no cell after a trailing tab, so a row whose last column were empty would
        // have five cells and be dropped. That is why a missing reading is written as "-".
        if (cells.size() != 6)
            continue;
        rows.push_back({static_cast<UINT>(std::stoul(cells[0])), cells[1] == "lat", cells[2] == "high",
                        std::stod(cells[3]), cells[4], cells[5]});
    }
    return rows;
}

std::string Label(const GoldenRow& r)
{
    std::ostringstream s;
    // Seventeen significant digits identify a double exactly, so the printed angle is enough to
    // repeat a failing case.
    s.precision(17);
    s << "index " << r.index << (r.latitude ? " lat " : " lon ") << (r.high ? "high " : "normal ") << r.angle;
    return s.str();
}

} // namespace

// The table is rendered from the display patterns by an independent script
// (tests/data/make_latlon_golden.py): every format, both kinds, both
// precisions, around the carry points, the poles and the antimeridian.
TEST(LatLonTextGolden, EveryFormatMatchesTheReferenceAndReadsBack)
{
    const std::vector<GoldenRow> rows = ReadGolden();
    // 15 formats times 2 kinds times 2 precisions times 27 angles. Without this check a short or
    // absent table would pass with few comparisons or none.
    ASSERT_EQ(rows.size(), 1620u);
    int readBack = 0;
    for (const GoldenRow& r : rows) {
        const CString text = FormatLatLonText(r.index, r.angle, r.latitude, r.high);
        EXPECT_EQ(text.str(), r.text) << Label(r);
        if (r.back == "-")
            continue;
        // The reader trims and upper-cases the text it is given, so it gets a copy of the const
        // one.
        CString copy = text;
        double value = 99.0;
        ASSERT_TRUE(ParseAngleText(copy, &value)) << Label(r) << " '" << r.text << "'";
        EXPECT_NEAR(value, std::stod(r.back), 1e-12) << Label(r);
        ++readBack;
    }
    // 11 of the 15 formats can be read back, each for 4 combinations of kind and precision and 27
    // angles. The count fails if the table marks more rows with "-" than expected.
    EXPECT_EQ(readBack, 11 * 4 * 27);
}

TEST(LatLonTextFormats, PatternMaskAndTextHaveOneWidth)
{
    for (UINT index = 0; index < 15; ++index)
        for (bool latitude : {true, false})
            for (bool high : {true, false}) {
                const CString name = GetLatLonFormatName(index, latitude, high);
                const CString mask = GetLatLonFormatMask(index, latitude, high);
                ASSERT_FALSE(name.IsEmpty());
                ASSERT_FALSE(GetLatLonFormatString(index, latitude, high).IsEmpty());
                EXPECT_EQ(mask.GetLength(), name.GetLength()) << index;
                // The negative angle and the zero make sure that a sign or a short number is
                // padded and doesn't shift the columns of name and mask.
                for (double angle : {52.5043, -4.5, 0.0})
                    EXPECT_EQ(FormatLatLonText(index, angle, latitude, high).GetLength(), name.GetLength())
                        << index << " " << angle;
            }
}

TEST(LatLonTextFormats, PrintFormatsOfTheDatumTexts)
{
    EXPECT_STREQ(GetLatLonFormatString(0, true, false), "%2d;%02.2d;%06.3lf %1c");
    EXPECT_STREQ(GetLatLonFormatString(0, false, false), "%3d;%02.2d;%06.3lf %1c");
    EXPECT_STREQ(GetLatLonFormatName(7, false, true), "+ddd.ddddddddddd");
    EXPECT_STREQ(GetLatLonFormatMask(13, false, true), "### ##.####E");
}

TEST(LatLonTextFormats, IndexAboveFourteenSelectsNothing)
{
    sDms dms;
    // A valid record, so that an empty text below can come from the index alone.
    DegreesToDmsRounded(52.5, true, &dms, kDmsSecondsLimit);
    // The last value is what -1 becomes as a UINT.
    for (UINT index : {15u, 16u, 0xFFFFFFFFu}) {
        EXPECT_TRUE(FormatLatLonText(index, 52.5, true, false).IsEmpty());
        EXPECT_TRUE(FormatDmsText(index, dms, true, true).IsEmpty());
        EXPECT_TRUE(GetLatLonFormatName(index, true, false).IsEmpty());
        EXPECT_TRUE(GetLatLonFormatMask(index, false, true).IsEmpty());
        EXPECT_TRUE(GetLatLonFormatString(index, true, true).IsEmpty());
    }
}

TEST(LatLonTextFormats, RadiansShowTheFullSecondsWithoutCarry)
{
    const double angle = 10.0 + 20.0 / 60.0 + 30.0 / 3600.0;
    CString expected;
    // The factor is pi / 180. The angle is about 0.18 radians, which has 12 characters at ten
    // decimals, so the width of 13 puts one blank in front.
    expected.Format("%13.10lf", angle * 0.017453292519943295);
    EXPECT_EQ(FormatLatLonText(14, angle, true, false), expected);
}

TEST(LatLonTextFormats, RecordFormWithoutKindTakesItFromTheHemisphere)
{
    sDms dms;
    dms.degrees = 4;
    dms.minutes = 30;
    // Without an explicit kind, N and S in either case select the two-digit latitude form.
    for (char h : {'S', 's', 'N'}) {
        dms.hemisphere = h;
        EXPECT_EQ(FormatDmsText(8, dms, false).GetLength(), 13) << h; // "+dd;mm;ss.sss"
    }
    // X is no hemisphere letter and still gets the three-digit longitude form.
    for (char h : {'W', 'e', 'X'}) {
        dms.hemisphere = h;
        EXPECT_EQ(FormatDmsText(8, dms, false).GetLength(), 14) << h; // "+ddd;mm;ss.sss"
    }
    dms.hemisphere = 's';
    // The lower-case s becomes a minus sign placed next to the degrees, inside a padded field of
    // three. The whole 30 minutes also rely on a fresh sDms having zero seconds.
    EXPECT_STREQ(FormatDmsText(9, dms, false), " -4;30.00000");
}

TEST(DegreesToDmsRounded, CarriesAtTheSinglePrecisionLimit)
{
    sDms dms;
    // Floats just below 60 are about 0.0000038 apart, so 59.999999 becomes 60 in single precision.
    // The carry then runs through both parts: 60 seconds make 60 minutes, and 10 degrees become
    // 11.
    EXPECT_EQ(DegreesToDmsRounded(10.0 + 59.0 / 60.0 + 59.999999 / 3600.0, true, &dms, kDmsSecondsLimit),
              'N');
    EXPECT_EQ(dms.degrees, 11);
    EXPECT_EQ(dms.minutes, 0);
    EXPECT_EQ(dms.seconds, 0.0f);

    // 59.99999 still has a float of its own below 60, about 59.999989, so nothing is carried.
    DegreesToDmsRounded(10.0 + 59.0 / 60.0 + 59.99999 / 3600.0, false, &dms, kDmsSecondsLimit);
    EXPECT_EQ(dms.degrees, 10);
    EXPECT_EQ(dms.minutes, 59);
    EXPECT_NEAR(dms.seconds, 59.999989f, 2e-6f);
    EXPECT_EQ(dms.hemisphere, 'E');
}

TEST(DegreesToDmsRounded, HemispheresAndNoWrap)
{
    sDms dms;
    // Negative zero compares equal to zero and takes the positive letter, while -1e-12 below gets
    // S although its parts round to zero.
    EXPECT_EQ(DegreesToDmsRounded(-0.0, true, &dms, kDmsSecondsLimit), 'N');
    EXPECT_EQ(DegreesToDmsRounded(-0.0, false, &dms, kDmsSecondsLimit), 'E');
    EXPECT_EQ(DegreesToDmsRounded(-1e-12, true, &dms, kDmsSecondsLimit), 'S');
    EXPECT_EQ(DegreesToDmsRounded(-75.25, false, &dms, kDmsSecondsLimit), 'W');
    EXPECT_EQ(dms.degrees, 75);
    EXPECT_EQ(dms.minutes, 15);
    // The angle is 0.00000036 seconds short of 360, so it carries up to 360 and is not folded back
    // to 0.
    EXPECT_EQ(DegreesToDmsRounded(359.9999999999, false, &dms, kDmsSecondsLimit), 'E');
    EXPECT_EQ(dms.degrees, 360);
    EXPECT_EQ(dms.minutes, 0);
}

TEST(DegreesToDmsRounded, UnsplittableAnglesGiveAClearedRecord)
{
    // Degrees are held as int32_t, so these values can't be split. The last one shows that the top
    // of that range is refused as well.
    for (double angle : {std::numeric_limits<double>::quiet_NaN(), 1e20, -1e300,
                         std::numeric_limits<double>::infinity(), 2147483647.5}) {
        sDms dms;
        // A value other than zero, so that the clearing can be seen.
        dms.degrees = 7;
        const char h = DegreesToDmsRounded(angle, true, &dms, kDmsSecondsLimit);
        EXPECT_EQ(dms.degrees, 0) << angle;
        EXPECT_EQ(dms.minutes, 0) << angle;
        EXPECT_EQ(dms.seconds, 0.0f) << angle;
        EXPECT_EQ(dms.hemisphere, h);
        // NaN fails the comparison with zero, so S is expected for it.
        EXPECT_EQ(h, angle >= 0 ? 'N' : 'S') << angle;
    }
}

TEST(SplitDegreesToDms, NoCarry)
{
    int32_t d = 0, m = 0;
    float s = 0;
    char h = 0;
    // The sign goes into the letter alone and the parts stay positive. 59.9999 seconds are left as
    // they are, with no rounding up to the next minute.
    EXPECT_EQ(SplitDegreesToDms(-(12.0 + 59.0 / 60.0 + 59.9999 / 3600.0), true, &d, &m, &s, &h), 'S');
    EXPECT_EQ(d, 12);
    EXPECT_EQ(m, 59);
    EXPECT_NEAR(s, 59.9999f, 1e-4f);
    EXPECT_EQ(h, 'S');
}

TEST(DmsRecord, LayoutAndConversions)
{
    // The offsets and the size are a fixed layout: three four-byte fields, then the letter at 12,
    // padded to 16. Reordering or widening a member breaks it.
    static_assert(sizeof(sDms) == 16);
    EXPECT_EQ(offsetof(sDms, minutes), 4u);
    EXPECT_EQ(offsetof(sDms, seconds), 8u);
    EXPECT_EQ(offsetof(sDms, hemisphere), 12u);

    const double v = 4.0 + 53.0 / 60.0 + 1.5 / 3600.0;
    struct Case {
        char letter;
        double sign;
    } cases[] = {{'N', 1}, {'E', 1}, {'n', 1}, {'X', 1}, {0, 1}, {'S', -1}, {'s', -1}, {'W', -1}, {'w', -1}};
    // S and W in either case negate the value; an unknown letter and a zero byte count as
    // positive.
    for (const Case& c : cases) {
        sDms dms;
        dms.degrees = 4;
        dms.minutes = 53;
        dms.seconds = 1.5f;
        dms.hemisphere = c.letter;
        EXPECT_DOUBLE_EQ(DmsToDegrees(dms), c.sign * v) << c.letter;
        EXPECT_DOUBLE_EQ(DmsToDegrees(4, 53, 1.5f, c.letter), c.sign * v);
        EXPECT_DOUBLE_EQ(DmsToRadians(dms), c.sign * v * 0.017453292519943295);
    }
    for (char sign : {'-', 'S', 'W', 's', 'w'})
        EXPECT_DOUBLE_EQ(DmsPartsToRadians(4, 53, 1.5, sign), -v * 0.017453292519943295) << sign;
    for (char sign : {'+', 'N', 'E', ' '})
        EXPECT_DOUBLE_EQ(DmsPartsToRadians(4, 53, 1.5, sign), v * 0.017453292519943295) << sign;
}

TEST(ParseAngleText, AcceptedForms)
{
    // A minus sign and a south or west letter each negate, so -4;53;01.95 w comes out as
    // +4.883875. Blanks around the parts are accepted and stay in the text when they are inside
    // it.
    struct Case {
        const char* text;
        double value;
        const char* after; // the caller's text, trimmed and upper-cased
    } cases[] = {
        {"52;30;15.48N", 52.5043, "52;30;15.48N"},
        {"52;30.5", 52.0 + 30.5 / 60.0, "52;30.5"},
        {"52.5", 52.5, "52.5"},
        {" -4;53;01.95 w ", 4.883875, "-4;53;01.95 W"},
        {"-4;53;01.95", -4.883875, "-4;53;01.95"},
        {"4;53;1.95 s", -4.883875, "4;53;1.95 S"},
        {" +4 ; 30 ; 00 ", 4.5, "+4 ; 30 ; 00"},
        {"10;75", 10.0 + 75.0 / 60.0, "10;75"}, // 60 minutes or more stand as they are
        {"-.5e1", -5.0, "-.5E1"},
    };
    for (const Case& c : cases) {
        CString text(c.text);
        double value = 0.0;
        EXPECT_TRUE(ParseAngleText(text, &value)) << c.text;
        EXPECT_NEAR(value, c.value, 1e-12) << c.text;
        EXPECT_STREQ(text, c.after) << c.text;
    }
}

TEST(ParseAngleText, RejectedForms)
{
    // The groups are a wrong number of fields, a fraction before the last field, a sign in a later
    // field, fields without digits, and the words nan and inf, which the C runtime's own number
    // reader would accept.
    for (const char* bad : {"", "   ", "52;30;15;1", "52;;15", "52;30.5;10", "52;-30;0", "52.5;30", "N", "-",
                            "52 30", "abc", "52;30;nan", "52;30;inf", "--5", "5;.;1"}) {
        CString text(bad);
        // A failed parse must write zero; the 7.0 shows that it does.
        double value = 7.0;
        EXPECT_FALSE(ParseAngleText(text, &value)) << "'" << bad << "'";
        EXPECT_EQ(value, 0.0) << bad;
    }
}

TEST(ParseLatLonText, SplitsOrLeavesTheClearedRecord)
{
    // The seconds round to 60 in single precision, so the minutes go from 30 to 31.
    CString text("52;30;59.9999999S");
    sDms dms;
    ASSERT_TRUE(ParseLatLonText(text, &dms, true));
    EXPECT_EQ(dms.degrees, 52);
    EXPECT_EQ(dms.minutes, 31);
    EXPECT_EQ(dms.seconds, 0.0f);
    EXPECT_EQ(dms.hemisphere, 'S');

    // 1e300 is a readable number but too large to split, so it must fail like the unreadable
    // texts. With the latitude flag false, the cleared record carries E.
    for (const char* bad : {"x", "", "1e300"}) {
        CString t(bad);
        dms.degrees = 5;
        EXPECT_FALSE(ParseLatLonText(t, &dms, false)) << bad;
        EXPECT_EQ(dms.degrees, 0);
        EXPECT_EQ(dms.seconds, 0.0f);
        EXPECT_EQ(dms.hemisphere, 'E');
    }
}

TEST(ParseDmsTextToDegrees, FreeFormTexts)
{
    // The letter may stand at either end, but an explicit sign outranks it: +52 30 15.5 S stays
    // positive. Reading starts at the first digit, so .5 gives 5, and an exponent counts: 1e1 30
    // is 10 + 30 / 60 = 10.5.
    const double v = 52.0 + 30.0 / 60.0 + 15.5 / 3600.0;
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"N 52 30 15.5", v}, {"52 30 15.5 S", -v}, {"52°30'15.5\"W", -v},
        {"-52:30:15.5", -v}, {"+52 30 15.5 S", v}, {"52", 52.0},
        {"52 30", 52.5},     {"no digits", 0.0},   {"", 0.0},
        {"1e1 30", 10.5},    {".5", 5.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ParseDmsTextToDegrees(c.text), c.value, 1e-12) << c.text;
        EXPECT_NEAR(ParseDmsTextToRadians(c.text), c.value * 0.017453292519943295, 1e-14) << c.text;
    }
    EXPECT_EQ(ParseDmsTextToDegrees(nullptr), 0.0);
}

TEST(LatLonValidity, RangesAndHemispheres)
{
    sDms dms;
    // Exactly 90 is still valid, which relies on a fresh sDms starting with zero minutes and
    // seconds.
    dms.degrees = 90;
    for (char h : {'N', 'n', 'S', 's'}) {
        dms.hemisphere = h;
        EXPECT_TRUE(IsValidLatitude(dms)) << h;
        EXPECT_FALSE(IsValidLongitude(dms)) << h;
    }
    // Half a second past the pole is enough to leave the range.
    dms.seconds = 0.5f;
    dms.hemisphere = 'S';
    EXPECT_FALSE(IsValidLatitude(dms));
    dms.degrees = 180;
    dms.seconds = 0.0f;
    for (char h : {'E', 'e', 'W', 'w'}) {
        dms.hemisphere = h;
        EXPECT_TRUE(IsValidLongitude(dms)) << h;
        EXPECT_FALSE(IsValidLatitude(dms)) << h;
    }
    dms.minutes = 1;
    EXPECT_FALSE(IsValidLongitude(dms));
    EXPECT_TRUE(IsValidLatitude(-90.0));
    EXPECT_FALSE(IsValidLatitude(90.0000001));
    EXPECT_TRUE(IsValidLongitude(180.0));
    EXPECT_FALSE(IsValidLongitude(-180.0000001));
    // NaN compares false with both limits, so a check that merely looked for values beyond them
    // would let it through.
    EXPECT_FALSE(IsValidLatitude(std::numeric_limits<double>::quiet_NaN()));
}
