// The sentence table: each row is a legend, the state the output step
// formats from (settings, followed line, node result) and the exact bytes of
// the message. The driver is initialised by a UTM 31 set-up on WGS 84, so
// the destination positions are real conversions.
//
// Geometry of the rows, unless a row says otherwise: the line "Main A" runs
// east from (500000, 5700000) to (501000, 5700000); the node is at (500400,
// 5699990), 10 m right of it, sailing grid course 90 at 2 m/s; convergence
// 0.5 degrees; UTC 2024-03-07 12:34:56.78; latitude and longitude of the node
// 51.45 N, 3.0 E.
//
// With HVL_SENTENCE_FILE set, the rows' messages are written to that file
// (id, tab, hex bytes) for the check with another NMEA parser.
#include "driver/core/tests/sentence_checks.h"
#include "driver/core/tests/step_fixture.h"
#include "projection/tests/reference_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace driver_test;

namespace
{

// Points are easting and northing in metres; the other values of each point are zero. The order of
// the points sets the sailing direction and with it the line bearing.
CSurveyLine Polyline(const char* name, int type, const std::vector<std::pair<double, double>>& points)
{
    CSurveyLine line;
    line.Initialize("/survey/lines.zmt", name, type, 4, 3);
    for (const auto& p : points)
        line.AddPoint(p.first, p.second, 0.0, 0.0, 0.0);
    return line;
}

// A point line at the end of Main A with the given radius.
CSurveyLine Buoy(double radius)
{
    CSurveyLine p;
    p.Initialize("/survey/lines.zmt", "Buoy", CSurveyLine::eLinePoint, 4, 3);
    p.SetToPoint(501000, 5700000, 0.0, 0.0, 0.0, radius);
    return p;
}

// Grid bearing 90, which the default convergence of 0.5 turns into the true 90.5 seen in most of
// the sentences.
CSurveyLine MainA() { return Polyline("Main A", CSurveyLine::eLineSingle, {{500000, 5700000}, {501000, 5700000}}); }

// The defaults are the geometry described at the top, so a row's function names only what it
// changes. Status 0 prints mode D, and heading -1 means that no heading is available.
struct node_state {
    double easting = 500400, northing = 5699990;
    float course = 90.0f, heading = -1.0f, convergence = 0.5f, speed = 2.0f;
    double latitude = 51.45, longitude = 3.0;
    DWORD status = 0;
    WORD hour = 12, minute = 34, second = 56, millisecond = 780;
};

// The unit codes used by the rows are 1 for metres, 2 for feet and 13 for nautical miles; the
// resolution is the number of decimals of the cross-track error.
struct settings_state {
    int format = FORMAT_NMEA_APA;
    const char* talker = "GP";
    LONG unit = 1, resolution = 3;
    double offset = 0.0, scale = 1.0, trackOffset = 0.0;
    LONG includeRmbRmc = 0, headingCorrected = 0;
    bool smooth = false;
};

// An empty state function leaves the defaults. Empty bytes mean that the format gives no message,
// and the framing checks are then skipped.
struct sentence_row {
    const char* id;
    const char* legend;
    std::function<void(settings_state&, node_state&)> state;
    std::function<CSurveyLine()> line; // Main A when empty
    std::string bytes;
};

class SentenceTable : public StepTest
{
  protected:
    std::string Format(const sentence_row& row)
    {
        // Built anew for each row and then written out completely, so no setting of one row
        // reaches the next although all use the same driver.
        settings_state s;
        node_state n;
        if (row.state)
            row.state(s, n);
        CHelmLinkShared& shared = view.shared;
        shared.NmeaTalker.Set(s.talker);
        shared.XteUnit = s.unit;
        shared.XteResolution = s.resolution;
        shared.XteOffset = s.offset;
        shared.XteScalefactor = s.scale;
        shared.TrackOffset = s.trackOffset;
        shared.IncludeRmbRmc = s.includeRmbRmc;
        shared.HeadingToSteerCorrected = s.headingCorrected;
        {
            // The nested settings have a lock of their own. The inner scope releases it before the
            // driver computes and formats.
            CSingleLock lock(&shared.Settings, TRUE);
            shared.Settings.SmoothBearingOutput = s.smooth;
        }
        driver->SetOutputFormat(s.format);
        driver->Mainline() = row.line ? row.line() : MainA();

        // The node result is written straight into the driver's current result, so the reading
        // step and its checks for new or invalid records take no part here.
        sNodeResult& r = driver->CurrentResult();
        r.nStatus = n.status;
        r.SetField(NodeResultField::Easting, n.easting);
        r.SetField(NodeResultField::Northing, n.northing);
        r.SetField(NodeResultField::Course, n.course);
        r.SetField(NodeResultField::Heading, n.heading);
        r.SetField(NodeResultField::Convergence, n.convergence);
        r.SetField(NodeResultField::Speed, n.speed);
        r.SetField(NodeResultField::Latitude, n.latitude);
        r.SetField(NodeResultField::Longitude, n.longitude);
        SYSTEMTIME t{};
        t.wYear = 2024;
        t.wMonth = 3;
        t.wDay = 7;
        t.wHour = n.hour;
        t.wMinute = n.minute;
        t.wSecond = n.second;
        t.wMilliseconds = n.millisecond;
        r.SetField(NodeResultField::Time, t);

        double lineBearing = 0.0;
        // Has to run before the formatting, which takes the bearing it delivers. It reads the line
        // and the result set above, so both must be in place first.
        EXPECT_TRUE(driver->ComputeLineValues(lineBearing));
        return Str(driver->FormatOutputMessage(lineBearing));
    }
};

// Set fields of the rows.
auto Fmt(int format) { return [format](settings_state& s, node_state&) { s.format = format; }; }

const std::vector<sentence_row>& Rows()
{
    // Static, so the strings and functions are built once, on the first call. The rows do not
    // depend on their order, as each is formatted from fresh defaults.
    static const std::vector<sentence_row> rows = {
        {"dnrtr", "RobTrack: true line bearing 90.5, XTE, speeds, track offset 2.5, turn rate 10",
         [](settings_state& s, node_state&) {
             s.format = FORMAT_ROBTRACK;
             s.trackOffset = 2.5;
         },
         {}, "$DNRTR,90.5,10.0,2.0,0.0,2.5,10.0*67\r\n"},
        {"euro500", "Euro500: XTE 10 less track offset 2.5, times 200, no checksum",
         [](settings_state& s, node_state&) {
             // (10 - 2.5) * 200 = 1500.00. The message has no checksum, so its exact bytes are its
             // only check.
             s.format = FORMAT_EURO500;
             s.trackOffset = 2.5;
         },
         {}, "$1AO+01500.00\r\n"},
        {"robnav", "RobNav-AP9: grid bearing 90, XTE -100, speed 200, sum byte", Fmt(FORMAT_ROBNAV_AP9), {},
         "\x02" "0900-0100200" "\x49" "\x03\r\n"},
        {"apa_m3", "APA, unit 1 (metres) at resolution 3", Fmt(FORMAT_NMEA_APA), {},
         "$GPAPA,A,A,10.000,L,M,V,V,90.5,T,Main A*55\r\n"},
        {"apb_f1", "APB, unit 2 (feet) at resolution 1; bearing to the end point 89.5",
         [](settings_state& s, node_state&) {
             // 10 m is 32.8 ft. The end point lies 600 m east and 10 m north of the node: grid
             // bearing 89.05, plus 0.5 convergence 89.55, printed 89.5.
             s.format = FORMAT_NMEA_APB;
             s.unit = 2;
             s.resolution = 1;
         },
         {}, "$GPAPB,A,A,32.8,L,f,V,V,90.5,T,Main A,89.5,T,89.5,T,D*1D\r\n"},
        {"xte_n3", "XTE, unit 13 at resolution 3, offset 2 and scale 1.5: (10 + 2) * 1.5 m = 0.010 NM",
         [](settings_state& s, node_state&) {
             // The offset is added before the scale factor: 12 * 1.5 = 18 m, which is 0.0097
             // nautical miles and prints as 0.010.
             s.format = FORMAT_NMEA_XTE;
             s.unit = 13;
             s.offset = 2.0;
             s.scale = 1.5;
         },
         {}, "$GPXTE,A,A,0.010,L,N,D*37\r\n"},
        {"xte_n1_talker", "XTE, unit 13 at resolution 1, the default talker \"--\", left of the line: steer R",
         [](settings_state& s, node_state& n) {
             s.format = FORMAT_NMEA_XTE;
             s.unit = 13;
             s.resolution = 1;
             s.talker = "--";
             // 10 m north of the line. At one decimal, 10 m is 0.0 nautical miles, yet the letter
             // R stays: the side is taken from the value before rounding.
             n.northing = 5700010;
         },
         {}, "$--XTE,A,A,0.0,R,N,D*3F\r\n"},
        {"rmb_m", "RMB, unit 1: XTE and range in metres, no unit letter; destination from the chart datum",
         Fmt(FORMAT_NMEA_RMB), {},
         "$GPRMB,A,10.000,L,,,5127.0708793,N,00300.8634724,E,600.1,89.5,,V,D*4A\r\n"},
        {"rmb_f1", "RMB, unit 2 at resolution 1: XTE and the range of 600.08 m in feet",
         [](settings_state& s, node_state&) {
             // The range is the root of 600² + 10², 600.08 m, or 1968.8 ft. The destination stays
             // the same in all units.
             s.format = FORMAT_NMEA_RMB;
             s.unit = 2;
             s.resolution = 1;
         },
         {}, "$GPRMB,A,32.8,L,,,5127.0708793,N,00300.8634724,E,1968.8,89.5,,V,D*7B\r\n"},
        {"rmb_n3", "RMB, unit 13: XTE and range in nautical miles",
         [](settings_state& s, node_state&) {
             s.format = FORMAT_NMEA_RMB;
             // 10 m is 0.0054 and 600.08 m is 0.324 nautical miles. The resolution of 3 applies to
             // the cross-track error only; the range keeps one decimal.
             s.unit = 13;
         },
         {}, "$GPRMB,A,0.005,L,,,5127.0708793,N,00300.8634724,E,0.3,89.5,,V,D*7A\r\n"},
        {"rmb_rmc", "RMB with IncludeRmbRmc: RMB and RMC (speed 2 m/s = 3.9 kn, course 90.5)",
         [](settings_state& s, node_state&) {
             // RMC follows RMB in the same message, each with its own checksum and CR LF. It gives
             // the node's own position, RMB that of the destination.
             s.format = FORMAT_NMEA_RMB;
             s.includeRmbRmc = 1;
         },
         {},
         "$GPRMB,A,10.000,L,,,5127.0708793,N,00300.8634724,E,600.1,89.5,,V,D*4A\r\n"
         "$GPRMC,123456.78,A,5127.0000000,N,00300.0000000,E,3.9,90.5,070324,,,D*65\r\n"},
        {"apb_rmb_rmc", "APB with IncludeRmbRmc: APB, RMB and RMC",
         [](settings_state& s, node_state&) {
             // The order in the message is fixed: the chosen sentence first, then RMB, then RMC.
             s.format = FORMAT_NMEA_APB;
             s.includeRmbRmc = 1;
         },
         {},
         "$GPAPB,A,A,10.000,L,M,V,V,90.5,T,Main A,89.5,T,89.5,T,D*3E\r\n"
         "$GPRMB,A,10.000,L,,,5127.0708793,N,00300.8634724,E,600.1,89.5,,V,D*4A\r\n"
         "$GPRMC,123456.78,A,5127.0000000,N,00300.0000000,E,3.9,90.5,070324,,,D*65\r\n"},
        {"xte_rmb_rmc", "XTE with IncludeRmbRmc: XTE, RMB and RMC; an estimated result gives mode E",
         [](settings_state& s, node_state& n) {
             s.format = FORMAT_NMEA_XTE;
             s.includeRmbRmc = 1;
             // Bit 28 marks the result as estimated, and the mode letter changes from D to E in
             // all three sentences. Only the last bit of the letter differs, so RMB's checksum
             // goes from 4A to 4B.
             n.status = 1u << 28;
         },
         {},
         "$GPXTE,A,A,10.000,L,M,E*05\r\n"
         "$GPRMB,A,10.000,L,,,5127.0708793,N,00300.8634724,E,600.1,89.5,,V,E*4B\r\n"
         "$GPRMC,123456.78,A,5127.0000000,N,00300.0000000,E,3.9,90.5,070324,,,E*64\r\n"},
        // TNT keeps its own prefix "PR" under the talker GP of these rows.
        {"tnt", "TNT, right of the line: no sign", Fmt(FORMAT_TNT), {},
         "$PRTNT,X,ALATAW,,,10.000,Main A,600.1,90.5,89.5*42\r\n"},
        {"tnt_left", "TNT, left of the line: steer R gives the sign \"-\"",
         [](settings_state& s, node_state& n) {
             s.format = FORMAT_TNT;
             // Seen from 10 m north of the line, the end point bears 90.95 on the grid, which with
             // 0.5 gives the 91.5 in the last field instead of 89.5.
             n.northing = 5700010;
         },
         {}, "$PRTNT,X,ALATAW,,,-10.000,Main A,600.1,90.5,91.5*66\r\n"},
        {"apa_point", "APA to a point line of radius 700 at 600 m: arrival A, all bearings to the point",
         Fmt(FORMAT_NMEA_APA),
         [] {
             CSurveyLine p;
             p.Initialize("/survey/lines.zmt", "Buoy", CSurveyLine::eLinePoint, 4, 3);
             // The radius 700 is greater than the distance of 600.08 m, which sets the arrival
             // field to A. A point has no direction of its own, so the bearing printed is that
             // from the node to the point, 89.5.
             p.SetToPoint(501000, 5700000, 0.0, 0.0, 0.0, 700.0);
             return p;
         },
         "$GPAPA,A,A,10.000,L,M,A,V,89.5,T,Buoy*21\r\n"},
        // Arrival only when the radius is greater than the distance to the
        // point: the node on the course line 600 m short of it.
        {"apa_point_radius_at", "APA to a point line of radius 600 at 600 m: no arrival",
         [](settings_state&, node_state& n) { n.northing = 5700000; }, [] { return Buoy(600.0); },
         "$GPAPA,A,A,0.000,R,M,V,V,90.5,T,Buoy*11\r\n"},
        {"apa_point_radius_below", "APA to a point line of radius 599.999 at 600 m: no arrival",
         [](settings_state&, node_state& n) { n.northing = 5700000; }, [] { return Buoy(599.999); },
         "$GPAPA,A,A,0.000,R,M,V,V,90.5,T,Buoy*11\r\n"},
        {"apa_point_radius_above", "APA to a point line of radius 600.001 at 600 m: arrival A",
         [](settings_state&, node_state& n) { n.northing = 5700000; }, [] { return Buoy(600.001); },
         "$GPAPA,A,A,0.000,R,M,A,V,90.5,T,Buoy*06\r\n"},
        {"apa_route_past_end", "APA on a route, 50 m past its end: perpendicular A",
         [](settings_state&, node_state& n) { n.easting = 501050; },
         [] {
             // The node at easting 501050 has passed the last point, so the perpendicular field is
             // A while arrival stays V. Cross-track error and bearing still come from the last
             // section.
             return Polyline("Route R", CSurveyLine::eLineRoute,
                             {{499000, 5700000}, {500000, 5700000}, {501000, 5700000}});
         },
         "$GPAPA,A,A,10.000,L,M,V,A,90.5,T,Route R*23\r\n"},
        {"apa_smooth", "APA with SmoothBearingOutput on a route of sections 80, 90, 130: mean 100 + 0.5",
         [](settings_state& s, node_state&) { s.smooth = true; },
         [] {
             const double r = M_PI / 180.0;
             // Start of the middle section, which lies exactly on Main A. The node therefore stays
             // 10 m right of it, and only the bearing differs from the other rows.
             const double x1 = 500000, y1 = 5700000;
             // The outer points are worked out from the wanted bearings: 1000 m back along 80 and
             // 1000 m on along 130. The mean of 80, 90 and 130 is 100, and the convergence makes
             // it 100.5.
             return Polyline("Bends", CSurveyLine::eLineRoute,
                             {{x1 - 1000 * std::sin(80 * r), y1 - 1000 * std::cos(80 * r)},
                              {x1, y1},
                              {x1 + 1000, y1},
                              {x1 + 1000 + 1000 * std::sin(130 * r), y1 + 1000 * std::cos(130 * r)}});
         },
         "$GPAPA,A,A,10.000,L,M,V,V,100.5,T,Bends*79\r\n"},
        {"apb_corrected_no_heading",
         "APB with HeadingToSteerCorrected and heading -1.0: the true course 90.5 is the heading",
         [](settings_state& s, node_state&) {
             s.format = FORMAT_NMEA_APB;
             // The field is the bearing to steer less the heading: 89.55 - 90.5 = -0.95, printed
             // -1.0. This is a real difference and not the -1 that stands for a missing heading.
             s.headingCorrected = 1;
         },
         {}, "$GPAPB,A,A,10.000,L,M,V,V,90.5,T,Main A,89.5,T,-1.0,T,D*26\r\n"},
        {"apb_corrected_heading", "APB with HeadingToSteerCorrected and heading 95.0",
         [](settings_state& s, node_state& n) {
             s.format = FORMAT_NMEA_APB;
             s.headingCorrected = 1;
             // The heading is true already, so no convergence is added: 89.55 - 95.0 = -5.45,
             // printed -5.5.
             n.heading = 95.0f;
         },
         {}, "$GPAPB,A,A,10.000,L,M,V,V,90.5,T,Main A,89.5,T,-5.5,T,D*27\r\n"},
        {"apa_359_97", "APA on a line north with convergence -0.03: 359.97 prints 0.0",
         [](settings_state&, node_state& n) {
             n.easting = 500010;
             n.northing = 5700500;
             // Grid bearing 0 less 0.03 is 359.97, which at one decimal would round to 360.0. It
             // has to come out as 0.0, because a bearing stays below 360.
             n.convergence = -0.03f;
             n.course = 0.0f;
         },
         [] { return Polyline("North", CSurveyLine::eLineSingle, {{500000, 5700000}, {500000, 5701000}}); },
         "$GPAPA,A,A,10.000,L,M,V,V,0.0,T,North*6C\r\n"},
        {"rmc_minutes_carry", "RMC of 51.9999999995 N, 3.9999999999 E: minutes carry into the degrees",
         [](settings_state& s, node_state& n) {
             s.format = FORMAT_NMEA_RMB;
             s.includeRmbRmc = 1;
             // The minutes are 59.99999997 and round to 60.0000000 at seven decimals. Without the
             // carry the text would read 5160.0000000; with it, it is 5200.0000000.
             n.latitude = 51.9999999995;
             n.longitude = 3.9999999999;
         },
         {},
         "$GPRMB,A,10.000,L,,,5127.0708793,N,00300.8634724,E,600.1,89.5,,V,D*4A\r\n"
         "$GPRMC,123456.78,A,5200.0000000,N,00400.0000000,E,3.9,90.5,070324,,,D*64\r\n"},
        {"rmc_midnight", "RMC at 23:59:59.999: the time carries to 000000.00 and the date to the next day",
         [](settings_state& s, node_state& n) {
             s.format = FORMAT_NMEA_RMB;
             s.includeRmbRmc = 1;
             n.hour = 23;
             n.minute = 59;
             n.second = 59;
             // 59.999 s rounds to 60.00 at two decimals. The carry runs through minutes and hours
             // into the date, 070324 to 080324.
             n.millisecond = 999;
         },
         {},
         "$GPRMB,A,10.000,L,,,5127.0708793,N,00300.8634724,E,600.1,89.5,,V,D*4A\r\n"
         "$GPRMC,000000.00,A,5127.0000000,N,00300.0000000,E,3.9,90.5,080324,,,D*62\r\n"},
        {"apb_forged_name", "APB of a line named with ',', '*' and CR LF and a whole sentence: one field of '_'",
         Fmt(FORMAT_NMEA_APB),
         [] {
             // Each character that has a meaning in a sentence is replaced one for one, so the
             // name keeps its length and the field count of APB stays right. The full stop in 9.9
             // is kept.
             return Polyline("L1,X*\r\n$GPXTE,A,A,9.9,R,N,D*2B", CSurveyLine::eLineSingle,
                             {{500000, 5700000}, {501000, 5700000}});
         },
         "$GPAPB,A,A,10.000,L,M,V,V,90.5,T,L1_X____GPXTE_A_A_9.9_R_N_D_2B,89.5,T,89.5,T,D*09\r\n"},
        {"none", "format 0: no message", Fmt(FORMAT_NONE), {}, ""},
    };
    return rows;
}

} // namespace

