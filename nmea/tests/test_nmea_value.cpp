// The heading, depth, correction, route and waypoint sentences.
#include "nmea/tests/nmea_fixture.h"

#include "platform/imports/UnitLibrary.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Checks how the heading, depth, correction, route and waypoint sentence classes read text into
// the fixture's records and print records back as text. Most parse tests hand RunParseTable rows
// of a sentence, the expected result and often a check on the records, then call ExpectParseNeeds
// with a sentence that parses. Format tests fill an NmeaRecords, call Format on its data member
// and compare the whole sentence, checksum included. Value builds the usual check, so a row can
// ask for a stored number even where the parse must fail. The last two tests go across the
// classes, for headers by code and for cut sentences.
std::function<void(const NmeaRecords&)> Value(double expected)
{
    return [=](const NmeaRecords& r) { EXPECT_DOUBLE_EQ(r.value.dValue, expected); };
}

const std::string kFollowing = "$IIHDT,111.1,T*27\r\n";

// A failed parse may still leave the heading behind: rows with a bad letter or checksum expect
// FALSE together with 234.2, while a sentence that may have been cut expects FALSE and 0.0. The
// return value, not a changed dValue, tells whether the sentence was good.
TEST(NmeaHdt, ParseTable)
{
    // Code 8 prints $HEHDT, yet the table also feeds $IIHDT text and expects TRUE, so parsing
    // accepts another talker than the one the object would write.
    CHDT hdt(8);
    RunParseTable(
        hdt, {
                 // nmea-simple 3.3.0, tests/HDT.ts.
                 {"true heading", "$IIHDT,234.2,T*25", TRUE, Value(234.2)},
                 {"M in the second field, value kept", WithChecksum("$HEHDT,234.2,M"), FALSE, Value(234.2)},
                 {"wrong checksum, value kept", "$IIHDT,234.2,T*26", FALSE, Value(234.2)},
                 {"empty heading", WithChecksum("$HEHDT,,T"), FALSE, Value(0.0)},
                 {"empty letter", WithChecksum("$HEHDT,234.2,"), FALSE, Value(234.2)},
                 {"missing letter", "$HEHDT,234.2\r\n", FALSE, Value(234.2)},
                 // Neither "*" nor a line end: the sentence may have been cut.
                 {"cut after the letter", "$HEHDT,234.2,T", FALSE, Value(0.0)},
                 {"cut in the checksum", "$IIHDT,234.2,T*2", FALSE, Value(0.0)},
                 {"over-long", WithChecksum("$HEHDT,234.2,T,x,y"), TRUE, Value(234.2)},
                 {"followed by another", "$HEHDT,234.2\r\n" + kFollowing, FALSE, Value(234.2)},
             });
    // The table above has already shown this sentence to parse, so a failure here points at the
    // records handed in and not at the text.
    ExpectParseNeeds(hdt, "$IIHDT,234.2,T*25", kNeedValue);
}

TEST(NmeaHdt, FormatTable)
{
    // The code picks the talker, and the heading is brought into the range from 0 to below 360
    // with one decimal: 365.0 becomes 5.0 and -10.0 becomes 350.0. Rounding matters before the
    // wrap, since 359.97 would otherwise print as 360.0, and a negative zero must not print its
    // sign.
    const struct {
        INT code;
        double heading;
        const char* text;
    } cases[] = {
        {8, 12.34, "$HEHDT,12.3,T"},
        {128, 365.0, "$INHDT,5.0,T"},
        {8192, 359.5, "$GPHDT,359.5,T"},
        // NMEA 0183's heading is unsigned and below 360, after rounding.
        {8, -10.0, "$HEHDT,350.0,T"},
        {8, 359.97, "$HEHDT,0.0,T"},
        {8, -0.0, "$HEHDT,0.0,T"},
    };
    // A fresh object and fresh records for each row keep one row's state out of the next. nCode =
    // 1 marks the heading as present; with code 0 Format returns an empty text, as checked after
    // the loop.
    for (const auto& c : cases) {
        CHDT hdt(c.code);
        NmeaRecords r;
        r.data.nCode = 1;
        r.value.dValue = c.heading;
        EXPECT_EQ(hdt.Format(&r.data), CString(WithChecksum(c.text))) << c.heading;
    }
    CHDT hdt(8);
    NmeaRecords r;
    EXPECT_EQ(hdt.Format(&r.data), "") << "code 0: no value";
    ExpectFormatNeeds(
        hdt, [](NmeaRecords& r) { r.data.nCode = 1; }, kNeedValue);
}

