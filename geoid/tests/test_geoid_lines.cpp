// The survey-line source and the line options of the model: file types,
// record parsers, the line import of every file type read back through the
// adapter, the arrangement of the lines, the written line model and its
// values, and the conversion project's private folder.
#include "geoid/GeoidLine.h"
#include "geoid/GeoidModel.h"
#include "geoid/tests/geoid_model_env.h"

#include "dtm/TMProjectFile.h"
#include "infrastructure/HLog.h"
#include "platform/mfc/MessageBox.h"
#include "projection/tests/projection_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace gline_test {

namespace fs = std::filesystem;

// One point of a SET record; value is the first attribute the project stores with the point.
struct sSetPoint {
    double x, y, z, kp, value;
};
struct sSetDump {
    std::string name;
    int colour;
    int layer;
    std::vector<sSetPoint> points;
};

// The SET records of a layer of the project, in record order.
std::vector<sSetDump> SetsOnLayer(CTMProjectFile& project, int layer)
{
    // Records and points are numbered from 1 in the project. Records that cannot be read or are of
    // another type or layer are passed over, and a point that cannot be read is left out, so a
    // wrong point count in a test may also mean a failed read.
    std::vector<sSetDump> sets;
    for (int record = 1; record <= project.GetObjectCount(); ++record) {
        TMRecordInfo info{};
        if (!project.GetRecordInfo(record, &info) || info.type != CGeoidLine::kSetRecord || info.layer != layer)
            continue;
        sSetDump dump{info.name, info.colour, info.layer, {}};
        for (int i = 1; i <= info.count; ++i) {
            TMPointInfo p{};
            if (project.GetSetPoint(record, &p, i))
                dump.points.push_back({p.x, p.y, p.z, p.kp, p.attr1});
        }
        sets.push_back(dump);
    }
    return sets;
}

