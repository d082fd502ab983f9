// The field forms NMEA 0183 gives the formatted sentences: a date names the
// day of the time beside it, true courses and headings are unsigned degrees
// below 360, a value that is not valid leaves its field empty, and a zero
// has no sign. The dates are checked against Python's datetime
// (tests/data/midnight_dates.txt, made by tests/data/make_midnight_dates.py).
#include "nmea/tests/nmea_fixture.h"

#include "platform/imports/UnitLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace
{
namespace field_forms
{

// --- One record, one instant ----------------------------------------------------------

struct InstantRow {
    int year, month, day, hour, minute, second, ms;
    std::string time, rmcDate, zdaDate, ggkDate;
};

std::vector<InstantRow> InstantRows()
{
    std::ifstream in(HVL_TEST_DATA_DIR "/midnight_dates.txt");
    EXPECT_TRUE(in) << "midnight_dates.txt";
    std::vector<InstantRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::stringstream split(line);
        InstantRow row;
        split >> row.year >> row.month >> row.day >> row.hour >> row.minute >> row.second >> row.ms >> row.time >>
            row.rmcDate >> row.zdaDate >> row.ggkDate;
        rows.push_back(row);
    }
    return rows;
}

// GGA, RMC, ZDA, RMC and GGK formatted one after the other from one record,
// as a cycle formats them: every sentence names the instant Python's
// datetime gives for the record rounded to the hundredth of a second
// (x:59.995 into the next minute and hour, 23:59:59.990 to .999 at month
// and year ends, 29 February of leap and common years), and the record is
// left as it was.
TEST(NmeaFieldForms, EverySentenceOfARecordNamesOneInstant)
{
    const auto rows = InstantRows();
    ASSERT_EQ(rows.size(), 97u);
    CGGA gga(1);
    CRMC rmc(256);
    CZDA zda(32);
    CGGK ggk(1024);
    for (const InstantRow& row : rows) {
        SCOPED_TRACE(testing::Message() << row.year << "-" << row.month << "-" << row.day << " " << row.hour << ":"
                                        << row.minute << ":" << row.second << "." << row.ms);
        NmeaRecords r;
        r.SetPosition(48.1173, 11.516666666666667, 0.0);
        r.SetMotion(10.0f, 45.0f);
        r.data.fValue = -999.0f;
        r.SetTime(static_cast<WORD>(row.year), static_cast<WORD>(row.month), static_cast<WORD>(row.day),
                  static_cast<WORD>(row.hour), static_cast<WORD>(row.minute), static_cast<WORD>(row.second),
                  static_cast<WORD>(row.ms));
        const SYSTEMTIME before = r.time;
        const auto ggaFields = SentenceFields(gga.Format(&r.data));
        ASSERT_GE(ggaFields.size(), 2u);
        EXPECT_EQ(ggaFields[1], row.time);
        for (int pass = 0; pass < 2; ++pass) {
            const auto rmcFields = SentenceFields(rmc.Format(&r.data));
            ASSERT_EQ(rmcFields.size(), 12u);
            EXPECT_EQ(rmcFields[1], row.time) << "RMC " << pass;
            EXPECT_EQ(rmcFields[9], row.rmcDate) << "RMC " << pass;
            if (pass == 0) {
                const auto zdaFields = SentenceFields(zda.Format(&r.data));
                ASSERT_EQ(zdaFields.size(), 7u);
                EXPECT_EQ(zdaFields[1], row.time);
                EXPECT_EQ(zdaFields[2] + "," + zdaFields[3] + "," + zdaFields[4], row.zdaDate);
            }
        }
        const auto ggkFields = SentenceFields(ggk.Format(&r.data));
        ASSERT_GE(ggkFields.size(), 4u);
        EXPECT_EQ(ggkFields[2], row.time);
        EXPECT_EQ(ggkFields[3], row.ggkDate);
        EXPECT_EQ(std::memcmp(&r.time, &before, sizeof before), 0) << "the record was changed";
    }
}

// A record that holds hour 24 (a caller's own carry) is midnight of the next
// day; a record that is no calendar date is printed as it stands, its day
// past its month's end not moved into the next month.
TEST(NmeaFieldForms, DateOfARecordOutsideTheDay)
{
    CRMC rmc(256);
    struct Row {
        WORD year, month, day, hour, minute, second, ms;
        const char* time;
        const char* date;
    };
    const Row rows[] = {
        {2023, 12, 31, 24, 0, 0, 0, "000000.00", "010124"},
        {2024, 2, 28, 24, 0, 59, 997, "000100.00", "290224"},
        {2024, 13, 40, 24, 0, 0, 0, "000000.00", "401324"},
        {2024, 4, 31, 23, 59, 59, 995, "000000.00", "310424"},
        {2024, 4, 31, 24, 0, 0, 0, "000000.00", "310424"},
        {2023, 2, 29, 23, 59, 59, 999, "000000.00", "290223"},
        {2024, 2, 30, 23, 59, 59, 995, "000000.00", "300224"},
        {2024, 1, 32, 23, 59, 59, 995, "000000.00", "320124"},
        {2024, 6, 0, 23, 59, 59, 995, "000000.00", "000624"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.year << "-" << row.month << "-" << row.day << " " << row.hour);
        NmeaRecords r;
        r.data.fValue = -999.0f;
        r.SetTime(row.year, row.month, row.day, row.hour, row.minute, row.second, row.ms);
        const auto fields = SentenceFields(rmc.Format(&r.data));
        ASSERT_EQ(fields.size(), 12u);
        EXPECT_EQ(fields[1], row.time);
        EXPECT_EQ(fields[9], row.date);
    }
}

// --- Courses and headings -----------------------------------------------------------

// Whether the text is a true course or heading as NMEA 0183 writes it:
// unsigned degrees below 360 with the given decimals.
void ExpectDegreesForm(const std::string& text, int decimals)
{
    ASSERT_FALSE(text.empty());
    const size_t point = text.find('.');
    ASSERT_NE(point, std::string::npos) << text;
    EXPECT_EQ(text.size() - point - 1, static_cast<size_t>(decimals)) << text;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i != point) {
            EXPECT_TRUE(text[i] >= '0' && text[i] <= '9') << text;
        }
    }
    const double value = std::atof(text.c_str());
    EXPECT_GE(value, 0.0) << text;
    EXPECT_LT(value, 360.0) << text;
}