// The heading travels in hundredths without a decimal point, so 12345 reads as 123.45. In the
// other direction dAmount is printed the same way, 1.5 as 150. Parsing needs the first field to be
// filled: an empty one gives FALSE and leaves 0.0.
TEST(NmeaHrc, ParseAndFormat)
{
    CHRC hrc(256);
    RunParseTable(hrc, {
                           {"hundredths", WithChecksum("$HEHRC,12345,150"), TRUE, Value(123.45)},
                           {"empty", WithChecksum("$HEHRC,,150"), FALSE, Value(0.0)},
                           {"wrong checksum", "$HEHRC,12345,150*00", FALSE, Value(123.45)},
                           {"followed by another", "$HEHRC\r\n" + kFollowing, FALSE},
                       });
    ExpectParseNeeds(hrc, WithChecksum("$HEHRC,12345,150"), kNeedValue);
    // Used both for the direct comparison and by ExpectFormatNeeds, so the two start from the same
    // filled records.
    const auto record = [](NmeaRecords& r) {
        r.data.nCode = 1;
        r.value.dValue = 123.45;
        r.data.dAmount = 1.5;
    };
    NmeaRecords r;
    record(r);
    EXPECT_EQ(hrc.Format(&r.data), CString(WithChecksum("$HEHRC,12345,150")));
    ExpectFormatNeeds(hrc, record, kNeedValue);
}

// An east deviation is added to the sensor heading and a west one subtracted; with code 11 the
// variation follows by the same signs. So 98.3 with 1.5 W and 2.0 E gives 98.3 - 1.5 + 2.0 = 98.8.
// When the variation fails, the heading corrected by the deviation stays, 98.3 + 1.5 = 99.8, and
// the result is FALSE.
TEST(NmeaHdg, ParseTable)
{
    CHDG hdg(16);
    // Code 11 in the data record, set before the parse, asks for the variation to be applied. The
    // same sentence gives 98.3 without it and 98.3 - 12.6 = 85.7 with it.
    const auto trueHeading = [](NmeaRecords& r) { r.data.nCode = 11; };
    RunParseTable(
        hdg,
        {
            // nmea-simple 3.3.0, tests/HDG.ts.
            {"deviation, variation not applied", "$HCHDG,98.3,0.0,E,12.6,W*57", TRUE, Value(98.3)},
            {"variation applied with code 11", "$HCHDG,98.3,0.0,E,12.6,W*57", TRUE, Value(85.7), trueHeading},
            {"no deviation, no variation", WithChecksum("$HCHDG,98.3,,,,"), TRUE, Value(98.3), trueHeading},
            {"west deviation, east variation", WithChecksum("$HCHDG,98.3,1.5,W,2.0,E"), TRUE, Value(98.8),
             trueHeading},
            {"another deviation letter", WithChecksum("$HCHDG,98.3,1.5,X,2.0,E"), FALSE, Value(98.3)},
            {"deviation kept when the variation fails", WithChecksum("$HCHDG,98.3,1.5,E,,E"), FALSE,
             Value(99.8)},
            {"another variation letter", WithChecksum("$HCHDG,98.3,1.5,E,2.0,N"), FALSE, Value(99.8),
             trueHeading},
            {"empty heading", WithChecksum("$HCHDG,,1.5,E,2.0,E"), FALSE},
            {"wrong checksum", "$HCHDG,98.3,0.0,E,12.6,W*58", FALSE, Value(85.7), trueHeading},
            {"over-long", WithChecksum("$HCHDG,98.3,0.0,E,12.6,W,x"), TRUE, Value(98.3)},
            {"followed by another", "$HCHDG,98.3,1.5,E,2.0\r\n" + kFollowing, FALSE, Value(99.8),
             trueHeading},
        });
    ExpectParseNeeds(hdg, "$HCHDG,98.3,0.0,E,12.6,W*57", kNeedValue);
}