// A scratch folder as the current folder, message boxes answered with OK.
class LineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder carries the name of the running test, so tests do not find each other's
        // files. Leftovers of an earlier run are removed before it is made again.
        dir = geoid_test::Root() / "lines" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The current folder is global to the process and has to be remembered before it is
        // changed.
        previous = fs::current_path();
        fs::current_path(dir);
        // The hook holds a pointer to this fixture and has to be taken away in TearDown, before
        // the fixture is destroyed.
        HvlSetMessageBoxHook([this](HWND, LPCSTR text, LPCSTR, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The global state goes back first: the hook, the message box switch and the current
        // folder. The scratch folder is removed after the process has left it, and the error code
        // keeps a failed removal from throwing out of TearDown.
        HvlSetMessageBoxHook({});
        HLog::SetInteractive(false);
        fs::current_path(previous);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string Write(const std::string& name, const std::string& text) const
    {
        // Binary mode, so that LF, CR LF and a lone CR reach the file as the test wrote them.
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
    // A model set up to import the file with the given DataOption.
    static void Prepare(CGeoidModel& model, const std::string& file, int dataOption = 30)
    {
        // Nothing is read yet; ReadGeoidLineFile does that. The file's extension decides its type:
        // a CSV file prepared with the default 30 ends up as type 35.
        model.m_strFileName = file.c_str();
        model.m_Info.m_nDataOption = dataOption;
        model.m_Info.m_nDataType = 0x4000;
    }
    // The model reports with message boxes on; the summary box's text lands
    // in summary, answered with OK.
    static void CaptureSummary(CGeoidModel& model, CString& summary)
    {
        // All three settings are needed: the summary is put to m_confirm only while the model
        // reports errors and message boxes are on. The model keeps a reference to summary, so the
        // string must live as long as the model may import.
        model.m_bReportErrors = TRUE;
        HLog::SetInteractive(true);
        model.m_confirm = [&summary](const CString& text) { return summary = text, true; };
    }
    // Imports the river profile text, the summary captured in the fixture
    // (the model keeps writing there); its text.
    CString ImportProfile(CGeoidModel& model, const char* name, const std::string& text, BOOL expected)
    {
        // The text goes into a member of the fixture, which outlives the model. A local string
        // would be gone while the model still referred to it.
        CaptureSummary(model, profileSummary);
        Prepare(model, Write(name, text));
        EXPECT_EQ(model.ReadGeoidLineFile(nullptr), expected);
        return profileSummary;
    }
    // The callers have to know that the model has a line source; a null pointer is not caught
    // here.
    CGeoidLine& Line(CGeoidModel& model) const { return *model.m_pLine; }
    int PointsLayer(CGeoidModel& model) const { return model.m_pLine->m_nPointsLayer; }

    fs::path dir;
    fs::path previous;
    std::vector<std::string> boxes;
    CString profileSummary;
};

// The three cross-sections of the SZ fixture: start points at easting
// 500000, end points at 500020, northings 6000000, 6000100 and 6000200,
// heights 1.50, 1.70 and 1.60.
const char* const kSzFile = "SZ0000 start\n"
                            "SZ0001 River Test\n"
                            "SZ0003 17\n"
                            "SZ0100 second part\n"
                            "SZ2051 100000\n"
                            "SZ2060 50000000 600000000 50002000 600000000\n"
                            "SZ2070 1 150\n"
                            "SZ2051 110000\n"
                            "SZ2060 50000000 600010000 50002000 600010000\n"
                            "SZ2070 2 170\n"
                            "SZ2051 120000\n"
                            "SZ2060 50000000 600020000 50002000 600020000\n"
                            "SZ2070 3 160\n";

} // namespace gline_test

using namespace gline_test;

namespace gline_test {

// A line of straight sections through the points (x, y) at height z.
void MakeLine(CSurveyLine& line, const std::vector<std::pair<double, double>>& points, double z = 0.0)
{
    // Two points make one section, so n points give n - 1 sections. The chainage grows by 100 per
    // point whatever the real distance, and z is also used for the last two arguments of the
    // vertex.
    line.Initialize("", "test", CSurveyLine::eLineRoute, -1, 10);
    double kp = 0.0;
    for (const auto& p : points) {
        line.AddVertex(p.first, p.second, z, kp, z, z);
        kp += 100.0;
    }
}

// The easting of the middle of the first section tells the tests which line they hold: the lines
// run due north, so it equals the line's own easting. The line needs at least one section.
double MidX(const CSurveyLine& line)
{
    double mid[3] = {};
    line.GetSectionMidpoint(0, mid, nullptr, nullptr, nullptr);
    return mid[0];
}

} // namespace gline_test

// ------------------------------------------------------------ names and records

TEST(GeoidLineNames, FileTypeByExtension)
{
    // The text after the last dot counts, whatever its case. A dot in a folder name is no
    // extension, for either kind of separator, and x.pro.bak is a bak file. Whatever is not in the
    // list gives -1.
    const struct {
        const char* name;
        int type;
    } cases[] = {
        {"a.txt", 30},           {"a.dat", 30},          {"a.pro", 31},        {"a.hvl", 32},
        {"a.geoid", 33},         {"a.sz", 34},           {"a.csv", 35},        {"A.TXT", 30},
        {"C:\\D\\LINES.GeoID", 33}, {"/data/river.SZ", 34}, {"a.xyz", -1},       {"noextension", -1},
        {"C:\\folder.d\\file", -1}, {"/folder.d/file", -1}, {"", -1},            {"a.", -1},
        {"dir/x.pro.bak", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CGeoidLine::GetLineFileType(c.name), c.type) << c.name;
}

TEST(GeoidLineNames, ColoursAndLayers)
{
    CGeoidLine line("");
    line.m_nLinesLayer = 3;
    line.m_nPointsLayer = 4;
    // Index 0 to 2 are the lines, with the centre line at 1 in a colour of its own; 4 and 5 belong
    // to the points layer. Other indices get colour 14 and no layer. The reduced colour is 8 less:
    // 10 becomes 2 and 14 becomes 6.
    const struct {
        int index, colour, reduced, layer;
    } cases[] = {{0, 10, 2, 3}, {1, 11, 3, 3}, {2, 10, 2, 3}, {3, 14, 6, -1},
                 {4, 9, 1, 4},  {5, 12, 4, 4}, {6, 14, 6, -1}, {-1, 14, 6, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(CGeoidLine::GetLineColour(c.index), c.colour) << c.index;
        EXPECT_EQ(CGeoidLine::GetLineColour(c.index, true), c.reduced) << c.index;
        EXPECT_EQ(CGeoidLine::GetLineColour(c.index, false), c.colour) << c.index;
        EXPECT_EQ(line.GetLineLayer(c.index), c.layer) << c.index;
    }
}

TEST(GeoidLineRecords, EnhAndLineNumberedParsers)
{
    // The first parser reads x, y, z, chainage and value in that order and ignores further
    // numbers. The second takes the chainage from the third number, the value from the fourth and
    // the coordinates from the seventh to ninth. Reading stops at the first thing that is no
    // number, and what was not reached becomes 0.
    const struct {
        bool geoid;
        const char* text;
        bool ok;
        double x, y, z, kp, value;
    } cases[] = {
        {false, "1 2 3 4 5", true, 1, 2, 3, 4, 5},
        {false, "  1.5\t2.5 3.5 4.5 5.5 6.5 7.5", true, 1.5, 2.5, 3.5, 4.5, 5.5},
        {false, "10 20", true, 10, 20, 0, 0, 0},
        {false, "10 20 x 30", true, 10, 20, 0, 0, 0}, // stops at the first text
        {false, "7 1e999 3", true, 7, 0, 0, 0, 0},    // stops at an overflow
        {false, "", false, 0, 0, 0, 0, 0},
        {false, "   \r", false, 0, 0, 0, 0, 0},
        {true, "1 2 3 4 5 6 7 8 9 10", true, 7, 8, 9, 3, 4},
        {true, "1 2 3.25 2", true, 0, 0, 0, 3.25, 2},
        {true, "line", false, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The record is filled with the end of a previous point, so that the test can see it move
        // to the start. Numbers missing from the text must not keep these old values.
        TMSegment record{};
        record.x2 = 100;
        record.y2 = 200;
        record.z2 = 300;
        record.kp2 = 400;
        record.attr2 = 500;
        record.radius = 9;
        record.index = 4;
        const bool ok = c.geoid ? CGeoidLine::ParseGeoidLine(c.text, record) : CGeoidLine::ParseEnhLine(c.text, record);
        EXPECT_EQ(ok, c.ok);
        if (!c.ok) {
            // Untouched: a line without numbers is no point.
            EXPECT_EQ(record.index, 4);
            EXPECT_EQ(record.x2, 100);
            continue;
        }
        // The previous end is the new start; the counter counts the point.
        EXPECT_EQ(record.index, 5);
        EXPECT_EQ(record.x1, 100);
        EXPECT_EQ(record.y1, 200);
        EXPECT_EQ(record.z1, 300);
        EXPECT_EQ(record.kp1, 400);
        EXPECT_EQ(record.attr1, 500);
        EXPECT_EQ(record.radius, 0);
        EXPECT_EQ(record.x2, c.x);
        EXPECT_EQ(record.y2, c.y);
        EXPECT_EQ(record.z2, c.z);
        EXPECT_EQ(record.kp2, c.kp);
        EXPECT_EQ(record.attr2, c.value);
    }
}

TEST(GeoidLineRecords, SzRecords)
{
    sSzFileHeader header{};
    TMSegment record{};
    // The return value says whether a cross-section is complete. The header and coordinate records
    // give false because they only store what they hold.
    EXPECT_FALSE(CGeoidLine::ParseSzLine("SZ0000 whatever", header, record));
    EXPECT_FALSE(CGeoidLine::ParseSzLine("SZ0001 River", header, record));
    EXPECT_STREQ(header.name, "SZ0001 River");
    EXPECT_FALSE(CGeoidLine::ParseSzLine("SZ0003 42", header, record));
    EXPECT_EQ(header.number, 42);
    EXPECT_FALSE(CGeoidLine::ParseSzLine("SZ0100 more", header, record));
    // An SZ0100 record continues the name, joined with two blanks.
    EXPECT_STREQ(header.name, "SZ0001 River  SZ0100 more");
    // The name is cut at 255 characters.
    const std::string longLine = "SZ0001 " + std::string(400, 'n');
    CGeoidLine::ParseSzLine(longLine.c_str(), header, record);
    EXPECT_EQ(std::string(header.name), longLine.substr(0, 255));
    CGeoidLine::ParseSzLine("SZ0100 x", header, record);
    // The name is already full, so the continuation must change nothing: 255 characters and the
    // closing zero fill the field.
    EXPECT_EQ(std::strlen(header.name), 255u);

    // A mark to find again below, as this parser must leave the counter to its caller.
    record.index = 7;
    EXPECT_FALSE(CGeoidLine::ParseSzLine("SZ2051 123456", header, record));
    // The chainage is divided by 100000, so 123456 becomes 1.23456. It goes to both ends, since
    // the two points of a cross-section lie at the same chainage.
    EXPECT_DOUBLE_EQ(record.kp1, 1.23456);
    EXPECT_DOUBLE_EQ(record.kp2, 1.23456);
    EXPECT_FALSE(CGeoidLine::ParseSzLine("SZ2060 100 -250 300 400", header, record));
    // Coordinates are divided by 100. One record holds both ends of the section, and the values 2
    // and 4 mark the start and the end point.
    EXPECT_DOUBLE_EQ(record.x1, 1.0);
    EXPECT_DOUBLE_EQ(record.y1, -2.5);
    EXPECT_DOUBLE_EQ(record.x2, 3.0);
    EXPECT_DOUBLE_EQ(record.y2, 4.0);
    EXPECT_EQ(record.attr1, 2.0);
    EXPECT_EQ(record.attr2, 4.0);
    // This record completes the section. The height is its second number, -125 / 100 = -1.25, and
    // holds for both ends; the 9 before it is not used here.
    EXPECT_TRUE(CGeoidLine::ParseSzLine("SZ2070 9 -125", header, record));
    EXPECT_DOUBLE_EQ(record.z1, -1.25);
    EXPECT_DOUBLE_EQ(record.z2, -1.25);
    // The SZ parser fills fields; it neither shifts nor counts.
    EXPECT_EQ(record.index, 7);
    EXPECT_FALSE(CGeoidLine::ParseSzLine("SZ9999 1 2 3", header, record));
    // Lines too short for data give no numbers.
    EXPECT_TRUE(CGeoidLine::ParseSzLine("SZ2070", header, record));
    EXPECT_EQ(record.z1, 0.0);
    EXPECT_FALSE(CGeoidLine::ParseSzLine("SZ20", header, record));
    EXPECT_FALSE(CGeoidLine::ParseSzLine("", header, record));
}

// ------------------------------------------------------------ imports

TEST_F(LineFixture, EnhFileOfOneLineAndOfFiveLines)
{
    {
        CGeoidModel model;
        CString summary;
        CaptureSummary(model, summary);
        Prepare(model, Write("one.txt", "500000 6000000 1.5 12.5 7\n"));
        EXPECT_TRUE(model.ReadGeoidLineFile(nullptr));
        // A single point is counted and put on a line, yet it makes no set: a set needs a second
        // point.
        EXPECT_EQ(summary, "Number of points :      1 \n\nNumber of sets   :      0 \nNumber of lines  :      1 \n\n");
        ASSERT_TRUE(model.m_pLine);
        EXPECT_EQ(Line(model).m_nFileType, 30);
        EXPECT_TRUE(SetsOnLayer(*Line(model).m_pProject, PointsLayer(model)).empty());
    }
    CGeoidModel model;
    std::string text;
    for (int i = 0; i < 5; ++i)
        text += std::to_string(1000 + 10 * i) + " " + std::to_string(2000 + i) + " " + std::to_string(i * 0.5) + " " +
                std::to_string(0.1234 + i) + " " + std::to_string(20 + i) + "\r\n";
    Prepare(model, Write("five.dat", text));
    ASSERT_TRUE(model.ReadGeoidLineFile(nullptr));
    CGeoidLine& line = Line(model);
    CTMProjectFile& project = *line.m_pProject;
    EXPECT_EQ(project.GetLayerName(line.m_nLinesLayer), "SURVEYLINES");
    EXPECT_EQ(project.GetLayerName(line.m_nPointsLayer), "GEOIDPOINTS");
    const auto sets = SetsOnLayer(project, line.m_nPointsLayer);
    ASSERT_EQ(sets.size(), 1u);
    // The set is named after the chainage of its first point, 0.1234, written with three decimals.
    EXPECT_EQ(sets[0].name, "KP 0.123");
    EXPECT_EQ(sets[0].colour, 9);
    ASSERT_EQ(sets[0].points.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(sets[0].points[i].x, 1000 + 10 * i);
        EXPECT_DOUBLE_EQ(sets[0].points[i].y, 2000 + i);
        EXPECT_DOUBLE_EQ(sets[0].points[i].z, i * 0.5);
        EXPECT_NEAR(sets[0].points[i].kp, 0.1234 + i, 1e-9);
        EXPECT_DOUBLE_EQ(sets[0].points[i].value, 20 + i);
    }
    // One line, the centre line, through the five points.
    EXPECT_EQ(line.GetLineCount(), 1);
    EXPECT_EQ(line.m_pLines[0].line_name, "Center Line ");
    // Five vertices make four sections.
    EXPECT_EQ(line.m_pLines[0].GetSectionCount(), 4);
}

// A blank line is no point, and a long line is one point (read whole).
TEST_F(LineFixture, BlankLinesAreSkippedAndLongLinesAreOnePoint)
{
    CGeoidModel model;
    // The line is more than 2000 characters long and ends in a sixth number. Read in pieces, that
    // 8 would become the easting of a point of its own.
    const std::string longLine = "3000 4000 5 6 7" + std::string(2000, ' ') + "8";
    Prepare(model, Write("gaps.txt", "1000 2000 1 2 3\n\n   \n" + longLine + "\n\r\n2000 3000 4 5 6"));
    ASSERT_TRUE(model.ReadGeoidLineFile(nullptr));
    const auto sets = SetsOnLayer(*Line(model).m_pProject, PointsLayer(model));
    ASSERT_EQ(sets.size(), 1u);
    ASSERT_EQ(sets[0].points.size(), 3u);
    EXPECT_EQ(sets[0].points[1].x, 3000);
    EXPECT_EQ(sets[0].points[2].x, 2000);
    // A blank line taken for a record would show up as a point at easting 0.
    for (const auto& p : sets[0].points)
        EXPECT_NE(p.x, 0.0);
}

TEST_F(LineFixture, UnknownExtensionGivesTheValuesSummary)
{
    CGeoidModel model;
    CString summary;
    CaptureSummary(model, summary);
    Prepare(model, Write("points.xyz", "1 2 3\n"));
    // The user's OK does not help here: with no values read, the import still gives FALSE.
    EXPECT_FALSE(model.ReadGeoidLineFile(nullptr));
    EXPECT_EQ(summary, "Number of values :      0 \n");
    EXPECT_TRUE(model.m_pLine); // the source stays
    // An archive is not read: the source holds no project.
    CGeoidModel archive;
    Prepare(archive, Write("lines.hvl", "1 2 3\n"));
    EXPECT_FALSE(archive.ReadGeoidLineFile(nullptr));
    ASSERT_TRUE(archive.m_pLine);
    EXPECT_FALSE(archive.m_pLine->m_pProject);
}

TEST_F(LineFixture, SzFileMakesOneSetPerSectionAndThreeLines)
{
    CGeoidModel model;
    CString summary;
    CaptureSummary(model, summary);
    Prepare(model, Write("river.sz", kSzFile));
    ASSERT_TRUE(model.ReadGeoidLineFile(nullptr));
    // Three sections of two points each make six points and three sets. The lines run along the
    // river: all start points, all end points, and the centre between them.
    EXPECT_EQ(summary, "Number of points :      6 \n\nNumber of sets   :      3 \nNumber of lines  :      3 \n\n");
    CGeoidLine& line = Line(model);
    const auto sets = SetsOnLayer(*line.m_pProject, line.m_nPointsLayer);
    ASSERT_EQ(sets.size(), 3u);
    const char* names[] = {"KP 1.000", "KP 1.100", "KP 1.200"};
    const double z[] = {1.5, 1.7, 1.6};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sets[i].name, names[i]);
        EXPECT_EQ(sets[i].colour, 9);
        ASSERT_EQ(sets[i].points.size(), 2u);
        EXPECT_DOUBLE_EQ(sets[i].points[0].x, 500000.0);
        EXPECT_DOUBLE_EQ(sets[i].points[1].x, 500020.0);
        EXPECT_DOUBLE_EQ(sets[i].points[0].y, 6000000.0 + 100.0 * i);
        EXPECT_DOUBLE_EQ(sets[i].points[0].z, z[i]);
        EXPECT_DOUBLE_EQ(sets[i].points[0].value, 2.0);
        EXPECT_DOUBLE_EQ(sets[i].points[1].value, 4.0);
    }
    ASSERT_EQ(line.GetLineCount(), 3);
    // Three vertices on the left and right lines, the centre between them.
    EXPECT_EQ(line.m_pLines[0].GetSectionCount(), 2);
    EXPECT_EQ(line.m_pLines[2].GetSectionCount(), 2);
    ASSERT_EQ(line.m_pLines[1].GetSectionCount(), 2);
    double s[3], e[3], k1, k2, v1, v2;
    line.m_pLines[1].GetSectionData(1, s, e, &k1, &k2, &v1, &v2);
    // Section 1 runs from the second cross-section to the third. The centre has the mean of both
    // sides: easting (500000 + 500020) / 2 = 500010 and value (2 + 4) / 2 = 3, while the height
    // 1.6 is the same on both.
    EXPECT_DOUBLE_EQ(s[0], 500010.0);
    EXPECT_DOUBLE_EQ(e[1], 6000200.0);
    EXPECT_DOUBLE_EQ(e[2], 1.6);
    EXPECT_DOUBLE_EQ(v1, 3.0);
}

TEST_F(LineFixture, LineNumberedFileMakesARecordPerRun)
{
    // Line numbers 2, 2, 3, 3, 2, 4 in the fourth number.
    const int numbers[] = {2, 2, 3, 3, 2, 4};
    // The third number is the chainage, the seventh and eighth are the coordinates. The eastings
    // 100 to 105 name the points in the checks below.
    std::string text;
    for (int i = 0; i < 6; ++i)
        text += "0 0 " + std::to_string(10 * (i + 1)) + " " + std::to_string(numbers[i]) + " 0 0 " +
                std::to_string(100 + i) + " " + std::to_string(200 + 10 * i) + " 1.0\n";
    CGeoidModel model;
    Prepare(model, Write("lines.geoid", text));
    ASSERT_TRUE(model.ReadGeoidLineFile(nullptr));
    CGeoidLine& line = Line(model);
    const auto sets = SetsOnLayer(*line.m_pProject, line.m_nPointsLayer);
    // The expected sets fit one rule: a record with number 2 opens a new set, and a set of one
    // point is not kept. So 100 stands alone and drops out, 101 to 103 form the first set, named
    // after chainage 20 of point 101, and 104 and 105 form the second.
    ASSERT_EQ(sets.size(), 2u);
    ASSERT_EQ(sets[0].points.size(), 3u);
    EXPECT_EQ(sets[0].name, "KP 20.000");
    EXPECT_EQ(sets[0].points[0].x, 101);
    EXPECT_EQ(sets[0].points[2].x, 103);
    ASSERT_EQ(sets[1].points.size(), 2u);
    EXPECT_EQ(sets[1].points[0].x, 104);
    EXPECT_EQ(sets[1].points[1].x, 105);
    // Lines 0, 0, 1, 1, 0 and 2: three, two and one vertices.
    ASSERT_EQ(line.GetLineCount(), 3);
    double mid[3];
    line.m_pLines[1].GetSectionMidpoint(0, mid, nullptr, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(mid[0], 102.5);
    EXPECT_EQ(line.m_pLines[0].GetSectionCount(), 2);
}

TEST_F(LineFixture, LineNumbersOutsideTheThreeLinesAreCountedOnNoLine)
{
    CGeoidModel model;
    CString summary;
    CaptureSummary(model, summary);
    // The numbers 1 and 5 give the line indices -1 and 3, just outside 0 to 2. The points are
    // still counted and form a set, but no line gets a vertex.
    Prepare(model, Write("outside.geoid", "0 0 1 1 0 0 10 20 1\n0 0 2 5 0 0 11 21 1\n"));
    ASSERT_TRUE(model.ReadGeoidLineFile(nullptr));
    EXPECT_NE(std::string(summary.GetString()).find("Number of points :      2 "), std::string::npos);
    EXPECT_EQ(SetsOnLayer(*Line(model).m_pProject, PointsLayer(model)).size(), 1u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Line(model).m_pLines[i].GetSectionCount(), 0) << i;
}

// A line number no int holds (the fourth number: 7.8e14 once stopped the
// import under the sanitizers) refuses its point: the file reads as it
// would without that line, and the summary says so. Numbers just inside
// int's range are points, on no line.
TEST_F(LineFixture, LineNumbersNoIntHoldsRefuseTheirPoint)
{
    // Writes record i with chainage 10 * (i + 1) and easting 100 + i. The refused record uses 9,
    // so if it slipped through it would show as easting 109.
    auto point = [](int i, const std::string& number) {
        return "0 0 " + std::to_string(10 * (i + 1)) + " " + number + " 0 0 " + std::to_string(100 + i) +
               " 200 1\n";
    };
    const std::string head = point(0, "2") + point(1, "3");
    const std::string tail = point(2, "3") + point(3, "2");
    struct sImport {
        CString summary;
        BOOL result = FALSE;
        std::vector<sSetDump> sets;
    };
    // The result is declared before the model, because the model refers to its summary until it is
    // destroyed.
    auto import = [&](const std::string& text) {
        sImport done;
        CGeoidModel model;
        CaptureSummary(model, done.summary);
        Prepare(model, Write("lines.geoid", text));
        done.result = model.ReadGeoidLineFile(nullptr);
        if (model.m_pLine)
            done.sets = SetsOnLayer(*Line(model).m_pProject, PointsLayer(model));
        return done;
    };
    // The import without the doubtful line is the yardstick: the files with it must give the same
    // sets and the same summary, plus one sentence.
    const sImport without = import(head + tail);
    ASSERT_TRUE(without.result);
    ASSERT_EQ(without.sets.size(), 1u);
    ASSERT_EQ(without.sets[0].points.size(), 3u);
    // The two whole numbers are one beyond each end of int. The others are far outside, not a
    // number or infinite, and converting any of them to int would be undefined, so they must be
    // tested as doubles.
    for (const char* number : {"7.8e14", "-7.8e14", "2147483648", "-2147483649", "nan", "inf", "-inf"}) {
        SCOPED_TRACE(number);
        const sImport refused = import(head + point(9, number) + tail);
        EXPECT_TRUE(refused.result);
        EXPECT_EQ(std::string(refused.summary.GetString()),
                  std::string(without.summary.GetString()) +
                      "Lines not read: 1 (line number out of range) \n");
        ASSERT_EQ(refused.sets.size(), 1u);
        ASSERT_EQ(refused.sets[0].points.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(refused.sets[0].points[i].x, without.sets[0].points[i].x) << i;
    }
    // The fraction is cut off toward zero, so these become the largest and the smallest int and
    // still fit. The count is five: two points before, this one, and two after.
    for (const char* number : {"2147483647.9", "-2147483648.9"}) {
        SCOPED_TRACE(number);
        const sImport kept = import(head + point(9, number) + tail);
        EXPECT_NE(std::string(kept.summary.GetString()).find("Number of points :      5 "),
                  std::string::npos);
        EXPECT_EQ(std::string(kept.summary.GetString()).find("Lines not read"), std::string::npos);
    }
    HLog::SetInteractive(false);
}

TEST_F(LineFixture, CancelInTheSummaryKeepsTheData)
{
    CGeoidModel model;
    model.m_bReportErrors = TRUE;
    HLog::SetInteractive(true);
    model.m_confirm = [](const CString&) { return false; };
    Prepare(model, Write("river.sz", kSzFile));
    // The answer no changes the return value but not the data: the source and its three sets
    // remain with the model.
    EXPECT_FALSE(model.ReadGeoidLineFile(nullptr));
    ASSERT_TRUE(model.m_pLine);
    EXPECT_EQ(SetsOnLayer(*Line(model).m_pProject, PointsLayer(model)).size(), 3u);
    // Without message boxes nothing is asked.
    HLog::SetInteractive(false);
    CGeoidModel quiet;
    quiet.m_bReportErrors = TRUE;
    // This confirmation would refuse. The TRUE below therefore shows that it was not asked.
    quiet.m_confirm = [](const CString&) { return false; };
    Prepare(quiet, Write("river2.sz", kSzFile));
    EXPECT_TRUE(quiet.ReadGeoidLineFile(nullptr));
}

namespace gline_test {

// Keeps all calls in order, so a test can compare the whole course of the progress and not just
// its end.
struct sProgressLog : IGeoidProgress {
    void SetRange(int minimum, int maximum) override { ranges.push_back({minimum, maximum}); }
    void SetPosition(int position) override { positions.push_back(position); }
    std::vector<std::pair<int, int>> ranges;
    std::vector<int> positions;
};

} // namespace gline_test

TEST_F(LineFixture, ProgressByBytesOrByLines)
{
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += std::to_string(1000 + i) + " 2000 1 " + std::to_string(i) + " 0\n";
    CGeoidModel model;
    Prepare(model, Write("long.txt", text));
    sProgressLog bytes;
    ASSERT_TRUE(model.ReadGeoidLineFile(&bytes));
    ASSERT_EQ(bytes.ranges.size(), 1u);
    EXPECT_EQ(bytes.ranges[0], std::make_pair(0, static_cast<int>(text.size())));
    // Start, one position per line (the bytes read so far), then the end.
    ASSERT_EQ(bytes.positions.size(), 22u);
    EXPECT_EQ(bytes.positions[1], static_cast<int>(text.find('\n') + 1));
    EXPECT_EQ(bytes.positions.back(), static_cast<int>(text.size()));

    CGeoidModel small;
    Prepare(small, Write("short.txt", "1 2 3\n4 5 6\n"));
    sProgressLog lines;
    ASSERT_TRUE(small.ReadGeoidLineFile(&lines));
    // The short file of 12 bytes is measured against a fixed 100 instead of its size: the
    // positions count the lines, 1 and 2, and then jump to the end.
    EXPECT_EQ(lines.ranges[0], std::make_pair(0, 100));
    EXPECT_EQ(lines.positions, (std::vector<int>{0, 1, 2, 100}));
}

// The same file imported again is read again from its start.
TEST_F(LineFixture, ImportingTheSameFileAgainReadsItAgain)
{
    CGeoidModel model;
    Prepare(model, Write("river.sz", kSzFile));
    ASSERT_TRUE(model.ReadGeoidLineFile(nullptr));
    CGeoidLine* first = model.m_pLine;
    ASSERT_TRUE(model.ReadGeoidLineFile(nullptr));
    // The model keeps its source object for the same file. Three sets, not six, show that the
    // earlier data was cleared before the second read.
    EXPECT_EQ(model.m_pLine, first);
    EXPECT_EQ(SetsOnLayer(*Line(model).m_pProject, PointsLayer(model)).size(), 3u);
    EXPECT_EQ(Line(model).m_pLines[0].GetSectionCount(), 2);
    // Another file replaces the source.
    Prepare(model, Write("other.txt", "1 2 3\n4 5 6\n"));
    ASSERT_TRUE(model.ReadGeoidLineFile(nullptr));
    EXPECT_EQ(Line(model).GetLineCount(), 1);
}

TEST_F(LineFixture, SourceServices)
{
    CGeoidLine source((dir / "lines.sz").c_str());
    source.m_dFactor = 2.0;
    source.m_dOffset = 0.5;
    // The lines are allocated here and stay empty. The copy below takes over their number together
    // with factor and offset.
    source.InitLines(3);
    // A copy of the format with a fresh project and as many lines.
    CGeoidLine copy("other.sz", source);
    EXPECT_EQ(copy.m_dFactor, 2.0);
    EXPECT_EQ(copy.m_dOffset, 0.5);
    EXPECT_EQ(copy.GetLineCount(), 3);
    ASSERT_TRUE(copy.m_pProject);
    EXPECT_TRUE(copy.IsOpen());
    EXPECT_FALSE(copy.HasCentreSections());
    EXPECT_EQ(copy.CentreSectionIndex(), -1);
    MakeLine(copy.m_pLines[1], {{0, 0}, {0, 100}, {0, 200}});
    MakeLine(copy.m_pLines[0], {{5, 0}, {5, 100}});
    EXPECT_TRUE(copy.HasCentreSections());
    // A section number beyond the end is limited per line: the line with two sections goes to 1,
    // the one with a single section to 0, and the empty one stays at 0.
    copy.SetActiveSection(5);
    EXPECT_EQ(copy.m_pLines[1].GetActiveSection(), 1);
    EXPECT_EQ(copy.m_pLines[0].GetActiveSection(), 0);
    EXPECT_EQ(copy.m_pLines[2].GetActiveSection(), 0);
    // Index 0 now holds the line with two sections. The next call has an index past the three
    // lines and must leave this as it is.
    copy.SwapLines(0, 1);
    EXPECT_EQ(copy.m_pLines[0].GetSectionCount(), 2);
    copy.SwapLines(0, 3); // outside the lines: nothing
    EXPECT_EQ(copy.m_pLines[0].GetSectionCount(), 2);
    TMSegment record{};
    // An index on either side of the lines is refused, so a caller may pass a line number from a
    // file without testing it first.
    EXPECT_FALSE(copy.AppendVertex(3, record, 1));
    EXPECT_FALSE(copy.AppendVertex(-1, record, 1));
    // Nothing to write: an empty project, or no name.
    projection_test::CapturedWarnings log;
    // With true the failure is reported, with the folder shortened to /.../ in the message.
    // Neither call may leave a file behind.
    EXPECT_FALSE(copy.WriteProject((dir / "empty.pro").c_str(), true));
    EXPECT_NE(log.Text().find("Unable to write to file: /.../empty.pro"), std::string::npos) << log.Text();
    EXPECT_FALSE(copy.WriteProject("", false));
    EXPECT_FALSE(fs::exists(dir / "empty.pro"));
    // Closing leaves no project and no lines.
    copy.Close();
    EXPECT_FALSE(copy.IsOpen());
    EXPECT_EQ(copy.GetLineCount(), 0);
    EXPECT_EQ(copy.m_nPointsLayer, -1);
    EXPECT_EQ(copy.GetDtmHeight(0, 1.0, 2.0), -999.0);
    EXPECT_FALSE(copy.LinkDtm(1, 160, 1010, false));

    // Files of the source: a missing one is reported, one that cannot be
    // removed too.
    source.ResetForFile((dir / "gone.hvl").c_str(), true);
    EXPECT_NE(log.Text().find("Could not read file /.../gone.hvl"), std::string::npos) << log.Text();
    EXPECT_FALSE(source.m_pLines);
    const std::string kept = Write("kept.txt", "x");
    source.DeleteFile(kept.c_str(), true);
    EXPECT_FALSE(fs::exists(kept));
    // A folder with something inside cannot be removed like a file, which forces the failure the
    // message is about.
    fs::create_directories(dir / "full" / "inside");
    source.DeleteFile((dir / "full").c_str(), true);
    EXPECT_NE(log.Text().find("Could not write file /.../full"), std::string::npos) << log.Text();
}

// ------------------------------------------------------------ failures

TEST_F(LineFixture, FilesThatCannotBeOpenedOrRead)
{
    CGeoidModel model;
    model.m_bReportErrors = TRUE;
    {
        // The capture lives in this block, so the messages of the two cases do not mix.
        projection_test::CapturedWarnings log;
        Prepare(model, "/no/such/folder/lines.txt");
        EXPECT_FALSE(model.ReadGeoidLineFile(nullptr));
        EXPECT_NE(log.Text().find("Unable to open file: /.../lines.txt"), std::string::npos) << log.Text();
        // A file that fails to open or read leaves no source at all, unlike an unknown extension,
        // where the empty source stays.
        EXPECT_FALSE(model.m_pLine);
    }
    {
        // The process's memory opens, and its reading from the start fails.
        fs::create_symlink("/proc/self/mem", dir / "memory.txt");
        projection_test::CapturedWarnings log;
        Prepare(model, (dir / "memory.txt").string());
        EXPECT_FALSE(model.ReadGeoidLineFile(nullptr));
        EXPECT_NE(log.Text().find("Unable to read from file: /.../memory.txt"), std::string::npos) << log.Text();
        EXPECT_FALSE(model.m_pLine);
    }
}

TEST_F(LineFixture, ProjectsThatDoNotLoad)
{
    CGeoidLine line("");
    {
        projection_test::CapturedWarnings log;
        EXPECT_FALSE(line.LoadFromProject((dir / "missing.pro").c_str(), true));
        EXPECT_NE(log.Text().find("Could not find or open project file"), std::string::npos) << log.Text();
    }
    {
        // A project without the two layers.
        auto project = std::make_unique<CTMProjectFile>((dir / "other.pro").c_str(), 1, 0, 0);
        project->NewLayer("OTHER");
        // The object goes on a layer the loader does not look for, so the project is a valid file
        // with content and fails for its missing layers.
        project->NewPointRecord(1.0, 2.0, 3.0, 0.0, 0, project->FindLayer("OTHER"));
        ASSERT_TRUE(project->WriteProject((dir / "other.pro").c_str(), 1, 0));
        // The writing project is released first, so that the loader opens the file from disk on
        // its own.
        project.reset();
        projection_test::CapturedWarnings log;
        EXPECT_FALSE(line.LoadFromProject((dir / "other.pro").c_str(), true));
        EXPECT_NE(log.Text().find("Could not find layer GEOIDPOINTS"), std::string::npos) << log.Text();
    }
    {
        // Both layers, and nothing on them.
        auto project = std::make_unique<CTMProjectFile>((dir / "empty.pro").c_str(), 1, 0, 0);
        project->NewLayer("SURVEYLINES");
        // Both layers exist now, and the one point lies elsewhere. The message must therefore
        // speak of missing objects, not of a missing layer.
        project->NewLayer("GEOIDPOINTS");
        project->NewLayer("OTHER");
        project->NewPointRecord(1.0, 2.0, 3.0, 0.0, 0, project->FindLayer("OTHER"));
        ASSERT_TRUE(project->WriteProject((dir / "empty.pro").c_str(), 1, 0));
        project.reset();
        projection_test::CapturedWarnings log;
        EXPECT_FALSE(line.LoadFromProject((dir / "empty.pro").c_str(), true));
        EXPECT_NE(log.Text().find("Could not find (enough) objects on layer GEOIDPOINTS"), std::string::npos)
            << log.Text();
    }
    {
        // A file the adapter cannot open as a project.
        Write("garbage.pro", std::string(300, 'x'));
        projection_test::CapturedWarnings log;
        EXPECT_FALSE(line.LoadFromProject((dir / "garbage.pro").c_str(), true));
        EXPECT_NE(log.Text().find("Could not open project file"), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find("Lock Status: "), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find("if status ("), std::string::npos) << log.Text();
    }
}

// ------------------------------------------------------------ lines


TEST(GeoidLineArrange, OneTwoAndThreeLines)
{
    CGeoidLine one("");
    one.InitLines(1);
    // A single line is taken as the centre line itself, and nothing is added.
    MakeLine(one.m_pLines[0], {{0, 0}, {0, 100}});
    one.ArrangeLines();
    EXPECT_EQ(one.GetLineCount(), 1);
    EXPECT_TRUE(one.HasCentreSections());

    CGeoidLine two("");
    two.InitLines(3);
    // Three lines are allocated but two are in use. The spare place is needed for the centre line
    // that ArrangeLines puts between them.
    two.m_nLines = 2;
    MakeLine(two.m_pLines[0], {{0, 0}, {0, 100}});
    MakeLine(two.m_pLines[1], {{20, 0}, {20, 100}});
    two.ArrangeLines();
    ASSERT_EQ(two.GetLineCount(), 3);
    // The second line moves to index 2 and the new centre takes index 1, halfway at (0 + 20) / 2 =
    // 10.
    EXPECT_EQ(MidX(two.m_pLines[0]), 0.0);
    EXPECT_EQ(MidX(two.m_pLines[2]), 20.0);
    EXPECT_EQ(MidX(two.m_pLines[1]), 10.0);
    EXPECT_EQ(two.m_pLines[1].line_name, "Center Line ");

    const double xs[3] = {0, 10, 20};
    // All six orders of three lines. The middle one has to end at index 1 each time; which of the
    // outer lines comes first is left open.
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& order : orders) {
        CGeoidLine three("");
        three.InitLines(3);
        for (int i = 0; i < 3; ++i)
            MakeLine(three.m_pLines[i], {{xs[order[i]], 0}, {xs[order[i]], 100}});
        three.ArrangeLines();
        EXPECT_EQ(MidX(three.m_pLines[1]), 10.0) << order[0] << order[1] << order[2];
    }
}

TEST(GeoidLineArrange, CentreLineOverSectionCounts)
{
    // The numbers are sections. Where the sides differ, the centre gets as many as the shorter
    // side, since a vertex needs a partner on both.
    const struct {
        int left, right, centre;
    } cases[] = {{3, 3, 3}, {3, 2, 2}, {2, 3, 2}, {4, 2, 2}, {2, 4, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + " " + std::to_string(c.right));
        CGeoidLine line("");
        line.InitLines(3);
        std::vector<std::pair<double, double>> left, right;
        // The loop includes the upper limit because n sections need n + 1 points.
        for (int i = 0; i <= c.left; ++i)
            left.push_back({0.0, 100.0 * i});
        for (int i = 0; i <= c.right; ++i)
            right.push_back({20.0, 100.0 * i});
        MakeLine(line.m_pLines[0], left);
        MakeLine(line.m_pLines[2], right);
        line.BuildCentreLine();
        const CSurveyLine& centre = line.m_pLines[1];
        ASSERT_EQ(centre.GetSectionCount(), c.centre);
        // Every vertex midway between the lines, never veering off.
        for (int i = 0; i < centre.GetSectionCount(); ++i) {
            double s[3], e[3], k1, k2, v1, v2;
            centre.GetSectionData(i, s, e, &k1, &k2, &v1, &v2);
            EXPECT_DOUBLE_EQ(s[0], 10.0);
            EXPECT_DOUBLE_EQ(e[0], 10.0);
            EXPECT_DOUBLE_EQ(e[1], 100.0 * (i + 1));
        }
    }
}

namespace gline_test {

// Writes a project with SET lines on "SURVEYLINES" at the eastings given
// and three points on "GEOIDPOINTS"; without lines no "SURVEYLINES" layer.
void WriteLinesProject(const fs::path& path, const std::vector<double>& eastings)
{
    // ASSERT_TRUE at the end of this helper leaves the helper alone; the calling test goes on and
    // would then fail while loading.
    CTMProjectFile project(path.c_str(), 1, 0, 0);
    if (!eastings.empty()) {
        const int lines = project.NewLayer("SURVEYLINES");
        for (size_t i = 0; i < eastings.size(); ++i) {
            const double x[3] = {eastings[i], eastings[i], eastings[i]};
            const double y[3] = {0.0, 100.0, 200.0};
            const double z[3] = {};
            project.NewSet(x, y, z, 3, ("line" + std::to_string(i)).c_str(), lines, 10);
        }
    }
    // The three points are not in one straight line, so a triangle can be formed from them when
    // the layer is linked to a DTM.
    const int points = project.NewLayer("GEOIDPOINTS");
    const double x[3] = {0.0, 20.0, 10.0};
    const double y[3] = {0.0, 0.0, 200.0};
    const double z[3] = {1.0, 2.0, 3.0};
    project.NewSet(x, y, z, 3, "points", points, 9);
    ASSERT_TRUE(project.WriteProject(path.c_str(), 1, 0));
}

} // namespace gline_test

TEST_F(LineFixture, ProjectLinesLoaded)
{
    // The loader takes the first three lines, and the fourth at 30 is left out. Of 20, 0 and 10
    // the last lies in the middle, so line2 changes places with line1.
    WriteLinesProject(dir / "four.pro", {20.0, 0.0, 10.0, 30.0});
    CGeoidLine line((dir / "four.pro").c_str());
    ASSERT_TRUE(line.LoadLines());
    ASSERT_EQ(line.GetLineCount(), 3);
    EXPECT_EQ(line.m_pLines[0].line_name, "line0");
    EXPECT_EQ(line.m_pLines[1].line_name, "line2"); // the middle one, at 10
    EXPECT_EQ(line.m_pLines[2].line_name, "line1");
    EXPECT_EQ(line.m_pLines[0].GetSectionCount(), 2);
    EXPECT_TRUE(line.IsOpen());

    WriteLinesProject(dir / "points.pro", {});
    CGeoidLine points((dir / "points.pro").c_str());
    // A project with points and no lines still loads, and the source then has its points layer.
    // IsOpen stays false all the same, so it cannot be used to tell whether loading worked.
    EXPECT_TRUE(points.LoadLines());
    EXPECT_EQ(points.GetLineCount(), 0);
    EXPECT_FALSE(points.IsOpen());
    EXPECT_GE(points.m_nPointsLayer, 1);
}

TEST_F(LineFixture, ProjectFileImportLoadsAndLinksYetGivesFalse)
{
    WriteLinesProject(dir / "model.pro", {0.0, 20.0});
    CGeoidModel model;
    Prepare(model, (dir / "model.pro").string());
    // FALSE does not mean that nothing was loaded here: the two lines have got their centre line
    // and the points are linked to a DTM. A caller has to look at the source.
    EXPECT_FALSE(model.ReadGeoidLineFile(nullptr));
    ASSERT_TRUE(model.m_pLine);
    EXPECT_EQ(Line(model).GetLineCount(), 3);
    EXPECT_GE(Line(model).m_nDtm, 0);
}

// ------------------------------------------------------------ the written model

namespace gline_test {

// Reads "x y value" lines, skipping comments.
std::vector<std::array<double, 3>> ReadTriples(const fs::path& path)
{
    std::vector<std::array<double, 3>> out;
    std::ifstream in(path);
    std::string text;
    // Lines that do not start with three numbers are passed over without a word. A missing file
    // gives an empty list, so callers must test for that.
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream s(text);
        std::array<double, 3> t{};
        if (s >> t[0] >> t[1] >> t[2])
            out.push_back(t);
    }
    return out;
}

} // namespace gline_test

TEST_F(LineFixture, WrittenLineModelFromAnSzFile)
{
    CGeoidModel model;
    Prepare(model, Write("river.sz", kSzFile));
    ASSERT_TRUE(model.ReadGeoidLineFile(nullptr));
    model.m_nModelId = 7;
    model.m_nCalcOption = 30;
    const std::string file = (dir / "river.pro").string();
    sProgressLog progress;
    const int size = model.WriteModelFile(file.c_str(), nullptr, -1, &progress);
    EXPECT_EQ(progress.ranges, (std::vector<std::pair<int, int>>{{0, 4}}));
    EXPECT_EQ(progress.positions, (std::vector<int>{0, 1, 2, 3, 4}));
    // Writing hands the data to the file and releases the source. What a test wants to know about
    // it must be read before the call.
    EXPECT_FALSE(model.m_pLine);
    ASSERT_GT(size, 0);
    // The return value is the size of the finished file in bytes; failure shows as a value that is
    // not positive.
    EXPECT_EQ(size, static_cast<int>(fs::file_size(file)));
    EXPECT_FALSE(model.IsDataLoaded());

    // Read back through the adapter.
    CTMProjectFile project(file.c_str(), 1, 0, 0);
    ASSERT_EQ(project.GetStatus(), 0);
    const int lines = project.FindLayer("SURVEYLINES");
    const int points = project.FindLayer("GEOIDPOINTS");
    const auto written = SetsOnLayer(project, lines);
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0].name, "river - Left / Right");
    EXPECT_EQ(written[1].name, "river - Center Line"); // the engine keeps names without trailing blanks
    EXPECT_EQ(written[2].name, "river - Right / Left");
    EXPECT_EQ(written[0].colour, 10);
    EXPECT_EQ(written[1].colour, 11);
    ASSERT_EQ(written[1].points.size(), 3u);
    EXPECT_DOUBLE_EQ(written[1].points[2].x, 500010.0);
    EXPECT_DOUBLE_EQ(written[1].points[2].z, 1.6);
    const auto onPoints = SetsOnLayer(project, points);
    // The three cross-sections come first and the boundary is added after them as the fourth set.
    ASSERT_EQ(onPoints.size(), 4u);
    const sSetDump& boundary = onPoints[3];
    EXPECT_EQ(boundary.name, "river - GEOID POINTS");
    EXPECT_EQ(boundary.colour, 12);
    // The corridor moved 10 m outward, its caps 1 m, by hand.
    const double expected[][2] = {{499990, 6000000}, {499990, 6000100}, {499990, 6000200}, {499990, 6000199},
                                  {500030, 6000199}, {500030, 6000200}, {500030, 6000100}, {500030, 6000000},
                                  {500030, 6000001}, {499990, 6000001}};
    // The sides lie 10 m beyond the fixture's eastings, 500000 - 10 = 499990 and 500020 + 10 =
    // 500030. The cap points differ from the end northings by 1 m: 6000199 and 6000001.
    ASSERT_GE(boundary.points.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(boundary.points[i].x, expected[i][0], 1e-6);
        EXPECT_NEAR(boundary.points[i].y, expected[i][1], 1e-6);
    }
    EXPECT_TRUE(project.CheckDtm(points, nullptr));

    // The points of the layer, as the reference script reads them; with
    // HVL_LINE_MODEL_POINTS also into that file, to make the reference anew.
    const char* keep = std::getenv("HVL_LINE_MODEL_POINTS");
    const fs::path dumpPath = keep && *keep ? fs::path(keep) : dir.parent_path() / "line_model_points.txt";
    {
        std::ofstream dump(dumpPath);
        // Seventeen digits bring a double back unchanged from text, which the exact comparison
        // below relies on. The default file lies beside the test's folder, so TearDown does not
        // remove it.
        dump.precision(17);
        for (const auto& set : onPoints)
            for (const auto& p : set.points)
                dump << p.x << ' ' << p.y << ' ' << p.z << '\n';
    }
    const auto reference = ReadTriples(fs::path(HVL_TEST_DATA_DIR) / "line_model_points.txt");
    const auto dumped = ReadTriples(dumpPath);
    // The interpolation test compares with values computed from these points. If the written
    // points change, both reference files have to be made again, or that test would compare
    // different surfaces.
    EXPECT_EQ(reference, dumped) << "the reference values were made from other points";
}