// Circular distance in degrees.
double AngleApart(double a, double b)
{
    return std::fabs(std::remainder(a - b, 360.0));
}

// VTG and RMC over courses near 0 and 360 with grid convergences of both
// signs, HDT over headings near 0 and 360: each field in NMEA 0183's form,
// and within half a printed unit of the angle it stands for.
TEST(NmeaFieldForms, CoursesAndHeadingsAreBelow360)
{
    const float courses[] = {0.0f,    0.01f,   0.02f,   0.04f,   0.05f,    0.06f,  0.949f, 1.5f,   180.0f,
                             359.9f,  359.94f, 359.95f, 359.96f, 359.99f,  360.0f, 365.0f, 719.97f};
    const float convergences[] = {-1.5f, -0.05f, -0.01f, 0.0f, 0.01f, 0.05f, 1.5f};
    CVTG vtg(16);
    CRMC rmc(256);
    for (float course : courses) {
        for (float convergence : convergences) {
            SCOPED_TRACE(testing::Message() << "course " << course << " convergence " << convergence);
            NmeaRecords r;
            r.SetTime(2024, 6, 1, 12, 0, 0, 0);
            r.SetPosition(48.1173, 11.516666666666667, 0.0);
            r.SetMotion(static_cast<float>(KnotsToUnits(5.0)), course, convergence);
            r.data.nCode = 11;
            r.data.fValue = -999.0f;
            const double angle = static_cast<double>(convergence + course);
            const std::string track = SentenceFields(vtg.Format(&r.data))[1];
            ExpectDegreesForm(track, 1);
            EXPECT_LE(AngleApart(std::atof(track.c_str()), angle), 0.05 + 1e-6) << track;
            const std::string rmcCourse = SentenceFields(rmc.Format(&r.data))[8];
            EXPECT_EQ(rmcCourse, track);
        }
    }
    CHDT hdt(8192);
    for (double heading : {-0.0, -1e-9, 0.0, 0.04, 0.05, -0.04, -0.05, -10.0, 274.07, 359.94, 359.95, 359.96,
                           359.999, 360.0, 365.0, 720.0, -360.0, -719.96}) {
        SCOPED_TRACE(heading);
        NmeaRecords r;
        r.data.nCode = 1;
        r.value.dValue = heading;
        const auto fields = SentenceFields(hdt.Format(&r.data));
        ASSERT_EQ(fields.size(), 3u);
        ExpectDegreesForm(fields[1], 1);
        EXPECT_LE(AngleApart(std::atof(fields[1].c_str()), heading), 0.05 + 1e-9) << fields[1];
        EXPECT_EQ(fields[2], "T");
    }
}