TEST(NmeaValueSentences, ParseTables)
{
    CHCC hcc(1);
    RunParseTable(hcc, {
                           {"value", WithChecksum("$HCHCC,45.5"), TRUE, Value(45.5)},
                           {"empty", WithChecksum("$HCHCC,"), FALSE},
                           {"wrong checksum", "$HCHCC,45.5*00", FALSE, Value(45.5)},
                       });
    // Code 4 makes this object the HDM sentence; the class also serves codes 2 and 512, as the
    // header table further down shows. The letter has to be M: with T the parse fails although the
    // value is stored.
    CHCD hdm(4);
    RunParseTable(hdm, {
                           // nmea-simple 3.3.0, tests/HDM.ts.
                           {"magnetic heading", "$IIHDM,201.5,M*24", TRUE, Value(201.5)},
                           {"their bad checksum, value kept", "$IIHDM,201.5,M*21", FALSE, Value(201.5)},
                           {"T instead of M", WithChecksum("$IIHDM,201.5,T"), FALSE, Value(201.5)},
                           {"empty letter", WithChecksum("$IIHDM,201.5,"), FALSE, Value(201.5)},
                           {"followed by another", "$IIHDM,201.5\r\n" + kFollowing, FALSE},
                       });
    // The direction letter gives the sign: 3.1 with W is stored as -3.1, with E as 3.1. Another
    // letter or an empty one fails the parse and leaves the number with its sign unchanged.
    CHVD hvd(32);
    RunParseTable(hvd, {
                           {"west negates", WithChecksum("$GPHVD,3.1,W"), TRUE, Value(-3.1)},
                           {"east keeps", WithChecksum("$GPHVD,3.1,E"), TRUE, Value(3.1)},
                           {"another letter", WithChecksum("$GPHVD,3.1,N"), FALSE, Value(3.1)},
                           {"empty letter", WithChecksum("$GPHVD,3.1,"), FALSE, Value(3.1)},
                       });
    // Code 64 runs the same class under the HVM header, so W has to negate here too.
    CHVD hvm(64);
    RunParseTable(hvm, {{"HVM", WithChecksum("$GPHVM,3.1,W"), TRUE, Value(-3.1)}});
    ExpectParseNeeds(hcc, WithChecksum("$HCHCC,45.5"), kNeedValue);
    ExpectParseNeeds(hdm, "$IIHDM,201.5,M*24", kNeedValue);
    ExpectParseNeeds(hvd, WithChecksum("$GPHVD,3.1,W"), kNeedValue);
}

// Of the three depths the metres are stored, but the feet before them must be there with their
// letter. A wrong feet letter is met before the metres and leaves 0.0; a wrong metres letter comes
// after the number and leaves 11.10. The fathoms may be absent altogether.
TEST(NmeaDbt, ParseTable)
{
    CDBT dbt(1);
    for (int unit : {UNIT_METERS, UNIT_FEET}) {
        SetUnit(unit); // the depth is metres whatever the survey unit
        RunParseTable(
            dbt,
            {
                // nmea-simple 3.3.0, tests/DBT.ts.
                {"metres with M", "$IIDBT,036.41,f,011.10,M,005.99,F*25", TRUE, Value(11.10)},
                // Each unit letter is the one DBT defines: "f", "M", "F".
                {"a metres unit DBT does not define", WithChecksum("$IIDBT,036.41,f,011.10,x,005.99,F"), FALSE,
                 Value(11.10)},
                {"fathoms' unit in place of feet", WithChecksum("$IIDBT,036.41,F,011.10,M,005.99,F"), FALSE,
                 Value(0.0)},
                {"without fathoms", WithChecksum("$IIDBT,036.41,f,011.10,M"), TRUE, Value(11.10)},
                {"empty metres field", WithChecksum("$IIDBT,036.41,f,,M,005.99,F"), FALSE},
                {"empty feet field", WithChecksum("$IIDBT,,f,011.10,M,005.99,F"), FALSE},
                {"empty metres unit", WithChecksum("$IIDBT,036.41,f,011.10,,005.99,F"), FALSE, Value(11.10)},
                {"wrong checksum", "$IIDBT,036.41,f,011.10,M,005.99,F*26", FALSE, Value(11.10)},
                {"followed by another", "$IIDBT,036.41,f,011.10\r\n" + kFollowing, FALSE},
            });
    }
    // SetUnit changes state that outlives this test's objects, so metres are put back for whatever
    // runs next.
    SetUnit(UNIT_METERS);
    ExpectParseNeeds(dbt, "$IIDBT,036.41,f,011.10,M,005.99,F*25", kNeedValue);
}