TEST_F(SentenceTable, ExactBytes)
{
    Start();
    for (const sentence_row& row : Rows()) {
        SCOPED_TRACE(row.legend);
        const std::string message = Format(row);
        EXPECT_EQ(message, row.bytes) << row.id;
        // No message means no framing and nothing to dump.
        if (row.bytes.empty())
            continue;
        // The framing, checked apart from the formatter.
        if (row.bytes[0] == '\x02') {
            // RobNav frames its message with a start byte, a sum byte and an end byte instead of
            // '*' and two hex digits, so it has a check of its own.
            EXPECT_TRUE(RobNavSumHolds(message));
        } else if (row.bytes.compare(0, 4, "$1AO") != 0) {
            // Covers each sentence of a message, since a row may hold up to three of them.
            EXPECT_TRUE(AllChecksumsHold(message));
        }
        DumpForParserCheck(row.id, message);
    }
}

// The destination of RMB equals PROJ's inverse of the line's end point to
// within one unit of the text's last decimal (1e-7 minutes).
TEST_F(SentenceTable, DestinationMatchesProjInverse)
{
    Start();
    const auto rows = projection_test::ReadReferenceNumbers("destination_utm31.txt");
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& ref : rows) {
        // The line runs 1000 m east to the reference point, so the destination to convert is
        // exactly columns 0 and 1 of the row.
        driver->Mainline() =
            Polyline("End", CSurveyLine::eLineSingle, {{ref[0] - 1000, ref[1]}, {ref[0], ref[1]}});
        driver->SetOutputFormat(FORMAT_NMEA_RMB);
        view.shared.IncludeRmbRmc = 0;
        sNodeResult& r = driver->CurrentResult();
        // 400 m short of the end and 10 m south of the line, so that the line values can be
        // computed as in the other rows.
        r.SetField(NodeResultField::Easting, ref[0] - 400);
        r.SetField(NodeResultField::Northing, ref[1] - 10);
        sAutopilotFields f;
        double bearing = 0.0;
        ASSERT_TRUE(driver->ComputeLineValues(bearing));
        driver->FillAutopilotFields(r, 1, f);
        const std::string lat = Str(f.DestinationLatitudeText), lon = Str(f.DestinationLongitudeText);
        // Two digits of degrees, ten characters of minutes, a comma and the letter make 14;
        // longitude has three digits of degrees and so 15. The substrings below depend on these
        // widths.
        ASSERT_EQ(lat.size(), 14u);
        ASSERT_EQ(lon.size(), 15u);
        const double latMinutes = std::stod(lat.substr(2, 10)), lonMinutes = std::stod(lon.substr(3, 10));
        EXPECT_EQ(std::stoi(lat.substr(0, 2)), static_cast<int>(ref[3]));
        EXPECT_EQ(std::stoi(lon.substr(0, 3)), static_cast<int>(ref[2]));
        constexpr double kLastDecimal = 1e-7; // minutes: the text's last digit
        // The fraction of the reference degrees times 60 gives minutes; the whole degrees are
        // compared separately above.
        EXPECT_NEAR(latMinutes, (ref[3] - std::floor(ref[3])) * 60.0, kLastDecimal);
        EXPECT_NEAR(lonMinutes, (ref[2] - std::floor(ref[2])) * 60.0, kLastDecimal);
        EXPECT_EQ(lat.back(), 'N');
        EXPECT_EQ(lon.back(), 'E');
    }
}