TEST_F(LineFixture, LoadedLineModelValues)
{
    const std::string file = (dir / "river.pro").string();
    {
        CGeoidModel model;
        Prepare(model, Write("river.sz", kSzFile));
        ASSERT_TRUE(model.ReadGeoidLineFile(nullptr));
        // Straight after the import no DTM is linked: no value, no message.
        model.m_nModelId = 7;
        model.m_nCalcOption = 30;
        model.m_bReportErrors = TRUE;
        projection_test::CapturedWarnings log;
        EXPECT_EQ(model.GetHeight(500010, 6000050, 0), -999.0);
        EXPECT_EQ(log.Text(), "");
        // The file is written in this block and the model destroyed, so the second model below has
        // nothing but the file to work from.
        ASSERT_GT(model.WriteModelFile(file.c_str(), nullptr, -1, nullptr), 0);
    }
    CGeoidModel model;
    model.m_nModelId = 7;
    model.m_nCalcOption = 31;
    model.m_bReportErrors = TRUE;
    ASSERT_TRUE(model.LoadModel(-1, 31, file.c_str(), 1.0, 0.0, -1));
    ASSERT_TRUE(model.IsDataLoaded());
    ASSERT_TRUE(model.IsDataOpen());
    EXPECT_EQ(model.GetDataFileTitle(), "river.pro");
    CGeoidLine& line = Line(model);
    EXPECT_EQ(line.GetLineCount(), 3);
    EXPECT_GE(line.m_nDtm, 0);

    // Against scipy's linear interpolation on the Delaunay triangulation
    // of the same points (tests/data/make_line_model_reference.py).
    constexpr double tol_m = 1e-6; // barycentric weights at 1e6 m carry ~1e-9 relative error
    const auto probes = ReadTriples(fs::path(HVL_TEST_DATA_DIR) / "line_model_reference.txt");
    // Without this check a missing reference file would give an empty loop and a passing test.
    ASSERT_FALSE(probes.empty());
    for (const auto& p : probes)
        EXPECT_NEAR(model.GetHeight(p[0], p[1], 0.0), p[2], tol_m) << p[0] << " " << p[1];

    // Outside the DTM: no value, no message.
    {
        projection_test::CapturedWarnings log;
        EXPECT_EQ(model.GetHeight(400000, 5000000, 0), -999.0);
        EXPECT_EQ(log.Text(), "");
    }
    // Factor, offset and reference height.
    const double plain = model.GetHeight(500010, 6000050, 0.0);
    line.m_dFactor = 2.0;
    line.m_dOffset = 0.25;
    // The height is offset + factor * value - reference height, here 0.25 + 2 * plain - 1.
    EXPECT_NEAR(model.GetHeight(500010, 6000050, 1.0), 0.25 + 2.0 * plain - 1.0, 1e-12);
    // The order in which the two arguments are evaluated does not matter, because the call above
    // already left the same value behind.
    EXPECT_EQ(model.m_dLastValue, model.GetHeight(500010, 6000050, 1.0));
    line.m_dFactor = 0.0;
    // A factor of 0 counts as not set and works like 1; otherwise the result would be the bare
    // offset 0.25.
    EXPECT_NEAR(model.GetHeight(500010, 6000050, 0.0), 0.25 + plain, 1e-12);
    // Without a link: no value.
    line.m_nDtm = -1;
    EXPECT_EQ(model.GetHeight(500010, 6000050, 0), -999.0);
    model.CloseModel(FALSE);
    EXPECT_FALSE(model.IsDataOpen());
    {
        projection_test::CapturedWarnings log;
        // A closed model reports the failure, while a place outside the DTM and a source without a
        // link give the same -999 silently.
        EXPECT_EQ(model.GetHeight(500010, 6000050, 0), -999.0);
        EXPECT_NE(log.Text().find("Unable to interpolate geoid height"), std::string::npos);
    }
}