// The cases of the reports, as NMEA 0183 writes them.
TEST(NmeaFieldForms, CourseAndHeadingExamples)
{
    struct Row {
        float course, convergence;
        const char* track;
    };
    const Row rows[] = {{0.02f, -1.5f, "358.5"}, {0.0f, -1.5f, "358.5"}, {0.06f, -1.5f, "358.6"},
                        {359.96f, 0.0f, "0.0"},  {359.99f, 0.0f, "0.0"}, {350.0f, -360.0f, "350.0"},
                        {0.0f, -10.0f, "350.0"}, {84.4f, 0.0f, "84.4"}};
    CVTG vtg(16);
    for (const Row& row : rows) {
        NmeaRecords r;
        r.SetMotion(-999.0f, row.course, row.convergence);
        r.data.nCode = 11;
        EXPECT_EQ(vtg.Format(&r.data), CString(WithChecksum(std::string("$GPVTG,") + row.track + ",T,,M,,N,,K")))
            << row.course << " " << row.convergence;
    }
    CHDT hdt(8);
    const std::pair<double, const char*> headings[] = {{-10.0, "350.0"}, {-0.0, "0.0"}, {360.0, "0.0"},
                                                       {365.0, "5.0"},   {-0.04, "0.0"}};
    for (const auto& [heading, text] : headings) {
        NmeaRecords r;
        r.data.nCode = 1;
        r.value.dValue = heading;
        EXPECT_EQ(hdt.Format(&r.data), CString(WithChecksum(std::string("$HEHDT,") + text + ",T"))) << heading;
    }
}

// --- Values that are not valid, and zeros -------------------------------------------

struct FormattedField {
    const char* legend;
    std::function<CString(double)> format; // the sentence with the value in its field
    size_t field;                          // which field holds it
};

