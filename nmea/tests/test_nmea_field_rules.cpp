// Each kind of field is taken only in the form NMEA 0183 gives it, in every
// sentence that carries one: positions "llll.ll,a" (latitude to 90, N or S)
// and "yyyyy.yy,a" (longitude to 180, E or W), times "hhmmss.ss" (hour 00-23,
// minute and second 00-59), dates "ddmmyy" and "dd,mm,yyyy" (days of the
// calendar), zone hours 00 to +-13 with minutes 00-59, and numbers "x.x" or
// "x" whole or empty. A field outside its form refuses the sentence; what
// was read before it stays. Times and dates are checked against pynmea2 and
// Python's datetime (tests/data/field_rules_pynmea2.txt, made by
// tests/data/make_field_rules.py); the formats leave a value that is not
// available empty.
#include "nmea/tests/nmea_fixture.h"

#include "platform/imports/UnitLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>

namespace
{
namespace field_rules
{

constexpr double kUnread = 77.0; // a latitude and longitude no row gives

// --- Positions ----------------------------------------------------------------------

struct PositionRow {
    const char* legend;
    const char* fields; // latitude, N/S, longitude, E/W
    bool accepted;
    double latitude, longitude; // as read; kUnread where the field is refused
};

// Every row in GGA (fix quality 1), RMC (status A) and GLL (status A), the
// three sentences a position comes in most. NMEA 0183: llll.ll,a with the
// latitude to 90 degrees and N or S, yyyyy.yy,a with the longitude to 180
// and E or W. A refused latitude leaves both untouched; a refused longitude
// keeps the latitude read before it.
TEST(NmeaFieldRules, PositionsOutOfFormOrRangeAreRefused)
{
    const double lat = 48.0 + 7.038 / 60.0, lon = 11.0 + 31.0 / 60.0;
    const PositionRow rows[] = {
        {"in form", "4807.038,N,01131.000,E", true, lat, lon},
        {"south and west", "4807.038,S,01131.000,W", true, -lat, -lon},
        {"latitude 90", "9000.000,N,01131.000,E", true, 90.0, lon},
        {"longitude 180 west", "4807.038,N,18000.000,W", true, lat, -180.0},
        {"latitude just above 90", "9000.001,N,01131.000,E", false, kUnread, kUnread},
        {"latitude 99", "9900.000,N,01131.000,E", false, kUnread, kUnread},
        {"latitude 99 south", "9959.999,S,01131.000,E", false, kUnread, kUnread},
        {"longitude just above 180", "4807.038,N,18000.001,E", false, lat, kUnread},
        {"longitude 181", "4807.038,N,18100.000,E", false, lat, kUnread},
        {"longitude 999, the mark of none", "4807.038,N,99900.000,W", false, lat, kUnread},
        {"latitude without hemisphere", "4807.038,,01131.000,E", false, kUnread, kUnread},
        {"latitude hemisphere X", "4807.038,X,01131.000,E", false, kUnread, kUnread},
        {"latitude hemisphere s", "4807.038,s,01131.000,E", false, kUnread, kUnread},
        {"latitude hemisphere E", "4807.038,E,01131.000,E", false, kUnread, kUnread},
        {"latitude hemisphere SS", "4807.038,SS,01131.000,E", false, kUnread, kUnread},
        {"longitude without hemisphere", "4807.038,N,01131.000,", false, lat, kUnread},
        {"longitude hemisphere w", "4807.038,N,01131.000,w", false, lat, kUnread},
        {"longitude hemisphere N", "4807.038,N,01131.000,N", false, lat, kUnread},
        {"longitude hemisphere X", "4807.038,N,01131.000,X", false, lat, kUnread},
        {"empty position under a fix", ",,,", false, 0.0, 0.0},
        {"empty latitude under a fix", ",,01131.000,E", false, 0.0, lon},
        {"empty longitude under a fix", "4807.038,N,,", false, lat, 0.0},
        {"hemisphere without latitude", ",N,01131.000,E", false, 0.0, lon},
    };
    CGGA gga(1);
    CRMC rmc(256);
    CGLL gll(4);
    const auto check = [](CNMEA& sentence, const std::string& body, const PositionRow& row) {
        SCOPED_TRACE(body);
        NmeaRecords r;
        r.position.dLatitude = r.position.dLongitude = kUnread;
        EXPECT_EQ(sentence.Parse(CString(WithChecksum(body)), &r.data), row.accepted ? TRUE : FALSE);
        EXPECT_NEAR(r.position.dLatitude, row.latitude, 1e-12);
        EXPECT_NEAR(r.position.dLongitude, row.longitude, 1e-12);
    };
    for (const PositionRow& row : rows) {
        SCOPED_TRACE(row.legend);
        const std::string position = row.fields;
        check(gga, "$GPGGA,123519," + position + ",1,08,0.9,545.4,M,46.9,M,,", row);
        check(rmc, "$GPRMC,123519,A," + position + ",022.4,084.4,230394,003.1,W", row);
        check(gll, "$GPGLL," + position + ",225444,A", row);
    }
}

// Without a fix an empty position is no position, and the sentence stands;
// with one it is refused in every sentence that carries a fix status.
TEST(NmeaFieldRules, EmptyPositionOnlyWithoutAFix)
{
    struct Row {
        std::string sentence;
        BOOL result;
    };
    const Row rows[] = {
        {"$GPGGA,123519,,,,,0,00,,,M,,M,,", TRUE},
        {"$GPGGA,123519,,,,,1,08,0.9,545.4,M,46.9,M,,", FALSE},
        {"$GPRMC,123519,V,,,,,,,230394,,", TRUE},
        {"$GPRMC,123519,A,,,,,,,230394,,", FALSE},
        {"$GPRMC,123519,A,,,,,022.4,084.4,230394,003.1,W", FALSE},
        {"$GPGLL,,,,,225444,V", TRUE},
        {"$GPGLL,,,,,225444,A", FALSE},
        {"$PTNL,GGK,123519,071203,,,,,0,00,,EHT,M", TRUE},
        {"$PTNL,GGK,123519,071203,,,,,3,08,1.2,EHT12.5,M", FALSE},
        {"$PMVXG,021,1.0,,,,,0,0,,,1", TRUE},
        {"$PMVXG,021,1.0,,,,,0,0,,,2", FALSE},
    };
    CGGA gga(1);
    CRMC rmc(256);
    CGLL gll(4);
    CGGK ggk(1024);
    CPMVXG pmvxg(1);
    for (const Row& row : rows) {
        CNMEA* sentence = row.sentence.find("GGA") != std::string::npos   ? static_cast<CNMEA*>(&gga)
                          : row.sentence.find("RMC") != std::string::npos ? static_cast<CNMEA*>(&rmc)
                          : row.sentence.find("GLL") != std::string::npos ? static_cast<CNMEA*>(&gll)
                          : row.sentence.find("GGK") != std::string::npos ? static_cast<CNMEA*>(&ggk)
                                                                          : static_cast<CNMEA*>(&pmvxg);
        NmeaRecords r;
        EXPECT_EQ(sentence->Parse(CString(WithChecksum(row.sentence)), &r.data), row.result) << row.sentence;
        EXPECT_EQ(r.position.dLatitude, 0.0) << row.sentence;
        EXPECT_EQ(r.position.dLongitude, 0.0) << row.sentence;
    }
}

// --- Times, dates and zones against pynmea2 and datetime ------------------------------

const std::map<std::string, ReferenceRow>& Readings()
{
    static const std::map<std::string, ReferenceRow> readings =
        ReadReferenceRows(HVL_TEST_DATA_DIR "/field_rules_pynmea2.txt");
    return readings;
}

std::string DateText(const SYSTEMTIME& t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", t.wYear, t.wMonth, t.wDay);
    return text;
}

std::unique_ptr<CNMEA> Make(const std::string& legend)
{
    const std::string kind = legend.substr(0, 3);
    if (kind == "rmc")
        return std::make_unique<CRMC>(256);
    if (kind == "gga")
        return std::make_unique<CGGA>(1);
    if (kind == "gll")
        return std::make_unique<CGLL>(4);
    return std::make_unique<CZDA>(32);
}

// Each row: whether the sentence stands, and the key pynmea2 and datetime
// give nothing for (the field refused for the same reason), or null where
// pynmea2 takes a field outside NMEA 0183's form (zones beyond +-13 hours,
// minutes of 60 and more: no zone of the earth). A sentence that stands
// gives the time and date pynmea2 gives; ZDA's zone is the hours with the
// minutes in their sign.
TEST(NmeaFieldRules, TimesDatesAndZonesAgainstPynmea2)
{
    struct Row {
        const char* legend;
        BOOL result;
        const char* noneFor;
        float zone = 0.0f;
    };
    const Row rows[] = {
        {"rmc time", TRUE, nullptr},
        {"rmc time with decimals", TRUE, nullptr},
        {"rmc time 23:59:59.99", TRUE, nullptr},
        {"rmc hour 99", FALSE, "time"},
        {"rmc hour 24", FALSE, "time"},
        {"rmc minute 60", FALSE, "time"},
        {"rmc second 60", FALSE, "time"},
        {"rmc time -12351", FALSE, "time"},
        {"rmc time 12351a", FALSE, "time"},
        {"rmc time of four digits", FALSE, "time"},
        {"rmc time point without decimals", FALSE, "time"},
        {"rmc time 123519.5x", FALSE, "time"},
        {"gga hour 99", FALSE, "time"},
        {"gga time -12351", FALSE, "time"},
        {"gga time 12351a", FALSE, "time"},
        {"gll time 12351a", FALSE, "time"},
        {"gll minute 60", FALSE, "time"},
        {"rmc date 29 February 2024", TRUE, nullptr},
        {"rmc date 32 March", FALSE, "date"},
        {"rmc date month 13", FALSE, "date"},
        {"rmc date 30 February", FALSE, "date"},
        {"rmc date 29 February 2009", FALSE, "date"},
        {"rmc date day 0", FALSE, "date"},
        {"rmc date month 0", FALSE, "date"},
        {"rmc date 23039a", FALSE, "date"},
        {"rmc date of seven digits", FALSE, "date"},
        {"zda date", TRUE, nullptr, -5.5f},
        {"zda date 29 February 2024", TRUE, nullptr, -5.5f},
        {"zda date 32 March", FALSE, "date"},
        {"zda date month 13", FALSE, "date"},
        {"zda date 30 February", FALSE, "date"},
        {"zda date 29 February 2009", FALSE, "date"},
        {"zda date 1a", FALSE, "date"},
        {"zda zone -13,59", TRUE, nullptr, -(13.0f + 59.0f / 60.0f)},
        {"zda zone 13,00", TRUE, nullptr, 13.0f},
        {"zda zone 99 h", FALSE, nullptr},
        {"zda zone 24 h", FALSE, nullptr},
        {"zda zone 14 h", FALSE, nullptr},
        {"zda zone -14 h", FALSE, nullptr},
        {"zda zone 1.0e11 h", FALSE, "zone"},
        {"zda zone 05.5 h", FALSE, "zone"},
        {"zda zone minutes 60", FALSE, nullptr},
        {"zda zone minutes 99", FALSE, nullptr},
        {"zda zone minutes 30.5", FALSE, "zone"},
    };
    ASSERT_EQ(Readings().size(), std::size(rows)) << "a row of the data file without its case";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.legend);
        const auto found = Readings().find(row.legend);
        ASSERT_NE(found, Readings().end());
        const ReferenceRow& reading = found->second;
        const std::unique_ptr<CNMEA> sentence = Make(row.legend);
        NmeaRecords r;
        EXPECT_EQ(sentence->Parse(CString(reading.sentence), &r.data), row.result) << reading.sentence;
        if (row.noneFor) {
            EXPECT_EQ(reading.values.at(row.noneFor), "") << "pynmea2 gives a " << row.noneFor;
        }
        if (!row.result)
            continue;
        EXPECT_EQ(ClockText(r.time), reading.values.at("time"));
        if (reading.values.count("date")) {
            EXPECT_EQ(DateText(r.time), reading.values.at("date"));
        }
        if (row.legend[0] == 'z') {
            EXPECT_FLOAT_EQ(r.data.fValue, row.zone);
        }
    }
}