TEST_F(LineFixture, LoadedModelWithoutAWrittenLinkLinksWithTheModelsSettings)
{
    // A project whose DTM was never linked.
    WriteLinesProject(dir / "unlinked.pro", {0.0, 20.0});
    CGeoidModel model;
    model.m_nModelId = 7;
    ASSERT_TRUE(model.LoadModel(-1, 31, (dir / "unlinked.pro").c_str(), 1.0, 0.0, -1));
    EXPECT_GE(Line(model).m_nDtm, 0);
    double angle = 0, distance = 0;
    {
        // GetLinkSettings is static and is given no project, so the guard is taken for this
        // model's project before the call. The block releases it again before the comparisons.
        CTMProjectFile::Guard guard(*Line(model).m_pProject);
        CTMProjectFile::GetLinkSettings(&angle, &distance);
    }
    // The angle is stored in radians, 160 degrees being 2.79, and the distance as it was given.
    EXPECT_NEAR(angle, 160.0 * M_PI / 180.0, 1e-12);
    EXPECT_EQ(distance, 1010.0);
}

// ------------------------------------------------------------ river profiles

TEST_F(LineFixture, RiverProfilesInGeoidMode)
{
    const std::string profile = "Datum;Name;StromKm;Rechtsw;Hochw;Hoehe;Typ\n"
                                "01.01.2020;S1;10;1000;0;5;2\n"
                                "01.01.2020;S1;10;1050;0;5;4\n"
                                "01.01.2020;S2;10;1000;100;6;2\n"
                                "01.01.2020;S2;10;1050;100;6;4\n"
                                "01.01.2020;S3;10;1000;200;7;2\n"
                                "01.01.2020;S3;10;1050;200;7;4\n";
    CGeoidModel model;
    EXPECT_EQ(ImportProfile(model, "river.csv", profile, TRUE), "Number of cross lines decode: 3 \n");
    ASSERT_TRUE(model.m_pLine);
    CGeoidLine& line = Line(model);
    EXPECT_EQ(line.m_nFileType, 35);
    // In this mode the profiles become sets of the project, and the three survey lines exist but
    // stay empty.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(line.m_pLines[i].GetSectionCount(), 0) << i;
    const int points = line.m_pProject->FindLayer("GEOIDPOINTS");
    // Both counts are taken now, because WriteModelFile releases the source and its project.
    const int records = line.m_pProject->GetObjectCount();
    const size_t onPoints = SetsOnLayer(*line.m_pProject, points).size();

    model.m_nModelId = 7;
    model.m_nCalcOption = 30;
    const std::string file = (dir / "profile.pro").string();
    ASSERT_GT(model.WriteModelFile(file.c_str(), nullptr, -1, nullptr), 0);
    EXPECT_FALSE(model.m_pLine);
    {
        // The project only: no lines and no boundary added.
        CTMProjectFile written(file.c_str(), 1, 0, 0);
        EXPECT_EQ(written.GetObjectCount(), records);
        EXPECT_EQ(SetsOnLayer(written, written.FindLayer("GEOIDPOINTS")).size(), onPoints);
    }
    HLog::SetInteractive(false);
    CGeoidModel loaded;
    loaded.m_nModelId = 7;
    ASSERT_TRUE(loaded.LoadModel(-1, 31, file.c_str(), 1.0, 0.0, -1));
    // The heights 5, 6 and 7 lie at northings 0, 100 and 200 and are equal across the river, so
    // the surface is one plane rising 0.01 per metre. Northing 50 lies between 5 and 6, and 150
    // gives 5 + 1.5 = 6.5 however the triangles are cut.
    const double v = loaded.GetHeight(1025, 50, 0.0);
    EXPECT_GT(v, 5.0 - 1e-9);
    EXPECT_LT(v, 6.0 + 1e-9);
    EXPECT_NEAR(loaded.GetHeight(1025, 150, 0.0), 6.5, 1e-6);
}