std::vector<FormattedField> ValueFields()
{
    const auto records = [](NmeaRecords& r) {
        r.SetTime(2024, 6, 1, 12, 0, 0, 0);
        r.SetPosition(48.1173, 11.516666666666667, 12.0);
        r.SetMotion(static_cast<float>(KnotsToUnits(5.0)), 45.0f, 0.0f);
        r.SetDops(1.2f, 1.4f);
        r.data.fValue = -999.0f;
    };
    const auto with = [records](std::function<CString(NmeaRecords&, double)> f) {
        return [records, f](double v) {
            NmeaRecords r;
            records(r);
            return f(r, v);
        };
    };
    static CVTG vtg(16);
    static CRMC rmc(256);
    static CGGA gga(1);
    static CHDT hdt(8);
    static CHRC hrc(256);
    static CTSS tss(64);
    static CWCV wcv(8);
    static CWNC wnc(4);
    static CWPX wpx(32);
    return {
        {"vtg course", with([](NmeaRecords& r, double v) {
             r.data.nCode = 11;
             r.SetMotion(static_cast<float>(KnotsToUnits(5.0)), static_cast<float>(v), 0.0f);
             return vtg.Format(&r.data);
         }), 1},
        {"vtg convergence", with([](NmeaRecords& r, double v) {
             r.data.nCode = 11;
             r.SetMotion(static_cast<float>(KnotsToUnits(5.0)), 45.0f, static_cast<float>(v));
             return vtg.Format(&r.data);
         }), 1},
        {"vtg speed knots", with([](NmeaRecords& r, double v) {
             r.data.nCode = 11;
             r.SetMotion(static_cast<float>(v), 45.0f, 0.0f);
             return vtg.Format(&r.data);
         }), 5},
        {"vtg speed km/h", with([](NmeaRecords& r, double v) {
             r.data.nCode = 11;
             r.SetMotion(static_cast<float>(v), 45.0f, 0.0f);
             return vtg.Format(&r.data);
         }), 7},
        {"rmc speed", with([](NmeaRecords& r, double v) {
             r.SetMotion(static_cast<float>(v), 45.0f, 0.0f);
             return rmc.Format(&r.data);
         }), 7},
        {"rmc course", with([](NmeaRecords& r, double v) {
             r.SetMotion(static_cast<float>(KnotsToUnits(5.0)), static_cast<float>(v), 0.0f);
             return rmc.Format(&r.data);
         }), 8},
        {"rmc variation", with([](NmeaRecords& r, double v) {
             r.data.fValue = static_cast<float>(v);
             return rmc.Format(&r.data);
         }), 10},
        {"gga age", with([](NmeaRecords& r, double v) {
             r.data.fValue = static_cast<float>(v);
             return gga.Format(&r.data);
         }), 13},
        {"hdt heading", with([](NmeaRecords& r, double v) {
             r.data.nCode = 1;
             r.value.dValue = v;
             return hdt.Format(&r.data);
         }), 1},
        {"hrc heading", with([](NmeaRecords& r, double v) {
             r.data.nCode = 1;
             r.value.dValue = v;
             return hrc.Format(&r.data);
         }), 1},
        {"hrc rate", with([](NmeaRecords& r, double v) {
             r.data.nCode = 1;
             r.data.dAmount = v;
             return hrc.Format(&r.data);
         }), 2},
        {"tss dop", with([](NmeaRecords& r, double v) {
             r.SetDops(1.2f, static_cast<float>(v));
             return tss.Format(&r.data);
         }), 4},
        {"wcv velocity", with([](NmeaRecords& r, double v) {
             r.data.dAmount = v;
             return wcv.Format(&r.data);
         }), 1},
        {"wnc nautical miles", with([](NmeaRecords& r, double v) {
             r.data.dAmount = v;
             return wnc.Format(&r.data);
         }), 1},
        {"wnc km", with([](NmeaRecords& r, double v) {
             r.data.dAmount = v;
             return wnc.Format(&r.data);
         }), 3},
        {"wpx easting", with([](NmeaRecords& r, double v) {
             r.result.SetField(NodeResultField::Easting, v);
             return wpx.FormatWith(&r.data, 1);
         }), 1},
        {"wpx northing", with([](NmeaRecords& r, double v) {
             r.result.SetField(NodeResultField::Northing, v);
             return wpx.FormatWith(&r.data, 1);
         }), 3},
        {"wpx amount", with([](NmeaRecords& r, double v) {
             r.data.dAmount = v;
             return wpx.Format(&r.data);
         }), 6},
    };
}