// A time or date outside its form fills no part of the clock or date; the
// parsers alone, each form at its edges.
TEST(NmeaFieldRules, TimeAndDateParsers)
{
    struct Row {
        const char* text;
        BOOL (*parse)(std::string_view, SYSTEMTIME*);
        BOOL result;
    };
    const Row rows[] = {
        {"000000,", &CNMEA::ParseTime, TRUE},        {"235959.999,", &CNMEA::ParseTime, TRUE},
        {"235960,", &CNMEA::ParseTime, FALSE},       {"236059,", &CNMEA::ParseTime, FALSE},
        {"245959,", &CNMEA::ParseTime, FALSE},       {" 23519,", &CNMEA::ParseTime, FALSE},
        {"+12351,", &CNMEA::ParseTime, FALSE},       {"12 519,", &CNMEA::ParseTime, FALSE},
        {"123519.1.2,", &CNMEA::ParseTime, FALSE},   {"123519e1,", &CNMEA::ParseTime, FALSE},
        {"12351929,", &CNMEA::ParseTimeCompact, TRUE}, {"24351929,", &CNMEA::ParseTimeCompact, FALSE},
        {"1235192x,", &CNMEA::ParseTimeCompact, FALSE}, {"123519290,", &CNMEA::ParseTimeCompact, FALSE},
        {"070324", &CNMEA::ParseDate, TRUE},         {"290224,", &CNMEA::ParseDate, TRUE},
        {"290223,", &CNMEA::ParseDate, FALSE},       {"310424,", &CNMEA::ParseDate, FALSE},
        {"07032", &CNMEA::ParseDate, FALSE},         {"0703245,", &CNMEA::ParseDate, FALSE},
        {"-70324,", &CNMEA::ParseDate, FALSE},       {"030724,", &CNMEA::ParseDateUs, TRUE},
        {"130724,", &CNMEA::ParseDateUs, FALSE},     {"022924,", &CNMEA::ParseDateUs, TRUE},
        {"023024,", &CNMEA::ParseDateUs, FALSE},     {"07.03.2024", &CNMEA::ParseDateLong, TRUE},
        {"29,02,2100,", &CNMEA::ParseDateLong, FALSE}, {"29,02,2000,", &CNMEA::ParseDateLong, TRUE},
        {"07,03,20245", &CNMEA::ParseDateLong, FALSE}, {"07,03,-024,", &CNMEA::ParseDateLong, FALSE},
    };
    for (const Row& row : rows) {
        SYSTEMTIME t{};
        t.wYear = 1999;
        t.wMonth = t.wDay = 9;
        t.wHour = t.wMinute = t.wSecond = t.wMilliseconds = 9;
        EXPECT_EQ(row.parse(row.text, &t), row.result) << row.text;
        if (!row.result) {
            const bool clock = row.parse == &CNMEA::ParseTime || row.parse == &CNMEA::ParseTimeCompact;
            EXPECT_EQ(clock ? t.wHour + t.wMinute + t.wSecond + t.wMilliseconds : t.wYear + t.wMonth + t.wDay, 0)
                << row.text;
        }
    }
}