// A river profile whose header is not found (names in lower case) loses
// every line: the summary the user answers says how many and which columns
// were not found, and the import fails.
TEST_F(LineFixture, RiverProfileWithoutItsHeaderSaysWhatIsLost)
{
    // All names are in lower case and the search for the columns respects case, so no column is
    // found. The header is then a lost line like the two records, which makes three.
    const std::string profile = "datum;name;stromkm;rechtsw;hochw;hoehe;typ\n"
                                "01.01.2020;S1;10;1000;0;5;2\n"
                                "01.01.2020;S1;10;1050;0;5;4\n";
    CGeoidModel model;
    EXPECT_EQ(ImportProfile(model, "lower.csv", profile, FALSE), "Number of cross lines decode: 0 \n"
                       "Lines not read: 3 (columns not found in the header: Datum, Name, StromKm, Rechtsw, Hochw, "
                       "Tiefe, Abschnitt, Hoehe, RNW, Station, Ufer, Code, Typ) \n");
    HLog::SetInteractive(false);
}

// Lines ended by LF, CR LF or a CR alone, the last one with its end or
// without: every line is read, a river profile's and an east-north-height
// file's alike (CR alone once made the whole file one line).
TEST_F(LineFixture, LinesEndedByLfCrLfOrACrAloneAreAllRead)
{
    const std::vector<std::string> profile = {"Datum;Name;StromKm;Rechtsw;Hochw;Hoehe;Typ",
                                              "01.01.2020;S1;10;1000;0;5;2",
                                              "01.01.2020;S1;10;1050;0;5;4",
                                              "01.01.2020;S2;10;1000;100;6;2",
                                              "01.01.2020;S2;10;1050;100;6;4",
                                              "01.01.2020;S3;10;1000;200;7;2",
                                              "01.01.2020;S3;10;1050;200;7;4"};
    const std::vector<std::string> enh = {"1000 2000 1 0 0", "1010 2001 1 10 0", "1020 2002 1 20 0",
                                          "1030 2003 1 30 0", "1040 2004 1 40 0"};
    const struct {
        const char* legend;
        const char* end;
        bool last; // the last line ended too
    } cases[] = {
        {"LF", "\n", true},           {"LF, the last line without", "\n", false},
        {"CR LF", "\r\n", true},      {"CR LF, the last line without", "\r\n", false},
        {"CR", "\r", true},           {"CR, the last line without", "\r", false},
        {"CR CR LF", "\r\r\n", true},
    };
    // Puts the line end between the lines, and after the last one only if asked. A reader that
    // needs a closing line end would lose the last record in the second case of each pair.
    auto join = [](const std::vector<std::string>& lines, const std::string& end, bool last) {
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i)
            text += lines[i] + (i + 1 < lines.size() || last ? end : "");
        return text;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        {
            CGeoidModel model;
            // CR CR LF leaves an empty line between the records. It must neither end a profile nor
            // count as a line that could not be read.
            EXPECT_EQ(ImportProfile(model, "river.csv", join(profile, c.end, c.last), TRUE),
                      "Number of cross lines decode: 3 \n");
        }
        CGeoidModel model;
        CString summary;
        CaptureSummary(model, summary);
        Prepare(model, Write("five.txt", join(enh, c.end, c.last)));
        EXPECT_TRUE(model.ReadGeoidLineFile(nullptr));
        EXPECT_EQ(summary,
                  "Number of points :      5 \n\nNumber of sets   :      1 \nNumber of lines  :      1 \n\n");
        ASSERT_TRUE(model.m_pLine);
        const auto sets = SetsOnLayer(*Line(model).m_pProject, PointsLayer(model));
        ASSERT_EQ(sets.size(), 1u);
        ASSERT_EQ(sets[0].points.size(), 5u);
        // The fifth point proves that the last line was read whole, with its own line end or
        // without.
        EXPECT_EQ(sets[0].points[4].x, 1040);
        EXPECT_EQ(sets[0].points[4].kp, 40);
    }
    HLog::SetInteractive(false);
}