// Every formatter's number fields with NaN and both infinities: the field
// is there and empty, no "nan" or "inf" anywhere, the checksum holds.
TEST(NmeaFieldForms, NonFiniteValuesLeaveTheirFieldEmpty)
{
    CNMEA base;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const FormattedField& f : ValueFields()) {
        SCOPED_TRACE(f.legend);
        const auto normal = SentenceFields(f.format(12.5));
        ASSERT_GT(normal.size(), f.field);
        EXPECT_FALSE(normal[f.field].empty()) << "a finite value is printed";
        for (double value : {nan, inf, -inf}) {
            SCOPED_TRACE(value);
            const CString sentence = f.format(value);
            const std::string text(sentence.str());
            EXPECT_EQ(text.find("nan"), std::string::npos) << text;
            EXPECT_EQ(text.find("inf"), std::string::npos) << text;
            EXPECT_TRUE(base.CheckChecksum(text)) << text;
            const auto fields = SentenceFields(sentence);
            ASSERT_EQ(fields.size(), normal.size()) << text;
            EXPECT_EQ(fields[f.field], "") << text;
        }
    }
}

// Values that print as zero: no field reads "-0", "-0.0", "-0000.000".
TEST(NmeaFieldForms, ZeroHasNoSign)
{
    for (const FormattedField& f : ValueFields()) {
        SCOPED_TRACE(f.legend);
        for (double value : {-0.0, -1e-9, -0.0004, -0.004}) {
            const CString sentence = f.format(value);
            for (const std::string& field : SentenceFields(sentence)) {
                const bool negativeZero =
                    field.size() > 1 && field[0] == '-' && field.find_first_not_of("0.", 1) == std::string::npos;
                EXPECT_FALSE(negativeZero) << value << ": " << sentence;
            }
        }
    }
    // The heights of GGA and GLL, the fixed nine characters kept.
    EXPECT_EQ(CNMEA::FormatFixed(-0.0), "00000.000,M");
    EXPECT_EQ(CNMEA::FormatFixed(-0.0004), "00000.000,M");
    EXPECT_EQ(CNMEA::FormatFixed(-0.0005), "-0000.001,M");
    EXPECT_EQ(CNMEA::FormatEllipsoidHeight(-0.0001), "EHT00000.000,M");
    NmeaRecords r;
    r.SetTime(2024, 6, 1, 12, 0, 0, 0);
    r.SetPosition(-0.0, -0.0, -0.0002);
    r.data.dAmount = -0.0;
    r.data.fValue = -0.0f;
    CGGA gga(1);
    const std::string text(gga.Format(&r.data).str());
    EXPECT_NE(text.find(",00000.000,M,00000.000,M,0.00,*"), std::string::npos) << text;
    EXPECT_NE(text.find(",0000.000000,N,00000.000000,E,"), std::string::npos) << text;
    CGLL gll(2);
    EXPECT_NE(std::string(gll.Format(&r.data).str()).find(",00000.000,M*"), std::string::npos);
}

// What the library reads back from its own sentences with empty fields:
// no speed, no course, no age.
TEST(NmeaFieldForms, EmptyFieldsReadBackAsNotAvailable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    NmeaRecords r;
    r.SetTime(2024, 6, 1, 12, 0, 0, 0);
    r.SetPosition(48.1173, 11.516666666666667, 12.0);
    r.SetMotion(static_cast<float>(nan), static_cast<float>(nan), 0.0f);
    r.data.nCode = 11;
    r.data.fValue = static_cast<float>(nan);
    CVTG vtg(16);
    NmeaRecords back;
    ASSERT_TRUE(vtg.Parse(vtg.Format(&r.data), &back.data));
    EXPECT_EQ(back.data.nCode, 0);
    EXPECT_EQ(back.data.fValue, -999.0f);
    EXPECT_EQ(back.data.dAmount, -999.0);
    CRMC rmc(256);
    const CString sentence = rmc.Format(&r.data);
    ASSERT_TRUE(rmc.Parse(sentence, &back.data)) << sentence;
    EXPECT_EQ(back.data.dAmount, -999.0);
    EXPECT_EQ(back.data.fValue, -999.0f);
    r.data.nCode = 8;
    r.data.fValue = static_cast<float>(std::numeric_limits<double>::infinity());
    CGGA gga(1);
    ASSERT_TRUE(gga.Parse(gga.Format(&r.data), &back.data));
    EXPECT_EQ(back.position.fAge, -999.0f);
}

} // namespace field_forms
} // namespace