// A set-up whose conversion fails leaves RMB's destination fields empty, so
// the sentence keeps its fields, and says so once in the log.
TEST_F(SentenceTable, FailedConversionLeavesTheDestinationEmpty)
{
    // WGS 84 is present but without a projection, so there is no grid from which the end point
    // could be converted.
    CSetupRecordBuilder noProjection;
    noProjection.AddDatum("WGS 84", "WGS 84", 6378137.0, 298.257223563);
    noProjection.Wgs84Slot(0);
    Start(RecordBytes(noProjection));
    LogLines log;
    // The expected bytes stay empty because Format does not look at them; the message is compared
    // below.
    const sentence_row row{"rmb_no_datum", "RMB without a usable conversion", Fmt(FORMAT_NMEA_RMB), {}, ""};
    std::string message;
    // Three cycles, so that a message logged in each of them would be counted three times below.
    for (int cycle = 0; cycle < 3; ++cycle)
        message = Format(row);
    // Latitude, N, longitude and E are empty but their commas remain, so a reader still finds
    // range and bearing in their places. Both come from the grid and need no conversion.
    EXPECT_EQ(message, "$GPRMB,A,10.000,L,,,,,,,600.1,89.5,,V,D*" + XorChecksum("$GPRMB,A,10.000,L,,,,,,,600.1,89.5,,V,D") +
                           "\r\n");
    EXPECT_TRUE(AllChecksumsHold(message));
    EXPECT_EQ(log.Containing("destination"), 1);
}
