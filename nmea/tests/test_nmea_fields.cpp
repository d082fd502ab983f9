// Where a sentence's fields end: the checksum is never a field and a left-out
// last field reads as empty; a byte outside printable ASCII, a position not
// in ddmm.mm form and a cut checksum refuse the sentence; the local zone's
// minutes take the sign of its hours; a status is exactly "A" or "V", each
// number within its NMEA 0183 range and each unit letter the sentence's
// own; ZDA's four-digit year is the year; checksum digits are read in either
// case (the Magellan eXplorist 110's and EC-10X's sentences among the
// rows); the mode indicator "N" is no fix, course or speed, VTG's "E" no
// course or speed, and RMC's mode may stand in its variation letter's place
// (the Saab R4's and Motorola T805's lines, against gpsd's decodings) or
// behind an empty variation and letter; a count beyond the int range is
// refused; the writers leave a value beyond its field empty. Each case
// against what pynmea2 reads from the same sentence
// (tests/data/field_cases_pynmea2.txt, made by
// tests/data/make_field_cases.py), where pynmea2 reads it right.
#include "nmea/tests/nmea_fixture.h"

#include "platform/imports/UnitLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

// Named inside the anonymous namespace: the test files of a folder share a unit.
namespace
{
namespace field_cases
{

struct Pynmea2Reading {
    std::string sentence;
    std::map<std::string, std::string> values;
    std::map<std::string, std::string> gpsd; // gpsd's .chk decoding, for receivers' lines