// The correction sentences store fields in their own order, not the text's.
TEST(NmeaCorrections, FieldOrder)
{
    // The numbers all differ, so one stored in the wrong place shows at once. The first field is
    // the station and the fourth, 4, goes to nCommon outside the block; the block takes the rest:
    // 2, 3.5, 5.5, 6.5, 7 and 8.5.
    const std::string prc = WithChecksum("$DGPRC,17,2,3.5,4,5.5,6.5,7,8.5");
    const auto block = [](const sNmeaDgpsBlock& b) {
        EXPECT_EQ(b.nF2, 2);
        EXPECT_EQ(b.dF3, 3.5);
        EXPECT_EQ(b.dF5, 5.5);
        EXPECT_EQ(b.dF6, 6.5);
        EXPECT_EQ(b.nF7, 7);
        EXPECT_EQ(b.dF8, 8.5);
    };
    // The station number is expected in two places, the data record's nId and the correction
    // record, and both must be filled by one parse.
    const auto stationAndCommon = [](const NmeaRecords& r) {
        EXPECT_EQ(r.data.nId, 17);
        EXPECT_EQ(r.dgps.nStation, 17);
        EXPECT_EQ(r.dgps.nCommon, 4);
    };
    CPRC prcSentence(1);
    RunParseTable(prcSentence, {
                                   {"PRC", prc, TRUE,
                                    [&](const NmeaRecords& r) {
                                        stationAndCommon(r);
                                        block(r.dgps.prc);
                                        EXPECT_EQ(r.dgps.ddc.nF2, 0) << "the DDC block untouched";
                                    }},
                                   {"empty fields read 0", WithChecksum("$DGPRC,,,,,,,,"), TRUE,
                                    [](const NmeaRecords& r) { EXPECT_EQ(r.dgps.prc.dF8, 0.0); }},
                                   {"missing field", WithChecksum("$DGPRC,17,2,3.5,4,5.5"), FALSE},
                                   {"wrong checksum", "$DGPRC,17,2,3.5,4,5.5,6.5,7,8.5*00", FALSE,
                                    [&](const NmeaRecords& r) { block(r.dgps.prc); }},
                               });
    const std::string ddc = WithChecksum("$DGDDC,17,2,3.5,4,5.5,6.5,7,8.5");
    // The code changes the header, not the target: a CPRC of code 2 reads $DGDDC text and still
    // fills the prc block, while a CDDC fills the ddc block from the same text.
    CPRC prcAsDdc(2);
    RunParseTable(prcAsDdc, {{"a PRC object of code 2 fills the PRC block", ddc, TRUE,
                              [&](const NmeaRecords& r) { block(r.dgps.prc); }}});
    CDDC ddcSentence(2);
    RunParseTable(ddcSentence, {{"DDC", ddc, TRUE, [&](const NmeaRecords& r) {
                                     stationAndCommon(r);
                                     block(r.dgps.ddc);
                                     // nF2 would be 2 if the DDC sentence had been written to the
                                     // PRC block as well.
                                     EXPECT_EQ(r.dgps.prc.nF2, 0);
                                 }}});
    // Here the fields keep the order of the text: the station number goes to both nId and the
    // station record, and the five after it follow one by one.
    CREF ref(4);
    RunParseTable(ref, {
                           {"REF", WithChecksum("$DGREF,9,2,3.5,4.5,5.5,6.5"), TRUE,
                            [](const NmeaRecords& r) {
                                EXPECT_EQ(r.data.nId, 9);
                                EXPECT_EQ(r.station.nStation, 9);
                                EXPECT_EQ(r.station.nF2, 2);
                                EXPECT_EQ(r.station.dF3, 3.5);
                                EXPECT_EQ(r.station.dF4, 4.5);
                                EXPECT_EQ(r.station.dF5, 5.5);
                                EXPECT_EQ(r.station.dF6, 6.5);
                            }},
                           {"missing field", WithChecksum("$DGREF,9,2,3.5"), FALSE},
                       });
    ExpectParseNeeds(prcSentence, prc, kNeedDgps);
    ExpectParseNeeds(ddcSentence, ddc, kNeedDgps);
    ExpectParseNeeds(ref, WithChecksum("$DGREF,9,2,3.5,4.5,5.5,6.5"), kNeedStation);
}