// ------------------------------------------------------------ the conversion project's folder

TEST_F(LineFixture, ConversionProjectsLiveInFoldersOfTheirOwn)
{
    // A file with this name lies in the current folder before the imports start. It has to be
    // unchanged at the end, so the conversion may not write there.
    Write("CONVERT.PRO", "the user's own file");
    std::string first, second;
    {
        CGeoidModel a, b;
        Prepare(a, Write("a.sz", kSzFile));
        Prepare(b, Write("b.txt", "1 2 3 4 5\n6 7 8 9 10\n"));
        ASSERT_TRUE(a.ReadGeoidLineFile(nullptr));
        ASSERT_TRUE(b.ReadGeoidLineFile(nullptr));
        // The paths are copied to strings outside the block, since they are checked again after
        // both models are gone.
        first = a.m_pLine->GetConvertFolder();
        second = b.m_pLine->GetConvertFolder();
        EXPECT_NE(first, second);
        EXPECT_TRUE(fs::is_directory(first));
        EXPECT_TRUE(fs::is_directory(second));
        // Neither disturbs the other.
        EXPECT_EQ(SetsOnLayer(*a.m_pLine->m_pProject, a.m_pLine->m_nPointsLayer).size(), 3u);
        EXPECT_EQ(SetsOnLayer(*b.m_pLine->m_pProject, b.m_pLine->m_nPointsLayer).size(), 1u);
    }
    // The folders disappear together with the models that own them.
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    std::ifstream in(dir / "CONVERT.PRO");
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "the user's own file");
}