    double Number(const std::string& key) const
    {
        const auto it = values.find(key);
        EXPECT_NE(it, values.end()) << key;
        EXPECT_FALSE(it == values.end() || it->second.empty()) << key << " is empty for pynmea2";
        return it == values.end() ? std::nan("") : std::atof(it->second.c_str());
    }
    const std::string& Text(const std::string& key) const
    {
        static const std::string none = "(no such key)";
        const auto it = values.find(key);
        return it == values.end() ? none : it->second;
    }
};

const std::map<std::string, Pynmea2Reading>& Readings()
{
    static const std::map<std::string, Pynmea2Reading> readings = [] {
        std::map<std::string, Pynmea2Reading> out;
        for (const auto& [legend, row] : ReadReferenceRows(HVL_TEST_DATA_DIR "/field_cases_pynmea2.txt"))
            out[legend] = Pynmea2Reading{row.sentence, row.values, row.second};
        return out;
    }();
    return readings;
}

// The kind the legend names first ("ec-10x gga ...", "saab r4 rmc ..." and
// "writer vtg ..." as well).
std::unique_ptr<CNMEA> Make(const std::string& legend)
{
    std::string kind = "zda";
    std::istringstream words(legend);
    for (std::string word; words >> word;)
        if (word == "gga" || word == "rmc" || word == "vtg" || word == "gll" || word == "hdt" || word == "dbt") {
            kind = word;
            break;
        }
    if (kind == "gga")
        return std::make_unique<CGGA>(1);
    if (kind == "rmc")
        return std::make_unique<CRMC>(256);
    if (kind == "vtg")
        return std::make_unique<CVTG>(16);
    if (kind == "gll")
        return std::make_unique<CGLL>(4);
    if (kind == "hdt")
        return std::make_unique<CHDT>(8192);
    if (kind == "dbt")
        return std::make_unique<CDBT>(1);
    return std::make_unique<CZDA>(32);
}

// Whether the sentence has bytes outside printable ASCII before its "*".
bool HasBytesOutsideAscii(const std::string& sentence)
{
    for (char c : sentence.substr(0, sentence.find('*')))
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            return true;
    return false;
}

// The sentence without its bytes outside printable ASCII (control
// characters, DEL, 0x80-0xFF), with the checksum of what is left.
std::string WithoutControlCharacters(const std::string& sentence)
{
    std::string body;
    for (char c : sentence.substr(0, sentence.find('*')))
        if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f)
            body += c;
    return WithChecksum(body);
}

using Check = std::function<void(const NmeaRecords&, const Pynmea2Reading&)>;

void SamePosition(const NmeaRecords& r, const Pynmea2Reading& p)
{
    EXPECT_NEAR(r.position.dLatitude, p.Number("latitude"), 1e-12);
    EXPECT_NEAR(r.position.dLongitude, p.Number("longitude"), 1e-12);
}

void SameGgaFix(const NmeaRecords& r, const Pynmea2Reading& p)
{
    SamePosition(r, p);
    EXPECT_EQ(r.position.nQuality, -std::atoi(p.Text("gps_qual").c_str()));
    EXPECT_EQ(r.data.nCode, std::atoi(p.Text("num_sats").c_str())) << "0 for an empty field";
    EXPECT_EQ(r.data.nTimeValid, 1);
}

void SameGga(const NmeaRecords& r, const Pynmea2Reading& p)
{
    EXPECT_EQ(ClockText(r.time), p.Text("timestamp"));
    SameGgaFix(r, p);
}

void SameRmcFix(const NmeaRecords& r, const Pynmea2Reading& p)
{
    EXPECT_EQ(r.position.nQuality, p.Text("status") == "A" ? 7 : 0);
    SamePosition(r, p);
    EXPECT_NEAR(UnitsToKnots(r.data.dAmount), p.Number("spd_over_grnd"), 1e-9);
    EXPECT_FLOAT_EQ(r.data.fValue, static_cast<float>(p.Number("true_course")));
    char date[32];
    std::snprintf(date, sizeof date, "%04u-%02u-%02u", r.time.wYear, r.time.wMonth, r.time.wDay);
    EXPECT_EQ(date, p.Text("datestamp"));
}

void SameRmc(const NmeaRecords& r, const Pynmea2Reading& p)
{
    EXPECT_EQ(ClockText(r.time), p.Text("timestamp"));
    SameRmcFix(r, p);
}

// The time of a sentence whose time field held a control character.
Check TimeAndFix(void (*fix)(const NmeaRecords&, const Pynmea2Reading&))
{
    return [fix](const NmeaRecords& r, const Pynmea2Reading& p) {
        EXPECT_EQ(ClockText(r.time), "12:35:19.000000");
        fix(r, p);
    };
}

void SameHeading(const NmeaRecords& r, const Pynmea2Reading& p)
{
    EXPECT_EQ(r.value.dValue, p.Number("heading"));
}

void Station(const NmeaRecords& r, INT station)
{
    EXPECT_EQ(r.position.nRefStation, station);
    EXPECT_EQ(r.data.nId, station);
}

// ZDA: the zone the library reads, and pynmea2's offset where pynmea2 reads
// it right (it adds the minutes with their own sign only, so "-05,30" is
// -4:30 and "-00,30" +0:30 there).
Check Zone(float hours, bool pynmea2Right)
{
    return [=](const NmeaRecords& r, const Pynmea2Reading& p) {
        EXPECT_EQ(r.data.fValue, hours);
        EXPECT_EQ(ClockText(r.time), p.Text("timestamp"));
        if (pynmea2Right) {
            EXPECT_FLOAT_EQ(r.data.fValue * 60.0f, static_cast<float>(p.Number("utc_offset_minutes")));
        }
    };
}

// Nothing of a refused position is taken, nor anything behind it.
void NoPosition(const NmeaRecords& r, const Pynmea2Reading&)
{
    EXPECT_EQ(r.position.dLatitude, 0.0);
    EXPECT_EQ(r.position.dLongitude, 0.0);
    EXPECT_EQ(r.data.nTimeValid, 0);
    EXPECT_EQ(r.position.fDilution, 0.0f);
}

// A sentence cut inside its checksum fills nothing.
void NothingFilled(const NmeaRecords& r, const Pynmea2Reading&)
{
    EXPECT_EQ(r.value.dValue, 0.0);
    EXPECT_EQ(r.time.wHour, 0);
    EXPECT_EQ(r.position.dLatitude, 0.0);
    EXPECT_EQ(r.data.nCode, 0);
    EXPECT_EQ(r.data.nTimeValid, 0);
}

// pynmea2 reads no valid fix from the sentence either.
void NoFixForPynmea2(const NmeaRecords&, const Pynmea2Reading& p)
{
    EXPECT_EQ(p.Text("is_valid"), "False");
}

// GLL's status and position as pynmea2 reads them: quality 7 for a valid
// fix, 0 for none.
void SameGllFix(const NmeaRecords& r, const Pynmea2Reading& p)
{
    SamePosition(r, p);
    EXPECT_EQ(r.position.nQuality, p.Text("is_valid") == "True" ? 7 : 0);
    EXPECT_EQ(ClockText(r.time), p.Text("timestamp"));
    EXPECT_EQ(r.data.nTimeValid, 1);
}

// ZDA's four-digit year as pynmea2's datestamp; nothing of a date refused.
void SameZdaDate(const NmeaRecords& r, const Pynmea2Reading& p)
{
    char date[32];
    std::snprintf(date, sizeof date, "%04u-%02u-%02u", r.time.wYear, r.time.wMonth, r.time.wDay);
    EXPECT_EQ(date, p.Text("datestamp"));
    EXPECT_EQ(r.data.nTimeValid, 1);
}

// A field out of NMEA 0183's range, unit or letter set that pynmea2 hands
// back as it stands, and the library refuses.
Check Pynmea2Keeps(const char* key, const char* text)
{
    return [=](const NmeaRecords&, const Pynmea2Reading& p) { EXPECT_EQ(p.Text(key), text); };
}

// A receiver's line as gpsd decodes it (its regression log's .chk): the
// fix's position, course and speed (m/s), or no fix where gpsd reports none.
void SameAsGpsd(const NmeaRecords& r, const Pynmea2Reading& p)
{
    ASSERT_FALSE(p.gpsd.empty()) << "no gpsd decoding stored";
    if (p.gpsd.count("report")) {
        EXPECT_EQ(p.gpsd.at("report"), "none");
        EXPECT_EQ(r.position.nQuality, 0);
        return;
    }
    EXPECT_EQ(r.position.nQuality, 7);
    EXPECT_NEAR(r.position.dLatitude, std::atof(p.gpsd.at("lat").c_str()), 1e-9);
    EXPECT_NEAR(r.position.dLongitude, std::atof(p.gpsd.at("lon").c_str()), 1e-9);
    if (p.gpsd.count("speed")) {
        EXPECT_NEAR(UnitsToKnots(r.data.dAmount) * 1852.0 / 3600.0, std::atof(p.gpsd.at("speed").c_str()), 5e-4);
    }
    if (p.gpsd.count("track") && !p.Text("true_course").empty()) {
        EXPECT_FLOAT_EQ(r.data.fValue, static_cast<float>(std::atof(p.gpsd.at("track").c_str())));
    }
}

// The mode "N" (not valid): no fix, and RMC's and VTG's course and speed
// none, where pynmea2 reads the fields.
void NotValid(const NmeaRecords& r, const Pynmea2Reading&)
{
    EXPECT_EQ(r.position.nQuality, 0);
    EXPECT_EQ(r.data.fValue, -999.0f);
    EXPECT_EQ(r.data.dAmount, -999.0);
}

// What a writer formats from a record beyond a field's bound: the row's
// sentence byte for byte, which pynmea2 reads with the field empty (where
// it reads empty fields as empty).
Check Writes(std::function<CString(NmeaRecords&)> format, const char* emptyKey)
{
    return [=](const NmeaRecords&, const Pynmea2Reading& p) {
        NmeaRecords w;
        EXPECT_EQ(std::string(format(w).GetString()), p.sentence);
        if (emptyKey) {
            EXPECT_EQ(p.Text(emptyKey), "") << emptyKey;
        }
    };
}

CString WriterGga(NmeaRecords& w, double longitude, INT quality)
{
    w.SetTime(2024, 3, 7, 12, 35, 19, 0);
    w.SetPosition(48.1173, longitude, 592.3);
    w.SetDops(0.9f, 1.7f);
    w.data.nId = quality;
    w.data.nCode = 8;
    w.data.dAmount = 46.9;
    w.data.fValue = -999.0f;
    return CGGA(1).Format(&w.data);
}

struct FieldCase {
    const char* legend; // the row of the data file
    BOOL result;
    Check check;
    bool pynmea2Reads = true; // else pynmea2 refuses the sentence as well
    bool lineEnd = true;      // handed with CR LF
};

TEST(NmeaFields, TableAgainstPynmea2)
{
    const std::vector<FieldCase> cases = {
        // The checksum is never a field; a left-out last field reads as empty.
        {"gga without station", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             SameGga(r, p);
             Station(r, -1); // not 6 from the checksum digits "6A"
             EXPECT_EQ(r.data.fValue, -999.0f);
             EXPECT_EQ(r.position.fDilution, -999.0f);
             EXPECT_EQ(p.Text("ref_station_id"), "");
         }},
        {"gga with station", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             SameGga(r, p);
             Station(r, std::atoi(p.Text("ref_station_id").c_str()));
             EXPECT_FLOAT_EQ(r.data.fValue, static_cast<float>(p.Number("age_gps_data")));
             EXPECT_NEAR(r.data.dAmount, p.Number("geo_sep"), 1e-12);
         }},
        // Two fields left out: the age is the sentence's end, not a field.
        {"gga without age and station", FALSE, nullptr},
        {"rmc without variation sense", TRUE, SameRmc},
        {"rmc with all fields", TRUE, SameRmc},
        {"vtg without km/h unit", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             EXPECT_EQ(r.data.nCode, 11);
             EXPECT_FLOAT_EQ(r.data.fValue, static_cast<float>(p.Number("true_track")));
             EXPECT_NEAR(UnitsToKnots(r.data.dAmount), p.Number("spd_over_grnd_kts"), 1e-5);
         }},
        {"vtg km/h only, unit left out", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             EXPECT_EQ(r.data.nCode, 10);
             EXPECT_FLOAT_EQ(r.data.fValue, static_cast<float>(p.Number("mag_track")));
             EXPECT_NEAR(UnitsToKph(r.data.dAmount), p.Number("spd_over_grnd_kmph"), 1e-9);
         }},
        // A time whose status is left out: the status reads empty, no fix,
        // as pynmea2 finds the sentence not valid.
        {"gll without status", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             SameGllFix(r, p);
             EXPECT_EQ(r.data.nCode, 4);
             EXPECT_EQ(r.position.nQuality, 0);
         }},
        {"gll with status", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             SamePosition(r, p);
             EXPECT_EQ(r.data.nCode, 4);
             EXPECT_EQ(r.position.nQuality, 7);
             EXPECT_EQ(ClockText(r.time), p.Text("timestamp"));
         }},
        // The heading is read; an empty "T" field fails the sentence.
        {"hdt without T", FALSE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             EXPECT_EQ(r.value.dValue, p.Number("heading"));
             EXPECT_EQ(p.Text("hdg_true"), "");
         }},
        {"hdt", TRUE,
         SameHeading},

        // A control character before the line end refuses the sentence; pynmea2
        // reads the field with the byte in it ("12351\x009"), so only the
        // fields around it are compared, on the sentence without it.
        {"gga with nul in time", FALSE, TimeAndFix(SameGgaFix)},
        {"rmc with nul in time", FALSE, TimeAndFix(SameRmcFix)},
        {"hdt with nul in heading", FALSE,
         [](const NmeaRecords& r, const Pynmea2Reading&) { EXPECT_EQ(r.value.dValue, 274.07); }},
        {"gll with nul in latitude", FALSE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             EXPECT_NEAR(r.position.dLatitude, 49.0 + 16.45 / 60.0, 1e-12);
             EXPECT_NEAR(r.position.dLongitude, p.Number("longitude"), 1e-12);
         }},
        {"gga with tab", FALSE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             SameGga(r, p);
             EXPECT_FLOAT_EQ(r.position.fDilution, 0.9f);
         }},
        {"hdt with unit separator", FALSE,
         SameHeading},
        {"hdt with delete", FALSE,
         SameHeading},

        // So do bytes 0x80-0xFF, which NMEA 0183 does not allow either.
        {"gga with 0xB0 in time", FALSE, TimeAndFix(SameGgaFix)},
        {"rmc with 0xFF in time", FALSE, TimeAndFix(SameRmcFix)},
        {"hdt with 0x80 in heading", FALSE,
         [](const NmeaRecords& r, const Pynmea2Reading&) { EXPECT_EQ(r.value.dValue, 274.07); }},
        {"gll with 0xE9 in latitude", FALSE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             EXPECT_NEAR(r.position.dLatitude, 49.0 + 16.45 / 60.0, 1e-12);
             EXPECT_NEAR(r.position.dLongitude, p.Number("longitude"), 1e-12);
         }},

        // A position is ddmm.mm or dddmm.mm with minutes below 60. pynmea2
        // gives no latitude for decimal degrees, as the library gives none.
        {"gga decimal degrees", FALSE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             NoPosition(r, p);
             EXPECT_EQ(p.Text("latitude"), "");
         }},
        {"gga minutes 75", FALSE, NoPosition},
        {"gga power-up minutes 60", FALSE, NoPosition},
        {"gga longitude minutes 60", FALSE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             EXPECT_NEAR(r.position.dLatitude, p.Number("latitude"), 1e-12); // read before the longitude
             EXPECT_EQ(r.position.dLongitude, 0.0);
             EXPECT_EQ(r.data.nTimeValid, 0);
         }},
        {"gll longitude of two degree digits", FALSE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             EXPECT_NEAR(r.position.dLatitude, p.Number("latitude"), 1e-12);
             EXPECT_EQ(r.position.dLongitude, 0.0);
         }},
        {"rmc decimal degrees", FALSE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             NoPosition(r, p);
             EXPECT_EQ(p.Text("latitude"), "");
         }},
        {"gga no fix, empty position", TRUE, SameGga},
        {"gga minutes 59.9999", TRUE, SameGga},

        // A "*" must have its two hex digits: a sentence cut inside its
        // checksum is refused, as pynmea2 refuses it, and fills nothing.
        {"hdt cut after one checksum digit", FALSE, NothingFilled, false, false},
        {"hdt cut at the asterisk", FALSE, NothingFilled, false, false},
        {"gga cut at the asterisk", FALSE, NothingFilled, false, false},

        // The local zone's minutes take the sign of its hours, "-00" included;
        // minutes with a sign of their own keep it.
        {"zda -05,30", TRUE, Zone(-5.5f, false)},
        {"zda -00,30", TRUE, Zone(-0.5f, false)},
        {"zda -00,45", TRUE, Zone(-0.75f, false)},
        {"zda -13,45", TRUE, Zone(-13.75f, false)},
        {"zda 05,45", TRUE, Zone(5.75f, true)},
        {"zda +05,30", TRUE, Zone(5.5f, true)},
        {"zda -05,-30", TRUE, Zone(-5.5f, true)},
        {"zda 05,-30", TRUE, Zone(4.5f, true)},
        {"zda -05 without minutes", TRUE, [](const NmeaRecords& r, const Pynmea2Reading& p) {
             EXPECT_EQ(r.data.fValue, -5.0f);
             EXPECT_EQ(p.Number("local_zone"), -5.0);
         }},
        {"zda -01,00", TRUE, Zone(-1.0f, true)},

        // Status: exactly "A" is a fix, "V" none; anything else refuses the
        // sentence. The eXplorist 110 writes its mode letter "N" where the
        // status belongs; pynmea2 reads no valid fix.
        {"gll explorist 110 status N", FALSE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             NoFixForPynmea2(r, p);
             EXPECT_EQ(r.data.nTimeValid, 0);
         }},
        {"gll status A", TRUE, SameGllFix},
        {"gll status V", TRUE, SameGllFix},
        {"gll status v", FALSE, NoFixForPynmea2},
        {"gll status X", FALSE, NoFixForPynmea2},
        {"gll status AX", FALSE, NoFixForPynmea2},
        {"gll status AV", FALSE, NoFixForPynmea2},
        {"gll time 999999 status X", FALSE, NoFixForPynmea2},
        {"rmc status V", TRUE, SameRmc},
        {"rmc status v", FALSE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             NoFixForPynmea2(r, p);
             EXPECT_EQ(r.position.dLatitude, 0.0) << "nothing behind the status is read";
             EXPECT_EQ(r.data.nTimeValid, 0);
         }},
        {"rmc status X", FALSE, NoFixForPynmea2},
        {"rmc status AX", FALSE, NoFixForPynmea2},
        {"rmc status AV", FALSE, NoFixForPynmea2},
        {"rmc status empty", FALSE, NoFixForPynmea2},

        // GGA's numbers: quality 0-8, no negative count, dilution or age,
        // stations 0-1023, heights finite and in metres. pynmea2 takes each
        // as it stands.
        {"gga quality 8", TRUE, SameGga},
        {"gga quality 9", FALSE, Pynmea2Keeps("gps_qual", "9")},
        {"gga quality 11", FALSE, Pynmea2Keeps("gps_qual", "11")},
        {"gga quality -1", FALSE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             EXPECT_EQ(p.Text("gps_qual"), "-1");
             EXPECT_EQ(r.position.nQuality, 0) << "not stored as +1";
         }},
        {"gga hdop -1.0", FALSE, Pynmea2Keeps("horizontal_dil", "-1.0")},
        {"gga satellites -5", FALSE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             EXPECT_EQ(p.Text("num_sats"), "-5");
             EXPECT_EQ(r.data.nCode, 0);
         }},
        {"gga age -3", FALSE, Pynmea2Keeps("age_gps_data", "-3")},
        {"gga station 1023", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             SameGga(r, p);
             Station(r, std::atoi(p.Text("ref_station_id").c_str()));
         }},
        {"gga station 1024", FALSE, Pynmea2Keeps("ref_station_id", "1024")},
        {"gga station -1", FALSE, Pynmea2Keeps("ref_station_id", "-1")},
        {"gga altitude of 400 digits", FALSE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             EXPECT_EQ(p.Text("altitude"), "inf");
             EXPECT_TRUE(std::isfinite(r.position.dHeight)) << "no height of +inf";
         }},
        {"gga altitude unit F", FALSE, Pynmea2Keeps("altitude_units", "F")},
        {"gga separation unit F", FALSE, Pynmea2Keeps("geo_sep_units", "F")},
        {"gga latitude 4807. without decimals", FALSE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             EXPECT_EQ(p.Text("lat"), "4807.");
             EXPECT_EQ(r.position.dLatitude, 0.0);
         }},

        // Courses and headings in [0, 360), no negative speed or depth,
        // variations to 180 degrees, the unit letters of the sentence.
        {"rmc course 359.9", TRUE, SameRmc},
        {"rmc course 360.0", FALSE, Pynmea2Keeps("true_course", "360.0")},
        {"rmc course -0.1", FALSE, Pynmea2Keeps("true_course", "-0.1")},
        {"rmc speed -0.5", FALSE, Pynmea2Keeps("spd_over_grnd", "-0.5")},
        {"rmc variation 181", FALSE, Pynmea2Keeps("mag_variation", "181.0")},
        {"rmc variation sense X", FALSE, Pynmea2Keeps("mag_var_dir", "X")},
        {"vtg course -5.0", FALSE, Pynmea2Keeps("true_track", "-5.0")},
        {"vtg magnetic 360.0", FALSE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             EXPECT_EQ(p.Text("mag_track"), "360.0");
             EXPECT_FLOAT_EQ(r.data.fValue, 54.7f) << "the true course read before it stays";
         }},
        {"vtg speed -0.5", FALSE, Pynmea2Keeps("spd_over_grnd_kts", "-0.5")},
        {"vtg unit letters swapped", FALSE, Pynmea2Keeps("true_track_sym", "N")},
        {"vtg km/h 01x0.2", FALSE, Pynmea2Keeps("spd_over_grnd_kmph", "01x0.2")},
        {"vtg in range", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             EXPECT_EQ(r.data.nCode, 11);
             EXPECT_FLOAT_EQ(r.data.fValue, static_cast<float>(p.Number("true_track")));
             EXPECT_NEAR(UnitsToKnots(r.data.dAmount), p.Number("spd_over_grnd_kts"), 1e-5);
         }},
        {"hdt 1000", FALSE, Pynmea2Keeps("heading", "1000.0")},
        {"hdt 360.0", FALSE, Pynmea2Keeps("heading", "360.0")},
        {"hdt 359.9", TRUE, SameHeading},
        {"dbt -5 m", FALSE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             EXPECT_EQ(p.Text("depth_meters"), "-5.0");
             EXPECT_EQ(r.value.dValue, 0.0);
         }},
        {"dbt unit X", FALSE, Pynmea2Keeps("unit_meters", "X")},
        {"dbt in range", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) { EXPECT_EQ(r.value.dValue, p.Number("depth_meters")); }},

        // ZDA's four digits are the year itself; there is no year 0.
        {"zda year 0001", TRUE, SameZdaDate},
        {"zda year 0094", TRUE, SameZdaDate},
        {"zda year 0000", FALSE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             EXPECT_EQ(r.time.wYear, 0);
             EXPECT_EQ(r.data.nTimeValid, 0);
             EXPECT_EQ(p.Text("datestamp"), "") << "datetime has no year 0";
         }},
        {"zda year 2004", TRUE, SameZdaDate},

        // Checksum digits in lower case are read; a wrong one stays wrong.
        {"ec-10x gga lower-case checksum", TRUE, SameGga},
        {"ec-10x rmc lower-case checksum", TRUE, SameRmc},
        {"ec-10x gll lower-case checksum", TRUE, SameGllFix},
        {"ec-10x gga wrong lower-case checksum", FALSE, nullptr, false},

        // The mode indicator: in RMC's variation letter field where a
        // receiver leaves the letter out (pynmea2 takes it for that letter),
        // behind it otherwise; "N" is no fix, course or speed (pynmea2 reads
        // GLL's status and RMC's alone; gpsd the mode too).
        {"saab r4 rmc mode in the variation's letter field", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             SameAsGpsd(r, p);
             SameRmc(r, p);
             EXPECT_EQ(p.Text("mag_var_dir"), "A");
         }},
        {"motorola t805 rmc mode behind variation 0", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             SameAsGpsd(r, p);
             EXPECT_EQ(r.data.fValue, -999.0f) << "an empty course";
         }},
        {"motorola t805 rmc course and mode", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             SameAsGpsd(r, p);
             SameRmc(r, p);
         }},
        {"motorola t805 rmc no fix, mode N", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             SameAsGpsd(r, p);
             NotValid(r, p);
             EXPECT_EQ(p.Text("is_valid"), "False");
         }},
        {"rmc variation without its letter", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             SameRmc(r, p);
             EXPECT_EQ(p.Text("mag_var_dir"), "");
         }},
        {"rmc status A, mode N", TRUE, NotValid},
        // NMEA 0183 2.3's RMC with the variation and its letter empty and
        // the mode behind them.
        {"rmc mode A behind an empty variation and letter", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             SameRmc(r, p);
             EXPECT_EQ(r.position.nQuality, 7);
             EXPECT_EQ(p.Text("mag_var_dir"), "");
         }},
        {"rmc mode N behind an empty variation and letter", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             NotValid(r, p);
             EXPECT_EQ(p.Text("is_valid"), "True") << "pynmea2 reads the status alone";
         }},
        // Estimated (dead reckoning): RMC keeps its fix, course and speed.
        {"rmc status A, mode E", TRUE, SameRmc},
        {"saab r4 gll mode D", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             SameAsGpsd(r, p);
             SameGllFix(r, p);
             EXPECT_EQ(p.Text("faa_mode"), "D");
         }},
        {"gll time and an empty status", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             SameGllFix(r, p);
             EXPECT_EQ(r.position.nQuality, 0);
         }},
        {"gll status A, mode N", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             SamePosition(r, p);
             EXPECT_EQ(r.position.nQuality, 0);
             EXPECT_EQ(ClockText(r.time), p.Text("timestamp"));
             EXPECT_EQ(p.Text("faa_mode"), "N");
         }},
        {"vtg mode N", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             NotValid(r, p);
             EXPECT_EQ(r.data.nCode, 0);
             EXPECT_EQ(p.Text("faa_mode"), "N");
         }},
        {"mtk-3301 vtg mode N", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             NotValid(r, p);
             EXPECT_EQ(p.Text("faa_mode"), "N");
         }},
        {"saab r4 vtg mode D", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             EXPECT_EQ(r.data.nCode, 11);
             EXPECT_FLOAT_EQ(r.data.fValue, static_cast<float>(p.Number("true_track")));
             EXPECT_NEAR(UnitsToKnots(r.data.dAmount), p.Number("spd_over_grnd_kts"), 1e-5);
         }},
        // Estimated: no course or speed, as gpsd's processVTG takes none,
        // where pynmea2 keeps the fields.
        {"vtg mode E", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             NotValid(r, p);
             EXPECT_EQ(r.data.nCode, 0);
             EXPECT_EQ(p.Text("true_track"), "84.4");
             EXPECT_EQ(p.Text("faa_mode"), "E");
         }},

        // A count beyond the int range: refused, where pynmea2 keeps the text.
        {"gga satellites of 11 digits", FALSE, Pynmea2Keeps("num_sats", "12345678901")},
        {"gga satellites of 400 digits", FALSE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             EXPECT_EQ(p.Text("num_sats"), std::string(400, '9'));
             EXPECT_EQ(r.data.nCode, 0);
         }},

        // The writers leave a field empty where the record's value is beyond it.
        {"writer gga longitude 181", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             Writes([](NmeaRecords& w) { return WriterGga(w, 181.0, 1); }, nullptr)(r, p);
             EXPECT_EQ(r.position.nQuality, 0);
             EXPECT_EQ(p.Text("gps_qual"), "0");
         }},
        {"writer gga quality 10", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             Writes([](NmeaRecords& w) { return WriterGga(w, 11.516666666666667, 10); }, "gps_qual")(r, p);
             EXPECT_EQ(r.position.nQuality, 0);
         }},
        {"writer rmc speed -0.5, variation 181", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             const auto rmc = [](NmeaRecords& w) {
                 w.SetTime(1994, 3, 23, 12, 35, 19, 0);
                 w.SetPosition(48.1173, 11.516666666666667, 0.0);
                 w.SetMotion(-0.5f, 84.4f);
                 w.result.nStatus = 0; // a valid result
                 w.data.fValue = 181.0f;
                 return CRMC(256).Format(&w.data);
             };
             Writes(rmc, "spd_over_grnd")(r, p);
             EXPECT_EQ(p.Text("mag_variation"), "");
             EXPECT_EQ(r.data.dAmount, -999.0);
             EXPECT_EQ(r.position.nQuality, 7);
         }},
        {"writer vtg speed -0.5", TRUE,
         [](const NmeaRecords& r, const Pynmea2Reading& p) {
             const auto vtg = [](NmeaRecords& w) {
                 w.SetMotion(-0.5f, 54.7f, -0.5f);
                 w.data.nCode = 11;
                 return CVTG(16).Format(&w.data);
             };
             Writes(vtg, "spd_over_grnd_kts")(r, p);
             EXPECT_EQ(r.data.dAmount, -999.0);
             EXPECT_FLOAT_EQ(r.data.fValue, static_cast<float>(p.Number("true_track")));
         }},
    };
    ASSERT_EQ(Readings().size(), cases.size()) << "a row of the data file without its case";
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.legend);
        const auto found = Readings().find(c.legend);
        ASSERT_NE(found, Readings().end());
        const Pynmea2Reading& reading = found->second;
        EXPECT_EQ(reading.values.empty(), !c.pynmea2Reads) << "pynmea2 reads the sentence";
        const std::unique_ptr<CNMEA> sentence = Make(c.legend);
        const std::string text =
            c.lineEnd ? reading.sentence : reading.sentence.substr(0, reading.sentence.size() - 2);
        const std::string cleaned = WithoutControlCharacters(reading.sentence);
        const bool controlled = c.lineEnd && HasBytesOutsideAscii(reading.sentence);
        NmeaRecords r;
        EXPECT_EQ(sentence->Parse(CString(text), &r.data), c.result) << text;
        if (controlled) {
            // Nothing of the sentence was taken; without the byte it reads whole.
            EXPECT_EQ(r.data.nTimeValid, 0);
            EXPECT_EQ(r.value.dValue, 0.0);
            EXPECT_EQ(r.position.dLatitude, 0.0);
            NmeaRecords clean;
            EXPECT_TRUE(sentence->Parse(CString(cleaned), &clean.data)) << cleaned;
            if (c.check)
                c.check(clean, reading);
        } else if (c.check) {
            c.check(r, reading);
        }
    }
}