// The base record of the route tests. fValue is the total of sentences, dAmount the number of this
// one, nCode 1 the letter w and 0 the letter c, and nId the count of waypoints taken from list.
// Unchanged it prints 2,1,w,R7,101,102,103.
void RouteRecord(NmeaRecords& r)
{
    r.data.fValue = 2.0f;
    r.data.dAmount = 1.0;
    r.data.nCode = 1;
    std::strcpy(r.data.szRouteId, "R7");
    r.data.nId = 3;
    r.list[0] = 101;
    r.list[1] = 102;
    r.list[2] = 103;
    r.list[3] = 999; // beyond the count
}

// Each row starts from RouteRecord and changes what its legend names. The totals show the edge
// cases: 0 leaves the field empty, while 0.5 counts as a total and prints 1. A sentence number of
// -4 is raised to 1.
TEST(NmeaRoute, RteFormat)
{
    CRTE rte(1);
    const struct {
        const char* legend;
        std::function<void(NmeaRecords&)> change;
        const char* text;
    } cases[] = {
        {"working route", [](NmeaRecords&) {}, "$GPRTE,2,1,w,R7,101,102,103"},
        {"a total of 0 leaves the field empty", [](NmeaRecords& r) { r.data.fValue = 0.0f; },
         "$GPRTE,,1,w,R7,101,102,103"},
        {"a total of 0.5 prints 1", [](NmeaRecords& r) { r.data.fValue = 0.5f; },
         "$GPRTE,1,1,w,R7,101,102,103"},
        {"sentence number at least 1", [](NmeaRecords& r) { r.data.dAmount = -4.0; },
         "$GPRTE,2,1,w,R7,101,102,103"},
        {"complete route", [](NmeaRecords& r) { r.data.nCode = 0; }, "$GPRTE,2,1,c,R7,101,102,103"},
        {"an empty identifier prints 1", [](NmeaRecords& r) { r.data.szRouteId[0] = '\0'; },
         "$GPRTE,2,1,w,1,101,102,103"},
        {"no waypoints", [](NmeaRecords& r) { r.data.nId = 0; }, "$GPRTE,2,1,w,R7"},
        {"an identifier filling its array",
         [](NmeaRecords& r) {
             // Leaves no terminating zero in the array, so Format has to stop at the array's size.
             // The count is set to 0 so that nothing follows the identifier in the text.
             std::memset(r.data.szRouteId, 'X', sizeof r.data.szRouteId);
             r.data.nId = 0;
         },
         "$GPRTE,2,1,w,XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"},
    };
    for (const auto& c : cases) {
        NmeaRecords r;
        RouteRecord(r);
        c.change(r);
        EXPECT_EQ(rte.Format(&r.data), CString(WithChecksum(c.text))) << c.legend;
    }
    CRTE rtx(16);
    NmeaRecords r;
    RouteRecord(r);
    EXPECT_EQ(rtx.Format(&r.data), CString(WithChecksum("$GPRTX,2,1,w,R7,101,102,103")));
    ExpectFormatNeeds(rte, RouteRecord, kNeedList);
}

