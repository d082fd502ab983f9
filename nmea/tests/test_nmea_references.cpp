// The library against independent NMEA readers and writers: sentences of
// nmea-simple's tests and of pynmea2 read by the library, and the library's
// sentences printed for pynmea2 (tests/python/nmea_reference_check.py).
#include "nmea/tests/nmea_fixture.h"

#include "platform/imports/PpsTime.h"
#include "platform/imports/UnitLibrary.h"
#include "platform/win32/Time.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace
{

// Returns one vector of tab-separated fields for each data line of a file in the test data
// directory. If the file cannot be opened, a non-fatal failure is recorded and the result is
// empty, so the callers' ASSERT on the row count is what stops them.
std::vector<std::vector<std::string>> ReadRows(const std::string& name)
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/" + name);
    EXPECT_TRUE(in) << name;
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::stringstream split(line);
        std::string field;
        // An empty field between two tabs is kept, but an empty last field is dropped: "a\tb\t"
        // gives two fields, not three. NpmDecodings relies on this when it accepts rows of two
        // fields.
        while (std::getline(split, field, '\t'))
            fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

// Maps the kind named in a fixture row to its class and hands the code to the constructor. An
// unknown kind records a failure and still returns a base object, so the caller can dereference
// the result.
std::unique_ptr<CNMEA> MakeSentence(const std::string& kind, INT code)
{
    if (kind == "GGA")
        return std::make_unique<CGGA>(code);
    if (kind == "GLL")
        return std::make_unique<CGLL>(code);
    if (kind == "VTG")
        return std::make_unique<CVTG>(code);
    if (kind == "ZDA")
        return std::make_unique<CZDA>(code);
    if (kind == "RMC")
        return std::make_unique<CRMC>(code);
    if (kind == "GGK")
        return std::make_unique<CGGK>(code);
    if (kind == "HDT")
        return std::make_unique<CHDT>(code);
    if (kind == "HDG")
        return std::make_unique<CHDG>(code);
    if (kind == "HCD")
        return std::make_unique<CHCD>(code);
    if (kind == "DBT")
        return std::make_unique<CDBT>(code);
    ADD_FAILURE() << "no class for " << kind;
    return std::make_unique<CNMEA>();
}

// Writes the time of day as hh:mm:ss.mmm, 12 characters, which is the form the fixture files are
// compared in.
std::string TimeText(const SYSTEMTIME& t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%03u", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    return text;
}

// The century comes from the current UTC year, so an expectation given with two digits moves with
// the clock instead of fixing a year in the fixture.
int RefCompletedYear(int twoDigits)
{
    SYSTEMTIME now{};
    GetSystemTime(&now);
    return CompleteTwoDigitYear(twoDigits, now.wYear);
}

// The expected values of one row, "key=value" separated by blanks.
void ExpectValues(const NmeaRecords& r, BOOL result, const std::string& expected)
{
    std::stringstream pairs(expected);
    std::string pair;
    while (pairs >> pair) {
        // Without an '=' both key and text become the whole pair, because npos + 1 wraps to 0; a
        // malformed word then normally ends in the unknown key branch.
        const size_t eq = pair.find('=');
        const std::string key = pair.substr(0, eq);
        const std::string text = pair.substr(eq + 1);
        // This is 0 for texts that are not numbers. The branches for time and for a year such as
        // "yy94" therefore use the text itself, and the "yy" branch has to stand before the plain
        // year branch, which would otherwise expect the year 0.
        const double number = std::atof(text.c_str());
        SCOPED_TRACE(pair);
        if (key == "result")
            EXPECT_EQ(result, static_cast<BOOL>(number));
        else if (key == "lat")
            EXPECT_NEAR(r.position.dLatitude, number, 1e-12);
        else if (key == "lon")
            EXPECT_NEAR(r.position.dLongitude, number, 1e-12);
        else if (key == "time")
            EXPECT_EQ(TimeText(r.time), text);
        else if (key == "day")
            EXPECT_EQ(r.time.wDay, number);
        else if (key == "month")
            EXPECT_EQ(r.time.wMonth, number);
        else if (key == "year" && text.rfind("yy", 0) == 0)
            EXPECT_EQ(r.time.wYear, RefCompletedYear(std::atoi(text.c_str() + 2)));
        else if (key == "year")
            EXPECT_EQ(r.time.wYear, number);
        else if (key == "code")
            EXPECT_EQ(r.data.nCode, number);
        else if (key == "quality")
            EXPECT_EQ(r.position.nQuality, number);
        else if (key == "value")
            EXPECT_NEAR(r.value.dValue, number, 1e-12);
        else if (key == "course" || key == "zone")
            EXPECT_EQ(r.data.fValue, static_cast<float>(number));
        else if (key == "knots")
            EXPECT_NEAR(UnitsToKnots(r.data.dAmount), number, 1e-5); // float-rounded in VTG
        else if (key == "height")
            EXPECT_NEAR(r.position.dHeight, number, 1e-12);
        else
            ADD_FAILURE() << "unknown key " << key;
    }
}

// The sentences nmea-simple's tests parse and write, read by the library.
TEST(NmeaReferences, NmeaSimpleFixtures)
{
    const auto rows = ReadRows("nmea_simple_3.3.0.txt");
    ASSERT_EQ(rows.size(), 16u);
    // The same expected values must hold under both survey units, so a parser that let the unit
    // leak into its results would fail in one of the two passes.
    for (int unit : {UNIT_METERS, UNIT_FEET}) {
        SetUnit(unit);
        for (const auto& row : rows) {
            ASSERT_EQ(row.size(), 5u);
            SCOPED_TRACE(row[0] + ": " + row[3]);
            // The second column holds kind and code separated by a blank: "GGA 1" gives the kind
            // "GGA" and the code 1.
            const size_t blank = row[1].find(' ');
            auto sentence = MakeSentence(row[1].substr(0, blank), std::atoi(row[1].c_str() + blank + 1));
            // Fresh records for each row keep values of an earlier sentence from satisfying a
            // later expectation. Only r.data is passed to Parse, yet position, time and value are
            // read from r afterwards, so they have to be reachable through it.
            NmeaRecords r;
            // Some rows need nCode set before parsing; "code=5" would preset 5. Any other text in
            // this column leaves the records as constructed.
            if (row[2].rfind("code=", 0) == 0)
                r.data.nCode = std::atoi(row[2].c_str() + 5);
            const BOOL result = sentence->Parse(CString(row[3]), &r.data);
            ExpectValues(r, result, row[4]);
        }
    }
    // The unit outlives the test, so it is put back for whatever runs next.
    SetUnit(UNIT_METERS);
}

// GGK sentences that pynmea2 wrote, against what pynmea2 reads from them.
TEST(NmeaReferences, Pynmea2GgkSentences)
{
    const auto rows = ReadRows("ggk_pynmea2.txt");
    ASSERT_EQ(rows.size(), 4u);
    // One parser object reads all the rows, while the records are new for each.
    CGGK ggk(1024);
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 8u);
        SCOPED_TRACE(row[0]);
        NmeaRecords r;
        EXPECT_TRUE(ggk.Parse(CString(row[0] + "\r\n"), &r.data));
        EXPECT_NEAR(r.position.dLatitude, std::atof(row[1].c_str()), 1e-12);
        EXPECT_NEAR(r.position.dLongitude, std::atof(row[2].c_str()), 1e-12);
        // The stored time may carry more decimals; its first 12 characters reach down to the
        // milliseconds.
        EXPECT_EQ(TimeText(r.time), row[3].substr(0, 12)) << "milliseconds rounded, as pynmea2 reads them";
        // Parsing GGK is expected to store the quality negated: a 3 in the file becomes -3 in the
        // record.
        EXPECT_EQ(r.position.nQuality, -std::atoi(row[4].c_str()));
        EXPECT_EQ(r.position.nSatelliteCount, std::atoi(row[5].c_str()));
        // The record holds a float, so the expected text is narrowed in the same way before the
        // exact comparison.
        EXPECT_EQ(r.position.fDilution, static_cast<float>(std::atof(row[6].c_str())));
        EXPECT_NEAR(r.position.dHeight, std::atof(row[7].c_str()), 1e-9);
    }
}