// --- Number fields ----------------------------------------------------------------------

// NMEA 0183's number fields are "x.x" (or "x" for whole numbers) or empty:
// printable junk inside one, an exponent, a blank or a second point is no
// number, and the sentence is refused instead of the number being cut.
TEST(NmeaFieldRules, NumberFieldsAreWholeOrRefused)
{
    struct Row {
        const char* legend;
        std::unique_ptr<CNMEA> sentence;
        std::string body;
        BOOL result;
        std::function<void(const NmeaRecords&)> expect = nullptr;
    };
    const auto course = [](float value) {
        return [=](const NmeaRecords& r) { EXPECT_FLOAT_EQ(r.data.fValue, value); };
    };
    const auto heading = [](double value) { return [=](const NmeaRecords& r) { EXPECT_EQ(r.value.dValue, value); }; };
    const auto height = [](double value) {
        return [=](const NmeaRecords& r) { EXPECT_NEAR(r.position.dHeight, value, 1e-9); };
    };
    std::vector<Row> rows;
    const auto add = [&](const char* legend, std::unique_ptr<CNMEA> sentence, const std::string& body, BOOL result,
                         std::function<void(const NmeaRecords&)> expect = nullptr) {
        rows.push_back({legend, std::move(sentence), body, result, std::move(expect)});
    };
    const std::string gga = "$GPGGA,123519,4807.038,N,01131.000,E,";
    add("vtg course", std::make_unique<CVTG>(16), "$GPVTG,084.4,T,,M,005.5,N,010.2,K", TRUE, course(84.4f));
    add("vtg course 08x4.4", std::make_unique<CVTG>(16), "$GPVTG,08x4.4,T,,M,005.5,N,010.2,K", FALSE);
    add("vtg magnetic 03x4.4", std::make_unique<CVTG>(16), "$GPVTG,,T,03x4.4,M,005.5,N,010.2,K", FALSE);
    add("vtg knots 5.5.1", std::make_unique<CVTG>(16), "$GPVTG,084.4,T,,M,5.5.1,N,010.2,K", FALSE);
    add("vtg km/h 1e1", std::make_unique<CVTG>(16), "$GPVTG,084.4,T,,M,,N,1e1,K", FALSE);
    add("rmc course 08x4.4", std::make_unique<CRMC>(256),
        "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,08x4.4,230394,003.1,W", FALSE);
    add("rmc speed 02x2.4", std::make_unique<CRMC>(256),
        "$GPRMC,123519,A,4807.038,N,01131.000,E,02x2.4,084.4,230394,003.1,W", FALSE);
    add("rmc course .5", std::make_unique<CRMC>(256),
        "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,.5,230394,003.1,W", TRUE, course(0.5f));
    add("gga altitude 545.4", std::make_unique<CGGA>(1), gga + "1,08,0.9,545.4,M,46.9,M,,", TRUE, height(545.4));
    add("gga altitude -5.", std::make_unique<CGGA>(1), gga + "1,08,0.9,-5.,M,46.9,M,,", TRUE, height(-5.0));
    add("gga altitude 54x5.4", std::make_unique<CGGA>(1), gga + "1,08,0.9,54x5.4,M,46.9,M,,", FALSE);
    add("gga altitude inf", std::make_unique<CGGA>(1), gga + "1,08,0.9,inf,M,46.9,M,,", FALSE);
    add("gga altitude with a blank", std::make_unique<CGGA>(1), gga + "1,08,0.9, 545.4,M,46.9,M,,", FALSE);
    add("gga separation 4x6.9", std::make_unique<CGGA>(1), gga + "1,08,0.9,545.4,M,4x6.9,M,,", FALSE);
    add("gga dilution 0.9x", std::make_unique<CGGA>(1), gga + "1,08,0.9x,545.4,M,46.9,M,,", FALSE);
    add("gga satellites 0x8", std::make_unique<CGGA>(1), gga + "1,0x8,0.9,545.4,M,46.9,M,,", FALSE);
    add("gga satellites 8.0", std::make_unique<CGGA>(1), gga + "1,8.0,0.9,545.4,M,46.9,M,,", FALSE);
    add("gga quality 1x", std::make_unique<CGGA>(1), gga + "1x,08,0.9,545.4,M,46.9,M,,", FALSE);
    add("gga age 1.5.3", std::make_unique<CGGA>(1), gga + "1,08,0.9,545.4,M,46.9,M,1.5.3,", FALSE);
    add("gga station 00x64", std::make_unique<CGGA>(1), gga + "1,08,0.9,545.4,M,46.9,M,3.0,00x64", FALSE);
    add("hdt 274.07", std::make_unique<CHDT>(8192), "$GPHDT,274.07,T", TRUE, heading(274.07));
    add("hdt 27x4.07", std::make_unique<CHDT>(8192), "$GPHDT,27x4.07,T", FALSE);
    add("hdt 274.07e0", std::make_unique<CHDT>(8192), "$GPHDT,274.07e0,T", FALSE);
    add("hdg deviation 1x", std::make_unique<CHDG>(16), "$HCHDG,101.1,1x,E,3.1,W", FALSE);
    add("hvd 3.1x", std::make_unique<CHVD>(32), "$GPHVD,3.1x,W", FALSE);
    add("dbt metres 1x.2", std::make_unique<CDBT>(1), "$SDDBT,40.0,f,1x.2,M,6.6,F", FALSE);
    add("hcc nan", std::make_unique<CHCC>(1), "$HCHCC,nan", FALSE);
    add("hrc 1234x", std::make_unique<CHRC>(256), "$HEHRC,1234x", FALSE);
    add("tss count 1x", std::make_unique<CTSS>(64), "$GPTSS,A,2,1x,03,05,1.2", FALSE);
    add("tss satellite 0x3", std::make_unique<CTSS>(64), "$GPTSS,A,2,2,0x3,05,1.2", FALSE);
    add("ggk height EHT12.5", std::make_unique<CGGK>(1024), "$PTNL,GGK,123519,071203,4807.038,N,01131.000,E,3,08,1.2,EHT12.5,M",
        TRUE, height(12.5));
    add("ggk height EHT1x.5", std::make_unique<CGGK>(1024), "$PTNL,GGK,123519,071203,4807.038,N,01131.000,E,3,08,1.2,EHT1x.5,M",
        FALSE);
    add("prc station 1x", std::make_unique<CPRC>(1), "$DGPRC,1x,2,3.0,4,5.0,6.0,7,8.0", FALSE);
    add("ref F4 4.0x", std::make_unique<CREF>(4), "$DGREF,1,2,3.0,4.0x,5.0,6.0", FALSE);
    add("pmvxg height 1x", std::make_unique<CPMVXG>(1), "$PMVXG,021,1.0,4807.038,N,01131.000,E,1x,0,,,2", FALSE);
    add("aas90 depth 1x", std::make_unique<CAAS90>(16384), "AAS90,070324,12351929,4807.038,01131.000,E,1x,x,y,1,end", FALSE);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.legend);
        NmeaRecords r;
        const std::string text = row.body.rfind("AAS90", 0) == 0 ? row.body + "\r\n" : WithChecksum(row.body);
        EXPECT_EQ(row.sentence->Parse(CString(text), &r.data), row.result) << text;
        if (row.expect)
            row.expect(r);
    }
}