// Holds a geographic and a grid position, as WPX can print either. 48.1173 degrees prints as
// 4807.038 because 0.1173 * 60 = 7.038 minutes, and -11.51666 as 01131.0 with the letter W. The
// amount 1852.0 is one nautical mile in metres.
void WaypointRecord(NmeaRecords& r)
{
    r.SetPosition(48.1173, -11.516666666666667, 0.0);
    r.result.SetField(NodeResultField::Easting, 123456.789);
    r.result.SetField(NodeResultField::Northing, 6543210.5);
    r.data.nId = 42;
    r.data.dAmount = 1852.0;
    r.data.nCode = 43;
}

TEST(NmeaRoute, WaypointFormats)
{
    CWPL wpl(2);
    CWPX wpx(32);
    CWCV wcv(8);
    CWNC wnc(4);
    NmeaRecords r;
    WaypointRecord(r);
    EXPECT_EQ(wpl.Format(&r.data), CString(WithChecksum("$GPWPL,4807.038000,N,01131.000000,W,42")));
    EXPECT_EQ(wpx.Format(&r.data),
              CString(WithChecksum("$WPX,4807.038000,N,01131.000000,W,42,1852.0,x,0.0")));
    // The second argument picks the coordinates: 0 gives the same text as Format, and 1 puts
    // easting and northing, with two decimals and the letter U, in place of latitude and
    // longitude.
    EXPECT_EQ(wpx.FormatWith(&r.data, 0), wpx.Format(&r.data));
    EXPECT_EQ(wpx.FormatWith(&r.data, 1),
              CString(WithChecksum("$WPX,123456.79,U,6543210.50,U,42,1852.0,x,0.0")))
        << "easting first";
    // The distance in metres is printed twice, 1852.0 as 1.000 nautical miles and as 1.852
    // kilometres. The two waypoint numbers after it come from nId and nCode.
    EXPECT_EQ(wnc.Format(&r.data), CString(WithChecksum("$GPWNC,1.000,N,1.852,K,42,43")));
    for (int unit : {UNIT_METERS, UNIT_FEET}) {
        SetUnit(unit);
        // The record carries the speed in the survey unit, so it is converted from knots here and
        // Format has to turn it back: 7.25 must come out under both units.
        r.data.dAmount = KnotsToUnits(7.25);
        EXPECT_EQ(wcv.Format(&r.data), CString(WithChecksum("$GPWCV,7.25,N,42"))) << unit;
    }
    SetUnit(UNIT_METERS);
    ExpectFormatNeeds(wpl, WaypointRecord, kNeedResult);
    ExpectFormatNeeds(wpx, WaypointRecord, kNeedResult);
    // Speed and distance are printed from the data record alone, hence no need flag; the two
    // position sentences above depend on the result record.
    ExpectFormatNeeds(wcv, WaypointRecord, 0);
    ExpectFormatNeeds(wnc, WaypointRecord, 0);
    NmeaRecords none;
    EXPECT_EQ(wpx.FormatWith(nullptr, 1), "");
    EXPECT_FALSE(wpl.Parse(CString(WithChecksum("$GPWPL,4807.038000,N,01131.000000,W,42")), &none.data))
        << "format only";
}