// A NUL inside the text makes no difference once the line has ended: the
// bytes behind it belong to no sentence.
TEST(NmeaFields, ControlCharactersBehindTheLineEndDoNotCount)
{
    CHDT hdt(8192);
    NmeaRecords r;
    std::string text = WithChecksum("$GPHDT,274.07,T");
    text += std::string("\0\x01$GPHDT", 8);
    EXPECT_TRUE(hdt.Parse(CString(text), &r.data));
    EXPECT_EQ(r.value.dValue, 274.07);
    // A CR alone ends the line too.
    text = std::string("$GPHDT,274.07,T*03\r\0", 20);
    EXPECT_TRUE(hdt.Parse(CString(text), &r.data));
}

// Every byte of 0x80-0xFF at every place of a sentence, its checksum made
// right: refused, and nothing of it taken.
TEST(NmeaFields, BytesBeyondAsciiRefuseTheSentence)
{
    CGGA gga(1);
    CRMC rmc(256);
    CHDT hdt(8192);
    CGLL gll(4);
    const std::pair<CNMEA*, std::string> sentences[] = {
        {&gga, "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"},
        {&rmc, "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"},
        {&hdt, "$GPHDT,274.07,T"},
        {&gll, "$GPGLL,4916.45,N,12311.12,W,225444,A"},
    };
    for (const auto& [sentence, body] : sentences) {
        NmeaRecords whole;
        ASSERT_TRUE(sentence->Parse(CString(WithChecksum(body)), &whole.data)) << body;
        int accepted = 0;
        for (size_t at = 1; at <= body.size(); ++at) {
            for (int byte = 0x80; byte <= 0xFF; ++byte) {
                const std::string text = WithChecksum(body.substr(0, at) + static_cast<char>(byte) + body.substr(at));
                NmeaRecords r;
                accepted += sentence->Parse(CString(text), &r.data) ? 1 : 0;
                ExpectUntouched(r, nullptr, body);
            }
        }
        EXPECT_EQ(accepted, 0) << body;
    }
}