// --- Formats of values that are not available ------------------------------------------

// A value that is not available (NaN, or the mark -999.0) leaves its field
// empty, a position with its hemisphere, and RMC and GLL then say "V"; an
// infinite dilution is none either, a finite one above the bound is 999.0
// and one below 1.0 in GGA is 1.0. WPL and WPX, which no reader reads back,
// leave a latitude or longitude beyond its field empty as well.
TEST(NmeaFieldRules, ValuesNotAvailableLeaveTheirFieldsEmpty)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float fnan = std::numeric_limits<float>::quiet_NaN(), finf = std::numeric_limits<float>::infinity();
    CGGA gga(1);
    CRMC rmc(256);
    CGLL gll(4);
    CTSS tss(64);
    CGGK ggk(1024);
    CHDT hdt(8192);
    CHRC hrc(256);
    CWPL wpl(2);
    CWPX wpx(32);
    struct Row {
        const char* legend;
        CNMEA* sentence;
        std::function<void(NmeaRecords&)> setup;
        std::vector<std::pair<size_t, std::string>> fields; // index behind the header, text
    };
    const auto record = [](double latitude, double longitude, double height, float hdop, float dop2) {
        return [=](NmeaRecords& r) {
            r.SetTime(2024, 3, 7, 12, 35, 19, 0);
            r.SetPosition(latitude, longitude, height);
            r.SetMotion(static_cast<float>(KnotsToUnits(5.0)), 84.4f);
            r.SetDops(hdop, dop2);
            r.result.nStatus = 0;
            r.data.nId = 1;
            r.data.nCode = 8;
            r.data.dAmount = 46.9;
            r.data.fValue = -999.0f;
            r.list[0] = 3;
        };
    };
    const auto heading = [](double value) {
        return [=](NmeaRecords& r) {
            r.data.nCode = 1;
            r.value.dValue = value;
        };
    };
    const Row rows[] = {
        {"rmc with a position", &rmc, record(48.1173, 11.5, 0.0, 0.9f, 1.2f),
         {{2, "A"}, {3, "4807.038000"}, {4, "N"}, {6, "E"}}},
        {"rmc NaN latitude", &rmc, record(nan, 11.5, 0.0, 0.9f, 1.2f),
         {{2, "V"}, {3, ""}, {4, ""}, {5, "01130.000000"}, {6, "E"}}},
        {"rmc NaN longitude", &rmc, record(48.1173, nan, 0.0, 0.9f, 1.2f), {{2, "V"}, {5, ""}, {6, ""}}},
        {"rmc longitude not available", &rmc, record(48.1173, -999.0, 0.0, 0.9f, 1.2f), {{2, "V"}, {5, ""}, {6, ""}}},
        {"gll NaN latitude", &gll, record(nan, 11.5, 0.0, 0.9f, 1.2f), {{1, ""}, {2, ""}, {6, "V"}}},
        {"gga NaN position", &gga, record(nan, nan, 0.0, 0.9f, 1.2f), {{2, ""}, {3, ""}, {4, ""}, {5, ""}}},
        {"gga NaN height", &gga, record(48.1173, 11.5, nan, 0.9f, 1.2f), {{9, ""}, {10, "M"}, {11, "00046.900"}}},
        {"gga NaN dilution", &gga, record(48.1173, 11.5, 0.0, fnan, 1.2f), {{8, ""}}},
        {"gga dilution not available", &gga, record(48.1173, 11.5, 0.0, -999.0f, 1.2f), {{8, ""}}},
        {"gga infinite dilution", &gga, record(48.1173, 11.5, 0.0, finf, 1.2f), {{8, ""}}},
        {"gga dilution above the bound", &gga, record(48.1173, 11.5, 0.0, 1234.0f, 1.2f), {{8, "999.0"}}},
        {"gga dilution below 1", &gga, record(48.1173, 11.5, 0.0, 0.5f, 1.2f), {{8, "1.0"}}},
        {"tss NaN dilution", &tss, record(48.1173, 11.5, 0.0, 0.9f, fnan), {{5, ""}}},
        {"tss infinite dilution", &tss, record(48.1173, 11.5, 0.0, 0.9f, finf), {{5, ""}}},
        {"tss dilution above the bound", &tss, record(48.1173, 11.5, 0.0, 0.9f, 1234.0f), {{5, "999.0"}}},
        {"ggk NaN dilution", &ggk, record(48.1173, 11.5, 0.0, 0.9f, fnan), {{10, ""}}},
        {"ggk infinite dilution", &ggk, record(48.1173, 11.5, 0.0, 0.9f, finf), {{10, ""}}},
        {"ggk dilution above the bound", &ggk, record(48.1173, 11.5, 0.0, 0.9f, 1234.0f), {{10, "999.0"}}},
        {"ggk NaN height", &ggk, record(48.1173, 11.5, nan, 0.9f, 1.2f), {{11, ""}, {12, "M"}}},
        {"hdt not available", &hdt, heading(-999.0), {{1, ""}, {2, "T"}}},
        {"hdt NaN", &hdt, heading(nan), {{1, ""}, {2, "T"}}},
        {"hdt -10", &hdt, heading(-10.0), {{1, "350.0"}}},
        {"hrc not available", &hrc, heading(-999.0), {{1, ""}}},
        // The written-only position sentences: an angle beyond its field
        // leaves its two fields empty, the other is written.
        {"wpl latitude 91", &wpl, record(91.0, 11.5, 0.0, 0.9f, 1.2f),
         {{1, ""}, {2, ""}, {3, "01130.000000"}, {4, "E"}}},
        {"wpl longitude -181", &wpl, record(48.1173, -181.0, 0.0, 0.9f, 1.2f),
         {{1, "4807.038000"}, {2, "N"}, {3, ""}, {4, ""}}},
        {"wpx longitude 180", &wpx, record(48.1173, 180.0, 0.0, 0.9f, 1.2f), {{3, "18000.000000"}, {4, "E"}}},
        {"wpx latitude -90.5", &wpx, record(-90.5, 11.5, 0.0, 0.9f, 1.2f), {{1, ""}, {2, ""}, {3, "01130.000000"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.legend);
        NmeaRecords r;
        row.setup(r);
        const CString text = row.sentence->Format(&r.data);
        const auto fields = SentenceFields(text);
        for (const auto& [index, expected] : row.fields) {
            ASSERT_LT(index, fields.size()) << text;
            EXPECT_EQ(fields[index], expected) << "field " << index << " of " << text;
        }
    }
}

} // namespace field_rules
} // namespace