// Every code of every header table, and one outside each.
TEST(NmeaHeaders, EveryCodeOfEveryTable)
{
    // One class with the codes it knows and the header expected for each. The codes overlap
    // between classes, so a code has a meaning only together with its class.
    struct Row {
        std::function<CNMEA*(INT)> make;
        std::vector<std::pair<INT, const char*>> table;
    };
    // The argument serves only for its type: decltype(tag) names the class, and the inner function
    // makes a new object of it for a code. The caller owns the pointer, which the loops below hand
    // to a unique_ptr at once.
    const auto make = [](auto tag) { return [](INT code) -> CNMEA* { return new decltype(tag)(code); }; };
    const Row rows[] = {
        {make(CGGA(0)), {{1, "$GPGGA"}, {2048, "$INGGA"}}},
        {make(CGLL(0)), {{2, "GLL"}, {4, "$GPGLL"}, {8, "$GPGLL"}, {512, "$NGGLL"}}},
        {make(CVTG(0)), {{16, "$GPVTG"}}},
        {make(CZDA(0)), {{32, "$GPZDA"}}},
        {make(CTSS(0)), {{64, "$GPTSS"}, {128, "$PTNL,TSS"}}},
        {make(CRMC(0)), {{256, "$GPRMC"}}},
        {make(CGGK(0)), {{1024, "$PTNL,GGK"}, {4096, "$GPGGK"}}},
        {make(CAAS90(0)), {{16384, "AAS90"}}},
        {make(CPMVXG(0)), {{1, "$PMVXG,021"}, {2, "$PMVXG,121"}}},
        {make(CHDT(0)), {{8, "$HEHDT"}, {128, "$INHDT"}, {8192, "$GPHDT"}}},
        {make(CHRC(0)), {{256, "HRC"}}},
        {make(CHDG(0)), {{16, "HDG"}}},
        {make(CHCC(0)), {{1, "HCC"}}},
        {make(CHCD(0)), {{2, "HCD"}, {4, "HDM"}, {512, "HSC"}}},
        {make(CHVD(0)), {{32, "HVD"}, {64, "HVM"}}},
        {make(CDBT(0)), {{1, "DBT"}}},
        {make(CPRC(0)), {{1, "$DGPRC"}, {2, "$DGDDC"}}},
        {make(CDDC(0)), {{2, "$DGDDC"}}},
        {make(CREF(0)), {{4, "$DGREF"}}},
        {make(CRTE(0)), {{1, "$GPRTE"}, {16, "$GPRTX"}}},
        {make(CWPL(0)), {{2, "$GPWPL"}}},
        {make(CWPX(0)), {{32, "$WPX"}}},
        {make(CWCV(0)), {{8, "$GPWCV"}}},
        {make(CWNC(0)), {{4, "$GPWNC"}}},
    };
    for (const Row& row : rows) {
        for (const auto& [code, header] : row.table) {
            std::unique_ptr<CNMEA> s(row.make(code));
            EXPECT_EQ(s->GetTalker(), code) << header;
            EXPECT_EQ(s->GetHeader(), header);
            // The type is the last three characters whatever the form of the header: $PTNL,GGK
            // gives GGK and $PMVXG,021 gives 021.
            EXPECT_EQ(s->GetSentenceType(), CString(header).Right(3));
        }
        // None of the tables holds 3, so it serves as the unknown code for each class: the talker
        // falls back to 0 and the header is empty.
        std::unique_ptr<CNMEA> outside(row.make(3));
        EXPECT_EQ(outside->GetTalker(), 0) << row.table[0].second;
        EXPECT_EQ(outside->GetHeader(), "") << row.table[0].second;
    }
}

// Every cut of a fixture handed without its line end: refused, filling
// nothing, unless it holds the whole checksum field.
TEST(NmeaValueCuts, CutSentencesAreRefusedAndFillNothing)
{
    // The sentences used here parse when whole, as the tables above show, so a refusal comes from
    // the cut and not from the fields.
    CHDT hdt(8);
    ExpectCuts(hdt, "$IIHDT,234.2,T*25\r\n");
    CHRC hrc(256);
    ExpectCuts(hrc, WithChecksum("$HEHRC,12345,150"));
    CHCD hdm(4);
    ExpectCuts(hdm, "$IIHDM,201.5,M*24\r\n");
    CHDG hdg(16);
    ExpectCuts(hdg, "$HCHDG,98.3,0.0,E,12.6,W*57\r\n");
    CDBT dbt(1);
    ExpectCuts(dbt, "$IIDBT,036.41,f,011.10,M,005.99,F*25\r\n");
    CPRC prc(1);
    ExpectCuts(prc, WithChecksum("$DGPRC,17,2,3.5,4,5.5,6.5,7,8.5"));
    CREF ref(4);
    ExpectCuts(ref, WithChecksum("$DGREF,9,2,3.5,4.5,5.5,6.5"));
}

} // namespace