// Every quarter-hour zone written and read back, and every whole minute of
// the zones -13:59 to +13:59: format and parse are inverse.
TEST(NmeaFields, LocalZoneRoundTrip)
{
    CZDA zda(32);
    const auto written = [&](float zone) {
        NmeaRecords r;
        r.SetTime(2004, 3, 11, 16, 0, 12, 710);
        r.data.fValue = zone;
        return std::string(zda.Format(&r.data).str());
    };
    const auto read = [&](const std::string& sentence) {
        NmeaRecords r;
        EXPECT_TRUE(zda.Parse(CString(sentence), &r.data)) << sentence;
        return r.data.fValue;
    };
    for (int quarters = -55; quarters <= 55; ++quarters) {
        const float zone = static_cast<float>(quarters) / 4.0f;
        const std::string sentence = written(zone);
        const int minutes = std::abs(quarters) * 15;
        char fields[16];
        std::snprintf(fields, sizeof fields, ",%s%02d,%02d*", quarters < 0 ? "-" : "", minutes / 60,
                      minutes % 60);
        EXPECT_NE(sentence.find(fields), std::string::npos) << sentence;
        EXPECT_EQ(read(sentence), zone) << sentence;
    }
    for (int minutes = -(13 * 60 + 59); minutes <= 13 * 60 + 59; ++minutes) {
        char fields[16];
        const int whole = std::abs(minutes);
        std::snprintf(fields, sizeof fields, "%s%02d,%02d", minutes < 0 ? "-" : "", whole / 60, whole % 60);
        const std::string sentence = WithChecksum(std::string("$GPZDA,160012.71,11,03,2004,") + fields);
        const float zone = read(sentence);
        EXPECT_NEAR(zone * 60.0f, static_cast<float>(minutes), 1e-3f) << sentence;
        EXPECT_EQ(written(zone), sentence);
    }
    // Beyond the hours' two digits of +-13 no zone is written.
    for (const float beyond : {14.0f, -14.0f, 13.9999f, -999.0f})
        EXPECT_NE(written(beyond).find(",2004,,*"), std::string::npos) << beyond;
}

} // namespace field_cases
} // namespace