// The line options through the catalogue: import, write and load.
TEST_F(LineFixture, LineModelOfTheCatalogue)
{
    // A catalogue of one line model, in place of the suite's fixture until
    // the test ends.
    struct sRestore {
        // Constructing the object switches the catalogue source and remembers the earlier one. The
        // destructor puts the suite's catalogue file back first and then the source, and it runs
        // even if an ASSERT leaves the test early.
        int previous = SetGeoidCatalogueSource(0);
        ~sRestore()
        {
            geoid_test::InstallCatalogue();
            SetGeoidCatalogueSource(previous);
        }
    } restore;
    std::ofstream(geoid_test::GeoidFolder() / "GEOIDMODELS.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GEOIDMODELS version=\"1.0\" date=\"2026-12-16\">\n"
           "<GeoidModel id=\"45\" status=\"enabled\">\n<GeoidName>River survey lines</GeoidName>\n"
           "<CalcOption>line</CalcOption>\n<GeoidFile>river.pro</GeoidFile>\n<FileOption>line</FileOption>\n"
           "<FileUnit>meters</FileUnit>\n<GeoidData>river.sz</GeoidData>\n<DataOption>line</DataOption>\n"
           "<DataType>text</DataType>\n</GeoidModel>\n</GEOIDMODELS>\n";
    const std::string data = Write("river.sz", kSzFile);
    const std::string file = (dir / "river.pro").string();
    {
        CGeoidModel model(45, 0, -1, nullptr, 0.0, 0.0, FALSE);
        // The word line in the catalogue's CalcOption gives 30, the option for a model still to be
        // made from survey data. Loading the finished file uses 31.
        EXPECT_EQ(model.m_nCalcOption, 30);
        EXPECT_FALSE(model.IsDataLoaded());
        ASSERT_TRUE(model.ImportData(-1, -1, data.c_str(), 0.0, 0.0, nullptr));
        EXPECT_TRUE(model.IsDataLoaded());
        EXPECT_TRUE(model.IsDataOpen());
        EXPECT_EQ(model.GetDataFileTitle(), "river.sz");
        EXPECT_GT(model.WriteModelFile(file.c_str(), nullptr, -1, nullptr), 0);
        // As after a direct write, the model is empty again, so the file is loaded through a
        // second model.
        EXPECT_FALSE(model.IsDataLoaded());
    }
    CGeoidModel model(45, 0, 31, nullptr, 0.0, 0.0, FALSE);
    ASSERT_TRUE(model.LoadModel(-1, 31, file.c_str(), 0.0, 0.0, -1));
    EXPECT_EQ(Line(model).m_nFileType, 30); // the catalogue's FileOption
    // The place lies midway between the cross-sections with heights 1.5 and 1.7, both level, so
    // the value is 1.6 on either side of any diagonal.
    EXPECT_NEAR(model.GetHeight(500010.0, 6000050.0, 0.0), 1.6, 1e-9);
    EXPECT_TRUE(model.IsNonGridSource());
    // Closing with TRUE also removes the source object.
    model.CloseModel(TRUE);
    EXPECT_FALSE(model.m_pLine);
}