// --- The library's sentences for the independent readers ---------------------------

struct PrintedSentence {
    // Fix name and kind, such as "munich_gga"; NpmDecodings uses it to find the sentence that a
    // stored row belongs to.
    std::string id;
    // Complete with checksum and the closing "\r\n".
    CString sentence;
    std::string expected; // "key=value;..." in the readers' terms
};

std::string Number(double value)
{
    // Seventeen significant digits let a double survive the trip through text unchanged, so the
    // expected values add no rounding of their own.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// A true track as NMEA 0183 gives it: degrees in [0, 360).
double TrueTrack(float sum)
{
    // fmod keeps the sign of its first argument, hence the added turn: a course of 0 with a
    // convergence of -1 gives -1 and then 359, while 359.5 + 0.25 stays 359.75.
    const double turn = std::fmod(static_cast<double>(sum), 360.0);
    return turn < 0.0 ? turn + 360.0 : turn;
}

// One table of records, formatted by every kind the readers know.
std::vector<PrintedSentence> FormatReferenceTable()
{
    struct Fix {
        const char* id;
        double latitude, longitude, height;
        WORD year, month, day, hour, minute, second, ms;
        float speedKnots, course, convergence;
        float hdop, dop2;
        INT quality, satellites;
        float variation, zone;
        // The day the printed time names, where the time carries over midnight.
        WORD printedYear = 0, printedMonth = 0, printedDay = 0;
    };
    // The rows cover the edges. "southwest" has negative coordinates and 59.994 s, which still
    // rounds down to 59.99; "carry" has 59.995 s, which rolls into the next minute, and no
    // variation (-999.0); "midnight" rolls from 29 February into 1 March. That day is written out
    // here, so the expected date does not depend on the library's own carry.
    const Fix fixes[] = {
        {"munich", 48.1173, 11.516666666666667,
         592.3,    1994,    3,
         23,       12,      35,
         19,       0,       22.4f,
         84.4f,    0.0f,    0.9f,
         1.7f,     1,       8,
         -3.1f,    1.0f},
        {"southwest", -33.8568, -151.2153, -12.5, 2024, 12,   31, 23, 59,   59,
         994,         0.25f,    359.5f,    0.25f, 2.5f, 3.5f, 2,  12, 4.5f, -5.5f},
        {"carry", 0.00000001, -0.5, 0.0,   2000, 1,    1, 0, 0,       59,
         995,     100.0f,     0.0f, -1.0f, 1.0f, 1.0f, 4, 3, -999.0f, 5.75f},
        {"midnight", 59.5, 0.25, 10.0, 2024, 2, 29, 23, 59, 59, 996, 12.0f, 0.02f, -1.5f, 1.2f, 1.4f, 1, 9,
         2.0f, 1.0f, 2024, 3, 1},
    };
    std::vector<PrintedSentence> out;
    for (const Fix& f : fixes) {
        // Puts the shared records back to the fix's basic values. Every block starts with it
        // because the blocks overwrite nId, nCode, dAmount and fValue for their own kind.
        const auto record = [&](NmeaRecords& r) {
            r.SetTime(f.year, f.month, f.day, f.hour, f.minute, f.second, f.ms);
            r.SetPosition(f.latitude, f.longitude, f.height);
            // The speed is stored in the current survey unit, so the table has to be built after
            // SetUnit, not before.
            r.SetMotion(static_cast<float>(KnotsToUnits(f.speedKnots)), f.course, f.convergence);
            r.SetDops(f.hdop, f.dop2);
            r.result.nStatus = 0;
            r.data.nId = f.quality;
            r.data.nCode = f.satellites;
            // Serves as the geoid separation in GGA, where the expected altitude is the height
            // less this value: 592.3 - 46.9 = 545.4 for "munich".
            r.data.dAmount = 46.9;
            r.data.fValue = -999.0f;
        };
        // The time as printed, after the formatter's carry.
        const auto printedTime = [&](NmeaRecords& r) {
            const SYSTEMTIME t = CNMEA::PrintedTime(r.time);
            // Rounds to hundredths of a second: 59.994 becomes 59.99. Should 60.0 come out, the
            // print below turns it into 0, since the carry into the minute belongs to PrintedTime.
            const double seconds = std::round((t.wSecond + t.wMilliseconds / 1000.0) * 100.0) / 100.0;
            char text[32];
            std::snprintf(text, sizeof text, "%02u:%02u:%09.6f", t.wHour % 24, t.wMinute,
                          seconds >= 59.995 ? 0.0 : seconds);
            return std::string(text);
        };
        const std::string position = "latitude=" + Number(f.latitude) + ";longitude=" + Number(f.longitude);
        const std::string id = f.id;
        NmeaRecords r;
        // Formats at once, so the records must be fully set before the call; later changes to r do
        // not reach the stored sentence.
        const auto add = [&](CNMEA& s, const std::string& kind, const std::string& expected) {
            out.push_back({id + "_" + kind, s.Format(&r.data), expected});
        };
        {
            record(r);
            // Has to follow record, because it reads the time out of r.
            const std::string time = printedTime(r);
            CGGA gga(1);
            add(gga, "gga",
                position + ";timestamp=" + time + ";num_sats=" + Number(f.satellites) + ";gps_qual=" +
                    Number(f.quality) + ";altitude=" + Number(f.height - 46.9) + ";geo_sep=46.9");
        }
        {
            record(r);
            const std::string time = printedTime(r);
            // The two codes select different forms: 4 is expected to carry time and status, 8 the
            // position alone.
            CGLL gll4(4);
            add(gll4, "gll4", position + ";timestamp=" + time + ";status=A");
            CGLL gll8(8);
            add(gll8, "gll8", position);
        }
        {
            record(r);
            r.data.nCode = 11;
            // The sum is formed in float, as both operands are, and only then reduced to one turn.
            const double course = TrueTrack(f.convergence + f.course);
            CVTG vtg(16);
            add(vtg, "vtg",
                "true_track=" + Number(course) + ";spd_over_grnd_kts=" + Number(f.speedKnots) +
                    ";spd_over_grnd_kmph=" + Number(f.speedKnots * 1.852));
        }
        {
            record(r);
            // The zone is split into hours and minutes with the sign on the hours only: -5.5 is
            // expected as -5 hours and 30 minutes, 5.75 as 5 and 45.
            r.data.fValue = f.zone;
            const std::string time = printedTime(r);
            CZDA zda(32);
            add(zda, "zda",
                "timestamp=" + time + ";day=" + Number(f.printedYear ? f.printedDay : f.day) +
                    ";month=" + Number(f.printedYear ? f.printedMonth : f.month) +
                    ";year=" + Number(f.printedYear ? f.printedYear : f.year) + ";zone_hours=" + Number(std::trunc(f.zone)) +
                    ";zone_minutes=" + Number(std::fabs(std::fmod(f.zone, 1.0)) * 60.0));
        }
        {
            record(r);
            r.data.fValue = f.variation;
            const std::string time = printedTime(r);
            const double course = TrueTrack(f.convergence + f.course);
            char date[40];
            // A printedYear of 0 means that the printed day is the fix's own; for "midnight" the
            // date becomes 2024-03-01.
            std::snprintf(date, sizeof date, "%04u-%02u-%02u", f.printedYear ? f.printedYear : f.year,
                          f.printedYear ? f.printedMonth : f.month, f.printedYear ? f.printedDay : f.day);
            std::string expected = position + ";timestamp=" + time + ";datestamp=" + date +
                                   ";spd_over_grnd=" + Number(f.speedKnots) +
                                   ";true_course=" + Number(course);
            // The sign turns into a direction letter: -3.1 is expected as 3.1 and W, 4.5 as 4.5
            // and E. At -999.0 there is no variation, and neither key is stated.
            if (f.variation > -999.0f)
                expected += ";mag_variation=" + Number(std::fabs(f.variation)) +
                            ";mag_var_dir=" + (f.variation < 0.0f ? "W" : "E");
            CRMC rmc(256);
            add(rmc, "rmc", expected);
        }
        {
            record(r);
            r.data.nCode = 1;
            // The extra 0.04 keeps the heading off a round tenth: 84.44 may be printed as 84.4 and
            // still lies within the 0.05 that NpmTolerance allows.
            r.value.dValue = f.course + 0.04;
            CHDT hdt(8192);
            add(hdt, "hdt", "heading=" + Number(std::fmod(f.course + 0.04, 360.0)));
        }
        {
            record(r);
            const std::string time = printedTime(r);
            CGGK ggk(1024);
            // The expected dop is dop2, not hdop, so mixing up the two dilutions would show
            // wherever they differ.
            add(ggk, "ggk",
                position + ";timestamp=" + time + ";quality=" + Number(f.quality) +
                    ";num_sats=" + Number(f.satellites) + ";dop=" + Number(f.dop2));
        }
        {
            // The route borrows general fields: fValue is the number of sentences, dAmount the
            // number of this one, and nId matches the three list entries filled below. They must
            // be set after record, which gives them other meanings.
            record(r);
            r.data.fValue = 2.0f;
            r.data.dAmount = 1.0;
            r.data.nCode = 0;
            std::snprintf(r.data.szRouteId, sizeof r.data.szRouteId, "%s", f.id);
            r.data.nId = 3;
            r.list[0] = 7;
            r.list[1] = 8;
            r.list[2] = f.satellites;
            CRTE rte(1);
            add(rte, "rte",
                std::string("num_in_seq=2;sen_num=1;start_type=c;active_route_id=") + f.id +
                    ";waypoints=7,8," + std::to_string(f.satellites));
        }
        {
            record(r);
            // From here on nId is the waypoint id rather than the quality; the three sentences of
            // this block share the records and change only what differs.
            r.data.nId = f.satellites;
            CWPL wpl(2);
            add(wpl, "wpl", position + ";waypoint_id=" + Number(f.satellites));
            r.data.dAmount = KnotsToUnits(f.speedKnots);
            CWCV wcv(8);
            add(wcv, "wcv", "velocity=" + Number(f.speedKnots) + ";waypoint_id=" + Number(f.satellites));
            // A distance is not negative; -999.0 and less is the mark of none.
            const double distance = std::fabs(f.height);
            // The height in this table doubles as a distance in kilometres, stored in metres
            // without regard to the survey unit: 592.3 km is 592300 m, or about 319.82 nautical
            // miles.
            r.data.dAmount = distance * 1000.0;
            r.data.nCode = f.quality;
            CWNC wnc(4);
            add(wnc, "wnc",
                "dist_nautical_miles=" + Number(distance * 1000.0 / 1852.0) + ";dist_km=" + Number(distance) +
                    ";waypoint_origin_id=" + Number(f.satellites) + ";waypoint_dest_id=" + Number(f.quality));
        }
    }
    return out;
}

// Prints the table for the reference check when HVL_NMEA_SENTENCE_FILE is set;
// on its own it checks that every sentence is complete.
TEST(NmeaReferences, FormattedForIndependentReaders)
{
    for (int unit : {UNIT_METERS, UNIT_FEET}) {
        SetUnit(unit);
        const auto table = FormatReferenceTable();
        // Back to metres before the ASSERT, which leaves the test at once when it fails.
        SetUnit(UNIT_METERS);
        const auto again = FormatReferenceTable();
        ASSERT_EQ(table.size(), again.size());
        for (size_t i = 0; i < table.size(); ++i)
            EXPECT_EQ(table[i].sentence, again[i].sentence)
                << table[i].id << ": the survey unit must not show";
    }
    const auto table = FormatReferenceTable();
    CNMEA base;
    for (const PrintedSentence& p : table) {
        EXPECT_EQ(p.sentence.Right(2), "\r\n") << p.id;
        // The checksum is verified on the whole sentence, line end included, by a base object that
        // knows no particular kind.
        EXPECT_TRUE(base.CheckChecksum(p.sentence.str())) << p.id;
    }
    // The line end is cut off when writing, as each sentence has to fit in one tab-separated line;
    // the other columns are id and expected values.
    if (const char* file = std::getenv("HVL_NMEA_SENTENCE_FILE")) {
        std::ofstream out(file);
        for (const PrintedSentence& p : table)
            out << p.id << '\t' << p.sentence.Left(p.sentence.GetLength() - 2).GetString() << '\t'
                << p.expected << '\n';
    }
}

// Half a unit of the last printed digit, plus a margin for single-precision
// minutes and binary fractions; the same as the pynmea2 check's.
double NpmTolerance(const std::string& key)
{
    static const std::map<std::string, double> tolerance = {
        {"latitude", 1e-7},
        {"longitude", 1e-7},
        {"altitude", 0.0005},
        {"geo_sep", 0.0005},
        {"true_track", 0.05 + 1e-6},
        {"heading", 0.05 + 1e-6},
        {"true_course", 0.05 + 1e-6},
        {"mag_variation", 0.05 + 1e-6},
        {"spd_over_grnd_kts", 0.005 + 1e-6},
        {"spd_over_grnd_kmph", 0.005 + 1e-6},
        {"spd_over_grnd", 0.005 + 1e-6},
    };
    const auto at = tolerance.find(key);
    // Keys without an entry, such as counts and ids, must agree practically exactly.
    return at == tolerance.end() ? 1e-9 : at->second;
}

// Pieces without '=' are skipped, so an empty text gives an empty map. If a key occurs twice, the
// last value wins.
std::map<std::string, std::string> KeyValues(const std::string& text, char separator)
{
    std::map<std::string, std::string> values;
    std::stringstream pairs(text);
    std::string pair;
    while (std::getline(pairs, pair, separator)) {
        const size_t eq = pair.find('=');
        if (eq != std::string::npos)
            values[pair.substr(0, eq)] = pair.substr(eq + 1);
    }
    return values;
}

// Relies on two-digit hours and minutes at fixed places; "12:35:19.00" gives 43200 + 2100 + 19 =
// 45319. Comparing seconds makes the number of decimals a reader writes irrelevant.
double SecondsOf(const std::string& time)
{
    return std::atoi(time.c_str()) * 3600.0 + std::atoi(time.c_str() + 3) * 60.0 +
           std::atof(time.c_str() + 6);
}

// What nmea-simple and Signal K read from the library's sentences, decoded
// once and stored (tests/data/npm/README.md).
TEST(NmeaReferences, NpmDecodings)
{
    const auto table = FormatReferenceTable();
    // The pointers refer to elements of table, which is const and outlives the map.
    std::map<std::string, const PrintedSentence*> byId;
    for (const PrintedSentence& p : table)
        byId[p.id] = &p;

    const auto sentences = ReadRows("npm/sentences.txt");
    ASSERT_EQ(sentences.size(), 24u);
    for (const auto& row : sentences) {
        ASSERT_EQ(row.size(), 2u);
        // Fatal on purpose: the lookup with [] below would insert a null pointer for an unknown
        // id.
        ASSERT_TRUE(byId.count(row[0])) << row[0];
        // The stored decodings describe exactly these sentences, so they mean nothing once the
        // library prints a different text.
        EXPECT_EQ(byId[row[0]]->sentence, CString(row[1] + "\r\n"))
            << row[0] << ": the library prints another sentence now; make the npm references again";
    }

    const auto decoded = ReadRows("npm/decoded.txt");
    // Two readers, one row each, for every stored sentence.
    ASSERT_EQ(decoded.size(), 2 * sentences.size());
    size_t compared = 0;
    for (const auto& row : decoded) {
        ASSERT_GE(row.size(), 2u);
        SCOPED_TRACE(row[0] + " by " + row[1]);
        // A reader that reported nothing leaves an empty last column, which ReadRows drops.
        const std::string reading = row.size() > 2 ? row[2] : "";
        EXPECT_EQ(reading.find("error="), std::string::npos) << reading;
        const auto expected = KeyValues(byId[row[0]]->expected, ';');
        for (const auto& [key, value] : KeyValues(reading, ';')) {
            const auto want = expected.find(key);
            if (want == expected.end())
                continue; // a field the table does not state (the magnetic course)
            ++compared;
            if (key == "timestamp")
                EXPECT_NEAR(SecondsOf(value), SecondsOf(want->second), 1e-6) << key;
            else if (key == "status" || key == "mag_var_dir" || key == "datestamp")
                EXPECT_EQ(value, want->second) << key;
            else
                EXPECT_NEAR(std::atof(value.c_str()), std::atof(want->second.c_str()), NpmTolerance(key))
                    << key;
        }
    }
    // Guards against values that quietly fall out: a renamed key would be skipped above without
    // any failure, and only this count would show it. It has to be adjusted when the stored rows
    // or the expected keys change.
    EXPECT_EQ(compared, 196u) << "every value the readers reported is compared";
}

} // namespace
